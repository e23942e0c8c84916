/*
 * Builds an empty dialog template in memory and gives live dialog windows their controls, frame
 * size, fonts and theme. The template only describes the window; CreateControl then adds children
 * of zero size for the dialog's layout to place, and PlaceDialog sizes the frame and themes the
 * children that exist by then. The remaining functions recompute fonts, combo box heights and
 * window sizes for a DPI, reading a DPI of 0 as 96. Nothing is kept between calls except the
 * looked-up address of one user32 function.
 */
#include "dialogs/DialogTemplate.h"

#include <commctrl.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"

namespace dialogs {

namespace {

// The low word goes first, as a little-endian DWORD lies in memory: 0x80C80000 is pushed as
// 0x0000, then 0x80C8.
void PushDword(std::vector<WORD>& out, DWORD value) {
    out.push_back(LOWORD(value));
    out.push_back(HIWORD(value));
}

// The closing zero is part of the field, so an empty string still takes one word. The text must
// not be null.
void PushString(std::vector<WORD>& out, const wchar_t* text) {
    for (; *text; ++text) out.push_back(static_cast<WORD>(*text));
    out.push_back(0);
}

UINT DpiOrDefault(UINT dpi) { return dpi ? dpi : 96; }

}  // namespace

std::vector<WORD> MakeTemplate(DWORD style, DWORD exStyle) {
    // The layout of DLGTEMPLATEEX: every field is a WORD or a pair of them, so the vector keeps the
    // WORD alignment the system asks for.
    std::vector<WORD> t;
    t.push_back(1);       // dlgVer
    t.push_back(0xFFFF);  // signature of the extended form
    PushDword(t, 0);      // helpID
    PushDword(t, exStyle);
    PushDword(t, style);  // style
    // With a count of zero no item records follow, so the template ends with the font name.
    t.push_back(0);       // cDlgItems
    t.push_back(0);       // x
    t.push_back(0);       // y
    t.push_back(100);     // cx
    t.push_back(60);      // cy
    t.push_back(0);       // no menu
    t.push_back(0);       // the standard dialog class
    t.push_back(0);       // empty title
    // The system reads the font fields from here on only when the style includes DS_SETFONT; their
    // order is fixed.
    t.push_back(9);       // point size
    t.push_back(400);     // weight
    t.push_back(0);       // italic and character set, a byte each
    PushString(t, L"Segoe UI");
    return t;
}

void RefreshFont(HWND dialog, HFONT& font, UINT dpi) {
    HFONT old = font;
    HFONT fresh = CreateUiFont(DpiOrDefault(dpi), 0, false);
    if (!fresh) return;  // keep the old font rather than leave the controls without one
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Comparing with the old handle is what spares controls with their own font. When `font`
        // starts out null, the match is with children that report no font.
        if (reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)) == old)
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fresh), FALSE);
    }
    font = fresh;
    // Deleted last, because until the loop has finished the children still draw with it.
    if (old) DeleteObject(old);
}

int ComboDropHeight(HWND combo, UINT dpi) {
    const auto visible = static_cast<int>(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0));
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // A minimum of 30 and 4 items give 4 rows; an empty list still gets 1.
    const int rows = std::max(1, std::min(visible, count));
    const auto itemHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    RECT closed{};
    GetWindowRect(combo, &closed);
    // With a border of 1, 4 rows of 15 and a closed height of 23 this is 2 + 60 + 23 = 85.
    return 2 * GetSystemMetricsForDpi(SM_CYBORDER, DpiOrDefault(dpi)) + rows * itemHeight +
           static_cast<int>(closed.bottom - closed.top);
}

void FitComboDrop(HWND combo) {
    RECT r{};
    GetWindowRect(combo, &r);
    if (r.right - r.left == 0) return;
    SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, ComboDropHeight(combo, GetDpiForWindow(combo)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE WindowSizeForClient(HWND window, SIZE client) {
    RECT r{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)),
                             DpiOrDefault(GetDpiForWindow(window)));
    // The adjusted rectangle usually starts at negative coordinates, so the size has to be taken
    // as differences.
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BOOL ApplyDpiRect(HWND window, const RECT& suggested, SIZE client) {
    SIZE size{suggested.right - suggested.left, suggested.bottom - suggested.top};
    if (client.cx > 0 && client.cy > 0) size = WindowSizeForClient(window, client);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return TRUE;
}

bool SetDialogDpiChangeBehaviorIfPresent(HWND dialog, int mask, int values) {
    using Fn = BOOL(WINAPI*)(HWND, int, int);
    // Looked up on the first call and kept, including a null result.
    static const Fn fn = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, "SetDialogDpiChangeBehavior")))
                      : nullptr;
    }();
    return fn && fn(dialog, mask, values);
}

}  // namespace dialogs

HWND CreateControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id, HFONT font,
                   DWORD exStyle) {
    HWND control = CreateWindowExW(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void PlaceDialog(HWND dialog, HWND owner, int clientWidth, int clientHeight, UINT dpi) {
    RECT frame{0, 0, clientWidth, clientHeight};
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi ? dpi : 96);
    int ww = frame.right - frame.left;
    int wh = frame.bottom - frame.top;

    RECT o{};
    // Without a usable owner rectangle the work area of the primary monitor takes its place.
    if (!owner || !GetWindowRect(owner, &o)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &o, 0);
    int ow = o.right - o.left;
    int oh = o.bottom - o.top;
    int x = o.left + (ow - ww) / 2;
    // An owner 900 high and a window 600 high give d = 100, leaving twice as much room below as
    // above.
    int d = (oh - wh) / 3;
    int y = d > 0 ? o.top + d : o.top;
    SetWindowPos(dialog, nullptr, x, y, ww, wh, SWP_NOZORDER | SWP_NOACTIVATE);

    bool dark = CurrentTheme().dark;  // resolves the theme when none is yet
    SetDarkTitleBar(dialog, dark);
    // This reaches only the controls that exist now, so create them before calling PlaceDialog.
    EnumChildWindows(dialog, ThemeChildProc, dark ? 1 : 0);
}
