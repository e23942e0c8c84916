/*
 * Splits a pane area in two, places the boxes inside a pane, and turns splitter drags into clamped
 * ratios and region sizes. The functions share no state and call none of each other, so they can
 * be used in any order. Pane and splitter rectangles are in device pixels, while region sizes are
 * kept at 96 DPI and converted from the drag distance. Non-positive DPI values count as 96.
 */
#include "shell/FrameLayout.h"

#include <algorithm>

PaneSplit SplitPaneArea(const RECT& area, bool split, bool horizontal, int ratio, int splitterSize) {
    PaneSplit out;
    if (!split) {
        out.first = area;
        return out;
    }
    const int d = splitterSize;
    if (horizontal) {
        const int height = area.bottom - area.top;
        // The ratio marks the splitter's centre: height 1000, ratio 500 and size 6 give y = 497,
        // so the splitter covers 497 to 503 and the second pane starts at 503.
        const int y = area.top + ratio * height / 1000 - d / 2;
        out.splitter = {area.left, y, area.right, y + d};
        out.first = {area.left, area.top, area.right, y};
        out.second = {area.left, y + d, area.right, area.bottom};
    } else {
        const int width = area.right - area.left;
        const int x = area.left + ratio * width / 1000 - d / 2;
        out.splitter = {x, area.top, x + d, area.bottom};
        out.first = {area.left, area.top, x, area.bottom};
        out.second = {x + d, area.top, area.right, area.bottom};
    }
    return out;
}

PaneBoxes LayoutPaneBoxes(const RECT& area, int tabHeight, int filterHeight, int largeBarWidth) {
    PaneBoxes out;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    out.tabRect = {area.left, area.top, area.right, area.top + tabHeight};
    out.editorRect = {area.left, area.top + tabHeight + filterHeight, area.right, area.bottom};
    out.tabBar = {area.left, area.top, width, tabHeight};
    // Only this box is narrowed by the large-file bar and floored at zero; editorRect keeps the
    // full width.
    out.editor = {area.left, area.top + tabHeight + filterHeight, std::max(0, width - largeBarWidth),
                  std::max(0, height - tabHeight - filterHeight)};
    return out;
}

SplitterKind HitSplitter(POINT point, const RECT rects[4]) {
    // The array order must follow SplitterKind, because index i is returned as kind i + 1.
    for (int i = 0; i < 4; ++i)
        if (PtInRect(&rects[i], point)) return static_cast<SplitterKind>(i + 1);
    return kSplitterNone;
}

const wchar_t* SplitterCursor(SplitterKind kind, bool horizontalSplit) {
    switch (kind) {
        case kSplitterPanes: return horizontalSplit ? IDC_SIZENS : IDC_SIZEWE;
        case kSplitterLeft:
        case kSplitterRight: return IDC_SIZEWE;
        case kSplitterBottom: return IDC_SIZENS;
        default: return nullptr;
    }
}

void SplitterGrip(const RECT& s, POINT& from, POINT& to) {
    // A square splitter takes the else branch and gets a horizontal grip.
    if (s.bottom - s.top > s.right - s.left) {
        const int x = (s.left + s.right) / 2;
        from = {x, s.top};
        to = {x, s.bottom};
    } else {
        const int y = (s.top + s.bottom) / 2;
        from = {s.left, y};
        to = {s.right, y};
    }
}

std::optional<int> DraggedSplitRatio(int ratioAtPress, int distance, int extent) {
    if (extent <= 0) return std::nullopt;
    // Ratio 500 dragged 100 pixels over an extent of 800 adds 125 and gives 625.
    return std::clamp(ratioAtPress + distance * 1000 / extent, kSplitRatioMin, kSplitRatioMax);
}

int DraggedRegionSize(SplitterKind kind, int sizeAtPress, int dx, int dy, int dpi) {
    if (dpi <= 0) dpi = 96;
    // At 144 DPI a 30 pixel drag counts as 20, so a left region of 200 becomes 220 and a right one
    // 180.
    const int x = MulDiv(dx, 96, dpi);
    const int y = MulDiv(dy, 96, dpi);
    switch (kind) {
        case kSplitterLeft: return std::clamp(sizeAtPress + x, kLeftWidthMin, kLeftWidthMax);
        case kSplitterRight: return std::clamp(sizeAtPress - x, kRightWidthMin, kRightWidthMax);
        case kSplitterBottom: return std::clamp(sizeAtPress - y, kBottomHeightMin, kBottomHeightMax);
        default: return sizeAtPress;
    }
}

SIZE DefaultFrameSize(UiMode mode, int systemDpi) {
    if (systemDpi <= 0) systemDpi = 96;
    if (mode == UiMode::Simple) return {MulDiv(920, systemDpi, 96), MulDiv(660, systemDpi, 96)};
    return {MulDiv(1240, systemDpi, 96), MulDiv(820, systemDpi, 96)};
}

RECT CascadeRect(RECT saved, const std::vector<POINT>& windowCorners, int systemDpi) {
    if (systemDpi <= 0) systemDpi = 96;
    const int step = MulDiv(26, systemDpi, 96);
    for (POINT corner : windowCorners) {
        // With a step of 26, corners (100,100) and (126,126) move a rectangle saved at (100,100)
        // to (152,152).
        if (corner.x == saved.left && corner.y == saved.top) OffsetRect(&saved, step, step);
    }
    return saved;
}

BYTE OpacityAlpha(int opacity) {
    // The division truncates, so 50 percent gives 127.
    return static_cast<BYTE>(std::clamp(opacity, 0, 100) * 255 / 100);
}

int CentredTextMargin(int clientWidth, int digitWidth) {
    return std::max(0, (clientWidth - 100 * digitWidth) / 2);
}

bool TabBarVisible(bool distractionFree, UiMode mode, size_t tabCount) {
    if (distractionFree) return false;
    return !(mode == UiMode::Simple && tabCount <= 1);
}
