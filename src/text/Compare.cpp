// The compare view: computing and putting on the marks of a comparison, the two panes set up and
// scrolled together, stepping through the differences, and opening and closing a comparison with the
// window's layout recorded and put back.
#include "text/Compare.h"

#include <scintilla/Scintilla.h>

#include <algorithm>

#include "ai/Ai.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Progress.h"
#include "document/Document.h"
#include "document/Styling.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

// Styles belong to the view while annotations belong to the document, so ApplyCompareMarks puts
// this number on the filler lines and PrepareCompareViews gives it its colour in both panes. The
// two have to use the same number.
constexpr int kFillerStyle = 254;
// Milliseconds, in the unit of GetTickCount64; a clock set for tests has to count in the same
// unit.
constexpr ULONGLONG kScrollEcho = 150;

CompareClock g_clock = nullptr;

ULONGLONG Now() { return g_clock ? g_clock() : GetTickCount64(); }

// Whether the pointer is an open document that still has the id it had when it was kept.
bool IsOpen(const Document* doc, int id) {
    // The kept pointer may outlive its document, so it is compared by address and not followed;
    // the id is read from the open document instead. The id catches a new document that was given
    // the address of a closed one.
    if (!doc) return false;
    for (const auto& open : OpenDocuments())
        if (open.get() == doc) return open->id == id;
    return false;
}

