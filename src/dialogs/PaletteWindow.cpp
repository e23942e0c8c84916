// The palette's window: the "OrvanePalette" popup with its edit box and owner-drawn list, placed over
// the top of a window, sized to its rows, driven from the keyboard, following the theme and the DPI.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Palette.h"
#include "panels/Access.h"
#include "shell/BarDrawing.h"
#include "shell/Host.h"

namespace {

constexpr const wchar_t* kClassName = L"OrvanePalette";
constexpr UINT_PTR kEditSubclass = 1;
constexpr wchar_t kCheckMark = 0x2713;

// Whether the unit at i belongs to the character before it: the second half of a surrogate pair, or a
// combining mark.
bool JoinsThePrevious(const std::wstring& text, size_t i) {
    if (i == 0 || i >= text.size()) return false;
    if (IS_LOW_SURROGATE(text[i])) return true;
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE3, &text[i], 1, &type) && (type & C3_NONSPACING);
}

// Draws a row's text from x to at most right. The text is one string, so that surrogate pairs,
// combining marks and scripts whose letters join keep their shapes; it stops, without an ellipsis,
// before the first character that passes the right edge (never inside a pair or before a mark of the
// character kept). The matched characters of the label (its first labelSize units) are the same string
// clipped to their own stretches, in the accent colour and drawn twice a pixel apart for weight; the
// plain colour is clipped out of those stretches.
void DrawLabel(HDC dc, const RECT& row, int x, int right, const std::wstring& text, size_t labelSize,
               const std::vector<int32_t>& matches, const Theme& theme) {
    if (x >= right || text.empty()) return;
    std::vector<int> ends(text.size());
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), right - x, &fit, ends.data(), &size);
    while (fit > 0 && static_cast<size_t>(fit) < text.size() && JoinsThePrevious(text, static_cast<size_t>(fit))) --fit;
    if (fit <= 0) return;
    const int top = (row.top + row.bottom) / 2 - size.cy / 2;

    std::vector<RECT> stretches;
    const size_t shown = std::min(static_cast<size_t>(fit), labelSize);
    for (size_t m = 0; m < matches.size();) {
        const size_t first = static_cast<size_t>(matches[m]);
        size_t last = first;
        while (++m < matches.size() && static_cast<size_t>(matches[m]) == last + 1) ++last;
        if (first >= shown) break;
        last = std::min(last, shown - 1);
        while (last + 1 < shown && JoinsThePrevious(text, last + 1)) ++last;
        stretches.push_back({x + (first > 0 ? ends[first - 1] : 0), row.top, x + ends[last] + 1, row.bottom});
    }

    const int saved = SaveDC(dc);
    for (const RECT& stretch : stretches) ExcludeClipRect(dc, stretch.left, stretch.top, stretch.right, stretch.bottom);
    SetTextColor(dc, theme.WindowText);
    TextOutW(dc, x, top, text.c_str(), fit);
    RestoreDC(dc, saved);
    SetTextColor(dc, theme.Accent);
    for (const RECT& stretch : stretches)
        for (int dx : {0, 1})
            ExtTextOutW(dc, x + dx, top, ETO_CLIPPED, &stretch, text.c_str(), static_cast<UINT>(fit), nullptr);
}

// The edit and list background: one brush for the whole process, made again when the colour changes.
HBRUSH g_brush = nullptr;
COLORREF g_brushColor = kNoColor;

// Set while the palette puts text into its edit box itself, which then filters once, not twice.
bool g_settingText = false;

std::wstring CueText() { return Tr(L"Type a command  ( @ symbols   : line   # open tabs )"); }

HBRUSH BackgroundBrush(COLORREF color) {
    if (!g_brush || g_brushColor != color) {
        if (g_brush) DeleteObject(g_brush);
        g_brush = CreateSolidBrush(color);
        g_brushColor = color;
    }
    return g_brush;
}

int ListSelection(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); }

