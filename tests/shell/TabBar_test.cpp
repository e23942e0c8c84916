/*
 * Drives a real TabBar window inside a host window, by direct calls and by mouse messages, and
 * compares the bar's fields, the lines a recording listener collects and pixels painted into a
 * bitmap. The fixture creates the bar 500 pixels wide, and each test fills it with tabs of its
 * own. The listener only takes notes, so a test plays the owner itself by calling Select or by
 * setting the selection. Sent messages have been handled when the call returns, but default
 * actions and tooltip updates are posted by the bar, so those checks have to pump messages first.
 */
#include "shell/BarTestSupport.h"

#include "shell/TabBar.h"

#include <oleacc.h>

#include <string>
#include <vector>

#include "base/Text.h"

using bartest::At;
using bartest::Canvas;
using bartest::Host;
using bartest::Pump;
using bartest::ThemeScope;

namespace {

// Records every listener call as a line of text.
struct Recorder : TabBar::Listener {
    std::vector<std::wstring> calls;
    // The answer given to the bar for a close request. The call is recorded before the answer is
    // returned, so it shows up in the list with either value.
    bool allowClose = true;
    void Selected(TabBar*, int index) override { calls.push_back(L"Selected " + std::to_wstring(index)); }
    bool CloseRequested(TabBar*, int index) override {
        calls.push_back(L"Close " + std::to_wstring(index));
        return allowClose;
    }
    void Moved(TabBar*, int from, int to) override {
        calls.push_back(L"Moved " + std::to_wstring(from) + L" " + std::to_wstring(to));
    }
    void ContextMenu(TabBar*, int index, POINT p) override {
        // The point is written as received. The tests expect it in screen coordinates, although
        // the mouse messages carry client ones.
        calls.push_back(L"Menu " + std::to_wstring(index) + L" " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y));
    }
    void NewTab(TabBar*) override { calls.push_back(L"New"); }
    void DraggedOut(TabBar*, int index, POINT p) override {
        calls.push_back(L"Out " + std::to_wstring(index) + L" " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y));
    }
};

// Item is filled by position and takes the tooltip second, while this helper takes it last so that
// most calls can omit it. The two flags are both bool, so swapping them would still compile and
// silently turn modified tabs into locked ones.
TabBar::Item Tab(const wchar_t* text, bool modified = false, bool readOnly = false, const wchar_t* tip = L"") {
    return TabBar::Item{text, tip, modified, readOnly};
}

class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Create so that the recorder is in place for whatever the window does from its
        // first message on.
        bar.listener = &recorder;
        ASSERT_TRUE(bar.Create(host.hwnd));
        Resize(500);
    }
    // MoveWindow delivers the size change before it returns, so overflow and the tab rectangles
    // can be checked right afterwards. The height is asked for on every call because it follows
    // the dpi.
    void Resize(int width) { MoveWindow(bar.hwnd, 0, 0, width, bar.Height(), TRUE); }
    // Each text is appended at the current end. In an empty bar the first one becomes the selected
    // tab, without any listener call.
    void Fill(std::initializer_list<const wchar_t*> texts) {
        for (const wchar_t* t : texts) bar.Insert(static_cast<int>(bar.items.size()), Tab(t));
    }
    LRESULT Send(UINT message, int x, int y, WPARAM wParam = 0) {
        return SendMessageW(bar.hwnd, message, wParam, At(x, y));
    }
    // At 96 dpi the box is 20 pixels square, so the centre lies 10 pixels from its left and top
    // edges and a shift by one pixel stays inside.
    POINT CloseCenter(int index) const {
        RECT r = bar.CloseBoxRect(index);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Measures with the bar's own font, so the expected widths hold whatever font the machine
    // supplies. The namespace must be written out: inside the class the plain name finds this
    // member instead.
    int TextWidth(const std::wstring& text) { return bartest::TextWidth(bar.hwnd, bar.textFont, text); }

    // Members are destroyed in reverse order, so the bar goes first, while its listener, parent
    // window and theme still exist. Keep it last.
    ThemeScope theme{L"Light"};
    Host host;
    Recorder recorder;
    TabBar bar;
};

int Width(const RECT& r) { return r.right - r.left; }

}  // namespace

TEST_F(TabBarTest, CreatedWithItsClassFontsAndTooltip) {
    wchar_t name[64];
    GetClassNameW(bar.hwnd, name, 64);
    EXPECT_STREQ(name, L"OrvaneTabBar");
    // Windows sends double-click messages only to classes with this style. The click test sends
    // its double clicks directly and would pass without it.
    EXPECT_EQ(GetClassLongW(bar.hwnd, GCL_STYLE) & CS_DBLCLKS, static_cast<DWORD>(CS_DBLCLKS));
    EXPECT_EQ(GetParent(bar.hwnd), host.hwnd);
    EXPECT_NE(bar.tooltip, nullptr);
    EXPECT_NE(bar.textFont, nullptr);
    EXPECT_NE(bar.iconFont, nullptr);
    EXPECT_EQ(bar.Height(), 32);
    // -1 stands for no selection, which is the state of an empty bar.
    EXPECT_EQ(bar.selected, -1);
    // The bar never answers with a background erase of its own.
    EXPECT_EQ(SendMessageW(bar.hwnd, WM_ERASEBKGND, 0, 0), 1);
}

