#include "dialogs/DialogTemplate.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"

namespace {

INT_PTR CALLBACK EmptyProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::wstring FaceOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    return lf.lfFaceName;
}

}  // namespace

TEST(DialogTemplate, WordsOfTheTemplate) {
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    std::vector<WORD> t = dialogs::MakeTemplate(style);
    const WORD head[] = {1, 0xFFFF, 0, 0, 0, 0, LOWORD(style), HIWORD(style), 0, 0, 0, 100, 60, 0, 0, 0, 9, 400,
                         DEFAULT_CHARSET << 8};
    ASSERT_EQ(t.size(), std::size(head) + 9);  // "Segoe UI" and its NUL
    for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(t[i], head[i]) << i;
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(t.data() + std::size(head))), L"Segoe UI");

    // Without a font style the template ends after the title, as the system reads it.
    EXPECT_EQ(dialogs::MakeTemplate(WS_POPUP).size(), 16u);
}

TEST(DialogTemplate, TheSystemMakesADialogOfIt) {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    std::vector<WORD> t = dialogs::MakeTemplate(style);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                             nullptr, EmptyProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(GetWindow(dialog, GW_CHILD), nullptr);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FaceOf(font), L"Segoe UI");
    RECT units{0, 0, 100, 60}, client;
    MapDialogRect(dialog, &units);
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    DestroyWindow(dialog);
}

TEST(DialogTemplate, RefreshFontSwapsTheDialogsOwnFontOnly) {
    HWND dialog = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HFONT font = CreateUiFont(96, 0, false);
    HFONT other = CreateUiFont(96, 4, true);
    HWND a = CreateWindowExW(0, L"Button", L"a", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"Edit", L"b", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    HWND c = CreateWindowExW(0, L"Static", L"c", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    HWND grandchild = CreateWindowExW(0, L"Static", L"d", WS_CHILD, 0, 0, 5, 5, c, nullptr, nullptr, nullptr);
    for (HWND w : {a, b, grandchild}) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(other), FALSE);

    HFONT held = font;
    dialogs::RefreshFont(dialog, held, 144);
    ASSERT_NE(held, font);
    EXPECT_EQ(GetObjectType(font), 0u);  // the old font is gone
    for (HWND w : {a, b}) EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(held));
    EXPECT_EQ(SendMessageW(c, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(other));
    LOGFONTW fresh{}, at144 = MessageFont(144);
    GetObjectW(held, sizeof(fresh), &fresh);
    EXPECT_EQ(fresh.lfHeight, at144.lfHeight);
    DestroyWindow(dialog);
    DeleteObject(held);
    DeleteObject(other);
}

TEST(DialogTemplate, ApplyDpiRect) {
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 10, 10, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    RECT suggested{50, 60, 50 + 700, 60 + 500};
    EXPECT_EQ(dialogs::ApplyDpiRect(window, suggested, SIZE{400, 250}), TRUE);
    RECT w, c;
    GetWindowRect(window, &w);
    GetClientRect(window, &c);
    EXPECT_EQ(w.left, 50);
    EXPECT_EQ(w.top, 60);
    EXPECT_EQ(c.right, 400);
    EXPECT_EQ(c.bottom, 250);

    // Without a client size the suggested rectangle is taken whole.
    suggested = RECT{20, 30, 20 + 640, 30 + 480};
    dialogs::ApplyDpiRect(window, suggested, SIZE{0, 0});
    GetWindowRect(window, &w);
    EXPECT_EQ(w.left, 20);
    EXPECT_EQ(w.top, 30);
    EXPECT_EQ(w.right - w.left, 640);
    EXPECT_EQ(w.bottom - w.top, 480);
    DestroyWindow(window);
}

TEST(DialogTemplate, DialogDpiBehaviourIsLookedUpAtRunTime) {
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Wine has no such call: the answer is false, and nothing breaks.
    bool present = GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior") != nullptr;
    if (!present) EXPECT_FALSE(dialogs::SetDialogDpiChangeBehaviorIfPresent(window, DDC_DISABLE_ALL, DDC_DISABLE_ALL));
    DestroyWindow(window);
}
