// The line sorts and line-list commands: their orders and removals on line lists, the references of
// sort, tac, uniq and awk on a generated file, and the commands on a hidden editing control; and
// every id of the sort, case and whitespace rows run by the text commands on a window's view.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/LineLists.h"

#include <algorithm>
#include <clocale>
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
using Lines = std::vector<std::string>;

// One table row for ExpectSorts: the input lines, the id of the sort to run on them and the order
// that must come out. The name appears only in the failure message.
struct SortCase {
    const char* name;
    int id;
    Lines lines;
    Lines sorted;
};

// SortLines works in place and the row is const, so the sort runs on a copy. The check is an
// EXPECT, so a wrong order is recorded and the remaining rows of the table still run.
void ExpectSorts(const SortCase& c) {
    Lines lines = c.lines;
    text::SortLines(lines, c.id);
    EXPECT_EQ(lines, c.sorted) << c.name;
}

// Ties decide most of these rows. Descending is not the ascending result reversed: a, B, A, b
// without case sorts to B, b, a, A, where each equal pair keeps its input order, while a reversal
// would give b, B, A, a. The ordinal rows compare code units, so B (0x42) precedes a (0x61).
TEST(SortLines, OrdinalCaseIgnoringAndLengthOrdersAreStable) {
    const SortCase cases[] = {
        {"B before a by code unit", cmd::LineSortAsc, {"a", "B"}, {"B", "a"}},
        {"a before B ignoring case", cmd::LineSortAscCI, {"B", "a"}, {"a", "B"}},
        {"a and A keep their order", cmd::LineSortAscCI, {"b", "a", "A", "a"}, {"a", "A", "a", "b"}},
        {"A and a keep their order", cmd::LineSortAscCI, {"A", "b", "a"}, {"A", "a", "b"}},
        {"descending", cmd::LineSortDesc, {"a", "B", "c"}, {"c", "a", "B"}},
        {"descending keeps equal lines in order", cmd::LineSortDescCI, {"a", "B", "A", "b"}, {"B", "b", "a", "A"}},
        {"a prefix goes first", cmd::LineSortAsc, {"ab", "a", ""}, {"", "a", "ab"}},
        // U+FF01 is above the surrogates in code points, below them in UTF-16.
        {"UTF-16 units, not code points", cmd::LineSortAsc, {"\xEF\xBC\x81", "\xF0\x9F\x98\x80"},
         {"\xF0\x9F\x98\x80", "\xEF\xBC\x81"}},
        {"non-ASCII letters fold too", cmd::LineSortAscCI, {"\xC3\x89z", "\xC3\xA9" "a"},
         {"\xC3\xA9" "a", "\xC3\x89z"}},
        {"an emoji is two units", cmd::LineSortLength, {"\xF0\x9F\x98\x80", "a", "bb"},
         {"a", "\xF0\x9F\x98\x80", "bb"}},
        {"an emoji keeps its place among two-letter lines", cmd::LineSortLength,
         {"bb", "\xF0\x9F\x98\x80", "cc", "a"}, {"a", "bb", "\xF0\x9F\x98\x80", "cc"}},
        {"an accented letter is one unit", cmd::LineSortLength, {"ab", "\xC3\xA9"}, {"\xC3\xA9", "ab"}},
        {"no lines", cmd::LineSortAsc, {}, {}},
    };
    for (const SortCase& c : cases) ExpectSorts(c);
}