// Tab widths at 96 and 144 dpi: margins, lock column and close column around the text, clamped.
TEST_F(TabBarTest, TabWidthsAtTwoDpis) {
    // This text has to fall between the two width limits, or the exact comparison would meet a
    // clamped value. At 96 dpi it may measure 26 to 182 pixels: 44 + 26 = 70 is the minimum, and
    // 44 + 182 + 14 = 240 is the maximum once the lock is added.
    const std::wstring medium = L"Document.txt";
    const std::wstring longText(80, L'W');
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        bar.ApplyDpi(dpi);
        // Emptying the vector directly does not touch the selection, which this test never reads.
        // The inserts below produce the new rectangles.
        bar.items.clear();
        bar.Insert(0, Tab(L"a"));
        bar.Insert(1, Tab(longText.c_str()));
        bar.Insert(2, Tab(medium.c_str()));
        bar.Insert(3, Tab(medium.c_str(), false, true));
        // Scales a 96 dpi length the way the expected layout does. At 144 dpi 70 becomes 105, 240
        // becomes 360 and 14 becomes 21.
        auto S = [dpi](int v) { return MulDiv(v, dpi, 96); };
        EXPECT_EQ(bar.Height(), S(32));
        EXPECT_EQ(Width(bar.tabRects[0]), S(70));
        EXPECT_EQ(Width(bar.tabRects[1]), S(240));
        // The font has been scaled with the dpi, so the text is measured at its present size and
        // only the fixed 44 pixels go through S.
        EXPECT_EQ(Width(bar.tabRects[2]), S(44) + TextWidth(medium));
        EXPECT_EQ(Width(bar.tabRects[3]) - Width(bar.tabRects[2]), S(14));
        // The tabs follow each other from x = 0, full bar height.
        int x = 0;
        for (const RECT& r : bar.tabRects) {
            EXPECT_EQ(r.left, x);
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.bottom, S(32));
            x = r.right;
        }
        EXPECT_EQ(bar.totalWidth, x);
        RECT close = bar.CloseBoxRect(2);
        // Places the box from the tab's right edge: at 96 dpi it covers right - 24 to right - 4
        // across and 6 to 26 down.
        EXPECT_EQ(close.right, bar.tabRects[2].right - S(4));
        EXPECT_EQ(Width(close), S(20));
        EXPECT_EQ(close.top, S(6));
        EXPECT_EQ(close.bottom, S(32) - S(6));
    }
}

TEST_F(TabBarTest, InsertRemoveAndMoveKeepTheSelection) {
    bar.Insert(0, Tab(L"one"));
    EXPECT_EQ(bar.selected, 0) << "the first tab is selected without Select";
    bar.Insert(0, Tab(L"zero"));
    EXPECT_EQ(bar.selected, 1) << "inserting before the selection moves it";
    bar.Insert(99, Tab(L"two"));
    // Positions out of range are clamped, so 99 appends and -5 inserts at the front. The order is
    // now first, zero, one, two, and the selected "one" has been pushed from 1 to 2.
    bar.Insert(-5, Tab(L"first"));
    ASSERT_EQ(bar.items.size(), 4u);
    EXPECT_EQ(bar.items[0].text, L"first");
    EXPECT_EQ(bar.items[3].text, L"two");
    EXPECT_EQ(bar.selected, 2);

    // The target is the index the tab has after the move. With 2 selected, moving 0 to 3 shifts
    // the selected tab down to 1, moving 3 to 0 pushes it up to 3, and moving 0 to 1 does not
    // reach it. A source of -1 or a target of 4 changes nothing.
    struct MoveCase {
        int selected, from, to, expected;
    } moves[] = {
        {2, 2, 0, 0}, {2, 0, 3, 1}, {2, 3, 0, 3}, {2, 0, 1, 2}, {2, 3, 3, 2}, {2, -1, 1, 2}, {2, 1, 4, 2},
    };
    for (const MoveCase& c : moves) {
        bar.selected = c.selected;
        std::vector<std::wstring> before;
        for (auto& i : bar.items) before.push_back(i.text);
        bar.Move(c.from, c.to);
        EXPECT_EQ(bar.selected, c.expected) << c.from << " -> " << c.to;
        // Only moves that really happen are checked and undone, so each case starts from the same
        // order. The selection disturbed by the way back is set anew at the start of the next
        // case.
        if (c.from >= 0 && c.from < 4 && c.to < 4 && c.to >= 0 && c.from != c.to) {
            EXPECT_EQ(bar.items[c.to].text, before[c.from]);
            bar.Move(c.to, c.from);  // back
        }
    }

    // Removing a tab before the selection lowers it by one. Removing the selected tab keeps the
    // index, so the next tab takes over, unless it was the last: then 3 becomes 2, and the only
    // tab leaves -1. Indices 7 and -1 are ignored.
    struct RemoveCase {
        int count, selected, index, expected;
    } removes[] = {
        {4, 2, 0, 1}, {4, 2, 2, 2}, {4, 3, 3, 2}, {4, 1, 3, 1}, {1, 0, 0, -1}, {4, 2, 7, 2}, {4, 2, -1, 2},
    };
    for (const RemoveCase& c : removes) {
        bar.items.clear();
        for (int i = 0; i < c.count; ++i) bar.items.push_back(Tab(L"t"));
        // The items were pushed without Insert, so the rectangles must be brought in line with
        // them before Remove works on both.
        bar.Layout();
        bar.selected = c.selected;
        bar.Remove(c.index);
        EXPECT_EQ(bar.selected, c.expected) << "remove " << c.index << " of " << c.count;
    }
}

