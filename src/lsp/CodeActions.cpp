// Quick Fix: the server's code actions for the selection and the problems on its lines, offered in a
// popup menu at the caret; the chosen one applies its edit and runs its command on the server. Also
// the server's own requests to change files ("workspace/applyEdit").
#include <windows.h>

#include <memory>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "lsp/Attach.h"
#include "lsp/Commands.h"
#include "lsp/Completion.h"
#include "lsp/Edits.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Results.h"
#include "lsp/Server.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr unsigned kOutcomeMs = 5000;
constexpr size_t kMaxFixTitle = 120;
FixMenuHook g_menuHook = nullptr;

// Rebuilds an Origin from its three plain values, so that ShowFixMenu can ask the same question
// before and after the menu. On success doc is the current document; the window that Current
// reports is dropped, as the caller has it already.
bool StillShown(WindowHost* frame, int docId, int64_t changeCount, Document*& doc) {
    const Origin origin{frame, docId, changeCount};
    WindowHost* found = nullptr;
    return origin.Current(found, doc);
}

// Returns the zero-based index of the chosen text, or -1 when the menu can't be created or is
// dismissed. A test hook replaces the whole menu, and its result is passed on as it is.
int TrackMenu(WindowHost* frame, const std::vector<std::wstring>& texts) {
    if (g_menuHook) return g_menuHook(texts);
    EditorView& view = frame->ActiveView();
    HMENU menu = CreatePopupMenu();
    if (!menu) return -1;
    for (size_t i = 0; i < texts.size(); ++i)
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), texts[i].c_str());
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    // The point lies one text height below the top of the caret's line, so the menu opens under
    // the line and not over it. The control gives client coordinates, while TrackPopupMenu wants
    // screen coordinates, hence the conversion that follows.
    POINT at{static_cast<LONG>(view.Call(SCI_POINTXFROMPOSITION, 0, caret)),
             static_cast<LONG>(view.Call(SCI_POINTYFROMPOSITION, 0, caret) +
                               view.Call(SCI_TEXTHEIGHT, static_cast<uptr_t>(line)))};
    ClientToScreen(view.hwnd, &at);
    // TPM_RETURNCMD returns the item's id instead of posting a command to the window. Ids start at
    // 1 because 0 means that nothing was chosen: the third item returns 3 and becomes index 2, a
    // dismissed menu returns 0 and becomes -1.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, frame->Window(), nullptr);
    DestroyMenu(menu);
    return chosen - 1;
}

bool Served(const Document* doc) {
    return doc && doc->lsp && doc->lsp->server && doc->lsp->server->state == State::Running && doc->lsp->opened;
}

}  // namespace

void SetFixMenuHookForTests(FixMenuHook hook) { g_menuHook = hook; }

// Texts keep the order of the actions and none is skipped, because ShowFixMenu uses the index of
// the chosen text as the index of the action.
std::vector<std::wstring> FixMenuTexts(const std::vector<CodeAction>& actions) {
    std::vector<std::wstring> texts;
    for (size_t i = 0; i < actions.size() && i < kMaxFixes; ++i) {
        std::wstring text;
        for (const wchar_t c : SafeText(actions[i].title, kMaxFixTitle)) {
            text += c;
            // A single ampersand in a menu text underlines the next letter as its access key;
            // doubled, it is drawn as itself. "Use a & b" becomes "Use a && b".
            if (c == L'&') text += L'&';
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

void QuickFix(WindowHost* frame, Document* doc) {
    Server* server = ServerFor(frame, doc, &ServerCaps::codeAction);
    if (!server) return;
    EditorView& view = frame->ActiveView();
    const Units units = server->capabilities.units;
    const int64_t start = view.Call(SCI_GETSELECTIONSTART);
    const int64_t end = view.Call(SCI_GETSELECTIONEND);
    const int64_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));
    const int64_t lastLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end));
    std::vector<json::Value> diagnostics;
    for (const DocDiagnostic& d : doc->lsp->diagnostics)
        if (d.line >= firstLine && d.line <= lastLine) diagnostics.push_back(d.data);
    const Origin origin = Origin::Of(frame, doc);
    // The callback holds the server weakly, so a waiting request doesn't keep it alive; lock()
    // gives null once it has gone.
    std::weak_ptr<Server> kept = server->weak_from_this();
    server->Request("textDocument/codeAction",
                    CodeActionParams(doc->lsp->uri, Range{ToPosition(view, start, units), ToPosition(view, end, units)},
                                     diagnostics),
                    [origin, kept](const Answer& answer) {
                        WindowHost* frame = nullptr;
                        Document* doc = nullptr;
                        std::shared_ptr<Server> server = kept.lock();
                        // The order counts: the server is tested before it is dereferenced, and
                        // Current fills in frame before Failed is given it.
                        if (!server || !origin.Current(frame, doc) || answer.Failed(frame, *server)) return;
                        std::vector<CodeAction> actions = ReadCodeActions(answer.result);
                        if (actions.empty()) {
                            ShowNotice(Tr(L"No fixes here."), kOutcomeMs, frame);
                            return;
                        }
                        // The menu is modal: it must not run inside the server's message pump.
                        Post([origin, actions = std::move(actions)]() mutable {
                            ShowFixMenu(origin.frame, origin.docId, origin.changeCount, std::move(actions));
                        });
                    },
                    Timeout::Interactive);
}

