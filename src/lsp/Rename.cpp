// Code.RenameSymbol: prepareRename (where the server offers it), the new name, the rename request, a
// confirmation that lists the files, and the workspace edit applied to all of them or to none. Every
// step after a wait checks that the window, the document and its text are still those of the request.
#include <memory>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "lsp/Attach.h"
#include "lsp/Commands.h"
#include "lsp/Edits.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr unsigned kOutcomeMs = 5000;
constexpr size_t kListedFiles = 12;
constexpr size_t kRefusalLength = 200;

// What each step hands the next.
struct RenameFlow {
    // Each step gets its window and document afresh from this, so no raw pointer is used after a
    // wait without a check.
    Origin origin;
    // Weak, because the flow is captured in callbacks handed to that same server; a shared pointer
    // there could keep an ended server alive. Every use locks it and handles null.
    std::weak_ptr<Server> server;
    // Stays right through all the waits only because Origin::Current turns away any edit of the
    // document.
    Position position;
    Units units = Units::Utf16;
    // Starts as the word at the caret; the answer to prepareRename may replace it with the
    // server's placeholder or the text of its range.
    std::wstring oldName;
    std::wstring newName;
    WorkspaceEdit edit;
    size_t count = 0;  // text edits over all documents
};

void AskNewName(RenameFlow flow);
void SendRename(RenameFlow flow);
void ConfirmRename(RenameFlow flow);

// A file of the question, with its folder: below the workspace as such ("src\a.py"), elsewhere whole,
// so that files of one name in two folders, or a file outside the workspace, can be told apart.
std::wstring ListedName(const std::string& uri, const std::wstring& workspaceFolder) {
    const std::wstring path = UriToPath(uri);
    // A URI that gives no path is listed as it stands, so the question still names every file it
    // shows.
    if (path.empty()) return ToWide(uri);
    return WorkspaceName(FullPath(path), workspaceFolder);
}

// Takes the three forms of a positive answer: {"defaultBehavior":true}, a bare range, or an object
// with "range" and perhaps "placeholder". A failure, null or an unreadable range leaves `allowed`
// false and ends the flow with a notice.
void PrepareAnswered(RenameFlow flow, const Answer& answer) {
    WindowHost* frame = nullptr;
    Document* doc = nullptr;
    if (!flow.origin.Current(frame, doc)) return;
    bool allowed = false;
    std::optional<Range> range;
    std::wstring placeholder;
    const json::Value& result = answer.result;
    if (!answer.failed && !result.IsNull()) {
        // No range comes with this form, so the old name stays the word StartRename found at the
        // caret.
        if (IsTrue(result.Get("defaultBehavior"))) {
            allowed = true;
        } else {
            // A bare range holds "start" and "end" directly, so the result itself is read when it
            // has no "range" member.
            range = ReadRange(result.Has("range") ? result.Get("range") : result);
            allowed = range.has_value();
            if (result.Get("placeholder").IsString()) placeholder = ToWide(result.Get("placeholder").text);
        }
    }
    if (!allowed) {
        if (answer.failed && !answer.error.empty())
            ShowNotice(Format(L"This can't be renamed: {0}", SafeText(answer.error, kRefusalLength)), kServerNoticeMs,
                       frame);
        else
            ShowNotice(Tr(L"This can't be renamed."), kServerNoticeMs, frame);
        return;
    }
    // The server's placeholder wins over the text in the range. The range can be turned into
    // offsets here because Current has just shown that the text is still the one asked about.
    if (!placeholder.empty()) {
        flow.oldName = placeholder;
    } else if (range) {
        const EditorView& view = frame->ActiveView();
        flow.oldName = ToWide(view.TextRange(ToOffset(view, range->start, flow.units), ToOffset(view, range->end, flow.units)));
    }
    AskNewName(std::move(flow));
}

