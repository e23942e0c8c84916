/*
 * Checks the helpers that build a dialog's template, font, size and place, by running them on real
 * windows and reading the result back from the system. A Static window mostly plays the dialog,
 * since the helpers take a plain window handle, and only one test has the system build a real
 * dialog box from the template words. Expected pixel sizes are read from the system or the window
 * where they depend on font, frame or DPI. Fonts have to outlive the windows that use them, so
 * most tests destroy the window first and delete the fonts last.
 */
#include "dialogs/DialogTemplate.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "base/Text.h"
#include "shell/CommonControls6.h"

namespace {

// TRUE for WM_INITDIALOG lets the system set the first focus; FALSE for other messages hands them
// to the dialog manager's default handling.
INT_PTR CALLBACK EmptyProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The structure starts zeroed, so a handle that GetObjectW cannot read gives an empty name instead
// of stray memory.
std::wstring FaceOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    return lf.lfFaceName;
}

}  // namespace

TEST(DialogTemplate, WordsOfTheTemplate) {
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    std::vector<WORD> t = dialogs::MakeTemplate(style);
    // The extended template header as 16-bit words: version 1 and signature 0xFFFF, help id,
    // extended style, style with its low word first, no controls, position 0,0 and size 100 by 60,
    // no menu, class or title, then 9 points, weight 400 and a word for italic and character set.
    const WORD head[] = {1, 0xFFFF, 0, 0, 0, 0, LOWORD(style), HIWORD(style), 0, 0, 0, 100, 60, 0, 0, 0, 9, 400, 0};
    // 19 header words plus 9 for the face name make 28. A shorter vector has to stop the test
    // here, because the loop and the string read below would run past its end.
    ASSERT_EQ(t.size(), std::size(head) + 9);  // "Segoe UI" and its NUL
    for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(t[i], head[i]) << i;
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(t.data() + std::size(head))), L"Segoe UI");
}

TEST(DialogTemplate, TheSystemMakesADialogOfIt) {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    std::vector<WORD> t = dialogs::MakeTemplate(style);
    // The system tells the extended form from the plain one by the signature word, so the cast to
    // the plain type is enough. Without WS_VISIBLE the dialog stays hidden.
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                             nullptr, EmptyProc, 0);
    ASSERT_NE(dialog, nullptr);
    // WS_CAPTION is made of two bits, so the masked value is compared whole; a test for non-zero
    // would pass with just one of them set.
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(GetWindow(dialog, GW_CHILD), nullptr);
    // This font was made by the dialog manager because of DS_SETFONT and belongs to the dialog, so
    // it is not deleted here.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FaceOf(font), L"Segoe UI");
    RECT units{0, 0, 100, 60}, client;
    // Turns the template's 100 by 60 dialog units into pixels with the dialog's own font, so the
    // client size can be compared without fixed pixel numbers.
    MapDialogRect(dialog, &units);
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    DestroyWindow(dialog);
}

