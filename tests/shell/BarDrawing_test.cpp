#include "shell/BarTestSupport.h"

#include "shell/BarDrawing.h"

#include <set>
#include <string>
#include <vector>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "shell/CommandTable.h"

using bartest::Canvas;
using bartest::Host;
using bartest::Pump;
using bartest::ThemeScope;
using bartest::ToolText;

namespace {

// Whether the font selected in the DC has every character of the text.
bool FontDraws(HDC dc, const std::wstring& text) {
    std::vector<WORD> indexes(text.size());
    if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), indexes.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    for (WORD i : indexes)
        if (i == 0xFFFF) return false;
    return true;
}

std::vector<std::wstring> g_themes;
HRESULT WINAPI RecordTheme(HWND, LPCWSTR app, LPCWSTR) {
    g_themes.push_back(app ? app : L"(null)");
    return S_OK;
}

int ToolCount(HWND tip) { return static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0)); }

}  // namespace

TEST(BarDrawing, LengthsScaleWithTheDpi) {
    struct Case {
        int length, dpi, expected;
    } cases[] = {{32, 96, 32}, {32, 144, 48}, {28, 120, 35}, {1, 144, 2}, {24, 0, 24}, {9, 192, 18}};
    for (const Case& c : cases) EXPECT_EQ(ScaleLength(c.length, c.dpi), c.expected) << c.length << "@" << c.dpi;
    EXPECT_GE(DpiOf(nullptr), 96);
}

TEST(BarDrawing, IconFontFaceAndSize) {
    bool installed = FontInstalled(L"Segoe Fluent Icons") || FontInstalled(L"Segoe MDL2 Assets");
    EXPECT_EQ(IconFontAvailable(), installed);
    if (FontInstalled(L"Segoe Fluent Icons")) EXPECT_EQ(IconFontFace(), L"Segoe Fluent Icons");
    else if (installed) EXPECT_EQ(IconFontFace(), L"Segoe MDL2 Assets");
    else EXPECT_TRUE(FontInstalled(IconFontFace())) << "a face that exists draws the stand-ins";
    for (int dpi : {96, 144}) {
        HFONT font = CreateIconFont(dpi, 10);
        ASSERT_NE(font, nullptr);
        LOGFONTW lf{};
        GetObjectW(font, sizeof(lf), &lf);
        int size = installed ? 10 : 15;
        EXPECT_EQ(lf.lfHeight, -MulDiv(size, dpi, 96)) << dpi;
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
        EXPECT_EQ(lf.lfWeight, 0);
        EXPECT_EQ(std::wstring(lf.lfFaceName), IconFontFace());
        DeleteObject(font);
    }
}

