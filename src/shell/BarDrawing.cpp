#include "shell/BarDrawing.h"

#include <commctrl.h>

#include <cwctype>
#include <mutex>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"

// MulDiv rounds to the nearest whole pixel: a length of 5 at 120 dpi is 6.25 and gives 6. A dpi of
// zero or less counts as 96, which leaves the length unchanged.
int ScaleLength(int length, int dpi) { return MulDiv(length, dpi > 0 ? dpi : 96, 96); }

int DpiOf(HWND window) {
    UINT dpi = window ? GetDpiForWindow(window) : GetDpiForSystem();
    // GetDpiForWindow returns 0 for a handle that is not a valid window, so 96 stands in and
    // callers can scale with the result.
    return dpi ? static_cast<int>(dpi) : 96;
}

// ---- BufferedPaint ----

BufferedPaint::BufferedPaint(HWND window) : window_(window) {
    paintDc_ = BeginPaint(window, &paint_);
    GetClientRect(window, &client_);
    memoryDc_ = CreateCompatibleDC(paintDc_);
    int width = client_.right - client_.left, height = client_.bottom - client_.top;
    // The bitmap is made compatible with the paint DC, because a new memory DC holds a monochrome
    // bitmap and would yield a monochrome one. Each side is at least 1 pixel, so an empty client
    // area still gets a real bitmap to draw into.
    bitmap_ = CreateCompatibleBitmap(paintDc_, width > 1 ? width : 1, height > 1 ? height : 1);
    oldBitmap_ = SelectObject(memoryDc_, bitmap_);
}

