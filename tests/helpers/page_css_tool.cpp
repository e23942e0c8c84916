// Test helper for check_page_css.sh: for the built-in Light and Dark themes writes OUT\<name>.txt (the
// theme's colours and style roles, one "key value" a line), OUT\<name>-page.css and OUT\<name>-export.css.
//   page_css_tool OUT_FOLDER [FONT_FACE]
#include <windows.h>

#include <string>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Styling.h"
#include "markdown/PageStyle.h"

namespace {

// A colour the theme leaves unset becomes "-", so a role line keeps the same number of
// space-separated fields either way.
std::string Colour(COLORREF c) { return c == kNoColor ? "-" : ColorHex(c); }

std::string Describe(const Theme& theme) {
    std::string out = "dark " + std::string(theme.dark ? "1" : "0") + "\n";
    out += "EditorBack " + Colour(theme.EditorBack) + "\nEditorFore " + Colour(theme.EditorFore) + "\n";
    out += "Accent " + Colour(theme.Accent) + "\nSelection " + Colour(theme.Selection) + "\n";
    out += "SelectionText " + Colour(theme.SelectionText) + "\n";
    for (int role = 0; role < kStyleRoleCount; ++role) {
        const ThemeStyle& s = theme.StyleOf(static_cast<uint8_t>(role));
        // The three flags run together as one field in the order bold, italic, underline: a bold,
        // underlined role that is not italic ends in "101".
        out += "role " + std::to_string(role) + " " + Colour(s.fore) + " " + Colour(s.back) + " " +
               (s.bold ? "1" : "0") + (s.italic ? "1" : "0") + (s.underline ? "1" : "0") + "\n";
    }
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    const std::wstring folder = argv[1];
    // Set before the loop, so that the font line and the sheets of both themes are made under the
    // same setting.
    if (argc > 2) TheSettings.FontFace = argv[2];
    int failures = 0;
    for (auto [which, name] : {std::pair{BuiltInTheme::Light, L"light"}, std::pair{BuiltInTheme::Dark, L"dark"}}) {
        const Theme theme = MakeBuiltInTheme(which);
        const std::wstring base = folder + L"\\" + name;
        // A failed write is only counted and the remaining files are still tried. The font line is
        // added here because it comes from the settings, not from the theme.
        if (!WriteWholeFile(base + L".txt", Describe(theme) + "font " + EditorFontName() + "\n")) ++failures;
        if (!WriteWholeFile(base + L"-page.css", PageCss(theme, false))) ++failures;
        if (!WriteWholeFile(base + L"-export.css", PageCss(theme, true))) ++failures;
    }
    // One failed write or all six give the same exit code.
    return failures ? 3 : 0;
}
