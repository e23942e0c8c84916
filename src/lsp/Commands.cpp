// The client's face towards the main window: the Code commands and their enabled states, the status
// text of the active document's server, the server log view, and the hooks the window calls on caret
// moves, text changes, layout and closing.
#include "lsp/Commands.h"

#include <algorithm>
#include <memory>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "lsp/Attach.h"
#include "lsp/Completion.h"
#include "lsp/Diagnostics.h"
#include "lsp/Edits.h"
#include "lsp/Lsp.h"
#include "lsp/Requests.h"
#include "lsp/Server.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr unsigned kCaretNoteDelayMs = 150;
constexpr unsigned kMaxSendDelayMs = 1000;

// Besides a running server that has the document open, this requires that the active pane isn't
// showing hex, so the Code commands that use it are disabled there.
bool Served(WindowHost* frame, const Document* doc) {
    return doc && doc->lsp && doc->lsp->server && doc->lsp->server->state == State::Running && doc->lsp->opened &&
           !HexShown(frame, frame->ActivePane());
}


}  // namespace


// Defined by the Configure Servers dialog.
void ConfigureServers(WindowHost* frame);

void ShowLog(WindowHost* frame, Document* doc) {
    if (!doc || !doc->lsp || !doc->lsp->server) {
        ShowNotice(WhyUnavailable(frame, doc), kServerNoticeMs, frame);
        return;
    }
    // The log is taken once, so what the server writes later doesn't appear in the document made
    // from it.
    const std::wstring log = doc->lsp->server->Log();
    Document* shown = TheApp.AddDoc(Document::NewUntitled(TheApp.NextUntitledNumber()));
    shown->isVirtual = true;
    shown->title = Format(L"{0} log", doc->lsp->serverName);
    shown->SetTextNoUndo(ToUtf8(log.empty() ? Tr(L"The server hasn't written anything.") : log));
    shown->readOnly = true;
    frame->ShowDoc(shown, true, frame->ActivePane(), true);
}

// With ClientStarted false, the hooks for typed characters, chosen completions, caret moves and
// view updates return at their first test and don't build up the state just cleared.
void ResetUi() {
    ForgetFrameStates();
    ResetCompletion();
    ForgetHoverCache();
    ForgetEdits();
    ClientStarted = false;
}

// Grows with the text, from 120 ms for an empty document up to the cap: 40,000 bytes give 130 ms,
// and 4,000,000 would give 1120 and are held to 1000. The minimum is taken in 64 bits, so the cast
// to int can't overflow.
int SendDelayMs(int64_t length) { return static_cast<int>(std::min<int64_t>(kMaxSendDelayMs, length / 4000 + 120)); }

// Later windows overwrite the choice of earlier ones, as the loop doesn't stop at the first match.
// Null means that no pane shows the document. LspDocModified acts for this one view, so that a
// document shown in two panes has its problems moved once per change and not twice.
EditorView* ReportingView(const Document* doc) {
    EditorView* chosen = nullptr;
    for (WindowHost* frame : host::Windows()) {
        if (frame->View(0).doc == doc) chosen = &frame->View(0);
        else if (frame->View(1).doc == doc) chosen = &frame->View(1);
    }
    return chosen;
}

void ShiftDiagnostics(LspDoc& state, int64_t line, int64_t added, bool atLineStart) {
    for (DocDiagnostic& d : state.diagnostics)
        if (d.line > line || (d.line == line && atLineStart))
            d.line = static_cast<int32_t>(std::max<int64_t>(line, d.line + added));
}

}  // namespace lsp

namespace ext {

bool LspPreTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE) return false;
    // The key goes to the focused child window, so its top-level window is what gets compared with
    // the frames. The test for a null handle keeps a null root from matching a frame that has no
    // window.
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    for (WindowHost* frame : host::Windows())
        if (frame->Window() && frame->Window() == root) return lsp::StopEdits(frame);
    return false;
}

