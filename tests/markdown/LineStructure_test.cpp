// How the Markdown editing commands read the start of a line: quote markers, indentation with tab
// stops, list markers, task boxes; the item that holds a line, indented code, and fenced code.
#include "markdown/LineStructure.h"

#include <cstdio>
#include <string>
#include <vector>

#include "markdown/MdEditTestSupport.h"

namespace {

using mdedit::LinePrefix;

// A prefix as "Q<depth> <lastQuoteStart>/<afterQuotes> I<indentEnd>:<indentColumn>", then for an item
// " '<marker>'<number> M<markerEnd> C<contentStart>:<contentColumn> T<textStart>" and " task", and
// " blank" for a blank line. The fields of a line that is no item must equal its indentation's.
std::string Describe(const LinePrefix& p) {
    // Both snprintf calls write to this buffer, so the first text is copied to out before the
    // second call. Four 64-bit numbers of at most 20 characters and one int of at most 11 fit in
    // 200 bytes with room for the letters.
    char buf[200];
    std::snprintf(buf, sizeof buf, "Q%d %lld/%lld I%lld:%lld", p.quoteDepth, (long long)p.lastQuoteStart,
                  (long long)p.afterQuotes, (long long)p.indentEnd, (long long)p.indentColumn);
    std::string out = buf;
    if (p.Item()) {
        std::snprintf(buf, sizeof buf, " '%c'%d M%lld C%lld:%lld T%lld", p.marker, p.number, (long long)p.markerEnd,
                      (long long)p.contentStart, (long long)p.contentColumn, (long long)p.textStart);
        out += buf;
        // A task box moves just the text start: in "- [ ] text" the content still starts at 2,
        // while the text starts at 6, past the box and its space.
        if (p.task) out += " task";
    } else if (p.markerEnd != p.indentEnd || p.contentStart != p.indentEnd || p.textStart != p.indentEnd ||
               p.contentColumn != p.indentColumn || p.number != 0 || p.task) {
        // No expected string holds this text, so a row fails when a plain line leaves an item
        // field set. For "  -" the marker end, content start and text start must all be 2, like
        // the indentation end.
        out += " (item fields set on no item)";
    }
    if (p.blank) out += " blank";
    return out;
}

// Offsets are bytes from the line start; columns count from the end of the quote markers, with tab
// stops every four. In "> \t- a" the quote takes the '>' and one space, so afterQuotes is 2; the
// tab at byte 2 runs from column 0 to 4, the indentation ends at byte 3, and the content is at
// byte 5 but column 6. The start of a quote is where its own indentation begins, so "   > x" gives
// 0 and not 3.
TEST(MdEditLineStructure, ParsesQuotesIndentationMarkersAndBoxes) {
    const std::string longIndent(100000, ' ');
    struct Case {
        // The spaces after a marker decide the content start. Four still belong to the marker, so
        // "-    text" has its content at 5. Six are too many, so just one counts and the content
        // is at 2. Two tabs after a dash reach column 8, also too many: the column is again 2,
        // though byte 2 lies past the whole first tab.
        std::string name, line;
        // Caps how many '>' markers are read. With 1, "> > - a" stops at byte 2 and the second '>'
        // is plain text, so no item is found; with 0 even the first '>' is text.
        int maxDepth;
        std::string expected;
    } cases[] = {
        {"empty line", "", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 blank"},
        {"spaces and a tab", "  \t", mdedit::kAnyQuoteDepth, "Q0 0/0 I3:4 blank"},
        {"paragraph", "text", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"a dash alone", "-", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"indented dash alone", "  -", mdedit::kAnyQuoteDepth, "Q0 0/0 I2:2"},
        {"a number and a dot alone", "1.", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"dash and a space", "- ", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"dash and spaces only", "-    ", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"dash directly before text", "-a", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"bullet item", "- item", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"four spaces after the dash", "-    text", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C5:5 T5"},
        {"six spaces after the dash", "-      text", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"two tabs after the dash", "-\t\ttext", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"ordered with a dot", "12. x", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '.'12 M3 C4:4 T4"},
        {"ordered with a parenthesis", "3) x", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 ')'3 M2 C3:3 T3"},
        {"a tab after the dot", "10.\tx", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '.'10 M3 C4:4 T4"},
        {"nine digits", "123456789. x", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '.'123456789 M10 C11:11 T11"},
        {"ten digits", "1234567890. x", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"zero padded", "007. x", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '.'7 M4 C5:5 T5"},
        {"three asterisks", "***", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"three dashes", "---", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"three dashes with spaces", "- - -", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"spaced asterisks and a trailing space", " * * * ", mdedit::kAnyQuoteDepth, "Q0 0/0 I1:1"},
        {"two dashes and a word", "- - x", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"three plus signs with spaces", "+ + +", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '+'0 M1 C2:2 T2"},
        {"checked box at the line end", "- [x]", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T5 task"},
        {"box before a letter", "- [x]a", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"empty box and text", "- [ ] text", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T6 task"},
        {"capital X box and a tab", "1. [X]\tdone", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '.'1 M2 C3:3 T7 task"},
        {"box with another letter", "- [y] no", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"quote", "> text", mdedit::kAnyQuoteDepth, "Q1 0/2 I2:0"},
        {"quote without a space", ">text", mdedit::kAnyQuoteDepth, "Q1 0/1 I1:0"},
        {"empty quote", ">", mdedit::kAnyQuoteDepth, "Q1 0/1 I1:0 blank"},
        {"three spaces before '>'", "   > x", mdedit::kAnyQuoteDepth, "Q1 0/5 I5:0"},
        {"four spaces before '>'", "    > x", mdedit::kAnyQuoteDepth, "Q0 0/0 I4:4"},
        {"two adjacent markers", ">> - a", mdedit::kAnyQuoteDepth, "Q2 1/3 I3:0 '-'0 M4 C5:2 T5"},
        {"spaced markers and an item", "> > - a", mdedit::kAnyQuoteDepth, "Q2 2/4 I4:0 '-'0 M5 C6:2 T6"},
        {"the same at most one deep", "> > - a", 1, "Q1 0/2 I2:0"},
        {"no quotes read at depth 0", "> - a", 0, "Q0 0/0 I0:0"},
        {"quoted task", "> - [ ] a", mdedit::kAnyQuoteDepth, "Q1 0/2 I2:0 '-'0 M3 C4:2 T8 task"},
        {"a tab before the marker", "\t- a", mdedit::kAnyQuoteDepth, "Q0 0/0 I1:4 '-'0 M2 C3:6 T3"},
        {"a space and a tab before the marker", " \t- a", mdedit::kAnyQuoteDepth, "Q0 0/0 I2:4 '-'0 M3 C4:6 T4"},
        {"tab stops counted after the quote", "> \t- a", mdedit::kAnyQuoteDepth, "Q1 0/2 I3:4 '-'0 M4 C5:6 T5"},
        {"invalid UTF-8 before a dash", "\xff- a", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0"},
        {"invalid UTF-8 as the text", "- \xff\xfe", mdedit::kAnyQuoteDepth, "Q0 0/0 I0:0 '-'0 M1 C2:2 T2"},
        {"a very long indentation", longIndent + "- x", mdedit::kAnyQuoteDepth,
         "Q0 0/0 I100000:100000 '-'0 M100001 C100002:100002 T100002"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(mdedit::ParseLinePrefix(c.line, c.maxDepth)), c.expected) << c.name;
}

class MdEditLineStructureView : public texttest::HiddenViewTest {};

TEST_F(MdEditLineStructureView, FindsTheParentItemAndIndentedCode) {
    testsupport::SetMarked(view,
                           "- a\n"              // 0
                           "  - b\n"            // 1
                           "    more b\n"       // 2
                           "        code in b\n"  // 3
                           "      text in b\n"  // 4
                           "para\n"             // 5
                           "    code\n"         // 6
                           "1. x\n"             // 7
                           "\n"                 // 8
                           "   after a blank\n"  // 9
                           "> - q\n"            // 10
                           ">   - r\n"          // 11
                           ">     deep\n"       // 12
                           "  - s\n"            // 13
                           "    - t\n");        // 14
    struct Case {
        int64_t line, parent;
        bool code;
    } cases[] = {{0, -1, false}, {1, 0, false},  {2, 1, false},  {3, 1, true},   {4, 1, false},
                 {5, -1, false}, {6, -1, true},  {7, -1, false}, {9, 7, false},  {10, -1, false},
                 {11, 10, false}, {12, 11, false}, {13, -1, false}, {14, 13, false}};
    for (const Case& c : cases) {
        const LinePrefix p = mdedit::LinePrefixOf(view, c.line);
        EXPECT_EQ(mdedit::ParentItemLine(view, c.line, p), c.parent) << "line " << c.line;
        EXPECT_EQ(mdedit::IsIndentedCode(view, c.line, p), c.code) << "line " << c.line;
    }
}

TEST_F(MdEditLineStructureView, TellsFencedCodeLines) {
    // One digit a line: 1 when the line lies in a fenced code block (fence lines included); the last
    // digit is for the line after the end of the text, which is never code.
    struct Case {
        const char* name;
        std::string text;
        // Also sets how many lines are asked about, so it needs one digit more than the text has
        // lines. In "0010" the first fence fails because of the backtick in its info string, so
        // the last line opens a fence of its own and counts as code.
        const char* inside;
    } cases[] = {
        {"backtick fence", "a\n```\ncode\n```\nb", "011100"},
        {"longer fence closed only by as long a run", "````\n```\n````\nx", "11100"},
        {"text after a closing run", "```\n``` x\n```\ny", "11100"},
        {"tildes are not closed by backticks", "~~~\n```\n~~~\nx", "11100"},
        {"backtick info string holding a backtick", "``` a`b\nx\n```", "0010"},
        {"tilde info string holding a backtick", "~~~ a`b\nx\n~~~", "1110"},
        {"unclosed fence runs to the end", "```\na\nb", "1110"},
        {"fence in quotes ends without the marker", "> ```\n> x\ny\n> z", "11000"},
        {"fence in a list item", "- ```\n  code\n  ```\nafter", "11100"},
        {"indented fence in a list item", "- a\n\n  ```\n  x\n  ```", "001110"},
        {"four spaces make no fence", "    ```\nx", "000"},
        {"an indented run does not close", "```\nx\n    ```\n```\ny", "111100"},
        {"CR LF and CR line ends", "```\r\nx\r```\ry", "11100"},
        {"two backticks are no fence", "``\nx", "000"},
    };
    for (const Case& c : cases) {
        testsupport::SetMarked(view, c.text);
        std::string got;
        for (int64_t line = 0; c.inside[line]; ++line) got += mdedit::InFencedCode(view, line) ? '1' : '0';
        EXPECT_EQ(got, c.inside) << c.name;
    }
}

}  // namespace
