#include "dialogs/DialogTemplate.h"

#include <cwchar>

#include "base/Text.h"

namespace dialogs {

namespace {

void PushDword(std::vector<WORD>& out, DWORD value) {
    out.push_back(LOWORD(value));
    out.push_back(HIWORD(value));
}

void PushString(std::vector<WORD>& out, const wchar_t* text) {
    for (; *text; ++text) out.push_back(static_cast<WORD>(*text));
    out.push_back(0);
}

}  // namespace

std::vector<WORD> MakeTemplate(DWORD style) {
    // The layout of DLGTEMPLATEEX: every field is a WORD or a pair of them, so the vector keeps the
    // WORD alignment the system asks for.
    std::vector<WORD> t;
    t.push_back(1);       // dlgVer
    t.push_back(0xFFFF);  // signature of the extended form
    PushDword(t, 0);      // helpID
    PushDword(t, 0);      // exStyle
    PushDword(t, style);  // style
    t.push_back(0);       // cDlgItems
    t.push_back(0);       // x
    t.push_back(0);       // y
    t.push_back(100);     // cx
    t.push_back(60);      // cy
    t.push_back(0);       // no menu
    t.push_back(0);       // the standard dialog class
    t.push_back(0);       // empty title
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        t.push_back(9);    // point size
        t.push_back(400);  // weight
        t.push_back(static_cast<WORD>(DEFAULT_CHARSET << 8));  // italic 0 (low byte), character set
        PushString(t, L"Segoe UI");
    }
    return t;
}

void RefreshFont(HWND dialog, HFONT& font, UINT dpi) {
    HFONT old = font;
    HFONT fresh = CreateUiFont(dpi ? dpi : 96, 0, false);
    if (!fresh) return;  // keep the old font rather than leave the controls without one
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)) == old)
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fresh), TRUE);
    }
    if (old) DeleteObject(old);
    font = fresh;
}

BOOL ApplyDpiRect(HWND window, const RECT& suggested, SIZE client) {
    int width = suggested.right - suggested.left;
    int height = suggested.bottom - suggested.top;
    if (client.cx > 0 && client.cy > 0) {
        UINT dpi = GetDpiForWindow(window);
        if (!dpi) dpi = 96;
        RECT r{0, 0, client.cx, client.cy};
        DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
        if (AdjustWindowRectExForDpi(&r, style, FALSE, exStyle, dpi)) {
            width = r.right - r.left;
            height = r.bottom - r.top;
        }
    }
    SetWindowPos(window, nullptr, suggested.left, suggested.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return TRUE;
}

bool SetDialogDpiChangeBehaviorIfPresent(HWND dialog, int mask, int values) {
    using Fn = BOOL(WINAPI*)(HWND, int, int);
    static const Fn fn = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<Fn>(GetProcAddress(user32, "SetDialogDpiChangeBehavior")) : nullptr;
    }();
    return fn && fn(dialog, mask, values);
}

}  // namespace dialogs