// A line counts as a number by what it starts with, so "12 apples" sorts as 12 and "1,7" as 1,
// ahead of 1.2. Overflow and underflow differ: 1e999 is treated as a word, while 1e-999 still
// ranks as a number below 5. Lines without a number come last in both directions and keep their
// input order even when descending.
TEST(SortLines, NumbersFirstByValueThenTheRestInTheirOrder) {
    // Hexadecimal counts by value: 0x10 is 16 and lands between 15 and +20, and 0x2 ties with "2
    // b" and "2.0 a", so those three stay in input order.
    const SortCase cases[] = {
        {"ascending", cmd::LineSortNumAsc, {"10", "x", "9", "", "-1.5e1"}, {"-1.5e1", "9", "10", "x", ""}},
        {"descending keeps non-numbers last", cmd::LineSortNumDesc, {"10", "x", "9", "", "-1.5e1"},
         {"10", "9", "-1.5e1", "x", ""}},
        {"infinity, overflow and NaN are no numbers", cmd::LineSortNumAsc, {"inf", "1e999", "nan", "3", "-infinity"},
         {"3", "inf", "1e999", "nan", "-infinity"}},
        {"leading spaces and tabs, hexadecimal", cmd::LineSortNumAsc, {"0x10", "  7", "\t+20", "15"},
         {"  7", "15", "0x10", "\t+20"}},
        {"the number before the words", cmd::LineSortNumAsc, {"12 apples", "5 pears", "1e-999"},
         {"1e-999", "5 pears", "12 apples"}},
        {"equal values keep their order", cmd::LineSortNumDesc, {"2 b", "1", "2.0 a", "0x2"},
         {"2 b", "2.0 a", "0x2", "1"}},
        {"a full stop is the decimal point", cmd::LineSortNumAsc, {"1.5", "1,7", "1.2"}, {"1,7", "1.2", "1.5"}},
    };
    for (const SortCase& c : cases) ExpectSorts(c);
}

// A script may set the C library's locale; the numeric sorts still read the full stop as the
// decimal point and the comma as no part of a number.
TEST(SortLines, NumbersReadTheSameUnderAnotherCLocale) {
    // The C locale belongs to the whole process, so the destructor puts "C" back for the tests
    // that run later. It also runs when the assertion below leaves the test early.
    struct NumericLocale {
        NumericLocale() { setlocale(LC_NUMERIC, "German"); }
        ~NumericLocale() { setlocale(LC_NUMERIC, "C"); }
    } german;
    // setlocale changes nothing when the named locale is not available. Without this check the
    // test would then pass under the full stop it is meant to replace.
    ASSERT_STREQ(localeconv()->decimal_point, ",");
    double value = 0;
    EXPECT_TRUE(text::LineNumber("1.5", value));
    EXPECT_EQ(value, 1.5);
    // The comma ends the number, so "2,5" is still accepted and gives 2. A parser that followed
    // the locale would give 2.5.
    EXPECT_TRUE(text::LineNumber("2,5", value));
    EXPECT_EQ(value, 2.0);
}

// Both duplicate removals keep the first of equal lines and the order of the rest. They differ in
// reach: b, a, b, a shrinks to b, a when the whole list is compared, but stays as it is when only
// neighbours are.
TEST(LineLists, ReverseAndRemovals) {
    struct Case {
        const char* name;
        // A plain function pointer takes the one-argument functions directly. RemoveEmptyLines
        // also needs a command id, so its rows wrap it in lambdas, which must capture nothing to
        // convert to this type.
        void (*run)(Lines&);
        Lines lines;
        Lines result;
    } cases[] = {
        {"reverse", text::ReverseLines, {"1", "2", "", "3"}, {"3", "", "2", "1"}},
        {"duplicates: b a b a", text::RemoveDuplicateLines, {"b", "a", "b", "a"}, {"b", "a"}},
        {"duplicates: case and spaces count", text::RemoveDuplicateLines, {"a", "A", "a ", "a", "", ""},
         {"a", "A", "a ", ""}},
        {"consecutive: b a b a", text::RemoveConsecutiveDuplicateLines, {"b", "a", "b", "a"}, {"b", "a", "b", "a"}},
        {"consecutive runs", text::RemoveConsecutiveDuplicateLines, {"a", "a", "b", "a", "a", "a"}, {"a", "b", "a"}},
        {"empty", [](Lines& l) { text::RemoveEmptyLines(l, cmd::LineRemoveEmpty); },
         {"", "   \t", "x", ""}, {"   \t", "x"}},
        // Vertical tabs, form feeds and no-break spaces are not blank.
        {"blank", [](Lines& l) { text::RemoveEmptyLines(l, cmd::LineRemoveBlank); },
         {"", "   \t", "x", "\v", "\f", "\xC2\xA0", " y "}, {"x", "\v", "\f", "\xC2\xA0", " y "}},
    };
    for (const Case& c : cases) {
        Lines lines = c.lines;
        c.run(lines);
        EXPECT_EQ(lines, c.result) << c.name;
    }
}

