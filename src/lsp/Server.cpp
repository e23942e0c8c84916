/*
 * Runs a language server from process start through handshake, requests and restarts to its end.
 * Pump moves messages from the transport into an inbox, and Dispatch hands them to the
 * server-request handler, the notification handler or the callback waiting in pending_. Start
 * leads to Initialize, whose answer sets the capabilities and the Running state and opens the
 * attached documents. CheckTimeouts covers what never arrives: late answers, a stalled process, an
 * unfinished shutdown. Callbacks may send or cancel requests or drop the server, so entries leave
 * pending_ before their callback runs, and Pump holds a reference to the server.
 */
#include "lsp/Server.h"

#include "base/Process.h"
#include "base/RunCommand.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "lsp/Attach.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Uri.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

const char kNotRunningText[] = "The server isn't running.";
const char kEndedText[] = "The server ended.";

std::vector<std::shared_ptr<Server>> ServerList;

namespace {

// Counted up and never reused, so a restart timer, whose id is the serial, can't belong to two
// servers.
uint64_t g_nextSerial = kPostTimerEnd;
NoticeSink g_noticeSink = nullptr;
StatusHook g_statusHook = nullptr;

const char kRefusedText[] = "Orvane doesn't do that.";
const char kNoAnswerText[] = "no answer within 30 seconds.";
const char kOutputEndedText[] = "The server closed its output but went on running.";

// The integer that an id of another kind stands for ("2", 2.0), or none.
std::optional<int64_t> IdOfAnotherKind(const json::Value& id) {
    // The range test comes before the cast because converting a double outside int64_t is
    // undefined; written negated, it turns NaN away too. 2.0 gives 2, while 2.5 and 0.0 give none.
    if (id.IsDouble()) {
        if (!(id.number >= 1 && id.number < 9.0e18) || id.number != static_cast<double>(static_cast<int64_t>(id.number)))
            return std::nullopt;
        return static_cast<int64_t>(id.number);
    }
    // At most 18 digits keep n below 10^18, so the loop can't overflow an int64_t. A sign or a
    // blank makes the text no id: "12" gives 12, "-1" gives none.
    if (!id.IsString() || id.text.empty() || id.text.size() > 18) return std::nullopt;
    int64_t n = 0;
    for (char c : id.text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The last path component of a folder, the whole text when it has no separator.
std::string FolderName(const std::wstring& folder) {
    size_t slash = folder.find_last_of(L"\\/");
    return ToUtf8(slash == std::wstring::npos ? folder : folder.substr(slash + 1));
}

}  // namespace

// Methods that serve one command share its name, so a failed "codeAction/resolve" is reported as
// the quick fix the user asked for. A method not listed is returned as it is, untranslated.
std::wstring RequestName(std::string_view method) {
    if (method == "textDocument/formatting" || method == "textDocument/rangeFormatting") return Tr(L"Format");
    if (method == "textDocument/definition") return Tr(L"Go to Definition");
    if (method == "textDocument/references") return Tr(L"Find References");
    if (method == "textDocument/prepareRename" || method == "textDocument/rename") return Tr(L"Rename Symbol");
    if (method == "textDocument/codeAction" || method == "codeAction/resolve" || method == "workspace/executeCommand")
        return Tr(L"Quick Fix");
    if (method == "textDocument/hover") return Tr(L"Show Information");
    if (method == "textDocument/completion") return Tr(L"Completion");
    return ToWide(method);
}

// The list holds a shared reference, so the server lives on after the caller lets go of its own.
void AddServer(const std::shared_ptr<Server>& server) {
    ServerList.push_back(server);
    StartTick();
}

void UpdateAllStatus() {
    for (WindowHost* frame : host::Windows()) frame->UpdateStatus();
    if (g_statusHook) g_statusHook();
}

void SetStatusHookForTests(StatusHook hook) { g_statusHook = hook; }

void ShowNotice(const std::wstring& text, unsigned ms, WindowHost* target) {
    // With a sink set, no window is looked up and the target given plays no part.
    if (g_noticeSink) {
        g_noticeSink(text, ms);
        return;
    }
    if (!target) target = host::Latest();
    if (target) target->Notify(text, static_cast<int>(ms));
}

void SetNoticeSinkForTests(NoticeSink sink) { g_noticeSink = sink; }

// Starts no process. Start should be called once a shared_ptr owns the object: without an owner
// weak_from_this is empty, and the initialize answer would be ignored.
Server::Server(ServerSpec spec_, std::wstring program_, Workspace workspace_)
    : spec(std::move(spec_)), program(std::move(program_)), workspace(std::move(workspace_)), serial(g_nextSerial++) {}

// Requests still waiting are dropped here without their callbacks being run; whoever needs them
// told must fail them earlier.
Server::~Server() {
    CancelDebounce(serial);
    RetireTransport(transport_);
}

// Clears what belonged to the previous process but neither pending_ nor lastId_. Restart and Ended
// fail the waiting requests beforehand, and ids that go on counting keep a new request from
// sharing an id with an old one.
void Server::Start() {
    CancelDebounce(serial);
    RetireTransport(transport_);
    inbox_.clear();
    exited_ = false;
    shutdownId_ = 0;
    blockedInput_ = 0;
    outputEndedAt_ = 0;
    state = State::Starting;
    ++starts_;
    capabilities = ServerCaps();
    progress_.clear();
    progressText.clear();
    notAnswering = false;

    proc::Spec run;
    // A server described in a file brings its own arguments; otherwise they are worked out from
    // the workspace. They are appended as they stand, so any quoting must already be in them.
    const std::wstring arguments = spec.fromFile ? spec.arguments : ClangdArguments(workspace);
    run.commandLine = proc::QuoteArg(program);
    if (!arguments.empty()) run.commandLine += L" " + arguments;
    run.folder = workspace.folder;
    HWND window = WorkerWindow();
    // The wake-up captures the window handle and not the server, so it doesn't depend on the
    // server's lifetime. PostMessageW returns without waiting for the message to be handled, and
    // its result tells whether it was queued.
    auto transport = std::make_unique<Transport>([window] { return PostMessageW(window, kMsgInbound, 0, 0) != 0; });
    unsigned long error = 0;
    if (transport->Start(run, &error)) {
        transport_ = std::move(transport);
        startTick_ = Now();
        Initialize();
    } else {
        // A failed start is not counted in endTimes and sets no restart timer: the server stays
        // Stopped until Start is called again.
        AppendLog(ToUtf8(Format(L"Could not start: {0}", ErrorText(error))));
        state = State::Stopped;
    }
    UpdateAllStatus();
}

// The waiting requests fail while the old process is still attached. If initialize is among them,
// its callback kills that process, and Start then retires its transport. Clearing opened marks the
// documents as unknown to the new process; Initialize opens them again.
void Server::Restart() {
    endTimes.clear();
    quickEnds = 0;
    FailPending();
    for (const std::unique_ptr<Document>& doc : OpenDocuments())
        if (documents.count(doc->id) && doc->lsp) doc->lsp->opened = false;
    Start();
}

void Server::Initialize() {
    // The callback is stored in pending_, which the server owns; a shared pointer in it would make
    // the server keep itself alive.
    std::weak_ptr<Server> weak = weak_from_this();
    // A server that never answers must not stay "starting": the request fails after the usual limit,
    // and the process is ended so that the restart policy takes over.
    Request("initialize", InitializeParams(GetCurrentProcessId(), workspace.folder, ClientVersion()),
            [weak](const Answer& answer) {
                std::shared_ptr<Server> self = weak.lock();
                if (!self) return;
                if (answer.failed) {
                    self->AppendLog("initialize failed: " + (answer.unanswered ? kNoAnswerText : answer.error));
                    // Killing sets no state here: the end arrives through Pump like an unexpected
                    // one, and Ended decides about the restart. During a shutdown the process is
                    // left to stopDeadline.
                    if (self->transport_ && !self->stopping) self->transport_->Kill();
                    return;
                }
                // The order matters: SyncDoc reads the capabilities, and the protocol wants
                // "initialized" before any document is opened. The loop then opens the documents
                // attached while the server was starting as well as those from before a restart.
                self->capabilities = ReadServerCaps(answer.result);
                self->Notify("initialized", json::Value(json::Kind::Object));
                self->state = State::Running;
                for (const std::unique_ptr<Document>& doc : OpenDocuments())
                    if (self->documents.count(doc->id) && doc->lsp) self->SyncDoc(doc.get(), true);
                UpdateAllStatus();
            },
            Timeout::Background);
}

int64_t Server::Request(std::string_view method, json::Value params, AnswerFn answer, Timeout timeout) {
    if (!transport_) {
        if (answer) answer(Answer{json::NullValue(), true, kNotRunningText});
        return 0;
    }
    // Ids start at 1 and grow, so 0 stays free to mean "nothing sent" and an answer to a cancelled
    // request finds no entry.
    const int64_t id = ++lastId_;
    // The entry is stored before the message is sent, so an answer can't come in ahead of it.
    pending_[id] = Pending{std::move(answer), Now(), timeout, false, std::string(method)};
    transport_->Send(MakeRequest(id, method, std::move(params)));
    return id;
}

void Server::Cancel(int64_t id) {
    // An id that was already answered, failed or cancelled erases nothing, and the server is then
    // told nothing.
    if (pending_.erase(id) == 0 || !transport_) return;
    json::Value params(json::Kind::Object);
    params.Set("id", id);
    transport_->Send(MakeNotification("$/cancelRequest", std::move(params)));
}

void Server::Notify(std::string_view method, json::Value params) {
    if (transport_) transport_->Send(MakeNotification(method, std::move(params)));
}

// Sends the whole current text, as an opening or as a change. A document without language-server
// data, or a server without a process, leaves everything untouched.
void Server::SyncDoc(Document* doc, bool open) {
    if (!doc || !doc->lsp || !transport_) return;
    LspDoc& lsp = *doc->lsp;
    // A delayed sync still due for this document is dropped, since this call covers the text as it
    // is now.
    CancelDebounce(kDocTimerBase + static_cast<uint64_t>(doc->id));
    lsp.opened = true;
    // Recorded before the capability test, so that for a server that wants no changes
    // SyncIfChanged doesn't find the same edit again on each call. The version, by contrast, rises
    // only when text is sent.
    lsp.syncedChange = doc->changeCount;
    if (open ? !capabilities.openClose : !capabilities.change) return;
    lsp.version += 1;
    // The writer thread frames the text later: it gets a copy nobody changes.
    auto text = std::make_shared<const std::string>(doc->Utf8Text());
    transport_->SendDoc(lsp.uri, lsp.languageId, lsp.version, std::move(text), open);
}

// Cheap to call often: unless changeCount differs from its value at the last sync, nothing is
// sent.
void Server::SyncIfChanged(Document* doc) {
    if (state == State::Running && doc && doc->lsp && doc->lsp->opened && doc->lsp->syncedChange != doc->changeCount)
        SyncDoc(doc, false);
}

bool Server::Pump(uint64_t deadline) {
    if (!transport_) return false;
    // Callbacks may drop the last other reference to this server.
    std::shared_ptr<Server> keep = shared_from_this();
    for (;;) {
        // The inbox is refilled whenever it runs dry, not only at the start: the transport wakes the
        // window again only after a take, so messages that came while the inbox was being worked
        // off would otherwise wait for the next tick.
        if (inbox_.empty() && !exited_) {
            Inbound taken = transport_->Take();
            for (json::Value& message : taken.messages) inbox_.push_back(std::move(message));
            for (const Refused& refused : taken.refused) {
                // Handling a refused message can run a request's callback, and that may take the
                // transport away, so it is checked after each one.
                OnRefused(refused);
                if (!transport_) return false;
            }
            if (taken.exited) {
                // The end is only noted here. Ended runs once the inbox is empty, so answers the
                // process sent before it ended still reach their callbacks.
                exited_ = true;
                exitCode_ = static_cast<uint32_t>(taken.exitCode);
                errorText_ = std::move(taken.error);
            } else if (taken.outputEnded && outputEndedAt_ == 0) {
                // The first sighting is kept, because EndStuckProcess measures the grace time from
                // it.
                outputEndedAt_ = Now();
            }
        }
        if (inbox_.empty()) {
            if (exited_) Ended();
            return false;
        }
        // Tested before a message is taken out, so one that no longer fits the time stays in the
        // inbox for the next call.
        if (Now() >= deadline) return true;
        // Moved out and popped before the dispatch, because a callback can lead to Start or
        // Detach, which clear the inbox.
        json::Value message = std::move(inbox_.front());
        inbox_.pop_front();
        Dispatch(message);
        if (!transport_) return false;
    }
}

// A text "method" marks what the server sends of its own accord: a request when it has an "id", a
// notification otherwise. Everything else is treated as an answer.
void Server::Dispatch(const json::Value& message) {
    const json::Value& method = message.Get("method");
    if (method.IsString()) {
        if (message.Has("id")) OnServerRequest(method.text, message.Get("id"), message.Get("params"));
        else OnNotification(method.text, message.Get("params"));
        return;
    }
    const json::Value& idValue = message.Get("id");
    if (!idValue.IsInt() && FailMismatched(idValue)) return;
    // -1 matches no entry, as request ids start at 1, so an answer with an unusable id ends at the
    // lookup below.
    const int64_t id = idValue.IsInt() ? idValue.integer : -1;
    if (id > 0 && id == shutdownId_) {
        // The protocol wants "exit" only once "shutdown" is answered.
        shutdownId_ = 0;
        Notify("exit");
        return;
    }
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    // Taken out before the callback runs: the callback may add or cancel requests, and with the
    // entry gone it can't be called a second time.
    Pending entry = std::move(found->second);
    pending_.erase(found);
    if (entry.overdue) RecomputeNotAnswering();
    // An "error" member decides, even if a "result" stands beside it. An error message that isn't
    // text becomes an empty one.
    if (message.Has("error")) {
        const json::Value& text = message.Get("error").Get("message");
        if (entry.answer) entry.answer(Answer{json::NullValue(), true, text.IsString() ? text.text : std::string()});
    } else if (entry.answer) {
        entry.answer(Answer{message.Get("result"), false, std::string()});
    }
    // The status is refreshed after the callback, and just when this request was overdue, since
    // its answer may have ended the "not answering" state.
    if (entry.overdue) UpdateAllStatus();
}

// Replies at once except to "workspace/applyEdit". The methods named in the last condition get the
// untouched default result, which for "window/showMessageRequest" means that no button was chosen;
// any unknown method gets an error, so the server isn't left waiting.
void Server::OnServerRequest(const std::string& method, const json::Value& id, const json::Value& params) {
    if (!transport_) return;
    json::Value result;
    if (method == "workspace/applyEdit") {
        ApplyEdit(id, params.Get("edit"));  // answered once it is done
        return;
    } else if (method == "workspace/configuration") {
        // One value per item: a list of millions would make as many values, waiting to be written.
        const size_t items = params.Get("items").Size();
        // The limit itself is still answered: 1000 items give 1000 default values, 1001 give an
        // error.
        if (items > kMaxConfigurationItems) {
            transport_->Send(MakeError(id, "Orvane answers at most 1000 items.", kInvalidParams));
            return;
        }
        result = json::Value(json::Kind::Array);
        result.items.resize(items);
    } else if (method == "workspace/workspaceFolders") {
        json::Value folder(json::Kind::Object);
        folder.Set("uri", PathToUri(workspace.folder));
        folder.Set("name", FolderName(workspace.folder));
        result.Append(std::move(folder));
    } else if (method != "window/workDoneProgress/create" && method != "client/registerCapability" &&
               method != "client/unregisterCapability" && method != "window/showMessageRequest") {
        transport_->Send(MakeError(id, kRefusedText));
        return;
    }
    transport_->Send(MakeResult(id, std::move(result)));
}

// Id and method tell what was refused: without an id it is only logged, with both it is the
// server's request, and with an id alone it is an answer to one of ours. Pump makes sure that
// transport_ is set before each call.
void Server::OnRefused(const Refused& refused) {
    const std::wstring size =
        refused.cost ? Format(L"{0} would take {1} of memory", FormatSize(refused.bytes), FormatSize(refused.cost))
                     : FormatSize(refused.bytes);
    AppendLog("A message too large to read was left unread (" + ToUtf8(size) + ")" +
              (refused.method.empty() ? std::string() : ": " + refused.method) +
              (refused.id.IsNull() ? std::string() : ", id " + json::ToText(refused.id)) + ".");
    if (refused.id.IsNull()) return;  // a notification, or nothing can be answered
    if (!refused.method.empty()) {
        // The server's own request is answered, as a refused one is.
        if (refused.method == "workspace/applyEdit") {
            const std::wstring why =
                Format(L"The language server sent a change too large to read ({0}), so nothing was changed.", size);
            ShowNotice(why, kServerNoticeMs);
            // A regular result with "applied" false rather than an error, carrying the same reason
            // the user sees in the notice.
            json::Value result;
            result.Set("applied", false);
            result.Set("failureReason", ToUtf8(why));
            transport_->Send(MakeResult(refused.id, std::move(result)));
        } else {
            transport_->Send(MakeError(refused.id, "The request was too large for Orvane to read.", kInvalidRequest));
        }
        return;
    }
    const std::optional<int64_t> id =
        refused.id.IsInt() ? std::optional<int64_t>(refused.id.integer) : IdOfAnotherKind(refused.id);
    if (!id) return;
    // An oversized answer to "shutdown" is still an answer, so "exit" goes out as it does in
    // Dispatch.
    if (*id > 0 && *id == shutdownId_) {
        shutdownId_ = 0;
        Notify("exit");
        return;
    }
    FailUnanswered(*id, ToUtf8(Format(L"The server's answer was too large: {0}.", size)));
}

void Server::OnNotification(const std::string& method, const json::Value& params) {
    if (method == "textDocument/publishDiagnostics") {
        TakeDiagnostics(*this, ReadDiagnostics(params));
    } else if (method == "$/progress") {
        OnProgress(params);
    } else if (method == "window/showMessage" || method == "window/logMessage") {
        const std::string& message = params.Get("message").text;
        AppendLog(message);
        const json::Value& type = params.Get("type");
        // The protocol numbers errors 1 and warnings 2; higher types, and every
        // "window/logMessage", go to the log alone.
        if (method == "window/showMessage" && type.IsInt() && type.integer <= 2)
            ShowNotice(spec.name + L": " + SafeText(message, 300), 15000);
    }
}

void Server::OnProgress(const json::Value& params) {
    std::optional<Progress> report = ReadProgress(params);
    if (!report) return;
    if (report->end) {
        progress_.erase(report->token);
    } else {
        ProgressEntry& entry = progress_[report->token];
        // A report without a title keeps the one given earlier, while the percentage is replaced
        // each time, also by "none".
        if (!report->title.empty()) entry.title = report->title;
        entry.percentage = report->percentage;
    }
    std::wstring text;
    if (!progress_.empty()) {
        // The map is ordered by token, so with several tasks running the lowest token is shown,
        // not the one begun first. "Indexing" at 40 reads "Indexing 40%"; without a title just
        // "40%".
        const ProgressEntry& first = progress_.begin()->second;
        text = SafeText(first.title, 40);
        if (first.percentage != -1) text += (text.empty() ? L"" : L" ") + std::to_wstring(first.percentage) + L"%";
    }
    // Progress reports can come in quick succession, so the status bars are refreshed only when
    // the text differs.
    if (text != progressText) {
        progressText = std::move(text);
        UpdateAllStatus();
    }
}

void Server::CheckTimeouts() {
    const uint64_t now = Now();
    if (stopping && transport_ && now >= stopDeadline) {
        // The server did not end after "shutdown": it is ended here, and the tick then forgets it.
        AppendLog("No end within 2 seconds of shutdown: the process was ended.");
        Detach(true);
        state = State::Stopped;
        UpdateAllStatus();
        return;
    }
    EndStuckProcess(now);
    if (pending_.empty()) return;
    // Expired ids are collected first and failed afterwards, because a callback may change
    // pending_, which would upset this loop. An interactive request is marked overdue at 5 s and
    // expires at 30 s; several turning overdue in the same tick share one notice.
    std::vector<int64_t> expired;
    bool notice = false;
    for (auto& [id, entry] : pending_) {
        if (entry.timeout == Timeout::Never) continue;
        const uint64_t age = now - entry.sent;
        if (age >= kRequestLimitMs) {
            expired.push_back(id);
        } else if (entry.timeout == Timeout::Interactive && !entry.overdue && age >= kOverdueMs) {
            entry.overdue = true;
            notAnswering = true;
            notice = true;
        }
    }
    if (notice) {
        ShowNotice(Format(L"{0} hasn't answered yet.", spec.name), 15000);
        UpdateAllStatus();
    }
    if (expired.empty()) return;
    std::shared_ptr<Server> keep = shared_from_this();
    for (int64_t id : expired) {
        auto found = pending_.find(id);
        if (found == pending_.end()) continue;  // an earlier callback cancelled it
        // The callback and the method name are taken before Cancel, which erases the entry. Cancel
        // also tells the server to give up the work.
        AnswerFn answer = std::move(found->second.answer);
        const std::string error = ToUtf8(Format(L"{0} got no answer within 30 seconds.", RequestName(found->second.method)));
        Cancel(id);
        if (answer) answer(Answer{json::NullValue(), true, error, true});
    }
    RecomputeNotAnswering();
    UpdateAllStatus();
}

// With request 7 waiting, an answer with the id "7" fails it. When nothing matches, false lets
// Dispatch go on and drop the message.
bool Server::FailMismatched(const json::Value& id) {
    const std::optional<int64_t> meant = IdOfAnotherKind(id);
    auto found = meant ? pending_.find(*meant) : pending_.end();
    if (found == pending_.end()) return false;
    AppendLog("An answer came with the id " + json::ToText(id) + ", not the number Orvane sent; its request failed.");
    // The sentence reads the method from the found entry, so it has to be complete before
    // FailUnanswered erases that entry; as an argument it is.
    FailUnanswered(*meant, ToUtf8(Format(L"{0} got an answer Orvane can't match to its question, so it was not used.",
                                         RequestName(found->second.method))));
    return true;
}

// Removes the entry before the callback, as Dispatch does. No cancellation is sent, because the
// callers have a reply from the server in hand.
void Server::FailUnanswered(int64_t id, const std::string& error) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending entry = std::move(found->second);
    pending_.erase(found);
    if (entry.overdue) RecomputeNotAnswering();
    if (entry.answer) entry.answer(Answer{json::NullValue(), true, error, true});
    if (entry.overdue) UpdateAllStatus();
}

void Server::EndStuckProcess(uint64_t now) {
    if (!transport_ || exited_) return;
    const uint64_t blocked = transport_->BlockedInput();
    // Any change in the unread amount counts as reading and starts the time anew. If 4096 bytes
    // are seen at 10 s and at every tick after, the process is killed at 40 s; a drop to 2048 at
    // 20 s moves that to 50 s.
    if (blocked == 0 || blocked != blockedInput_) {
        blockedInput_ = blocked;
        blockedSince_ = now;
    } else if (now - blockedSince_ >= kNotReadingMs) {
        transport_->Kill(kNotReadingText);
        return;
    }
    // Measured apart from the input: a process that closed its output can't answer any more, even
    // if it still reads.
    if (outputEndedAt_ != 0 && now - outputEndedAt_ >= kOutputEndGraceMs) transport_->Kill(kOutputEndedText);
}

void Server::RecomputeNotAnswering() {
    notAnswering = false;
    for (const auto& entry : pending_)
        if (entry.second.overdue) notAnswering = true;
}

void Server::FailPending() {
    std::map<int64_t, Pending> failing;
    // Swapped out first, so a request sent from a callback lands in the emptied pending_ and is
    // neither failed here nor able to disturb the loop.
    failing.swap(pending_);
    notAnswering = false;
    for (auto& entry : failing)
        if (entry.second.answer) entry.second.answer(Answer{json::NullValue(), true, kEndedText});
}

// The transport is let go before the callbacks run. After the plain reset, a request made from one
// of them fails at once instead of going to the dead process, and the initialize callback finds
// nothing to kill.
void Server::Detach(bool retire) {
    if (retire) RetireTransport(transport_);
    else transport_.reset();
    inbox_.clear();
    exited_ = false;
    shutdownId_ = 0;
    blockedInput_ = 0;
    outputEndedAt_ = 0;
    FailPending();
    progress_.clear();
    progressText.clear();
    for (const std::unique_ptr<Document>& doc : OpenDocuments())
        if (documents.count(doc->id) && doc->lsp) doc->lsp->opened = false;
}

void Server::Ended() {
    exited_ = false;
    if (transport_) {
        // Read now because Detach drops the transport and its log with it; Log() then finds this
        // text in the server's own log.
        const std::string errors = transport_->Log();
        if (!errors.empty()) AppendLog(errors);
    }
    if (!errorText_.empty()) AppendLog(errorText_);
    AppendLog("Ended with exit code " + std::to_string(exitCode_) + ".");
    // The process has ended: its threads finish at once, so the transport goes here.
    Detach(false);
    // An end during shutdown is the expected one: it isn't counted and nothing is restarted.
    if (stopping) {
        state = State::Stopped;
        UpdateAllStatus();
        return;
    }
    const uint64_t now = Now();
    std::vector<uint64_t> recent;
    for (uint64_t t : endTimes)
        if (now - t <= kEndWindowMs) recent.push_back(t);
    recent.push_back(now);
    endTimes = std::move(recent);
    // Counts ends in a row that came within 180 s of their start; a longer run sets the count back
    // to 1, and with it the shortest delay.
    quickEnds = now - startTick_ <= kEndWindowMs ? quickEnds + 1 : 1;
    if (endTimes.size() < kEndsToStop) {
        state = State::Restarting;
        // Processes that run 100 s each end at 100 s, 201 s and 306 s, after delays of 1 s and 5
        // s. At 306 s the first end is 206 s old and no longer counts, so two remain, the server
        // goes on, and the third quick end brings the 25 s delay.
        const unsigned delay = kRestartDelaysMs[quickEnds <= 1 ? 0 : quickEnds == 2 ? 1 : 2];
        std::weak_ptr<Server> weak = weak_from_this();
        Debounce(serial, delay, [weak] {
            std::shared_ptr<Server> self = weak.lock();
            // The timer may outlive the server, hence the weak pointer; the state test keeps it
            // from restarting one that has moved on meanwhile.
            if (self && self->state == State::Restarting) self->Start();
        });
    } else {
        state = State::Stopped;
        // Diagnostics are cleared only on giving up; while a restart is due they are left in
        // place.
        for (const std::unique_ptr<Document>& doc : OpenDocuments())
            if (documents.count(doc->id)) ClearDiagnostics(doc.get());
        ShowNotice(Format(L"{0} stopped working, so it no longer helps with these files. Tools > Language Server > "
                          L"Restart tries again.",
                          spec.name),
                   15000);
    }
    UpdateAllStatus();
}

// Waiting requests fail before "shutdown" is sent, and the restart timer goes too, so a server
// between two runs isn't started again.
void Server::Shutdown() {
    if (stopping) return;
    stopping = true;
    CancelDebounce(serial);
    FailPending();
    stopDeadline = Now() + kShutdownGraceMs;
    if (!transport_) return;
    // Its answer lets "exit" go (Dispatch); a server that stays silent is ended at stopDeadline.
    shutdownId_ = ++lastId_;
    transport_->Send(MakeRequest(shutdownId_, "shutdown"));
}

void Server::AppendLog(std::string_view text) {
    log.append(text);
    log += "\r\n";
    // Cutting well below the limit spares a cut on each line: 0x40000 bytes (262144) can be added
    // before the next one.
    TrimLog(log, kServerLogLimit, kServerLogKeep);
}

std::wstring Server::Log() const {
    std::string all = log;
    // The transport's part is added while a process is attached; Ended copies it into log before
    // dropping the transport, so it doesn't appear twice.
    if (transport_) all += transport_->Log();
    return ToWide(all);
}

}  // namespace lsp