TEST_F(TabBarTest, SetItemMeasuresOnlyWhenTheWidthCanChange) {
    Fill({L"alpha", L"beta document"});
    RECT before = bar.tabRects[1];
    // A change of the modified flag or tooltip is drawn but not measured.
    bar.tabRects[1].right += 1000;
    // The 1000 pixels added by hand are a marker: a new measurement would overwrite them, so
    // finding them afterwards proves that none took place.
    bar.SetItem(1, Tab(L"beta document", true, false, L"C:\\beta"));
    EXPECT_EQ(bar.tabRects[1].right, before.right + 1000);
    EXPECT_TRUE(bar.items[1].modified);
    EXPECT_EQ(bar.items[1].tooltip, L"C:\\beta");
    // The read-only flag adds the lock column, so this time the tab is measured again: the marker
    // is gone and the width grows by 14 pixels.
    bar.SetItem(1, Tab(L"beta document", true, true, L"C:\\beta"));
    EXPECT_EQ(Width(bar.tabRects[1]), Width(before) + 14);
    bar.SetItem(5, Tab(L"ignored"));
    bar.SetItem(-1, Tab(L"ignored"));
    EXPECT_EQ(bar.items.size(), 2u);
}

TEST_F(TabBarTest, HitTestFindsTabsCloseBoxesAndTheListButton) {
    Fill({L"alpha", L"beta", L"gamma"});
    RECT t1 = bar.tabRects[1];
    RECT c1 = bar.CloseBoxRect(1);
    // Rectangles include their left and top edges but not the right and bottom ones. The pixel at
    // c1.right therefore belongs to the tab but not to its close box, and y = 32 is already below
    // the bar.
    struct Case {
        POINT p;
        int index;
        bool onClose;
    } cases[] = {
        {{t1.left, 5}, 1, false},
        {{t1.right - 1, 1}, 1, false},
        {{c1.left, c1.top}, 1, true},
        {{c1.right - 1, c1.bottom - 1}, 1, true},
        {{c1.right, c1.top + 2}, 1, false},
        {{c1.left + 2, c1.top - 1}, 1, false},
        {{bar.totalWidth + 5, 5}, -1, false},
        {{5, -1}, -1, false},
        {{5, 32}, -1, false},
    };
    for (const Case& c : cases) {
        // Starts as true so that HitTest has to write false itself, even when it finds no tab.
        bool onClose = true;
        EXPECT_EQ(bar.HitTest(c.p, &onClose), c.index) << c.p.x << "," << c.p.y;
        EXPECT_EQ(onClose, c.onClose) << c.p.x << "," << c.p.y;
    }
    // Scrolled: the same tab is found further left.
    Resize(150);
    // Three tabs are at least 210 pixels wide, so in 150 pixels the scroll limit is at least 210 +
    // 28 - 150 = 88 and Layout has no reason to clamp 40.
    bar.scroll = 40;
    bar.Layout();
    ASSERT_TRUE(bar.overflow);
    EXPECT_EQ(bar.HitTest(POINT{t1.left - 40 + 1, 5}), 1);
    EXPECT_EQ(bar.HitTest(POINT{149, 5}), -2) << "the list button covers the tabs under it";
}