// True means the command belongs to the client, even if it could do nothing but show a notice;
// false leaves the id to the caller.
bool LspCommand(WindowHost* frame, int id) {
    Document* doc = frame->ActiveDoc();
    switch (id) {
    case cmd::CodeGoToDefinition: lsp::GoToDefinition(frame, doc); return true;
    case cmd::CodeFindReferences: lsp::FindReferences(frame, doc); return true;
    case cmd::CodeRenameSymbol: lsp::StartRename(frame, doc); return true;
    case cmd::CodeFormat: lsp::FormatDocument(frame, doc); return true;
    case cmd::CodeQuickFix: lsp::QuickFix(frame, doc); return true;
    case cmd::CodeShowInformation: lsp::ShowHover(frame, doc); return true;
    case cmd::CodeNextProblem: lsp::GoToProblem(frame, doc, false); return true;
    case cmd::CodePreviousProblem: lsp::GoToProblem(frame, doc, true); return true;
    case cmd::CodeShowServerLog: lsp::ShowLog(frame, doc); return true;
    case cmd::CodeConfigureServers: lsp::ConfigureServers(frame); return true;
    case cmd::CodeStartServerHere:
        lsp::StartHere(doc);
        for (WindowHost* each : host::Windows()) LspSync(each);
        return true;
    case cmd::CodeRestartServer:
        // A document without client state has nothing to restart, so the user is told why. The
        // status is refreshed either way.
        if (doc && doc->lsp) lsp::Restart(doc);
        else lsp::ShowNotice(lsp::WhyUnavailable(frame, doc), lsp::kServerNoticeMs, frame);
        lsp::UpdateAllStatus();
        return true;
    case cmd::EditComplete: {
        // The server completes when it can; otherwise the window's word completion runs.
        EditorView& view = frame->ActiveView();
        if (!doc || view.doc != doc || !lsp::Served(frame, doc) || !doc->lsp->server->capabilities.completion)
            return false;
        // Asking explicitly makes a failed, empty or late answer end in the word completion, so
        // the command doesn't pass without effect.
        lsp::AskCompletion(frame, view, doc->lsp->server.get(), 0, true);
        return true;
    }
    default: return false;
    }
}

// An empty optional means that the state isn't decided here. That includes EditComplete, which
// LspCommand does handle but which stays usable without a server.
std::optional<bool> LspCommandState(WindowHost* frame, int id) {
    const Document* doc = frame->ActiveDoc();
    switch (id) {
    case cmd::CodeGoToDefinition:
    case cmd::CodeFindReferences:
    case cmd::CodeRenameSymbol:
    case cmd::CodeFormat:
    case cmd::CodeQuickFix:
    case cmd::CodeShowInformation: return lsp::Served(frame, doc);
    case cmd::CodeNextProblem:
    // Moving between problems needs just the stored list, so it works on after the server has
    // stopped.
    case cmd::CodePreviousProblem: return doc && doc->lsp && !doc->lsp->diagnostics.empty();
    case cmd::CodeStartServerHere: return doc && doc->lsp && doc->lsp->Shown() == lsp::State::OffHere;
    case cmd::CodeRestartServer: return doc && doc->lsp;
    case cmd::CodeShowServerLog: return doc && doc->lsp && doc->lsp->server;
    case cmd::CodeConfigureServers: return true;
    default: return std::nullopt;
    }
}

std::wstring LspStatus(WindowHost* frame) {
    const Document* doc = frame->ActiveDoc();
    if (!doc || !doc->lsp || frame->Mode() == UiMode::Simple || !TheSettings.LspEnabled) return {};
    const LspDoc& state = *doc->lsp;
    const std::wstring& name = state.serverName;
    switch (state.Shown()) {
    case lsp::State::None: return {};
    case lsp::State::NotInstalled: return Format(L"{0} isn't installed", name);
    case lsp::State::OffHere: return Format(L"{0} is off in this folder", name);
    case lsp::State::Starting: return Format(L"{0}: starting", name);
    case lsp::State::Restarting: return Format(L"{0}: restarting", name);
    case lsp::State::Stopped: return Format(L"{0} stopped", name);
    default: break;
    }
    // From here the server is dereferenced, so Shown() must have given one of the states above
    // when the document has none.
    if (state.server->notAnswering) return Format(L"{0} isn't answering", name);
    std::vector<std::wstring> parts;
    if (state.errors) parts.push_back(Format(state.errors == 1 ? L"{0} error" : L"{0} errors", state.errors));
    if (state.warnings) parts.push_back(Format(state.warnings == 1 ? L"{0} warning" : L"{0} warnings", state.warnings));
    if (!state.server->progressText.empty()) parts.push_back(state.server->progressText);
    // Progress text counts as a part too, so "no problems" appears only when there are no errors,
    // no warnings and no progress to show.
    if (parts.empty()) parts.push_back(Tr(L"no problems"));
    std::wstring text = name + L": ";
    // One error and three warnings give the server's name followed by ": 1 error, 3 warnings".
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? L", " : L"") + parts[i];
    return text;
}