TEST(LineLists, ShuffleMakesAFreshOrderOfTheSameLines) {
    Lines lines;
    for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i % 50));
    Lines first = lines;
    Lines second = lines;
    text::ShuffleLines(first);
    text::ShuffleLines(second);
    // Each run has its own seed: two runs agree with a chance of about 1 in 10^79.
    EXPECT_NE(first, second);
    // This has to come before the sorting below, which puts both lists into the same order.
    EXPECT_NE(first, lines);
    std::sort(first.begin(), first.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(first, lines);

    // With a single line there is no other order to produce, so the list must come back as it was.
    Lines one = {"only"};
    text::ShuffleLines(one);
    EXPECT_EQ(one, Lines{"only"});
}

// ---- The references of the build machine's tools ----

Lines FixtureLines(const wchar_t* name) {
    std::string bytes;
    // ASSERT_TRUE returns from a void function only and cannot be used here. A file that cannot be
    // read is recorded as a failure and the function still returns a list, so callers must not
    // count on its contents.
    EXPECT_TRUE(ReadWholeFile(testsupport::TestBinFolder() + L"\\fixtures\\linecommands\\" + name, bytes)) << name;
    return text::SplitLines(bytes);
}

// Each row runs one operation on a fresh copy of the same input and compares the lines with the
// reference file named in the row.
TEST(LineLists, AgreeWithSortTacUniqAndAwk) {
    struct Case {
        const wchar_t* file;
        void (*run)(Lines&);
    } cases[] = {
        {L"sort_asc.txt", [](Lines& l) { text::SortLines(l, cmd::LineSortAsc); }},
        {L"sort_desc.txt", [](Lines& l) { text::SortLines(l, cmd::LineSortDesc); }},
        {L"sort_asc_ci.txt", [](Lines& l) { text::SortLines(l, cmd::LineSortAscCI); }},
        {L"sort_desc_ci.txt", [](Lines& l) { text::SortLines(l, cmd::LineSortDescCI); }},
        {L"sort_length.txt", [](Lines& l) { text::SortLines(l, cmd::LineSortLength); }},
        {L"reverse.txt", text::ReverseLines},
        {L"remove_duplicates.txt", text::RemoveDuplicateLines},
        {L"remove_consecutive_duplicates.txt", text::RemoveConsecutiveDuplicateLines},
        {L"remove_empty.txt", [](Lines& l) { text::RemoveEmptyLines(l, cmd::LineRemoveEmpty); }},
        {L"remove_blank.txt", [](Lines& l) { text::RemoveEmptyLines(l, cmd::LineRemoveBlank); }},
    };
    const Lines input = FixtureLines(L"lists_input.txt");
    // Stops the test when the input was not read whole. Otherwise each row would go on to report
    // differences that have nothing to do with the operation it runs.
    ASSERT_EQ(input.size(), 600u);
    for (const Case& c : cases) {
        Lines lines = input;
        c.run(lines);
        const Lines expected = FixtureLines(c.file);
        EXPECT_EQ(lines.size(), expected.size()) << c.file;
        // The sizes may differ, which the check above has already recorded, so the loop ends with
        // the shorter list to keep both indexes in range.
        for (size_t i = 0; i < std::min(lines.size(), expected.size()); ++i) {
            if (lines[i] == expected[i]) continue;
            // Only the first difference is reported, counted from 1 as editors do; one displaced
            // line could otherwise produce hundreds of failures.
            ADD_FAILURE() << c.file << ": first difference at line " << i + 1;
            break;
        }
    }
}

// ---- The commands on a view ----

class LineListCommandTest : public HiddenViewTest {
protected:
    // Null goes in where the window tests pass their frame, so the commands run here have to
    // manage with the view and the id alone.
    void Run(int id) { text::LineListCommand(nullptr, view, id); }
};