// One tab more than fits: list button, clamped scroll, wheel scrolling instead of switching.
TEST_F(TabBarTest, OverflowShowsTheListButtonAndScrollsWithTheWheel) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        auto S = [dpi](int v) { return MulDiv(v, dpi, 96); };
        bar.ApplyDpi(dpi);
        bar.items.clear();
        // The second dpi pass reuses the same bar, so selection and scroll are put back by hand;
        // clearing the items changes neither.
        bar.selected = -1;
        bar.scroll = 0;
        Fill({L"a", L"b", L"c", L"d"});
        // One-letter tabs all sit at the minimum width, which makes the arithmetic below exact:
        // 280 pixels at 96 dpi and 420 at 144.
        ASSERT_EQ(bar.totalWidth, 4 * S(70));
        Resize(4 * S(70));
        // Tabs that fill the client width exactly still count as fitting.
        EXPECT_FALSE(bar.overflow);
        EXPECT_EQ(bar.Count(), 4);
        EXPECT_EQ(Width(bar.listButton), 0);
        Fill({L"e"});
        ASSERT_TRUE(bar.overflow);
        int cw = bar.ClientWidth();
        EXPECT_EQ(bar.listButton.left, cw - S(28));
        EXPECT_EQ(bar.listButton.right, cw);
        EXPECT_EQ(bar.VisibleLimit(), cw - S(28));
        // The list button counts as one more accessible child after the five tabs.
        EXPECT_EQ(bar.Count(), 6);

        // The button's width is part of the scroll range, or the last tab could never come out
        // from under it. At 96 dpi this is 350 + 28 - 280 = 98, at 144 dpi 525 + 42 - 420 = 147.
        int maxScroll = bar.totalWidth + S(28) - cw;
        Send(WM_MOUSEWHEEL, 10, 10, MAKEWPARAM(0, static_cast<WORD>(-120)));
        // One notch of 120 scrolls 60 pixels at both dpis, and a negative delta moves towards the
        // last tab. Ten notches would give 600 more and stop at the limit.
        EXPECT_EQ(bar.scroll, 60);
        Send(WM_MOUSEWHEEL, 10, 10, MAKEWPARAM(0, static_cast<WORD>(-1200)));
        EXPECT_EQ(bar.scroll, maxScroll);
        Send(WM_MOUSEWHEEL, 10, 10, MAKEWPARAM(0, 120));
        EXPECT_EQ(bar.scroll, maxScroll - 60);
        Send(WM_MOUSEWHEEL, 10, 10, MAKEWPARAM(0, 1200));
        EXPECT_EQ(bar.scroll, 0);
        EXPECT_TRUE(recorder.calls.empty()) << "the wheel does not switch tabs while overflowing";

        // Selecting the last tab scrolls it into view left of the list button.
        bar.Select(4);
        EXPECT_EQ(bar.scroll, maxScroll);
        EXPECT_EQ(bar.ScrolledRect(4).right, bar.VisibleLimit());
        bar.Select(0);
        EXPECT_EQ(bar.scroll, 0);
    }
}

TEST_F(TabBarTest, ListMenuNamesEveryTabAndChecksTheSelectedOne) {
    Fill({L"R&D notes", L"plain"});
    bar.SetItem(0, Tab(L"R&D notes", true));
    bar.Select(1);
    HMENU menu = bar.BuildListMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    wchar_t text[64];
    GetMenuStringW(menu, 1, text, 64, MF_BYCOMMAND);
    // A single ampersand in a menu text would mark a shortcut letter and disappear, so it is
    // doubled. Command ids are the tab index plus one, and the circle marks a modified document.
    EXPECT_STREQ(text, L"R&&D notes \x25CF");
    GetMenuStringW(menu, 2, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"plain");
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // The menu is not attached to a window, so nobody else frees it.
    DestroyMenu(menu);
}

TEST_F(TabBarTest, ClicksReportSelectionCloseContextMenuAndNewTab) {
    Fill({L"alpha", L"beta", L"gamma"});
    RECT t1 = bar.ScrolledRect(1);
    POINT c1 = CloseCenter(1);
    POINT screen{t1.left + 3, 4};
    ClientToScreen(bar.hwnd, &screen);

    Send(WM_LBUTTONDOWN, t1.left + 3, 4, MK_LBUTTON);
    // The capture lets the bar receive the release even when the button comes up outside its
    // window.
    EXPECT_EQ(GetCapture(), bar.hwnd);
    Send(WM_LBUTTONUP, t1.left + 3, 4);
    EXPECT_NE(GetCapture(), bar.hwnd);
    EXPECT_EQ(bar.selected, 0) << "the owner selects; the bar only reports";

    // The release is one pixel further but in the same box, so it counts as a close. The bar just
    // reports it: tab 1 stays, which is why the later middle click still finds index 2.
    Send(WM_LBUTTONDOWN, c1.x, c1.y, MK_LBUTTON);
    Send(WM_LBUTTONUP, c1.x + 1, c1.y);
    // Pressed on the close box, released outside it: nothing is closed.
    Send(WM_LBUTTONDOWN, c1.x, c1.y, MK_LBUTTON);
    Send(WM_LBUTTONUP, t1.left + 2, c1.y);
    // Pressed on one close box and released on another: nothing either.
    Send(WM_LBUTTONDOWN, c1.x, c1.y, MK_LBUTTON);
    POINT c2 = CloseCenter(2);
    Send(WM_LBUTTONUP, c2.x, c2.y);

    Send(WM_RBUTTONUP, t1.left + 3, 4);
    Send(WM_MBUTTONUP, bar.ScrolledRect(2).left + 3, 4);
    // Right and middle clicks on the empty part report nothing. Double clicks work the other way
    // round: nothing on a tab, a new tab on the empty part.
    Send(WM_RBUTTONUP, bar.totalWidth + 10, 4);
    Send(WM_MBUTTONUP, bar.totalWidth + 10, 4);
    Send(WM_LBUTTONDBLCLK, t1.left + 3, 4);
    Send(WM_LBUTTONDBLCLK, bar.totalWidth + 10, 4);

    std::vector<std::wstring> expected = {
        L"Selected 1",
        L"Close 1",
        L"Menu 1 " + std::to_wstring(screen.x) + L"," + std::to_wstring(screen.y),
        L"Close 2",
        L"New",
    };
    // Comparing the whole list also catches calls that should not have been made, such as a
    // selection reported by a press on a close box.
    EXPECT_EQ(recorder.calls, expected);
}