// The finished picture reaches the window here, so everything must be drawn before the object goes
// out of scope. The order matters: copy first, then take the bitmap out of the memory DC so that
// it can be deleted, and call EndPaint last because it gives up the paint DC that the copy needs.
BufferedPaint::~BufferedPaint() {
    BitBlt(paintDc_, 0, 0, client_.right - client_.left, client_.bottom - client_.top, memoryDc_, 0, 0, SRCCOPY);
    SelectObject(memoryDc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(memoryDc_);
    EndPaint(window_, &paint_);
}

// ---- The icon font ----

namespace {

struct IconFace {
    std::wstring face;
    bool available = false;
};

// Tries the icon fonts, then the symbol fonts, then the face of the UI font, and keeps the first
// hit for the life of the process. A font installed later is not noticed. The available flag
// becomes true for the two icon fonts alone, which is what CreateIconFont sizes by.
const IconFace& ChosenIconFace() {
    static std::once_flag once;
    static IconFace chosen;
    std::call_once(once, [] {
        for (const wchar_t* face : {L"Segoe Fluent Icons", L"Segoe MDL2 Assets"}) {
            if (FontInstalled(face)) {
                chosen.face = face;
                chosen.available = true;
                return;
            }
        }
        // Neither icon font: a face with common symbols, for the stand-ins that DrawGlyph draws.
        for (const wchar_t* face : {L"Segoe UI Symbol", L"DejaVu Sans"}) {
            if (FontInstalled(face)) {
                chosen.face = face;
                return;
            }
        }
        // Zeroed so that an empty face name shows that the UI font could not be made or read; the
        // name of an icon font is then used although it was not found.
        LOGFONTW lf{};
        if (HFONT ui = CreateUiFont(96, 0, false)) {
            GetObjectW(ui, sizeof(lf), &lf);
            DeleteObject(ui);
        }
        chosen.face = lf.lfFaceName[0] ? lf.lfFaceName : L"Segoe MDL2 Assets";
    });
    return chosen;
}

// Readable stand-ins of the icon-font glyphs: symbols tried in order, then a plain text.
struct StandIn {
    // The key that lookups compare; symbols may be null and are skipped, while the text must be
    // set because it is the last resort of a row.
    wchar_t glyph;
    const wchar_t* symbols[2];
    const wchar_t* text;
};
constexpr StandIn kStandIns[] = {
    {0xE72E, {nullptr, nullptr}, L"RO"},            // lock (drawn as a padlock by DrawGlyph)
    {0xE8BB, {L"\x2715", L"\x00D7"}, L"x"},         // close
    {0xE70D, {L"\x25BE", L"\x2304"}, L"v"},         // chevron down
    {0xE711, {L"\x2715", L"\x00D7"}, L"x"},         // close document
    {0xE8A5, {L"+", nullptr}, L"+"},                // new
    {0xE8E5, {L"\x2197", nullptr}, L"O"},           // open
    {0xE74E, {L"\x2913", L"\x2193"}, L"S"},         // save
    {0xEA35, {L"\x21CA", nullptr}, L"SA"},          // save all
    {0xE749, {L"\x2399", nullptr}, L"P"},           // print
    {0xE7A7, {L"\x21B6", L"\x21A9"}, L"<"},         // undo
    {0xE7A6, {L"\x21B7", L"\x21AA"}, L">"},         // redo
    {0xE8C6, {L"\x2702", nullptr}, L"X"},           // cut
    {0xE8C8, {L"\x2750", L"\x274F"}, L"C"},         // copy
    {0xE71A, {L"\x25A0", L"\x25AA"}, L"S"},         // stop
    {0xE70F, {L"\x270E", L"\x21C4"}, L"R"},         // replace with the answer (edit)
    {0xE7C1, {L"\x2691", L"!"}, L"!"},              // report (flag)
    {0xE77F, {L"\x25A4", nullptr}, L"V"},           // paste
    {0xE721, {L"\x26B2", nullptr}, L"F"},           // find
    {0xE8AB, {L"\x21C4", nullptr}, L"R"},           // replace
    {0xE773, {L"\x2261", nullptr}, L"FF"},          // find in files
    {0xE751, {L"\x21B5", nullptr}, L"W"},           // word wrap
    {0xE8A3, {L"\x2295", nullptr}, L"+"},           // zoom in
    {0xE71F, {L"\x2296", nullptr}, L"-"},           // zoom out
    {0xE890, {L"\x25C9", nullptr}, L"MD"},          // preview
    {0xE89F, {L"\x25EB", nullptr}, L"|"},           // split
    {0xE8B7, {L"\x25A6", nullptr}, L"D"},           // folder
    {0xE8F1, {L"\x2630", nullptr}, L"Pr"},          // project
    {0xE8FD, {L"\x2263", nullptr}, L"fn"},          // function list
    {0xE8A9, {L"\x25A5", nullptr}, L"M"},           // document map
    {0xE7C8, {L"\x25CF", nullptr}, L"o"},           // record
    {0xE768, {L"\x25B6", nullptr}, L">"},           // play
    {0xE943, {L"#", nullptr}, L"#"},                // hex
    {0xEE40, {L"\x21C6", nullptr}, L"<>"},          // compare
    {0xE8A1, {L"\x2318", nullptr}, L"P"},           // command palette
    {0xE713, {L"\x2699", nullptr}, L"*"},           // settings
    {0xE710, {L"+", nullptr}, L"+"},                // add
    {0xE838, {L"\x2197", nullptr}, L"O"},           // open folder
    {0xE8F4, {L"\x25A6", nullptr}, L"D+"},          // new folder
    {0xE72C, {L"\x21BB", L"\x27F3"}, L"R"},         // refresh
    {0xE70E, {L"\x25B4", L"\x2303"}, L"^"},         // chevron up (collapse)
    // Symbols drawn in text, for text fonts that lack them.
    {0x2713, {L"\x2714", L"\x221A"}, L"*"},         // check mark (the palette's checked commands)
    {0x25C6, {L"\x2666", L"\x25A0"}, L"T"},         // diamond (the function list's type badge)
    {0x0192, {nullptr, nullptr}, L"f"},             // florin (the function list's function badge)
    {0x25CF, {L"\x2022", nullptr}, L"*"},           // black circle (a modified document)
};

// The row of a glyph: its own, or else the one that offers the character as a symbol.
const StandIn* StandInRow(wchar_t c) {
    // A row of the character's own must win over one that offers it as a symbol. U+25CF is both:
    // its own row leads to U+2022, while the record row above it would offer U+25CF again, the
    // very character the font lacks.
    for (const StandIn& s : kStandIns)
        if (s.glyph == c) return &s;
    for (const StandIn& s : kStandIns)
        for (const wchar_t* symbol : s.symbols)
            if (symbol && symbol[0] == c && symbol[1] == 0) return &s;
    return nullptr;
}

// Whether the DC's font draws every character of the text.
bool FontHas(HDC dc, std::wstring_view text) {
    if (text.empty()) return false;
    // Room for the short symbols of the table; a longer text is reported as not drawable instead
    // of being checked in part.
    WORD indexes[8];
    if (text.size() > 8) return false;
    if (GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), indexes, GGI_MARK_NONEXISTING_GLYPHS) ==
        GDI_ERROR)
        return false;
    // With GGI_MARK_NONEXISTING_GLYPHS a character the font lacks comes back as 0xFFFF, and one
    // such character is enough to refuse the text.
    for (size_t i = 0; i < text.size(); ++i)
        if (indexes[i] == 0xFFFF) return false;
    return true;
}

}  // namespace

