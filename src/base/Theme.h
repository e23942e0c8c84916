// Colour themes: the built-in themes, theme files, "System" following Windows' app mode.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A colour that is not set (every bit on).
constexpr COLORREF kNoColor = static_cast<COLORREF>(-1);

// The colour and font style of one style role.
struct ThemeStyle {
    COLORREF fore = kNoColor;
    COLORREF back = kNoColor;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ThemeStyle&) const = default;
};

// The roles onto which the lexers' styles are mapped. Their names are the keys of a theme file's "Styles".
enum class StyleRole : uint8_t {
    Default, Comment, CommentLine, CommentDoc, CommentDocKeyword, CommentDocKeywordError, Number, Keyword,
    Keyword2, Keyword3, Keyword4, Type, String, Character, StringVerbatim, StringUnclosed, Regex, Escape,
    Interpolation, Operator, Identifier, Preprocessor, Label, Function, Variable, Constant, Builtin, Attribute,
    Tag, TagUnknown, AttributeUnknown, Entity, CData, Heading, Emphasis, Strong, Code, Link, Quote, ListItem,
    Added, Deleted, Changed, Section, Key, Value, Error, Special, LogTime, LogError, LogWarning, LogInfo,
    LogDebug,
};
constexpr int kStyleRoleCount = 53;
// The file name of a role ("Default" .. "LogDebug"); empty for a number out of range.
const wchar_t* StyleRoleName(int role);

// One colour theme. A plain value, copied and moved whole.
struct Theme {
    std::wstring name;
    std::wstring file;  // the file it was loaded from; empty for a built-in theme
    bool dark = false;
    std::array<ThemeStyle, kStyleRoleCount> styles{};

    // Editor colours.
    COLORREF EditorBack = kNoColor, EditorFore = kNoColor, Caret = kNoColor, Selection = kNoColor,
             SelectionText = kNoColor, SelectionInactive = kNoColor, CaretLine = kNoColor, Whitespace = kNoColor,
             IndentGuide = kNoColor, LineNumberFore = kNoColor, LineNumberBack = kNoColor,
             FoldMarginBack = kNoColor, FoldFore = kNoColor, FoldBack = kNoColor, Edge = kNoColor,
             BraceFore = kNoColor, BraceBack = kNoColor, BraceBad = kNoColor, FindMark = kNoColor,
             SmartHighlight = kNoColor, Mark1 = kNoColor, Mark2 = kNoColor, Mark3 = kNoColor, Mark4 = kNoColor,
             Mark5 = kNoColor, Bookmark = kNoColor, CallTipFore = kNoColor, CallTipBack = kNoColor,
             DiffAdded = kNoColor, DiffRemoved = kNoColor, DiffChanged = kNoColor, SpellError = kNoColor,
             HistoryModified = kNoColor, HistorySaved = kNoColor;

    // Chrome colours of the window bars, panels, menus and dialogs (never in theme files).
    COLORREF WindowBack = kNoColor, WindowText = kNoColor, DimText = kNoColor, Border = kNoColor,
             HoverBack = kNoColor, PressedBack = kNoColor, Accent = kNoColor, AccentText = kNoColor,
             TabBarBack = kNoColor, TabActiveBack = kNoColor, TabActiveText = kNoColor, TabText = kNoColor,
             PanelBack = kNoColor, PanelText = kNoColor, StatusBack = kNoColor, StatusText = kNoColor,
             InputBack = kNoColor, InputText = kNoColor, MenuBarBack = kNoColor, MenuBarText = kNoColor,
             MenuBarHot = kNoColor;

    ThemeStyle& StyleOf(uint8_t role) { return styles[role < kStyleRoleCount ? role : 0]; }
    const ThemeStyle& StyleOf(uint8_t role) const { return styles[role < kStyleRoleCount ? role : 0]; }
    ThemeStyle& StyleOf(StyleRole role) { return StyleOf(static_cast<uint8_t>(role)); }
    const ThemeStyle& StyleOf(StyleRole role) const { return StyleOf(static_cast<uint8_t>(role)); }

    // Overwrite the chrome colours (all but Accent and AccentText) and copy EditorBack to TabActiveBack.
    void SetLightChrome();
    void SetDarkChrome();

    bool operator==(const Theme&) const = default;
};

// The built-in themes, made afresh (their Accent is read from Windows now).
enum class BuiltInTheme { Light, Dark, Monokai, SolarizedLight };
Theme MakeBuiltInTheme(BuiltInTheme which);

// ---- The process-wide theme list (user-interface thread only) ----
const Theme& CurrentTheme();
// The current theme for editing in place (the Style Configurator): edits last until the list is loaded
// again. Call App::ApplyTheme or ResolveTheme after an edit so that caches made from it are rebuilt.
Theme& EditableCurrentTheme();
bool IsDarkTheme();
void ResolveTheme();
void SetThemeName(std::wstring_view name);
std::vector<std::wstring> ThemeNames();
// The first loaded theme of the name (case ignored), or null.
const Theme* FindLoadedTheme(std::wstring_view name);
void LoadThemes();
bool LoadThemeFile(std::wstring_view path, Theme& out);
// Writes the theme under the name to ThemeSavePath(name) and loads the list again; false (with the
// system's error) when the file could not be written, or for "System", which names no theme.
bool SaveTheme(const Theme& theme, std::wstring_view name);
// The file of a theme name: the name with \ / : * ? " < > | made "_", plus ".ini", in the user's themes
// folder.
std::wstring ThemeFilePath(std::wstring_view name);
// The file SaveTheme writes for a name: the user's theme file that the loaded theme of that name came
// from (whatever its file is called), else ThemeFilePath(name).
std::wstring ThemeSavePath(std::wstring_view name);
// Raised by every ResolveTheme; caches made from the theme rebuild when it differs from theirs.
int ThemeGeneration();
// The name last asked for ("System" at start).
const std::wstring& RequestedThemeName();

// The user's own themes folder: "themes" in the data folder. Tests may point it elsewhere (empty: back to
// the data folder's).
std::wstring UserThemesFolder();
void SetUserThemesFolder(std::wstring folder);
// The folders of the plug-ins' themes, read before the user's own; the plug-ins give theirs at start-up
// (null: none). A list loaded before is loaded again, and the theme asked for found in it again.
using ThemeFolders = std::vector<std::wstring> (*)();
void SetPluginThemeFolders(ThemeFolders folders);

// ---- Colours ----
// "#RRGGBB" (white space around it allowed) to a colour; anything else gives the default.
COLORREF ParseColor(std::wstring_view text, COLORREF fallback);
// "#RRGGBB" of a colour; empty for kNoColor.
std::wstring ColorText(COLORREF color);
COLORREF BlendColor(COLORREF a, COLORREF b, int percent);
// The contrast ratio of two colours as the accessibility guidelines measure it (1 to 21), from their
// relative luminances.
double ContrastRatio(COLORREF a, COLORREF b);
// The text colour nearest to `fore` that reaches the contrast ratio on `back`: `fore` itself when it
// does, else `fore` moved towards black or white (whichever stands out more from `back`) just far enough.
COLORREF ReadableOn(COLORREF fore, COLORREF back, double ratio);
// The user's Windows accent colour, #0078D4 when it cannot be read.
COLORREF AccentColor();
// Whether Windows' app mode is dark.
bool SystemPrefersDark();
// The key under which the two Windows values above are read: HKEY_CURRENT_USER, or for tests a key of
// their own that stands in for it (null: back to HKEY_CURRENT_USER).
void SetUserKeyForTests(HKEY key);
