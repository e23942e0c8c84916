/*
 * Keeps one process-wide state: the system calls, whether dark rendering is supported, the dark
 * flag and two brushes. InitDarkMode fills the calls; until then support is false and the
 * undocumented ones are skipped. ApplyAppDarkMode sets the flag that DarkButtonProc and
 * DarkCtlColor read at each message, so a control subclassed once follows later switches.
 * ThemeControl gives a control a system theme name or DarkButtonProc, which paints through
 * PaintDarkButton. DarkMenuBarMessage goes by the current theme instead: it takes the frame
 * messages when that theme is dark, and the menu-bar messages in both modes.
 */
#include "base/DarkMode.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <cstddef>
#include <cwchar>

#include "base/Theme.h"

namespace {

struct DarkState {
    DarkModeApi api;
    // Derived from api by ComputeSupported and set again whenever api is replaced: the
    // undocumented calls are made on its word, without a null check.
    bool supported = false;
    bool on = false;
    // Owned handles. RefreshThemeBrushes deletes the old pair, so a brush fetched earlier must not
    // be kept across a refresh.
    HBRUSH windowBrush = nullptr;
    HBRUSH inputBrush = nullptr;
};

DarkState& State() {
    static DarkState state;
    return state;
}

// Fills only null members, so a replacement set through SetDarkModeApi stays. Users call it before
// the system calls because they may run before InitDarkMode.
void FillSystemCalls(DarkModeApi& api) {
    if (!api.setWindowTheme) api.setWindowTheme = &SetWindowTheme;
    if (!api.dwmSetWindowAttribute) api.dwmSetWindowAttribute = &DwmSetWindowAttribute;
}

// refreshPolicy is left out because it is optional; ApplyAppDarkMode tests it separately.
bool ComputeSupported(const DarkModeApi& api) {
    return api.setPreferredAppMode && api.allowDarkModeForWindow && api.flushMenuThemes && api.buildNumber > 18361;
}

// Does nothing without support, so the theming functions call it unconditionally, before they set
// a theme name.
void AllowDark(HWND window, bool dark) {
    DarkState& s = State();
    if (s.supported) s.api.allowDarkModeForWindow(window, dark ? TRUE : FALSE);
}

void ApplyWindowTheme(HWND window, const wchar_t* name) {
    FillSystemCalls(State().api);
    State().api.setWindowTheme(window, name, nullptr);
}

int DpiOfWindow(HWND window) {
    UINT dpi = GetDpiForWindow(window);
    // GetDpiForWindow gives 0 for an invalid window; 96 then means unscaled sizes.
    return dpi ? static_cast<int>(dpi) : 96;
}

// The undocumented records of the menu-bar messages (64-bit layouts).
struct MenuBarRecord {
    HMENU menu;
    HDC dc;
    DWORD flags;
};
struct MenuBarItem {
    int position;
};
// The lParam of kMenuBarDrawItem is cast to this, so the order and types of the members must match
// what the system sends.
struct MenuBarDrawItem {
    DRAWITEMSTRUCT draw;
    MenuBarRecord bar;
    MenuBarItem item;
};
struct MenuBarMeasureItem {
    MEASUREITEMSTRUCT measure;
    MenuBarRecord bar;
    MenuBarItem item;
};
#ifdef _WIN64
// The offsets follow from 8-byte handles: the draw part takes 64 bytes, then menu at 64, dc at 72,
// flags at 80 and 4 bytes of padding, which puts position at 88.
static_assert(offsetof(MenuBarDrawItem, draw.itemState) == 16);
static_assert(offsetof(MenuBarDrawItem, draw.rcItem) == 40);
static_assert(offsetof(MenuBarDrawItem, bar.menu) == 64);
static_assert(offsetof(MenuBarDrawItem, bar.dc) == 72);
static_assert(offsetof(MenuBarDrawItem, item.position) == 88);
static_assert(offsetof(MenuBarMeasureItem, measure.itemWidth) == 12);
static_assert(offsetof(MenuBarMeasureItem, bar.menu) == 32);
static_assert(offsetof(MenuBarMeasureItem, item.position) == 56);
#endif

constexpr UINT kMenuBarPaint = 0x91;
constexpr UINT kMenuBarDrawItem = 0x92;
constexpr UINT kMenuBarMeasureItem = 0x94;
// A space and a small down-pointing triangle. The measuring code passes its length as a literal 2,
// so both must change together.
constexpr wchar_t kModeSuffix[] = L" \x25BE";

// Looks the item up by position, not by command id. A failed lookup returns 0, which has no
// MFT_RIGHTJUSTIFY bit, so the item counts as an ordinary one. With a null text only the type is
// asked for.
UINT MenuItemType(HMENU menu, int position, wchar_t* text, UINT textSize) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | (text ? MIIM_STRING : 0);
    info.dwTypeData = text;
    info.cch = textSize;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
        // Leaves an empty label, so the caller never draws stale characters.
        if (text && textSize) text[0] = L'\0';
        return 0;
    }
    return info.fType;
}

