/*
 * Holds what is known from Git about a document and shows it in the windows' views. RequestDiff
 * queues a job for the file as last committed; ApplyHead stores the result in the document's
 * GitState, asks for marks if there is text, and calls Changed to bring notes and pending work up
 * to date. Refresh goes through the windows gathered in RefreshSet and asks for state or forgets
 * it. State hangs on the document, which several windows may show, while note slots belong to
 * windows and are told apart by timer number.
 */
#include "git/Git.h"

#include <algorithm>
#include <utility>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "git/GitWorker.h"
#include "large/HexView.h"
#include "shell/App.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace git {
namespace {

UINT_PTR g_nextNoteTimer = kNoteTimerBase;

bool GitOn() { return TheSettings.Marks || TheSettings.Blame; }

// Whether Git shows anything in the window at all.
bool Allowed(WindowHost* frame) {
    return frame->Mode() != UiMode::Simple && !frame->DistractionFree() && !ComparedDocs(frame);
}

// Another window outside Simple mode that has a tab for the document.
bool KeptElsewhere(WindowHost* except, Document* doc) {
    if (!GitOn()) return false;
    for (WindowHost* frame : host::Windows())
        if (frame != except && !frame->Closing() && frame->Mode() != UiMode::Simple && frame->HasDoc(doc)) return true;
    return false;
}

}  // namespace

// ---- The document's state ----

GitState& StateOf(Document* doc) {
    if (!doc->git) doc->git = std::make_shared<GitState>();
    return *doc->git;
}

void RequestDiff(Document* doc, bool now) {
    if (!doc) return;
    GitState& state = StateOf(doc);
    if (state.path != doc->path) {
        // Saved under another name (or first seen): whatever was known belongs to the old file.
        state.commit.clear();
        state.blob.clear();
        state.headText = nullptr;
        state.blame = nullptr;
        state.hunks.clear();
        state.marksChangeCount = -1;
        state.blameFailed = false;
        state.status = 0;
        ClearMarks(doc, state);
        state.path = doc->path;
        state.lastRequest = 0;
    }
    // One job at a time per document, even with `now`. The path check comes first, so a rename
    // clears the old results while a job is still out.
    if (state.headBusy) return;
    const uint64_t now64 = Tick();
    if (!now && state.lastRequest != 0 && now64 - state.lastRequest < kRequestThrottleMs) return;
    state.headBusy = true;
    state.lastRequest = now64;
    Request request;
    request.kind = kHeadJob;
    request.docId = doc->id;
    request.path = doc->path;
    request.program = TheSettings.Program;
    request.encoding = doc->encoding;
    // The blob is named only when the text held was decoded in the document's present encoding;
    // after a change of encoding the text has to be read again.
    if (state.encoding == doc->encoding) request.knownBlob = state.blob;
    Enqueue(std::move(request));
}

void ApplyHead(Document* doc, GitState& state, const Result& result) {
    // Blame belongs to a commit, so a new commit drops it even when the file's blob is the same.
    if (result.commit != state.commit) {
        state.blame = nullptr;
        state.blameFailed = false;
    }
    state.commit = result.commit;
    state.blob = result.blob;
    // A result with neither text nor a status leaves the text already held in force; otherwise it
    // is replaced, and if there is then no text the marks go.
    if (result.headText || result.status != 0) {
        state.status = result.status;
        state.message = result.message;
        state.headText = result.headText;
        state.encoding = result.encoding;
        state.marksChangeCount = -1;
    }
    if (state.headText) {
        UpdateDocViews(doc);
        RequestMarks(doc);
    } else {
        state.hunks.clear();
        ClearMarks(doc, state);
    }
    Changed(doc);
}

void Forget(Document* doc) {
    if (!doc) return;
    DisarmTimer(static_cast<UINT_PTR>(doc->id) + kDocTimerBase);
    // Order matters: the marks are cleared while the state still exists, and the views are updated
    // after it is gone, which takes the margin's width to zero.
    if (doc->git) ClearMarks(doc, *doc->git);
    for (WindowHost* window : host::Windows())
        if (EolNote* slot = PartNote(window); slot && slot->docId == doc->id) slot->Clear();
    doc->git = nullptr;
    UpdateDocViews(doc);
}

bool Usable(WindowHost* frame, int pane) {
    EditorView& view = frame->View(pane);
    Document* doc = view.doc;
    if (!doc || doc->path.empty() || doc->isVirtual || doc->largeFile || doc->binary || doc->readOnlyOnDisk)
        return false;
    if (static_cast<uint64_t>(view.Call(SCI_GETLENGTH)) > kBlobCap) return false;
    return HexView::WindowOf(frame, pane) == nullptr;
}

void UpdatePaneView(WindowHost* frame, int pane) {
    EditorView& view = frame->View(pane);
    if (!view.hwnd) return;
    const bool allowed = Allowed(frame);
    const bool marks = allowed && TheSettings.Marks && view.doc && view.doc->git && view.doc->git->headText;
    // Margin width and markers are touched only when the answer changes. Four pixels at 96 dpi
    // become six at 144.
    if (marks != view.gitMarks) {
        view.gitMarks = marks;
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginGit, marks ? MulDiv(4, view.dpi, 96) : 0);
        view.DefineGitMarkers();
    }
    const bool notes = allowed && TheSettings.Blame;
    // The mask is shared between features: Git sets or clears its own bit, and annotations are
    // hidden once no bit is left.
    view.noteMask = notes ? (view.noteMask | EditorView::kFeatureGit) : (view.noteMask & ~EditorView::kFeatureGit);
    view.Call(SCI_EOLANNOTATIONSETVISIBLE, view.noteMask ? EOLANNOTATION_STANDARD : EOLANNOTATION_HIDDEN);
    view.WantDwell(EditorView::kFeatureGit, allowed && GitOn());
}

