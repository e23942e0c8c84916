// The preview page's style sheet, made from the editor theme, and the colouring of fenced code blocks by
// the editor's own lexers. The two meet in the span classes "s1".."s52": the theme's style roles.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

struct Theme;
struct Language;
class EditorView;

// "#rrggbb" of a colour.
std::string ColorHex(COLORREF color);
// The editor font name as a CSS string: in double quotes, with '"' and '\' escaped and '<' (and control
// characters) as hexadecimal escapes, so that no setting can end the string or the style element.
std::string CssString(std::string_view text);
// The whole style sheet of the preview page (standalone false) or of an exported file (standalone true).
std::string PageCss(const Theme& theme, bool standalone);

// The language of a fence's language word ("C++", "python3", "language-py", "docker"), or null when no
// language with a lexer and a style mapping matches. Answers are cached for the process.
const Language* CodeLanguage(std::string_view word);
// A hidden view holding the language's lexer: at most 6 exist, the least recently used one is reused.
EditorView& LexerHost(const Language& language);
// The code as HTML with "s<role>" spans for the theme's style roles; empty when it is not coloured.
std::string HighlightCode(std::string_view word, std::string_view code);
// Empties the cache of coloured blocks.
void ClearHighlightCache();
// How many times a lexer has been loaded into a hidden view (tests watch the caches through it).
int LexerLoadCount();