void DrawMenuBarItem(HWND window, const MenuBarDrawItem& record) {
    const Theme& t = CurrentTheme();
    wchar_t text[256] = {};
    UINT type = MenuItemType(record.bar.menu, record.item.position, text, 256);
    UINT state = record.draw.itemState;
    bool hot = (state & (ODS_SELECTED | ODS_HOTLIGHT)) != 0;
    bool disabled = (state & (ODS_GRAYED | ODS_DISABLED | ODS_INACTIVE)) != 0;
    HDC dc = record.bar.dc;
    int dpi = DpiOfWindow(window);
    HFONT font = MenuBarFont(dpi);
    // Without a font the DC keeps the one it has, and the end of the function then restores and
    // deletes nothing.
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    if (state & ODS_NOACCEL) format |= DT_HIDEPREFIX;
    RECT item = record.draw.rcItem;

    // DC_BRUSH is a stock object coloured by SetDCBrushColor, so no brush has to be made or
    // deleted here. RoundRect uses the selected brush, FillRect the one passed to it.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    // A right-justified item is drawn as a rounded button in the accent colour. The bar's
    // background goes first, since the button leaves the margin and corners uncovered.
    if (type & MFT_RIGHTJUSTIFY) {
        SetDCBrushColor(dc, t.MenuBarBack);
        FillRect(dc, &item, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        // MulDiv rounds to the nearest: 3 pixels at 96 DPI become 5 at 144 DPI (4.5 rounded up).
        int inset = MulDiv(3, dpi, 96);
        InflateRect(&item, -inset, -inset);
        COLORREF fill = hot ? BlendColor(t.Accent, t.dark ? RGB(255, 255, 255) : RGB(0, 0, 0), 15) : t.Accent;
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
        SetDCBrushColor(dc, fill);
        // The pen takes the fill's colour, so no outline shows.
        SetDCPenColor(dc, fill);
        int height = item.bottom - item.top;
        // Corner ellipses as wide and high as the item make the ends half circles: an item 24 high
        // at 96 DPI shrinks to 18 and gets 18 by 18 corners.
        RoundRect(dc, item.left, item.top, item.right, item.bottom, height, height);
        SelectObject(dc, oldPen);
        SetTextColor(dc, t.AccentText);
        std::wstring label = std::wstring(text) + kModeSuffix;
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &item, format);
    } else {
        SetDCBrushColor(dc, hot ? t.MenuBarHot : t.MenuBarBack);
        FillRect(dc, &item, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        SetTextColor(dc, disabled ? t.DimText : t.MenuBarText);
        DrawTextW(dc, text, -1, &item, format);
    }
    SelectObject(dc, oldBrush);
    SetBkMode(dc, oldMode);
    if (font) {
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a DC.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
}

// The state of a themed check box or radio button (part 3 or 2 of "Button").
int ButtonThemeState(bool checkBox, LRESULT check, LRESULT buttonState, bool enabled) {
    // Radio buttons have no mixed state and go on below. There the CBS_ constants serve both
    // kinds, since the unchecked and checked states have the same numbers (1 to 8) as the RBS_
    // ones.
    if (checkBox && check == BST_INDETERMINATE) return enabled ? CBS_MIXEDNORMAL : CBS_MIXEDDISABLED;
    bool pushed = (buttonState & BST_PUSHED) != 0;
    bool hotState = (buttonState & BST_HOT) != 0;
    if (check == BST_CHECKED) {
        // Pressed wins over hot, and hot over the enabled test.
        if (pushed) return CBS_CHECKEDPRESSED;
        if (hotState) return CBS_CHECKEDHOT;
        return enabled ? CBS_CHECKEDNORMAL : CBS_CHECKEDDISABLED;
    }
    if (pushed) return CBS_UNCHECKEDPRESSED;
    if (hotState) return CBS_UNCHECKEDHOT;
    return enabled ? CBS_UNCHECKEDNORMAL : CBS_UNCHECKEDDISABLED;
}

// Paints the whole client area, background included, so callers need not erase first. The DC may
// belong to someone else, so its font, brush, pen and background mode are put back.
void PaintDarkButton(HWND window, HDC dc) {
    const Theme& t = CurrentTheme();
    RECT c;
    GetClientRect(window, &c);
    // The low four bits of a button's style hold its kind.
    LONG kind = GetWindowLongW(window, GWL_STYLE) & 0xF;
    int dpi = DpiOfWindow(window);
    auto S = [dpi](int v) { return MulDiv(v, dpi, 96); };
    bool enabled = IsWindowEnabled(window) != FALSE;

    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, t.WindowBack);
    FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    // The font belongs to the control or its owner: it is selected here but never deleted. Null
    // means the system font.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    wchar_t text[512] = {};
    int length = GetWindowTextW(window, text, 512);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? t.WindowText : t.DimText);
    LRESULT ui = SendMessageW(window, WM_QUERYUISTATE, 0, 0);

    if (kind == BS_GROUPBOX) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
        SetDCPenColor(dc, t.Border);
        // The hollow brush lets RoundRect draw only the outline; DC_BRUSH returns afterwards for
        // the caption.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        // The frame's top edge runs through the middle of the caption: with text 16 high it lies 8
        // below the top.
        RoundRect(dc, c.left, c.top + size.cy / 2, c.right, c.bottom, S(4), S(4));
        SelectObject(dc, GetStockObject(DC_BRUSH));
        SelectObject(dc, oldPen);
        // Blanks the frame behind the caption with a small gap on both sides. At 96 DPI a text 50
        // wide clears 8 to 62 and is drawn from 10 to 60.
        RECT caption{c.left + S(8), c.top, c.left + S(12) + size.cx, c.top + size.cy};
        SetDCBrushColor(dc, t.WindowBack);
        FillRect(dc, &caption, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        RECT textRect{c.left + S(10), c.top, c.right, c.top + size.cy};
        DrawTextW(dc, text, length, &textRect, DT_SINGLELINE);
    } else {
        bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
        LRESULT check = SendMessageW(window, BM_GETCHECK, 0, 0);
        LRESULT buttonState = SendMessageW(window, BM_GETSTATE, 0, 0);
        int box = S(13);
        // Centres the box vertically: 13 high in a client area of 21 puts it 4 from the top.
        RECT boxRect{c.left, c.top + ((c.bottom - c.top) - box) / 2, 0, 0};
        boxRect.right = boxRect.left + box;
        boxRect.bottom = boxRect.top + box;
        int state = ButtonThemeState(!radio, check, buttonState, enabled);
        // Opened and closed at each paint, so no theme handle can outlive a theme change.
        if (HTHEME theme = OpenThemeData(window, L"Button")) {
            DrawThemeBackground(theme, dc, radio ? BP_RADIOBUTTON : BP_CHECKBOX, state, &boxRect, nullptr);
            CloseThemeData(theme);
        } else {
            // Without visual styles the classic box still shows the check state.
            UINT frame = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
            if (check == BST_CHECKED) frame |= DFCS_CHECKED;
            if (check == BST_INDETERMINATE) frame |= DFCS_CHECKED | DFCS_INACTIVE;
            if (buttonState & BST_PUSHED) frame |= DFCS_PUSHED;
            if (!enabled) frame |= DFCS_INACTIVE;
            DrawFrameControl(dc, &boxRect, DFC_BUTTON, frame);
        }
        UINT format = DT_SINGLELINE | DT_VCENTER;
        if (ui & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
        RECT textRect = c;
        textRect.left = boxRect.right + S(5);
        DrawTextW(dc, text, length, &textRect, format);
        if (GetFocus() == window && !(ui & UISF_HIDEFOCUS)) {
            RECT measure{textRect.left, c.top, c.right, c.bottom};
            // DT_CALCRECT only measures and does not centre the result, so the focus rectangle is
            // centred by hand: text 15 high in 21 starts at 3.
            DrawTextW(dc, text, length, &measure, format | DT_CALCRECT);
            int w = measure.right - measure.left, h = measure.bottom - measure.top;
            RECT focus{textRect.left - 1, c.top + ((c.bottom - c.top) - h) / 2, 0, 0};
            focus.right = textRect.left + w + 1;
            focus.bottom = focus.top + h;
            // DrawFocusRect inverts pixels, and a second call would remove the frame; the
            // background filled at the start of each paint prevents that.
            DrawFocusRect(dc, &focus);
        }
    }
    SetBkMode(dc, oldMode);
    if (font) SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
}

}  // namespace

