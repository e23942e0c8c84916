// The preview page's style sheet and the colouring of fenced code blocks.
#include "markdown/PageStyle.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

using namespace std::literals;

namespace {

// The code back from its HTML: tags dropped, the three escapes undone.
std::string PlainText(std::string html) {
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        // A tag is dropped whole: i moves to its closing '>' and the loop's own ++i steps past it,
        // so class names and attributes do not reach the result.
        if (html[i] == '<') {
            i = html.find('>', i);
            continue;
        }
        // Each branch adds the length of the escape less one, since the loop adds the last step:
        // "&amp;" has five characters, so i grows by 4 and then by 1. What an escape gave is not
        // read again: "&amp;lt;" gives '&', goes on at 'l' and ends as "&lt;", not as '<'.
        if (html.compare(i, 5, "&amp;") == 0) out += '&', i += 4;
        else if (html.compare(i, 4, "&lt;") == 0) out += '<', i += 3;
        else if (html.compare(i, 4, "&gt;") == 0) out += '>', i += 3;
        else out += html[i];
    }
    return out;
}

// A part that begins with "\n" matches only at the start of a line, which is how the tests below
// pin a rule to its place in the sheet.
bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(PageStyle, ColoursAndCssStrings) {
    // RGB keeps red in the lowest byte, so this colour is the number 0x0fab12, while CSS wants red
    // first. The 0x0f also checks that one hex digit is padded to two.
    EXPECT_EQ(ColorHex(RGB(0x12, 0xab, 0x0f)), "#12ab0f");
    EXPECT_EQ(ColorHex(RGB(255, 255, 255)), "#ffffff");
    // Quotes and backslashes get a backslash; '<' and the line feed become hexadecimal escapes
    // closed by a space. Without that space "\a b" would be read as the one escape "\ab", since b
    // is a hex digit too. UTF-8 bytes beyond ASCII pass unchanged.
    struct Case {
        std::string text, css;
    } cases[] = {
        {"Consolas", "\"Consolas\""},
        {"Cascadia Mono", "\"Cascadia Mono\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"x</style><script>", R"("x\3c /style>\3c script>")"},
        {"a\nb", R"("a\a b")"},
        {"\xC3\xA9", "\"\xC3\xA9\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CssString(c.text), c.css);
}

TEST(PageStyle, PageAndStandaloneSheets) {
    // The same theme object is changed further down for the dark sheets, so the light and the
    // first exported sheet must be made before that.
    Theme theme;
    theme.EditorBack = RGB(255, 255, 255);
    theme.EditorFore = RGB(0, 0, 0);
    theme.Accent = RGB(0, 0x78, 0xd4);
    theme.Selection = RGB(0xad, 0xd6, 0xff);
    theme.StyleOf(StyleRole::Keyword).bold = true;                         // only bold
    theme.StyleOf(StyleRole::String).fore = RGB(0xa3, 0x15, 0x15);
    theme.StyleOf(StyleRole::String).back = theme.EditorBack;              // same as the page: left out
    theme.StyleOf(StyleRole::Error).back = RGB(0xff, 0, 0);
    theme.StyleOf(StyleRole::Error).italic = theme.StyleOf(StyleRole::Error).underline = true;
    theme.StyleOf(StyleRole::Default).fore = RGB(1, 2, 3);                 // role 0 never gets a rule

    const std::string light = PageCss(theme, false);
    // Just the first line is compared whole. With a white page and black text, --ov-code and
    // --ov-line are greys between the two (242 and 96 of 255); --ov-box lies between white and the
    // accent, its red being 219.
    EXPECT_EQ(light.substr(0, light.find('\n') + 1),
              ":root{--ov-dark:0;--ov-back:#ffffff;--ov-fore:#000000;--ov-line:#606060;--ov-code:#f2f2f2;"
              "--ov-accent:#0078d4;--ov-box:#dbecf8;--ov-font:\"Segoe UI\",sans-serif}\n");
    EXPECT_TRUE(Has(light, "\nhtml{background:#ffffff;-ms-text-size-adjust:none;color-scheme:light}\n"));
    EXPECT_FALSE(Has(light, "scrollbar"));
    EXPECT_TRUE(Has(light, "\nh1{font-size:2em;padding-bottom:.3em;border-bottom:1px solid #d3d3d3}\n"));
    EXPECT_TRUE(Has(light, "\nh3{font-size:1.25em}h4{font-size:1em}h5{font-size:.875em}h6{font-size:.85em;"
                           "color:#606060}\n"));
    // Link has no colour set at this point; the dark sheet below sets one and expects it in this
    // rule instead.
    EXPECT_TRUE(Has(light, "\na{color:#0969da;text-decoration:none}a:hover{text-decoration:underline}\n"));
    EXPECT_TRUE(Has(light, "\ntbody tr:nth-child(2n){background:#f7f7f7}\n"));
    EXPECT_TRUE(Has(light, "\n.cb.on:after{content:\"\\2713\"}\n"));
    EXPECT_TRUE(Has(light, "\n::selection{background:#add6ff}\n"));
    // The three rules adjoin and run straight into the print block, so no role between or after
    // them wrote a rule. String has no background here because its own equals the page's.
    EXPECT_TRUE(Has(light, "\n.s7{font-weight:bold;}\n.s12{color:#a31515;}\n"
                           ".s46{background:#ff0000;font-style:italic;text-decoration:underline;}\n@media print{"));
    EXPECT_FALSE(Has(light, ".s0{"));
    // The brace belongs to the search: without it ".s1" would also be found in ".s12".
    EXPECT_FALSE(Has(light, ".s1{"));
    // The print rules must come last: of CSS rules with equal weight the later one wins, so placed
    // earlier they would lose to the page's own colours.
    EXPECT_TRUE(light.ends_with(
              "\n@media print{html,body{background:#fff;color:#000}a{color:#0645ad}pre,code{background:#f4f4f4}}\n"));

    const std::string exported = PageCss(theme, true);
    EXPECT_EQ(exported.substr(0, exported.find('\n') + 1), "html{background:#ffffff;-ms-text-size-adjust:none}\n");
    EXPECT_FALSE(Has(exported, ":root"));
    EXPECT_FALSE(Has(exported, "color-scheme"));
    // The rules from the body on are shared.
    EXPECT_EQ(exported.substr(exported.find("\nbody{")), light.substr(light.find("\nbody{")));

    // The background stays white, so what changes below follows from the dark flag and the two new
    // colours, not from how dark the page is.
    theme.dark = true;
    theme.SelectionText = RGB(0xff, 0xff, 0xff);
    theme.StyleOf(StyleRole::Link).fore = RGB(0x11, 0x22, 0x33);
    const std::string dark = PageCss(theme, false);
    EXPECT_TRUE(Has(dark, ":root{--ov-dark:1;"));
    EXPECT_TRUE(Has(dark, "html{background:#ffffff;-ms-text-size-adjust:none;color-scheme:dark;"
                          "scrollbar-face-color:#b2b2b2;scrollbar-shadow-color:#b2b2b2;"
                          "scrollbar-highlight-color:#b2b2b2;scrollbar-3dlight-color:#ffffff;"
                          "scrollbar-darkshadow-color:#ffffff;scrollbar-track-color:#ffffff;"
                          "scrollbar-arrow-color:#606060}\n"));
    EXPECT_TRUE(Has(dark, "\na{color:#112233;"));
    EXPECT_TRUE(Has(dark, "\n::selection{background:#add6ff;color:#ffffff}\n"));
    const std::string darkExport = PageCss(theme, true);
    EXPECT_FALSE(Has(darkExport, ":root"));
    EXPECT_FALSE(Has(darkExport, "color-scheme"));
    EXPECT_FALSE(Has(darkExport, "scrollbar"));
}

TEST(PageStyle, FontSettingStaysInsideItsString) {
    // The settings are shared by the whole process, so the font is put back right after the sheet
    // is made and before anything is checked.
    const std::wstring saved = TheSettings.FontFace;
    TheSettings.FontFace = L"Evil\", serif}</style><script>alert(1)</script>";
    Theme theme;
    const std::string css = PageCss(theme, true);
    TheSettings.FontFace = saved;
    // HTML ends a style element at "</style" even inside a CSS string, so escaping the quote alone
    // would not keep the name inside.
    EXPECT_FALSE(Has(css, "</"));
    EXPECT_TRUE(Has(css, "\ncode,kbd,pre{font-family:\"Evil\\\", serif}\\3c /style>\\3c script>alert(1)\\3c /script>\","
                         "Consolas,monospace}\n"));
    TheSettings.FontFace.clear();
    EXPECT_TRUE(Has(PageCss(theme, true), "\n.math{font-family:\"Consolas\",Consolas,monospace}\n"));
    TheSettings.FontFace = saved;
}

class CodeColouring : public ::testing::Test {
protected:
    // Runs once for the suite, so views, cached results and the theme carry over from one test to
    // the next. The tests therefore compare lexer loads with an earlier count and put back what
    // they change in the theme.
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        Languages::Load();
        SetThemeName(L"Light");
    }
};

TEST_F(CodeColouring, FenceWordsFindTheirLanguages) {
    const Language* cpp = Languages::ForFile(L"x.cpp", {});
    const Language* py = Languages::ForFile(L"x.py", {});
    const Language* docker = Languages::Find("dockerfile");
    ASSERT_FALSE(cpp->lexer.empty());
    ASSERT_FALSE(py->lexer.empty());
    ASSERT_TRUE(docker && !docker->lexer.empty());
    // Case, a leading "language-" and a leading dot make no difference, also combined as in
    // "LANGUAGE-.py". The rest must match as a whole, so "c++ extra" finds nothing; overlong words
    // and bytes that are not UTF-8 must give null as well.
    struct Case {
        std::string word;
        const Language* language;
    } cases[] = {
        {"C++", cpp},      {"cpp", cpp},          {"c++", cpp},         {"python3", py},
        {"Python3", py},   {"language-python3", py}, {".py", py},       {"LANGUAGE-.py", py},
        {"py", py},        {"docker", docker},
        {"nosuchlanguage", nullptr}, {"text", nullptr}, {"", nullptr},   {"language-", nullptr},
        {"c++ extra", nullptr}, {std::string(5000, 'x'), nullptr}, {"\xff\xfe", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeLanguage(c.word), c.language) << c.word;
}

TEST_F(CodeColouring, HighlightCodeSpansAndEscapes) {
    const std::string code = "int main() { return 1 < 2 && 3 > \"s\"[0]; } // <b>\n";
    const std::string html = HighlightCode("cpp", code);
    ASSERT_FALSE(html.empty());
    // Dropping the tags and undoing the escapes must give the code back byte for byte, so
    // colouring neither loses nor adds text.
    EXPECT_EQ(PlainText(html), code);
    EXPECT_TRUE(Has(html, "<span class=\"s7\">int</span>"));
    EXPECT_TRUE(Has(html, "&lt;"));
    EXPECT_TRUE(Has(html, "&amp;&amp;"));
    EXPECT_TRUE(Has(html, "&gt;"));
    EXPECT_TRUE(Has(html, "\"s\""));                // quotes stay as they are
    EXPECT_TRUE(Has(html, "// &lt;b&gt;\n</span>"));  // escaped inside a span too
    EXPECT_FALSE(Has(html, "<b>"));

    // An empty result means that the block was not coloured: unknown language, plain text, no
    // code, or code that is too long.
    EXPECT_EQ(HighlightCode("nosuchlanguage", code), "");
    EXPECT_EQ(HighlightCode("text", code), "");
    EXPECT_EQ(HighlightCode("cpp", ""), "");
    EXPECT_EQ(HighlightCode("cpp", std::string(2000001, 'a')), "");

    // The same block again comes from the cache: no lexer is loaded for it.
    const int loads = LexerLoadCount();
    EXPECT_EQ(HighlightCode("C++", code), html);
    EXPECT_EQ(LexerLoadCount(), loads);

    // A role that the theme leaves unset gets no span; the next theme generation recolours the block.
    Theme& theme = EditableCurrentTheme();
    // A copy, not a reference, because the next line empties the role; it is put back below for
    // the tests that follow.
    const ThemeStyle keyword = theme.StyleOf(StyleRole::Keyword);
    theme.StyleOf(StyleRole::Keyword) = {};
    ResolveTheme();
    const std::string plain = HighlightCode("cpp", code);
    EXPECT_FALSE(Has(plain, "class=\"s7\""));
    EXPECT_EQ(PlainText(plain), code);
    EditableCurrentTheme().StyleOf(StyleRole::Keyword) = keyword;
    ResolveTheme();
    EXPECT_EQ(HighlightCode("cpp", code), html);
}

TEST_F(CodeColouring, SeventhLanguageReusesTheLeastRecentlyUsedView) {
    const char* words[] = {"cpp", "py", "js", "html", "css", "sql", "rust"};
    std::vector<const Language*> languages;
    for (const char* word : words) {
        languages.push_back(CodeLanguage(word));
        ASSERT_NE(languages.back(), nullptr) << word;
    }
    int round = 0;
    // Returns the total number of lexer loads so far, so a call that finds its language still in a
    // view leaves the number as it was.
    auto colour = [&](int i) {  // new code each time, so that the result cache never answers
        HighlightCode(words[i], "x" + std::to_string(++round) + "\n");
        return LexerLoadCount();
    };
    int loads = 0;
    for (int i = 0; i < 6; ++i) loads = colour(i);  // six views, whatever they held before
    EXPECT_EQ(colour(0), loads);                    // cpp is now the most recently used
    // After the calls above the order of use is py, js, html, css, sql, cpp, so py is the oldest
    // and gives way.
    EXPECT_EQ(colour(6), loads + 1);                // rust takes py's view
    EXPECT_EQ(colour(0), loads + 1);
    EXPECT_EQ(colour(2), loads + 1);
    EXPECT_EQ(colour(1), loads + 2);                // py lost its view and loads again
    // Asking twice for the same language must give the same view and not take another one.
    EXPECT_EQ(&LexerHost(*languages[1]), &LexerHost(*languages[1]));
}
