/*
 * Runs saves, reloads, change checks, the session text and the status menu for documents bound to
 * a server file. Answers from a connection come back through remote::Post with a document id or
 * window handle instead of pointers, and look these up again on arrival. Waits and questions run
 * messages, during which documents and windows can go away, so KeptDoc and host::Alive are
 * consulted afterwards. The flows meet in the binding's fields: attrs is the server version last
 * accepted, savingCount holds checks back, and the own... fields record what failed saves may have
 * left behind.
 */
#include <winsock2.h>

#include <cwchar>
#include <functional>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "remote/Remote.h"
#include "remote/RemoteDocs.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

std::wstring SavingText(const Document* doc) { return Format(L"Saving {0}...", doc->DisplayName()); }

// Empty unless a test sets it; RemoteStatusMenu then calls it in place of showing the menu.
std::function<int(HMENU)>& StatusMenuForTests() {
    static std::function<int(HMENU)> choose;
    return choose;
}

// In bytes. A setting below 1 counts as 1 MB, and the value is widened before multiplying, so 4096
// gives 4294967296 instead of overflowing 32 bits.
uint64_t ReadLimit() { return static_cast<uint64_t>(std::max(TheSettings.LargeFileMB, 1)) * 1048576u; }

// The check's answer: the file is gone (exists false) or has these attributes.
void CheckAnswer(HWND window, int id, bool exists, const sftp::Attrs& attrs) {
    Document* doc = remote::FindDocument(id);
    WindowHost* target = remote::LiveWindow(window);
    // The answer arrives some time after the request: a save begun meanwhile would make the
    // comparison with attrs meaningless.
    if (!doc || !target || !doc->remote || doc->remote->savingCount > 0 || doc->remote->changedOnServer) return;
    const KeptDoc kept(doc);
    const std::wstring name = doc->DisplayName();
    if (!exists) {
        // Moved aside by a save of ours that was cut off: no one else's doing.
        if (doc->goneNoticed || doc->remote->ownGone) return;
        // Set before the question, because another answer can arrive while the dialog is open and
        // would ask a second time.
        doc->goneNoticed = true;
        TheApp.RefreshDoc(doc);
        target->ActivateDoc(doc);
        const int answer = dialogs::Ask(target->Window(), Format(L"{0} was deleted or moved.", name),
                                        Tr(L"Keep it open in Orvane? You can save it again to recreate the file."),
                                        {Tr(L"&Keep"), Tr(L"&Close")});
        if (!(doc = kept.Get())) return;
        // If the window went away during the question, nothing is closed here and the document is
        // not marked as modified either.
        if (answer == 1 && host::Alive(target)) {
            // Closed with the save question when it has unsaved changes, as for a local file.
            target->CloseDoc(doc, doc->modified);
            return;
        }
        // Any answer but Close keeps the text. No server copy stands behind it now, so it counts
        // as unsaved even without edits.
        if (answer != 1) doc->modified = doc->forceModified = true;
        if ((doc = kept.Get())) TheApp.RefreshDoc(doc);
        return;
    }
    // Size and time together stand for the version; the contents are not compared.
    if (attrs.size == doc->remote->attrs.size && attrs.mtime == doc->remote->attrs.mtime) return;
    // With attrs at size 100, time 5000 and a failed save's copy recorded as 140, 5060, an answer
    // of 140, 5060 raises no question and becomes the new attrs. Any other pair goes on to the
    // reload below.
    for (const sftp::Attrs& own : doc->remote->ownAttrs) {
        if (attrs.size != own.size || attrs.mtime != own.mtime) continue;
        // What a failed save of ours left: the server's copy is taken as known, the text stays unsaved.
        doc->remote->attrs = attrs;
        return;
    }
    // AutoReload acts only on a document without unsaved changes; otherwise the user is asked even
    // when it is on.
    if (!doc->modified && TheSettings.AutoReload) {
        target->ReloadDoc(doc, doc->encoding, false);
        return;
    }
    target->ActivateDoc(doc);
    // One Enter never throws away unsaved text: with changes, keeping them is the default.
    const int answer = dialogs::Ask(
        target->Window(), Format(L"{0} was changed on the server. Reload it?", name),
        doc->modified ? Tr(L"Reloading discards your unsaved changes.") : Tr(L"The file has no unsaved changes in Orvane."),
        {Tr(L"&Reload"), Tr(L"&Keep my version")}, doc->modified ? 1 : 0);
    if (!(doc = kept.Get()) || !doc->remote) return;
    if (answer == 0) {
        // With the window gone nothing is reloaded and attrs keeps its old value, so a later check
        // finds the difference again.
        if (host::Alive(target)) target->ReloadDoc(doc, doc->encoding, false);
        return;
    }
    // Kept: this version of the file is not asked about again.
    doc->remote->attrs = attrs;
}

}  // namespace