bool DarkModeSupported() { return State().supported; }
bool DarkModeOn() { return State().on; }
HBRUSH WindowBrush() { return State().windowBrush; }
HBRUSH InputBrush() { return State().inputBrush; }

const DarkModeApi& CurrentDarkModeApi() {
    FillSystemCalls(State().api);
    return State().api;
}

// Windows already themed stay as they are; only later calls go through the new set.
void SetDarkModeApi(const DarkModeApi& api) {
    DarkState& s = State();
    s.api = api;
    FillSystemCalls(s.api);
    s.supported = ComputeSupported(s.api);
}

// Failure is not reported: without the library or an entry point the members stay null, and
// support comes out false. Calls set earlier by SetDarkModeApi are replaced.
void InitDarkMode() {
    DarkState& s = State();
    DarkModeApi api;
    // Searches the System32 folder only, not the program's own folder.
    if (HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // These functions are exported by number, without a name; MAKEINTRESOURCEA passes the
        // ordinal in place of the name pointer.
        api.refreshPolicy = reinterpret_cast<decltype(api.refreshPolicy)>(
            GetProcAddress(uxtheme, MAKEINTRESOURCEA(104)));
        api.allowDarkModeForWindow = reinterpret_cast<decltype(api.allowDarkModeForWindow)>(
            GetProcAddress(uxtheme, MAKEINTRESOURCEA(133)));
        api.setPreferredAppMode = reinterpret_cast<decltype(api.setPreferredAppMode)>(
            GetProcAddress(uxtheme, MAKEINTRESOURCEA(135)));
        api.flushMenuThemes = reinterpret_cast<decltype(api.flushMenuThemes)>(
            GetProcAddress(uxtheme, MAKEINTRESOURCEA(136)));
        using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
        // RtlGetVersion gives the real build number, while GetVersionEx depends on the program's
        // manifest. ntdll is loaded in every process, so its handle is enough.
        auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
        if (rtlGetVersion) {
            OSVERSIONINFOW version{};
            version.dwOSVersionInfoSize = sizeof(version);
            static_assert(sizeof(OSVERSIONINFOW) == 276);
            // On failure buildNumber stays 0, which turns support off.
            if (rtlGetVersion(&version) == 0) api.buildNumber = version.dwBuildNumber;
        }
        // The library stays loaded for the life of the process.
    }
    s.api = api;
    FillSystemCalls(s.api);
    s.supported = ComputeSupported(s.api);
    RefreshThemeBrushes();
}

