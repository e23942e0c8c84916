// The page style sheet and code-block colouring.
#include "markdown/PageStyle.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "document/Styling.h"

// Turns the editor theme into the page's CSS and colours code blocks with spans whose classes that
// CSS defines. HighlightCode resolves a fence word through CodeLanguage, borrows a hidden view
// from LexerHost, lets its lexer style the text and maps each byte's style to a theme role.
// PageCss writes one rule per role, and both sides ask StyleSet, so a span is written just for
// roles that have a rule. Languages, views and coloured blocks sit in one HighlightState for the
// process; it has no lock, so calls must not overlap. Coloured blocks are dropped when the theme
// generation changes.
std::string ColorHex(COLORREF color) {
    char text[16];
    // COLORREF keeps red in its lowest byte, so 0x00FF8000 comes out as "#0080ff", not "#ff8000".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

std::string CssString(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass the "below
        // 0x20" test; the cast keeps such bytes out of the escapes.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '<' || byte < 0x20 || byte == 0x7f) {
            char escape[8];
            // The space after the digits ends the CSS escape: "A<b" becomes "A\3c b". Without it
            // the "b" would be read as a third hexadecimal digit.
            std::snprintf(escape, sizeof escape, "\\%x ", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

namespace {

// Whether a style changes anything at all. PageCss and HighlightCode must use this same test, or
// spans would name classes without rules.
bool StyleSet(const ThemeStyle& style) {
    return style.fore != kNoColor || style.back != kNoColor || style.bold || style.italic || style.underline;
}

}  // namespace

// Builds the sheet by appending rules in cascade order, with the greys and tints blended from the
// theme's own colours. An exported file leaves out the custom properties, the colour scheme and
// the scroll bar colours.
std::string PageCss(const Theme& theme, bool standalone) {
    const bool dark = theme.dark;
    const std::string back = ColorHex(theme.EditorBack), fore = ColorHex(theme.EditorFore),
                      line = ColorHex(BlendColor(theme.EditorFore, theme.EditorBack, 38)),
                      rule = ColorHex(BlendColor(theme.EditorBack, theme.EditorFore, dark ? 22 : 17)),
                      code = ColorHex(BlendColor(theme.EditorBack, theme.EditorFore, dark ? 8 : 5)),
                      stripe = ColorHex(BlendColor(theme.EditorBack, theme.EditorFore, dark ? 4 : 3)),
                      thumb = ColorHex(BlendColor(theme.EditorBack, theme.EditorFore, 30)),
                      accent = ColorHex(theme.Accent),
                      box = ColorHex(BlendColor(theme.EditorBack, theme.Accent, dark ? 28 : 14)),
                      selection = ColorHex(theme.Selection), font = CssString(EditorFontName());
    // A theme may leave the link colour unset; a fixed blue for dark or light pages then stands
    // in.
    const COLORREF linkFore = theme.StyleOf(StyleRole::Link).fore;
    const std::string link = linkFore != kNoColor ? ColorHex(linkFore) : dark ? "#4ea1ff" : "#0969da";

    std::string css;
    css.reserve(6000);
    if (!standalone) {
        // No rule in this sheet reads these properties; they carry the theme's values into the
        // page for other code there.
        css += ":root{--ov-dark:" + std::string(dark ? "1" : "0") + ";--ov-back:" + back + ";--ov-fore:" + fore +
               ";--ov-line:" + line + ";--ov-code:" + code + ";--ov-accent:" + accent + ";--ov-box:" + box +
               ";--ov-font:\"Segoe UI\",sans-serif}\n";
    }
    css += "html{background:" + back + ";-ms-text-size-adjust:none";
    if (!standalone) {
        css += ";color-scheme:" + std::string(dark ? "dark" : "light");
        if (dark) {
            // These are Internet Explorer's scroll bar properties; color-scheme above does the
            // same work in Chromium engines.
            css += ";scrollbar-face-color:" + thumb + ";scrollbar-shadow-color:" + thumb +
                   ";scrollbar-highlight-color:" + thumb + ";scrollbar-3dlight-color:" + back +
                   ";scrollbar-darkshadow-color:" + back + ";scrollbar-track-color:" + back +
                   ";scrollbar-arrow-color:" + line;
        }
    }
    css += "}\n";

    css += "body{margin:0;padding:20px 28px 40px;background:" + back + ";color:" + fore +
           ";font-family:\"Segoe UI\",\"Segoe UI Emoji\",\"Segoe UI Symbol\",sans-serif;font-size:15px;"
           "line-height:1.6;word-wrap:break-word}\n";
    css += "#ov-content{max-width:920px;margin:0 auto}\n";
    css += "#ov-content>:first-child{margin-top:0}\n";
    css += "h1,h2,h3,h4,h5,h6{margin:1.4em 0 .6em;font-weight:600;line-height:1.25}\n";
    css += "h1{font-size:2em;padding-bottom:.3em;border-bottom:1px solid " + rule + "}\n";
    css += "h2{font-size:1.5em;padding-bottom:.3em;border-bottom:1px solid " + rule + "}\n";
    css += "h3{font-size:1.25em}h4{font-size:1em}h5{font-size:.875em}h6{font-size:.85em;color:" + line + "}\n";
    css += "p,blockquote,ul,ol,dl,table,pre,details{margin:0 0 1em}\n";
    css += "a{color:" + link + ";text-decoration:none}a:hover{text-decoration:underline}\n";
    css += "strong,b{font-weight:600}\n";
    css += "del{color:" + line + "}\n";
    css += "hr{height:3px;margin:1.5em 0;padding:0;border:0;background:" + rule + "}\n";
    css += "blockquote{margin-left:0;margin-right:0;padding:0 1em;color:" + line + ";border-left:4px solid " + rule +
           "}\n";
    css += "blockquote>:last-child{margin-bottom:0}\n";
    css += "ul,ol{padding-left:2em}\n";
    css += "ul ul,ul ol,ol ol,ol ul{margin-bottom:0}\n";
    css += "li+li{margin-top:.25em}\n";
    css += "li>p{margin:.5em 0}\n";
    css += "ul.tasks{padding-left:1.7em}\n";
    css += "li.task{list-style:none}\n";
    // The box takes 16 pixels with its borders and 7 of right margin, but starts 21 to the left,
    // so the item's text begins just 2 pixels in.
    css += ".cb{display:inline-block;width:14px;height:14px;margin:0 7px 0 -21px;border:1px solid " + line +
           ";border-radius:3px;vertical-align:-2px;font-size:11px;line-height:14px;text-align:center;color:" + back +
           "}\n";
    css += ".cb.on{background:" + accent + ";border-color:" + accent + ";color:#fff}\n";
    css += ".cb.on:after{content:\"\\2713\"}\n";
    css += "code,kbd,pre{font-family:" + font + ",Consolas,monospace}\n";
    css += "code{padding:.15em .35em;font-size:88%;background:" + code + ";border-radius:4px}\n";
    css += "pre{padding:12px 16px;overflow:auto;font-size:88%;line-height:1.45;background:" + code +
           ";border-radius:6px}\n";
    // Undoes the inline code look inside a block. Without the 100% the sizes would multiply: 88%
    // of 88% is about 77%.
    css += "pre code{padding:0;font-size:100%;background:transparent;border-radius:0;white-space:pre;"
           "word-wrap:normal}\n";
    css += "kbd{display:inline-block;padding:2px 5px;font-size:80%;line-height:1.1;background:" + code +
           ";border:1px solid " + rule + ";border-radius:4px;box-shadow:inset 0 -1px 0 " + rule + "}\n";
    css += "table{border-collapse:collapse;border-spacing:0}\n";
    css += "th,td{padding:6px 13px;border:1px solid " + rule + "}\n";
    css += "th{font-weight:600}\n";
    css += "tbody tr:nth-child(2n){background:" + stripe + "}\n";
    css += "img{max-width:100%;border:0}\n";
    css += ".math{font-family:" + font + ",Consolas,monospace}\n";
    css += "div.math{margin:0 0 1em;overflow-x:auto;overflow-y:hidden}\n";
    css += "div.mermaid{margin:0 0 1em;overflow-x:auto;text-align:center}\n";
    css += ".ov-error{color:#d1242f;background:transparent;white-space:pre-wrap}\n";
    css += ".footnotes{margin-top:2em;padding-top:.5em;border-top:1px solid " + rule + ";font-size:.88em;color:" +
           line + "}\n";
    css += ".fnref a,.fnback{text-decoration:none}\n";
    css += ".fnback{font-family:\"Segoe UI Symbol\"}\n";
    css += "::selection{background:" + selection;
    if (theme.SelectionText != kNoColor) css += ";color:" + ColorHex(theme.SelectionText);
    css += "}\n";

    // Role 0 means "no style" and has no class. The upper bound must stay the same as the one in
    // HighlightCode.
    for (int role = 1; role <= 52; ++role) {
        const ThemeStyle& style = theme.StyleOf(static_cast<uint8_t>(role));
        if (!StyleSet(style)) continue;
        css += ".s" + std::to_string(role) + "{";
        if (style.fore != kNoColor) css += "color:" + ColorHex(style.fore) + ";";
        // A back equal to the editor's is left out: it would paint page-coloured patches on the
        // slightly different shade of a code block.
        if (style.back != kNoColor && style.back != theme.EditorBack) css += "background:" + ColorHex(style.back) + ";";
        if (style.bold) css += "font-weight:bold;";
        if (style.italic) css += "font-style:italic;";
        if (style.underline) css += "text-decoration:underline;";
        css += "}\n";
    }
    // Comes last, because it beats the html, body, a, pre and code rules above by order alone.
    css += "@media print{html,body{background:#fff;color:#000}a{color:#0645ad}pre,code{background:#f4f4f4}}\n";
    return css;
}

namespace {

struct Alias {
    std::string_view alias, extension;
};

// Fence words that name no language or extension themselves, and the extension of their language.
constexpr Alias kCodeAliases[] = {
    {"c++", "cpp"},      {"c#", "cs"},         {"csharp", "cs"},     {"node", "js"},        {"typescript", "ts"},
    {"py3", "py"},       {"python3", "py"},    {"shell", "sh"},      {"zsh", "sh"},         {"console", "sh"},
    {"shellscript", "sh"}, {"pwsh", "ps1"},    {"posh", "ps1"},      {"ps", "ps1"},         {"dos", "bat"},
    {"cmd", "bat"},      {"ruby", "rb"},       {"rust", "rs"},       {"golang", "go"},      {"kotlin", "kt"},
    {"xhtml", "html"},   {"vue", "html"},      {"patch", "diff"},    {"make", "mak"},       {"makefile", "mak"},
    {"latex", "tex"},    {"objc", "m"},        {"objective-c", "m"}, {"vbnet", "vb"},       {"vbscript", "vbs"},
    {"perl", "pl"},      {"fsharp", "fs"},     {"f#", "fs"},         {"haskell", "hs"},     {"erlang", "erl"},
    {"elixir", "ex"},    {"pascal", "pas"},    {"delphi", "pas"},    {"fortran", "f90"},    {"assembly", "asm"},
    {"nasm", "asm"},     {"x86asm", "asm"},    {"cfg", "ini"},       {"docker", "dockerfile"}, {"protobuf", "proto"},
};
// The array's size is deduced, so a row added or lost stops the build until this number is changed
// with it.
static_assert(std::size(kCodeAliases) == 45);

// HighlightCode follows lexerStyles without a test, so a language without that mapping must be
// turned away here.
bool Colourable(const Language* language) {
    return language && !language->lexer.empty() && language->lexerStyles;
}

// One hidden view and the language loaded into it. The view is held by pointer, so references
// handed out by LexerHost stay valid when the vector grows.
struct LexerEntry {
    const Language* language = nullptr;
    std::unique_ptr<EditorView> view;
    uint64_t lastUse = 0;
};

// What the colouring keeps between calls. "languages" is keyed by the normalised word and holds
// null answers too; "resultBytes" is the sum of the key and HTML sizes in "results".
struct HighlightState {
    std::unordered_map<std::string, const Language*> languages;
    std::vector<LexerEntry> views;
    // Rises with each use of a view, so the smallest lastUse marks the view unused for longest.
    uint64_t useCounter = 0;
    int lexerLoads = 0;
    std::unordered_map<std::string, std::string> results;
    size_t resultBytes = 0;
    // The theme generation the results were made for.
    int resultGeneration = -1;
};

HighlightState& State() {
    static HighlightState state;
    return state;
}

constexpr size_t kMaxLexerViews = 6;
constexpr size_t kMaxCodeBytes = 2000000;
// 6 MiB, counted over keys and HTML together.
constexpr size_t kMaxCachedBytes = 0x600000;

}  // namespace

// Normalises the word, looks in the cache, then tries it as a language name, as an extension and
// as a whole file name. Matching is by ASCII lower case, so "C++" and "c++" share one answer.
const Language* CodeLanguage(std::string_view word) {
    std::string key(word);
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // More than 8 characters means at least the 9 of the prefix. "language-" alone leaves an empty
    // key, which gives null.
    if (key.size() > 8 && key.compare(0, 9, "language-") == 0) key.erase(0, 9);
    if (!key.empty() && key[0] == '.') key.erase(0, 1);

    HighlightState& state = State();
    if (auto hit = state.languages.find(key); hit != state.languages.end()) return hit->second;

    // Without a matching row the word itself is tried as an extension, as for "py".
    std::string_view alias = key;
    for (const Alias& row : kCodeAliases)
        if (row.alias == key) {
            alias = row.extension;
            break;
        }
    const Language* found = nullptr;
    if (!key.empty()) {
        // A language found without a lexer does not end the search. The last try takes the word as
        // a full file name, which suits names without an extension: "docker" becomes "dockerfile".
        found = Languages::Find(key);
        if (!found || found->lexer.empty()) found = Languages::ForFile(L"x." + ToWide(alias), {});
        if (!found || found->lexer.empty()) found = Languages::ForFile(ToWide(alias), {});
    }
    if (!Colourable(found)) found = nullptr;
    // "alias" may point into "key", so the key is moved only after the last use of "alias". Null
    // is stored as well, so an unknown word is searched once.
    state.languages.emplace(std::move(key), found);
    return found;
}

// Gives back the view already holding the language, adds one below the limit, or reloads the least
// recently used. The reference is good until a later call needs that view for another language, so
// use it at once.
EditorView& LexerHost(const Language& language) {
    HighlightState& state = State();
    for (LexerEntry& entry : state.views)
        if (entry.language == &language) {
            entry.lastUse = ++state.useCounter;
            return *entry.view;
        }
    LexerEntry* entry = nullptr;
    if (state.views.size() < kMaxLexerViews) {
        LexerEntry& added = state.views.emplace_back();
        added.view = std::make_unique<EditorView>();
        added.view->Create(WorkerHost().hwnd, 2, false);
        // Each block is text put in and cleared again; undo records of that would only take
        // memory.
        added.view->Call(SCI_SETUNDOCOLLECTION, 0);
        entry = &added;
    } else {
        // With lastUse values 3 to 8 in the six views, the one with 3 is reloaded.
        entry = &*std::min_element(state.views.begin(), state.views.end(),
                                   [](const LexerEntry& a, const LexerEntry& b) { return a.lastUse < b.lastUse; });
    }
    entry->language = &language;
    entry->lastUse = ++state.useCounter;
    ++state.lexerLoads;
    EditorView& view = *entry->view;
    // Must come before the keywords and properties, which Scintilla passes to the lexer that is
    // set at that moment.
    view.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(MakeLexer(language.lexer)));
    // The index is the lexer's keyword set number, so empty sets are skipped without moving the
    // later ones up.
    for (size_t i = 0; i < language.keywords.size(); ++i)
        if (!language.keywords[i].empty())
            view.Call(SCI_SETKEYWORDS, i, reinterpret_cast<sptr_t>(language.keywords[i].c_str()));
    for (const auto& [name, value] : language.properties)
        view.Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>(name.c_str()), reinterpret_cast<sptr_t>(value.c_str()));
    return view;
}

// Lexes the whole block in a hidden view, then walks its bytes, opening and closing spans where
// the role changes. An empty result tells the caller to write plain escaped text.
std::string HighlightCode(std::string_view word, std::string_view code) {
    const Language* language = CodeLanguage(word);
    if (!language || code.empty() || code.size() > kMaxCodeBytes) return {};

    HighlightState& state = State();
    // Which roles get a span depends on the theme, so blocks coloured under another one cannot be
    // used again.
    if (state.resultGeneration != ThemeGeneration()) {
        state.results.clear();
        state.resultBytes = 0;
        state.resultGeneration = ThemeGeneration();
    }
    // Keyed by the language's id, not the fence word, so two words for one language share an
    // entry. The zero byte keeps id and code apart.
    std::string key = language->id;
    key += '\0';
    key += code;
    if (auto hit = state.results.find(key); hit != state.results.end()) return hit->second;

    EditorView& view = LexerHost(*language);
    view.Call(SCI_CLEARALL);
    view.Call(SCI_APPENDTEXT, code.size(), reinterpret_cast<sptr_t>(code.data()));
    view.Call(SCI_COLOURISE, 0, -1);

    // Lexer styles the mapping does not list stay at role 0 and get no span.
    std::array<uint8_t, 256> roles{};
    for (int i = 0; i < language->lexerStyles->count; ++i)
        roles[language->lexerStyles->pairs[i].style] = language->lexerStyles->pairs[i].role;
    const Theme& theme = CurrentTheme();

    std::string html;
    html.reserve(code.size() * 2);
    int previous = 0;
    // The view holds exactly this code, so a byte offset is also a Scintilla position. Roles 5, 5,
    // 0, 7 over "abcd" give one s5 span around "ab", a bare "c" and an s7 span around "d".
    for (size_t p = 0; p < code.size(); ++p) {
        int role = roles[static_cast<uint8_t>(view.Call(SCI_GETSTYLEAT, p))];
        if (role < 1 || role > 52 || !StyleSet(theme.StyleOf(static_cast<uint8_t>(role)))) role = 0;
        if (role != previous) {
            if (previous != 0) html += "</span>";
            if (role != 0) html += "<span class=\"s" + std::to_string(role) + "\">";
            previous = role;
        }
        // Quotes may stay as they are, since this is element text and not an attribute.
        switch (code[p]) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        default: html += code[p];
        }
    }
    if (previous != 0) html += "</span>";
    view.Call(SCI_CLEARALL);

    // The cache is emptied whole rather than entry by entry. A block larger than the limit is
    // still stored, and the next new block clears it.
    if (html.size() + key.size() + state.resultBytes > kMaxCachedBytes) {
        state.results.clear();
        state.resultBytes = 0;
    }
    // Counted before the next line moves the key away.
    state.resultBytes += key.size() + html.size();
    state.results.emplace(std::move(key), html);
    return html;
}

// The loaded views and the word answers stay, so the next block needs no new lexer.
void ClearHighlightCache() {
    State().results.clear();
    State().resultBytes = 0;
}

int LexerLoadCount() { return State().lexerLoads; }