// The same search by address alone, for the documents in Before, which are kept without ids. Here
// too the pointer is not followed.
bool IsOpen(const Document* doc) {
    if (!doc) return false;
    const auto& docs = OpenDocuments();
    return std::any_of(docs.begin(), docs.end(), [&](const auto& open) { return open.get() == doc; });
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx: in C3 A9 the second byte
// masked with C0 gives 80, the first gives C0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The marked stretch of a changed pair of lines: what lies between their common start and common end,
// widened to whole UTF-8 characters. Nothing when the two have nothing in common at either end.
void MarkChangedStretch(std::string_view l, std::string_view r, int32_t leftLine, int32_t rightLine,
                        CompareMarks& left, CompareMarks& right) {
    // For "int a = 1;" and "int b = 1;" the common start is 4 bytes and the common end 5, so each
    // side gets the span 4 to 5 of its 10 bytes.
    const size_t shorter = std::min(l.size(), r.size());
    // The common start may end inside a character: C3 A9 against C3 A8 share the byte C3. Stepping
    // back while the next byte is a continuation puts the whole character into the stretch.
    size_t prefix = 0;
    while (prefix < shorter && l[prefix] == r[prefix]) ++prefix;
    while (prefix > 0 && prefix < l.size() && IsContinuation(l[prefix])) --prefix;
    // The end may use just what the start left of the shorter line, or the two would overlap: "aa"
    // and "aaa" share a start of 2 and then an end of 0, which marks the third byte on the right.
    // An end that begins with a continuation byte is shortened until it begins with a whole
    // character.
    size_t suffix = 0;
    while (suffix < shorter - prefix && l[l.size() - 1 - suffix] == r[r.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && IsContinuation(l[l.size() - suffix])) --suffix;
    if (prefix == 0 && suffix == 0) return;
    // An empty stretch is left out, so text inserted within a line is boxed on the side that has
    // it and nowhere on the other.
    if (prefix < l.size() - suffix) left.spans.push_back({leftLine, prefix, l.size() - suffix});
    if (prefix < r.size() - suffix) right.spans.push_back({rightLine, prefix, r.size() - suffix});
}

// Pairs each kind of mark with the second marker that ApplyCompareMarks sets on the same line; the
// default takes the added lines.
int BackgroundOf(int marker) {
    switch (marker) {
        case kMarkerCompareChanged: return kMarkerCompareChangedLine;
        case kMarkerCompareRemoved: return kMarkerCompareRemovedLine;
        default: return kMarkerCompareAddedLine;
    }
}

}  // namespace

// References into a std::map survive changes to other entries, so a Comparison& holds until its
// own window's entry is erased.
std::map<WindowHost*, Comparison>& Comparisons() {
    static std::map<WindowHost*, Comparison> all;
    return all;
}

void SetCompareClockForTests(CompareClock clock) { g_clock = clock; }

CompareCounts ComputeCompareMarks(const std::vector<std::string_view>& leftLines,
                                  const std::vector<std::string_view>& rightLines,
                                  const std::vector<DiffHunk>& hunks, CompareMarks& left, CompareMarks& right) {
    CompareCounts counts;
    for (const DiffHunk& h : hunks) {
        // The ends are exclusive. Lines are paired by their place in the hunk, not by likeness,
        // and the rest of the longer side counts as removed or added.
        const int32_t l = h.aEnd - h.aBegin, r = h.bEnd - h.bBegin, paired = std::min(l, r);
        for (int32_t i = 0; i < paired; ++i) {
            left.lineMarks.emplace_back(h.aBegin + i, kMarkerCompareChanged);
            right.lineMarks.emplace_back(h.bBegin + i, kMarkerCompareChanged);
            MarkChangedStretch(leftLines[static_cast<size_t>(h.aBegin + i)],
                               rightLines[static_cast<size_t>(h.bBegin + i)], h.aBegin + i, h.bBegin + i, left, right);
        }
        for (int32_t i = paired; i < l; ++i) left.lineMarks.emplace_back(h.aBegin + i, kMarkerCompareRemoved);
        for (int32_t i = paired; i < r; ++i) right.lineMarks.emplace_back(h.bBegin + i, kMarkerCompareAdded);
        // The shorter side gets blank lines under its last line of the hunk, or under the line before
        // it when it has none there.
        if (r > l) left.fillers[std::max(0, l > 0 ? h.aEnd - 1 : h.aBegin - 1)] += r - l;
        if (l > r) right.fillers[std::max(0, r > 0 ? h.bEnd - 1 : h.bBegin - 1)] += l - r;
        // A changed pair counts once, though it marks a line on both sides.
        counts.changed += paired;
        counts.removed += l - paired;
        counts.added += r - paired;
    }
    return counts;
}

std::wstring CompareSummary(size_t hunkCount, const CompareCounts& counts) {
    if (hunkCount == 0) return Tr(L"The documents are identical.");
    // The noun in the sentence follows the added count, so that count alone picks the singular: 2
    // changed, 0 removed, 1 added line.
    const bool oneLine = counts.added == 1;
    const wchar_t* format =
        hunkCount == 1 ? (oneLine ? L"%zu difference: %d changed, %d removed, %d added line."
                                  : L"%zu difference: %d changed, %d removed, %d added lines.")
                       : (oneLine ? L"%zu differences: %d changed, %d removed, %d added line."
                                  : L"%zu differences: %d changed, %d removed, %d added lines.");
    // The C runtime that Windows ships does not know "%zu" everywhere: the count goes in as 64 bits.
    const std::wstring wide = ReplaceAll(Tr(format), L"%zu", L"%llu");
    return Sprintf(wide.c_str(), static_cast<unsigned long long>(hunkCount), counts.changed, counts.removed,
                   counts.added) +
           L"  " + Tr(L"F7 / Shift+F7 move between them.");
}

// Adds to what the document already has: a second run would stack markers on the same lines, so
// RunComparison clears both sides first.
void ApplyCompareMarks(Document* doc, const CompareMarks& marks) {
    if (!doc || !doc->sciDoc) return;
    HostLease lease(*doc);
    EditorView& view = lease.View();
    if (!view.directFunction) return;
    for (const auto& [line, marker] : marks.lineMarks) {
        view.Call(SCI_MARKERADD, static_cast<uptr_t>(line), marker);
        view.Call(SCI_MARKERADD, static_cast<uptr_t>(line), BackgroundOf(marker));
    }
    // The fill and clear calls for indicators act on the current indicator, so it has to be chosen
    // before them, here and in ClearCompareMarks.
    view.Call(SCI_SETINDICATORCURRENT, kIndicatorCompareText);
    for (const CompareMarks::Span& span : marks.spans) {
        // Span offsets count bytes from the line's start, as Scintilla positions do: a span 4 to 5
        // on a line starting at 200 fills one byte at 204.
        const sptr_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(span.line));
        view.Call(SCI_INDICATORFILLRANGE, static_cast<uptr_t>(start + static_cast<sptr_t>(span.start)),
                  static_cast<sptr_t>(span.end - span.start));
    }
    for (const auto& [line, count] : marks.fillers) {
        // An annotation has one line more than it has newlines: a count of 3 becomes a space and
        // two newlines.
        std::string blank(1, ' ');
        blank.append(static_cast<size_t>(std::max(0, count - 1)), '\n');
        view.Call(SCI_ANNOTATIONSETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(blank.c_str()));
        view.Call(SCI_ANNOTATIONSETSTYLE, static_cast<uptr_t>(line), kFillerStyle);
    }
}

