/*
 * Gives an editing control its lexer and its look by sending it Scintilla messages. A StyleSubject
 * condenses the document's language and flags, and both the choice of lexer and the colouring
 * start from it. Installing a lexer clears the view's cached language, so the colours follow with
 * the next Restyle, which compares language, theme generation, DPI and plain state with the cached
 * values before applying the theme. Applying a theme first resets every style to the default one,
 * then layers lexer styles, fixed styles, element colours, markers and indicators on top. The
 * marker images are drawn pixel by pixel from the view's DPI and line height, so they are rebuilt
 * in the same pass.
 */
#include "document/Styling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <scintilla/ILexer.h>
#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/EditorView.h"
#include "document/Languages.h"

#include "document/Document.h"

const LexerProperty kFoldProperties[12] = {
    {"fold", "1"},
    {"fold.compact", "0"},
    {"fold.comment", "1"},
    {"fold.preprocessor", "1"},
    {"fold.html", "1"},
    {"fold.html.preprocessor", "1"},
    {"fold.hypertext.comment", "1"},
    {"fold.at.else", "1"},
    {"fold.quotes.python", "1"},
    {"fold.cpp.comment.multiline", "1"},
    {"fold.xml.at.tag.open", "1"},
    {"lexer.props.allow.initial.spaces", "1"},
};

namespace {

// The inactive additional selections' background; newer Scintilla releases name it, older ones ignore it.
constexpr int kElementSelectionInactiveAdditionalBack = 19;
constexpr int kUnclosedStringRole = static_cast<int>(StyleRole::StringUnclosed);

sptr_t Text(const char* s) { return reinterpret_cast<sptr_t>(s); }

// COLORREF holds 0x00BBGGRR, and element colours add the alpha in the top byte: colour 0x00112233
// with alpha 176 (0xB0) gives 0xB0112233. The alpha is shifted as an unsigned value because 255 <<
// 24 does not fit a signed 32-bit int.
sptr_t WithAlpha(COLORREF color, int alpha) {
    return static_cast<sptr_t>((color & 0x00FFFFFF) | (static_cast<uint32_t>(alpha & 0xFF) << 24));
}

// An RGBA image: pixels stored red, green, blue, alpha.
struct RgbaImage {
    int width, height;
    std::vector<unsigned char> pixels;
    // Zeroed pixels have alpha 0, so whatever is not drawn stays transparent.
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    // Does no bounds check: x must lie in 0 to width - 1 and y in 0 to height - 1.
    void Set(int x, int y, COLORREF color, int alpha) {
        unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = GetRValue(color);
        p[1] = GetGValue(color);
        p[2] = GetBValue(color);
        p[3] = static_cast<unsigned char>(alpha);
    }
};

// Width and height must be sent first, since the image message carries just the pixel pointer and
// the control reads width * height * 4 bytes from it. The control keeps its own copy, so the image
// may be a local of the caller.
void DefineImage(EditorView& view, int marker, const RgbaImage& image) {
    view.Call(SCI_RGBAIMAGESETWIDTH, image.width);
    view.Call(SCI_RGBAIMAGESETHEIGHT, image.height);
    view.Call(SCI_MARKERDEFINERGBAIMAGE, marker, reinterpret_cast<sptr_t>(image.pixels.data()));
}

// With kNoColor as back the style keeps the background it has, which after SCI_STYLECLEARALL is
// that of the default style.
void SetStyle(EditorView& view, int style, COLORREF fore, COLORREF back) {
    view.Call(SCI_STYLESETFORE, style, fore);
    if (back != kNoColor) view.Call(SCI_STYLESETBACK, style, back);
}

void SetMarker(EditorView& view, int marker, COLORREF fore, COLORREF back) {
    view.Call(SCI_MARKERSETFORE, marker, fore);
    view.Call(SCI_MARKERSETBACK, marker, back);
}

// An alpha left at -1 is not sent, so the indicator keeps the value it had before.
void SetIndicator(EditorView& view, int indicator, COLORREF color, int alpha = -1, int outlineAlpha = -1) {
    view.Call(SCI_INDICSETFORE, indicator, color);
    if (alpha >= 0) view.Call(SCI_INDICSETALPHA, indicator, alpha);
    if (outlineAlpha >= 0) view.Call(SCI_INDICSETOUTLINEALPHA, indicator, outlineAlpha);
}

int EditorFontSizeTenths() {
    return TheSettings.FontSize;
}

}  // namespace

