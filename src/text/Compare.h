// The compare view: two documents side by side in the two panes of a window, their differing lines
// marked, changed stretches boxed and blank filler lines keeping them aligned, with scrolling kept in
// step; and the compare commands that start, step through and end a comparison.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/EditorView.h"
#include "text/Diff.h"

class WindowHost;
class Document;

// The window's layout before a comparison that was opened over it, put back when the comparison closes.
struct Before {
    bool wasSplit = false;
    int32_t activePane = 0;
    Document* docs[2] = {nullptr, nullptr};  // shown in each pane's view
    ViewState viewStates[2];
    bool closeLeftTab = false;
    bool closeRightTab = false;
};

// The comparison shown in a window: left is the older or reference side (pane 0), right the newer.
struct Comparison {
    Document* left = nullptr;
    Document* right = nullptr;
    Document* temp = nullptr;  // made only for this comparison; its tabs close with it
    int64_t leftStamp = 0;     // the documents' change counters when the marks were computed
    int64_t rightStamp = 0;
    std::vector<DiffHunk> hunks;  // left lines old, right lines new
    ULONGLONG echoUntil[2] = {0, 0};  // per pane: its scrolling is not mirrored before this tick
    std::shared_ptr<Before> before;
    // The documents' ids: a pointer is trusted only while an open document with it has the same id.
    int leftId = 0;
    int rightId = 0;
    int tempId = 0;
};

// The decorations of one side of a comparison, computed apart from putting them on the document.
struct CompareMarks {
    struct Span {
        int32_t line = 0;
        uint64_t start = 0;  // byte offsets within the line
        uint64_t end = 0;
    };
    std::vector<std::pair<int32_t, int32_t>> lineMarks;  // line, marker 17, 18 or 19
    std::vector<Span> spans;
    std::map<int32_t, int32_t> fillers;  // line: blank lines shown under it
};

// How many lines of each kind a comparison found.
struct CompareCounts {
    int changed = 0;
    int removed = 0;
    int added = 0;
};

// The comparisons of all windows, by window; a window has at most one.
std::map<WindowHost*, Comparison>& Comparisons();

// The decorations of both sides for the hunks of the two line lists, and the counts of their lines.
CompareCounts ComputeCompareMarks(const std::vector<std::string_view>& leftLines,
                                  const std::vector<std::string_view>& rightLines,
                                  const std::vector<DiffHunk>& hunks, CompareMarks& left, CompareMarks& right);
// The summary of a comparison: "The documents are identical." or the hunks and line counts.
std::wstring CompareSummary(size_t hunkCount, const CompareCounts& counts);

// Opens a comparison in the window, ending the one it had: left in pane 0, right in pane 1, the focus
// document's tab activated (taking the keyboard focus when asked).
void CompareProposal(WindowHost* frame, Document* left, Document* right, Document* temp, Document* focus, bool takeFocus);
// Diffs the two documents again and decorates both; returns the summary.
std::wstring RunComparison(Comparison& comparison);
// Puts or removes one document's decorations through the worker host, on screen or not.
void ApplyCompareMarks(Document* doc, const CompareMarks& marks);
void ClearCompareMarks(Document* doc);
// Sets both panes' views up for comparing: filler colour, no wrapping, no folds, annotations shown,
// the symbol margin wide enough for the marks.
void PrepareCompareViews(WindowHost* frame);
// Mirrors the pane's scroll position to the other pane, which ignores its own echo for 150 ms.
void SyncCompareScroll(WindowHost* frame, Comparison& comparison, int pane);
// The window's report that a pane scrolled: mirrored when the panes show the two sides and the pane's
// scrolling is not an echo.
void CompareViewScrolled(WindowHost* frame, int pane);
// The window's comparison while both of its documents are open; a comparison whose document has
// closed is dropped here (the other document's marks cleared) and null returned.
Comparison* ComparedDocs(WindowHost* frame);
// A tab of the document closes and with it the document: the window's comparison that shows it ends
// now, the other side's marks cleared.
void ComparedDocumentClosing(WindowHost* frame, const Document* doc);
// The window goes: its comparison ends, the marks of documents still open elsewhere cleared.
void ForgetComparison(WindowHost* frame);
// F7 and Shift+F7: the next or previous difference, wrapping around, with a notice.
void GoToDifference(WindowHost* frame, bool backwards);
// Ends the window's comparison; how non-zero shows "Comparison closed.".
void CloseComparison(WindowHost* frame, int how);
// The window's layout, recorded before a comparison opens over it.
std::shared_ptr<Before> CaptureBefore(WindowHost* frame, Document* left);
// Puts the panes back as the comparison's Before recorded them.
void RestoreBefore(WindowHost* frame, const Comparison& comparison);

// ---- The compare commands ----
// Runs Compare with Open File, Compare with Saved Version, Next and Previous Difference and Close
// Comparison (1282-1286); other ids do nothing.
void CompareCommand(WindowHost* frame, int id);
// Compares the active document with the other pane's document, or with one chosen from a menu.
void CompareWith(WindowHost* frame);
// Compares the active document with its file on disk.
void CompareWithSaved(WindowHost* frame);
// Compares the document with its text at Git's HEAD (UTF-8), over the window's layout.
void CompareWithHead(WindowHost* frame, Document* doc, std::string_view committed);

// A test seam for the partner menu: when set it is called with the built menu, the point and the owner
// in place of TrackPopupMenu and returns the chosen id (0: dismissed).
using CompareMenuTracker = int (*)(HMENU menu, POINT screen, HWND owner);
void SetCompareMenuTrackerForTests(CompareMenuTracker tracker);
// A test seam for the tick count of the scroll echo guard; null restores GetTickCount64.
using CompareClock = ULONGLONG (*)();
void SetCompareClockForTests(CompareClock clock);
