/*
 * Holds the editor's colour themes: four built-in ones compiled in as tables, and more read from
 * .ini files in plugin folders and the user's own folder. One shared ThemeState keeps the list,
 * the name asked for and the index of the theme in use. LoadThemes rebuilds the list, then
 * ResolveTheme turns the name into an index and raises a generation number. A theme file starts
 * from a built-in base and overrides parts of it; SaveTheme writes such a file back by merging
 * with what was last read, then reloads. Rebuilding the list ends the life of references and
 * pointers into it, so they must be fetched again afterwards.
 */
#include "base/Theme.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <unordered_map>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"

namespace {

// Indexed by role number, so the order must match that of the style tables below. The same words
// are the keys of the [Styles] section in theme files: renaming one here makes existing files lose
// that style, as LoadThemeFile would no longer find it.
const wchar_t* const kRoleNames[kStyleRoleCount] = {
    L"Default", L"Comment", L"CommentLine", L"CommentDoc", L"CommentDocKeyword", L"CommentDocKeywordError",
    L"Number", L"Keyword", L"Keyword2", L"Keyword3", L"Keyword4", L"Type", L"String", L"Character",
    L"StringVerbatim", L"StringUnclosed", L"Regex", L"Escape", L"Interpolation", L"Operator", L"Identifier",
    L"Preprocessor", L"Label", L"Function", L"Variable", L"Constant", L"Builtin", L"Attribute", L"Tag",
    L"TagUnknown", L"AttributeUnknown", L"Entity", L"CData", L"Heading", L"Emphasis", L"Strong", L"Code",
    L"Link", L"Quote", L"ListItem", L"Added", L"Deleted", L"Changed", L"Section", L"Key", L"Value", L"Error",
    L"Special", L"LogTime", L"LogError", L"LogWarning", L"LogInfo", L"LogDebug",
};

// Style roles, in role order, for Light, Dark, Monokai and Solarized Light.
constexpr ThemeStyle kBuiltInStyles[4][kStyleRoleCount] = {
    {  // Light
        {kNoColor, kNoColor, false, false, false},  // Default
        {0x008000, kNoColor, false, false, false},  // Comment
        {0x008000, kNoColor, false, false, false},  // CommentLine
        {0x5F7F3F, kNoColor, false, false, false},  // CommentDoc
        {0xBF5F3F, kNoColor, true, false, false},  // CommentDocKeyword
        {0x0014E5, kNoColor, false, false, false},  // CommentDocKeywordError
        {0x588609, kNoColor, false, false, false},  // Number
        {0xFF0000, kNoColor, false, false, false},  // Keyword
        {0x997F26, kNoColor, false, false, false},  // Keyword2
        {0xDB00AF, kNoColor, false, false, false},  // Keyword3
        {0x265E79, kNoColor, false, false, false},  // Keyword4
        {0x997F26, kNoColor, false, false, false},  // Type
        {0x1515A3, kNoColor, false, false, false},  // String
        {0x1515A3, kNoColor, false, false, false},  // Character
        {0x1515A3, kNoColor, false, false, false},  // StringVerbatim
        {0x1515A3, 0xECECFD, false, false, false},  // StringUnclosed
        {0x3F1F81, kNoColor, false, false, false},  // Regex
        {0x0077EE, kNoColor, false, false, false},  // Escape
        {0x801000, kNoColor, false, false, false},  // Interpolation
        {0x333333, kNoColor, false, false, false},  // Operator
        {kNoColor, kNoColor, false, false, false},  // Identifier
        {0x808080, kNoColor, false, false, false},  // Preprocessor
        {0x265E79, kNoColor, true, false, false},  // Label
        {0x265E79, kNoColor, false, false, false},  // Function
        {0x801000, kNoColor, false, false, false},  // Variable
        {0xC17000, kNoColor, false, false, false},  // Constant
        {0x265E79, kNoColor, false, false, false},  // Builtin
        {0x0000E5, kNoColor, false, false, false},  // Attribute
        {0x000080, kNoColor, false, false, false},  // Tag
        {0x000080, kNoColor, false, true, false},  // TagUnknown
        {0x0000E5, kNoColor, false, true, false},  // AttributeUnknown
        {0xC000C0, kNoColor, false, false, false},  // Entity
        {0x808080, kNoColor, false, false, false},  // CData
        {0x000080, kNoColor, true, false, false},  // Heading
        {kNoColor, kNoColor, false, true, false},  // Emphasis
        {kNoColor, kNoColor, true, false, false},  // Strong
        {0x1515A3, kNoColor, false, false, false},  // Code
        {0xEE0000, kNoColor, false, false, true},  // Link
        {0x008000, kNoColor, false, true, false},  // Quote
        {0xA55104, kNoColor, false, false, false},  // ListItem
        {0x588609, kNoColor, false, false, false},  // Added
        {0x1515A3, kNoColor, false, false, false},  // Deleted
        {0xA55104, kNoColor, false, false, false},  // Changed
        {0xFF0000, kNoColor, true, false, false},  // Section
        {0xA55104, kNoColor, false, false, false},  // Key
        {0x1515A3, kNoColor, false, false, false},  // Value
        {0x0014E5, 0xECECFD, false, false, false},  // Error
        {0xDB00AF, kNoColor, false, false, false},  // Special
        {0x997F26, kNoColor, false, false, false},  // LogTime
        {0x3131CD, kNoColor, false, false, false},  // LogError
        {0x006EA2, kNoColor, false, false, false},  // LogWarning
        {0xA55104, kNoColor, false, false, false},  // LogInfo
        {0x8A8A8A, kNoColor, false, false, false},  // LogDebug
    },
    {  // Dark
        {kNoColor, kNoColor, false, false, false},  // Default
        {0x55996A, kNoColor, false, false, false},  // Comment
        {0x55996A, kNoColor, false, false, false},  // CommentLine
        {0x4E8B60, kNoColor, false, false, false},  // CommentDoc
        {0xD69C56, kNoColor, true, false, false},  // CommentDocKeyword
        {0x4747F4, kNoColor, false, false, false},  // CommentDocKeywordError
        {0xA8CEB5, kNoColor, false, false, false},  // Number
        {0xD69C56, kNoColor, false, false, false},  // Keyword
        {0xB0C94E, kNoColor, false, false, false},  // Keyword2
        {0xC086C5, kNoColor, false, false, false},  // Keyword3
        {0xAADCDC, kNoColor, false, false, false},  // Keyword4
        {0xB0C94E, kNoColor, false, false, false},  // Type
        {0x7891CE, kNoColor, false, false, false},  // String
        {0x7891CE, kNoColor, false, false, false},  // Character
        {0x7891CE, kNoColor, false, false, false},  // StringVerbatim
        {0x7891CE, 0x23233A, false, false, false},  // StringUnclosed
        {0x6969D1, kNoColor, false, false, false},  // Regex
        {0x7DBAD7, kNoColor, false, false, false},  // Escape
        {0xFEDC9C, kNoColor, false, false, false},  // Interpolation
        {0xD4D4D4, kNoColor, false, false, false},  // Operator
        {kNoColor, kNoColor, false, false, false},  // Identifier
        {0xC086C5, kNoColor, false, false, false},  // Preprocessor
        {0xC8C8C8, kNoColor, true, false, false},  // Label
        {0xAADCDC, kNoColor, false, false, false},  // Function
        {0xFEDC9C, kNoColor, false, false, false},  // Variable
        {0xFFC14F, kNoColor, false, false, false},  // Constant
        {0xAADCDC, kNoColor, false, false, false},  // Builtin
        {0xFEDC9C, kNoColor, false, false, false},  // Attribute
        {0xD69C56, kNoColor, false, false, false},  // Tag
        {0xD69C56, kNoColor, false, true, false},  // TagUnknown
        {0xFEDC9C, kNoColor, false, true, false},  // AttributeUnknown
        {0xC086C5, kNoColor, false, false, false},  // Entity
        {0x808080, kNoColor, false, false, false},  // CData
        {0xD69C56, kNoColor, true, false, false},  // Heading
        {kNoColor, kNoColor, false, true, false},  // Emphasis
        {kNoColor, kNoColor, true, false, false},  // Strong
        {0x7891CE, kNoColor, false, false, false},  // Code
        {0xFF9437, kNoColor, false, false, true},  // Link
        {0x55996A, kNoColor, false, true, false},  // Quote
        {0xE69667, kNoColor, false, false, false},  // ListItem
        {0xA8CEB5, kNoColor, false, false, false},  // Added
        {0x7891CE, kNoColor, false, false, false},  // Deleted
        {0xD69C56, kNoColor, false, false, false},  // Changed
        {0xD69C56, kNoColor, true, false, false},  // Section
        {0xFEDC9C, kNoColor, false, false, false},  // Key
        {0x7891CE, kNoColor, false, false, false},  // Value
        {0x4747F4, 0x23233A, false, false, false},  // Error
        {0xC086C5, kNoColor, false, false, false},  // Special
        {0xB0C94E, kNoColor, false, false, false},  // LogTime
        {0x4C4CF1, kNoColor, false, false, false},  // LogError
        {0x7DBAD7, kNoColor, false, false, false},  // LogWarning
        {0xD69C56, kNoColor, false, false, false},  // LogInfo
        {0x808080, kNoColor, false, false, false},  // LogDebug
    },
    {  // Monokai
        {kNoColor, kNoColor, false, false, false},  // Default
        {0x6F8488, kNoColor, false, false, false},  // Comment
        {0x6F8488, kNoColor, false, false, false},  // CommentLine
        {0x6F8488, kNoColor, false, false, false},  // CommentDoc
        {0xEFD966, kNoColor, false, false, false},  // CommentDocKeyword
        {0x4747F4, kNoColor, false, false, false},  // CommentDocKeywordError
        {0xFF81AE, kNoColor, false, false, false},  // Number
        {0x7226F9, kNoColor, false, false, false},  // Keyword
        {0xEFD966, kNoColor, false, true, false},  // Keyword2
        {0x2EE2A6, kNoColor, false, false, false},  // Keyword3
        {0x1F97FD, kNoColor, false, false, false},  // Keyword4
        {0xEFD966, kNoColor, false, true, false},  // Type
        {0x74DBE6, kNoColor, false, false, false},  // String
        {0x74DBE6, kNoColor, false, false, false},  // Character
        {0x74DBE6, kNoColor, false, false, false},  // StringVerbatim
        {0x7891CE, 0x23233A, false, false, false},  // StringUnclosed
        {0x74DBE6, kNoColor, false, false, false},  // Regex
        {0xFF81AE, kNoColor, false, false, false},  // Escape
        {0x1F97FD, kNoColor, false, false, false},  // Interpolation
        {0x7226F9, kNoColor, false, false, false},  // Operator
        {kNoColor, kNoColor, false, false, false},  // Identifier
        {0x7226F9, kNoColor, false, false, false},  // Preprocessor
        {0x74DBE6, kNoColor, true, false, false},  // Label
        {0x2EE2A6, kNoColor, false, false, false},  // Function
        {0x1F97FD, kNoColor, false, false, false},  // Variable
        {0xFF81AE, kNoColor, false, false, false},  // Constant
        {0xEFD966, kNoColor, false, false, false},  // Builtin
        {0x2EE2A6, kNoColor, false, false, false},  // Attribute
        {0x7226F9, kNoColor, false, false, false},  // Tag
        {0xD69C56, kNoColor, false, true, false},  // TagUnknown
        {0xFEDC9C, kNoColor, false, true, false},  // AttributeUnknown
        {0xFF81AE, kNoColor, false, false, false},  // Entity
        {0x808080, kNoColor, false, false, false},  // CData
        {0x2EE2A6, kNoColor, true, false, false},  // Heading
        {kNoColor, kNoColor, false, true, false},  // Emphasis
        {kNoColor, kNoColor, true, false, false},  // Strong
        {0x74DBE6, kNoColor, false, false, false},  // Code
        {0xEFD966, kNoColor, false, false, true},  // Link
        {0x55996A, kNoColor, false, true, false},  // Quote
        {0x7226F9, kNoColor, false, false, false},  // ListItem
        {0xA8CEB5, kNoColor, false, false, false},  // Added
        {0x7891CE, kNoColor, false, false, false},  // Deleted
        {0xD69C56, kNoColor, false, false, false},  // Changed
        {0x7226F9, kNoColor, true, false, false},  // Section
        {0xEFD966, kNoColor, false, false, false},  // Key
        {0x74DBE6, kNoColor, false, false, false},  // Value
        {0x4747F4, 0x23233A, false, false, false},  // Error
        {0xFF81AE, kNoColor, false, false, false},  // Special
        {0xB0C94E, kNoColor, false, false, false},  // LogTime
        {0x4C4CF1, kNoColor, false, false, false},  // LogError
        {0x7DBAD7, kNoColor, false, false, false},  // LogWarning
        {0xD69C56, kNoColor, false, false, false},  // LogInfo
        {0x808080, kNoColor, false, false, false},  // LogDebug
    },
    {  // SolarizedLight
        {kNoColor, kNoColor, false, false, false},  // Default
        {0xA1A193, kNoColor, false, true, false},  // Comment
        {0xA1A193, kNoColor, false, true, false},  // CommentLine
        {0xA1A193, kNoColor, false, true, false},  // CommentDoc
        {0xD28B26, kNoColor, false, false, false},  // CommentDocKeyword
        {0x0014E5, kNoColor, false, false, false},  // CommentDocKeywordError
        {0x8236D3, kNoColor, false, false, false},  // Number
        {0x009985, kNoColor, false, false, false},  // Keyword
        {0x0089B5, kNoColor, false, false, false},  // Keyword2
        {0xC4716C, kNoColor, false, false, false},  // Keyword3
        {0x164BCB, kNoColor, false, false, false},  // Keyword4
        {0x0089B5, kNoColor, false, false, false},  // Type
        {0x98A12A, kNoColor, false, false, false},  // String
        {0x98A12A, kNoColor, false, false, false},  // Character
        {0x98A12A, kNoColor, false, false, false},  // StringVerbatim
        {0x1515A3, 0xECECFD, false, false, false},  // StringUnclosed
        {0x2F32DC, kNoColor, false, false, false},  // Regex
        {0x164BCB, kNoColor, false, false, false},  // Escape
        {0xD28B26, kNoColor, false, false, false},  // Interpolation
        {0x837B65, kNoColor, false, false, false},  // Operator
        {kNoColor, kNoColor, false, false, false},  // Identifier
        {0x164BCB, kNoColor, false, false, false},  // Preprocessor
        {0x0089B5, kNoColor, true, false, false},  // Label
        {0xD28B26, kNoColor, false, false, false},  // Function
        {0xD28B26, kNoColor, false, false, false},  // Variable
        {0x164BCB, kNoColor, false, false, false},  // Constant
        {0xD28B26, kNoColor, false, false, false},  // Builtin
        {0xA1A193, kNoColor, false, false, false},  // Attribute
        {0xD28B26, kNoColor, false, false, false},  // Tag
        {0x000080, kNoColor, false, true, false},  // TagUnknown
        {0x0000E5, kNoColor, false, true, false},  // AttributeUnknown
        {0x8236D3, kNoColor, false, false, false},  // Entity
        {0x808080, kNoColor, false, false, false},  // CData
        {0x164BCB, kNoColor, true, false, false},  // Heading
        {kNoColor, kNoColor, false, true, false},  // Emphasis
        {kNoColor, kNoColor, true, false, false},  // Strong
        {0x98A12A, kNoColor, false, false, false},  // Code
        {0xD28B26, kNoColor, false, false, true},  // Link
        {0x008000, kNoColor, false, true, false},  // Quote
        {0x009985, kNoColor, false, false, false},  // ListItem
        {0x588609, kNoColor, false, false, false},  // Added
        {0x1515A3, kNoColor, false, false, false},  // Deleted
        {0xA55104, kNoColor, false, false, false},  // Changed
        {0x009985, kNoColor, true, false, false},  // Section
        {0xD28B26, kNoColor, false, false, false},  // Key
        {0x98A12A, kNoColor, false, false, false},  // Value
        {0x0014E5, 0xECECFD, false, false, false},  // Error
        {0xC4716C, kNoColor, false, false, false},  // Special
        {0x997F26, kNoColor, false, false, false},  // LogTime
        {0x3131CD, kNoColor, false, false, false},  // LogError
        {0x006EA2, kNoColor, false, false, false},  // LogWarning
        {0xA55104, kNoColor, false, false, false},  // LogInfo
        {0x8A8A8A, kNoColor, false, false, false},  // LogDebug
    },
};
// Editor colours in field order, with whether a theme file has a key for them.
struct EditorColourRow {
    // The key in the [Editor] section, used for both reading and writing.
    const wchar_t* key;
    // A pointer to member, so that one loop can fill, read or write each of these fields without
    // naming them.
    COLORREF Theme::*field;
    // When false, the load and save loops skip the row and the field keeps the value of the base
    // theme.
    bool inFile;
    // One value per built-in theme, indexed by BuiltInTheme: Light, Dark, Monokai, Solarized
    // Light.
    COLORREF values[4];
};
// Numbers are COLORREFs, with blue in the high byte and red in the low one: the light Selection,
// 0xFFD6AD, appears in a file as #ADD6FF. In the rows marked false Monokai repeats Dark and
// Solarized Light repeats Light; SaveTheme relies on this, as it writes just Dark or Light as the
// base.
const EditorColourRow kEditorColours[] = {
    {L"EditorBack", &Theme::EditorBack, true, {0xFFFFFF, 0x1E1E1E, 0x222827, 0xE3F6FD}},
    {L"EditorFore", &Theme::EditorFore, true, {0x1E1E1E, 0xD4D4D4, 0xF2F8F8, 0x756E58}},
    {L"Caret", &Theme::Caret, true, {0x000000, 0xADAFAE, 0xF0F8F8, 0x837B65}},
    {L"Selection", &Theme::Selection, true, {0xFFD6AD, 0x784F26, 0x3E4849, 0xC8DDE4}},
    {L"SelectionText", &Theme::SelectionText, false, {kNoColor, kNoColor, kNoColor, kNoColor}},
    {L"SelectionInactive", &Theme::SelectionInactive, true, {0xE6DCD3, 0x413D3A, 0x2C3433, 0xCEE3EA}},
    {L"CaretLine", &Theme::CaretLine, true, {0xFBF6F2, 0x282828, 0x323D3E, 0xDCEFF5}},
    {L"Whitespace", &Theme::Whitespace, true, {0xD0C4B8, 0x4A4A4A, 0x505A5A, 0xD0C4B8}},
    {L"IndentGuide", &Theme::IndentGuide, true, {0xD3D3D3, 0x404040, 0x414746, 0xC6DCE4}},
    {L"LineNumberFore", &Theme::LineNumberFore, true, {0x988F8A, 0x858585, 0x8A9090, 0xA1A193}},
    {L"LineNumberBack", &Theme::LineNumberBack, true, {0xFFFFFF, 0x1E1E1E, 0x222827, 0xE3F6FD}},
    {L"FoldMarginBack", &Theme::FoldMarginBack, true, {0xFFFFFF, 0x1E1E1E, 0x222827, 0xE3F6FD}},
    {L"FoldFore", &Theme::FoldFore, true, {0xFFFFFF, 0x1E1E1E, 0x222827, 0xE3F6FD}},
    {L"FoldBack", &Theme::FoldBack, true, {0x9A9A9A, 0x7A7A7A, 0x7A7A7A, 0x9A9A9A}},
    {L"Edge", &Theme::Edge, true, {0xE3E3E3, 0x353535, 0x323A3B, 0xD5E8EE}},
    {L"BraceFore", &Theme::BraceFore, true, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}},
    {L"BraceBack", &Theme::BraceBack, true, {0xC9E6C8, 0x4D513B, 0x4D513B, 0xC9E6C8}},
    {L"BraceBad", &Theme::BraceBad, true, {0x0014E5, 0x4747F4, 0x4747F4, 0x0014E5}},
    {L"FindMark", &Theme::FindMark, true, {0x4FD5FF, 0x006D8C, 0x006D8C, 0x4FD5FF}},
    {L"SmartHighlight", &Theme::SmartHighlight, true, {0xFFD47F, 0x8A6A2D, 0x8A6A2D, 0xFFD47F}},
    {L"Mark1", &Theme::Mark1, true, {0xFFD000, 0xAA7700, 0xAA7700, 0xFFD000}},
    {L"Mark2", &Theme::Mark2, true, {0x00A0FF, 0x006BB3, 0x006BB3, 0x00A0FF}},
    {L"Mark3", &Theme::Mark3, true, {0x3BEBFF, 0x007F8A, 0x007F8A, 0x3BEBFF}},
    {L"Mark4", &Theme::Mark4, true, {0xFF448E, 0xB53F6A, 0xB53F6A, 0xFF448E}},
    {L"Mark5", &Theme::Mark5, true, {0x71CC2E, 0x4C8A1F, 0x4C8A1F, 0x71CC2E}},
    {L"Bookmark", &Theme::Bookmark, true, {0xD8783C, 0xF09B5B, 0xF09B5B, 0xD8783C}},
    {L"CallTipFore", &Theme::CallTipFore, false, {0x1E1E1E, 0xD4D4D4, 0xD4D4D4, 0x1E1E1E}},
    {L"CallTipBack", &Theme::CallTipBack, false, {0xF7F7F7, 0x262525, 0x262525, 0xF7F7F7}},
    {L"DiffAdded", &Theme::DiffAdded, true, {0xE0F5DD, 0x1F3823, 0x1F3823, 0xE0F5DD}},
    {L"DiffRemoved", &Theme::DiffRemoved, true, {0xE1E1FB, 0x2A2447, 0x2A2447, 0xE1E1FB}},
    {L"DiffChanged", &Theme::DiffChanged, true, {0xC4F3FF, 0x1A3A41, 0x1A3A41, 0xC4F3FF}},
    {L"SpellError", &Theme::SpellError, true, {0x0014E5, 0x4747F4, 0x4747F4, 0x0014E5}},
    {L"HistoryModified", &Theme::HistoryModified, false, {0x3AA3F2, 0x2E8AC9, 0x2E8AC9, 0x3AA3F2}},
    {L"HistorySaved", &Theme::HistorySaved, false, {0x50AF4C, 0x418E3E, 0x418E3E, 0x50AF4C}},
};
// Chrome colours in field order, light and dark; Accent, AccentText and TabActiveBack are set apart.
const struct {
    // The chrome has no keys in a theme file: which of the two columns is used follows from the
    // theme's dark flag alone.
    COLORREF Theme::*field;
    COLORREF light, dark;
} kChrome[] = {
    {&Theme::WindowBack, 0xF3F3F3, 0x202020},
    {&Theme::WindowText, 0x1B1B1B, 0xE8E8E8},
    {&Theme::DimText, 0x616161, 0xA0A0A0},
    {&Theme::Border, 0xE0E0E0, 0x383838},
    {&Theme::HoverBack, 0xE6E6E6, 0x2D2D2D},
    {&Theme::PressedBack, 0xD9D9D9, 0x3A3A3A},
    {&Theme::TabBarBack, 0xF3F3F3, 0x202020},
    {&Theme::TabActiveText, 0x1B1B1B, 0xFFFFFF},
    {&Theme::TabText, 0x5C5C5C, 0x9D9D9D},
    {&Theme::PanelBack, 0xF9F9F9, 0x262525},
    {&Theme::PanelText, 0x1B1B1B, 0xDDDDDD},
    {&Theme::StatusBack, 0xF3F3F3, 0x202020},
    {&Theme::StatusText, 0x3B3B3B, 0xCCCCCC},
    {&Theme::InputBack, 0xFFFFFF, 0x2B2B2B},
    {&Theme::InputText, 0x1B1B1B, 0xE8E8E8},
    {&Theme::MenuBarBack, 0xF3F3F3, 0x202020},
    {&Theme::MenuBarText, 0x1B1B1B, 0xE8E8E8},
    {&Theme::MenuBarHot, 0xE3E3E3, 0x353535},
};


