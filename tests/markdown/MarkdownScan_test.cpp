// The lexical rules of the Markdown renderer: line splitting, UTF-8, character references, labels, raw
// HTML tags, table rows, HTML block conditions, "$$" runs and link reference definitions.
#include "markdown/MarkdownScan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

// Brackets make empty items and kept blanks visible in one string: a, an empty item and b give
// "[a][][b]", while no items give "".
std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += "[" + item + "]";
    return out;
}

// The same form for split lines, whose items are views and are copied here.
std::string JoinedLines(const md::Lines& lines) {
    std::string out;
    for (std::string_view line : lines) out += "[" + std::string(line) + "]";
    return out;
}

}  // namespace

// Texts and results are string views with explicit lengths, because a plain C string would end at
// the NUL that some rows hold.
TEST(MarkdownScan, SplitLinesNormalisesEndsTabsAndNul) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view lines;
    };
    // A tab fills up to the next multiple of four, counted in characters: after "ab" it becomes
    // two spaces, after the two-byte character three, and at column 4 a full four. "\r\r\n" is a
    // lone CR followed by a CR LF, hence one empty line. The literal before "b" is split because b
    // would otherwise be read as a further hex digit.
    const Case cases[] = {
        {"empty text has no lines", ""sv, ""sv},
        {"CR LF lines, final end adds no line", "a\r\nb\n"sv, "[a][b]"sv},
        {"two line feeds give an empty line", "a\n\nb"sv, "[a][][b]"sv},
        {"lone CR ends a line", "a\rb\r"sv, "[a][b]"sv},
        {"CR then CR LF", "a\r\r\nb"sv, "[a][][b]"sv},
        {"a lone line end is one empty line", "\n"sv, "[]"sv},
        {"byte-order mark dropped once", "\xEF\xBB\xBF\xEF\xBB\xBFx"sv, "[\xEF\xBB\xBFx]"sv},
        {"NUL becomes U+FFFD", "a\0b"sv, "[a\xEF\xBF\xBD" "b]"sv},
        {"tab at the start", "\tx"sv, "[    x]"sv},
        {"tab after two characters", "ab\tx"sv, "[ab  x]"sv},
        {"tab after a two-byte character counts it once", "\xC3\xA9\tx"sv, "[\xC3\xA9   x]"sv},
        {"tab after a NUL counts the NUL once", "\0\tx"sv, "[\xEF\xBF\xBD   x]"sv},
        {"tab at a stop takes four columns", "abcd\tx"sv, "[abcd    x]"sv},
        {"columns restart on each line", "abc\n\tx\r\n a\tb"sv, "[abc][    x][ a  b]"sv},
        {"tab as the last byte", "a\t"sv, "[a   ]"sv},
        {"invalid UTF-8 is copied", "\xFF\xFE\n\x80"sv, "[\xFF\xFE][\x80]"sv},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinedLines(md::SplitLines(c.text)), c.lines) << c.name;
}

// Lines that needed no change point into the text; the others into the result's own buffer, which
// a move must keep in place.
TEST(MarkdownScan, SplitLinesViewsSurviveAMove) {
    // Every third line starts with a tab and has to be rewritten; the others can stay views. The
    // number in each line makes a view into the wrong place show up as a wrong text.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += (i % 3 == 0) ? "\tt" : "p";
        text += std::to_string(i) + "\n";
    }
    md::Lines lines = md::SplitLines(text);
    std::vector<md::Lines> holder;
    // Views into the result's own buffer stay valid only if the move hands over that memory; a
    // buffer copied to a new place would leave them dangling.
    holder.push_back(std::move(lines));
    const md::Lines& moved = holder.back();
    // ASSERT, because the loop below indexes up to 199.
    ASSERT_EQ(moved.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        const std::string want = (i % 3 == 0) ? "    t" + std::to_string(i) : "p" + std::to_string(i);
        EXPECT_EQ(moved[i], want) << i;
    }
    // Compares addresses, since equal characters would not show that nothing was copied. It also
    // means the source text has to outlive the lines.
    EXPECT_EQ(moved[1].data(), text.data() + text.find("p1\n")) << "an unchanged line is a view into the text";
}