TEST_F(TabBarTest, DraggingReordersAndDraggingOutReportsTheScreenPoint) {
    Fill({L"alpha", L"beta", L"gamma", L"delta"});
    int drag = GetSystemMetricsForDpi(SM_CXDRAG, 96);
    POINT start{bar.ScrolledRect(0).left + 5, 10};
    Send(WM_LBUTTONDOWN, start.x, start.y, MK_LBUTTON);
    // Does what the owner would do on the report of the press, so that the dragged tab is the
    // selected one.
    bar.Select(0);
    // Within the drag threshold nothing moves.
    Send(WM_MOUSEMOVE, start.x + drag, start.y, MK_LBUTTON);
    // A distance equal to the system's drag width is not yet a drag; the pointer has to go beyond
    // it.
    EXPECT_FALSE(bar.dragging);
    // Along the bar: one report per step.
    Send(WM_MOUSEMOVE, bar.ScrolledRect(1).left + 2, 10, MK_LBUTTON);
    EXPECT_TRUE(bar.dragging);
    // The target is worked out after the previous step has reordered the tabs, since their widths
    // differ and the boundaries move with them.
    Send(WM_MOUSEMOVE, bar.ScrolledRect(3).left + 2, 10, MK_LBUTTON);
    Send(WM_MOUSEMOVE, bar.totalWidth + 50, 10, MK_LBUTTON);  // past the last tab: stays last
    Send(WM_MOUSEMOVE, -30, 10, MK_LBUTTON);                 // left of the bar: first
    // Unlike selecting and closing, reordering is done by the bar itself, and Moved tells the
    // owner about it.
    EXPECT_EQ(bar.items[0].text, L"alpha");
    Send(WM_MOUSEMOVE, bar.ScrolledRect(2).left + 2, 10, MK_LBUTTON);
    EXPECT_EQ(bar.items[2].text, L"alpha");
    EXPECT_EQ(bar.selected, 2) << "the selection follows the dragged tab";
    // Released inside the band (two bar heights below the top): nothing more.
    Send(WM_LBUTTONUP, bar.ScrolledRect(2).left + 2, 2 * 32);
    // The move past the last tab adds no line, because the tab was already at index 3.
    std::vector<std::wstring> expected = {L"Selected 0", L"Moved 0 1", L"Moved 1 3", L"Moved 3 0", L"Moved 0 2"};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_FALSE(bar.pressing);
    EXPECT_FALSE(bar.dragging);

    // Well below the bar the tab is dragged out; the tabs do not move meanwhile.
    recorder.calls.clear();
    POINT p = {bar.ScrolledRect(2).left + 5, 10};
    Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Send(WM_MOUSEMOVE, p.x + 200, 2 * 32 + 1, MK_LBUTTON);
    EXPECT_EQ(bar.items[2].text, L"alpha");
    Send(WM_MOUSEMOVE, p.x, -33, MK_LBUTTON);
    // The band ends at y = 64 inclusive, so 65 is the first row below the bar that counts as
    // dragged out.
    Send(WM_LBUTTONUP, p.x + 200, 2 * 32 + 1);
    POINT screen{p.x + 200, 2 * 32 + 1};
    ClientToScreen(bar.hwnd, &screen);
    // The press reports tab 2 although it is already selected. No Moved line may appear between
    // the press and the release.
    expected = {L"Selected 2", L"Out 2 " + std::to_wstring(screen.x) + L"," + std::to_wstring(screen.y)};
    EXPECT_EQ(recorder.calls, expected);

    // A lost capture ends the press: the release reports nothing.
    recorder.calls.clear();
    Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Send(WM_MOUSEMOVE, p.x, 200, MK_LBUTTON);
    // Windows tells the window that it lost the capture. Without the bar reacting to that, the
    // release at y = 200 would be reported as dragged out.
    ReleaseCapture();
    Send(WM_LBUTTONUP, p.x, 200);
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"Selected 2"});
}

TEST_F(TabBarTest, WheelSwitchesTabsWrappingAround) {
    Fill({L"only"});
    Send(WM_MOUSEWHEEL, 5, 5, MAKEWPARAM(0, 120));
    EXPECT_TRUE(recorder.calls.empty()) << "one tab: the wheel does nothing";
    Fill({L"two", L"three"});
    // A positive delta goes to the previous tab and anything else to the next, so 0 counts as
    // forwards. The size of the delta does not matter: 1 is a whole step, and from tab 0 it wraps
    // to 2.
    struct Case {
        int selected;
        short delta;
        int expected;
    } cases[] = {{1, 120, 0}, {1, -120, 2}, {0, 120, 2}, {2, -120, 0}, {0, 1, 2}, {0, 0, 1}};
    for (const Case& c : cases) {
        recorder.calls.clear();
        // Set for every case because the wheel only reports the new tab and leaves the selection
        // to the owner.
        bar.selected = c.selected;
        Send(WM_MOUSEWHEEL, 5, 5, MAKEWPARAM(0, static_cast<WORD>(c.delta)));
        EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"Selected " + std::to_wstring(c.expected)})
            << c.selected << " " << c.delta;
    }
}