namespace remote {
// Passing an empty function brings the real menu back.
void SetStatusMenuForTests(std::function<int(HMENU menu)> choose) { StatusMenuForTests() = std::move(choose); }
}  // namespace remote

namespace ext {

// In the background, true means only that the save was started or noted. Otherwise the call waits,
// and true means the file was saved.
bool RemoteSave(WindowHost* window, Document* doc, bool background) {
    if (!window || !doc || !doc->remote) return false;
    if (background) {
        // However many requests come during a running save, they leave a single flag, not a queue.
        if (doc->remote->savingCount > 0) doc->remote->saveAgain = true;
        else remote::SaveInBackground(window->Window(), doc, false);
        return true;
    }
    // A save already running is waited out first, so that this one does not overlap it; giving up
    // that wait gives up this save too.
    if (!RemoteMayClose(window, doc)) return false;
    const KeptDoc kept(doc);
    bool overwrite = false;
    for (;;) {
        // Checked on every round, since the question that led to a retry ran messages as well.
        if (!(doc = kept.Get()) || !doc->remote || !host::Alive(window)) return false;
        // Once the caller stopped waiting, a failure is still told (in the latest window): the server's
        // copy may be damaged.
        auto abandoned = std::make_shared<bool>(false);
        // The callback can run after the document is closed, so it holds the id and not the
        // pointer.
        const int id = doc->id;
        const std::shared_ptr<remote::SaveState> state =
            remote::StartSave(doc, overwrite, [abandoned, id](const std::shared_ptr<remote::SaveState>& ended) {
                // While the loop below still waits, it reports the failure itself; speaking here
                // too would ask twice.
                if (!*abandoned || ended->ok) return;
                Document* found = remote::FindDocument(id);
                WindowHost* latest = host::Latest();
                if (!found || !found->remote || !latest) return;
                const KeptDoc again(found);
                const int answer = remote::AskAfterSaveFailure(latest, found, ended->error);
                // Nobody waits for this retry, so it runs in the background. Answer 2 means
                // overwrite, 0 means leave it, and any other tries again without overwriting.
                if (answer == 0 || !(found = again.Get()) || !found->remote || !host::Alive(latest)) return;
                remote::SaveInBackground(latest->Window(), found, answer == 2);
            });
        // Copied now, because the document may be gone by the time the wait ends and the
        // connection must be cancelled.
        const remote::ServerKey server(*doc->remote);
        const std::wstring text = SavingText(doc);
        auto finished = [state] { return state->finished; };
        // Giving up the first wait cancels the connection, then waits again for the save to report
        // its end. Only giving up the second wait abandons it, which hands the reporting of a
        // failure to the callback above.
        if (!remote::WaitWithPump(window->Window(), text, finished)) {
            if (remote::Link* link = remote::FindLink(server)) link->connection->Cancel();
            if (!remote::WaitWithPump(host::Alive(window) ? window->Window() : nullptr, text, finished)) {
                *abandoned = true;
                return false;
            }
        }
        // The state decides, not the wait: a save that completed despite the cancel still counts
        // as saved.
        if (state->ok) return true;
        // The waits ran messages: the document and the window are found again before the question.
        if (!(doc = kept.Get()) || !doc->remote || !host::Alive(window)) return false;
        const int answer = remote::AskAfterSaveFailure(window, doc, state->error);
        if (answer == 0) return false;
        // Set anew from each answer, so a plain retry after an overwrite attempt does not
        // overwrite.
        overwrite = answer == 2;
    }
}

// Waits until no save is running for the document, or for every document of the window when doc is
// null. False means a wait was given up; the save itself is not cancelled here. True says nothing
// about whether the saves succeeded.
bool RemoteMayClose(WindowHost* window, Document* doc) {
    if (!window) return true;
    // Held as KeptDoc because a wait for one document can see others of the list closed.
    std::vector<KeptDoc> docs;
    if (doc) docs.emplace_back(doc);
    else
        for (Document* d : window->OpenDocs()) docs.emplace_back(d);
    for (const KeptDoc& kept : docs) {
        Document* d = kept.Get();
        if (!d || !d->remote || d->remote->savingCount == 0) continue;
        const int id = d->id;
        // Looked up by id on each call; a document that has gone or lost its binding has nothing
        // left to wait for.
        auto done = [id] {
            Document* found = remote::FindDocument(id);
            return !found || !found->remote || found->remote->savingCount == 0;
        };
        if (!remote::WaitWithPump(host::Alive(window) ? window->Window() : nullptr, SavingText(d), done)) return false;
    }
    return true;
}

// A running save is shown ahead of the connection's state. Empty text means that the active
// document is not a server file.
std::wstring RemoteStatus(WindowHost* window) {
    Document* doc = window ? window->ActiveDoc() : nullptr;
    if (!doc || !doc->remote) return {};
    const RemoteFile& file = *doc->remote;
    if (file.savingCount > 0) return Tr(L"Saving...");
    if (file.connected) return remote::Label(file);
    return Tr(L"Not connected");
}

// Writes "user:host:port:path:size:time", which RemoteSessionRestore reads back. PercentEncode
// turns ":" into "%3A", so a colon inside a value cannot split a field: user ann, host h, port 22
// and path "/a b" with size 120 and time 1700 give "ann:h:22:/a%20b:120:1700".
std::wstring RemoteSessionText(Document* doc) {
    if (!doc || !doc->remote) return {};
    const RemoteFile& file = *doc->remote;
    std::string line = sftp::PercentEncode(file.user) + ":" + sftp::PercentEncode(file.host) + ":" +
                       std::to_string(file.port) + ":" + sftp::PercentEncode(file.path) + ":";
    // Without known attributes both fields stay empty but their colon is written, since the reader
    // needs six fields.
    if (file.statKnown) line += std::to_string(file.attrs.size) + ":" + std::to_string(file.attrs.mtime);
    else line += ":";
    // What failed saves of ours left on the server, for the restored binding: "u" (a write in place cut
    // off), "g" (maybe moved aside), then for each temporary file they left beside it "," and "o" (the
    // old file moved aside) or "t" with its 16 hexadecimal digits; then the size and time of each copy
    // they may have left.
    const bool traces = file.statKnown && (file.ownUnknown || file.ownGone || !file.ownAttrs.empty());
    // A cut-off write, one temporary file and one copy of size 130 and time 1800 add
    // ":u,t0123456789abcdef:130:1800". Leftover files are written even without known attributes;
    // the flags and copies are not, as the reader would ignore them.
    if (traces || !file.leftovers.empty()) {
        line += ":";
        if (traces) line += std::string(file.ownUnknown ? "u" : "") + (file.ownGone ? "g" : "");
        for (const std::string& path : file.leftovers) {
            // The name must pass this test before its last 16 characters are taken as the digits.
            if (!sftp::IsTemporaryOf(file.path, path)) continue;
            line += std::string(",") + (path == file.keptOld ? "o" : "t") + path.substr(path.size() - 16);
        }
        if (traces)
            for (const sftp::Attrs& own : file.ownAttrs)
                line += ":" + std::to_string(own.size) + ":" + std::to_string(own.mtime);
    }
    return ToWide(line);
}

// Leaves the document untouched when the line has too few fields or a bad user, host, path or
// port; the binding is attached only once it is complete.
void RemoteSessionRestore(Document* doc, const std::wstring& text) {
    if (!doc) return;
    const std::vector<std::wstring> parts = Split(text, L':');
    if (parts.size() < 6) return;
    const std::string user = sftp::PercentDecode(ToUtf8(parts[0]));
    const std::string host = sftp::PercentDecode(ToUtf8(parts[1]));
    const std::string path = sftp::PercentDecode(ToUtf8(parts[3]));
    const int port = _wtoi(parts[2].c_str());
    // _wtoi gives 0 for text that is no number, so the range test refuses that too.
    if (user.empty() || host.empty() || path.empty() || port < 1 || port > 65535) return;
    std::shared_ptr<RemoteFile> binding = remote::MakeRemoteFile(remote::ServerKey(user, host, port), path);
    // The temporary files that failed saves left: only names of our own beside the file are taken.
    std::wstring flags = parts.size() > 6 ? parts[6] : std::wstring();
    // The seventh field holds the flags before its first comma and one temporary file after each
    // comma.
    const std::vector<std::wstring> kept = Split(flags, L',');
    flags = kept.empty() ? std::wstring() : kept[0];
    for (size_t i = 1; i < kept.size(); ++i) {
        const std::wstring& token = kept[i];
        // One letter and 16 digits make 17 characters.
        if (token.size() != 17 || (token[0] != L'o' && token[0] != L't')) continue;
        const std::string leftover = sftp::RemoteJoin(sftp::RemoteFolder(path), ".orvane-" + ToUtf8(token.substr(1)));
        if (!sftp::IsTemporaryOf(path, leftover)) continue;
        AddLeftover(*binding, leftover);
        if (token[0] == L'o') binding->keptOld = leftover;
    }
    // An empty size is how RemoteSessionText marks attributes that were not known.
    if (!parts[4].empty()) {
        binding->attrs.size = wcstoull(parts[4].c_str(), nullptr, 10);
        binding->attrs.mtime = wcstoull(parts[5].c_str(), nullptr, 10);
        binding->statKnown = true;
        // An unknown flag character drops the flags and the copies together, while size and time
        // stay. An empty flag field passes, since copies can be recorded without flags.
        if (parts.size() > 6 && flags.find_first_not_of(L"ug") == std::wstring::npos) {
            binding->ownUnknown = flags.find(L'u') != std::wstring::npos;
            binding->ownGone = flags.find(L'g') != std::wstring::npos;
            // Pairs start at the eighth field. The test on i + 1 drops a size without its time,
            // and kOwnAttrsKept bounds the list whatever the line's length.
            for (size_t i = 7; i + 1 < parts.size() && binding->ownAttrs.size() < kOwnAttrsKept; i += 2) {
                sftp::Attrs own;
                own.size = wcstoull(parts[i].c_str(), nullptr, 10);
                own.mtime = wcstoull(parts[i + 1].c_str(), nullptr, 10);
                binding->ownAttrs.push_back(own);
            }
        }
    } else {
        // Nothing says what the server held: the first save must ask before it writes over it.
        binding->unverified = true;
    }
    // From here the server file is the document's source, so its local path and untitled number
    // are cleared.
    doc->remote = binding;
    doc->path.clear();
    doc->untitledNumber = 0;
}

// Starts the read and returns at once: true does not mean that the text was replaced, and failures
// are shown later from the callbacks.
bool RemoteReload(WindowHost* target, Document* doc, std::optional<Encoding> forced) {
    if (!target || !doc || !doc->remote) return true;
    const remote::Saved server = remote::SavedFor(*doc->remote);
    remote::Link* link = remote::GetLink(server);
    const Encoding fallback = IsUnicodeCodePage(doc->encoding.codePage) ? doc->encoding : DefaultEncoding();
    const std::wstring name = doc->DisplayName();
    // Guards text typed during the read: if the count was 7 here and is 8 when the bytes arrive,
    // the document keeps its text and only a notice appears.
    const int64_t changeCount = doc->changeCount;
    const HWND window = target->Window();
    const int id = doc->id;
    link->connection->Read(
        doc->remote->path, ReadLimit(),
        [window, id, forced, fallback, name, changeCount](std::string&& bytes, const sftp::Attrs& attrs) {
            // Shared so that the posted function carries the decoded text without copying it. A
            // decoding failure is reported and leaves the document as it was.
            auto decoded = std::make_shared<DecodedFile>();
            std::wstring error;
            if (!DecodeFile(std::move(bytes), forced, fallback, *decoded, error)) {
                remote::Post([name, error] {
                    dialogs::ShowError(remote::OwnerWindow(), Format(L"Could not reload {0}", name), error);
                });
                return;
            }
            remote::Post([window, id, name, changeCount, decoded, attrs] {
                Document* doc = remote::FindDocument(id);
                WindowHost* shown = remote::LiveWindow(window);
                if (!shown) shown = host::Latest();
                if (!doc || !doc->remote || !shown) return;
                if (doc->changeCount != changeCount) {
                    shown->Notify(Format(L"{0} wasn't reloaded, because it changed while the server was reading it.", name),
                                  5000);
                    return;
                }
                // The attributes came with these very bytes, so later checks compare against what
                // is now shown. Marks about the earlier server copy no longer apply and are
                // cleared with it.
                shown->ApplyReloaded(doc, *decoded);
                doc->remote->attrs = attrs;
                doc->remote->statKnown = true;
                doc->remote->unverified = false;
                doc->remote->changedOnServer = false;
                ForgetOwnTraces(*doc->remote);
            });
        },
        [window, name](const sftp::Error& error) {
            remote::Post([window, name, error] {
                remote::ShowRemoteError(window, Format(L"Could not reload {0}", name), error);
            });
        });
    return true;
}

void RemoteCheck(WindowHost* target) {
    if (!target) return;
    for (Document* doc : target->OpenDocs()) remote::CheckDocument(target, doc);
}

void RemoteStatusMenu(WindowHost* window, POINT screen) {
    Document* doc = window ? window->ActiveDoc() : nullptr;
    if (!doc || !doc->remote) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, 1361, Tr(L"&Reconnect"));
    AppendMenuW(menu, MF_STRING | (doc->remote->connected ? 0 : MF_GRAYED), 1362, Tr(L"&Disconnect"));
    if (doc->remote->savingCount > 0) AppendMenuW(menu, MF_STRING, 1, Tr(L"&Cancel"));
    // Copied before the menu opens, since the document may be gone when it closes.
    const remote::ServerKey server(*doc->remote);
    // TPM_RETURNCMD makes the call return the chosen item's number, or 0 when nothing was chosen,
    // instead of sending a command to the window.
    const int chosen = StatusMenuForTests() ? StatusMenuForTests()(menu)
                                             : TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN, screen.x, screen.y,
                                                              0, window->Window(), nullptr);
    DestroyMenu(menu);
    if (chosen == 1) {
        // Cancel is handled here and needs no window; the other items are commands that the window
        // runs.
        if (remote::Link* link = remote::FindLink(server)) link->connection->Cancel();
    } else if (chosen != 0 && host::Alive(window)) {
        window->RunCommand(chosen);
    }
}

}  // namespace ext

