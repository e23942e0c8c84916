/*
 * Drives a real tool bar window inside a host window and checks the buttons it builds, where it
 * places them, what it paints, what it tells screen readers and which commands reach the host. The
 * fixture fills the bar with five entries, and the tests then address them by index in
 * bar.buttons. Mouse input is sent, so the bar's own fields can be read straight afterwards, while
 * commands show up in host.commands once Pump has run the message queue. The later tests narrow
 * the window until buttons move into the chevron menu.
 */
#include "shell/BarTestSupport.h"

#include "shell/ToolBar.h"

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "shell/Commands.h"
#include "shell/MenuTestSupport.h"

using bartest::At;
using bartest::Canvas;
using bartest::Host;
using bartest::Pump;
using bartest::ThemeScope;

namespace {

// Gives each test a fresh bar on its own host. Members are destroyed in reverse order, so the bar
// goes before its host and the host before the theme.
class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded before the bar gets its commands, because the tests expect shortcut texts such as
        // Ctrl+O in the buttons.
        LoadShortcuts();
        ASSERT_TRUE(bar.Create(host.hwnd));
        // At 96 dpi the five entries end at 146, so 640 leaves all of them shown and x = 600
        // outside every button.
        MoveWindow(bar.hwnd, 0, 0, 640, bar.Height(), TRUE);
        // The 0 is a separator and takes index 2, which puts Undo at 3 and Word Wrap at 4.
        const int32_t ids[] = {cmd::FileNew, cmd::FileOpen, 0, cmd::EditUndo, cmd::ViewWordWrap};
        bar.SetCommands(ids);
    }
    // Sends the move to the button's centre and returns after the bar has handled it, so bar.hot
    // is current at once.
    void Move(int index) {
        const RECT& r = bar.buttons[index].rect;
        SendMessageW(bar.hwnd, WM_MOUSEMOVE, 0, At((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Presses on one button and releases on another, or on the same one when both indexes match.
    // The pointer is moved before each step, as a real mouse would do. Pump comes last because the
    // command is posted and would otherwise still be waiting in the queue.
    void Click(int down, int up) {
        Move(down);
        const RECT& r = bar.buttons[down].rect;
        SendMessageW(bar.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(r.left + 2, r.top + 2));
        Move(up);
        const RECT& u = bar.buttons[up].rect;
        SendMessageW(bar.hwnd, WM_LBUTTONUP, 0, At(u.left + 2, u.top + 2));
        Pump();
    }
    // Counts the tools registered with the tooltip control, not the buttons in the bar.
    int ToolCount() { return static_cast<int>(SendMessageW(bar.tooltip, TTM_GETTOOLCOUNT, 0, 0)); }

    ThemeScope theme{L"Light"};
    Host host;
    ToolBar bar;
};

}  // namespace

TEST_F(ToolBarTest, ButtonsFromCommandIds) {
    wchar_t name[64];
    GetClassNameW(bar.hwnd, name, 64);
    EXPECT_STREQ(name, L"OrvaneToolBar");
    ASSERT_EQ(bar.buttons.size(), 5u);
    // The label and the tooltip are separate texts: "Open" is the label, while the tooltip has its
    // own wording with the shortcut in brackets.
    const ToolBar::Button& open = bar.buttons[1];
    EXPECT_EQ(open.id, cmd::FileOpen);
    EXPECT_EQ(open.glyph, FindCommand(cmd::FileOpen)->glyph);
    EXPECT_EQ(open.label, L"Open");
    EXPECT_EQ(open.shortcut, L"Ctrl+O");
    EXPECT_EQ(open.tooltip, L"Open file (Ctrl+O)");
    EXPECT_TRUE(open.enabled);
    EXPECT_FALSE(open.checked);
    EXPECT_FALSE(open.toggle);
    EXPECT_EQ(bar.buttons[2].id, 0);
    EXPECT_TRUE(bar.buttons[2].tooltip.empty());

    // Commands without a glyph and ids the table does not know never reach the bar; separators do.
    ASSERT_EQ(FindCommand(cmd::HelpAbout)->glyph, 0);
    // Five ids leave two buttons: HelpAbout has no glyph, 99999 and -3 are unknown, and 0 and
    // FileSave stay. The separator is kept even though it now comes first.
    const int32_t mixed[] = {cmd::HelpAbout, 0, 99999, cmd::FileSave, -3};
    bar.SetCommands(mixed);
    ASSERT_EQ(bar.buttons.size(), 2u);
    EXPECT_EQ(bar.buttons[0].id, 0);
    EXPECT_EQ(bar.buttons[1].id, cmd::FileSave);
    EXPECT_EQ(bar.buttons[1].tooltip, L"Save (Ctrl+S)");

    // Every mode's layout is shown whole: each of its commands has a glyph.
    for (UiMode mode : {UiMode::Simple, UiMode::Advanced, UiMode::Expert}) {
        // A command without a glyph would be dropped and make the bar shorter than its id list, so
        // equal sizes are enough to prove the point.
        bar.SetCommands(ToolBarIds(mode));
        EXPECT_EQ(bar.buttons.size(), ToolBarIds(mode).size()) << mode;
    }
}

TEST_F(ToolBarTest, LayoutAtTwoDpis) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // MulDiv rounds to the nearest whole number, so at 144 dpi 33 becomes 50 and 9 becomes 14.
        auto S = [dpi](int v) { return MulDiv(v, dpi, 96); };
        bar.ApplyDpi(dpi);
        EXPECT_EQ(bar.Height(), S(34));
        // Each part is scaled before it is added up. At 144 dpi the third entry starts at 9 + 2 *
        // 50 = 109, where scaling the sum 72 in one go would give 108.
        const int lefts[] = {S(6), S(6) + S(33), S(6) + 2 * S(33), S(6) + 2 * S(33) + S(9), S(6) + 3 * S(33) + S(9)};
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            const RECT& r = bar.buttons[i].rect;
            EXPECT_EQ(r.left, lefts[i]) << i;
            // A button is 32 wide but the next starts 33 further on, leaving a gap of one. A
            // separator is followed directly: at 96 dpi it runs from 72 to 81, where Undo begins.
            EXPECT_EQ(r.right - r.left, bar.buttons[i].id ? S(32) : S(9)) << i;
            EXPECT_EQ(r.top, S(3));
            EXPECT_EQ(r.bottom, S(31));
        }
    }
}

