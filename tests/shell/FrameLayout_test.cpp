// The arithmetic of a window's inside, in tables: dividing the panes' area, one pane's rectangles,
// splitter hit tests and drags, placement of new windows, and the small rules beside them.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace of the
// window bars: io.h's declaration gets another name here, before anything else is included.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/FrameLayout.h"


#include "shell/Frame.h"

namespace {

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(FrameLayout, SplitPaneArea) {
    struct Case {
        RECT area;
        bool split, horizontal;
        int ratio, d;
        const char *first, *second, *splitter;
    };
    const Case cases[] = {
        // Split off: the first pane gets everything.
        {{0, 34, 900, 600}, false, false, 500, 5, "0,34,900,600", "0,0,0,0", "0,0,0,0"},
        // Side by side at 500: x = 0 + 500 * 900 / 1000 - 5 / 2 = 448.
        {{0, 34, 900, 600}, true, false, 500, 5, "0,34,448,600", "453,34,900,600", "448,34,453,600"},
        // An odd width: 901 * 500 / 1000 truncates to 450, then - 2.
        {{0, 0, 901, 100}, true, false, 500, 5, "0,0,448,100", "453,0,901,100", "448,0,453,100"},
        // One above the other, area not at the origin: y = 40 + 300 * 560 / 1000 - 2 = 206.
        {{10, 40, 910, 600}, true, true, 300, 5, "10,40,910,206", "10,211,910,600", "10,206,910,211"},
        // The clamps of dragging keep the ratio in 100..900; at 900 the second pane is narrow.
        {{0, 0, 1000, 100}, true, false, 900, 5, "0,0,898,100", "903,0,1000,100", "898,0,903,100"},
        // A splitter of 8 at 144 dpi (5 scaled): d / 2 = 4.
        {{0, 0, 1000, 100}, true, false, 100, 8, "0,0,96,100", "104,0,1000,100", "96,0,104,100"},
    };
    for (const Case& c : cases) {
        PaneSplit s = SplitPaneArea(c.area, c.split, c.horizontal, c.ratio, c.d);
        EXPECT_EQ(Text(s.first), c.first) << Text(c.area) << " ratio " << c.ratio;
        EXPECT_EQ(Text(s.second), c.second) << Text(c.area) << " ratio " << c.ratio;
        EXPECT_EQ(Text(s.splitter), c.splitter) << Text(c.area) << " ratio " << c.ratio;
    }
}

TEST(FrameLayout, PaneBoxes) {
    struct Case {
        RECT area;
        int tab, filter, largeBar;
        const char *tabRect, *editorRect;
        WindowBox tabBar, editor;
    };
    const Case cases[] = {
        {{0, 34, 900, 600}, 32, 0, 0, "0,34,900,66", "0,66,900,600", {0, 34, 900, 32}, {0, 66, 900, 534}},
        // No tab bar (Simple mode, one tab): the editor starts at the top.
        {{0, 34, 900, 600}, 0, 0, 0, "0,34,900,34", "0,34,900,600", {0, 34, 900, 0}, {0, 34, 900, 566}},
        // A filter bar pushes the editor down, a large-file bar narrows it.
        {{453, 34, 900, 600}, 32, 30, 17, "453,34,900,66", "453,96,900,600", {453, 34, 447, 32}, {453, 96, 430, 504}},
        // A pane smaller than its bars never gets a negative editor size.
        {{0, 0, 10, 20}, 32, 0, 17, "0,0,10,32", "0,32,10,20", {0, 0, 10, 32}, {0, 32, 0, 0}},
    };
    for (const Case& c : cases) {
        PaneBoxes b = LayoutPaneBoxes(c.area, c.tab, c.filter, c.largeBar);
        EXPECT_EQ(Text(b.tabRect), c.tabRect);
        EXPECT_EQ(Text(b.editorRect), c.editorRect);
        EXPECT_EQ(b.tabBar, c.tabBar);
        EXPECT_EQ(b.editor, c.editor);
    }
}

TEST(FrameLayout, SplitterHitTestsInOrder) {
    const RECT rects[4] = {{448, 34, 453, 600}, {250, 34, 255, 600}, {700, 34, 705, 600}, {0, 400, 900, 405}};
    struct Case {
        POINT point;
        SplitterKind kind;
    };
    const Case cases[] = {
        {{450, 100}, kSplitterPanes},   {{448, 34}, kSplitterPanes},   {{453, 100}, kSplitterNone},
        {{252, 300}, kSplitterLeft},    {{704, 599}, kSplitterRight},  {{10, 402}, kSplitterBottom},
        // Where the pane splitter crosses the bottom splitter, the pane splitter wins.
        {{450, 402}, kSplitterPanes},   {{100, 100}, kSplitterNone},   {{705, 100}, kSplitterNone},
    };
    for (const Case& c : cases) EXPECT_EQ(HitSplitter(c.point, rects), c.kind) << c.point.x << "," << c.point.y;
    const RECT empty[4] = {};
    EXPECT_EQ(HitSplitter({0, 0}, empty), kSplitterNone);
}

TEST(FrameLayout, SplitterCursorsAndGrips) {
    EXPECT_EQ(SplitterCursor(kSplitterPanes, false), IDC_SIZEWE);
    EXPECT_EQ(SplitterCursor(kSplitterPanes, true), IDC_SIZENS);
    EXPECT_EQ(SplitterCursor(kSplitterLeft, true), IDC_SIZEWE);
    EXPECT_EQ(SplitterCursor(kSplitterRight, false), IDC_SIZEWE);
    EXPECT_EQ(SplitterCursor(kSplitterBottom, false), IDC_SIZENS);
    EXPECT_EQ(SplitterCursor(kSplitterNone, false), nullptr);

    POINT from{}, to{};
    SplitterGrip({448, 34, 453, 600}, from, to);  // taller than wide: a vertical line in the middle
    EXPECT_EQ(from.x, 450);
    EXPECT_EQ(to.x, 450);
    EXPECT_EQ(from.y, 34);
    EXPECT_EQ(to.y, 600);
    SplitterGrip({0, 206, 900, 211}, from, to);
    EXPECT_EQ(from.y, 208);
    EXPECT_EQ(to.y, 208);
    EXPECT_EQ(from.x, 0);
    EXPECT_EQ(to.x, 900);
}

TEST(FrameLayout, DraggingThePaneSplitter) {
    struct Case {
        int atPress, distance, extent;
        std::optional<int> ratio;
    };
    const Case cases[] = {
        {500, 90, 900, 600},  {500, -90, 900, 400},  {500, 1, 900, 501},  {500, -1, 900, 499},
        {500, 10, 3, 900},    // past the end stops at 90 %
        {500, -5000, 900, 100},  // and at 10 %
        {250, 0, 900, 250},   {500, 10, 0, std::nullopt},  {500, 10, -4, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraggedSplitRatio(c.atPress, c.distance, c.extent), c.ratio)
            << c.atPress << " + " << c.distance << " / " << c.extent;
}

TEST(FrameLayout, DraggingThePanelRegions) {
    struct Case {
        SplitterKind kind;
        int atPress, dx, dy, dpi, size;
    };
    const Case cases[] = {
        {kSplitterLeft, 250, 100, 0, 96, 350},     {kSplitterLeft, 250, 1000, 0, 96, 900},
        {kSplitterLeft, 250, -200, 0, 96, 120},    {kSplitterLeft, 250, 150, 0, 144, 350},  // 150 px at 144 dpi
        {kSplitterRight, 130, -70, 0, 96, 200},    {kSplitterRight, 130, 100, 0, 96, 60},
        {kSplitterRight, 130, -900, 0, 96, 600},   {kSplitterBottom, 190, 0, -110, 96, 300},
        {kSplitterBottom, 190, 0, 500, 96, 60},    {kSplitterBottom, 190, 0, -2000, 96, 900},
        {kSplitterBottom, 190, 50, 0, 96, 190},    // a sideways drag leaves the bottom region alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraggedRegionSize(c.kind, c.atPress, c.dx, c.dy, c.dpi), c.size)
            << c.kind << " " << c.atPress << " " << c.dx << "," << c.dy << " @" << c.dpi;
}

TEST(FrameLayout, NewWindowSizeAndCascade) {
    EXPECT_EQ(DefaultFrameSize(UiMode::Simple, 96).cx, 920);
    EXPECT_EQ(DefaultFrameSize(UiMode::Simple, 96).cy, 660);
    EXPECT_EQ(DefaultFrameSize(UiMode::Advanced, 96).cx, 1240);
    EXPECT_EQ(DefaultFrameSize(UiMode::Expert, 144).cy, 1230);
    EXPECT_EQ(DefaultFrameSize(UiMode::Simple, 0).cx, 920);

    const RECT saved{100, 50, 1020, 710};
    EXPECT_EQ(Text(CascadeRect(saved, {}, 96)), "100,50,1020,710");
    // A window standing at the saved corner moves the new one 26 right and down ...
    EXPECT_EQ(Text(CascadeRect(saved, {{100, 50}}, 96)), "126,76,1046,736");
    // ... a second one standing there too, again 26 further (the list is walked once, in order).
    EXPECT_EQ(Text(CascadeRect(saved, {{100, 50}, {126, 76}}, 96)), "152,102,1072,762");
    // The same two windows in the other order: the walk has passed the second corner already.
    EXPECT_EQ(Text(CascadeRect(saved, {{126, 76}, {100, 50}}, 96)), "126,76,1046,736");
    EXPECT_EQ(Text(CascadeRect(saved, {{101, 50}}, 96)), "100,50,1020,710");
    EXPECT_EQ(Text(CascadeRect(saved, {{100, 50}}, 192)), "152,102,1072,762");
}

TEST(FrameLayout, SmallRules) {
    EXPECT_EQ(OpacityAlpha(100), 255);
    EXPECT_EQ(OpacityAlpha(50), 127);
    EXPECT_EQ(OpacityAlpha(20), 51);

    EXPECT_EQ(CentredTextMargin(1000, 8), 100);
    EXPECT_EQ(CentredTextMargin(801, 8), 0);
    EXPECT_EQ(CentredTextMargin(700, 8), 0);
    EXPECT_EQ(CentredTextMargin(1001, 8), 100);

    struct Case {
        bool distractionFree;
        UiMode mode;
        size_t tabs;
        bool shown;
    };
    const Case cases[] = {
        {false, UiMode::Simple, 0, false},   {false, UiMode::Simple, 1, false},
        {false, UiMode::Simple, 2, true},    {false, UiMode::Advanced, 1, true},
        {false, UiMode::Expert, 0, true},    {true, UiMode::Advanced, 3, false},
        {true, UiMode::Simple, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TabBarVisible(c.distractionFree, c.mode, c.tabs), c.shown);
}

TEST(FrameLayout, WordCharacters) {
    const char* word = "09AZaz_";
    for (const char* p = word; *p; ++p) EXPECT_TRUE(IsWordChar(static_cast<unsigned char>(*p))) << *p;
    const char* notWord = " \t-.'\"/@[`{~\x7f";
    for (const char* p = notWord; *p; ++p) EXPECT_FALSE(IsWordChar(static_cast<unsigned char>(*p))) << int(*p);
    EXPECT_FALSE(IsWordChar(0));
    EXPECT_TRUE(IsWordChar(128));
    EXPECT_TRUE(IsWordChar(0xE9));
    EXPECT_TRUE(IsWordChar(0x4E2D));
}

}  // namespace