LRESULT CALLBACK PaletteEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    Palette& p = Palette::Instance();
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, PaletteEditProc, id);
    if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return 0;
    if (message == WM_KEYDOWN) {
        const int current = ListSelection(p.list);
        const int count = static_cast<int>(p.visible.size());
        auto select = [&](int row) { SendMessageW(p.list, LB_SETCURSEL, static_cast<WPARAM>(row), 0); };
        switch (wParam) {
            case VK_RETURN: p.Execute(current); return 0;
            case VK_ESCAPE: {
                WindowHost* owner = p.frame;
                p.Hide();
                if (owner && owner->Window()) SetForegroundWindow(owner->Window());
                return 0;
            }
            case VK_PRIOR:
                if (count > 0) select(std::max(current - 10, 0));
                return 0;
            case VK_NEXT:
                if (count > 0) select(std::min(current + 10, count - 1));
                return 0;
            case VK_UP:
                if (count > 0) select((current + count - 1) % count);
                return 0;
            case VK_DOWN:
                if (count > 0) select((current + 1) % count);
                return 0;
            default: break;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK PaletteWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Palette& p = Palette::Instance();
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) p.Hide();
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            FillSolid(reinterpret_cast<HDC>(wParam), client, CurrentTheme().PanelBack);
            return 1;
        }
        case WM_DRAWITEM: p.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(MulDiv(Palette::kRowHeight, p.dpi, 96));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == Palette::kEditId && HIWORD(wParam) == EN_CHANGE && !g_settingText) p.Filter();
            if (LOWORD(wParam) == Palette::kListId && HIWORD(wParam) == LBN_DBLCLK) p.Execute(ListSelection(p.list));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            const Theme& theme = CurrentTheme();
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, theme.WindowText);
            SetBkColor(dc, theme.PanelBack);
            return reinterpret_cast<LRESULT>(BackgroundBrush(theme.PanelBack));
        }
        case WM_DPICHANGED: {
            const int newDpi = HIWORD(wParam) ? HIWORD(wParam) : 96;
            p.width = MulDiv(p.width, newDpi, p.dpi);
            p.SetDpi(newDpi);
            p.Layout();
            return 0;
        }
        case WM_NCDESTROY:
            // The popup went with its owner window: the next ShowPalette makes a new one.
            if (p.window == window) p.window = p.edit = p.list = nullptr;
            break;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void Palette::Create() {
    static const bool registered = [] {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.style = CS_DROPSHADOW;
        wc.lpfnWndProc = PaletteWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return;
    HWND owner = frame ? frame->Window() : nullptr;
    window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, Tr(L"Command Palette"), WS_POPUP | WS_BORDER, 0, 0,
                             10, 10, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return;
    edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), GetModuleHandleW(nullptr), nullptr);
    SetWindowSubclass(edit, PaletteEditProc, kEditSubclass, 0);
    list = CreateWindowExW(0, L"ListBox", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS |
                               LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                           0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                           GetModuleHandleW(nullptr), nullptr);
    const std::wstring cue = CueText();
    SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
    access::SetAccessibleName(edit, cue.c_str());
    access::SetAccessibleName(list, Tr(L"Results"));
}

void Palette::SetDpi(int newDpi) {
    dpi = newDpi > 0 ? newDpi : 96;
    HFONT oldFont = font;
    font = CreateUiFont(static_cast<UINT>(dpi), 1, false);
    if (edit) SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (list) SendMessageW(list, LB_SETITEMHEIGHT, 0, Scale(kRowHeight));
    if (oldFont) DeleteObject(oldFont);
}

void Palette::Layout() {
    if (!window) return;
    const int rows = static_cast<int>(std::min(visible.size(), static_cast<size_t>(kMaxRows)));
    const int rowHeight = Scale(kRowHeight);
    const int height = (rows > 0 ? Scale(kPopupRowsGap) : 0) + rows * rowHeight + Scale(kTopBand) + 2;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(edit, Scale(kEditLeft), Scale(kEditTop), width - 2 * Scale(kEditLeft) - 2,
               Scale(kTopBand) - Scale(kEditHeightLoss), TRUE);
    MoveWindow(list, 0, Scale(kTopBand), width - 2, rows * rowHeight + (rows > 0 ? Scale(kListRowsGap) : 0), TRUE);
}