// Every glyph the program draws is drawn readably, never as a missing-glyph box: the icon glyph itself,
// or a stand-in of the table that the font has. That covers the icon glyphs of the commands, the bars and
// the panels' tool bars with the icon font missing, and the symbols drawn in text (the palette's check
// mark, the function list's badges, the mode's chevron, the modified dot) in a text font that lacks them.
TEST(BarDrawing, EveryGlyphTheProgramDrawsHasSomethingReadable) {
    // The bars' own (lock, close, chevrons), the panels' tool-bar buttons (the folder workspace and the
    // project panel) and the preview header's answer buttons (stop, copy, replace, report).
    std::set<wchar_t> glyphs = {0xE72E, 0xE8BB, 0xE70D, 0xE8F4, 0xE72C, 0xE70E, 0xE710, 0xE838, 0xE8E5, 0xE8B7, 0xE711,
                                0xE71A, 0xE8C8, 0xE70F, 0xE7C1};
    for (const Command& c : CommandTable)
        if (c.glyph) glyphs.insert(static_cast<wchar_t>(c.glyph));
    HFONT font = CreateIconFont(96, 15);
    Canvas canvas(40, 40);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    for (wchar_t g : glyphs) {
        EXPECT_TRUE(HasStandIn(g)) << std::hex << static_cast<int>(g) << " is missing from the stand-in table";
        std::wstring one(1, g);
        if (FontDraws(canvas.dc, one)) continue;
        std::wstring standIn = GlyphStandIn(canvas.dc, g, L"");
        EXPECT_FALSE(standIn.empty()) << std::hex << static_cast<int>(g);
        EXPECT_TRUE(FontDraws(canvas.dc, standIn)) << std::hex << static_cast<int>(g) << " stands in as " << ToUtf8(standIn);
    }
    // A glyph nobody knows: the caller's text, else a bullet or star.
    EXPECT_FALSE(HasStandIn(0xF000));
    EXPECT_EQ(GlyphStandIn(canvas.dc, 0xF000, L"Q"), L"Q");
    std::wstring unknown = GlyphStandIn(canvas.dc, 0xF000, L"");
    EXPECT_TRUE(unknown == L"\x2022" || unknown == L"*");
    SelectObject(canvas.dc, old);
    DeleteObject(font);

    // Symbols in text: the user-interface font, and a text font with few symbols where one is installed
    // (URW's Nimbus Sans has no check mark).
    const std::wstring symbols = L"\x2713\x25C6\x0192\x00A7\x25BE\x25CF";
    std::vector<HFONT> fonts = {CreateUiFont(96, 0, false)};
    if (FontInstalled(L"Nimbus Sans")) {
        LOGFONTW lf = MessageFont(96);
        wcscpy_s(lf.lfFaceName, L"Nimbus Sans");
        fonts.push_back(CreateFontIndirectW(&lf));
    }
    for (HFONT text : fonts) {
        old = SelectObject(canvas.dc, text);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(canvas.dc, LF_FACESIZE, face);
        for (wchar_t c : symbols) {
            const std::wstring drawn = DrawableText(canvas.dc, std::wstring(1, c));
            EXPECT_TRUE(FontDraws(canvas.dc, drawn)) << ToUtf8(face) << ": " << std::hex << static_cast<int>(c)
                                                     << " drawn as " << ToUtf8(drawn);
            if (FontDraws(canvas.dc, std::wstring(1, c))) {
                EXPECT_EQ(drawn, std::wstring(1, c)) << "kept where the font has it";
            }
        }
        EXPECT_EQ(DrawableText(canvas.dc, L"Ln 1, Col 1"), L"Ln 1, Col 1");
        SelectObject(canvas.dc, old);
        DeleteObject(text);
    }
}

TEST(BarDrawing, FillsAndGlyphsUseTheGivenColours) {
    Canvas canvas(60, 40);
    FillSolid(canvas.dc, canvas.Rect(), RGB(10, 20, 30));
    EXPECT_EQ(canvas.Pixel(59, 39), RGB(10, 20, 30));
    FillRoundRect(canvas.dc, RECT{10, 10, 50, 30}, 20, RGB(200, 0, 0), RGB(0, 0, 200));
    EXPECT_EQ(canvas.Pixel(30, 20), RGB(200, 0, 0)) << "fill";
    EXPECT_EQ(canvas.Pixel(30, 10), RGB(0, 0, 200)) << "edge";
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(10, 20, 30)) << "the corner is round";
    EXPECT_EQ(canvas.Pixel(9, 20), RGB(10, 20, 30));
    // The DC's own brush and pen are left as they were.
    HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH), pen = GetCurrentObject(canvas.dc, OBJ_PEN);
    FillRoundRect(canvas.dc, RECT{0, 0, 5, 5}, 2, 0, 0);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);

    HFONT font = CreateIconFont(96, 15);
    HGDIOBJ fontBefore = GetCurrentObject(canvas.dc, OBJ_FONT);
    for (wchar_t glyph : {L'\xE8BB', L'\xE72E', L'\xE74E'}) {
        FillSolid(canvas.dc, canvas.Rect(), RGB(255, 255, 255));
        DrawGlyph(canvas.dc, font, glyph, RECT{10, 5, 42, 35}, RGB(0, 0, 0));
        EXPECT_GT(canvas.Count(RGB(0, 0, 0), RECT{10, 5, 42, 35}, 60), 4) << std::hex << static_cast<int>(glyph);
        EXPECT_EQ(canvas.Count(RGB(255, 255, 255), RECT{0, 0, 60, 5}), 60 * 5) << "nothing outside the rectangle";
    }
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), fontBefore);
    DeleteObject(font);
}

