// The arithmetic of a window's inside: dividing the panes' area, the rectangles of one pane, hit
// tests and drags of the splitters, and where a new window goes. Pure functions of their inputs.
#pragma once
#include <windows.h>

#include <optional>
#include <vector>

#include "base/Settings.h"

// The splitters of a window, in the order they are hit-tested.
enum SplitterKind : int {
    kSplitterNone = 0,
    kSplitterPanes = 1,
    kSplitterLeft = 2,
    kSplitterRight = 3,
    kSplitterBottom = 4,
};

// A window position and size as MoveWindow takes it.
struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowBox&) const = default;
};

// The panes' area divided: with the split off the first pane gets all of it and the rest is empty.
struct PaneSplit {
    RECT first{};
    RECT second{};
    RECT splitter{};
};
// ratio: per mille of the area before the splitter; splitterSize: its scaled width.
PaneSplit SplitPaneArea(const RECT& area, bool split, bool horizontal, int ratio, int splitterSize);

// One pane's rectangles: the tab bar on top, the filter bar under it, then the editor, narrowed at
// its right by the large-file scroll bar.
struct PaneBoxes {
    RECT tabRect{};
    RECT editorRect{};
    WindowBox tabBar;
    WindowBox editor;
};
PaneBoxes LayoutPaneBoxes(const RECT& area, int tabHeight, int filterHeight, int largeBarWidth);

// The splitter whose rectangle holds the point (panes, left, right, bottom tried in that order).
SplitterKind HitSplitter(POINT point, const RECT rects[4]);
// The cursor shown over a splitter: up-down for a horizontal pane split and the bottom region.
const wchar_t* SplitterCursor(SplitterKind kind, bool horizontalSplit);
// The grip line drawn in the middle of a splitter, along its long side.
void SplitterGrip(const RECT& splitter, POINT& from, POINT& to);

// Clamps of the dragged values.
constexpr int kSplitRatioMin = 100, kSplitRatioMax = 900;
constexpr int kLeftWidthMin = 120, kLeftWidthMax = 900;
constexpr int kRightWidthMin = 60, kRightWidthMax = 600;
constexpr int kBottomHeightMin = 60, kBottomHeightMax = 900;

// The split ratio after dragging the pane splitter by `distance` pixels across an extent of pixels;
// no value when the extent is not above 0 (the ratio then stays).
std::optional<int> DraggedSplitRatio(int ratioAtPress, int distance, int extent);
// A panel region's size after a drag by (dx, dy) pixels at a DPI: the left region grows to the
// right, the right region to the left, the bottom region upwards.
int DraggedRegionSize(SplitterKind kind, int sizeAtPress, int dx, int dy, int dpi);

// The default size of a new window of a mode at the system DPI (920 x 660 Simple, 1240 x 820 else).
SIZE DefaultFrameSize(UiMode mode, int systemDpi);
// The saved rectangle moved 26 scaled pixels right and down for each existing window (walked once in
// order) whose top-left corner stands exactly on the rectangle's top-left corner at that moment.
RECT CascadeRect(RECT saved, const std::vector<POINT>& windowCorners, int systemDpi);
// The alpha of a layered window for the Opacity setting (percent).
BYTE OpacityAlpha(int opacity);
// The side margins that centre a column of 100 digits in a client width (distraction-free mode).
int CentredTextMargin(int clientWidth, int digitWidth);
// Whether a pane shows its tab bar: never while distraction-free, and in Simple mode only with two
// tabs or more.
bool TabBarVisible(bool distractionFree, UiMode mode, size_t tabCount);