void UpdateDocViews(Document* doc) {
    for (WindowHost* frame : host::Windows())
        for (int pane = 0; pane < 2; ++pane)
            if (frame->View(pane).doc == doc) UpdatePaneView(frame, pane);
}

std::set<WindowHost*>& RefreshSet() {
    static std::set<WindowHost*> frames;
    return frames;
}

void Refresh() {
    // The set is emptied before the work, so a window added during it waits for the next Refresh
    // instead of changing the set being looped over.
    const std::set<WindowHost*> frames = std::exchange(RefreshSet(), {});
    for (WindowHost* frame : frames) {
        // A window that went away meanwhile is no longer listed.
        if (!host::Alive(frame)) continue;
        for (int pane = 0; pane < (frame->Split() ? 2 : 1); ++pane) {
            Document* doc = frame->View(pane).doc;
            if (!doc) continue;
            if (frame->Mode() == UiMode::Simple || !GitOn()) {
                if (doc->git && !KeptElsewhere(frame, doc)) Forget(doc);
                continue;
            }
            if (ComparedDocs(frame)) break;  // a comparison changes nothing
            if (Usable(frame, pane)) {
                RequestDiff(doc, false);
                RequestMarks(doc);
            } else if (doc->git) {
                HWND hex = HexView::WindowOf(frame, pane);
                // A pane showing its hex view isn't usable, yet the state stays; any other
                // unusable document loses it.
                if (!(hex && IsWindowVisible(hex))) Forget(doc);
            }
        }
    }
}

std::wstring StatusText(const Document* doc, const GitState& state) {
    const std::wstring name = doc->DisplayName();
    switch (state.status) {
        case kNotInRepository:
            return Format(L"{0} isn't in a Git repository.", name);
        case kGitMissing:
            return Tr(L"Git isn't installed, or Orvane can't find it. Preferences > Git can say where it is.");
        case kNotTracked:
            return Format(L"Git isn't tracking {0}, or the repository has no commits yet.", name);
        case kNotText:
            return Format(L"The last commit of {0} isn't text: it is a binary file, or a Git LFS pointer.", name);
        case kTooLarge:
            return Format(L"{0} is too large to compare with its last commit.", name);
        default: {
            // Other statuses give Git's own message; when nothing is left of it, a general
            // sentence stands in.
            const std::wstring said = SafeText(ToUtf8(state.message), 300);
            if (said.empty()) return Format(L"Git could not read {0}.", name);
            return Format(L"Git says: {0}", said);
        }
    }
}

void Changed(Document* doc) {
    for (WindowHost* frame : host::Windows())
        if (frame->ActiveView().doc == doc) ShowLastChange(frame);
    RunPending(doc);
    if (!marks::HoverTipView() && marks::CurrentDwell().frame) marks::ShowHover();
}

// ---- Note slots ----

EolNote& LastChangeNote(WindowHost* frame) {
    EolNote* slot = PartNote(frame);
    if (!slot) {
        // A window made without Git's part shares a slot that no timer serves.
        static EolNote spare;
        return spare;
    }
    // The number is given on first use and marks the slot as in use: FindNote and NoteOwner pass
    // over a slot whose timer is 0.
    if (slot->timer == 0) slot->timer = g_nextNoteTimer++;
    return *slot;
}

void ClearNote(EolNote& slot) {
    // Two windows on one document show the same annotation: it stays while another slot shows it.
    for (WindowHost* window : host::Windows()) {
        const EolNote* other = PartNote(window);
        // Emptied slots have docId 0 and would match one another, hence the test. On a match the
        // fields are reset by hand, because Clear would take away the annotation the other window
        // shows.
        if (other && other != &slot && slot.docId != 0 && other->docId == slot.docId && other->line == slot.line) {
            slot.docId = 0;
            slot.line = -1;
            slot.text.clear();
            return;
        }
    }
    slot.Clear();
}

EolNote* FindNote(WindowHost* frame) {
    EolNote* slot = PartNote(frame);
    return slot && slot->timer != 0 ? slot : nullptr;
}

WindowHost* NoteOwner(UINT_PTR timer) {
    // Slots not yet in use hold 0, so a search for 0 could find a window that owns no timer.
    if (timer == 0) return nullptr;
    for (WindowHost* window : host::Windows())
        if (const EolNote* slot = PartNote(window); slot && slot->timer == timer) return window;
    return nullptr;
}

void DropNote(WindowHost* frame) {
    EolNote* slot = FindNote(frame);
    if (!slot) return;
    // The timer number, document and line are needed here, before the slot is reset; the next
    // LastChangeNote then gives a new number.
    DisarmTimer(slot->timer);
    ClearNote(*slot);
    *slot = EolNote{};
}

}  // namespace git