void ClearCompareMarks(Document* doc) {
    if (!doc || !doc->sciDoc) return;
    HostLease lease(*doc);
    EditorView& view = lease.View();
    if (!view.directFunction) return;
    // Runs down through all marker numbers between the two constants, so the compare markers and
    // their background partners have to lie in that range, and a marker of another kind given a
    // number there would be wiped as well.
    for (int marker = kMarkerCompareAdded; marker >= kMarkerCompareChangedLine; --marker)
        view.Call(SCI_MARKERDELETEALL, static_cast<uptr_t>(marker));
    view.Call(SCI_SETINDICATORCURRENT, kIndicatorCompareText);
    view.Call(SCI_INDICATORCLEARRANGE, 0, view.Call(SCI_GETLENGTH));
    // Removes all annotations of the document, not just the fillers.
    view.Call(SCI_ANNOTATIONCLEARALL);
}

std::wstring RunComparison(Comparison& comparison) {
    // The worker gets copies of the texts, so it does not read the documents. Its line views point
    // into these two strings, which have to outlive it; hunks and marks hold numbers and stay
    // usable afterwards.
    const std::string leftText = comparison.left->Utf8Text();
    const std::string rightText = comparison.right->Utf8Text();
    Document* const leftDoc = comparison.left;
    Document* const rightDoc = comparison.right;
    // Taken before the work starts and compared after it, so that a change made while the window
    // answers is noticed and its outdated marks are not put on.
    const int64_t leftStamp = leftDoc->changeCount;
    const int64_t rightStamp = rightDoc->changeCount;
    // The lines are compared on a thread of their own while the window answers; Esc stops it.
    std::vector<DiffHunk> hunks;
    CompareMarks left, right;
    CompareCounts counts;
    dialogs::Progress progress;
    progress.instruction = Tr(L"Comparing...");
    WindowHost* window = host::Latest();
    const bool done = dialogs::RunWithProgress(window ? window->Window() : nullptr, progress, [&](dialogs::Progress&) {
        const std::vector<std::string_view> leftLines = SplitLineViews(leftText);
        const std::vector<std::string_view> rightLines = SplitLineViews(rightText);
        hunks = DiffLines(leftLines, rightLines);
        counts = ComputeCompareMarks(leftLines, rightLines, hunks, left, right);
    });
    // The comparison may have been closed, or a document changed, while it was worked out.
    if (!done || comparison.left != leftDoc || comparison.right != rightDoc || leftDoc->changeCount != leftStamp ||
        rightDoc->changeCount != rightStamp)
        return Tr(L"The comparison was stopped before its end.");
    // Results are stored from here on, after the checks; stopping with Esc leaves the earlier
    // hunks, stamps and marks as they were.
    comparison.hunks = std::move(hunks);
    comparison.leftStamp = leftStamp;
    comparison.rightStamp = rightStamp;
    ClearCompareMarks(comparison.left);
    ClearCompareMarks(comparison.right);
    ApplyCompareMarks(comparison.left, left);
    ApplyCompareMarks(comparison.right, right);
    return CompareSummary(comparison.hunks.size(), counts);
}

void PrepareCompareViews(WindowHost* frame) {
    const Theme& theme = CurrentTheme();
    // The editor background's share in percent; the rest is text colour. On a light theme with
    // white behind black each channel becomes 95 * 255 / 100 = 242, a slight tint.
    const int backShare = theme.dark ? 93 : 95;
    auto mix = [&](int shift) {
        const int back = (theme.EditorBack >> shift) & 0xFF, fore = (theme.EditorFore >> shift) & 0xFF;
        return static_cast<COLORREF>((backShare * back + (100 - backShare) * fore) / 100) << shift;
    };
    const COLORREF filler = mix(0) | mix(8) | mix(16);
    for (int pane = 0; pane < 2; ++pane) {
        EditorView& view = frame->View(pane);
        if (!view.hwnd) continue;
        view.Call(SCI_STYLESETBACK, kFillerStyle, static_cast<sptr_t>(filler));
        // SyncCompareScroll copies the number of the first visible display line. Wrapped lines or
        // closed folds would give the panes different numbers of display lines, and hidden
        // annotations would take away the fillers that even them out.
        view.Call(SCI_SETWRAPMODE, SC_WRAP_NONE);
        view.Call(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
        view.Call(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_STANDARD);
        // 16 pixels at 96 dpi, so 24 at 144.
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginSymbols, MulDiv(16, view.dpi, 96));
    }
}

