// The scroll bar of a pane that shows a large file: a custom-drawn child window at the right edge of
// the pane's editor that shows and sets the place in the whole file (the editing control's own bar only
// knows the loaded window), draws the progress of line counting as a thin stripe, pages while held and
// tells screen readers the place as a percentage. One per window and pane, kept by the window's
// large-file part (LargeParts.h) as long as the window lives.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "panels/Access.h"

class WindowHost;

namespace largebar {

// A place in the whole file: where the view starts, how much it shows, out of how much.
struct Range {
    uint64_t pos = 0;
    uint64_t page = 1;
    uint64_t total = 1;
};

// The thumb in a client area of height h, in pixels from the top of the track.
struct Thumb {
    int top = 0;
    int height = 0;
    uint64_t scroll = 0;  // the range the thumb moves over: total - page, 0 when the page covers it all
};

// The accessible percentage: 0 when the page covers the whole file, else the share of the way to the end.
int Percent(const Range& range);
// The thumb of a range in a track of height h, at least minimum pixels high (never above h); false when h <= 0.
bool ThumbOf(const Range& range, int h, int minimum, Thumb& out);
// The place the thumb's top at track pixel y stands for (y already made relative to the track and
// less the grab offset; clamped to the track).
uint64_t DragTarget(int y, int h, const Thumb& thumb);

// The interval timer of paging (id kTimerPage); tests replace it to drive paging without waiting.
using TimerFunction = void (*)(HWND window, UINT_PTR id, UINT ms);
extern TimerFunction setTimer;

constexpr UINT_PTR kTimerPage = 3;
constexpr UINT kFirstRepeatMs = 350;
constexpr UINT kRepeatMs = 50;
constexpr int kMinThumb = 24;  // pixels at 96 dpi

}  // namespace largebar

struct LargeBar {
    WindowHost* frame = nullptr;
    int pane = 0;
    HWND hwnd = nullptr;
    bool hover = false;
    bool dragging = false;
    int dragOffset = 0;
    int pageDir = 0;  // -1 or +1 while paging with the button held
    int pointerY = 0;  // client y of the pointer at the press and the moves since (the bar holds the capture)
    access::Element element;

    LargeBar();
    // Destroys its window.
    ~LargeBar();
    LargeBar(const LargeBar&) = delete;
    LargeBar& operator=(const LargeBar&) = delete;

    // The bar of a window's pane; made (with its window) when there is none and create is set. Null
    // for a window without the large-file part.
    static LargeBar* For(WindowHost* frame, int pane, bool create);
    // The place of the pane's view in its large file; false without a large file or with an empty window.
    bool Range(largebar::Range& out) const;
    // The client rectangle and the thumb in it; false when there is no thumb.
    bool Thumb(RECT& client, largebar::Thumb& thumb) const;
    // Recomputes the percentage; a change goes to screen readers. Repaints the bar.
    void Update();
    void Paint(HDC dc, const RECT& client);
    // Moves the view so that the thumb's top follows the pointer at client y.
    void DragTo(int y);
    // One page in the direction of pageDir, unless the thumb has reached the pointer.
    void Page();
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Every large-file scroll bar of the process that is not destroyed yet, in order of creation.
std::vector<LargeBar*>& LargeBars();