void AskNewName(RenameFlow flow) {
    Post([flow]() mutable {
        WindowHost* frame = nullptr;
        Document* doc = nullptr;
        if (!flow.origin.Current(frame, doc)) return;
        std::wstring value = flow.oldName;
        // Prompt is given the old name in `value` and leaves the typed text there; a false return
        // drops the whole flow.
        if (!dialogs::Prompt(frame->Window(), std::wstring(Tr(L"Rename Symbol")), std::wstring(Tr(L"New name")), value)) return;
        value = Trim(value);
        // The window or text may have changed while the prompt was open, so the origin is checked
        // a second time. An empty or unchanged name ends the flow without a notice: " total "
        // typed for "total" is trimmed to the same name, and no request is sent.
        if (value.empty() || value == flow.oldName || !flow.origin.Current(frame, doc)) return;
        flow.newName = value;
        SendRename(std::move(flow));
    });
}

void SendRename(RenameFlow flow) {
    WindowHost* frame = nullptr;
    Document* doc = nullptr;
    if (!flow.origin.Current(frame, doc)) return;
    std::shared_ptr<Server> server = flow.server.lock();
    // The position and units were made for one particular server. If the document has since been
    // attached to another, or that server isn't running with the document open, nothing is sent.
    if (!server || !doc->lsp || doc->lsp->server != server || server->state != State::Running || !doc->lsp->opened)
        return;
    json::Value params = RenameParams(doc->lsp->uri, flow.position, ToUtf8(flow.newName));
    server->Request("textDocument/rename", std::move(params),
                    [flow](const Answer& answer) mutable {
                        // These hide the outer variables on purpose of lifetime: the answer comes
                        // later, when the pointers found before sending may no longer be valid.
                        WindowHost* frame = nullptr;
                        Document* doc = nullptr;
                        std::shared_ptr<Server> server = flow.server.lock();
                        // The order matters: Failed needs a live server, and shows its notice in
                        // the frame that Current fills in. An answer to an outdated request is
                        // dropped without a word, even when it is an error.
                        if (!server || !flow.origin.Current(frame, doc) || answer.Failed(frame, *server)) return;
                        WorkspaceEdit edit = ReadWorkspaceEdit(answer.result);
                        // Refused before the question: its count of changes would not be the server's.
                        if (edit.unreadable) {
                            ShowNotice(UnreadableEditText(), kServerNoticeMs, frame);
                            return;
                        }
                        // Documents without a change have nothing to show or check.
                        std::erase_if(edit.files, [](const FileEdits& f) { return f.edits.empty(); });
                        // Two files with 3 and 1 edits give 4. As files without edits are gone by
                        // now, a count of 0 means no files at all, so ConfirmRename always has at
                        // least one file to name.
                        size_t count = 0;
                        for (const FileEdits& file : edit.files) count += file.edits.size();
                        if (count == 0) {
                            ShowNotice(Tr(L"There is nothing to rename."), kOutcomeMs, frame);
                            return;
                        }
                        flow.edit = std::move(edit);
                        flow.count = count;
                        ConfirmRename(std::move(flow));
                    },
                    Timeout::Interactive);
}