void RefreshThemeBrushes() {
    DarkState& s = State();
    if (s.windowBrush) DeleteObject(s.windowBrush);
    if (s.inputBrush) DeleteObject(s.inputBrush);
    const Theme& t = CurrentTheme();
    s.windowBrush = CreateSolidBrush(t.WindowBack);
    s.inputBrush = CreateSolidBrush(t.InputBack);
}

void ApplyAppDarkMode(bool dark) {
    DarkState& s = State();
    // Set even without support, because the program's own painting depends on it and not on the
    // system.
    s.on = dark;
    // The colours come from CurrentTheme, not from the argument, so the new theme must be current
    // before this function is called.
    RefreshThemeBrushes();
    if (s.supported) {
        // 2 forces dark and 3 forces light. The mode is set before the menu themes are flushed, so
        // that menus load again in the new mode.
        s.api.setPreferredAppMode(dark ? 2 : 3);
        if (s.api.refreshPolicy) s.api.refreshPolicy();
        s.api.flushMenuThemes();
    }
}

void SetDarkTitleBar(HWND window, bool dark) {
    AllowDark(window, dark);
    FillSystemCalls(State().api);
    BOOL value = dark ? TRUE : FALSE;
    HRESULT hr = State().api.dwmSetWindowAttribute(window, 20, &value, sizeof(value));
    // The second result is ignored: a system that refuses both keeps its usual title bar. None of
    // this depends on DarkModeSupported.
    if (FAILED(hr)) State().api.dwmSetWindowAttribute(window, 19, &value, sizeof(value));
}