void SyncCompareScroll(WindowHost* frame, Comparison& comparison, int pane) {
    if (pane < 0 || pane > 1) return;
    const int other = 1 - pane;
    EditorView& from = frame->View(pane);
    EditorView& to = frame->View(other);
    if (!from.hwnd || !to.hwnd) return;
    const sptr_t first = from.Call(SCI_GETFIRSTVISIBLELINE);
    const sptr_t xOffset = from.Call(SCI_GETXOFFSET);
    // Panes already level are left alone, which also keeps the echo guard from being set with no
    // scroll to follow and swallowing the user's own.
    if (to.Call(SCI_GETFIRSTVISIBLELINE) == first && to.Call(SCI_GETXOFFSET) == xOffset) return;
    // Set before the scrolling, so a report arriving from inside these calls already meets the
    // guard. Set at tick 1000, it ignores the other pane's reports up to 1149 and takes them again
    // at 1150.
    comparison.echoUntil[other] = Now() + kScrollEcho;
    to.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(first));
    to.Call(SCI_SETXOFFSET, static_cast<uptr_t>(xOffset));
}

void CompareViewScrolled(WindowHost* frame, int pane) {
    if (!frame->Split() || pane < 0 || pane > 1) return;
    // This lookup can itself drop the comparison when one of its documents has closed.
    Comparison* comparison = ComparedDocs(frame);
    if (!comparison || Now() < comparison->echoUntil[pane]) return;
    const Document* first = frame->View(0).doc;
    const Document* second = frame->View(1).doc;
    // Either order counts, since the sides may sit in swapped panes; a pane showing a third
    // document is not scrolled along.
    if ((first == comparison->left && second == comparison->right) ||
        (first == comparison->right && second == comparison->left))
        SyncCompareScroll(frame, *comparison, pane);
}

Comparison* ComparedDocs(WindowHost* frame) {
    auto found = Comparisons().find(frame);
    if (found == Comparisons().end()) return nullptr;
    Comparison& comparison = found->second;
    const bool leftOpen = IsOpen(comparison.left, comparison.leftId);
    const bool rightOpen = IsOpen(comparison.right, comparison.rightId);
    if (leftOpen && rightOpen) return &comparison;
    // Just the side that is still open is touched, as the other pointer may no longer lead to a
    // document. The window's layout is not put back here, unlike in CloseComparison.
    if (leftOpen) ClearCompareMarks(comparison.left);
    if (rightOpen) ClearCompareMarks(comparison.right);
    Comparisons().erase(found);
    return nullptr;
}

void ComparedDocumentClosing(WindowHost* frame, const Document* doc) {
    auto found = Comparisons().find(frame);
    if (!doc || found == Comparisons().end()) return;
    const Comparison& comparison = found->second;
    if (doc != comparison.left && doc != comparison.right) return;
    // The closing document is skipped by pointer because it may still be listed as open at this
    // point.
    if (comparison.left != doc && IsOpen(comparison.left, comparison.leftId)) ClearCompareMarks(comparison.left);
    if (comparison.right != doc && IsOpen(comparison.right, comparison.rightId)) ClearCompareMarks(comparison.right);
    Comparisons().erase(found);
}

void ForgetComparison(WindowHost* frame) {
    // ComparedDocs clears the marks of a side that is still open when the other has gone.
    if (Comparison* comparison = ComparedDocs(frame)) {
        ClearCompareMarks(comparison->left);
        ClearCompareMarks(comparison->right);
    }
    // Does nothing when ComparedDocs has already dropped the entry.
    Comparisons().erase(frame);
}