TEST_F(TabBarTest, HoverTracksTheTabAndItsCloseBox) {
    Fill({L"alpha", L"beta"});
    POINT c = CloseCenter(1);
    Send(WM_MOUSEMOVE, bar.ScrolledRect(1).left + 3, 5);
    EXPECT_EQ(bar.hot, 1);
    EXPECT_FALSE(bar.hotClose);
    // Windows reports the pointer leaving only once per request, so the flag has to drop on
    // WM_MOUSELEAVE for the next move to ask again.
    EXPECT_TRUE(bar.tracking);
    Send(WM_MOUSEMOVE, c.x, c.y);
    EXPECT_EQ(bar.hot, 1);
    EXPECT_TRUE(bar.hotClose);
    Send(WM_MOUSEMOVE, bar.totalWidth + 5, 5);
    EXPECT_EQ(bar.hot, -1);
    Send(WM_MOUSEMOVE, 3, 5);
    SendMessageW(bar.hwnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(bar.hot, -1);
    EXPECT_FALSE(bar.hotClose);
    EXPECT_FALSE(bar.tracking);
}

TEST_F(TabBarTest, ScreenReadersSeeTabsAndTheListButton) {
    Fill({L"plain", L"changed", L"locked", L"both"});
    bar.SetItem(1, Tab(L"changed", true, false, L"C:\\changed.txt"));
    bar.SetItem(2, Tab(L"locked", false, true));
    bar.SetItem(3, Tab(L"both", true, true));
    bar.Select(1);
    // Goes through the interface that accessibility code uses rather than the bar's own members.
    access::Items& items = bar;
    EXPECT_EQ(items.Role(), ROLE_SYSTEM_PAGETABLIST);
    EXPECT_EQ(items.Name(), L"Documents");
    EXPECT_EQ(items.Count(), 4);
    EXPECT_EQ(items.Value(), -1);
    const wchar_t* names[] = {L"plain", L"changed, modified", L"locked, read-only", L"both, modified, read-only"};
    for (int i = 0; i < 4; ++i) {
        access::Item item = items.Item(i);
        EXPECT_EQ(item.name, names[i]);
        EXPECT_EQ(item.role, ROLE_SYSTEM_PAGETAB);
        EXPECT_STREQ(item.action, L"Switch");
        EXPECT_TRUE(EqualRect(&item.location, &bar.tabRects[i]));
        EXPECT_EQ(item.state, i == 1 ? STATE_SYSTEM_SELECTED : 0) << i;
    }
    EXPECT_EQ(items.Item(1).description, L"C:\\changed.txt");

    // Overflowing: the list button is the last child, and tabs out of sight are off-screen.
    Resize(160);
    ASSERT_TRUE(bar.overflow);
    // The button takes the index after the last tab, here 4, and exists as a child only while the
    // tabs overflow.
    EXPECT_EQ(items.Count(), 5);
    access::Item list = items.Item(4);
    EXPECT_EQ(list.name, L"List all documents");
    EXPECT_EQ(list.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_STREQ(list.action, L"Press");
    EXPECT_TRUE(EqualRect(&list.location, &bar.listButton));
    // In 160 pixels the tabs are visible up to 132, since the button takes 28. Tab 3 starts at 210
    // or later in the unscrolled bar.
    EXPECT_EQ(items.Item(3).state & STATE_SYSTEM_OFFSCREEN, STATE_SYSTEM_OFFSCREEN);
    bar.Select(3);
    EXPECT_EQ(items.Item(0).state & STATE_SYSTEM_OFFSCREEN, STATE_SYSTEM_OFFSCREEN);
    EXPECT_EQ(items.Item(3).state, STATE_SYSTEM_SELECTED);

    // Default actions are posted and performed by the window procedure.
    Resize(600);
    recorder.calls.clear();
    // The action is posted, so the list stays empty until messages are pumped. The indices 9 and
    // -1 below match no child and must leave no trace.
    items.DoDefault(2);
    EXPECT_TRUE(recorder.calls.empty());
    Pump();
    items.DoDefault(9);
    items.DoDefault(-1);
    Pump();
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"Selected 2"});
    // A request the bar does not answer goes to the default handling.
    EXPECT_EQ(SendMessageW(bar.hwnd, WM_GETOBJECT, 0, OBJID_WINDOW),
              DefWindowProcW(bar.hwnd, WM_GETOBJECT, 0, OBJID_WINDOW));
}