TEST_F(ToolBarTest, ClickPostsTheCommandToTheParent) {
    Click(1, 1);
    EXPECT_EQ(host.commands, std::vector<int>{cmd::FileOpen});
    // A finished click must leave no trace: a capture still held would keep sending the bar mouse
    // input meant for other windows.
    EXPECT_EQ(bar.pressed, -1);
    EXPECT_NE(GetCapture(), bar.hwnd);

    // Released over another button, or outside every button: nothing.
    host.commands.clear();
    Click(0, 1);
    Move(0);
    // At 96 dpi the point 10, 10 lies in button 0, which spans 6 to 38 across and 3 to 31 down.
    SendMessageW(bar.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    SendMessageW(bar.hwnd, WM_MOUSEMOVE, 0, At(600, 10));
    SendMessageW(bar.hwnd, WM_LBUTTONUP, 0, At(600, 10));
    Pump();
    EXPECT_TRUE(host.commands.empty());

    // Separators are never hot.
    Move(2);
    EXPECT_EQ(bar.hot, -1);
}

TEST_F(ToolBarTest, DisabledAndToggleButtons) {
    bar.SetEnabled(cmd::FileNew, false);
    EXPECT_FALSE(bar.buttons[0].enabled);
    // A disabled button is hot for hit testing but cannot be pressed.
    Move(0);
    EXPECT_EQ(bar.hot, 0);
    SendMessageW(bar.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(bar.buttons[0].rect.left + 2, 10));
    // With nothing recorded as pressed, the release that follows has no click to complete.
    EXPECT_EQ(bar.pressed, -1);
    SendMessageW(bar.hwnd, WM_LBUTTONUP, 0, At(bar.buttons[0].rect.left + 2, 10));
    Pump();
    EXPECT_TRUE(host.commands.empty());

    bar.SetState(cmd::ViewWordWrap, true, true);
    EXPECT_TRUE(bar.buttons[4].toggle);
    EXPECT_TRUE(bar.buttons[4].checked);
    // SetEnabled clears the check but keeps the toggle.
    bar.SetEnabled(cmd::ViewWordWrap, true);
    EXPECT_FALSE(bar.buttons[4].checked);
    EXPECT_TRUE(bar.buttons[4].toggle);
    // No button has the id 12345, so both calls must leave the buttons that are read below as they
    // are.
    bar.SetEnabled(12345, false);
    bar.SetState(12345, false, true);

    // Seen through this interface the separator is left out, so the indexes shift: child 2 is
    // button 3 (Undo) and child 3 is button 4 (Word Wrap).
    access::Items& items = bar;
    EXPECT_EQ(items.Role(), ROLE_SYSTEM_TOOLBAR);
    EXPECT_EQ(items.Name(), L"Toolbar");
    EXPECT_EQ(items.Count(), 4) << "separators are no children";
    // The SetEnabled call above cleared the check, so it is set again before the state is read.
    bar.SetState(cmd::ViewWordWrap, true, true);
    access::Item wrap = items.Item(3);
    EXPECT_EQ(wrap.name, L"Word Wrap");
    EXPECT_EQ(wrap.description, L"Alt+Z");
    EXPECT_EQ(wrap.role, ROLE_SYSTEM_CHECKBUTTON);
    // The state is compared whole and not by one bit, so any further flag would fail the test.
    EXPECT_EQ(wrap.state, STATE_SYSTEM_CHECKED);
    EXPECT_STREQ(wrap.action, L"Press");
    EXPECT_TRUE(EqualRect(&wrap.location, &bar.buttons[4].rect));
    access::Item disabled = items.Item(0);
    EXPECT_EQ(disabled.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(disabled.state, STATE_SYSTEM_UNAVAILABLE);

    items.DoDefault(0);  // disabled
    items.DoDefault(2);  // Edit.Undo
    // With four children, index 9 is past the end and must be ignored. Of the three calls, just
    // the one for Undo may leave a command.
    items.DoDefault(9);
    Pump();
    EXPECT_EQ(host.commands, std::vector<int>{cmd::EditUndo});
}

TEST_F(ToolBarTest, StateChangesRaiseEventsOnlyWhenSomethingChanged) {
    // Paints what is still pending, so that GetUpdateRect reports nothing but what the next call
    // invalidates. The same is done between the steps below.
    UpdateWindow(bar.hwnd);
    RECT r;
    bar.SetEnabled(cmd::FileOpen, true);
    EXPECT_FALSE(GetUpdateRect(bar.hwnd, &r, FALSE)) << "unchanged: nothing repainted";
    bar.SetEnabled(cmd::FileOpen, false);
    ASSERT_TRUE(GetUpdateRect(bar.hwnd, &r, FALSE));
    EXPECT_TRUE(EqualRect(&r, &bar.buttons[1].rect)) << "only the button is repainted";
    UpdateWindow(bar.hwnd);
    // The button is already disabled and unchecked, so the toggle flag is the one thing left to
    // change. Repeating the call below then changes nothing.
    bar.SetState(cmd::FileOpen, false, false);
    EXPECT_TRUE(GetUpdateRect(bar.hwnd, &r, FALSE)) << "becoming a toggle is a change";
    UpdateWindow(bar.hwnd);
    bar.SetState(cmd::FileOpen, false, false);
    EXPECT_FALSE(GetUpdateRect(bar.hwnd, &r, FALSE));
}

TEST_F(ToolBarTest, TooltipsSkipSeparatorsAndDoNotPileUp) {
    EXPECT_EQ(ToolCount(), 4);
    // Each layout must replace the tools of the one before. If it merely added them, the count
    // would grow by four per round.
    for (int i = 0; i < 3; ++i) bar.Layout();
    EXPECT_EQ(ToolCount(), 4);
    // The tool is asked for by 4, the button's index, and not by its place among the four tools.
    EXPECT_EQ(bartest::ToolText(bar.tooltip, bar.hwnd, 4), L"Word wrap (Alt+Z)");
    const int32_t fewer[] = {cmd::FileNew};
    bar.SetCommands(fewer);
    // Rebuilding the bar must also remove the tools of buttons that are gone.
    EXPECT_EQ(ToolCount(), 1);
}

TEST_F(ToolBarTest, PaintsWithTheThemeColours) {
    for (const wchar_t* name : {L"Light", L"Dark"}) {
        SCOPED_TRACE(testing::Message() << ToUtf8(name));
        theme.Use(name);
        const Theme& t = CurrentTheme();
        bar.SetCommands(ToolBarIds(UiMode::Simple));
        Canvas canvas(640, bar.Height());
        bar.Paint(canvas.dc, canvas.Rect());
        const RECT& b0 = bar.buttons[0].rect;
        EXPECT_EQ(canvas.Pixel(2, 2), t.WindowBack);
        // One pixel in from the left edge and halfway down lies clear of both the rounded corners
        // and the glyph, so it shows the background alone.
        EXPECT_EQ(canvas.Pixel(b0.left + 1, (b0.top + b0.bottom) / 2), t.WindowBack) << "no background at rest";
        // The glyph is judged by how many pixels have its colour, not by where they are, so the
        // test does not depend on its exact shape.
        EXPECT_GT(canvas.Count(t.WindowText, b0, 40), 3) << "glyph";
        // Relies on the Simple layout having a separator at index 3. Reordering that layout means
        // choosing another index here.
        const RECT& sep = bar.buttons[3].rect;
        int x = (sep.left + sep.right) / 2;
        EXPECT_EQ(canvas.Pixel(x, (sep.top + sep.bottom) / 2), t.Border);
        EXPECT_EQ(canvas.Pixel(x, sep.top + 4), t.WindowBack) << "the line stops 5 short of the top";
        EXPECT_EQ(canvas.Pixel(x, sep.top + 5), t.Border);

        // Hot, pressed, checked and disabled buttons.
        bar.hot = 0;
        bar.SetState(bar.buttons[1].id, true, true);
        bar.SetEnabled(bar.buttons[2].id, false);
        bar.Paint(canvas.dc, canvas.Rect());
        // Reads the background pixel of a button. The canvas is captured by reference, so after
        // each Paint it reads the new picture.
        auto edge = [&](int i) {
            const RECT& r = bar.buttons[i].rect;
            return canvas.Pixel(r.left + 1, (r.top + r.bottom) / 2);
        };
        EXPECT_EQ(edge(0), t.HoverBack);
        EXPECT_EQ(edge(1), t.PressedBack) << "checked keeps the pressed background";
        EXPECT_GT(canvas.Count(t.Accent, bar.buttons[1].rect, 40), 3) << "checked glyph in the accent colour";
        // No pixel in the normal text colour may remain: the accent replaces it and is not drawn
        // on top of it.
        EXPECT_EQ(canvas.Count(t.WindowText, bar.buttons[1].rect, 40), 0);
        EXPECT_EQ(edge(2), t.WindowBack);
        COLORREF dim = BlendColor(t.WindowBack, t.DimText, 55);
        EXPECT_GT(canvas.Count(dim, bar.buttons[2].rect, 12), 3) << "disabled glyph";
        EXPECT_EQ(canvas.Count(t.WindowText, bar.buttons[2].rect, 40), 0);
        const RECT& b0r = bar.buttons[0].rect;
        EXPECT_EQ(canvas.Pixel(b0r.left, b0r.top), t.WindowBack) << "rounded corner";
        // Button 0 is still hot here, so this shows that pressed wins over hover.
        bar.pressed = 0;
        bar.Paint(canvas.dc, canvas.Rect());
        EXPECT_EQ(edge(0), t.PressedBack);
        // A disabled button under the mouse shows no hover.
        bar.pressed = -1;
        bar.hot = 2;
        bar.Paint(canvas.dc, canvas.Rect());
        EXPECT_EQ(edge(2), t.WindowBack);
        // Hot and pressed were set by hand, so they are put back by hand for the next theme's
        // checks at rest.
        bar.hot = -1;
        // Pictures are written only when the environment variable names a folder.
        if (const char* dir = getenv("ORVANE_SHOT_DIR")) canvas.SaveBmp(ToWide(dir) + L"\\toolbar-" + name + L".bmp");
    }
}

// Buttons that do not fit the bar's width go, with every one after them, into the chevron button at the
// bar's end, whose menu names them in order (greyed when disabled, checked when checked); no button is
// drawn cut, and the row never ends in a separator. Screen readers find the chevron button last.
TEST_F(ToolBarTest, ButtonsThatDoNotFitGoIntoTheChevronMenu) {
    bar.SetCommands(ToolBarIds(UiMode::Expert));
    // Wide enough for everything, so that the right edge of the last button can be measured with
    // nothing hidden.
    MoveWindow(bar.hwnd, 0, 0, 4000, bar.Height(), TRUE);
    ASSERT_FALSE(bar.Overflowing());
    const int natural = bar.buttons.back().rect.right;
    int commands = 0;
    for (const ToolBar::Button& b : bar.buttons)
        if (b.id != 0) ++commands;
    // One disabled and one checked button, so that the greyed and checked marks in the menu have
    // something to show once these two are hidden.
    bar.SetEnabled(cmd::ViewHex, false);
    bar.SetState(cmd::ViewWordWrap, true, true);

    // The first two widths pin the limit: two pixels beyond the last button still fit, one does
    // not. If natural were 500, then 502 would show all and 501 would overflow. The last, 30, is
    // narrower than a single button at 96 dpi.
    for (int width : {natural + 2, natural + 1, natural - 20, 700, 300, 100, 30}) {
        SCOPED_TRACE(width);
        MoveWindow(bar.hwnd, 0, 0, width, bar.Height(), TRUE);
        Canvas canvas(width, bar.Height());
        bar.Paint(canvas.dc, canvas.Rect());
        if (width >= natural + 2) {
            EXPECT_FALSE(bar.Overflowing());
            EXPECT_EQ(bar.Count(), commands);
            continue;
        }
        ASSERT_TRUE(bar.Overflowing());
        EXPECT_LE(bar.chevron.right, width);
        // A hidden button is marked by an empty rectangle, so the first empty one gives the number
        // shown.
        size_t shown = 0;
        while (shown < bar.buttons.size() && !IsRectEmpty(&bar.buttons[shown].rect)) ++shown;
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            const RECT& r = bar.buttons[i].rect;
            if (i < shown) {
                EXPECT_LT(r.right, bar.chevron.left) << i << " is whole, left of the chevron";
            } else {
                EXPECT_TRUE(IsRectEmpty(&r)) << i << " follows a hidden button";
            }
        }
        // In a very narrow bar no button may be left, and shown - 1 would then wrap round.
        if (shown > 0) {
            EXPECT_NE(bar.buttons[shown - 1].id, 0) << "a separator ends the row";
        }

        // The menu: every hidden button by its name, in order, separators only between groups.
        HMENU menu = bar.BuildOverflowMenu();
        std::vector<std::wstring> names;
        // Starts as true so that a separator at the very top counts as doubled. An empty menu
        // leaves it true and fails the trailing check as well.
        bool lastSeparator = true;
        for (const menutest::Item& item : menutest::Items(menu)) {
            EXPECT_FALSE(item.separator && lastSeparator) << "leading or doubled separator";
            lastSeparator = item.separator;
            if (item.separator) continue;
            ASSERT_GT(item.id, 0);
            // Menu ids are the button index plus one: id 1 stands for buttons[0]. That is why the
            // id must be above 0 before it is used here.
            const ToolBar::Button& b = bar.buttons[item.id - 1];
            EXPECT_TRUE(IsRectEmpty(&b.rect));
            names.push_back(item.text);
            // The tab sets the shortcut apart in a column of its own; without a shortcut there is
            // no tab.
            EXPECT_EQ(item.text, b.shortcut.empty() ? b.label : b.label + L"\t" + b.shortcut);
            EXPECT_EQ((item.state & MFS_GRAYED) != 0, !b.enabled) << ToUtf8(item.text);
            EXPECT_EQ((item.state & MFS_CHECKED) != 0, b.checked) << ToUtf8(item.text);
        }
        EXPECT_FALSE(lastSeparator) << "trailing separator";
        // BuildOverflowMenu leaves the menu to its caller, so each round destroys its own.
        DestroyMenu(menu);
        int hidden = 0;
        for (size_t i = shown; i < bar.buttons.size(); ++i)
            if (bar.buttons[i].id != 0) ++hidden;
        EXPECT_EQ(static_cast<int>(names.size()), hidden);
        // Matches the start of the text only, as a shortcut may follow the name.
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::wstring& n) { return n.rfind(L"Command Palette", 0) == 0; }))
            << "the last button is always in the menu";

        // Nothing is painted beyond the chevron but the chevron itself; a hidden button is never hot.
        const COLORREF back = CurrentTheme().WindowBack;
        // The number of background pixels must equal the whole area, so a single stray pixel
        // fails. A strip 6 wide in a bar 34 high needs 204.
        EXPECT_EQ(canvas.Count(back, RECT{bar.chevron.right, 0, width, bar.Height()}),
                  (width - bar.chevron.right) * bar.Height());
        for (int x = 0; x < width; x += 3) {
            const int hit = bar.HitTest(POINT{x, bar.Height() / 2});
            // The cast keeps the comparison signed. A negative result compared with a size_t would
            // turn into a huge number and fail.
            EXPECT_TRUE(hit < static_cast<int>(shown)) << x;
        }
        access::Items& items = bar;
        // Hidden buttons stay in the list, marked invisible, and the chevron adds one more child
        // at index commands.
        ASSERT_EQ(items.Count(), commands + 1);
        const access::Item more = items.Item(commands);
        EXPECT_EQ(more.name, L"More buttons");
        EXPECT_TRUE(EqualRect(&more.location, &bar.chevron));
        EXPECT_NE(items.Item(commands - 1).state & STATE_SYSTEM_INVISIBLE, 0) << "the last button is hidden";
    }
}

