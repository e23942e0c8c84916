// Marker lists, hover tips and end-of-line notes: the small services through which Git and the
// language client show things in the editors without drawing into an editing control themselves.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Document;
class EditorView;
class WindowHost;

// One slot of an end-of-line note: the note a feature shows after one line of one document.
struct EolNote {
    UINT_PTR timer = 0;  // the owner's timer id
    int docId = 0;       // the document that shows the note; 0: no note shown
    int64_t line = -1;   // the line that carries it; -1: none
    std::string text;    // UTF-8
    // What the owner saw last (kept by Clear).
    int seenDocId = 0;
    int64_t seenLine = -1;

    // Removes the note from its document (when that is still open) and empties the slot.
    void Clear();
    // Moves the slot's note to a line of the document the view shows: the text, shortened to fit
    // after the line's end, in the note style. Nothing is shown when not even a part of it fits.
    void Show(EditorView& view, int64_t atLine, std::string_view note);
};

namespace marks {

// What lies under the point where the mouse rests over an editor.
struct Hover {
    WindowHost* frame = nullptr;
    int pane = 0;
    Document* doc = nullptr;  // shown in that pane's view; null when none
    int64_t line = -1;        // document line under the point; -1 below the last line
    int64_t position = -1;    // as reported with the dwell; -1 when there is none
    int margin = -1;          // the margin under the point; -1 in the text area
    bool onNote = false;      // over the end-of-line note of the line
};

// Answers what to show for a point; an empty text shows nothing.
using HoverProvider = std::function<std::wstring(const Hover&)>;

// Appends a provider; providers are asked in the order they were added.
void AddHoverProvider(HoverProvider provider);
Hover HoverAt(WindowHost* frame, int pane, int x, int y, int64_t position);
// Shows the first non-empty answer of the providers for the current dwell point as a call tip.
void ShowHover();
void DwellStart(WindowHost* frame, int pane, int x, int y, int64_t position);
void DwellEnd(EditorView* view);

// (line, marker number) pairs, sorted by line, at most one per line.
using MarkerList = std::vector<std::pair<int64_t, int>>;
// Makes the document's markers of the kinds in the mask equal the list, whether or not a window
// shows the document. Markers outside the mask are left alone.
void SetMarkers(Document* doc, unsigned mask, const MarkerList& list);
// Removes the end-of-line note of the line, or every note of the document when the line is out of
// range or carries none.
void ClearEolAnnotations(Document* doc, int64_t line);

// The current dwell point (frame null: none) and the view that shows the hover tip (null: none).
struct DwellPoint {
    WindowHost* frame = nullptr;
    int pane = 0;
    int x = 0;
    int y = 0;
    int64_t position = -1;
};
const DwellPoint& CurrentDwell();
EditorView* HoverTipView();
// Forgets the dwell point and the hover tip's view when they belong to the window (it goes away).
void ForgetFrame(WindowHost* frame);

// What the marks ask of a window, filled in by the shell before its first window: the view of one of
// its panes (0 or 1), and whether it is still one of the open windows.
struct WindowSeam {
    EditorView* (*paneView)(WindowHost* window, int pane) = nullptr;
    bool (*alive)(const WindowHost* window) = nullptr;
};
void SetWindowSeam(const WindowSeam& seam);

// Test seam: forgets every provider.
void ClearHoverProvidersForTests();

}  // namespace marks