namespace remote {

void CheckDocument(WindowHost* target, Document* doc) {
    if (!target || !doc || !doc->remote) return;
    // A document is asked about at most once in 5000 ms: after a check at tick 100000, the next
    // can go out at 105000.
    const uint64_t now = GetTickCount64();
    RemoteFile& file = *doc->remote;
    // A write in place of ours that was cut off: any change may be our own, so none is asked about.
    if (!file.connected || file.savingCount > 0 || !file.statKnown || file.changedOnServer || file.ownUnknown ||
        now - file.lastCheck < 5000)
        return;
    remote::Link* link = remote::FindLink(file);
    if (!link) return;
    // Set when the request goes out, not when it is answered, so a slow server does not collect
    // requests. A missing link returns earlier and uses up no interval.
    file.lastCheck = now;
    const HWND window = target->Window();
    const int id = doc->id;
    link->connection->Stat(
        file.path,
        [window, id](const sftp::Attrs& attrs, bool) { remote::Post([window, id, attrs] { CheckAnswer(window, id, true, attrs); }); },
        [window, id](const sftp::Error& error) {
            // Only this kind of error is taken as the file being gone. Others are dropped, so that
            // a broken connection does not pass for a deletion.
            if (error.kind == 8) remote::Post([window, id] { CheckAnswer(window, id, false, {}); });
        },
        true);
}

}  // namespace remote