void SetExplorerTheme(HWND window, bool dark) {
    AllowDark(window, dark);
    ApplyWindowTheme(window, dark ? L"DarkMode_Explorer" : L"Explorer");
    SendMessageW(window, WM_THEMECHANGED, 0, 0);
}

// May be run again on the same control at each theme switch: the light branches undo what the dark
// ones set.
BOOL ThemeControl(HWND control, bool dark) {
    wchar_t name[65] = {};
    // A longer class name is cut off and then matches none of the names below.
    GetClassNameW(control, name, 65);
    AllowDark(control, dark);
    auto is = [&name](const wchar_t* cls) { return _wcsicmp(name, cls) == 0; };
    const Theme& t = CurrentTheme();
    bool explorer = false;
    if (is(L"Button")) {
        LONG kind = GetWindowLongW(control, GWL_STYLE) & 0xF;
        // Check boxes, radio buttons, three-state boxes and group boxes; 8 is the obsolete user
        // button. Push buttons get a system theme instead.
        if ((kind >= 2 && kind <= 7) || kind == 9) {
            // Setting the same procedure and id again does not stack a second subclass. It is
            // installed in light mode too, where DarkButtonProc passes painting on.
            SetWindowSubclass(control, DarkButtonProc, 1, 0);
            InvalidateRect(control, nullptr, TRUE);
        } else {
            explorer = true;
        }
    } else if (is(L"Edit") && (GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE)) {
        // Multi-line edits must be caught here, before the next branch takes every other edit.
        explorer = true;
    } else if (is(L"Edit") || is(L"ComboBox") || is(L"ComboBoxEx32")) {
        ApplyWindowTheme(control, dark ? L"DarkMode_CFD" : L"Explorer");
    } else if (is(L"SysListView32")) {
        ApplyWindowTheme(control, dark ? L"DarkMode_Explorer" : L"Explorer");
        // A list view keeps colours it was given, so light mode has to send the system colours to
        // replace the dark ones.
        COLORREF back = dark ? t.InputBack : GetSysColor(COLOR_WINDOW);
        COLORREF text = dark ? t.InputText : GetSysColor(COLOR_WINDOWTEXT);
        SendMessageW(control, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(back));
        SendMessageW(control, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(back));
        SendMessageW(control, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text));
        // The header is a window of its own with its own theme name. When enumerated as a child it
        // matches no branch here.
        if (HWND header = reinterpret_cast<HWND>(SendMessageW(control, LVM_GETHEADER, 0, 0)))
            ApplyWindowTheme(header, dark ? L"DarkMode_ItemsView" : L"ItemsView");
    } else if (is(L"SysTreeView32")) {
        ApplyWindowTheme(control, dark ? L"DarkMode_Explorer" : L"Explorer");
        // -1 tells a tree view to go back to the system colour.
        SendMessageW(control, TVM_SETBKCOLOR, 0, dark ? static_cast<LPARAM>(t.InputBack) : LPARAM(-1));
        SendMessageW(control, TVM_SETTEXTCOLOR, 0, dark ? static_cast<LPARAM>(t.InputText) : LPARAM(-1));
    } else if (is(L"ListBox") || is(L"ComboLBox") || is(L"tooltips_class32") || is(L"ScrollBar")) {
        explorer = true;
    }
    if (explorer) ApplyWindowTheme(control, dark ? L"DarkMode_Explorer" : L"Explorer");
    // Sent last and to every class, so the control loads its theme again with the new settings in
    // place.
    SendMessageW(control, WM_THEMECHANGED, 0, 0);
    return TRUE;
}