// Decodes without validating. A sequence that is cut off or lacks a continuation byte gives
// U+FFFD, but overlong forms and values beyond U+10FFFF come back as computed, so a caller has to
// check the range where it matters.
TEST(MarkdownScan, DecodeUtf8At) {
    struct Case {
        const char* name;
        std::string_view text;
        size_t pos;
        uint32_t cp;
    };
    // For C3 A9 the low bits 3 and 0x29 combine to 3 * 64 + 0x29 = 0xE9. A lone A9 keeps just its
    // 0x29. A position equal to the size is allowed and gives U+FFFD.
    const Case cases[] = {
        {"ASCII", "a"sv, 0, 'a'},
        {"two bytes", "\xC3\xA9"sv, 0, 0xE9},
        {"three bytes", "x\xE2\x82\xAC"sv, 1, 0x20AC},
        {"four bytes", "\xF0\x9F\x98\x80"sv, 0, 0x1F600},
        {"cut sequence", "\xE2\x82"sv, 0, 0xFFFD},
        {"lead without continuation", "\xC3z"sv, 0, 0xFFFD},
        {"stray continuation gives its low bits", "\xA9"sv, 0, 0x29},
        {"overlong form as decoded", "\xC0\x80"sv, 0, 0},
        {"beyond U+10FFFF as decoded", "\xF7\xBF\xBF\xBF"sv, 0, 0x1FFFFF},
        {"past the end", "a"sv, 1, 0xFFFD},
    };
    for (const Case& c : cases) EXPECT_EQ(md::DecodeUtf8At(c.text, c.pos), c.cp) << c.name;
}

