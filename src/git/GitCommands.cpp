// The Git commands with their states, the command that waits for its data, and the hooks through
// which the main window tells Git about switches, saves, settings and closing windows.
#include <algorithm>

#include "base/Settings.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "git/Git.h"
#include "git/GitWorker.h"
#include "large/HexView.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace git {
namespace {

// A data command runs in two stages. GitCommand stores it with its window and line in the
// document's GitState, asks for HEAD where needed and calls RunPending, which either finishes it
// from the data at hand or returns with pending still set, to be called again later. The state has
// room for one waiting command, so a newer one replaces it. The two toggles wait for nothing: they
// flip a setting and pass through GitApplySettings to GitUpdate, which starts the worker if it is
// wanted, drops a note that no longer fits and arms the timers.
constexpr int kNoticeMs = 5000;
constexpr int kAnswerMs = 15000;

bool GitOn() { return TheSettings.Marks || TheSettings.Blame; }

// Relies on the data commands having consecutive ids; one numbered outside this range would not be
// taken for a Git command.
bool IsDataCommand(int id) { return id >= cmd::GitDiffAgainstGit && id <= cmd::GitWhoChangedThisLine; }

// The lighter test behind the menu's enabled state.
bool CommandEnabled(WindowHost* frame) {
    const Document* doc = frame->ActiveDoc();
    return doc && !doc->path.empty() && !doc->largeFile && !doc->binary &&
           HexView::WindowOf(frame, frame->ActivePane()) == nullptr;
}

}  // namespace

void RunPending(Document* doc) {
    if (!doc || !doc->git) return;
    // Held: a comparison or a notice may lead back into Git and replace the document's state.
    std::shared_ptr<GitState> held = doc->git;
    GitState& state = *held;
    // A HEAD job under way may replace the text, so the command waits for it even when an older
    // HEAD text is there.
    if (!state.pending || state.headBusy) return;
    WindowHost* frame = state.pendingFrame;
    // The window may have been destroyed while the command waited, so Alive comes before any use
    // of the pointer.
    if (!host::Alive(frame) || frame->Closing() || !frame->HasDoc(doc)) {
        state.pending = false;
        return;
    }
    if (!state.headText) {
        state.pending = false;
        frame->Notify(StatusText(doc, state), kAnswerMs);
        return;
    }
    const bool active = frame->ActiveDoc() == doc;
    switch (state.pendingCommand) {
        case cmd::GitDiffAgainstGit: {
            // Cleared before the comparison opens; a call that leads back here would otherwise
            // start it a second time.
            state.pending = false;
            // A reference of its own keeps the text alive even if the state takes a new HEAD text
            // during the comparison.
            std::shared_ptr<const std::string> head = state.headText;
            CompareWithHead(frame, doc, *head);
            break;
        }
        case cmd::GitNextChange:
        case cmd::GitPreviousChange:
            // The hunks are older than the text. The command stays pending and is tried again on a
            // later call.
            if (state.marksChangeCount != doc->changeCount) {
                RequestMarks(doc);
                return;
            }
            state.pending = false;
            // GoToChange moves the caret of the active view, which would be the wrong document if
            // the user has switched since.
            if (active) GoToChange(frame, state, state.pendingCommand == cmd::GitPreviousChange);
            break;
        case cmd::GitWhoChangedThisLine: {
            Commit commit;
            // Asks about the line the caret was on when the command was given, not where it is
            // now.
            const int answer = BlameLine(doc, state.pendingLine, &commit);
            if (answer == kBlameAsked) return;
            state.pending = false;
            std::wstring notice, tip;
            if (answer == kBlameNotCommitted) {
                notice = tip = Tr(L"Not committed yet");
            } else if (answer == kBlameFound) {
                notice = BlameLineText(commit);
                tip = BlameTip(commit);
            } else {
                notice = tip = Tr(state.blameFailed ? L"Git could not say who changed this line."
                                                    : L"This line has no commit.");
            }
            frame->Notify(notice, kAnswerMs);
            // The notice appears either way, but the tip is anchored at the active view's caret
            // and needs this document there.
            if (active) {
                EditorView& view = frame->ActiveView();
                view.ShowCallTip(view.Call(SCI_GETCURRENTPOS), tip);
            }
            break;
        }
        default:
            state.pending = false;
            break;
    }
}

}  // namespace git