// A click on the chevron button drops its menu down; the chosen button's command goes to the parent.
TEST_F(ToolBarTest, ChoosingFromTheChevronMenuPostsTheCommand) {
    bar.SetCommands(ToolBarIds(UiMode::Expert));
    MoveWindow(bar.hwnd, 0, 0, 200, bar.Height(), TRUE);
    ASSERT_TRUE(bar.Overflowing());
    // Finds the first hidden button that is not a separator, since the menu drops leading
    // separators. The loop has no bound of its own and relies on the overflow asserted above.
    size_t first = 0;
    while (!IsRectEmpty(&bar.buttons[first].rect) || bar.buttons[first].id == 0) ++first;
    // While the menu is open, Down and Enter choose its first entry.
    SetTimer(bar.hwnd, 77, 100, [](HWND window, UINT, UINT_PTR id, DWORD) {
        // A timer repeats until it is killed, and would otherwise post the two keys again every
        // 100 ms.
        KillTimer(window, id);
        PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    });
    const RECT& c = bar.chevron;
    SendMessageW(bar.hwnd, WM_MOUSEMOVE, 0, At((c.left + c.right) / 2, (c.top + c.bottom) / 2));
    EXPECT_EQ(bar.hot, ToolBar::kChevron);
    // The press alone opens the menu; no release is sent.
    SendMessageW(bar.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At((c.left + c.right) / 2, (c.top + c.bottom) / 2));
    Pump();
    EXPECT_EQ(host.commands, std::vector<int>{bar.buttons[first].id});
}