// These three arrays of built-in data share the order of BuiltInTheme, whose value
// MakeBuiltInTheme uses as the index. The names are also what a file's Base key is compared with
// in LoadThemeFile, where they are spelled out again.
constexpr const wchar_t* kBuiltInNames[4] = {L"Light", L"Dark", L"Monokai", L"Solarized Light"};
constexpr bool kBuiltInDark[4] = {false, true, true, false};
// Entry i belongs to the key "Mark" followed by i + 1, so kMarks[0] is Mark1. Load and save go
// through this array for the marks and skip their rows in kEditorColours.
constexpr COLORREF Theme::*kMarks[5] = {&Theme::Mark1, &Theme::Mark2, &Theme::Mark3, &Theme::Mark4, &Theme::Mark5};
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
// Used when the registry holds no accent colour for the user.
constexpr COLORREF kDefaultAccent = RGB(0x00, 0x78, 0xD4);

// Compares one character at a time and stops at the first difference, so a key shorter than four
// characters is not read past its terminating null.
bool IsMarkKey(const wchar_t* key) { return key[0] == L'M' && key[1] == L'a' && key[2] == L'r' && key[3] == L'k'; }

// The state shared by all functions here. An empty list means that nothing has been loaded yet;
// the functions that need themes load them on first use.
struct ThemeState {
    std::vector<Theme> list;
    // Index into list. It is meaningful for the list it was worked out from; after a rebuild
    // ResolveTheme finds it again by name.
    size_t current = 0;
    // The name as asked for, kept even when no loaded theme has it. "System" stands for Light or
    // Dark, by the Windows setting.
    std::wstring requested = L"System";
    // Raised by each ResolveTheme, so that a user of theme colours can compare it with a number it
    // kept and notice a change.
    int generation = 0;
    std::wstring userFolder;  // empty: the data folder's
    // Asked for the plugin folders at each LoadThemes; null means there are none.
    ThemeFolders pluginFolders = nullptr;
    // Each theme file as it was last read or written (by its lower-cased path), by which a save merges
    // what another program changed in it since.
    std::unordered_map<std::wstring, KeptEntries> asRead;
};