const std::wstring& IconFontFace() { return ChosenIconFace().face; }
bool IconFontAvailable() { return ChosenIconFace().available; }

HFONT CreateIconFont(int dpi, int pixelSize) {
    LOGFONTW lf{};
    // The stand-in symbols of a text font are smaller than icon glyphs of the same size.
    int size = IconFontAvailable() ? pixelSize : pixelSize * 3 / 2;
    // A negative height asks for the character height without the internal leading. For a
    // pixelSize of 16 at 144 dpi an icon font gets -24, and a text font, enlarged to 24 first,
    // gets -36.
    lf.lfHeight = -MulDiv(size, dpi > 0 ? dpi : 96, 96);
    lf.lfWeight = 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring& face = IconFontFace();
    // Copies at most 31 characters, so the last element of the zeroed structure stays the
    // terminator even for a name that is too long.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// Looks at the keys alone: a character that is merely offered as a symbol in some row does not
// count.
bool HasStandIn(wchar_t glyph) {
    for (const StandIn& s : kStandIns)
        if (s.glyph == glyph) return true;
    return false;
}

// The first symbol the DC's font can draw wins, then the caller's fallback, then the row's plain
// text, then a bullet or an asterisk for an unknown glyph. The icon font must already be selected
// into the DC, or the check is made against another font.
std::wstring GlyphStandIn(HDC dc, wchar_t glyph, std::wstring_view fallback) {
    const StandIn* row = nullptr;
    for (const StandIn& s : kStandIns)
        if (s.glyph == glyph) row = &s;
    if (row) {
        for (const wchar_t* symbol : row->symbols)
            if (symbol && FontHas(dc, symbol)) return symbol;
    }
    if (!fallback.empty()) return std::wstring(fallback);
    if (row) return row->text;
    return FontHas(dc, L"\x2022") ? L"\x2022" : L"*";
}

std::wstring DrawableText(HDC dc, std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // ASCII is left to the font; a character the font lacks is replaced when the table knows it.
        const StandIn* row = c >= 0x80 && !FontHas(dc, std::wstring_view(&c, 1)) ? StandInRow(c) : nullptr;
        // The row's key is passed, not the character, because the character may have matched as a
        // symbol, and GlyphStandIn finds rows by key.
        if (row) out += GlyphStandIn(dc, row->glyph, {});
        else out += c;
    }
    return out;
}

// ---- Fills and glyphs ----

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    // The stock DC brush takes its colour from the DC, so no brush has to be created or deleted
    // for each fill.
    SetDCBrushColor(dc, color);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The corner value is the width and height of the rounding ellipse, so a corner of 8 gives a
// radius of 4. The old pen and brush are put back before returning.
void FillRoundRect(HDC dc, const RECT& rect, int corner, COLORREF fill, COLORREF edge) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCBrushColor(dc, fill);
    SetDCPenColor(dc, edge);
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, corner, corner);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

namespace {

// A small padlock drawn with lines, sized by the font's ascent, for fonts without a lock symbol.
void DrawPadlock(HDC dc, const RECT& rect, COLORREF color) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // With an ascent of 12 the body is 8 by 6 and the shackle 5 wide, with a 1-pixel stroke. In a
    // rect from 0 to 20 the top is 5, the shackle outline runs from 5 to 14 and the body from 9 to
    // 15.
    int s = tm.tmAscent > 6 ? static_cast<int>(tm.tmAscent) : 6;
    int bodyW = s * 2 / 3, bodyH = s / 2, shackleW = bodyW * 2 / 3, shackleH = s / 2;
    int stroke = s >= 16 ? 2 : 1;
    int cx = (rect.left + rect.right) / 2, top = (rect.top + rect.bottom - (bodyH + shackleH * 2 / 3)) / 2;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, stroke, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    RoundRect(dc, cx - shackleW / 2, top, cx - shackleW / 2 + shackleW, top + shackleH + shackleH / 2, shackleW,
              shackleW);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBrush);
    // Filled after the shackle so that it covers the lower part of the closed outline and leaves
    // just the arch showing.
    FillSolid(dc, RECT{cx - bodyW / 2, top + shackleH * 2 / 3, cx - bodyW / 2 + bodyW, top + shackleH * 2 / 3 + bodyH},
              color);
}

