// Change marks against HEAD: asking the worker for the line differences of a document, placing the
// Git markers from the newest result, and walking the changes.
#include <algorithm>

#include "base/Settings.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "git/Git.h"
#include "git/GitWorker.h"
#include "shell/Host.h"

namespace git {
namespace {

// Keeps at most one marks job per document under way. RequestMarks sends the text with its change
// count and the HEAD text, and ApplyMarks takes the result only if both still match the document;
// otherwise it drops it and asks again if marks were requested meanwhile. The accepted hunks stay
// in the GitState, where GoToChange and the blame lookup read them.
int MarkerOf(int kind) {
    switch (kind) {
        case kAdded:
            return kMarkerAdded;
        case kChanged:
            return kMarkerChanged;
        default:
            return kMarkerDeleted;
    }
}

}  // namespace

void RequestMarks(Document* doc) {
    if (!doc || !doc->git) return;
    GitState& state = *doc->git;
    if (!state.headText || state.marksChangeCount == doc->changeCount) return;
    if (state.marksBusy) {
        // Remembered rather than queued: however many requests arrive during a job, one new job
        // follows.
        state.marksAgain = true;
        return;
    }
    state.marksBusy = true;
    Request request;
    request.kind = kMarksJob;
    request.docId = doc->id;
    request.headText = state.headText;
    request.text = doc->Utf8Text();
    request.changeCount = doc->changeCount;
    Enqueue(std::move(request));
}

void ApplyMarks(Document* doc, GitState& state, const Result& result) {
    state.marksBusy = false;
    const bool again = state.marksAgain;
    state.marksAgain = false;
    // The HEAD texts are compared by pointer, so a newly loaded one counts as different even with
    // equal content.
    if (doc->changeCount != result.changeCount || state.headText != result.headText) {
        // Computed for an older text or an older HEAD text.
        if (again) RequestMarks(doc);
        return;
    }
    // Stored even with Marks off, because walking the changes and blame need the hunks too.
    state.hunks = result.hunks;
    state.marksChangeCount = result.changeCount;
    if (TheSettings.Marks) {
        marks::MarkerList list;
        list.reserve(result.marks.size());
        for (const Mark& mark : result.marks) list.emplace_back(mark.line, MarkerOf(mark.kind));
        marks::SetMarkers(doc, kMarkerMask, list);
        state.marksShown = !list.empty();
    }
    Changed(doc);
}

void ClearMarks(Document* doc, GitState& state) {
    if (state.marksShown) marks::SetMarkers(doc, kMarkerMask, {});
    state.marksShown = false;
    UpdateDocViews(doc);
}

void GoToChange(WindowHost* frame, const GitState& state, bool backwards) {
    if (state.hunks.empty()) {
        frame->Notify(Tr(L"No changes since the last commit."), 5000);
        return;
    }
    EditorView& view = frame->ActiveView();
    const int64_t last = view.Call(SCI_GETLINECOUNT) - 1;
    const int64_t caret = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    const int count = static_cast<int>(state.hunks.size());
    auto lineOf = [&](int index) { return std::min<int64_t>(last, state.hunks[static_cast<size_t>(index)].bBegin); };
    int target = -1;
    if (!backwards) {
        for (int i = 0; i < count && target < 0; ++i)
            if (lineOf(i) > caret) target = i;
    } else {
        for (int i = count - 1; i >= 0 && target < 0; --i)
            if (lineOf(i) < caret) target = i;
    }
    // No change lies beyond the caret in this direction, so the walk continues from the other end.
    // A single change with the caret on it leads back to itself.
    const bool wrapped = target < 0;
    if (wrapped) target = backwards ? count - 1 : 0;
    view.GoToLine(lineOf(target));
    frame->Notify(wrapped ? Format(L"Change {0} of {1}  (wrapped around)", target + 1, count)
                          : Format(L"Change {0} of {1}", target + 1, count),
                  5000);
}

}  // namespace git