namespace ext {

// True means the id was dealt with, including when the command is refused with a notice; false
// leaves it to others.
bool GitCommand(WindowHost* frame, int id) {
    if (!frame) return false;
    if (id == cmd::GitShowChangedLines || id == cmd::GitShowLastChange) {
        bool& setting = id == cmd::GitShowChangedLines ? TheSettings.Marks : TheSettings.Blame;
        setting = !setting;
        GitApplySettings();
        return true;
    }
    if (!git::IsDataCommand(id)) return false;
    // The menu's test is the lighter one; a read-only file, a virtual document or a text over 32 MiB
    // would otherwise wait in a state that the next refresh drops, and the command would come to
    // nothing without a word.
    if (!git::CommandEnabled(frame) || !git::Usable(frame, frame->ActivePane())) {
        frame->Notify(Tr(L"The Git commands aren't available for an Untitled, binary or large-file document, or in "
                         L"the hex view."),
                      git::kNoticeMs);
        return true;
    }
    Document* doc = frame->ActiveDoc();
    if (!doc) return true;
    // With both settings off GitUpdate starts no worker, so a command may be the first to need
    // one.
    if (!git::WorkerWindow()) git::StartWorker();
    GitState& state = git::StateOf(doc);
    EditorView& view = frame->ActiveView();
    state.pendingCommand = id;
    state.pendingFrame = frame;
    state.pendingLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    state.pending = true;
    // A comparison asks for HEAD each time, since a commit may have been made meanwhile; the other
    // commands make do with the HEAD text already held.
    if (id == cmd::GitDiffAgainstGit || !state.headText) git::RequestDiff(doc, true);
    git::RunPending(doc);
    return true;
}

std::optional<bool> GitCommandState(WindowHost* frame, int id) {
    if (!frame || !git::IsDataCommand(id)) return std::nullopt;
    return git::CommandEnabled(frame);
}

std::optional<bool> GitToggleState(WindowHost*, int id) {
    if (id == cmd::GitShowChangedLines) return TheSettings.Marks;
    if (id == cmd::GitShowLastChange) return TheSettings.Blame;
    return std::nullopt;
}

void GitUpdate(WindowHost* frame) {
    if (!frame || frame->Closing()) return;
    if (!git::WorkerWindow()) {
        // The second pane counts only while the window is split.
        const bool wanted = frame->Mode() != UiMode::Simple && git::GitOn() &&
                            (git::Usable(frame, 0) || (frame->Split() && git::Usable(frame, 1)));
        if (!wanted) return;
        git::StartWorker();
    }
    for (int pane = 0; pane < 2; ++pane) {
        git::UpdatePaneView(frame, pane);
        EditorView& view = frame->View(pane);
        if (CallTipView() == &view) view.CancelCallTip();
    }
    EolNote& slot = git::LastChangeNote(frame);
    EditorView& active = frame->ActiveView();
    Document* doc = active.doc;
    // GitPart::ActiveViewUpdated compares against these two; setting them here keeps the next
    // update from taking the switch for a caret move.
    slot.seenDocId = doc ? doc->id : 0;
    slot.seenLine = doc ? active.SingleCaretLine() : -1;
    if (slot.docId != 0 && (!doc || slot.docId != doc->id || frame->Mode() == UiMode::Simple || frame->DistractionFree() ||
                            ComparedDocs(frame)))
        git::ClearNote(slot);
    if (git::WorkerWindow()) {
        git::ArmTimer(slot.timer, 150);
        git::RefreshSet().insert(frame);
        git::ArmTimer(git::kTimerRefresh, 60);
    }
}

void GitApplySettings() {
    if (git::WorkerWindow()) {
        for (const auto& doc : OpenDocuments()) {
            if (!doc->git) continue;
            if (!TheSettings.Marks) git::ClearMarks(doc.get(), *doc->git);
            // Makes the hunks stale even though the text is unchanged. ApplyMarks places markers
            // only while Marks is on, so turning it on needs a new result to draw from.
            doc->git->marksChangeCount = -1;
            // No earlier request counts any more, so the throttle doesn't hold up the next HEAD
            // job.
            doc->git->lastRequest = 0;
        }
    }
    for (WindowHost* frame : host::Windows()) {
        GitUpdate(frame);
        // GitUpdate may just have started the worker, hence the second test. The direct call shows
        // or removes the note without the 150 ms wait.
        if (git::WorkerWindow() && !frame->Closing()) git::ShowLastChange(frame);
    }
}

}  // namespace ext

namespace git {

void WindowClosing(WindowHost* frame) {
    if (!frame) return;
    marks::ForgetFrame(frame);
    for (int pane = 0; pane < 2; ++pane) ForgetCallTipView(&frame->View(pane));
    DropNote(frame);
    if (!WorkerWindow()) return;
    // The set holds plain pointers, and one left behind would dangle at the next refresh.
    RefreshSet().erase(frame);
    for (const auto& doc : OpenDocuments())
        if (doc->git && doc->git->pendingFrame == frame) {
            doc->git->pending = false;
            doc->git->pendingFrame = nullptr;
        }
}

}  // namespace git