// ThemeControl's TRUE keeps the enumeration going to the next child.
BOOL CALLBACK ThemeChildProc(HWND window, LPARAM lParam) { return ThemeControl(window, lParam != 0); }

bool DarkCtlColor(UINT message, HDC dc, HBRUSH* brush) {
    // In light mode the DC is left untouched, so the default colours apply.
    if (!DarkModeOn()) return false;
    const Theme& t = CurrentTheme();
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        SetTextColor(dc, t.InputText);
        // The background colour fills the cells behind the text and the brush the rest; they must
        // match, or the text stands on patches.
        SetBkColor(dc, t.InputBack);
        if (brush) *brush = InputBrush();
        return true;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        SetTextColor(dc, t.WindowText);
        SetBkColor(dc, t.WindowBack);
        if (brush) *brush = WindowBrush();
        return true;
    default:
        return false;
    }
}

bool DialogCtlColor(UINT message, WPARAM wParam, INT_PTR* result) {
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
        // The message is claimed even in light mode, with a result of 0. Dialog procedures return
        // the brush directly for these messages, not through DWLP_MSGRESULT.
        HBRUSH brush = nullptr;
        *result = DarkCtlColor(message, reinterpret_cast<HDC>(wParam), &brush) ? reinterpret_cast<INT_PTR>(brush) : 0;
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK DarkButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_UPDATEUISTATE: {
        // The default handling runs first, since it changes the state and may draw the classic
        // look at once; the repaint then covers that. No erase is needed, as PaintDarkButton fills
        // the background.
        LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (DarkModeOn()) InvalidateRect(window, nullptr, FALSE);
        return result;
    }
    case WM_NCDESTROY:
        // A subclass must be removed before its window is gone, and this is the last message the
        // window gets.
        RemoveWindowSubclass(window, DarkButtonProc, id);
        return DefSubclassProc(window, message, wParam, lParam);
    case WM_PAINT:
        if (!DarkModeOn()) break;
        {
            PAINTSTRUCT ps;
            // BeginPaint also validates the area; without it WM_PAINT would keep coming.
            HDC dc = BeginPaint(window, &ps);
            PaintDarkButton(window, dc);
            EndPaint(window, &ps);
        }
        return 0;
    case WM_PRINTCLIENT:
        // PrintWindow and WM_PRINT get the same picture as the screen.
        if (!DarkModeOn()) break;
        // wParam carries the sender's DC, so there is no BeginPaint and nothing to release.
        PaintDarkButton(window, reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Returns null when the metrics cannot be read, so callers test the result before selecting or
// deleting it. A DPI of 0 or less counts as 96.
HFONT MenuBarFont(int dpi) {
    NONCLIENTMETRICSW metrics{};
    static_assert(sizeof(NONCLIENTMETRICSW) == 504);
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                    static_cast<UINT>(dpi > 0 ? dpi : 96)))
        return nullptr;
    return CreateFontIndirectW(&metrics.lfMenuFont);
}