// A theme file's keys as a merge sees them: each named by its section and key, holding both names and
// its value.
constexpr wchar_t kThemeBreak = L'\x1F';

// Turns each key of the file into one entry for the merge. For Caret=#000000 under [Editor], the
// identity is "editor" and "caret" joined by the break character, the value is "Editor", "Caret"
// and "#000000" joined likewise, and the label is "[Editor] Caret". Lower case in the identity
// makes two spellings of a key the same entry, while the value keeps the spelling for writing.
KeptEntries ThemeEntries(const IniFile& ini) {
    KeptEntries entries;
    for (const std::wstring& section : ini.SectionNames())
        for (const auto& [key, value] : ini.Entries(section))
            entries.push_back({Lower(section) + kThemeBreak + Lower(key), section + kThemeBreak + key + kThemeBreak + value,
                               L"[" + section + L"] " + key});
    return entries;
}

// The pair of conversions the merge needs: file text to entries by way of ThemeEntries, and
// entries back to file text. Both must agree on the layout of the value. It is built once, at the
// first call, and the reference stays good for the life of the program.
const KeptFormat& ThemeFormat() {
    static const KeptFormat format{
        ParseIniEntries(ThemeEntries),
        [](const KeptEntries& entries, std::string_view) {
            IniFile ini;
            for (const KeptEntry& entry : entries) {
                const std::vector<std::wstring> parts = Split(entry.value, kThemeBreak);
                // The value is taken as all that follows the second break, not as parts[2], so a
                // break character inside it survives. For "Editor", "Caret" and "#000000" it
                // starts at 6 + 5 + 2 = 13. An entry with fewer than three parts is left out.
                if (parts.size() >= 3) ini.SetString(parts[0], parts[1], entry.value.substr(parts[0].size() + parts[1].size() + 2));
            }
            return ini.Text();
        }};
    return format;
}

