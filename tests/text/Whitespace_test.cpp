// The whitespace commands: the tab conversions on single lines and against expand, and every
// command on a hidden editing control.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/Whitespace.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"
#include "text/TextCommands.h"
#include "text/TextLines.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

// Columns count from 0, so at width 4 the stops lie at 4, 8 and so on. In "ab      c" the blanks
// run from column 2 to 8 and become two tabs; in "a      b" they end at column 7, so one tab
// reaches 4 and three blanks are left over. A lone blank before a stop stays a blank in
// SpacesToTabs, and at width 1 that is true of every blank.
TEST(TabConversions, ColumnsTabStopsAndTheSingleSpaceRule) {
    struct Case {
        const char* name;
        // The three conversions share one signature, so a row can name the function it tests.
        std::string (*convert)(std::string_view, int);
        const char* line;
        int w;
        const char* result;
    } cases[] = {
        {"a tab to the next stop", text::TabsToSpaces, "a\tb", 4, "a   b"},
        {"a two-byte character is one column", text::TabsToSpaces, "\xC3\xA9\tb", 4, "\xC3\xA9   b"},
        {"a tab at a stop is a whole width", text::TabsToSpaces, "abcd\t\tx", 4, "abcd        x"},
        {"width 1", text::TabsToSpaces, "a\t\tb", 1, "a  b"},
        {"mixed indentation to column 7", text::LeadingSpacesToTabs, "  \t   x", 4, "\t   x"},
        {"only the indentation", text::LeadingSpacesToTabs, "        a        b", 4, "\t\ta        b"},
        {"a line of blanks", text::LeadingSpacesToTabs, "     ", 4, "\t "},
        {"stops at columns 4 and 8", text::SpacesToTabs, "ab      c", 4, "ab\t\tc"},
        {"one space to the first stop stays", text::SpacesToTabs, "abc     d", 4, "abc     d"},
        {"tabs are expanded first", text::SpacesToTabs, "a\t  \tb", 4, "a\t\tb"},
        {"a run past its last stop", text::SpacesToTabs, "a      b", 4, "a\t   b"},
        {"a single space before the stop", text::SpacesToTabs, "abc d", 4, "abc d"},
        {"width 1 writes no tab", text::SpacesToTabs, "a    b", 1, "a    b"},
        {"columns of characters, not bytes", text::SpacesToTabs, "\xC3\xA9\xC3\xA9  x", 4, "\xC3\xA9\xC3\xA9\tx"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.convert(c.line, c.w), c.result) << c.name;
}

// expand is the reference of the tab width's columns: tabs to spaces gives its output, and what the
// two space commands write expands to the same line again.
TEST(TabConversions, AgreeWithExpand) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\linecommands\\";
    std::string input;
    ASSERT_TRUE(ReadWholeFile(folder + L"tabs_input.txt", input));
    const std::vector<std::string> lines = text::SplitLines(input);
    // Without a fixed count, an empty or cut input file would leave the loop below little to
    // compare and the test would still pass.
    ASSERT_EQ(lines.size(), 400u);
    for (const int w : {3, 4, 8}) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(folder + L"expanded_" + std::to_wstring(w) + L".txt", bytes));
        const std::vector<std::string> expanded = text::SplitLines(bytes);
        // The loop reads both vectors with the same index, so unequal sizes have to end the test
        // here.
        ASSERT_EQ(expanded.size(), lines.size());
        // The round trip below would also succeed if SpacesToTabs wrote nothing but blanks. This
        // count shows that it really writes tabs.
        int tabsWritten = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(text::TabsToSpaces(lines[i], w), expanded[i]) << "w " << w << ", line " << i + 1;
            const std::string all = text::SpacesToTabs(lines[i], w);
            const std::string leading = text::LeadingSpacesToTabs(lines[i], w);
            // The way back leads to expand's line, not to the input line, which may have mixed
            // tabs and blanks in the same columns.
            ASSERT_EQ(text::TabsToSpaces(all, w), expanded[i]) << "w " << w << ", line " << i + 1;
            ASSERT_EQ(text::TabsToSpaces(leading, w), expanded[i]) << "w " << w << ", line " << i + 1;
            tabsWritten += static_cast<int>(std::count(all.begin(), all.end(), '\t'));
        }
        EXPECT_GT(tabsWritten, 100) << w;
    }
}

class WhitespaceTest : public HiddenViewTest {};