bool DarkMenuBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT ignored = 0;
    // Lets a caller pass null, so the branches below can write the result without testing.
    if (!result) result = &ignored;
    const Theme& t = CurrentTheme();
    switch (message) {
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
        if (!t.dark) return false;
        *result = DefWindowProcW(window, message, wParam, lParam);
        MENUBARINFO bar{};
        bar.cbSize = sizeof(bar);
        // Fails for a window without a menu bar, where there is no line to cover.
        if (GetMenuBarInfo(window, OBJID_MENU, 0, &bar)) {
            RECT client, frame;
            GetClientRect(window, &client);
            MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
            GetWindowRect(window, &frame);
            // A window DC starts at the window's corner, so screen positions are shifted by it.
            // With the window at 100,100 and the client area at 108,151 the client starts at 8,51,
            // and the row painted is 50 to 51.
            OffsetRect(&client, -frame.left, -frame.top);
            // The one-pixel row between menu bar and client area, painted after the default
            // handling so that this colour stays on top.
            RECT line{client.left, client.top - 1, client.right, client.top};
            if (HDC dc = GetWindowDC(window)) {
                SetDCBrushColor(dc, t.MenuBarBack);
                FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
                ReleaseDC(window, dc);
            }
        }
        return true;
    }
    // From here on t.dark is not tested: the theme's colours paint the bar in light mode too.
    case kMenuBarPaint: {
        const auto* record = reinterpret_cast<const MenuBarRecord*>(lParam);
        MENUBARINFO bar{};
        bar.cbSize = sizeof(bar);
        if (record && GetMenuBarInfo(window, OBJID_MENU, 0, &bar)) {
            RECT frame;
            GetWindowRect(window, &frame);
            RECT area = bar.rcBar;
            // rcBar is in screen coordinates, the record's DC in window coordinates.
            OffsetRect(&area, -frame.left, -frame.top);
            SetDCBrushColor(record->dc, t.MenuBarBack);
            FillRect(record->dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        }
        *result = 1;
        return true;
    }
    case kMenuBarDrawItem: {
        if (const auto* record = reinterpret_cast<const MenuBarDrawItem*>(lParam)) DrawMenuBarItem(window, *record);
        *result = 1;
        return true;
    }
    case kMenuBarMeasureItem: {
        *result = DefWindowProcW(window, message, wParam, lParam);
        auto* record = reinterpret_cast<MenuBarMeasureItem*>(lParam);
        // The default handling has measured the bare text; only the item that DrawMenuBarItem
        // draws with kModeSuffix needs extra width.
        if (record && (MenuItemType(record->bar.menu, record->item.position, nullptr, 0) & MFT_RIGHTJUSTIFY)) {
            HFONT font = MenuBarFont(DpiOfWindow(window));
            if (HDC dc = GetDC(window)) {
                // Must be the font DrawMenuBarItem uses, or the width reserved would not fit the
                // suffix drawn.
                HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
                SIZE size{};
                GetTextExtentPoint32W(dc, kModeSuffix, 2, &size);
                record->measure.itemWidth += static_cast<UINT>(size.cx);
                if (font) SelectObject(dc, old);
                ReleaseDC(window, dc);
            }
            // Also reached when GetDC fails, so the font is freed either way.
            if (font) DeleteObject(font);
        }
        return true;
    }
    default:
        return false;
    }
}