TEST(BarDrawing, TooltipWindowFollowsTheTheme) {
    ThemeScope theme(L"Light");
    Host host;
    DarkModeApi api;
    api.setWindowTheme = RecordTheme;
    SetDarkModeApi(api);
    HWND tip = CreateTooltip(host.hwnd);
    ASSERT_NE(tip, nullptr);
    wchar_t cls[64];
    GetClassNameW(tip, cls, 64);
    EXPECT_STREQ(cls, L"tooltips_class32");
    EXPECT_TRUE(GetWindowLongW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    LONG style = GetWindowLongW(tip, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & (TTS_NOPREFIX | TTS_ALWAYSTIP), TTS_NOPREFIX | TTS_ALWAYSTIP);
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 600);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), host.hwnd);
    EXPECT_TRUE(g_themes.empty()) << "light: the tooltip keeps its default look";
    DestroyWindow(tip);

    theme.Use(L"Dark");
    tip = CreateTooltip(host.hwnd);
    EXPECT_EQ(g_themes, std::vector<std::wstring>{L"DarkMode_Explorer"});
    g_themes.clear();
    ThemeTooltip(tip);
    theme.Use(L"Light");
    ThemeTooltip(tip);
    EXPECT_EQ(g_themes, (std::vector<std::wstring>{L"DarkMode_Explorer", L"Explorer"}));
    DestroyWindow(tip);
    SetDarkModeApi(DarkModeApi{});
}

TEST(BarDrawing, SyncTooltipsReplacesEveryTool) {
    Host host;
    HWND tip = CreateTooltip(host.hwnd);
    std::vector<TipRect> tips = {
        {RECT{0, 0, 10, 10}, L"zero"}, {RECT{10, 0, 20, 10}, L""}, {RECT{20, 0, 30, 10}, L"two"},
        {RECT{30, 0, 40, 10}, L"three"},
    };
    SyncTooltips(tip, host.hwnd, tips);
    EXPECT_EQ(ToolCount(tip), 3) << "an empty text gets no tool";
    EXPECT_EQ(ToolText(tip, host.hwnd, 3), L"three");
    EXPECT_EQ(ToolText(tip, host.hwnd, 1), L"");
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = host.hwnd;
    info.uId = 2;
    ASSERT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.rect.left, 20);
    EXPECT_EQ(info.uFlags & TTF_SUBCLASS, static_cast<UINT>(TTF_SUBCLASS));

    // The tools have ids 0, 2 and 3: syncing again must remove them all, not ids 0 to 2.
    for (int i = 0; i < 3; ++i) SyncTooltips(tip, host.hwnd, tips);
    EXPECT_EQ(ToolCount(tip), 3);
    tips = {{RECT{0, 0, 5, 5}, L"only"}};
    SyncTooltips(tip, host.hwnd, tips);
    EXPECT_EQ(ToolCount(tip), 1);
    EXPECT_EQ(ToolText(tip, host.hwnd, 0), L"only");
    EXPECT_EQ(ToolText(tip, host.hwnd, 3), L"");
    SyncTooltips(tip, host.hwnd, {});
    EXPECT_EQ(ToolCount(tip), 0);
    SyncTooltips(nullptr, host.hwnd, tips);  // no tooltip window: nothing happens
    DestroyWindow(tip);
}

namespace {
LRESULT CALLBACK BufferedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        BufferedPaint paint(w);
        FillSolid(paint.Dc(), paint.Client(), RGB(0, 128, 255));
        FillSolid(paint.Dc(), RECT{0, 0, 4, 4}, RGB(255, 0, 0));
        return 0;
    }
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcW(w, m, wp, lp);
}
}  // namespace

TEST(BarDrawing, BufferedPaintCopiesTheWholeClientArea) {
    Host host;
    WNDCLASSW wc{};
    wc.lpfnWndProc = BufferedProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvaneBufferedTest";
    RegisterClassW(&wc);
    HWND child = CreateWindowExW(0, L"OrvaneBufferedTest", L"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 30, host.hwnd,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    HDC dc = GetDC(child);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 60, 15), RGB(0, 128, 255));
    EXPECT_EQ(GetPixel(dc, 119, 29), RGB(0, 128, 255));
    ReleaseDC(child, dc);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE)) << "the paint was ended";
    // A window of no size still paints (the bitmap is at least 1 x 1).
    MoveWindow(child, 0, 0, 0, 0, FALSE);
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    DestroyWindow(child);
}