// Line numbers in the rows count from 0. A selection that ends at column 0 still takes in that
// line: with 1, 2, 0 both "1 " and "2 " are trimmed, while "0 " and "3 " keep their blank. Joining
// lines also swallows empty lines and the blanks around a break; the break after the last selected
// line stays. Squeeze keeps indentation and lines of blanks.
TEST_F(WhitespaceTest, EveryCommandOnTheSelectedLinesOrTheDocument) {
    struct Case {
        const char* name;
        int id;
        const char* text;
        int64_t firstLine;  // -1: nothing selected
        int64_t lastLine;
        int64_t lastColumn;  // -1: the end of the last line
        const char* result;
    } cases[] = {
        {"trim trailing, all lines", cmd::BlankTrimTrailing, "a \t\n  \nb\t\n c  ", -1, 0, 0, "a\n\nb\n c"},
        {"trim trailing, lines 2 to 3", cmd::BlankTrimTrailing, "0 \n1 \n2 \n3 \n4 \n5 ", 2, 3, -1,
         "0 \n1 \n2\n3\n4 \n5 "},
        {"trim trailing, to column 0", cmd::BlankTrimTrailing, "0 \n1 \n2 \n3 ", 1, 2, 0, "0 \n1\n2\n3 "},
        {"trim leading", cmd::BlankTrimLeading, " \ta \n\t\n  b", -1, 0, 0, "a \n\nb"},
        {"trim both", cmd::BlankTrimBoth, " \ta \t\n \n b ", -1, 0, 0, "a\n\nb"},
        {"line breaks to spaces", cmd::BlankEolToSpace, "a \n  b\n\nc\n", -1, 0, 0, "a b c"},
        {"line breaks of the selected lines", cmd::BlankEolToSpace, "x\na\n\tb\ny", 1, 2, -1, "x\na b\ny"},
        {"tabs to spaces", cmd::BlankTabToSpace, "\ta\tb\n", -1, 0, 0, "    a   b\n"},
        {"leading spaces to tabs", cmd::BlankSpaceToTabLeading, "      a  b\n", -1, 0, 0, "\t  a  b\n"},
        {"all spaces to tabs", cmd::BlankSpaceToTabAll, "ab      c\n", -1, 0, 0, "ab\t\tc\n"},
        {"squeeze", cmd::BlankSqueeze, "    a   \tb  \n   \nc", -1, 0, 0, "    a b \n   \nc"},
    };
    // Set once for all rows; "\ta\tb" becomes four blanks, a, three blanks, b only at this width.
    view.Call(SCI_SETTABWIDTH, 4);
    for (const Case& c : cases) {
        SetText(view, c.text);
        // Rows with -1 keep the selection that SetText left, and their lastLine and lastColumn are
        // not read.
        if (c.firstLine >= 0) {
            const int64_t end = c.lastColumn < 0 ? LineEnd(view, c.lastLine) : LineStart(view, c.lastLine) + c.lastColumn;
            view.SetSel(LineStart(view, c.firstLine), end);
        }
        text::WhitespaceOp(view, c.id);
        EXPECT_EQ(TextOf(view), c.result) << c.name;
        // One undo must bring back the whole text, so a command has to group its edits of several
        // lines into a single step.
        view.Call(SCI_UNDO);
        EXPECT_EQ(TextOf(view), c.text) << c.name;
        // This also needs SetText to leave no undo step behind, or the count would not be back at
        // zero.
        EXPECT_EQ(view.Call(SCI_CANUNDO), 0) << c.name;
    }
}

TEST_F(WhitespaceTest, AtTabWidthOneEveryColumnIsAStop) {
    view.Call(SCI_SETTABWIDTH, 1);
    SetText(view, "a\t\tb\n");
    text::WhitespaceOp(view, cmd::BlankTabToSpace);
    EXPECT_EQ(TextOf(view), "a  b\n");
    // Indentation has no rule for single blanks: at width 1 each leading blank becomes a tab,
    // while the blanks between a and b stay.
    SetText(view, "  a  b\n");
    text::WhitespaceOp(view, cmd::BlankSpaceToTabLeading);
    EXPECT_EQ(TextOf(view), "\t\ta  b\n");
}

TEST_F(WhitespaceTest, CleanOrReadOnlyTextIsLeftAlone) {
    // The loop needs the command ids to be consecutive, with trim trailing first and squeeze last.
    for (int id = cmd::BlankTrimTrailing; id <= cmd::BlankSqueeze; ++id) {
        SetText(view, "a\tb c\nd\n");
        // Scintilla refuses changes to a read-only document, so the text goes in before the flag
        // is set, and the flag is cleared again before the next pass.
        view.Call(SCI_SETREADONLY, 1);
        text::WhitespaceOp(view, id);
        EXPECT_EQ(TextOf(view), "a\tb c\nd\n") << id;
        view.Call(SCI_SETREADONLY, 0);
    }
    // Nothing to trim: no undo step, the caret stays.
    SetText(view, "clean\nlines\n");
    // The caret stands inside "clean", so a command that rewrote the text with equal text could be
    // noticed by a moved caret as well as by an undo step.
    view.SetSel(3, 3);
    text::TrimTrailing(view, true);
    text::WhitespaceOp(view, cmd::BlankTrimBoth);
    EXPECT_EQ(view.Call(SCI_CANUNDO), 0);
    EXPECT_EQ(Selection(view), Sel(3, 3));
}

}  // namespace