// Asks the question, then hands the edit on. The flow is constant inside the posted callback, so
// the completion callback below takes a copy of it, which outlives this step.
void ConfirmRename(RenameFlow flow) {
    Post([flow = std::move(flow)]() {
        WindowHost* frame = nullptr;
        Document* doc = nullptr;
        if (!flow.origin.Current(frame, doc)) return;
        const size_t files = flow.edit.files.size();
        std::wstring content;
        // With one file, a count below 2 can only be 1, since SendRename turns away 0.
        if (files == 1)
            content = flow.count < 2 ? std::wstring(Tr(L"1 change in 1 file:")) : Format(L"{0} changes in 1 file:", flow.count);
        else
            content = Format(L"{0} changes in {1} files:", flow.count, files);
        // Needed only to shorten the listed names. With the server gone the folder is empty and
        // the question is still asked; the check that stops the change follows the answer.
        const std::shared_ptr<Server> asking = flow.server.lock();
        const std::wstring folder = asking ? asking->workspace.folder : std::wstring();
        for (size_t i = 0; i < files && i < kListedFiles; ++i)
            content += L"\n" + ListedName(flow.edit.files[i].uri, folder);
        // 15 files give 12 names and "and 3 more"; exactly 12 give no such line.
        if (files > kListedFiles) content += L"\n" + Format(L"and {0} more", files - kListedFiles);
        content += L"\n\n";
        content += Tr(L"Files that aren't open open as changed tabs. Nothing is saved until you save them.");
        const int chosen = dialogs::Ask(frame->Window(), Format(L"Rename {0} to {1}?", flow.oldName, flow.newName), content,
                                        {Tr(L"&Rename")});
        // 0 is the index of the Rename button, the only one passed; any other result changes
        // nothing. The origin is checked again because the text may have moved on while the
        // question was open.
        if (chosen != 0 || !flow.origin.Current(frame, doc)) return;
        std::shared_ptr<Server> server = flow.server.lock();
        if (!server) {
            ShowNotice(Tr(L"The language server ended, so nothing was changed."), kServerNoticeMs, frame);
            return;
        }
        // Asked already: the question above names the files.
        ApplyWorkspaceEdit(frame, flow.edit, flow.units, server.get(), false,
                           [flow, files](bool applied, const std::wstring& error) {
                               // Only the window's existence is checked here, not Origin::Current:
                               // the applied edit can raise this document's change count, and
                               // Current would then be false after a success.
                               WindowHost* shown = host::Alive(flow.origin.frame) ? flow.origin.frame : nullptr;
                               if (!applied) {
                                   // A false `applied` with an empty error ends without a notice.
                                   if (!error.empty()) ShowNotice(error, kServerNoticeMs, shown);
                                   return;
                               }
                               const std::wstring& from = flow.oldName;
                               const std::wstring& to = flow.newName;
                               ShowNotice(files == 1 ? Format(L"Renamed {0} to {1} in 1 file.", from, to)
                                                     : Format(L"Renamed {0} to {1} in {2} files.", from, to, files),
                                          kOutcomeMs, shown);
                           });
    });
}

}  // namespace

// Collects everything the later steps need, then goes one of two ways: through prepareRename when
// the server has it, or straight to the prompt.
void StartRename(WindowHost* frame, Document* doc) {
    const EditorView& view = frame->ActiveView();
    if (view.Call(SCI_GETREADONLY)) {
        ShowNotice(Tr(L"This document is read-only."), kOutcomeMs, frame);
        return;
    }
    Server* server = ServerFor(frame, doc, &ServerCaps::rename);
    // ServerFor has already shown the reason.
    if (!server) return;
    RenameFlow flow;
    // Taken after ServerFor, which sends unsent text first, so the change count recorded here
    // belongs to the text the server knows.
    flow.origin = Origin::Of(frame, doc);
    flow.server = server->weak_from_this();
    flow.units = server->capabilities.units;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    flow.position = ToPosition(view, caret, flow.units);
    // The 1 makes Scintilla count word characters only; a caret that touches no word gives start
    // equal to end, and so an empty name.
    const sptr_t start = view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret), 1);
    const sptr_t end = view.Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(caret), 1);
    flow.oldName = ToWide(view.TextRange(start, end));
    // An empty word is no obstacle on this path: the server decides what can be renamed, and may
    // name a range of its own.
    if (server->capabilities.prepareRename) {
        json::Value params = PositionParams(doc->lsp->uri, flow.position);
        server->Request("textDocument/prepareRename", std::move(params),
                        [flow](const Answer& answer) { PrepareAnswered(flow, answer); }, Timeout::Interactive);
        return;
    }
    if (flow.oldName.empty()) {
        ShowNotice(Tr(L"There is no name at the caret."), kOutcomeMs, frame);
        return;
    }
    AskNewName(std::move(flow));
}

}  // namespace lsp