// ---- Colour functions ----

COLORREF ColourForAlpha(COLORREF wanted, COLORREF background) {
    // Solves shown = b + (c - b) * 96 / 255 for the painted colour c, channel by channel.
    // Background 30 and wanted 60 give 30 + 30 * 255 / 96 = 109, which shows as about 60. A wanted
    // value too far from the background is clamped: 130 over 30 would need 295, becomes 255 and
    // shows as about 115.
    auto channel = [](int w, int b) { return std::clamp(b + (w - b) * 255 / 96, 0, 255); };
    return RGB(channel(GetRValue(wanted), GetRValue(background)), channel(GetGValue(wanted), GetGValue(background)),
               channel(GetBValue(wanted), GetBValue(background)));
}

COLORREF MarkerTint(COLORREF color, const Theme& theme) {
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    // A near-grey colour has no hue to stretch, so it is mixed with the text colour instead. This
    // also keeps the division by hi - lo below from dividing by zero.
    if (hi - lo < 8) return BlendColor(color, theme.EditorFore, 60);
    const int lift = theme.dark ? 50 : 0;
    // Stretches the channels so that the lowest becomes 0 and the highest 170, each raised by 50
    // in a dark theme. (200, 80, 80) becomes (170, 0, 0) in a light theme and (220, 50, 50) in a
    // dark one. The largest result is 220, so no clamp is needed.
    auto channel = [&](int c) { return (c - lo) * 170 / (hi - lo) + lift; };
    return RGB(channel(r), channel(g), channel(b));
}

std::string EditorFontName() {
    if (!TheSettings.FontFace.empty()) return ToUtf8(TheSettings.FontFace);
    return "Consolas";
}

bool HasOwnLexer(const Language& language) {
    return language.lexer.size() >= 7 && language.lexer.compare(0, 7, "orvane.") == 0;
}

// ---- Lexer ----

const Language* StylingLanguage(const Language* language) {
    if (language) return language;
    return Languages::all.empty() ? nullptr : Languages::all.front().get();
}

std::string LexerNameFor(const StyleSubject& subject) {
    const Language* language = StylingLanguage(subject.language);
    if (!language || language->lexer.empty()) return "null";
    // The large-file flag matters just when styling is off: it lets one of the program's own
    // lexers stay in use where other lexers give way to "null".
    if (!subject.noStyling || (subject.largeFile && HasOwnLexer(*language))) return language->lexer;
    return "null";
}

void InstallLexer(EditorView& view, const StyleSubject& subject) {
    const Language* language = StylingLanguage(subject.language);
    const std::string lexer = LexerNameFor(subject);
    // Keyword lists and properties belong to the lexer instance, so the new lexer has to be in
    // place before they are sent. The control takes over the instance and releases it when another
    // replaces it.
    view.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(MakeLexer(lexer)));
    if (lexer == "null" || !language) return;
    // The index is the lexer's keyword set number, so an empty list is skipped without moving the
    // later ones to other numbers.
    for (size_t i = 0; i < language->keywords.size(); ++i)
        if (!language->keywords[i].empty()) view.Call(SCI_SETKEYWORDS, i, Text(language->keywords[i].c_str()));
    // Sent before the language's own properties because the last value set for a key wins: a
    // language can turn off a fold option that is on here.
    for (const LexerProperty& p : kFoldProperties) view.Call(SCI_SETPROPERTY, Text(p.key), Text(p.value));
    for (const auto& [key, value] : language->properties)
        view.Call(SCI_SETPROPERTY, Text(key.c_str()), Text(value.c_str()));
}