void GoToDifference(WindowHost* frame, bool backwards) {
    Comparison* comparison = ComparedDocs(frame);
    if (!comparison) return;
    // The hunks hold line numbers of the compared texts, so after an edit on either side they are
    // worked out again before stepping.
    if (comparison->left->changeCount != comparison->leftStamp ||
        comparison->right->changeCount != comparison->rightStamp)
        RunComparison(*comparison);
    const std::vector<DiffHunk>& hunks = comparison->hunks;
    if (hunks.empty()) {
        frame->Notify(Tr(L"No differences."), 5000);
        return;
    }
    const int pane = frame->ActivePane();
    EditorView& view = frame->View(pane);
    // The side follows from the document in the active pane, not from the pane's number, because
    // the sides may be swapped.
    const bool onLeft = view.doc == comparison->left;
    if (!onLeft && view.doc != comparison->right) return;
    auto firstLine = [&](const DiffHunk& h) { return onLeft ? h.aBegin : h.bBegin; };

    // Both searches are strict, so a caret on a hunk's first line moves off it. With hunks at 5,
    // 20 and 40 and the caret at 20, forwards goes to 40 and backwards to 5; from 22 backwards
    // goes to 20, and from 45 forwards wraps to 5.
    const int64_t caretLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    const size_t count = hunks.size();
    size_t index = 0;
    bool wrapped = false;
    if (!backwards) {
        auto next =
            std::find_if(hunks.begin(), hunks.end(), [&](const DiffHunk& h) { return firstLine(h) > caretLine; });
        wrapped = next == hunks.end();
        index = wrapped ? 0 : static_cast<size_t>(next - hunks.begin());
    } else {
        auto previous =
            std::find_if(hunks.rbegin(), hunks.rend(), [&](const DiffHunk& h) { return firstLine(h) < caretLine; });
        wrapped = previous == hunks.rend();
        // The reverse distance counts from the last hunk: of 3 hunks, a distance of 1 is index 1.
        index = wrapped ? count - 1 : count - 1 - static_cast<size_t>(previous - hunks.rbegin());
    }
    const DiffHunk& hunk = hunks[index];
    view.GoToLine(firstLine(hunk));
    EditorView& otherView = frame->View(1 - pane);
    if (frame->Split() && otherView.hwnd && otherView.doc == (onLeft ? comparison->right : comparison->left)) {
        const int32_t otherLine = onLeft ? hunk.bBegin : hunk.aBegin;
        // Moves the other caret without scrolling; SyncCompareScroll below brings the pane level.
        otherView.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(otherView.Call(SCI_POSITIONFROMLINE, otherLine)));
    }
    SyncCompareScroll(frame, *comparison, pane);
    frame->Notify(Sprintf(Tr(wrapped ? L"Difference %d of %d  (wrapped around)" : L"Difference %d of %d"),
                          static_cast<int>(index + 1), static_cast<int>(count)),
                  5000);
}

void CompareProposal(WindowHost* frame, Document* left, Document* right, Document* temp, Document* focus, bool takeFocus) {
    if (!frame || !left || !right) return;
    // Comes before the split is looked at, since ending a comparison can put back an unsplit
    // layout.
    CloseComparison(frame, 0);
    if (!frame->Split()) frame->SetSplit(true);
    // Uses the document's tab in that pane when it has one, so no second tab is opened for it.
    auto show = [&](Document* doc, int pane) {
        const int tab = frame->TabIndexOf(pane, doc);
        if (tab >= 0)
            frame->ActivateTab(pane, tab, takeFocus);
        else
            frame->ShowDoc(doc, true, pane, takeFocus);
    };
    show(left, 0);
    show(right, 1);
    const int focusPane = focus == right ? 1 : 0;
    if (const int tab = frame->TabIndexOf(focusPane, focus); tab >= 0) frame->ActivateTab(focusPane, tab, takeFocus);

    // The entry is made once both documents are shown, so scroll reports during the switching find
    // no half-filled comparison. Its before stays null: a recorded layout has to be put in after
    // this call, as the reset would discard it.
    Comparison& comparison = Comparisons()[frame];
    comparison = Comparison{};
    comparison.left = left;
    comparison.right = right;
    comparison.temp = temp;
    comparison.leftId = left->id;
    comparison.rightId = right->id;
    comparison.tempId = temp ? temp->id : 0;

    PrepareCompareViews(frame);
    const std::wstring summary = RunComparison(comparison);
    const sptr_t first = frame->View(focusPane).Call(SCI_GETFIRSTVISIBLELINE);
    frame->View(1 - focusPane).Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(first));
    frame->Notify(summary, 10000);
    frame->NoteContextChanged();
}