TEST_F(TabBarTest, TheSystemsAccessibilityClientSeesTheTabs) {
    OleInitialize(nullptr);
    Fill({L"plain", L"changed", L"gone"});
    bar.SetItem(1, Tab(L"changed", true, false));
    bar.Select(1);
    IAccessible* object = nullptr;
    // Asks the system for the object, which reaches the bar as WM_GETOBJECT, so the whole path of
    // a screen reader is covered.
    ASSERT_EQ(AccessibleObjectFromWindow(bar.hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    // The returned string belongs to the caller. Freeing a null one is allowed, so a failed call
    // simply yields an empty name.
    auto name = [&](LONG id) {
        BSTR text = nullptr;
        object->get_accName(testsupport::ChildId(id), &text);
        std::wstring result = text ? text : L"";
        SysFreeString(text);
        return result;
    };
    long count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(name(CHILDID_SELF), L"Documents");
    const wchar_t* names[] = {L"plain", L"changed, modified", L"gone"};
    for (LONG id = 1; id <= 3; ++id) {
        EXPECT_EQ(name(id), names[id - 1]);
        VARIANT role, state;
        object->get_accRole(testsupport::ChildId(id), &role);
        object->get_accState(testsupport::ChildId(id), &state);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_PAGETAB);
        // The object adds the selectable flag to each tab; the bar's own item state is just
        // selected or 0.
        EXPECT_EQ(state.lVal, STATE_SYSTEM_SELECTABLE | (id == 2 ? STATE_SYSTEM_SELECTED : 0)) << id;
    }
    VARIANT selection;
    EXPECT_EQ(object->get_accSelection(&selection), S_OK);
    // Child ids start at 1 because 0 is the object itself, so id 2 is tab index 1, and choosing id
    // 3 below reports index 2.
    EXPECT_EQ(selection.lVal, 2);
    // Choosing a tab through the client switches to it.
    recorder.calls.clear();
    EXPECT_EQ(object->accSelect(SELFLAG_TAKESELECTION, testsupport::ChildId(3)), S_OK);
    Pump();
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"Selected 2"});
    // Released before OLE is shut down, because the object must not outlive it.
    object->Release();
    OleUninitialize();
}