// Checks the form and not the meaning: "&a1;" counts although no such name is known. The length
// includes "&" and ";", and 0 means that no reference starts at the position.
TEST(MarkdownScan, EntityLengthAcceptsWellFormedReferences) {
    struct Case {
        std::string_view text;
        size_t length;
    };
    // The longest name has 33 characters, which makes 35 bytes with "&" and ";". Both strings are
    // locals because the rows hold views into them.
    const std::string longest = "&" + std::string(33, 'a') + ";";
    const std::string tooLong = "&" + std::string(34, 'a') + ";";
    // The digit limits are seven in decimal and six in hexadecimal: "&#1234567;" is 2 + 7 + 1 = 10
    // bytes, one more digit gives 0. Text after the semicolon is ignored, and a reference further
    // on in the text is not searched for.
    const Case cases[] = {
        {"&amp;", 5}, {"&copy; x", 6}, {"&a1;", 4}, {"&1a;", 0}, {"&amp", 0}, {"&;", 0}, {"& amp;", 0},
        {"&#169;", 6}, {"&#1234567;", 10}, {"&#12345678;", 0}, {"&#;", 0}, {"&#a;", 0},
        {"&#xA9;", 6}, {"&#XA9;", 6}, {"&#x10FFFF;", 10}, {"&#x1234567;", 0}, {"&#x;", 0}, {"&#xG;", 0},
        {longest, 35}, {tooLong, 0}, {"a&amp;", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(md::EntityLength(c.text, 0), c.length) << c.text;
}

TEST(MarkdownScan, UnescapeResolvesEscapesAndTheElevenNames) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view result;
    };
    // One pass from left to right whose output is not read again, so "&amp;lt;" ends as "&lt;". An
    // escaped "&" is plain text and starts no reference, which leaves the "amp;" after it
    // untouched. Zero stays as written, whereas surrogates (57343 is 0xDFFF, the last one) and
    // values beyond U+10FFFF are replaced.
    const Case cases[] = {
        {"copyright by name", "&copy;", "\xC2\xA9"},
        {"copyright in decimal", "&#169;", "\xC2\xA9"},
        {"copyright in hexadecimal", "&#xa9;", "\xC2\xA9"},
        {"every name of the table", "&amp;&lt;&gt;&quot;&apos;&nbsp;&reg;&ndash;&mdash;&hellip;",
         "&<>\"'\xC2\xA0\xC2\xAE\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA6"},
        {"names are case-sensitive", "&AMP;", "&AMP;"},
        {"an unknown name stays", "&ouml;x", "&ouml;x"},
        {"reference to 0 stays", "&#0;&#x0;", "&#0;&#x0;"},
        {"surrogate becomes U+FFFD", "&#xD800;&#57343;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF becomes U+FFFD", "&#x110000;", "\xEF\xBF\xBD"},
        {"eight decimal digits stay text", "&#12345678;", "&#12345678;"},
        {"no second pass", "&amp;lt;", "&lt;"},
        {"escaped punctuation", "\\*\\[\\\\\\&amp;", "*[\\&amp;"},
        {"backslash before a letter stays", "\\a\\", "\\a\\"},
        {"four-byte code point", "&#x1F600;", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(md::Unescape(c.text), c.result) << c.name;
}

// Labels are matched by this form: the ends are trimmed, a run of blanks, tabs or line feeds
// becomes one space, and ASCII letters become lower case.
TEST(MarkdownScan, NormalizeLabelFoldsAsciiOnly) {
    EXPECT_EQ(md::NormalizeLabel("  Foo \n\t BAR  "), "foo bar");
    // Only the B changes, so labels that differ in the case of a non-ASCII letter remain different
    // keys. The literal is split before B, which is a hex digit.
    EXPECT_EQ(md::NormalizeLabel("\xC3\x84" "B\xC3\xA4"), "\xC3\x84" "b\xC3\xA4") << "no Unicode case folding";
    EXPECT_EQ(md::NormalizeLabel("a  \n  b"), "a b");
    EXPECT_EQ(md::NormalizeLabel(""), "");
}

// The length runs from "<" through the closing ">", and 0 means that no complete construct starts
// there. The "x" after many of the texts shows that the scan stops at the right byte.
TEST(MarkdownScan, HtmlTagLengthOfEachConstruct) {
    struct Case {
        const char* name;
        std::string_view text;
        size_t length;
    };
    // A "--" inside a comment does not close it, so "<!-- a -- b -->" is 15 bytes, while "<!-->"
    // is complete with 5. In "<?>" the one question mark belongs to the opener and cannot close it
    // too. Line feeds are allowed between attributes and inside quoted values.
    const Case cases[] = {
        {"comment closed at once", "<!-->x", 5},
        {"comment closed by ->", "<!--->x", 6},
        {"comment", "<!-- a -- b -->x", 15},
        {"unclosed comment", "<!-- a", 0},
        {"CDATA", "<![CDATA[ <a> ]]>x", 17},
        {"declaration", "<!DOCTYPE html>x", 15},
        {"bang without a letter", "<!1>", 0},
        {"processing instruction", "<?php echo 1; ?>x", 16},
        {"processing instruction needs its own ?>", "<?>", 0},
        {"closing tag with spaces", "</div \n>x", 8},
        {"closing tag with an attribute", "</a b>", 0},
        {"empty tag", "<a>", 3},
        {"self-closing", "<br/>", 5},
        {"hyphenated name", "<my-tag x>", 10},
        {"attributes of every form", "<a b c=d e = 'f' g=\"h\" _i:j.k-l/>", 33},
        {"quoted value holding a line feed", "<a title=\"x\ny\">z", 15},
        {"line feed between attributes", "<a\nhref=x>", 10},
        {"unclosed quoted value", "<a href='x>", 0},
        {"attribute without a space before it", "<a b='c'd>", 0},
        {"backtick in an unquoted value", "<a b=`c`>", 0},
        {"equals sign without a value", "<a b=>", 0},
        {"name starting with a digit", "<1a>", 0},
        {"underscore in a tag name", "<a_b>", 0},
        {"slash then space", "<a/ >", 0},
        {"unfinished", "<a b", 0},
        {"lone less-than sign", "<", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(md::HtmlTagLength(c.text, 0), c.length) << c.name;
    EXPECT_EQ(md::HtmlTagLength("x <b> y", 2), 3u) << "at a position inside the text";

    // A scan state shared by the calls over one text remembers the closers it found missing; every
    // answer stays the one a fresh call gives.
    const std::string_view text = "<!-- a <? b <![CDATA[ c <!D d <!-- e <? f ?> <a x='1'> <![CDATA[ g <b>";
    // Valid for this one text only, as what it remembers is which closers do not occur further on.
    md::HtmlScan scan;
    size_t found = 0;
    // Steps to every "<", also those inside a construct already found, so the shared state is
    // asked again after a closer was missing. The call without a state gives the expected answer.
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const size_t length = md::HtmlTagLength(text, at);
        EXPECT_EQ(md::HtmlTagLength(text, at, &scan), length) << "at " << at;
        found += length != 0;
    }
    // Guards against a loop that compares nothing but zeros. Found are both "<?", "<!D" (closed by
    // the ">" of "?>"), the a tag and the b tag; the comments and CDATA sections have no closer.
    EXPECT_EQ(found, 5u);
}

TEST(MarkdownScan, TableRowsAndDelimiterRows) {
    struct RowCase {
        std::string_view row;
        std::string_view cells;
    };
    // Outer bars are optional and cells are trimmed. A backslash right before a bar makes it part
    // of the cell, even after another backslash: the row a \\| b is one cell in which one
    // backslash and the bar remain. An escaped last bar does not close the row, and a bar alone is
    // a row of one empty cell.
    const RowCase rows[] = {
        {"| a | b |", "[a][b]"},
        {"a|b", "[a][b]"},
        {"  | a |  ", "[a]"},
        {"a \\| b", "[a | b]"},
        {"| a | b \\|", "[a][b |]"},
        {"a||b|", "[a][][b]"},
        {"|", "[]"},
        {"||", "[]"},
        {"| a | |", "[a][]"},
        {"a \\\\| b", "[a \\| b]"},
    };
    for (const RowCase& c : rows) EXPECT_EQ(Joined(md::SplitTableRow(c.row)), c.cells) << c.row;

    struct DelimiterCase {
        std::string_view row;
        bool accepted;
        std::string_view alignments;  // '-' for none
    };
    // A row needs at least one bar, so "---" is refused, and every cell needs a dash with colons
    // only at its ends, so ":" and an empty cell are refused as well.
    const DelimiterCase delimiters[] = {
        {"|---|:--|--:|:-:|", true, "-lrc"},
        {" :-: | - ", true, "c-"},
        {"| - |", true, "-"},
        {"---", false, ""},
        {"|:|---|", false, ""},
        {"|::|", false, ""},
        {"|-:-|", false, ""},
        {"| - | x |", false, ""},
        {"|", false, ""},
        {"| --- | |", false, ""},
        {"", false, ""},
    };
    for (const DelimiterCase& c : delimiters) {
        // Alignments are appended to what the vector already holds. The leading "x" stands for
        // earlier content, and the comparison starts after it, which also shows that a refused row
        // leaves no partial result.
        std::vector<char> alignments = {'x'};
        EXPECT_EQ(md::ParseDelimiterRow(c.row, alignments), c.accepted) << c.row;
        std::string got;
        // No alignment is stored as a zero character, shown here as "-".
        for (size_t i = 1; i < alignments.size(); ++i) got += alignments[i] ? alignments[i] : '-';
        EXPECT_EQ(got, c.alignments) << c.row;
        EXPECT_EQ(alignments.front(), 'x') << c.row << ": earlier alignments kept";
    }
}

// The start gives the kind of HTML block from 1 to 7, or 0 for none, and that kind selects the
// condition the end check applies to later text.
TEST(MarkdownScan, HtmlBlockStartAndEnd) {
    struct StartCase {
        std::string_view line;
        bool paragraph;
        int kind;
    };
    // Kinds 1 and 6 go by the tag name alone, so an unfinished "<div" is enough, but the name has
    // to match whole: "<styles>" and "<divx>" fall to kind 7. That kind needs a complete tag with
    // nothing but blanks after it, and it is the one kind refused while a paragraph is open.
    const StartCase starts[] = {
        {"<script>", false, 1},   {"<SCRIPT", false, 1},      {"<pre class=x", false, 1},
        {"<textarea>", true, 1},  {"<styles>", false, 7},     {"<!-- x", true, 2},
        {"<?php", true, 3},       {"<!DOCTYPE html>", true, 4}, {"<![CDATA[", true, 5},
        {"<div>", false, 6},      {"</DIV>", true, 6},         {"<div", false, 6},
        {"<div/>", false, 6},     {"<div class='a'>", true, 6}, {"<h1>x</h1>", false, 6},
        {"<divx>", false, 7},     {"<divx>", true, 0},         {"<my-tag>", false, 7},
        {"<my-tag>", true, 0},    {"</my-tag>   ", false, 7},    {"<a href='x'> text", false, 0},
        {"<a href='x'", false, 0}, {"<", false, 0},
        {"x<div>", false, 0},     {"<1>", false, 0},
    };
    for (const StartCase& c : starts)
        EXPECT_EQ(md::HtmlBlockStart(c.line, c.paragraph), c.kind) << c.line << " paragraph " << c.paragraph;

    struct EndCase {
        int kind;
        std::string_view rest;
        bool ends;
    };
    // For kind 1 any of the listed closing tags will do, in any case, but its ">" has to be there.
    // Kinds 6 and 7 do not end on these texts, not even on a matching "</div>".
    const EndCase ends[] = {
        {1, "x </SCRIPT> y", true}, {1, "</Pre>", true}, {1, "</style", false}, {1, "</textarea>", true},
        {2, "a --> b", true},       {2, "->", false},    {3, "?>", true},       {4, "x>", true},
        {5, "]]>", true},           {5, "]]", false},    {6, "</div>", false},  {7, "", false},
    };
    for (const EndCase& c : ends) EXPECT_EQ(md::HtmlBlockEnds(c.kind, c.rest), c.ends) << c.kind << " " << c.rest;
}

// The state is 1 for a single "$$" with at most blanks after it, 0 for no such run, and -1 when a
// run stands elsewhere, is longer than two or occurs twice.
TEST(MarkdownScan, DollarRunState) {
    struct Case {
        std::string_view text;
        int state;
    };
    // A backslash takes the dollar after it out of the count: in \$$ just one is left, which is no
    // run. Single dollars do not disturb a closing run, so "a $ b $$" is still 1.
    const Case cases[] = {
        {"", 0},        {"x", 0},     {"x$$", 1},     {" x $$  ", 1}, {"x$$y", -1}, {"$", 0},
        {"a$b$c", 0},   {"\\$$", 0},  {"$$$", -1},    {"x$$$", -1},   {"a $ b $$", 1},
        {"$$ a $$", -1}, {"\\$\\$", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(md::DollarRunState(c.text), c.state) << c.text;
}

// The return value is the number of bytes the definition takes, with its line feed, so that the
// caller can go on from there. On 0 nothing may have been stored.
TEST(MarkdownScan, ParseLinkRefDef) {
    struct Case {
        const char* name;
        std::string text;
        size_t consumed;
        const char* label;  // the key stored, when consumed
        const char* url;
        const char* title;
    };
    // These strings outlive the rows, which keep pointers into them. The expected address of the
    // nested case starts 5 bytes in, after "[n]: ".
    const std::string label999(999, 'x');
    const std::string nested = "[n]: /" + std::string(100, '(') + std::string(100, ')');
    // The first row takes 28 bytes: 10 through the colon, 5 to the end of the address, 12 for the
    // title and its space, 1 for the line feed. A bad title on the address's own line spoils the
    // definition, but on the next line it is left there and the definition ends after 8 bytes.
    // Addresses and titles are unescaped, while the label key keeps its backslash.
    const Case cases[] = {
        {"title in double quotes", "[Foo Bar]: /url \"the title\"\nrest", 28, "foo bar", "/url", "the title"},
        {"over three lines", "[foo]:\n/url\n'the title'\n", 24, "foo", "/url", "the title"},
        {"title in parentheses", "[a]: /u (t)", 11, "a", "/u", "t"},
        {"no title, end of text", "[a]: /u", 7, "a", "/u", ""},
        {"no title, line feed", "[a]: /u  \nnext", 10, "a", "/u", ""},
        {"empty pointy destination", "[a]: <>", 7, "a", "", ""},
        {"pointy destination with a space", "[a]: <b c>", 10, "a", "b c", ""},
        {"title followed by text on its line", "[a]: /u \"t\" junk", 0, nullptr, nullptr, nullptr},
        {"malformed title on the next line", "[a]: /u\n\"t\" junk", 8, "a", "/u", ""},
        {"unclosed title on the next line", "[a]: /u\n'title\nmore", 8, "a", "/u", ""},
        {"title with a line feed", "[a]: /u 'x\ny'", 13, "a", "/u", "x\ny"},
        {"nested parenthesis in a parenthesized title", "[a]: /u (t (u))", 0, nullptr, nullptr, nullptr},
        {"balanced parentheses in the destination", "[a]: /u(a(b)c)", 14, "a", "/u(a(b)c)", ""},
        {"unbalanced parentheses", "[a]: /u(a", 0, nullptr, nullptr, nullptr},
        {"a hundred levels nest", nested, nested.size(), "n", nested.c_str() + 5, ""},
        {"escaped parenthesis", "[a]: /u\\(a", 10, "a", "/u(a", ""},
        {"references in the destination", "[a]: &copy;&#169;&#xA9;&ouml;&#0;", 33, "a",
         "\xC2\xA9\xC2\xA9\xC2\xA9&ouml;&#0;", ""},
        {"escapes and references in the title", "[a]: /u \"\\\"&amp;\"", 17, "a", "/u", "\"&"},
        {"footnote label", "[^a]: /u", 0, nullptr, nullptr, nullptr},
        {"empty label", "[]: /u", 0, nullptr, nullptr, nullptr},
        {"blank label", "[ \n ]: /u", 0, nullptr, nullptr, nullptr},
        {"bracket inside the label", "[a[b]: /u", 0, nullptr, nullptr, nullptr},
        {"escaped bracket inside the label", "[a\\]b]: /u", 10, "a\\]b", "/u", ""},
        {"no colon", "[a] /u", 0, nullptr, nullptr, nullptr},
        {"no destination", "[a]:", 0, nullptr, nullptr, nullptr},
        {"destination two lines down", "[a]:\n\n/u", 0, nullptr, nullptr, nullptr},
        {"text after a pointy destination", "[a]: <b>c", 0, nullptr, nullptr, nullptr},
        {"line feed inside a pointy destination", "[a]: <b\nc>", 0, nullptr, nullptr, nullptr},
        {"label of 999 characters", "[" + label999 + "]: /u", 1005, label999.c_str(), "/u", ""},
        {"label of 1,000 characters", "[" + label999 + "x]: /u", 0, nullptr, nullptr, nullptr},
        {"not at a bracket", "a [b]: /u", 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        md::LinkRefMap map;
        EXPECT_EQ(md::ParseLinkRefDef(c.text, map), c.consumed) << c.name;
        // A row without a label expects a refusal; skipping the rest also keeps its null pointers
        // out of the comparisons.
        if (!c.label) {
            EXPECT_TRUE(map.empty()) << c.name;
            continue;
        }
        // ASSERT, because begin() is dereferenced next.
        ASSERT_EQ(map.size(), 1u) << c.name;
        EXPECT_EQ(map.begin()->first, c.label) << c.name;
        EXPECT_EQ(map.begin()->second.url, c.url) << c.name;
        EXPECT_EQ(map.begin()->second.title, c.title) << c.name;
    }

    md::LinkRefMap map;
    EXPECT_EQ(md::ParseLinkRefDef("[A]: /first", map), 11u);
    // Both labels normalize to "a". The second is consumed all the same, 12 bytes, and merely does
    // not replace the stored entry.
    EXPECT_EQ(md::ParseLinkRefDef("[a]: /second", map), 12u) << "a repeated label is still consumed";
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("a").url, "/first") << "the first definition wins";
}