// Has to run before the panes are changed. The left tab is noted for closing when pane 0 has none
// for that document yet, which means the comparison will add it; closeRightTab is left for the
// caller to set.
std::shared_ptr<Before> CaptureBefore(WindowHost* frame, Document* left) {
    auto before = std::make_shared<Before>();
    before->wasSplit = frame->Split();
    before->activePane = frame->ActivePane();
    for (int pane = 0; pane < 2; ++pane) {
        EditorView& view = frame->View(pane);
        before->docs[pane] = view.doc;
        if (view.doc) view.SaveViewState(before->viewStates[pane]);
    }
    before->closeLeftTab = frame->TabIndexOf(0, left) < 0;
    before->closeRightTab = false;
    return before;
}

void RestoreBefore(WindowHost* frame, const Comparison& comparison) {
    if (!comparison.before) return;
    const Before& before = *comparison.before;
    // A pane keeps its last tab: one is closed here when there are at least two.
    if (before.closeLeftTab && IsOpen(comparison.left, comparison.leftId) && frame->TabCount(0) >= 2) {
        if (const int tab = frame->TabIndexOf(0, comparison.left); tab >= 0) frame->CloseTab(0, tab, false);
    }
    // Without an earlier split the second pane goes away below, so its tab needs no closing of its
    // own.
    if (before.closeRightTab && before.wasSplit && IsOpen(comparison.right, comparison.rightId) &&
        frame->TabCount(1) >= 2) {
        if (const int tab = frame->TabIndexOf(1, comparison.right); tab >= 0) frame->CloseTab(1, tab, false);
    }
    if (frame->Split() && (!before.wasSplit || frame->Mode() == UiMode::Simple)) frame->SetSplit(false);
    const int active = before.activePane == 1 ? 1 : 0;
    // The pane that was active comes last, so its tab is the last one activated: for activePane 1
    // the order is 0, 1.
    for (int pane : {1 - active, active}) {
        Document* doc = before.docs[pane];
        if (!IsOpen(doc)) continue;
        if (const int tab = frame->TabIndexOf(pane, doc); tab >= 0) frame->ActivateTab(pane, tab, false);
    }
}

void CloseComparison(WindowHost* frame, int how) {
    auto found = Comparisons().find(frame);
    if (found == Comparisons().end()) return;
    // Copied and erased first, because closing tabs below can lead back to the functions that look
    // the comparison up; they then find none. The copy also keeps the recorded layout alive to the
    // end.
    const Comparison comparison = found->second;
    Comparisons().erase(found);

    if (IsOpen(comparison.left, comparison.leftId)) ClearCompareMarks(comparison.left);
    if (IsOpen(comparison.right, comparison.rightId)) ClearCompareMarks(comparison.right);
    for (int pane = 0; pane < 2; ++pane)
        if (frame->View(pane).hwnd) frame->View(pane).Call(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_HIDDEN);

    if (IsOpen(comparison.temp, comparison.tempId)) {
        // The temporary document may have a tab in both panes. If closing the first is refused,
        // the second stays too; if it succeeds, the document may be gone, so it is looked up again
        // before its pointer is used.
        bool closed = true;
        if (const int tab = frame->TabIndexOf(1, comparison.temp); tab >= 0) closed = frame->CloseTab(1, tab, false);
        if (closed && IsOpen(comparison.temp, comparison.tempId)) {
            if (const int tab = frame->TabIndexOf(0, comparison.temp); tab >= 0) frame->CloseTab(0, tab, false);
        }
    }

    if (comparison.before) {
        RestoreBefore(frame, comparison);
        EndAiReview(frame);
    }
    // Takes back the symbol margin width that PrepareCompareViews set.
    for (int pane = 0; pane < 2; ++pane) frame->View(pane).ApplyMarginSettings(TheSettings.Layouts[frame->Mode()]);
    if (comparison.before) {
        // View states go on after the tabs and margins are back, and just where the pane again
        // shows the document the state was saved from.
        for (int pane = 0; pane < 2; ++pane) {
            EditorView& view = frame->View(pane);
            const ViewState& state = comparison.before->viewStates[pane];
            if (view.doc && view.doc == comparison.before->docs[pane] && state.valid) view.RestoreViewState(state);
        }
        if (HWND target = frame->FocusTarget()) SetFocus(target);
    }
    frame->NoteContextChanged();
    if (how) frame->Notify(Tr(L"Comparison closed."), 5000);
}