// Takes the actions by value, so they outlive the answer they came from and stay put while the
// menu is open.
void ShowFixMenu(WindowHost* frame, int docId, int64_t changeCount, std::vector<CodeAction> actions) {
    Document* doc = nullptr;
    if (!StillShown(frame, docId, changeCount, doc)) return;
    const int chosen = TrackMenu(frame, FixMenuTexts(actions));
    // The sign is tested before the casts, since -1 as a size_t would be a huge index. The upper
    // bounds also cover a hook that returns an index with no menu text.
    if (chosen < 0 || static_cast<size_t>(chosen) >= actions.size() || static_cast<size_t>(chosen) >= kMaxFixes) return;
    // Messages are handled while the menu is open, so the document may have been edited or closed
    // meanwhile. The second check also fetches doc again instead of using the pointer from before
    // the menu.
    if (!StillShown(frame, docId, changeCount, doc)) return;
    RunAction(frame, doc, actions[static_cast<size_t>(chosen)]);
}

// Takes one of three ways: an edit is applied first and its command follows; an action with
// neither is sent back to the server to be resolved; one with just a command runs it at once.
void RunAction(WindowHost* frame, Document* doc, const CodeAction& action) {
    if (!Served(doc)) return;
    Server* server = doc->lsp->server.get();
    if (!action.edit.IsNull()) {
        // The command runs once the edit is made.
        std::weak_ptr<Server> kept = server->weak_from_this();
        ApplyWorkspaceEdit(frame, ReadWorkspaceEdit(action.edit), server->capabilities.units, server, true,
                           [frame, kept, command = action.command](bool applied, const std::wstring& error) {
                               // A refused or failed edit ends here and its command isn't sent. An
                               // empty error means there is nothing to tell the user.
                               std::shared_ptr<Server> server = kept.lock();
                               if (!applied) {
                                   if (!error.empty())
                                       ShowNotice(error, kServerNoticeMs, host::Alive(frame) ? frame : nullptr);
                                   return;
                               }
                               // The server is tested again because the edit may finish after it
                               // has stopped or gone.
                               if (!command.IsNull() && server && server->state == State::Running)
                                   RunCommand(frame, server.get(), command);
                           });
        return;
    }
    if (action.command.IsNull()) {
        if (!server->capabilities.codeActionResolve) return;
        const Origin origin = Origin::Of(frame, doc);
        std::weak_ptr<Server> kept = server->weak_from_this();
        server->Request("codeAction/resolve", action.raw,
                        [origin, kept](const Answer& answer) {
                            WindowHost* frame = nullptr;
                            Document* doc = nullptr;
                            std::shared_ptr<Server> server = kept.lock();
                            if (!server || !origin.Current(frame, doc) || answer.Failed(frame, *server)) return;
                            // ReadCodeActions expects a list, so the single resolved action is
                            // wrapped in an array of one.
                            json::Value wrapped(json::Kind::Array);
                            wrapped.Append(answer.result);
                            const std::vector<CodeAction> resolved = ReadCodeActions(wrapped);
                            // This test also ends the recursion: an action that still had neither
                            // edit nor command would make RunAction ask for it to be resolved
                            // again, without end.
                            if (resolved.empty() || (resolved[0].edit.IsNull() && resolved[0].command.IsNull())) {
                                ShowNotice(Tr(L"That fix has nothing to do."), kOutcomeMs, frame);
                                return;
                            }
                            RunAction(frame, doc, resolved[0]);
                        },
                        Timeout::Interactive);
        return;
    }
    if (!action.command.IsNull()) RunCommand(frame, server, action.command);
}

// Passes on the command's name and arguments and leaves out its title, which the request has no
// field for. Changes the command makes to files come back as a separate request, handled by
// Server::ApplyEdit.
void RunCommand(WindowHost* frame, Server* server, const json::Value& command) {
    json::Value params(json::Kind::Object);
    params.Set("command", command.Get("command"));
    params.Set("arguments", command.Get("arguments"));
    std::weak_ptr<Server> kept = server->weak_from_this();
    server->Request("workspace/executeCommand", std::move(params),
                    [frame, kept](const Answer& answer) {
                        std::shared_ptr<Server> server = kept.lock();
                        // A successful result is ignored; just a failure is reported, without a
                        // window if the one that asked has been closed.
                        if (!server || !answer.failed) return;
                        answer.Failed(host::Alive(frame) ? frame : nullptr, *server);
                    },
                    Timeout::Interactive);
}

void Server::ApplyEdit(const json::Value& id, const json::Value& value) {
    std::weak_ptr<Server> kept = weak_from_this();
    // Remembered so that the reply goes out only while starts_ is unchanged. The edit may finish
    // much later, and the id means nothing to a server started since.
    const uint64_t asked = starts_;
    auto answer = [kept, asked, id](bool applied, const std::string& failure) {
        std::shared_ptr<Server> self = kept.lock();
        if (!self || !self->transport_ || self->starts_ != asked) return;
        json::Value result;
        result.Set("applied", applied);
        if (!applied) result.Set("failureReason", failure);
        self->transport_->Send(MakeResult(id, std::move(result)));
    };
    WindowHost* frame = host::Latest();
    // The server waits for a reply to its request, so having no window is answered at once instead
    // of being passed over.
    if (!frame) {
        answer(false, "No window is open.");
        return;
    }
    ApplyWorkspaceEdit(frame, ReadWorkspaceEdit(value), capabilities.units, this, true,
                       [frame, answer](bool applied, const std::wstring& error) {
                           // Showing the error and answering are separate: an edit that was
                           // applied but came with a message shows it and still answers true. A
                           // refusal without a message gets a fixed reason.
                           if (!error.empty())
                               ShowNotice(error, kServerNoticeMs, host::Alive(frame) ? frame : nullptr);
                           if (applied) answer(true, {});
                           else answer(false, error.empty() ? "The change was declined." : ToUtf8(error));
                       });
}

}  // namespace lsp
