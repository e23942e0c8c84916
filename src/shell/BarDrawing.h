// Drawing shared by the custom-drawn window bars (tab bar, status bar, tool bar): double-buffered
// painting, the icon font, glyphs, rounded fills and tooltips.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "panels/Access.h"

// A length given at 96 dpi scaled to a DPI (0 counts as 96).
int ScaleLength(int length, int dpi);
// The DPI of a window (GetDpiForWindow), of the system while there is no window; never 0.
int DpiOf(HWND window);

// A scoped WM_PAINT: everything is drawn into Dc(), a memory bitmap the size of the client area, and
// copied to the window in one BitBlt when the scope ends (also when it is left by an exception).
class BufferedPaint {
public:
    explicit BufferedPaint(HWND window);
    ~BufferedPaint();
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    HDC Dc() const { return memoryDc_; }
    const RECT& Client() const { return client_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC paintDc_;
    RECT client_{};
    HDC memoryDc_;
    HBITMAP bitmap_;
    HGDIOBJ oldBitmap_;
};

// One tooltip region: a rectangle in the bar's client coordinates and its text.
struct TipRect {
    RECT rect{};
    std::wstring text;
};

// The icon font at a DPI, pixelSize given at 96 dpi; the caller deletes it. The face is
// "Segoe Fluent Icons" when installed, else "Segoe MDL2 Assets". When neither is installed
// (IconFontAvailable() is false) it is a font with common symbols, half as large again, and DrawGlyph
// draws readable stand-ins instead of the icon glyphs.
HFONT CreateIconFont(int dpi, int pixelSize);
// The face that CreateIconFont uses (decided once per process).
const std::wstring& IconFontFace();
// Whether one of the two icon fonts is installed.
bool IconFontAvailable();
// The readable stand-in of an icon-font glyph for the font selected in the DC, which lacks it: a
// symbol that the font has, else plain text (`fallback` when not empty, else a short text of its own).
std::wstring GlyphStandIn(HDC dc, wchar_t glyph, std::wstring_view fallback);
// Whether the stand-in table has a row of the glyph's own: every glyph the program draws has one, the
// icon glyphs and the symbols it draws in text.
bool HasStandIn(wchar_t glyph);
// The text as the font selected in the DC can draw it: a symbol of the text that the font lacks and
// that the stand-in table knows (the chevron after the mode's name, the palette's check mark, the
// function list's badges) becomes its stand-in, the same one DrawGlyph draws; everything else stays.
std::wstring DrawableText(HDC dc, std::wstring_view text);

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// A rounded rectangle in the DC brush and pen colours, corner width and height = corner.
void FillRoundRect(HDC dc, const RECT& rect, int corner, COLORREF fill, COLORREF edge);
// One icon character centred in the rectangle. When the font has no such glyph (no icon font
// installed) its stand-in is drawn instead: a symbol, else `fallback`, else a short text; the lock
// is then drawn as a small padlock.
void DrawGlyph(HDC dc, HFONT iconFont, wchar_t glyph, const RECT& rect, COLORREF color,
               std::wstring_view fallback = {});

// A tooltip window owned by a bar; themed dark when the current theme is dark.
HWND CreateTooltip(HWND owner);
// Registers a bar's window class (double clicks, arrow cursor) once per process.
bool RegisterBarClass(const wchar_t* className, WNDPROC windowProc);
// Registers the class and makes the bar's visible child window; the bar object is the creation
// parameter, which the bar's window procedure binds on creation.
bool CreateBarWindow(const wchar_t* className, WNDPROC windowProc, HWND parent, void* bar);
// Unbinds a bar's window that still exists from its object and destroys it.
void DestroyBarWindow(HWND window);
// Replaces every tool of the tooltip window: tool i covers tips[i].rect; entries with no text get no tool.
void SyncTooltips(HWND tooltip, HWND owner, const std::vector<TipRect>& tips);
// Sets the tooltip window's theme to the current theme ("DarkMode_Explorer" or "Explorer").
void ThemeTooltip(HWND tooltip);
// Asks once for WM_MOUSELEAVE while the mouse is over the bar; `tracking` records that it was asked
// (the bar clears it on WM_MOUSELEAVE).
void TrackMouseLeave(HWND window, bool& tracking);

// The window message by which a bar performs a screen reader's default action (wParam: child index).
constexpr UINT kBarDefaultAction = WM_APP + 0x100;
// Posted by a bar to itself: its tooltips follow its items now.
constexpr UINT kBarSyncTips = WM_APP + 0x101;

// The window procedure of a bar class: binds the bar object given as the creation parameter to its
// window, hands every message to the bar's WndProc and unbinds the bar when the window goes away.
template <class Bar>
LRESULT CALLBACK BarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (auto* bar = static_cast<Bar*>(create->lpCreateParams)) {
            bar->hwnd = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
        }
    }
    auto* bar = reinterpret_cast<Bar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!bar) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        bar->hwnd = nullptr;
        bar->tooltip = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return bar->WndProc(message, wParam, lParam);
}

// The messages every bar answers alike: buffered painting, printing into a given DC, no background
// erasing, the screen-reader object and DPI changes. True when the message was answered (*result).
template <class Bar>
bool HandleBarMessage(Bar& bar, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (message) {
    case WM_PAINT: {
        BufferedPaint paint(bar.hwnd);
        bar.Paint(paint.Dc(), paint.Client());
        return true;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(bar.hwnd, &client);
        bar.Paint(reinterpret_cast<HDC>(wParam), client);
        return true;
    }
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_GETOBJECT:
        *result = access::OnGetObject(bar.hwnd, wParam, lParam, &bar);
        return *result != 0;
    case WM_DPICHANGED_BEFOREPARENT:
    case WM_DPICHANGED_AFTERPARENT:
        if (DpiOf(bar.hwnd) != bar.dpi) bar.UpdateDpi();
        return true;
    default:
        return false;
    }
}

// Base of the bars' screen-reader interface. The bars answer AccessibleItem; the tab bar's own item
// type is called Item, so the interface's Item is answered here.
class BarItems : public access::Items {
public:
    access::Item Item(int index) final { return AccessibleItem(index); }

protected:
    virtual access::Item AccessibleItem(int index) = 0;
};
