// The look of an editing control: lexer, keyword lists and properties, theme styles, and the markers and
// indicators that the program's features draw with. The EditorView members ApplyLanguage, Restyle,
// ApplyTheme, DefineGitMarkers and DefineDiagnosticMarks are defined with this module.
#pragma once
#include <windows.h>

#include <string>

class EditorView;
struct Language;
struct Theme;

// Marker numbers, assigned once for the whole program; each feature uses only its own.
enum MarkerNumber : int {
    kMarkerDiagnosticInfo = 7,       // ring image, margin 5
    kMarkerDiagnosticWarning = 8,    // triangle image
    kMarkerDiagnosticError = 9,      // disc image
    kMarkerGitRemoved = 10,          // wedge image, margin 3: lines removed after this line
    kMarkerGitChanged = 11,
    kMarkerGitAdded = 12,
    kMarkerTintedLine = 13,          // translucent line background, no built-in user
    kMarkerCompareChangedLine = 14,  // translucent line backgrounds of the compare view
    kMarkerCompareRemovedLine = 15,
    kMarkerCompareAddedLine = 16,
    kMarkerCompareChanged = 17,      // "~", "-" and "+" in margin 1
    kMarkerCompareRemoved = 18,
    kMarkerCompareAdded = 19,
    kMarkerBookmark = 20,
    kMarkerHistoryRevertedToOrigin = 21,
    kMarkerHistorySaved = 22,
    kMarkerHistoryModified = 23,
    kMarkerHistoryRevertedToModified = 24,
    kMarkerFoldFirst = 25,  // 25-31: the box tree of folding
};

// Indicator numbers, assigned once for the whole program.
enum IndicatorNumber : int {
    kIndicatorFindMark = 8,
    kIndicatorSmartHighlight = 9,
    kIndicatorMark1 = 10,  // 10-14: the five mark styles
    kIndicatorSpelling = 15,
    kIndicatorCompareText = 16,
    kIndicatorBraceBox = 17,  // no built-in user
    kIndicatorAccentBox = 18,  // no built-in user
    kIndicatorFindResult = 19,
    kIndicatorDiagnosticError = 20,
    kIndicatorDiagnosticWarning = 21,
    kIndicatorDiagnosticInfo = 22,
};

// The style of end-of-line notes.
constexpr int kNoteStyle = 253;

// Fold properties given to every real lexer, in this order, before the language's own properties.
struct LexerProperty {
    const char* key;
    const char* value;
};
extern const LexerProperty kFoldProperties[12];

// What decides a view's lexer and styles: the shown document's language and flags, or the view's own
// language when no document is shown.
struct StyleSubject {
    const Language* language = nullptr;  // null: Normal Text
    bool hasDocument = false;
    bool noStyling = false;  // the document is above the highlighting limit
    bool largeFile = false;  // the document is in large-file mode
};

// The language that styling uses: the given one, else Normal Text (the registry's first), else null.
const Language* StylingLanguage(const Language* language);
// The lexer name to install for a subject: its language's lexer, or "null" (no colouring) for a language
// without one, a document above the highlighting limit, or a large-file document without one of the
// program's own lexers.
std::string LexerNameFor(const StyleSubject& subject);
// Installs the lexer with its keyword lists and properties (no cache bookkeeping).
void InstallLexer(EditorView& view, const StyleSubject& subject);
// Applies a theme to the view's styles, elements, markers and indicators (all but the line-number width).
void ApplyThemeStyles(EditorView& view, const StyleSubject& subject, const Theme& theme);
// The restyle cache: applies the current theme when forced or when the language, the theme generation or
// the DPI changed since the last time; true when it applied.
bool RestyleIfChanged(EditorView& view, const StyleSubject& subject, bool force);

// The colour that, painted with alpha 96 over the background, shows the wanted colour.
COLORREF ColourForAlpha(COLORREF wanted, COLORREF background);
// A strong, readable variant of a colour for small margin symbols.
COLORREF MarkerTint(COLORREF color, const Theme& theme);
// The editor font: the setting "FontFace", or "Consolas" when it is empty (UTF-8). The editor draws in
// MonospaceFace of it.
std::string EditorFontName();
// True for the program's own lexers: a lexer name of at least 7 bytes beginning with "orvane.".
bool HasOwnLexer(const Language& language);
