// Bold and italic in Markdown: which emphasis the delimiter rules find in a line, and what Bold and
// Italic do to selections, carets and words, each as one undo step.
#include "markdown/EmphasisToggle.h"

#include <string>
#include <vector>

#include "markdown/MdEditTestSupport.h"

namespace {

using mdedittest::EditCase;

// Spans as "opener-closer:count", in the order they close.
std::string Describe(const std::vector<mdedit::EmphasisSpan>& spans) {
    std::string out;
    // Offsets count bytes and name the first delimiter each side uses. "***word***" gives "1-7:2
    // 0-9:1": the inner pair takes the two asterisks nearest the word, at 1 and 7, and the outer
    // pair keeps those at 0 and 9. Text without emphasis gives an empty string.
    for (const mdedit::EmphasisSpan& s : spans)
        out += (out.empty() ? "" : " ") + std::to_string(s.opener) + "-" + std::to_string(s.closer) + ":" +
               std::to_string(s.count);
    return out;
}

TEST(MdEditEmphasis, FindsSpansByTheDelimiterRunRules) {
    // Long lines that a search from every run would take quadratic time over: underscore openers under
    // asterisk closers that never match, and backtick runs of every length that never close.
    std::string openers, backticks;
    // Each loop adds 180000 bytes, so the "*c*" put after them in the table must be found at
    // 360000 and 360002, with nothing before it matched.
    for (int i = 0; i < 60000; ++i) openers += "_a ";
    for (int i = 0; i < 60000; ++i) openers += "b* ";
    // Every run has a length of its own, from 1 to 700, so none can close another. With the
    // letters between them they take 245350 + 700 = 246050 bytes, which is where the span after
    // them opens.
    for (int i = 1; i <= 700; ++i) backticks += std::string(static_cast<size_t>(i), '`') + "a";
    const std::string spanAfterBackticks =
        std::to_string(backticks.size()) + "-" + std::to_string(backticks.size() + 2) + ":1";
    struct Case {
        std::string name;
        std::string text;
        std::string spans;
    } cases[] = {
        {"bold", "**word**", "0-6:2"},
        {"italic with underscores", "_word_", "0-5:1"},
        {"three on each side: bold inside italic", "***word***", "1-7:2 0-9:1"},
        {"bold inside italic", "*a **b** c*", "3-6:2 0-10:1"},
        {"rule of three", "*foo**bar**baz*", "4-9:2 0-14:1"},
        {"two opening, one closing", "**a*", "1-3:1"},
        {"mixed delimiters never match", "*a_", ""},
        {"underscores inside a word", "snake_case_name", ""},
        {"asterisks inside a word", "in*side*word", "2-7:1"},
        {"spaces around the runs", "a * b *", ""},
        {"escaped opener", "\\*a*", ""},
        {"escaped closer", "*a\\*", ""},
        {"code span", "`*a*` *b*", "6-8:1"},
        {"a code span hides its closer", "*a `b*` c", ""},
        {"unmatched backticks are text", "``*a*` b", "2-4:1"},
        {"over a line break", "*a\nb*", "0-4:1"},
        {"punctuation beside underscores", "(_a_)", "1-3:1"},
        {"high bytes are letters", "\xc3\xa9_a_\xc3\xa9", ""},
        {"a long line of openers and closers of two kinds", openers + "*c*", std::to_string(openers.size()) + "-" +
                                                                              std::to_string(openers.size() + 2) + ":1"},
        {"a long line of backtick runs that never close", backticks + "*c*", spanAfterBackticks},
        {"a closed code span after unclosed runs", "``a`b``*c*", "7-9:1"},
    };
    // In "*foo**bar**baz*" the run at 4 could open or close. It may not close the single asterisk
    // at 0, because the lengths 1 and 2 add up to a multiple of three, so it opens bold up to 9
    // and the italic closes at 14.
    for (const Case& c : cases) EXPECT_EQ(Describe(mdedit::FindEmphasis(c.text)), c.spans) << c.name;
}

class MdEditEmphasisView : public texttest::HiddenViewTest {
protected:
    // The count is the number of delimiters on each side: 2 for bold, 1 for italic. In the tables
    // "[" and "]" mark a selection, the other way round for one made backwards, "|" marks a caret,
    // and a backslash before a bracket makes it plain text.
    void Run(const std::vector<EditCase>& cases, int count) {
        mdedittest::RunEditTable(view, cases, [&](const EditCase&) { mdedit::ToggleEmphasis(view, count); });
    }
};

// A selection is first cut down to what can carry emphasis: spaces, line ends and list or quote
// markers at its edges stay outside, and one of spaces only is left as it is. Delimiters are
// removed only if the rules read them as bold. Escaped ones and those in a code span do not count,
// so a new pair is added beside them.
TEST_F(MdEditEmphasisView, BoldWrapsAndUnwrapsSelections) {
    Run({
            {"a word with its asterisks", "[**word**]", "[word]"},
            {"the word alone inside them", "**[word]**", "[word]"},
            {"a plain word", "a [word] b", "a **[word]** b"},
            {"backwards keeps its direction", "a ]word[ b", "a **]word[** b"},
            {"only spaces", "a[   ]b", "a[   ]b"},
            {"spaces and a line end stay outside", "a[ word \n]b", "a **[word]** \nb"},
            {"over two lines", "[one\ntwo]", "**[one\ntwo]**"},
            {"starting in a list marker", "[- \\[ \\] task]", "- \\[ \\] **[task]**"},
            {"starting in a quote marker", "[> quoted]", "> **[quoted]**"},
            {"underscore bold", "__[word]__", "[word]"},
            {"italic is no bold", "*[word]*", "***[word]***"},
            {"escaped delimiters", "\\*\\*[word]\\*\\*", "\\*\\***[word]**\\*\\*"},
            {"asterisks in a code span", "`**[word]**`", "`****[word]****`"},
            {"several selections, the empty one left alone", "[one] |two ]three[",
             "**[one]** |two **]three[**"},
        },
        2);
}

// One asterisk goes on or off each side. Two on each side are bold, not italic, so they become
// three; three hold an italic pair, and taking it away leaves the two of the bold.
TEST_F(MdEditEmphasisView, ItalicWrapsAndUnwrapsSelections) {
    Run({
            {"a word with its asterisk", "[*word*]", "[word]"},
            {"underscores", "_[word]_", "[word]"},
            {"a word in two pairs gets one more", "**[word]**", "***[word]***"},
            {"the italic of bold italic", "***[word]***", "**[word]**"},
            {"the whole bold word", "[**word**]", "*[**word**]*"},
        },
        1);
}

// A caret inside or touching bold text removes that pair, and one in a word wraps the word,
// underscores and two-byte letters included. Elsewhere an empty pair is put around the caret, and
// a second call there takes it away again. In "x**|**" the asterisks touch a word and are no such
// empty pair, so four more come in.
TEST_F(MdEditEmphasisView, BoldAtTheCaret) {
    Run({
            {"inside bold text", "**wo|rd**", "wo|rd"},
            {"inside bold italic", "***wo|rd***", "*wo|rd*"},
            {"just before the opener", "|**word**", "|word"},
            {"just after the closer", "**word**|", "word|"},
            {"between two pairs", "**|**", "|"},
            {"between two pairs in a sentence", "a **|** b", "a | b"},
            {"between pairs touching a word", "x**|**", "x****|****"},
            {"inside a word", "wo|rd", "**wo|rd**"},
            {"at the end of a word", "word|", "**word|**"},
            {"a word joined by underscores", "snake_ca|se", "**snake_ca|se**"},
            {"only underscores", "_|_", "_**|**_"},
            {"a word of two-byte letters", "caf|\xc3\xa9", "**caf|\xc3\xa9**"},
            {"an empty line", "|", "**|**"},
            {"between two spaces", "a | b", "a **|** b"},
            {"several carets", "o|ne tw|o", "**o|ne** **tw|o**"},
        },
        2);
}

// Only a lone asterisk on each side counts as an empty italic pair. Two on each side are an empty
// bold pair, which stays and gets the new pair inside it.
TEST_F(MdEditEmphasisView, ItalicAtTheCaret) {
    Run({
            {"between two single asterisks", "*|*", "|"},
            {"between two pairs a new pair", "**|**", "***|***"},
            {"inside italic text", "*wo|rd*", "wo|rd"},
            {"inside bold italic", "***wo|rd***", "**wo|rd**"},
            {"inside bold a word gets wrapped", "**wo|rd**", "***wo|rd***"},
            {"an empty line", "|", "*|*"},
        },
        1);
}

}  // namespace