// The tooltips follow the tabs once the bar's messages have run (once for any number of changes).
TEST_F(TabBarTest, TooltipsFollowTheTabs) {
    Fill({L"alpha", L"beta", L"gamma"});
    bar.SetItem(0, Tab(L"alpha", false, false, L"C:\\alpha.txt"));
    bar.SetItem(2, Tab(L"gamma", false, false, L"C:\\gamma.txt"));
    Pump();
    // The tab without a tooltip text gets no tool, so three tabs give two tools.
    EXPECT_EQ(SendMessageW(bar.tooltip, TTM_GETTOOLCOUNT, 0, 0), 2);
    wchar_t text[80] = {};
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = bar.hwnd;
    // A tool is identified by window and tab index. The index is not renumbered for tabs without a
    // tooltip, so gamma stays 2.
    info.uId = 2;
    info.lpszText = text;
    SendMessageW(bar.tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"C:\\gamma.txt");
    ASSERT_TRUE(SendMessageW(bar.tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_TRUE(EqualRect(&info.rect, &bar.tabRects[2]));
    // Scrolled tabs move their tooltips with them.
    Resize(150);
    bar.Select(2);
    ASSERT_GT(bar.scroll, 0);
    Pump();
    // The structure still holds the same window and id, so the call refreshes only what the
    // tooltip control knows about that tool.
    ASSERT_TRUE(SendMessageW(bar.tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
    RECT scrolled = bar.ScrolledRect(2);
    EXPECT_TRUE(EqualRect(&info.rect, &scrolled));
}

// Colours of the bar in the light and the dark theme, painted into a bitmap.
TEST_F(TabBarTest, PaintsWithTheThemeColours) {
    for (const wchar_t* name : {L"Light", L"Dark"}) {
        SCOPED_TRACE(testing::Message() << ToUtf8(name));
        theme.Use(name);
        const Theme& t = CurrentTheme();
        bar.items.clear();
        // With no selection left over from the previous theme, the first tab filled in is selected
        // again.
        bar.selected = -1;
        Fill({L"selected", L"hovered", L"modified", L"locked"});
        bar.SetItem(2, Tab(L"modified", true));
        bar.SetItem(3, Tab(L"locked", false, true));
        bar.Select(0);
        // Hover state is set directly, so the picture does not depend on where the real pointer
        // is.
        bar.hot = 1;
        bar.hotClose = true;
        Canvas canvas(500, bar.Height());
        bar.Paint(canvas.dc, canvas.Rect());
        int h = bar.Height();
        RECT t0 = bar.ScrolledRect(0), t1 = bar.ScrolledRect(1), t2 = bar.ScrolledRect(2), t3 = bar.ScrolledRect(3);

        EXPECT_EQ(canvas.Pixel(480, 10), t.TabBarBack) << "empty part of the bar";
        EXPECT_EQ(canvas.Pixel(480, h - 1), t.Border) << "line along the bottom";
        // Four pixels in from the edge lies between the border and the text, which begins at 12,
        // so only the background is sampled.
        EXPECT_EQ(canvas.Pixel(t0.left + 4, h - 3), t.TabActiveBack);
        EXPECT_EQ(canvas.Pixel(t0.left + 4, h - 1), t.TabActiveBack) << "the selected tab covers the bottom line";
        EXPECT_EQ(canvas.Pixel(t0.left + 4, 0), t.Accent);
        EXPECT_EQ(canvas.Pixel(t0.left + 4, 1), t.Accent);
        EXPECT_EQ(canvas.Pixel(t0.left, 10), t.Border);
        EXPECT_EQ(canvas.Pixel(t0.right - 1, 10), t.Border);
        EXPECT_GT(canvas.Count(t.TabActiveText, RECT{t0.left + 12, 0, t0.right - 26, h}, 24), 3) << "selected text";

        EXPECT_EQ(canvas.Pixel(t1.left + 4, h - 3), t.HoverBack);
        EXPECT_EQ(canvas.Pixel(t1.left + 4, h - 1), t.Border) << "a hovered tab leaves the bottom line";
        RECT box = bar.CloseBoxRect(1);
        EXPECT_EQ(canvas.Pixel(box.left + 2, (box.top + box.bottom) / 2), t.PressedBack) << "hovered close box";
        EXPECT_GT(canvas.Count(t.TabText, box, 24), 3) << "close glyph of the hovered tab";

        EXPECT_EQ(canvas.Pixel(t2.right - 1, h / 2), t.Border) << "separator";
        EXPECT_EQ(canvas.Pixel(t2.right - 1, 3), t.TabBarBack) << "the separator stops short of the top";
        RECT dot = bar.CloseBoxRect(2);
        EXPECT_EQ(canvas.Pixel((dot.left + dot.right) / 2, (dot.top + dot.bottom) / 2), t.TabText) << "modified dot";
        RECT plainBox = bar.CloseBoxRect(3);
        EXPECT_EQ(canvas.Count(t.TabText, plainBox, 40), 0) << "no close glyph on a plain tab";
        EXPECT_GT(canvas.Count(t.DimText, RECT{t3.left + 12, 0, t3.left + 26, h}, 24), 1) << "lock";
        // The lock takes 14 pixels from 12 to 26, so the text of a read-only tab starts at 26
        // instead of 12.
        EXPECT_GT(canvas.Count(t.TabText, RECT{t3.left + 26, 0, t3.right - 26, h}, 24), 3) << "text of a plain tab";

        // The inactive pane's selected tab has a border-coloured strip.
        bar.SetActivePane(false);
        bar.Paint(canvas.dc, canvas.Rect());
        EXPECT_EQ(canvas.Pixel(t0.left + 4, 0), t.Border);
        // Put back because the same bar is painted again for the next theme.
        bar.SetActivePane(true);

        // A hovered modified tab shows the close glyph instead of the dot.
        bar.hot = 2;
        bar.hotClose = false;
        bar.Paint(canvas.dc, canvas.Rect());
        EXPECT_EQ(canvas.Pixel(dot.left + 1, dot.top + 1), t.HoverBack);

        // Pictures are written only when this environment variable names a folder; otherwise the
        // test leaves no files behind.
        if (const char* dir = getenv("ORVANE_SHOT_DIR")) {
            canvas.SaveBmp(ToWide(dir) + L"\\tabbar-" + name + L".bmp");
        }
    }
}

TEST_F(TabBarTest, OverflowPaintsTheListButton) {
    theme.Use(L"Dark");
    const Theme& t = CurrentTheme();
    Fill({L"alpha", L"beta", L"gamma", L"delta", L"epsilon", L"zeta", L"eta", L"theta"});
    Resize(300);
    ASSERT_TRUE(bar.overflow);
    // -2 is the value HitTest returns for the list button, and the hover field uses the same
    // numbering.
    bar.hot = -2;
    Canvas canvas(300, bar.Height());
    bar.Paint(canvas.dc, canvas.Rect());
    EXPECT_EQ(canvas.Pixel(bar.listButton.left + 1, 2), t.HoverBack);
    EXPECT_GT(canvas.Count(t.WindowText, bar.listButton, 40), 2) << "chevron";
    // Nothing of the tabs is drawn over the list button.
    bar.hot = -1;
    bar.Paint(canvas.dc, canvas.Rect());
    EXPECT_EQ(canvas.Pixel(bar.listButton.left + 1, 2), t.TabBarBack);
}

// Through the window: WM_PAINT draws through a memory bitmap, WM_PRINTCLIENT into the given DC.
TEST_F(TabBarTest, PrintWindowShowsTheBar) {
    theme.Use(L"Dark");
    Fill({L"alpha", L"beta"});
    UpdateWindow(bar.hwnd);
    Canvas canvas(500, bar.Height());
    // With the client-only flag the picture starts at the client origin, so pixel positions match
    // the bar's own coordinates.
    ASSERT_TRUE(PrintWindow(bar.hwnd, canvas.dc, PW_CLIENTONLY));
    EXPECT_EQ(canvas.Pixel(480, 10), CurrentTheme().TabBarBack);
    EXPECT_EQ(canvas.Pixel(bar.tabRects[0].left + 4, 0), CurrentTheme().Accent);
}

TEST_F(TabBarTest, DestroyingTheWindowUnbindsTheBar) {
    Fill({L"alpha"});
    // Kept in a local because the bar clears its own handle while the window is being destroyed.
    HWND window = bar.hwnd;
    DestroyWindow(window);
    EXPECT_EQ(bar.hwnd, nullptr);
    EXPECT_EQ(bar.textFont, nullptr);
    // With neither window nor font there is nothing to measure with, yet the item list keeps its
    // contents and still accepts new tabs.
    bar.Insert(0, Tab(L"still works"));
    EXPECT_EQ(bar.items.size(), 2u);
}