void Palette::Hide() {
    if (window) ShowWindow(window, SW_HIDE);
}

void Palette::Show(WindowHost* owner, const std::wstring& text) {
    if (!owner || !owner->Window()) return;
    frame = owner;
    if (window && !IsWindow(window)) window = edit = list = nullptr;
    if (!window) Create();
    if (!window) return;
    SetDpi(DpiOf(owner->Window()));
    SetExplorerTheme(list, CurrentTheme().dark);
    SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->Window()));

    RECT client;
    GetClientRect(owner->Window(), &client);
    // A window narrower than the margins still gets an edit box of some width.
    width = std::max(std::min(static_cast<int>(client.right - client.left) - Scale(kWidthLoss), Scale(kMaxWidth)),
                     2 * Scale(kEditLeft) + 2 + Scale(kRowHeight));
    POINT origin{client.left, client.top};
    ClientToScreen(owner->Window(), &origin);
    const int x = origin.x + (static_cast<int>(client.right - client.left) - width) / 2;
    SetWindowPos(window, nullptr, x, origin.y + Scale(kTop), width, Scale(kFirstHeight), SWP_NOZORDER | SWP_NOACTIVATE);

    g_settingText = true;
    SetWindowTextW(edit, text.c_str());
    g_settingText = false;
    Filter();
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(edit);
    const WPARAM length = static_cast<WPARAM>(GetWindowTextLengthW(edit));
    SendMessageW(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
}

void ShowPalette(WindowHost* frame, const std::wstring& initialText) { Palette::Instance().Show(frame, initialText); }

void Palette::DrawItem(const DRAWITEMSTRUCT& d) {
    if (d.itemID == static_cast<UINT>(-1) || d.itemID >= visible.size()) return;
    if (CurrentTheme().name.empty()) ResolveTheme();
    const Theme& theme = CurrentTheme();
    const Item& item = *visible[d.itemID];
    HDC dc = d.hDC;
    FillSolid(dc, d.rcItem, theme.PanelBack);
    if (d.itemState & ODS_SELECTED) {
        RECT r = d.rcItem;
        InflateRect(&r, -Scale(kSelectionInsetX), -Scale(kSelectionInsetY));
        FillRoundRect(dc, r, Scale(kSelectionCorner), theme.Selection, theme.Selection);
    }
    SetBkMode(dc, TRANSPARENT);
    const int margin = Scale(kRowMargin);
    const int x = d.rcItem.left + margin;
    int right = d.rcItem.right - margin;
    HGDIOBJ previous = SelectObject(dc, font);

    if (!item.detail.empty()) {
        // The label keeps at least half of the row; a detail too long for the rest is cut with an
        // ellipsis there, never drawn under the label.
        SIZE detailSize{};
        GetTextExtentPoint32W(dc, item.detail.c_str(), static_cast<int>(item.detail.size()), &detailSize);
        const int labelRight = right - std::min((right - x) / 2, static_cast<int>(detailSize.cx) + margin);
        RECT detailRect{std::max(right - static_cast<int>(detailSize.cx), labelRight + margin), d.rcItem.top, right,
                        d.rcItem.bottom};
        SetTextColor(dc, theme.DimText);
        DrawTextW(dc, item.detail.c_str(), static_cast<int>(item.detail.size()), &detailRect,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        right = labelRight;
    }

    std::wstring text = item.label;
    if (item.checked) text += L"  " + DrawableText(dc, std::wstring_view(&kCheckMark, 1));
    DrawLabel(dc, d.rcItem, x, right, text, item.label.size(), item.matches, theme);
    SelectObject(dc, previous);
}
