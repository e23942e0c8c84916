// Markdown tables: splitting rows and reading delimiter rows, Format Table on before-and-after
// texts (each one undo step, nothing to undo when nothing changes), and Tab and Shift+Tab walking
// the cells. In the tables here "@" is the caret and "{" "}" the anchor and caret of a selection,
// so that the pipes stay pipes.
#include "markdown/TableFormat.h"

#include <cstdio>
#include <string>
#include <vector>

#include "markdown/MdEditTestSupport.h"

namespace {

// The table texts written with "@", "{" and "}" as the marked texts of support/MarkedText.h.
std::string Marked(std::string_view table) {
    // A pipe or bracket in the table is escaped and a mark becomes the marked-text sign, so "| a@
    // |" turns into "\| a| \|". Without the backslash the table's own pipes would be read as
    // carets.
    std::string out;
    for (char c : table) {
        if (c == '|' || c == '[' || c == ']') out += '\\', out += c;
        else if (c == '@') out += '|';
        else if (c == '{') out += '[';
        else if (c == '}') out += ']';
        else out += c;
    }
    return out;
}

// Shows a split row as one string, each cell's text in brackets, so that a whole row is compared
// in one expectation and an empty cell still shows as "[]".
std::string Cells(std::string_view line, int64_t from = 0) {
    std::string out;
    // The content offsets count from the start of the line, not from `from`, so they index the
    // whole line directly.
    for (const mdedit::TableCell& cell : mdedit::SplitRow(line, from))
        out += "[" + std::string(line.substr(cell.contentStart, cell.contentEnd - cell.contentStart)) + "]";
    return out;
}

TEST(MdTableRows, SplitRowAndDelimiterRows) {
    struct Case {
        const char* line;
        const char* cells;
    } cases[] = {
        {"| a | b |", "[a][b]"},
        {"a | b", "[a][b]"},
        {"| a | b", "[a][b]"},
        {"a | b |  \t", "[a][b]"},
        {"no pipes", "[no pipes]"},
        {"|", "[]"},
        {"||", "[]"},
        {"| |  |", "[][]"},
        {"| a \\| b | c |", "[a \\| b][c]"},
        {"| `x | y` | z |", "[`x][y`][z]"},
        {"\\|a|", "[\\|a]"},
        {"| 漢字 | é |", "[漢字][é]"},
    };
    // The cases pin down the ends of a row: outer pipes may be missing on either side, blanks
    // after the last pipe make no cell, and both "|" and "||" still give one empty cell. An
    // escaped pipe stays in its cell with its backslash, while one between backticks splits.
    for (const Case& c : cases) EXPECT_EQ(Cells(c.line), c.cells) << c.line;

    // Offsets: the cells of "> | a |  |" read from after the quote marker; an empty cell's content
    // sits one byte after its pipe.
    const std::string quoted = "> | a |  |";
    // In "> | a |  |" the pipes are at 2, 6 and 9. The first cell therefore spans 3 to 6 with its
    // letter at 4 to 5, and the second spans 7 to 9 with an empty content at 8.
    const std::vector<mdedit::TableCell> cells = mdedit::SplitRow(quoted, 2);
    // An assertion rather than an expectation, because the next lines index both cells.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (mdedit::TableCell{3, 6, 4, 5}));
    EXPECT_EQ(cells[1], (mdedit::TableCell{7, 9, 8, 8}));

    // A cell of a delimiter row needs at least one dash, in one unbroken run, with a colon allowed
    // at either end. One bad or empty cell refuses the whole row, and the alignments are then
    // expected to be empty.
    struct DelimiterCase {
        const char* line;
        bool delimiter;
        std::vector<mdedit::CellAlign> alignments;
    } delimiters[] = {
        {"| --- | :-- | --: | :-: |", true,
         {mdedit::kAlignNone, mdedit::kAlignLeft, mdedit::kAlignRight, mdedit::kAlignCenter}},
        {"-|-", true, {mdedit::kAlignNone, mdedit::kAlignNone}},
        {"| : |", false, {}},
        {"| :: |", false, {}},
        {"| --- | |", false, {}},
        {"| -x- |", false, {}},
        {"| - - |", false, {}},
        {"|:-", true, {mdedit::kAlignLeft}},
    };
    for (const DelimiterCase& c : delimiters) {
        // Made afresh for each row, so that alignments left by an accepted row can't show up in
        // the check of a refused one.
        std::vector<mdedit::CellAlign> alignments;
        EXPECT_EQ(mdedit::IsDelimiterRow(c.line, mdedit::SplitRow(c.line, 0), &alignments), c.delimiter) << c.line;
        EXPECT_EQ(alignments, c.alignments) << c.line;
    }
}

// Adds nothing to the base fixture; it gives the window tests below a suite name of their own.
class MdTableWindow : public texttest::TextWindowTest {};

TEST_F(MdTableWindow, FormatTableLinesUpColumns) {
    // Columns take the width of their widest cell but at least three, the room of "---". Width is
    // counted in screen columns: four wide characters take eight dashes, and a letter with a
    // combining accent counts as one. In the centring case "x" has five spare columns in a width
    // of six, split two left and three right, besides the one blank of padding on each side.
    std::vector<mdedittest::EditCase> cases = {
        {"short and long rows", "| a | b |\n|-|-|\n| 1 | 2 | 3 |\n| x@ |",
         "| a   | b   |     |\n| --- | --- | --- |\n| 1   | 2   | 3   |\n| x@   |     |     |"},
        {"no outer pipes, alignments", "Name|Qty|Note\n:-|-:|:-:\napple|10|ok@",
         "| Name  | Qty | Note |\n| :---- | --: | :--: |\n| apple |  10 |  ok@  |"},
        {"odd centring room puts the extra space right", "|x|\n|:-:|\n|abcdef|\n|ab@|",
         "|   x    |\n| :----: |\n| abcdef |\n|   ab@   |"},
        {"escaped pipes stay in their cell", "| a \\| b | c |\n| - | - |\n| @ | |",
         "| a \\| b | c   |\n| ------ | --- |\n| @       |     |"},
        {"a pipe in a code span splits the cell", "| `x | y` |\n|--|--|@",
         "| `x  | y`  |\n| --- | --@- |"},
        {"header and delimiter only; pipes above stay", "a|b\nh|i@\n-|-",
         "a|b\n| h   | i@   |\n| --- | --- |"},
        {"a quoted table keeps its prefixes; another depth is not part of it",
         "> > x\n> | a | b |\n>  |-|-|\n>   | c@ | d |\n> > | e |",
         "> > x\n> | a   | b   |\n>  | --- | --- |\n>   | c@   | d   |\n> > | e |"},
        {"indented rows keep their indentation", "  | a |\n  | - |\n  | bb@ |",
         "  | a   |\n  | --- |\n  | bb@  |"},
        {"wide and combining characters", "| 漢字漢字 | e\xcc\x81 |\n|-|-|\n| x@ | y |",
         "| 漢字漢字 | e\xcc\x81   |\n| -------- | --- |\n| x@        | y   |"},
        {"caret past the cell's text ends at its end", "| abc   @ |\n| - |",
         "| abc@ |\n| --- |"},
        {"caret before the cell's text", "|@   abcd |\n| - |", "| @abcd |\n| ---- |"},
        {"CR LF rows", "|a|\r\n|-|\r\n|b@|", "| a   |\r\n| --- |\r\n| b@   |", SC_EOL_CRLF},
    };
    // Both texts are rewritten in place, which is why the list is not const.
    for (mdedittest::EditCase& c : cases) c.before = Marked(c.before), c.after = Marked(c.after);
    mdedittest::RunEditTable(View(), cases, [&](const mdedittest::EditCase&) { mdedit::FormatTable(frame, View()); });
}

TEST_F(MdTableWindow, FormatTableWithoutChangeOrTable) {
    struct Case {
        const char* name;
        const char* text;
        bool table;
    } cases[] = {
        {"already formatted", "| a   |  b  |\n| --- | :-: |\n| c@   |  d  |", true},
        {"no delimiter row", "| a | b |\n| c@ | d |", false},
        {"a delimiter row alone", "| -@- |", false},
        {"caret on a line without pipes", "text@\n| a |\n| - |", false},
        {"the header is below the caret", "| x@ |\n| a |\n| - |", false},
        {"indented code", "    | a |\n    | -@ |", false},
        {"fenced code", "```\n| a |\n| - |@\n```", false},
    };
    // The cases share one window and frame, so each pass sets up again what it is going to check.
    for (const Case& c : cases) {
        testsupport::SetMarked(View(), Marked(c.text), SC_EOL_LF);
        // A notice left by the case before would otherwise be taken for this one's.
        frame->noticeText.clear();
        // Read back from the view, since the case's own text still carries the caret mark.
        const std::string before = texttest::TextOf(View());
        mdedit::FormatTable(frame, View());
        EXPECT_EQ(texttest::TextOf(View()), before) << c.name;
        // An unchanged text alone would not show a replacement by the same text; that would still
        // leave something to undo.
        EXPECT_FALSE(View().Call(SCI_CANUNDO)) << c.name << ": left an undo step";
        // The notice goes through Tr on both sides, so the check holds in whatever language the
        // texts are shown.
        EXPECT_EQ(ToUtf8(frame->noticeText), c.table ? "" : ToUtf8(Tr(L"The caret is not in a table."))) << c.name;
    }
}

TEST_F(MdTableWindow, TabWalksTheCells) {
    // Built on EditCase so that the shared runner can read the texts while the action below also
    // gets the direction.
    struct Case : mdedittest::EditCase {
        bool backwards = false;
    };
    auto make = [](const char* name, const char* before, const char* after, bool backwards) {
        Case c;
        c.name = name, c.before = Marked(before), c.after = Marked(after), c.backwards = backwards;
        // The line end mode follows from the text: one "\r" in it makes the document CR LF,
        // otherwise the default of EditCase stands.
        if (c.before.find('\r') != std::string::npos) c.eolMode = SC_EOL_CRLF;
        return c;
    };
    const std::vector<Case> cases = {
        make("next cell", "| a@ | b |\n| - | - |", "| a   | {b}   |\n| --- | --- |", false),
        make("header's last cell to the first body row", "| a | b@ |\n| - | - |\n| c | d |",
             "| a   | b   |\n| --- | --- |\n| {c}   | d   |", false),
        make("delimiter row to the first body row", "| a |\n| -@ |\n| c |", "| a   |\n| --- |\n| {c}   |", false),
        make("last cell adds an empty row", "| a | b |\n| - | - |\n| c | d@ |",
             "| a   | b   |\n| --- | --- |\n| c   | d   |\n| @    |     |", false),
        make("header only: a first body row", "> | a@ |\n> | - |", "> | a   |\n> | --- |\n> | @    |", false),
        make("the added row takes the document's line end", "|a|\r\n|-|\r\n|b@|",
             "| a   |\r\n| --- |\r\n| b   |\r\n| @    |", false),
        make("a selection counts from its start", "| a | {bc} |\n| - | - |\n| x | y |",
             "| a   | bc  |\n| --- | --- |\n| {x}   | y   |", false),
        make("Shift+Tab in the header's first cell selects it", "| @ab | c |\n|-|-|",
             "| {ab}  | c   |\n| --- | --- |", true),
        make("Shift+Tab to the previous cell", "| a | b | c@ |\n|-|-|-|", "| a   | {b}   | c   |\n| --- | --- | --- |",
             true),
        make("Shift+Tab from the first body row to the header", "| a | b |\n|-|-|\n| @c | d |",
             "| a   | {b}   |\n| --- | --- |\n| c   | d   |", true),
        make("Shift+Tab on the delimiter row", "| a | b |\n|-@|-|", "| a   | {b}   |\n| --- | --- |", true),
        make("Shift+Tab to the row above", "| a |\n|-|\n| b |\n| @c |", "| a   |\n| --- |\n| {b}   |\n| c   |", true),
    };
    mdedittest::RunEditTable(View(), cases, [&](const Case& c) {
        mdedit::MdTable table;
        // The start of the selection picks the row, whichever end the caret is on.
        const int64_t line = mdedit::LineOf(View(), View().Call(SCI_GETSELECTIONSTART));
        // A failed assertion leaves this lambda alone, before TableTab could be given a table that
        // was not found.
        ASSERT_TRUE(mdedit::FindTable(View(), line, table)) << c.name;
        mdedit::TableTab(View(), table, c.backwards);
    });
}

// However many rows a big table has, Format Table and Tab change it in one replacement: the editor's
// change handling runs once for the text taken out and once for the text put in (a row added after the
// last one is one insertion), and one undo step gives the table back.
TEST_F(MdTableWindow, BigTablesChangeInOneReplacement) {
    // The literal row numbers in the cases below, 15000 and 29999, are kRows / 2 and kRows - 1; a
    // change here has to change them too.
    constexpr int kRows = 30000;
    // A table of numbered rows, formatted or not; at row `marked` the cells are written as given.
    auto table = [&](bool formatted, int marked, std::string_view numberCell, std::string_view xCell) {
        // The numbers are five digits wide, hence five dashes, and the "x" column gets the least
        // width of three.
        std::string text = formatted ? "| a     | b   |\n| ----- | --- |\n" : "|a|b|\n|-|-|\n";
        for (int i = 0; i < kRows; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%05d", i);
            const std::string n = i == marked ? std::string(numberCell) : std::string(number);
            const std::string x = i == marked ? std::string(xCell) : "x";
            text += formatted ? "| " + n + " | " + x + "   |\n" : "|" + n + "|" + x + "|\n";
        }
        // Drops the last line end, so that the table's last row is also the document's last line.
        text.pop_back();
        // The marks are converted once the text is whole, so the cells passed in may carry "@" or
        // braces. With `marked` at -1 no row matches and no mark is set.
        return Marked(text);
    };
    const int middle = kRows / 2;
    struct Case {
        const char* name;
        std::string before, after;
        bool tab;
        // Two for a replacement, one deletion and one insertion. The last case starts from a
        // formatted table, so adding the row is a lone insertion.
        int64_t changes;  // insertions and deletions
    };
    const Case cases[] = {
        {"Format Table", table(false, middle, "15000", "x@"), table(true, middle, "15000", "x@"), false, 2},
        {"Tab in a cell", table(false, middle, "1@5000", "x"), table(true, middle, "15000", "{x}"), true, 2},
        {"Tab in the last cell adds a row", table(true, kRows - 1, "29999", "x@"),
         table(true, -1, "", "") + Marked("\n| @      |     |"), true, 1},
    };
    for (const Case& c : cases) {
        testsupport::SetMarked(View(), c.before, SC_EOL_LF);
        Document* doc = frame->ActiveDoc();
        // The changes are counted on the document, so it must be the one this view edits.
        ASSERT_EQ(View().doc, doc);
        // Taken after the text is set, because setting it changes the document as well.
        const int64_t changesBefore = doc->changeCount;
        if (c.tab) {
            mdedit::MdTable found;
            ASSERT_TRUE(mdedit::FindTable(View(), mdedit::LineOf(View(), View().Call(SCI_GETSELECTIONSTART)), found));
            mdedit::TableTab(View(), found, false);
        } else {
            mdedit::FormatTable(frame, View());
        }
        EXPECT_EQ(doc->changeCount - changesBefore, c.changes) << c.name;
        EXPECT_EQ(testsupport::ReadMarked(View()), c.after) << c.name;
        View().Call(SCI_UNDO);
        // Compares the plain text without the marks; where the caret stands after the undo is not
        // checked.
        EXPECT_EQ(texttest::TextOf(View()), testsupport::ParseMarked(c.before).text) << c.name << ": after one undo";
        EXPECT_FALSE(View().Call(SCI_CANUNDO)) << c.name << ": more than one undo step";
    }
}

}  // namespace