// Scrolling alone is ignored; only changed content or a changed selection can call for another
// note.
void LspOnUpdateUI(WindowHost* frame, int updated) {
    if (!lsp::ClientStarted || !(updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION))) return;
    EditorView& view = frame->ActiveView();
    Document* doc = view.doc;
    if (!doc) return;
    lsp::FrameUi* state = lsp::FrameState(frame);
    if (!state) return;
    lsp::FrameUi& ui = *state;
    const int64_t line = view.SingleCaretLine();
    if (ui.note.seenDocId == doc->id && ui.note.seenLine == line) return;
    // Stored before the timer fires, so further updates on the same line leave at the test above
    // and don't put the note off again. Moving on to another line starts the delay anew.
    ui.note.seenDocId = doc->id;
    ui.note.seenLine = line;
    lsp::Debounce(ui.note.timer, lsp::kCaretNoteDelayMs, [frame] {
        if (host::Alive(frame)) lsp::UpdateCaretNote(frame);
    });
}

// Unlike LspOnUpdateUI this refreshes at once, but only where a note is already recorded; a docId
// of 0 means there is none.
void LspCaretMoved(WindowHost* frame) {
    if (!lsp::ClientStarted || frame->Closing()) return;
    const lsp::FrameUi* ui = lsp::FrameState(frame);
    if (!ui || ui->note.docId == 0) return;
    EditorView& view = frame->ActiveView();
    // A long note must not leave a horizontal scroll range behind.
    if (view.Call(SCI_GETSCROLLWIDTH) > view.TextAreaWidth() && view.Call(SCI_GETXOFFSET) == 0)
        view.Call(SCI_SETSCROLLWIDTH, 1);
    lsp::UpdateCaretNote(frame);
}

void LspDocModified(EditorView& view, Document* doc, const SCNotification& n) {
    if (!doc || !doc->lsp) return;
    view.CancelCallTip();
    LspDoc& state = *doc->lsp;
    if (n.linesAdded != 0 && !state.diagnostics.empty() && lsp::ReportingView(doc) == &view) {
        const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(n.position));
        // Lines inserted at the very start of a line push its own text down, so its problems must
        // follow; inserted further along, they leave the start of the line where it is. Removals
        // don't count as being at the start.
        const bool atLineStart = n.linesAdded > 0 && view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)) == n.position;
        lsp::ShiftDiagnostics(state, line, n.linesAdded, atLineStart);
    }
    const int id = doc->id;
    // Each document has its own timer, so typing in one doesn't delay another. The callback holds
    // the id and looks the document up, because it may be closed before the timer fires. If
    // AskCompletion has synced the text meanwhile, the change counts agree and nothing is sent.
    lsp::Debounce(lsp::kDocTimerBase + static_cast<uint64_t>(id), lsp::SendDelayMs(view.Call(SCI_GETLENGTH)), [id] {
        for (const std::unique_ptr<Document>& open : OpenDocuments())
            if (open->id == id && open->lsp && open->lsp->server && open->lsp->server->state == lsp::State::Running &&
                open->lsp->syncedChange != open->changeCount)
                open->lsp->server->SyncDoc(open.get(), false);
    });
}

}  // namespace ext

namespace lsp {

void WindowClosing(WindowHost* frame) {
    // However the window goes, no edit of its goes on to change documents after it.
    StopEditsOfClosingWindow(frame, false);
    ForgetFrameState(frame);
    // The completion state is shared by all windows and holds plain pointers to a frame and a
    // view, so it must go with its own window but stay when another one closes.
    if (Completion().frame == frame) ResetCompletion();
    // Otherwise the list would keep a pointer to a destroyed window.
    std::erase(PendingSyncFrames, frame);
}

}  // namespace lsp