// The break after the last line is not an empty line to be sorted: "b\nc\na\n" becomes "a\nb\nc\n"
// with nothing moved to the top. Text without a final break stays without one.
TEST_F(LineListCommandTest, TheSelectedLinesOrTheWholeDocumentWithOneFinalBreak) {
    struct Case {
        const char* name;
        int id;
        const char* text;
        int eolMode;
        int64_t firstLine;  // -1: nothing selected
        int64_t lastLine;
        const char* result;
    } cases[] = {
        {"no empty line sorted to the top", cmd::LineSortAsc, "b\nc\na\n", SC_EOL_LF, -1, 0, "a\nb\nc\n"},
        {"no final break added", cmd::LineSortDesc, "a\nc\nb", SC_EOL_LF, -1, 0, "c\nb\na"},
        {"the document's breaks", cmd::LineSortNumAsc, "3\r\n1\r\n2\r\n", SC_EOL_CRLF, -1, 0, "1\r\n2\r\n3\r\n"},
        {"lines 1 to 3 of 5", cmd::LineReverse, "0\n1\n2\n3\n4\n", SC_EOL_LF, 1, 3, "0\n3\n2\n1\n4\n"},
        {"blank lines of the selection", cmd::LineRemoveBlank, "\nx\n \t\ny\n\n", SC_EOL_LF, 1, 3, "\nx\ny\n\n"},
        {"all blank lines", cmd::LineRemoveBlank, "\n \n\t\n", SC_EOL_LF, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SetText(view, c.text, c.eolMode);
        // Line numbers start at 0, so 1 to 3 leaves the first and last of five lines outside. In
        // the blank-line row only the middle line " \t" is removed, and the empty lines around the
        // selection survive.
        if (c.firstLine >= 0) view.SetSel(LineStart(view, c.firstLine), LineEnd(view, c.lastLine));
        Run(c.id);
        EXPECT_EQ(TextOf(view), c.result) << c.name;
        // A single undo must bring back the original text, so the command has to make its whole
        // change as one undo step.
        view.Call(SCI_UNDO);
        EXPECT_EQ(TextOf(view), c.text) << c.name;
    }
}

TEST_F(LineListCommandTest, UnchangedLinesLeaveNoUndoStepAndTheCaretInPlace) {
    const int ids[] = {cmd::LineSortAsc,       cmd::LineSortDesc,           cmd::LineSortAscCI,
                       cmd::LineSortDescCI,    cmd::LineSortNumAsc,         cmd::LineSortNumDesc,
                       cmd::LineSortLength,    cmd::LineRemoveDuplicates,   cmd::LineRemoveConsecutiveDuplicates,
                       cmd::LineRemoveEmpty,   cmd::LineRemoveBlank};
    for (const int id : ids) {
        // Equal lines: every sort keeps them where they are, and nothing is there to remove.
        SetText(view, "same\nsame\n");
        // Equal lines would give these two commands something to remove, so they get text with
        // different lines instead.
        if (id == cmd::LineRemoveDuplicates || id == cmd::LineRemoveConsecutiveDuplicates)
            SetText(view, "one\ntwo\n");
        // Position 2 lies inside the first line, so a command that rewrote the text and left the
        // caret at the start or the end would be noticed.
        view.SetSel(2, 2);
        Run(id);
        EXPECT_EQ(view.Call(SCI_CANUNDO), 0) << id;
        EXPECT_EQ(view.Call(SCI_GETMODIFY), 0) << id;
        EXPECT_EQ(Selection(view), Sel(2, 2)) << id;
    }
    // A read-only document is left alone.
    SetText(view, "b\na\n");
    // Sorting would turn this text into "a\nb\n", so finding it unchanged shows that the command
    // had no effect.
    view.Call(SCI_SETREADONLY, 1);
    Run(cmd::LineSortAsc);
    EXPECT_EQ(TextOf(view), "b\na\n");
}

// Each id of the rows reaches its own command through the text commands of a window.
class LineCommandRowsTest : public TextWindowTest {};

// Many inputs are chosen to tell neighbouring commands apart. The line holding one space survives
// LineRemoveEmpty but not LineRemoveBlank, and a, a, b, a keeps its last a only when consecutive
// duplicates are removed.
TEST_F(LineCommandRowsTest, EveryIdRunsItsOwnCommand) {
    struct Case {
        int id;
        const char* text;
        const char* result;
    } cases[] = {
        {cmd::LineSortAsc, "b\nB\na\n", "B\na\nb\n"},
        {cmd::LineSortDesc, "b\nB\na\n", "b\na\nB\n"},
        {cmd::LineSortAscCI, "b\nB\na\n", "a\nb\nB\n"},
        {cmd::LineSortDescCI, "a\nb\nB\n", "b\nB\na\n"},
        {cmd::LineSortNumAsc, "x\n10\n9\n", "9\n10\nx\n"},
        {cmd::LineSortNumDesc, "x\n9\n10\n", "10\n9\nx\n"},
        {cmd::LineSortLength, "ccc\na\nbb\n", "a\nbb\nccc\n"},
        {cmd::LineReverse, "1\n2\n3\n", "3\n2\n1\n"},
        {cmd::LineRemoveDuplicates, "b\na\nb\na\n", "b\na\n"},
        {cmd::LineRemoveConsecutiveDuplicates, "a\na\nb\na\n", "a\nb\na\n"},
        {cmd::LineRemoveEmpty, "a\n\n \nb\n", "a\n \nb\n"},
        {cmd::LineRemoveBlank, "a\n\n \nb\n", "a\nb\n"},
        {cmd::CaseUpper, "ab Cd", "AB CD"},
        {cmd::CaseLower, "ab Cd", "ab cd"},
        {cmd::CaseTitle, "ab cD. ef", "Ab Cd. Ef"},
        {cmd::CaseSentence, "ab cD. ef", "Ab cd. Ef"},
        {cmd::CaseInvert, "ab Cd", "AB cD"},
        {cmd::BlankTrimTrailing, " a \n b \n", " a\n b\n"},
        {cmd::BlankTrimLeading, " a \n b \n", "a \nb \n"},
        {cmd::BlankTrimBoth, " a \n b \n", "a\nb\n"},
        {cmd::BlankEolToSpace, "a\n b\n", "a b"},
        {cmd::BlankTabToSpace, "\ta\n", "    a\n"},
        {cmd::BlankSpaceToTabLeading, "    a    b\n", "\ta    b\n"},
        {cmd::BlankSpaceToTabAll, "    a   b\n", "\ta\tb\n"},
        {cmd::BlankSqueeze, " a  b\n", " a b\n"},
    };
    // The tab rows depend on this width. In "    a   b" the letter a stands at column 4 and the
    // three spaces after it reach column 8, a tab stop, so they become one tab.
    View().Call(SCI_SETTABWIDTH, 4);
    for (const Case& c : cases) {
        SetText(View(), c.text);
        // The case rows are run on a selection of the whole text, the others without one. The
        // range test needs the case ids to be consecutive, from CaseUpper to CaseRandom; an id
        // placed outside it would run with nothing selected.
        if (c.id >= cmd::CaseUpper && c.id <= cmd::CaseRandom) View().SetSel(0, View().Call(SCI_GETLENGTH));
        EXPECT_TRUE(text::Run(frame, View(), c.id)) << c.id;
        EXPECT_EQ(TextOf(View()), c.result) << c.id;
    }
    // The two that draw on chance keep what they work on.
    SetText(View(), "1\n2\n3\n4\n5\n6\n7\n8\n");
    // A shuffle may happen to return the input order, so only the set of lines is checked, after
    // sorting.
    EXPECT_TRUE(text::Run(frame, View(), cmd::LineShuffle));
    std::vector<std::string> lines = text::SplitLines(TextOf(View()));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    SetText(View(), "random case");
    View().SetSel(0, 11);
    EXPECT_TRUE(text::Run(frame, View(), cmd::CaseRandom));
    // Which letters change case is left to chance, so the result is lowered before comparing. This
    // shows that letters and spacing survive, not that any case changed.
    EXPECT_EQ(Lower(ToWide(TextOf(View()))), L"random case");
}

}  // namespace