// ---- Theme ----

void ApplyThemeStyles(EditorView& view, const StyleSubject& subject, const Theme& t) {
    const Language* language = StylingLanguage(subject.language);

    // The default style, copied to every style.
    // A configured face the system lacks is drawn in a fixed-pitch face it has, never a proportional one.
    const std::string font = ToUtf8(MonospaceFace(ToWide(EditorFontName())));
    view.Call(SCI_STYLESETFONT, STYLE_DEFAULT, Text(font.c_str()));
    // The setting is in tenths of a point and the control expects hundredths: 105 becomes 1050,
    // which is 10.5 points.
    view.Call(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, EditorFontSizeTenths() * 10);
    view.Call(SCI_STYLESETFORE, STYLE_DEFAULT, t.EditorFore);
    view.Call(SCI_STYLESETBACK, STYLE_DEFAULT, t.EditorBack);
    view.Call(SCI_STYLESETBOLD, STYLE_DEFAULT, 0);
    view.Call(SCI_STYLESETITALIC, STYLE_DEFAULT, 0);
    view.Call(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, 0);
    // The control then checks whether the font gives every printable ASCII character one width, and
    // where it does, places such text by arithmetic instead of asking the system to measure it: a line's
    // layout costs a fifth as much.
    view.Call(SCI_STYLESETCHECKMONOSPACED, STYLE_DEFAULT, 1);
    // Overwrites all styles with the default one, so no colour of an earlier language or theme
    // survives. A style set before this call would be lost, which is why the rest follows it.
    view.Call(SCI_STYLECLEARALL);

    // The lexer's styles through their roles.
    const bool styled = !subject.hasDocument || !subject.noStyling ||
                        (subject.largeFile && language && HasOwnLexer(*language));
    // When styling is off the lexer's styles stay plain copies of the default style.
    if (language && language->lexerStyles && styled) {
        const LexerStyles& row = *language->lexerStyles;
        for (int i = 0; i < row.count; ++i) {
            const int style = row.pairs[i].style;
            // These numbers are the control's predefined styles, not the lexer's. Those the
            // program colours are set further down, and a lexer's table must not change the
            // default style here.
            if (style >= STYLE_DEFAULT && style <= STYLE_FOLDDISPLAYTEXT) continue;
            const ThemeStyle& role = t.StyleOf(row.pairs[i].role);
            // A role without a colour of its own falls back to the editor's, so the style is fully
            // defined whatever the role leaves open.
            view.Call(SCI_STYLESETFORE, style, role.fore != kNoColor ? role.fore : t.EditorFore);
            view.Call(SCI_STYLESETBACK, style, role.back != kNoColor ? role.back : t.EditorBack);
            view.Call(SCI_STYLESETBOLD, style, role.bold);
            view.Call(SCI_STYLESETITALIC, style, role.italic);
            view.Call(SCI_STYLESETUNDERLINE, style, role.underline);
            // Where a role has its own background, just that of an unclosed string runs on past
            // the line end to the edge of the window; the others stop with the text.
            if (role.back != kNoColor) view.Call(SCI_STYLESETEOLFILLED, style, row.pairs[i].role == kUnclosedStringRole);
        }
    }
    // The program's own lexers colour their styles themselves.
    if (language && styled && HasOwnLexer(*language))
        if (const OwnLexer* own = FindOwnLexer(language->lexer); own && own->applyStyles) own->applyStyles(view, t);

    // Fixed styles.
    SetStyle(view, STYLE_LINENUMBER, t.LineNumberFore, t.LineNumberBack);
    SetStyle(view, STYLE_BRACELIGHT, t.BraceFore, t.BraceBack);
    view.Call(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
    SetStyle(view, STYLE_BRACEBAD, t.BraceBad, kNoColor);
    view.Call(SCI_STYLESETBOLD, STYLE_BRACEBAD, 1);
    SetStyle(view, STYLE_INDENTGUIDE, t.IndentGuide, t.EditorBack);
    SetStyle(view, STYLE_CALLTIP, t.CallTipFore, t.CallTipBack);
    SetStyle(view, STYLE_FOLDDISPLAYTEXT, t.DimText, t.CaretLine);
    SetStyle(view, kNoteStyle, t.DimText, t.EditorBack);

    // Element colours.
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_CARET, WithAlpha(t.Caret, 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_CARET_ADDITIONAL, WithAlpha(t.Caret, 176));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK, WithAlpha(t.Selection, 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_ADDITIONAL_BACK,
              WithAlpha(BlendColor(t.EditorBack, t.Selection, 75), 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_SECONDARY_BACK, WithAlpha(t.SelectionInactive, 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK, WithAlpha(t.SelectionInactive, 255));
    view.Call(SCI_SETELEMENTCOLOUR, kElementSelectionInactiveAdditionalBack, WithAlpha(t.SelectionInactive, 255));
    // Element colours are not reset by SCI_STYLECLEARALL. A theme without a selection text colour
    // must therefore remove the one an earlier theme set, so that selected text shows its syntax
    // colours again.
    if (t.SelectionText == kNoColor) view.Call(SCI_RESETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT);
    else view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT, WithAlpha(t.SelectionText, 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_CARET_LINE_BACK, WithAlpha(t.CaretLine, 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_WHITE_SPACE, WithAlpha(t.Whitespace, 255));
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_FOLD_LINE, WithAlpha(t.FoldBack, 128));
    view.Call(SCI_SETEDGECOLOUR, t.Edge);
    view.Call(SCI_SETFOLDMARGINCOLOUR, 1, t.FoldMarginBack);
    view.Call(SCI_SETFOLDMARGINHICOLOUR, 1, t.FoldMarginBack);
    view.Call(SCI_SETMARGINBACKN, 1, t.LineNumberBack);
    view.Call(SCI_SETMARGINBACKN, 2, t.LineNumberBack);

    // Marker colours.
    for (int m = kMarkerFoldFirst; m <= 31; ++m) {
        // Runs over markers 25 to 31, which all share one colour pair for the fold tree.
        SetMarker(view, m, t.FoldFore, t.FoldBack);
        view.Call(SCI_MARKERSETBACKSELECTED, m, t.Accent);
    }
    view.Call(SCI_MARKERSETFORE, kMarkerBookmark, t.Bookmark);
    // With a bookmark margin the marker takes the full colour. Without one it gets a faint blend
    // of 22, converted for painting at alpha 96 over the editor background.
    view.Call(SCI_MARKERSETBACK, kMarkerBookmark,
              view.bookmarkMargin ? t.Bookmark : ColourForAlpha(BlendColor(t.EditorBack, t.Bookmark, 22), t.EditorBack));
    SetMarker(view, kMarkerHistoryModified, t.HistoryModified, t.HistoryModified);
    SetMarker(view, kMarkerHistorySaved, t.HistorySaved, t.HistorySaved);
    // Both reverted states use a half-strength blend of the colour of the state they return to,
    // for fore and back alike, so the symbol is drawn in one solid colour.
    const COLORREF revertedToOrigin = BlendColor(t.EditorBack, t.HistorySaved, 50);
    SetMarker(view, kMarkerHistoryRevertedToOrigin, revertedToOrigin, revertedToOrigin);
    const COLORREF revertedToModified = BlendColor(t.EditorBack, t.HistoryModified, 50);
    SetMarker(view, kMarkerHistoryRevertedToModified, revertedToModified, revertedToModified);
    view.Call(SCI_MARKERSETFORE, kMarkerCompareAdded, BlendColor(t.EditorFore, t.DiffAdded, 40));
    view.Call(SCI_MARKERSETFORE, kMarkerCompareRemoved, BlendColor(t.EditorFore, t.DiffRemoved, 40));
    view.Call(SCI_MARKERSETFORE, kMarkerCompareChanged, BlendColor(t.EditorFore, t.DiffChanged, 40));
    view.Call(SCI_MARKERSETBACK, kMarkerCompareAdded, t.LineNumberBack);
    view.Call(SCI_MARKERSETBACK, kMarkerCompareRemoved, t.LineNumberBack);
    view.Call(SCI_MARKERSETBACK, kMarkerCompareChanged, t.LineNumberBack);
    // These colours are computed for an alpha of 96. If the line markers were painted with another
    // alpha, the lines would no longer show the theme's diff colours.
    view.Call(SCI_MARKERSETBACK, kMarkerCompareAddedLine, ColourForAlpha(t.DiffAdded, t.EditorBack));
    view.Call(SCI_MARKERSETBACK, kMarkerCompareRemovedLine, ColourForAlpha(t.DiffRemoved, t.EditorBack));
    view.Call(SCI_MARKERSETBACK, kMarkerCompareChangedLine, ColourForAlpha(t.DiffChanged, t.EditorBack));
    view.Call(SCI_MARKERSETBACK, kMarkerTintedLine,
              ColourForAlpha(BlendColor(t.EditorBack, t.SpellError, 18), t.EditorBack));
    const COLORREF added = MarkerTint(t.DiffAdded, t);
    const COLORREF changed = MarkerTint(t.DiffChanged, t);
    SetMarker(view, kMarkerGitAdded, added, added);
    SetMarker(view, kMarkerGitChanged, changed, changed);

    // An image marker carries its colours in its pixels, so SCI_MARKERSETFORE cannot recolour it
    // and it must be drawn anew. Both calls measure the text height and so have to come after the
    // font is set.
    view.DefineGitMarkers();
    view.DefineDiagnosticMarks();

    // Indicator colours.
    const bool dark = t.dark;
    SetIndicator(view, kIndicatorFindMark, t.FindMark, dark ? 140 : 110, 200);
    SetIndicator(view, kIndicatorSmartHighlight, t.SmartHighlight, dark ? 110 : 70, 150);
    const COLORREF marks[5] = {t.Mark1, t.Mark2, t.Mark3, t.Mark4, t.Mark5};
    // The five marks use consecutive indicator numbers from kIndicatorMark1, in the order of the
    // array.
    for (int i = 0; i < 5; ++i) SetIndicator(view, kIndicatorMark1 + i, marks[i], dark ? 120 : 90, 160);
    SetIndicator(view, kIndicatorSpelling, t.SpellError);
    SetIndicator(view, kIndicatorCompareText, BlendColor(t.EditorFore, t.DiffChanged, 75), 150);
    SetIndicator(view, kIndicatorBraceBox, t.BraceBack, 160);
    SetIndicator(view, kIndicatorAccentBox, t.Accent);
    SetIndicator(view, kIndicatorFindResult, t.FindMark, 120);
    SetIndicator(view, kIndicatorDiagnosticError, t.SpellError);
    SetIndicator(view, kIndicatorDiagnosticWarning, changed);
    SetIndicator(view, kIndicatorDiagnosticInfo, t.Accent);

    view.Call(SCI_SETHOTSPOTACTIVEUNDERLINE, 1);
}

bool RestyleIfChanged(EditorView& view, const StyleSubject& subject, bool force) {
    const Language* language = StylingLanguage(subject.language);
    int dpi = view.hwnd ? static_cast<int>(GetDpiForWindow(view.hwnd)) : 0;
    // GetDpiForWindow returns 0 for an invalid window, and a view without a window starts with 0
    // too; both count as 96, which is 100 % scaling.
    if (dpi == 0) dpi = 96;
    // CurrentTheme resolves the theme first when there is none, which raises the generation.
    const Theme& theme = CurrentTheme();
    const int generation = ThemeGeneration();
    const bool plain = subject.hasDocument && subject.noStyling;
    // The plain state is part of the key because a document can cross the highlighting limit while
    // its language stays the same.
    if (!force && language == view.styledLanguage && generation == view.styledThemeGen && dpi == view.styledDpi &&
        plain == view.styledPlain)
        return false;
    view.styledLanguage = language;
    view.styledPlain = plain;
    view.styledThemeGen = generation;
    view.styledDpi = dpi;
    // Must be set before ApplyThemeStyles, which draws the marker images at the size that view.dpi
    // gives.
    view.dpi = dpi;
    ApplyThemeStyles(view, subject, theme);
    return true;
}

// ---- Markers with images ----

void EditorView::DefineGitMarkers() {
    // Empty symbols hide the marks while the markers stay on their lines, so switching them on
    // again needs no new marker positions.
    if (!gitMarks) {
        Call(SCI_MARKERDEFINE, kMarkerGitAdded, SC_MARK_EMPTY);
        Call(SCI_MARKERDEFINE, kMarkerGitChanged, SC_MARK_EMPTY);
        Call(SCI_MARKERDEFINE, kMarkerGitRemoved, SC_MARK_EMPTY);
        return;
    }
    Call(SCI_MARKERDEFINE, kMarkerGitAdded, SC_MARK_BAR);
    Call(SCI_MARKERDEFINE, kMarkerGitChanged, SC_MARK_BAR);
    const Theme& theme = CurrentTheme();
    // 4 pixels at 96 DPI, 6 at 144. The minimum of 1 keeps the image from having no width.
    const int w = std::max(1, MulDiv(4, dpi, 96));
    // The wedge fills 2 * w rows, so the image must be at least that tall even if the text line is
    // shorter; otherwise Set would write past the pixels.
    const int h = std::max(static_cast<int>(Call(SCI_TEXTHEIGHT, 0)), 2 * w);
    RgbaImage wedge(w, h);
    const COLORREF color = MarkerTint(theme.DiffRemoved, theme);
    // Each width is used for two rows, shrinking by one pixel to the right: for w = 4 the rows are
    // 4, 4, 3, 3, 2, 2, 1 and 1 pixels wide. The rows below stay transparent.
    for (int y = 0; y < 2 * w; ++y)
        for (int x = 0; x < w - y / 2; ++x) wedge.Set(x, y, color, 255);
    DefineImage(*this, kMarkerGitRemoved, wedge);
}

void EditorView::DefineDiagnosticMarks() {
    Call(SCI_INDICSETSTYLE, kIndicatorDiagnosticError, diagnosticMarks ? INDIC_SQUIGGLEPIXMAP : INDIC_HIDDEN);
    Call(SCI_INDICSETSTYLE, kIndicatorDiagnosticWarning, diagnosticMarks ? INDIC_SQUIGGLEPIXMAP : INDIC_HIDDEN);
    Call(SCI_INDICSETSTYLE, kIndicatorDiagnosticInfo, diagnosticMarks ? INDIC_DOTS : INDIC_HIDDEN);
    // As with the Git marks, hiding changes just the symbols and indicator styles, not the lines
    // or ranges that carry them.
    if (!diagnosticMarks) {
        Call(SCI_MARKERDEFINE, kMarkerDiagnosticError, SC_MARK_EMPTY);
        Call(SCI_MARKERDEFINE, kMarkerDiagnosticWarning, SC_MARK_EMPTY);
        Call(SCI_MARKERDEFINE, kMarkerDiagnosticInfo, SC_MARK_EMPTY);
        return;
    }
    const Theme& theme = CurrentTheme();
    const int w = std::max(1, MulDiv(12, dpi, 96));
    const int h = std::max(static_cast<int>(Call(SCI_TEXTHEIGHT, 0)), w);
    // The symbol's size: for a 12 pixel image d is 8.64, which leaves a transparent border around
    // it.
    const double d = 0.72 * w;
    // The centre in pixel coordinates. For 12 columns, 0 to 11, it is 5.5, between the two middle
    // pixels, so the symbol comes out symmetrical.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    struct Symbol {
        int marker;
        COLORREF color;
    };
    const Symbol symbols[3] = {{kMarkerDiagnosticError, theme.SpellError},
                               {kMarkerDiagnosticWarning, MarkerTint(theme.DiffChanged, theme)},
                               {kMarkerDiagnosticInfo, theme.Accent}};
    for (const Symbol& symbol : symbols) {
        RgbaImage image(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
                // Says how far the pixel lies inside the shape's edge: positive inside, negative
                // outside. The disc has radius d / 2. The triangle has its tip at dy = -d / 2 and
                // its base at dy = d / 2, where it is d wide. The ring lies between the radii d /
                // 4 and d / 2. Taking the minimum keeps what is inside both limits.
                double c;
                if (symbol.marker == kMarkerDiagnosticError) c = d / 2 - r;
                else if (symbol.marker == kMarkerDiagnosticWarning)
                    c = std::min(d / 2 - dy, (dy + d / 2) * 0.9 - std::fabs(dx) * 1.8);
                else c = std::min(d / 2 - r, r - d / 4);
                // Smooths the edge by turning c into an alpha: half a pixel inside is opaque, half
                // a pixel outside transparent. On the disc with w = 12, a pixel at dx = 4.5, dy =
                // 0.5 has r = 4.53 and c = -0.21, which gives alpha 74.
                image.Set(x, y, symbol.color, static_cast<int>(255 * std::clamp(c + 0.5, 0.0, 1.0)));
            }
        }
        DefineImage(*this, symbol.marker, image);
    }
}

// ---- The view's styling operations ----

namespace {
StyleSubject SubjectOf(const EditorView& view) {
    StyleSubject s;
    if (view.doc) {
        s.hasDocument = true;
        // A document without a language falls back to the view's override, and if that is null
        // too, StylingLanguage picks Normal Text.
        s.language = view.doc->language ? view.doc->language : view.languageOverride;
        // Very long lines switch styling off just as the highlighting limit does.
        s.noStyling = view.doc->noStyling || view.doc->longLines;
        s.largeFile = view.doc->largeFile != nullptr;
    } else {
        s.language = view.languageOverride;
    }
    return s;
}
}  // namespace

void EditorView::ApplyLanguage() {
    if (!doc) return;
    StyleSubject subject = SubjectOf(*this);
    // The lexer belongs to the document, which several views can show, so the view's override that
    // SubjectOf may have filled in is dropped here.
    subject.language = doc->language;
    InstallLexer(*this, subject);
    doc->lexedLanguage = doc->language;
    // Makes the next Restyle see a changed language even if it is the same one, since the new
    // lexer needs its styles applied. Nothing is recoloured here.
    styledLanguage = nullptr;
    const Language* language = StylingLanguage(subject.language);
    // The hook runs just if the program's own lexer was really installed; where LexerNameFor chose
    // "null" there is nothing for it to work with.
    if (language && HasOwnLexer(*language) && LexerNameFor(subject) == language->lexer)
        if (const OwnLexer* own = FindOwnLexer(language->lexer); own && own->installed) own->installed(*this);
}

void EditorView::Restyle(bool force) {
    // The number margin's width depends on the font and DPI, so it is measured again after a
    // restyle and left alone when the cache matched.
    if (RestyleIfChanged(*this, SubjectOf(*this), force)) UpdateLineNumberWidth();
}

// Bypasses the restyle cache and leaves its keys as they are. The given theme therefore stays in
// place until a Restyle is forced or finds one of its keys changed.
void EditorView::ApplyTheme(const Theme& theme) {
    ApplyThemeStyles(*this, SubjectOf(*this), theme);
    UpdateLineNumberWidth();
}