TEST(DialogTemplate, RefreshFontSwapsTheDialogsOwnFontOnly) {
    HWND dialog = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HFONT font = CreateUiFont(96, 0, false);
    // Stands for a font that one control has for itself; its handle differs from the dialog's, and
    // that is what RefreshFont has to tell apart.
    HFONT other = CreateUiFont(96, 4, true);
    HWND a = CreateWindowExW(0, L"Button", L"a", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"Edit", L"b", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    HWND c = CreateWindowExW(0, L"Static", L"c", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    // A child of c and not of the dialog, given the dialog's font below, to show how deep
    // RefreshFont goes.
    HWND grandchild = CreateWindowExW(0, L"Static", L"d", WS_CHILD, 0, 0, 5, 5, c, nullptr, nullptr, nullptr);
    for (HWND w : {a, b, grandchild}) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(other), FALSE);

    // RefreshFont replaces the handle it is given, so it works on a copy and `font` keeps the old
    // value for the comparisons.
    HFONT held = font;
    dialogs::RefreshFont(dialog, held, 144);
    ASSERT_NE(held, font);
    // GetObjectType gives 0 for a handle that names no live object. From here on `font` is only a
    // number to compare with.
    EXPECT_EQ(GetObjectType(font), 0u);  // the old font is gone
    for (HWND w : {a, b}) EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(held));
    // c did not hold the old font, so it keeps its own: a child is changed by the font it holds,
    // not by its class.
    EXPECT_EQ(SendMessageW(c, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(other));
    // The message font depends on the system's settings, so the expected height is asked for at
    // 144 DPI and not written as a number.
    LOGFONTW fresh{}, at144 = MessageFont(144);
    GetObjectW(held, sizeof(fresh), &fresh);
    EXPECT_EQ(fresh.lfHeight, at144.lfHeight);
    EXPECT_EQ(GetObjectType(other), static_cast<DWORD>(OBJ_FONT));  // the separate font is not touched

    // Once more: the font of the first change goes, the one of the second stays in use.
    HFONT first = held;
    dialogs::RefreshFont(dialog, held, 96);
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(GetObjectType(held), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(SendMessageW(a, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(held));
    EXPECT_EQ(SendMessageW(c, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(other));
    // The grandchild is not visited: it still names the first font it was given.
    EXPECT_EQ(SendMessageW(grandchild, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    // Controls do not own a font set with WM_SETFONT, so the last held font and the separate one
    // are deleted here. The two earlier ones were already deleted by RefreshFont.
    DestroyWindow(dialog);
    DeleteObject(held);
    DeleteObject(other);
}

// With a null old font the same matching rule picks the children whose WM_GETFONT answer is null,
// here the button, while the edit box already has a font.
TEST(DialogTemplate, RefreshFontWithoutAnOldFontGivesItToChildrenWithoutOne) {
    HWND dialog = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HFONT mono = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, L"Consolas");
    HWND text = CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExW(0, L"Button", L"b", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(mono), FALSE);
    HFONT font = nullptr;
    dialogs::RefreshFont(dialog, font, 96);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(SendMessageW(button, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    EXPECT_EQ(SendMessageW(text, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(mono));
    DestroyWindow(dialog);
    DeleteObject(font);
    DeleteObject(mono);
}

TEST(DialogTemplate, TheWindowSizeForAClientSizeGivesThatClientSize) {
    struct Case {
        DWORD style;
        DWORD exStyle;
    } cases[] = {
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME},
        {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0},
        {WS_POPUP, 0},
    };
    for (const Case& c : cases) {
        HWND window = CreateWindowExW(c.exStyle, L"Static", L"", c.style, 10, 10, 300, 200, nullptr, nullptr, nullptr,
                                      nullptr);
        // The window starts at 300 by 200, so a client area of 412 by 233 can only come from the
        // computed outer size. A popup without a frame needs no extra; the framed ones need their
        // borders added.
        const SIZE outer = dialogs::WindowSizeForClient(window, SIZE{412, 233});
        SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 412) << std::hex << c.style;
        EXPECT_EQ(client.bottom, 233) << std::hex << c.style;
        DestroyWindow(window);
    }
}

TEST(DialogTemplate, ApplyDpiRectTakesTheClientSizeOrElseTheSuggestedRectangle) {
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 10, 10, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    // Written as position plus size: a 700 by 500 window at 50,60. The size differs from both the
    // starting size and the client size in the table, so the checks can tell which one was used.
    const RECT suggested{50, 60, 50 + 700, 60 + 500};
    struct Case {
        SIZE client;
        // True when either side of the client size is zero or negative; both sides have to be
        // positive for it to count.
        bool suggestedSize;
    } cases[] = {{{400, 250}, false}, {{0, 0}, true}, {{0, 250}, true}, {{400, 0}, true}, {{-5, 250}, true}};
    for (const Case& c : cases) {
        // Puts the starting place and size back, so that a case cannot pass on what the previous
        // one left.
        SetWindowPos(window, nullptr, 10, 10, 300, 200, SWP_NOZORDER);
        EXPECT_EQ(dialogs::ApplyDpiRect(window, suggested, c.client), TRUE);
        RECT w{}, client{};
        GetWindowRect(window, &w);
        GetClientRect(window, &client);
        // The position comes from the suggested rectangle in both branches; only the size depends
        // on the case.
        EXPECT_EQ(w.left, 50) << c.client.cx << "x" << c.client.cy;
        EXPECT_EQ(w.top, 60);
        if (c.suggestedSize) {
            EXPECT_EQ(w.right, suggested.right) << c.client.cx << "x" << c.client.cy;
            EXPECT_EQ(w.bottom, suggested.bottom) << c.client.cx << "x" << c.client.cy;
        } else {
            EXPECT_EQ(client.right, c.client.cx);
            EXPECT_EQ(client.bottom, c.client.cy);
        }
    }
    DestroyWindow(window);
}

// The combo boxes of the common controls, version 6, as the program's manifest asks for: only they
// keep a minimum-visible count.
bool CommonControls6() {
    // A local static, so the activation runs once and later calls get the first answer.
    static const bool active = testsupport::UseCommonControls6();
    return active;
}

// The rows a drop height leaves room for, given the combo box's item and closed heights.
int RowsOf(HWND combo, int height) {
    RECT closed{};
    GetWindowRect(combo, &closed);
    const int item = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Undoes the height calculation: takes off the closed box and two border widths, then divides
    // by the row height. The division drops a partial row, so a height just short of three rows
    // counts as two.
    return (height - (closed.bottom - closed.top) - 2 * GetSystemMetricsForDpi(SM_CYBORDER, 96)) / item;
}

TEST(DialogTemplate, TheDropHeightShowsTheVisibleRowsOrEveryItem) {
    ASSERT_TRUE(CommonControls6());
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        int items;
        int minVisible;  // -1 leaves the control's own
        int rows;
    } cases[] = {{0, 5, 1}, {3, 0, 1}, {3, 1, 1}, {12, 5, 5}, {3, 5, 3}, {5, 5, 5}};
    // The expected rows are the smaller of the item count and the minimum-visible count, but at
    // least one: 12 items with 5 give 5, 3 with 5 give 3, and 0 with 5 give 1.
    for (const Case& c : cases) {
        HWND combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 10, 10, 150, 200, parent, nullptr,
                                     nullptr, nullptr);
        for (int i = 0; i < c.items; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
        SendMessageW(combo, CB_SETMINVISIBLE, static_cast<WPARAM>(c.minVisible), 0);
        const LRESULT visible = SendMessageW(combo, CB_GETMINVISIBLE, 0, 0);
        // Without a kept count the expected rows mean nothing, so the test is skipped and not
        // failed. The first case already asks for 5, which settles it at once.
        if (c.minVisible > 1 && visible != c.minVisible) {
            DestroyWindow(combo);
            GTEST_SKIP() << "this combo box keeps no minimum-visible count";
        }
        EXPECT_EQ(RowsOf(combo, dialogs::ComboDropHeight(combo, 96)), c.rows) << c.items << " items, " << c.minVisible;
        DestroyWindow(combo);
    }
    DestroyWindow(parent);
}

TEST(DialogTemplate, FitComboDropLeavesAComboBoxWithoutWidthAlone) {
    ASSERT_TRUE(CommonControls6());
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    for (int width : {150, 0}) {
        HWND combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 10, 20, width, 300, parent,
                                     nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
        RECT before{}, dropped{}, after{};
        SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&before));
        dialogs::FitComboDrop(combo);
        SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        GetWindowRect(combo, &after);
        // Changes both corners from screen to parent coordinates, so they can be compared with the
        // 10,20 the box was created at.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&after), 2);
        // The dropped rectangle; Wine's combo box leaves the closed part out of it.
        const int closed = after.bottom - after.top;
        // Adds the closed part only while the sum stays within the computed drop height. With 20
        // closed and 70 computed, a reported 50 becomes 70, while 70 stays as it is because 90
        // would be too much.
        auto whole = [&](const RECT& r) {
            const int height = r.bottom - r.top;
            return height + closed <= dialogs::ComboDropHeight(combo, 96) ? height + closed : height;
        };
        if (width == 0) {
            EXPECT_EQ(dropped.bottom - dropped.top, before.bottom - before.top);
        } else {
            EXPECT_EQ(RowsOf(combo, whole(dropped)), 3);
            EXPECT_EQ(after.left, 10);
            EXPECT_EQ(after.top, 20);
            EXPECT_EQ(after.right - after.left, 150);
        }
        DestroyWindow(combo);
    }
    DestroyWindow(parent);
}

TEST(DialogTemplate, DialogDpiBehaviourIsLookedUpAtRunTime) {
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Wine has no such call: the answer is false, and nothing breaks.
    bool present = GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior") != nullptr;
    if (!present) {
        EXPECT_FALSE(dialogs::SetDialogDpiChangeBehaviorIfPresent(window, DDC_DISABLE_ALL, DDC_DISABLE_ALL));
    }
    DestroyWindow(window);
}

// A control is made visible, with its id and the font, and with the extended style asked for.
TEST(DialogTemplate, CreateControlGivesTheIdTheFontAndTheStyles) {
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HFONT font = CreateUiFont(96, 0, false);
    HWND edit = CreateControl(parent, L"Edit", L"text", WS_TABSTOP | ES_AUTOHSCROLL, 4102, font, WS_EX_CLIENTEDGE);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), parent);
    EXPECT_EQ(GetDlgCtrlID(edit), 4102);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), font);
    const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
    // WS_CHILD and WS_VISIBLE were not passed in, so CreateControl adds them. The style bit is
    // read because IsWindowVisible would also depend on the hidden parent.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    wchar_t text[16] = {};
    GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"text");
    // A class that does not exist makes nothing.
    EXPECT_EQ(CreateControl(parent, L"NoSuchClassHere", L"", 0, 1, font), nullptr);
    DestroyWindow(parent);
    DeleteObject(font);
}