constexpr wchar_t kLockGlyph = 0xE72E;

}  // namespace

void DrawGlyph(HDC dc, HFONT iconFont, wchar_t glyph, const RECT& rect, COLORREF color, std::wstring_view fallback) {
    // The font goes in before anything else, since FontHas, GlyphStandIn and the padlock's ascent
    // all read the DC's current font. Font and background mode are restored at the end; the text
    // colour stays changed.
    HGDIOBJ oldFont = SelectObject(dc, iconFont);
    SetTextColor(dc, color);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT r = rect;
    wchar_t one[2] = {glyph, 0};
    if (FontHas(dc, std::wstring_view(one, 1))) {
        DrawTextW(dc, one, 1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    } else if (glyph == kLockGlyph && fallback.empty()) {
        DrawPadlock(dc, rect, color);
    } else {
        std::wstring text = GlyphStandIn(dc, glyph, fallback);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// ---- Tooltips ----

void ThemeTooltip(HWND tooltip) {
    if (!tooltip) return;
    // Names a theme in both cases, so a tooltip that was dark returns to the light look when the
    // theme changes.
    CurrentDarkModeApi().setWindowTheme(tooltip, IsDarkTheme() ? L"DarkMode_Explorer" : L"Explorer", nullptr);
}

HWND CreateTooltip(HWND owner) {
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tip) return nullptr;
    // Setting a maximum width also turns on multi-line tips: longer text wraps and line breaks in
    // it are honoured.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 600);
    if (IsDarkTheme()) CurrentDarkModeApi().setWindowTheme(tip, L"DarkMode_Explorer", nullptr);
    return tip;
}

// Replaces the whole set of tools, so it can be called again whenever the bar's layout or texts
// change.
void SyncTooltips(HWND tooltip, HWND owner, const std::vector<TipRect>& tips) {
    if (!tooltip) return;
    // Delete every tool by its own id: entries without text get no tool, so the ids of the tools are not
    // always 0 to count - 1.
    int count = static_cast<int>(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    // Counts down because deleting a tool moves the later ones to lower indexes, and counting up
    // would skip some.
    for (int i = count - 1; i >= 0; --i) {
        TOOLINFOW info{};
        info.cbSize = sizeof(info);
        if (!SendMessageW(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info))) {
            info.hwnd = owner;
            info.uId = static_cast<UINT_PTR>(i);
        }
        TOOLINFOW del{};
        del.cbSize = sizeof(del);
        del.hwnd = info.hwnd;
        del.uId = info.uId;
        SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&del));
    }
    for (size_t i = 0; i < tips.size(); ++i) {
        if (tips[i].text.empty()) continue;
        TOOLINFOW info{};
        info.cbSize = sizeof(info);
        // The tooltip subclasses the owner to see its mouse messages, so the bar need not relay
        // them.
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = owner;
        // The id is the index in tips, gaps included: texts "A", "" and "C" give tools 0 and 2.
        info.uId = i;
        info.rect = tips[i].rect;
        info.lpszText = const_cast<wchar_t*>(tips[i].text.c_str());
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

// Windows drops a leave request once it has sent WM_MOUSELEAVE. The caller must set the flag back
// to false on that message, or the next entry is not tracked.
void TrackMouseLeave(HWND window, bool& tracking) {
    if (tracking) return;
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    tracking = true;
}

// A class that is already registered counts as success and keeps its first window procedure, so
// each procedure needs a class name of its own.
bool RegisterBarClass(const wchar_t* className, WNDPROC windowProc) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExW(instance, className, &wc)) return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    // Without this style the windows of the class get no double-click messages.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    return RegisterClassExW(&wc) != 0;
}

// The bar pointer arrives in the procedure as lpCreateParams of the creation messages, which is
// also where the handle can be taken, as the return value tells success alone. The window starts
// with no size and shows nothing until it is placed.
bool CreateBarWindow(const wchar_t* className, WNDPROC windowProc, HWND parent, void* bar) {
    if (!RegisterBarClass(className, windowProc)) return false;
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                           GetModuleHandleW(nullptr), bar) != nullptr;
}

void DestroyBarWindow(HWND window) {
    if (!window || !IsWindow(window)) return;
    // Cleared first, because DestroyWindow sends messages before it returns, and a procedure that
    // reads its bar from the user data must then find null.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}