// A local static is built at the first call, so the state is ready even when it is used while
// other globals are still being initialised.
ThemeState& State() {
    static ThemeState state;
    return state;
}

// Gives 0 to 15, or -1 for any other character; the caller must test for -1 before it adds the
// digit to a number.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Returns a reference so that SetUserKeyForTests can put another key in place; the registry reads
// here start from it.
HKEY& UserKey() {
    static HKEY key = HKEY_CURRENT_USER;
    return key;
}

// RRF_RT_REG_DWORD makes a value of another type fail like a missing one. On failure out is left
// as it was, so the caller's starting value stands.
bool ReadUserDword(const wchar_t* subKey, const wchar_t* value, DWORD& out) {
    DWORD data = 0, size = sizeof(data);
    if (RegGetValueW(UserKey(), subKey, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return false;
    out = data;
    return true;
}

// Writes the form that LoadThemeFile splits at the commas: foreground, background, flags. A colour
// of kNoColor becomes an empty part, so the light CommentDocKeyword, 0xBF5F3F in bold without a
// background, gives "#3F5FBF,,b". Both commas are written even when the parts are empty, which
// lets a reader tell "no colour" from "not given".
std::wstring StyleText(const ThemeStyle& s) {
    std::wstring text = ColorText(s.fore) + L"," + ColorText(s.back) + L",";
    if (s.bold) text += L'b';
    if (s.italic) text += L'i';
    if (s.underline) text += L'u';
    return text;
}

// Replaces the characters Windows does not allow in a file name, so "A:B" becomes "A_B.ini". The
// separators are among them, which keeps a theme name from pointing into another folder.
std::wstring ThemeFileName(std::wstring_view name) {
    std::wstring file(name);
    for (wchar_t& c : file)
        if (wcschr(L"\\/:*?\"<>|", c) && c != 0) c = L'_';
    return file + L".ini";
}

// Puts a theme into the list: it replaces a theme of the same name (ignoring case) at its place.
void AddOrReplace(std::vector<Theme>& list, Theme theme) {
    // Replacing in place keeps the indexes of the other themes, and keeps names unique in the
    // list, which ResolveTheme and FindLoadedTheme count on.
    for (Theme& existing : list) {
        if (EqualsNoCase(existing.name, theme.name)) {
            existing = std::move(theme);
            return;
        }
    }
    list.push_back(std::move(theme));
}

}  // namespace

// A number outside the table gives an empty string, so a caller may probe roles without checking
// the range first.
const wchar_t* StyleRoleName(int role) { return role >= 0 && role < kStyleRoleCount ? kRoleNames[role] : L""; }

// Copies EditorBack into TabActiveBack so that the active tab runs into the text area; EditorBack
// must therefore be set before the call, and TabActiveBack copied again when EditorBack changes
// later. Accent and AccentText are not touched.
void Theme::SetLightChrome() {
    for (const auto& row : kChrome) this->*row.field = row.light;
    TabActiveBack = EditorBack;
}

// The same as SetLightChrome with the dark column, including the need for EditorBack to be set
// first.
void Theme::SetDarkChrome() {
    for (const auto& row : kChrome) this->*row.field = row.dark;
    TabActiveBack = EditorBack;
}

// Builds a complete theme, which LoadThemeFile also uses as the starting point for a file. The
// value of which indexes the tables directly, so it must be one of the four they cover.
Theme MakeBuiltInTheme(BuiltInTheme which) {
    const int i = static_cast<int>(which);
    Theme t;
    t.name = kBuiltInNames[i];
    t.dark = kBuiltInDark[i];
    for (int r = 0; r < kStyleRoleCount; ++r) t.styles[r] = kBuiltInStyles[i][r];
    // Must come before the chrome is set, as that copies EditorBack.
    for (const EditorColourRow& row : kEditorColours) t.*row.field = row.values[i];
    if (t.dark) t.SetDarkChrome();
    else t.SetLightChrome();
    // Read from the registry each time a theme is built, so a new Windows accent colour shows up
    // after the next LoadThemes.
    t.Accent = AccentColor();
    t.AccentText = kWhite;
    return t;
}

// ---- Colours ----

COLORREF ParseColor(std::wstring_view text, COLORREF fallback) {
    // Accepts "#RRGGBB" with blanks around it and gives the fallback for anything else, an empty
    // text included. Callers pass the colour they already have, so a missing or malformed key
    // leaves it unchanged.
    std::wstring t = Trim(text);
    if (t.size() != 7 || t[0] != L'#') return fallback;
    // All six characters must be hexadecimal digits: '#GGGGGG' or '#12GG56' is malformed, not black or a
    // part of a colour.
    unsigned v = 0;
    for (size_t i = 1; i < 7; ++i) {
        int d = HexDigit(t[i]);
        if (d < 0) return fallback;
        v = v * 16 + static_cast<unsigned>(d);
    }
    // The text has red first and a COLORREF has red in the low byte, so the bytes change places:
    // "#ADD6FF" makes v 0xADD6FF and the result 0xFFD6AD.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The reverse of ParseColor, except that kNoColor becomes an empty text. ParseColor does not turn
// that back into kNoColor, so the reading of styles tests for an empty part itself.
std::wstring ColorText(COLORREF color) {
    if (color == kNoColor) return {};
    return Sprintf(L"#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}

// Mixes each channel on its own: 0 percent gives a, 100 gives b. The division drops the fraction,
// so 25 percent of the way from 0 to 255 is 6375 / 100 = 63. The percentage must lie between 0 and
// 100, or a channel could leave the range of a byte.
COLORREF BlendColor(COLORREF a, COLORREF b, int percent) {
    auto mix = [percent](int x, int y) { return static_cast<BYTE>((x * (100 - percent) + y * percent) / 100); };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

namespace {
// The relative luminance of WCAG, from 0 for black to 1 for white. Each channel is made linear
// before the weights are applied, since equal steps in the stored bytes are not equal steps of
// light.
double RelativeLuminance(COLORREF c) {
    auto channel = [](BYTE v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}
}  // namespace

// The order of the two colours does not matter, as the lighter one always goes on top. Results run
// from 1 for equal colours to 21 for black on white (1.05 / 0.05); the 0.05 also keeps the divisor
// above zero.
double ContrastRatio(COLORREF a, COLORREF b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns fore itself when it already has the contrast asked for, otherwise the nearest mix with
// black or white that reaches it. For #808080 on white with a ratio of 4.5, 7 percent black gives
// #777777, just short, and 8 percent gives #757575, which is returned.
COLORREF ReadableOn(COLORREF fore, COLORREF back, double ratio) {
    if (ContrastRatio(fore, back) >= ratio) return fore;
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // Goes towards whichever end contrasts more with the background, whatever side fore is on, so
    // the steps head for the greatest contrast that can be had.
    const COLORREF towards = ContrastRatio(black, back) >= ContrastRatio(white, back) ? black : white;
    for (int percent = 1; percent < 100; ++percent) {
        const COLORREF moved = BlendColor(fore, towards, percent);
        if (ContrastRatio(moved, back) >= ratio) return moved;
    }
    // Plain black or white is the last resort. It may still fall short of a very high ratio: on a
    // mid-tone background the better of the two reaches little more than 4.5.
    return towards;
}

// Null goes back to the real key. The handle is just stored, neither copied nor closed, so the
// test must keep it open while it is in place.
void SetUserKeyForTests(HKEY key) { UserKey() = key ? key : HKEY_CURRENT_USER; }

COLORREF AccentColor() {
    DWORD v = 0;
    if (!ReadUserDword(L"Software\\Microsoft\\Windows\\DWM", L"AccentColor", v)) return kDefaultAccent;
    // The value has its channels in COLORREF order with alpha in the top byte, so clearing that
    // byte is enough: 0xFFD47800 becomes 0x00D47800, which is #0078D4.
    return v & 0x00FFFFFF;
}

bool SystemPrefersDark() {
    // Starts at 1, meaning light. The setting says whether apps use the light theme, so dark is
    // the stored value 0, and a missing setting counts as light.
    DWORD v = 1;
    return ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme",
                         v) &&
           v == 0;
}

// ---- Theme files ----

bool LoadThemeFile(std::wstring_view path, Theme& out) {
    // Gives true and fills out only when the file was read whole; on failure out is left alone.
    // The result is a full theme: the base supplies whatever the file does not say.
    IniFile ini;
    // A theme that was not read whole is not offered (saving it would write over what was not read),
    // and the user is told why.
    const KeptRead read = ReadKeptIni(std::wstring(path), ini, KeptOptions(KeptKind::Theme));
    TellKeptRead(std::wstring(path), read);
    // One another program holds joins the list once it lets go.
    if (read.status == KeptRead::Held)
        ReadKeptFileWhenLetGo(std::wstring(path), [] {
            // The whole list is rebuilt rather than this one theme added, so the order in which
            // folders override each other still holds. Resolving again lets a requested theme that
            // was missing until now take effect.
            LoadThemes();
            ResolveTheme();
        });
    if (read.status != KeptRead::Whole) return false;
    // Remembers the file's content as the common starting point of a later merge in WriteTheme.
    // The path is put in lower case because Windows paths ignore case.
    State().asRead[Lower(std::wstring(path))] = ThemeEntries(ini);

    // A missing or unknown base means Light.
    std::wstring base = ini.GetString(L"Theme", L"Base", L"Light");
    BuiltInTheme which = BuiltInTheme::Light;
    if (EqualsNoCase(base, L"Dark")) which = BuiltInTheme::Dark;
    else if (EqualsNoCase(base, L"Monokai")) which = BuiltInTheme::Monokai;
    else if (EqualsNoCase(base, L"Solarized Light")) which = BuiltInTheme::SolarizedLight;
    Theme t = MakeBuiltInTheme(which);

    // The file's own name serves just when there is no Name key, so a theme's name and its file
    // name can differ; ThemeSavePath allows for that.
    t.name = ini.Has(L"Theme", L"Name") ? ini.GetString(L"Theme", L"Name", L"") : FileStem(path);
    t.file = std::wstring(path);
    t.dark = ini.GetBool(L"Theme", L"Dark", t.dark);
    // Done again although the base has set its chrome, because the file's Dark key may differ from
    // the base's flag.
    if (t.dark) t.SetDarkChrome();
    else t.SetLightChrome();

    for (const EditorColourRow& row : kEditorColours) {
        // Fields without a key keep the colour of the base; the marks are read by the loop below.
        if (!row.inFile || IsMarkKey(row.key)) continue;
        t.*row.field = ParseColor(ini.GetString(L"Editor", row.key, L""), t.*row.field);
    }
    for (int i = 0; i < 5; ++i)
        t.*kMarks[i] = ParseColor(ini.GetString(L"Editor", Sprintf(L"Mark%d", i + 1), L""), t.*kMarks[i]);

    for (int r = 0; r < kStyleRoleCount; ++r) {
        std::wstring value = ini.GetString(L"Styles", kRoleNames[r], L"");
        // No entry for a role leaves the style of the base as it is.
        if (value.empty()) continue;
        std::vector<std::wstring> parts = Split(value, L',');
        ThemeStyle& s = t.styles[r];
        // An empty part means no colour, while a malformed one keeps the colour of the base. Parts
        // missing at the end change nothing: "#FF0000" sets the foreground and leaves the
        // background and flags, while "#FF0000,," also removes the background and clears all three
        // flags.
        if (parts.size() >= 1) s.fore = parts[0].empty() ? kNoColor : ParseColor(parts[0], s.fore);
        if (parts.size() >= 2) s.back = parts[1].empty() ? kNoColor : ParseColor(parts[1], s.back);
        if (parts.size() >= 3) {
            // The flags are searched for as letters, so their order does not matter and other
            // characters are ignored.
            s.bold = parts[2].find(L'b') != std::wstring::npos;
            s.italic = parts[2].find(L'i') != std::wstring::npos;
            s.underline = parts[2].find(L'u') != std::wstring::npos;
        }
    }

    // The chrome was set before the file's EditorBack was read, so the copy must be made again
    // here.
    t.TabActiveBack = t.EditorBack;
    t.Accent = AccentColor();
    out = std::move(t);
    return true;
}

// The folder set by SetUserThemesFolder, or "themes" in the data folder while none is set.
std::wstring UserThemesFolder() {
    const ThemeState& s = State();
    return s.userFolder.empty() ? JoinPath(DataFolder(), L"themes") : s.userFolder;
}

// Just records the folder; themes already in the list stay until the next LoadThemes. An empty
// text goes back to the data folder.
void SetUserThemesFolder(std::wstring folder) { State().userFolder = std::move(folder); }

void SetPluginThemeFolders(ThemeFolders folders) {
    ThemeState& s = State();
    s.pluginFolders = folders;
    // Nothing has been loaded yet, so the first use will ask the new function anyway; otherwise
    // the list is rebuilt at once.
    if (s.list.empty()) return;
    LoadThemes();
    ResolveTheme();
}

// The path a new theme of this name gets, whether or not a file is there.
std::wstring ThemeFilePath(std::wstring_view name) { return JoinPath(UserThemesFolder(), ThemeFileName(name)); }

// A theme loaded from the user's folder goes back to its own file even if that is named otherwise:
// "Sea" read from mine.ini is saved to mine.ini, not to a second file Sea.ini. A built-in or
// plugin theme gets a file in the user's folder instead, so the plugin's file stays as it is and
// the user's copy takes its place in the list.
std::wstring ThemeSavePath(std::wstring_view name) {
    const Theme* loaded = FindLoadedTheme(name);
    // Putting the bare file name onto the user's folder gives the same path again just when the
    // file lies directly in that folder.
    if (loaded && !loaded->file.empty() &&
        EqualsNoCase(JoinPath(UserThemesFolder(), FileName(loaded->file)), loaded->file))
        return loaded->file;
    return ThemeFilePath(name);
}

namespace {

// Writes a theme file, merging what another program changed since it was read; one another program
// holds is written once it lets go.
KeptWrite WriteTheme(const std::wstring& path, KeptEntries mine, DWORD& error) {
    // For a file that was never read this creates an empty set of entries, so the merge has no
    // earlier state to compare with.
    KeptEntries& base = State().asRead[Lower(path)];
    const KeptWrite written = WriteKeptEntries(path, ThemeFormat(), KeptOptions(KeptKind::Theme), base, mine, &error);
    if (written == KeptWrite::Waiting)
        ReadKeptFileWhenLetGo(path, [path, mine] {
            DWORD ignored = 0;
            // Tries the same write again; if the file is held once more, the inner call sets up
            // the next wait. The error is dropped because the caller that could have shown it has
            // already returned.
            if (WriteTheme(path, mine, ignored) != KeptWrite::Written) return;
            // Brings the saved colours into the list. The requested name is not changed here, so a
            // save that had to wait does not switch to the theme by itself.
            LoadThemes();
            ResolveTheme();
        });
    return written;
}

}  // namespace

// Writes the theme under the given name and makes it the requested one. On failure it returns
// false with the reason in GetLastError, and the requested theme stays as it was.
bool SaveTheme(const Theme& theme, std::wstring_view name) {
    // "System" is the name that follows the Windows setting; ResolveTheme would turn it into Light
    // or Dark, so a theme saved under it could not be chosen.
    if (EqualsNoCase(name, L"System")) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const std::wstring path = ThemeSavePath(name);
    IniFile ini;
    ini.SetString(L"Theme", L"Name", std::wstring(name));
    // Only these two bases are written, also for Monokai and Solarized Light. Their own colours go
    // into the file in full, and the few fields without a key have the same values in Dark and
    // Light respectively.
    ini.SetString(L"Theme", L"Base", theme.dark ? L"Dark" : L"Light");
    ini.SetInt(L"Theme", L"Dark", theme.dark ? 1 : 0);
    for (const EditorColourRow& row : kEditorColours) {
        if (!row.inFile || IsMarkKey(row.key)) continue;
        ini.SetString(L"Editor", row.key, ColorText(theme.*row.field));
    }
    for (int i = 0; i < 5; ++i) ini.SetString(L"Editor", Sprintf(L"Mark%d", i + 1), ColorText(theme.*kMarks[i]));
    for (int r = 0; r < kStyleRoleCount; ++r) ini.SetString(L"Styles", kRoleNames[r], StyleText(theme.styles[r]));

    std::wstring folder = UserThemesFolder();
    DWORD attr = GetFileAttributesW(folder.c_str());
    // Creates missing parent folders as well, which a plain CreateDirectoryW would not do.
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // A file another program changed since it was read keeps those changes where this save does not
    // change the same keys; where both did, the user is asked.
    KeptEntries mine = ThemeEntries(ini);
    DWORD error = 0;
    const KeptWrite written = WriteTheme(path, mine, error);
    if (written != KeptWrite::Written) {
        // The write is still pending in this case: false is returned, but the file is written once
        // the other program lets go.
        if (written == KeptWrite::Waiting) TellKeptRead(path, KeptRead{KeptRead::Held, error});
        // Set after the message to the user, as that call could change the last error. A result
        // without a code still gets one, so the caller does not report success as the reason.
        SetLastError(error ? error : ERROR_FILE_INVALID);
        return false;
    }

    // Copied before the reload, because name may point into a theme of the list that LoadThemes is
    // about to destroy; for the same reason theme must not be used below this point. The reload
    // comes before ResolveTheme so that the new file can be found by name.
    State().requested = std::wstring(name);
    LoadThemes();
    ResolveTheme();
    return true;
}

// ---- The theme list ----

void LoadThemes() {
    // Rebuilds the list from nothing, which drops unsaved changes made through
    // EditableCurrentTheme.
    ThemeState& s = State();
    s.list.clear();
    // The built-in themes take the first four places, so index 0 is Light or a theme that replaced
    // it by name. This is the fallback used elsewhere.
    for (BuiltInTheme b : {BuiltInTheme::Light, BuiltInTheme::Dark, BuiltInTheme::Monokai, BuiltInTheme::SolarizedLight})
        s.list.push_back(MakeBuiltInTheme(b));
    // The list has four themes at this moment, so an index that pointed at a theme from a file
    // falls back to 0 until ResolveTheme looks the name up again.
    if (s.current >= s.list.size()) s.current = 0;

    std::vector<std::wstring> folders = s.pluginFolders ? s.pluginFolders() : std::vector<std::wstring>();
    // The user's folder comes last: a later theme replaces an earlier one of the same name, so the
    // user's files win over those of plugins, and both win over the built-in themes.
    folders.push_back(UserThemesFolder());
    for (const std::wstring& folder : folders) {
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW(JoinPath(folder, L"*.ini").c_str(), &fd);
        // A folder that does not exist or holds no .ini file is passed over.
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            Theme theme;
            // A file that could not be read whole adds nothing, and a theme it would have replaced
            // stays in the list.
            if (LoadThemeFile(JoinPath(folder, fd.cFileName), theme)) AddOrReplace(s.list, std::move(theme));
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
}

// Works out which loaded theme the requested name means. "System" is looked up in Windows at each
// call, so calling this again is how a switch between light and dark there takes effect.
void ResolveTheme() {
    ThemeState& s = State();
    if (s.list.empty()) LoadThemes();
    std::wstring n = s.requested;
    if (EqualsNoCase(n, L"System")) n = SystemPrefersDark() ? L"Dark" : L"Light";
    // An unknown name shows the first theme, but the request is kept, so the right theme is chosen
    // by a later call once its file has been loaded.
    s.current = 0;
    for (size_t i = 0; i < s.list.size(); ++i)
        if (EqualsNoCase(s.list[i].name, n)) s.current = i;
    // Counts each call, even one that ends at the same theme, as its colours may have been
    // reloaded.
    ++s.generation;
}

const Theme& CurrentTheme() { return EditableCurrentTheme(); }

// Gives the theme in the list itself, loading on first use. Changes show at once to those who read
// the theme again, but they do not raise the generation and last only until the next LoadThemes
// unless SaveTheme writes them.
Theme& EditableCurrentTheme() {
    ThemeState& s = State();
    if (s.list.empty()) ResolveTheme();
    return s.list[s.current < s.list.size() ? s.current : 0];
}

bool IsDarkTheme() { return CurrentTheme().dark; }

// An empty name means "System". The name is not checked here: one without a theme is remembered
// and shown as the first theme.
void SetThemeName(std::wstring_view name) {
    State().requested = name.empty() ? std::wstring(L"System") : std::wstring(name);
    ResolveTheme();
}

std::vector<std::wstring> ThemeNames() {
    ThemeState& s = State();
    if (s.list.empty()) LoadThemes();
    // "System" is put first although it is no theme in the list, so the name at position n belongs
    // to the list entry n - 1.
    std::vector<std::wstring> names{L"System"};
    for (const Theme& t : s.list) names.push_back(t.name);
    return names;
}

// Ignores case and gives null when no theme has the name. The pointer leads into the list, so it
// must not be kept across a call that reloads the themes.
const Theme* FindLoadedTheme(std::wstring_view name) {
    ThemeState& s = State();
    if (s.list.empty()) LoadThemes();
    for (const Theme& t : s.list)
        if (EqualsNoCase(t.name, name)) return &t;
    return nullptr;
}

int ThemeGeneration() { return State().generation; }

// What was asked for, possibly "System" or a name that is not loaded; the name of the theme really
// in use is that of CurrentTheme.
const std::wstring& RequestedThemeName() { return State().requested; }