TEST(DialogTemplate, PlaceDialogOverASmallOwner) {
    HWND owner = CreateWindowExW(0, L"Static", L"", WS_POPUP, 300, 200, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, L"Static", L"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 10,
                                  10, nullptr, nullptr, nullptr, nullptr);
    // The client area is asked for, so the outer width is above 600. Centring on an owner 200 wide
    // therefore gives a negative offset and a left edge before 300.
    PlaceDialog(dialog, owner, 600, 400, 96);
    RECT w, c;
    GetWindowRect(dialog, &w);
    GetClientRect(dialog, &c);
    EXPECT_EQ(c.right, 600);
    EXPECT_EQ(c.bottom, 400);
    EXPECT_EQ(w.top, 200);  // taller than the owner: its top
    EXPECT_EQ(w.left, 300 + (200 - (w.right - w.left)) / 2);
    EXPECT_LT(w.left, 300);
    // A little shorter than the owner: still a third of a positive gap (which truncates).
    SetWindowPos(owner, nullptr, 300, 200, 800, (w.bottom - w.top) + 5, SWP_NOZORDER);
    PlaceDialog(dialog, owner, 600, 400, 96);
    RECT w2;
    GetWindowRect(dialog, &w2);
    // The gap is 5 pixels and a third of it truncates to 1, so the top is 200 + 1.
    EXPECT_EQ(w2.top, 201);
    EXPECT_EQ(w2.left, 300 + (800 - (w2.right - w2.left)) / 2);
    DestroyWindow(dialog);
    DestroyWindow(owner);
}
