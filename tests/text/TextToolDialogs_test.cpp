// The Column Editor, the Sort Lines dialog and the Filter Lines dialog: their engines on tables of
// cases and against the references of make_texttools_fixtures.sh, and each run from its command on
// a real window with a stand-in for the user answering its form.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <shlwapi.h>

#include "base/Regex.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/DialogTestSupport.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"
#include "text/ColumnEditor.h"
#include "text/FilterDialog.h"
#include "text/SortDialog.h"
#include "text/TextCommands.h"
#include "text/TextLines.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;
using Lines = std::vector<std::string>;

// The references are split by the same function the tests use on a view's text, so both sides
// agree on what a line is. Callers check that the list is not empty, or long enough, before they
// rely on it.
Lines FixtureLines(const wchar_t* name) {
    return text::SplitLines(testsupport::ReadBuiltFixture(L"texttools", name));
}

// ---- Column Editor ----

TEST(ColumnEditor, FormatInBase) {
    // A negative value is written as a minus sign and the digits of its magnitude, not as two's
    // complement: -10 in base 16 is "-A". INT64_MIN is the edge case, as its magnitude, 2^63, does
    // not fit in an int64_t and cannot be had by negating the value.
    struct Case {
        int64_t value;
        int base;
        const char* digits;
    } cases[] = {{255, 16, "FF"},  {5, 2, "101"},    {-10, 16, "-A"},   {0, 2, "0"},     {8, 8, "10"},
                 {-1, 10, "-1"},   {INT64_MAX, 16, "7FFFFFFFFFFFFFFF"}, {INT64_MIN, 16, "-8000000000000000"},
                 {INT64_MIN, 10, "-9223372036854775808"}};
    for (const Case& c : cases) EXPECT_EQ(text::FormatInBase(c.value, c.base), c.digits) << c.value << " " << c.base;
}

// The value at index i is initial + (i / repeat) * increase, with whole-number division. With 2,
// -3 and a repeat of 2, the indexes 0 to 4 give 2, 2, -1, -1, -4. Leading zeros bring each value
// to the length of the longest one, the minus sign counted, so the 2 becomes "02" beside "-1".
TEST(ColumnEditor, ValuesRepeatPadAndCount) {
    // The base is the real one here (10, 16, 8), unlike the dialog's Format field, which holds the
    // index of a choice.
    auto numbers = [](int64_t initial, int64_t increase, int64_t repeat, bool zeros, int base) {
        text::ColumnFill fill;
        fill.numbers = true;
        fill.initial = initial;
        fill.increase = increase;
        fill.repeat = repeat;
        fill.zeros = zeros;
        fill.base = base;
        return fill;
    };
    // Only the text is set, so this case also holds a default fill to being text rather than
    // numbers.
    text::ColumnFill words;
    words.text = "ab";
    struct Case {
        const char* name;
        text::ColumnFill fill;
        // How many values are wanted, repeats included: a count of 6 with a repeat of 3 uses only
        // the numbers 1 and 2. A count of 0 gives an empty list, with nothing to measure for the
        // padding.
        size_t count;
        Lines values;
    } cases[] = {
        {"repeat 3", numbers(1, 1, 3, false, 10), 6, {"1", "1", "1", "2", "2", "2"}},
        {"octal, all as long", numbers(8, 1, 1, true, 8), 3, {"10", "11", "12"}},
        {"octal, padded", numbers(7, 1, 1, true, 8), 3, {"07", "10", "11"}},
        {"zeros after the minus sign", numbers(-2, 1, 1, true, 10), 4, {"-2", "-1", "00", "01"}},
        {"no zeros", numbers(-2, 1, 1, false, 10), 4, {"-2", "-1", "0", "1"}},
        {"counting down in hex", numbers(2, -3, 2, true, 16), 5, {"02", "02", "-1", "-1", "-4"}},
        {"past 32 bits", numbers(INT_MAX, INT_MAX, 1, false, 10), 3, {"2147483647", "4294967294", "6442450941"}},
        {"text", words, 3, {"ab", "ab", "ab"}},
        {"no targets", numbers(1, 1, 1, true, 10), 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(text::ColumnValues(c.fill, c.count), c.values) << c.name;
}

// The numbers run straight from the first to the last, so the last decides whether they fit; it may be
// reached by a step that passes an edge of 64 bits on the way, as the highest value plus the lowest.
TEST(ColumnEditor, NumbersFitIn64BitsWhenTheLastOneDoes) {
    // The last number is initial + ((count - 1) / repeat) * increase. Two targets with a repeat of
    // 2 give a step of 0, so INT64_MAX still fits; with a repeat of 1 the step is 1 and it does
    // not. A billion steps of a billion reach 10^18, below the limit of about 9.22 * 10^18. With
    // no targets there is no last number, and the answer is yes.
    struct Case {
        const char* name;
        int64_t initial, increase, repeat;
        size_t count;
        bool fits;
    } cases[] = {
        {"the highest value alone", INT64_MAX, 1, 1, 1, true},
        {"one past the highest value", INT64_MAX, 1, 1, 2, false},
        {"the highest value repeated", INT64_MAX, 1, 2, 2, true},
        {"one below the lowest value", INT64_MIN, -1, 1, 2, false},
        {"the highest value, then minus one", INT64_MAX, INT64_MIN, 1, 2, true},
        {"a third number below the lowest", INT64_MAX, INT64_MIN, 1, 3, false},
        {"twice the highest increase", 0, INT64_MAX, 1, 3, false},
        {"a billion lines of a billion each", 0, 1000000000, 1, 1000000001, true},
        {"no targets", INT64_MAX, INT64_MAX, 1, 0, true},
    };
    for (const Case& c : cases) {
        text::ColumnFill fill;
        fill.numbers = true;
        fill.initial = c.initial;
        fill.increase = c.increase;
        fill.repeat = c.repeat;
        EXPECT_EQ(text::ColumnNumbersFit(fill, c.count), c.fits) << c.name;
        // The same numbers stay in the fill, some of them far too large, but must not count once
        // the fill inserts text.
        fill.numbers = false;
        EXPECT_TRUE(text::ColumnNumbersFit(fill, c.count)) << c.name << ", as text";
    }
    // The sequence that crosses nearly the whole range is also generated, not just judged:
    // INT64_MAX + INT64_MIN is -1. The repeat is left at its default, and two different values
    // from two targets show that default to be 1.
    text::ColumnFill through;
    through.numbers = true;
    through.initial = INT64_MAX;
    through.increase = INT64_MIN;
    EXPECT_EQ(text::ColumnValues(through, 2), (Lines{"9223372036854775807", "-1"}));
}

// Each reference is found by its base and its parameters, as in column_hex_3_37_2.txt, and its
// length decides how many values are asked for. The sequence from 2147483000 passes the 32-bit
// limit at its second number, 2147582991.
TEST(ColumnEditor, SequencesMatchPrintfAndBc) {
    struct Case {
        int64_t initial;
        int64_t increase;
        int64_t repeat;
        const wchar_t* suffix;
    } cases[] = {{3, 37, 2, L"3_37_2"}, {2147483000, 99991, 1, L"2147483000_99991_1"}, {0, 1, 1, L"0_1_1"}};
    struct Base {
        int base;
        const wchar_t* name;
    } bases[] = {{16, L"hex"}, {8, L"oct"}, {2, L"bin"}};
    for (const Case& c : cases) {
        for (const Base& b : bases) {
            const std::wstring file = std::wstring(L"column_") + b.name + L"_" + c.suffix + L".txt";
            const Lines expected = FixtureLines(file.c_str());
            // Zero values asked for would equal an empty reference, so without this check the
            // comparison could pass without testing anything.
            ASSERT_FALSE(expected.empty()) << ToUtf8(file);
            text::ColumnFill fill;
            fill.numbers = true;
            fill.initial = c.initial;
            fill.increase = c.increase;
            fill.repeat = c.repeat;
            fill.base = b.base;
            EXPECT_EQ(text::ColumnValues(fill, expected.size()), expected) << ToUtf8(file);
        }
    }
}

// ---- Sort Lines ----

ted::SortSpec Spec(ted::SortCompare compare, bool descending = false) {
    // What is not set here keeps its default, which makes the whole line the key; the tests that
    // need another key change the returned spec.
    ted::SortSpec spec;
    spec.compare = compare;
    spec.descending = descending;
    return spec;
}

// Fields are counted from 1: field 2 of "a,2" is "2". A line with too few fields has an empty key,
// and an empty separator stands for a comma.
ted::SortSpec FieldSpec(int field, const char* separator, ted::SortCompare compare = ted::SortCompare::Ordinal) {
    ted::SortSpec spec = Spec(compare);
    spec.key = ted::SortKey::Field;
    spec.field = field;
    spec.separator = separator;
    return spec;
}

// Each case sorts a list in place and compares the whole result, so it checks the order of lines
// with equal keys too: those keep their input order, in descending sorts as well.
TEST(SortLines, KeysAndComparisons) {
    using C = ted::SortCompare;
    // Trimmed, the three lines measure 3, 4 and 2, which gives the order "\tab", "  abc  ",
    // "abcd". Untrimmed, "  abc  " would measure 7 and come last.
    ted::SortSpec trimmedLength = Spec(C::Length);
    trimmedLength.trim = true;
    // The key and the test for duplicates are separate things: "a,1" and "b,1" share the key "1"
    // but both stay, and only the second "a,1" is dropped.
    ted::SortSpec uniqueByLine = FieldSpec(2, ",");
    uniqueByLine.removeDuplicates = true;
    // The range starts at column 4 and ends before column 8. In "a\tBB" the tab runs up to column
    // 4, so the key is "BB", between "AAAA" and "ZZZZ". "ab" and "abc" end before the range, so
    // their keys are empty and they come first in their input order.
    ted::SortSpec columns = Spec(C::Ordinal);
    columns.key = ted::SortKey::Columns;
    columns.firstColumn = 4;
    columns.endColumn = 8;
    columns.tabWidth = 4;
    // The keys are 1, 30 and 4. Compared as numbers they descend as 30, 4, 1; compared as text, 4
    // would come before 30.
    ted::SortSpec numbersByField = FieldSpec(2, "\t", C::Numbers);
    numbersByField.descending = true;
    // Lines without a number come after all numbers when ascending and before them when
    // descending. "1e1" is read as ten, so it follows 2.5, and "0x10" is not taken for its leading
    // 0, which would put it right after -3. In the length case the counts are 3, 2 and 1 UTF-16
    // units; in bytes the four-byte character would be the longest instead.
    struct Case {
        const char* name;
        ted::SortSpec spec;
        Lines lines;
        Lines sorted;
    } cases[] = {
        {"natural", Spec(C::Natural), {"file10", "File11", "file2"}, {"file2", "file10", "File11"}},
        {"ordinal", Spec(C::Ordinal), {"file10", "file2", "File11"}, {"File11", "file10", "file2"}},
        {"ordinal descending", Spec(C::Ordinal, true), {"b", "a", "c"}, {"c", "b", "a"}},
        {"ignore case keeps ties in order", Spec(C::IgnoreCase), {"b", "B", "a", "A"}, {"a", "A", "b", "B"}},
        {"numbers ascending", Spec(C::Numbers), {"10", "x", "9"}, {"9", "10", "x"}},
        {"numbers descending", Spec(C::Numbers, true), {"10", "x", "9", "y"}, {"x", "y", "10", "9"}},
        {"numbers read a prefix", Spec(C::Numbers), {" 2.5kg", "1e1", "-3", "0x10"}, {"-3", " 2.5kg", "1e1", "0x10"}},
        {"length counts UTF-16 units", Spec(C::Length), {"abc", "\xF0\x9F\x98\x80", "\xC3\xA9"},
         {"\xC3\xA9", "\xF0\x9F\x98\x80", "abc"}},
        {"length without surrounding blanks", trimmedLength, {"  abc  ", "abcd", "\tab"}, {"\tab", "  abc  ", "abcd"}},
        {"field 3 of two is empty, first", FieldSpec(3, ","), {"a,b,c", "x,y", "d,e,a"}, {"x,y", "d,e,a", "a,b,c"}},
        {"tab as separator", numbersByField, {"a\t1", "b\t30", "c\t4"}, {"b\t30", "c\t4", "a\t1"}},
        {"two-character separator", FieldSpec(2, "::"), {"a::z:b", "b::a", "c:a::y"}, {"b::a", "c:a::y", "a::z:b"}},
        {"empty separator splits at commas", FieldSpec(2, ""), {"a,2", "b,1"}, {"b,1", "a,2"}},
        {"duplicates by whole line", uniqueByLine, {"a,1", "b,1", "a,1", "c,0"}, {"c,0", "a,1", "b,1"}},
        {"columns 4 to 8, short lines empty", columns, {"abcdZZZZ", "ab", "abcdAAAAzz", "a\tBB", "abc"},
         {"ab", "abc", "abcdAAAAzz", "a\tBB", "abcdZZZZ"}},
        {"no lines", Spec(C::Ordinal), {}, {}},
    };
    // The loop variable is not const because the sort works on the case's own list.
    for (Case& c : cases) {
        ted::SortLinesBy(c.lines, c.spec);
        EXPECT_EQ(c.lines, c.sorted) << c.name;
    }
}

// This asks for the key alone, without sorting, so a wrong column shows directly rather than
// through an order that may be right by chance.
TEST(SortLines, ColumnKeysCountTabsAndCharacters) {
    ted::SortSpec spec;
    spec.key = ted::SortKey::Columns;
    spec.tabWidth = 4;
    // The end column is exclusive: 2 to 5 of "abcdefgh" is "cde". A range that begins past the end
    // of the line gives an empty key, and INT_MAX as the end means up to the end of the line. The
    // literals with character bytes are split before "abc" and "a" because a hex escape takes
    // every hex digit that follows it, and those letters are hex digits.
    struct Case {
        const char* line;
        int64_t first;
        int64_t end;
        const char* key;
    } cases[] = {
        {"abcdefgh", 2, 5, "cde"},
        {"\tx", 4, 5, "x"},             // the tab fills columns 0 to 3
        {"a\tx", 1, 5, "\tx"},          // the tab starts at column 1 and ends at 4
        {"\xC3\xA9\xE2\x82\xAC" "abc", 1, 3, "\xE2\x82\xAC" "a"},  // one column per character
        {"ab", 4, 8, ""},
        {"abcdef", 0, INT_MAX, "abcdef"},
    };
    for (const Case& c : cases) {
        spec.firstColumn = c.first;
        spec.endColumn = c.end;
        EXPECT_EQ(ted::SortKeyOf(c.line, spec), c.key) << c.line;
    }
}

TEST(SortLines, DictionaryOrderGoesThroughTheSystemsComparison) {
    // The seam stands in for a system that orders digits as numbers and ignores case.
    ted::SetDictionaryCompareForTests([](std::wstring_view a, std::wstring_view b) {
        // StrCmpLogicalW needs strings that end in a NUL, which a string_view does not promise,
        // hence the copies. It reads the digits as numbers, so 3, 20, 100 is the order; compared
        // character by character, "item100" would come before "item20".
        return StrCmpLogicalW(std::wstring(a).c_str(), std::wstring(b).c_str());
    });
    Lines lines = {"item20", "Item3", "item100"};
    ted::SortLinesBy(lines, Spec(ted::SortCompare::Dictionary));
    EXPECT_EQ(lines, (Lines{"Item3", "item20", "item100"}));
    // The list comes in already sorted upwards, so the descending sort has to turn it round
    // completely.
    ted::SortLinesBy(lines, Spec(ted::SortCompare::Dictionary, true));
    EXPECT_EQ(lines, (Lines{"item100", "item20", "Item3"}));
    // The comparison is shared by the whole process, so it must be given back before the next sort
    // and for later tests. The checks above are EXPECTs, which do not leave the test, so this line
    // is reached even when one of them fails.
    ted::SetDictionaryCompareForTests(nullptr);

    // Whatever this system answers about digits, the order ignores case and keeps ties stable.
    lines = {"b", "A", "a", "B"};
    // "A" and "a" compare equal, and so do "b" and "B"; each pair stays as it stood in the input,
    // with "A" before "a" and "b" before "B".
    ted::SortLinesBy(lines, Spec(ted::SortCompare::Dictionary));
    EXPECT_EQ(lines, (Lines{"A", "a", "b", "B"}));
}

TEST(SortLines, OrdinalAndFieldOrderMatchSort) {
    const Lines input = FixtureLines(L"sort_input.txt");
    // Guards against a reference input that is empty or cut short, on which almost any sort would
    // agree.
    ASSERT_GT(input.size(), 100u);
    struct Case {
        const wchar_t* reference;
        ted::SortSpec spec;
    } cases[] = {{L"sort_ordinal.txt", Spec(ted::SortCompare::Ordinal)}, {L"sort_field2.txt", FieldSpec(2, ",")}};
    for (const Case& c : cases) {
        // Each case sorts a fresh copy, since ties keep their input order and a list sorted by the
        // case before could give another result.
        Lines lines = input;
        ted::SortLinesBy(lines, c.spec);
        EXPECT_EQ(lines, FixtureLines(c.reference)) << ToUtf8(c.reference);
    }
}

// ---- Filter Lines ----

TEST(FilterLines, KeepsOrRemovesByTextOrExpression) {
    // "erro r" is a near miss that must never match "error", and the list holds both a line of
    // blanks and an empty one, as the expression for blank lines has to match the two.
    const Lines lines = {"error here", "Error there", "ERROR", "fine", "  ", "", "erro r"};
    // With keep false the result is the lines that do not match, still in their order. Expressions
    // are searched for anywhere in a line unless they are anchored: "RR" finds "ERROR", while
    // "^e.*e$" leaves out "ERROR" for its end and "fine" for its start.
    struct Case {
        const char* name;
        const wchar_t* text;
        bool isRegex;
        bool matchCase;
        bool keep;
        Lines result;
    } cases[] = {
        {"text, any case", L"error", false, false, true, {"error here", "Error there", "ERROR"}},
        {"text, matching case", L"error", false, true, true, {"error here"}},
        {"text removed", L"ERROR", false, false, false, {"fine", "  ", "", "erro r"}},
        {"blank lines removed", L"^\\s*$", true, false, false, {"error here", "Error there", "ERROR", "fine", "erro r"}},
        {"expression found inside the line", L"RR", true, true, true, {"ERROR"}},
        {"expression ignoring case", L"^e.*e$", true, false, true, {"error here", "Error there"}},
    };
    for (const Case& c : cases) {
        // Filtering has two steps: MakeLineTest turns the text and its options into a test and
        // returns false for a bad expression, then FilterLineList applies that test to the list in
        // place.
        ted::LineTest test;
        ASSERT_TRUE(ted::MakeLineTest(c.text, c.isRegex, c.matchCase, test)) << c.name;
        Lines filtered = lines;
        const ted::FilterCount count = ted::FilterLineList(filtered, test, c.keep);
        EXPECT_EQ(filtered, c.result) << c.name;
        // The counts are the lines before and the lines left, whether the matches were kept or
        // removed. A gaveUp of -1 means that every line was decided; otherwise it is the index of
        // the line where the engine gave up.
        EXPECT_EQ(count.lines, lines.size()) << c.name;
        EXPECT_EQ(count.kept, c.result.size()) << c.name;
        EXPECT_EQ(count.gaveUp, -1) << c.name;
    }
    ted::LineTest test;
    EXPECT_FALSE(ted::MakeLineTest(L"(unclosed", true, false, test));
}

TEST(FilterLines, AnExpressionThatGivesUpStopsWithTheListUntouched) {
    // Nested quantifiers on a long line that almost matches: the engine's limits, not a crash.
    std::string almost(30000, 'a');
    // The "!" rules out a match at the very end, so a backtracking engine tries the many ways to
    // divide the 30000 letters between the inner and the outer repetition before it can say no.
    almost += '!';
    Lines lines = {"short", "also short", almost, "after"};
    ted::LineTest test;
    ASSERT_TRUE(ted::MakeLineTest(L"^(a+)+$", true, true, test));
    const Lines before = lines;
    const ted::FilterCount count = ted::FilterLineList(lines, test, true);
    // The index counts from 0, so 2 is the long line. The two lines before it do not match and
    // would have been dropped, so an untouched list shows that nothing is written until every line
    // has been decided.
    EXPECT_EQ(count.gaveUp, 2);
    EXPECT_EQ(lines, before);
}

// ---- The dialogs from their commands ----

// The answers to the three forms, every field set, so no test depends on what an earlier one left.
void ColumnAnswer(dialogs::Form& form, int kind, const wchar_t* text, int64_t initial, int64_t increase = 1, int repeat = 1,
                  bool zeros = false, int base = 0) {
    *FieldOf(form, L"Insert").number = kind;
    *FieldOf(form, L"Text").text = text;
    *FieldOf(form, L"Initial number").number64 = initial;
    *FieldOf(form, L"Increase by").number64 = increase;
    *FieldOf(form, L"Repeat each").number = repeat;
    *FieldOf(form, L"Leading zeros").flag = zeros;
    *FieldOf(form, L"Format").number = base;
}

// The numbers are indexes into the dialog's choices. Order 1 is descending, compare 3 is by
// numbers, and key 0 is the whole line and 1 the column selection. The fields point at the
// dialog's values, so writing through them is what filling in the form amounts to.
void SortAnswer(dialogs::Form& form, int order, int compare, int key, int field = 1, const wchar_t* separator = L",",
                bool trim = false, bool unique = false) {
    *FieldOf(form, L"Order").number = order;
    *FieldOf(form, L"Compare as").number = compare;
    *FieldOf(form, L"Sort key").number = key;
    *FieldOf(form, L"Field number").number = field;
    *FieldOf(form, L"Field separator").text = separator;
    *FieldOf(form, L"Ignore leading whitespace").flag = trim;
    *FieldOf(form, L"Remove duplicate lines").flag = unique;
}

// Action 0 keeps the lines that match and 1 removes them.
void FilterAnswer(dialogs::Form& form, const wchar_t* text, int action, bool isRegex, bool matchCase, bool newDocument) {
    *FieldOf(form, L"Lines containing").text = text;
    *FieldOf(form, L"Action").number = action;
    *FieldOf(form, L"Regular expression").flag = isRegex;
    *FieldOf(form, L"Match case").flag = matchCase;
    *FieldOf(form, L"Put the result in a new document").flag = newDocument;
}

// The form is answered while the command runs, so a test sets user.answer first and can check the
// text, the notice and the beeps as soon as the command returns. An answer stays in place for
// later commands until it is replaced.
class ToolDialogsTest : public StandInTest {
protected:
    void Run(int id) { EXPECT_TRUE(text::Run(frame, View(), id)) << id; }
    void ColumnEditor() { frame->RunCommand(cmd::EditColumnEditor); }
    bool CanUndo() { return View().Call(SCI_CANUNDO) != 0; }
};

TEST_F(ToolDialogsTest, ColumnEditorFromTheCaretLineToTheEndInOneUndoStep) {
    std::string before = testsupport::NumberedLines("line", 1, 13);
    before.pop_back();  // twelve lines, the last without a break
    SetText(View(), before);
    // The caret stands on the tenth line after its fourth character, so the numbers must go in at
    // that column on this line and the two below it.
    View().SetSel(LineStart(View(), 9) + 4, LineStart(View(), 9) + 4);
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(form.title, L"Column Editor");
        ColumnAnswer(form, 1, L"", 1);
        return true;
    };
    ColumnEditor();
    const Lines lines = text::SplitLines(TextOf(View()));
    const Lines old = text::SplitLines(before);
    ASSERT_EQ(lines.size(), 12u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i], old[i]) << i;
    // Index 9 gets 1, index 10 gets 2 and index 11 gets 3, each between the first four characters
    // and the rest of the line.
    for (size_t i = 9; i < 12; ++i) EXPECT_EQ(lines[i], old[i].substr(0, 4) + std::to_string(i - 8) + old[i].substr(4));
    // One undo has to take back all three insertions; if each line were a step of its own, two of
    // the numbers would remain.
    View().Call(SCI_UNDO);
    EXPECT_EQ(TextOf(View()), before);
}

TEST_F(ToolDialogsTest, ColumnEditorPadsShortLinesOfAColumnSelection) {
    struct Case {
        // The second line is only "ab", so it needs two spaces to reach column 4 before anything
        // goes in there. Empty text inserts nothing, yet the padding still happens and turns that
        // line into "ab  ".
        const char* name;
        int kind;
        const wchar_t* text;
        const char* result;
    } cases[] = {
        {"numbers", 1, L"", "ab  1ef\nab  2\nab  3\n"},
        {"text", 0, L"[]", "ab  []ef\nab  []\nab  []\n"},
        {"empty text still pads", 0, L"", "ab  ef\nab  \nab  \n"},
    };
    for (const Case& c : cases) {
        // Spaces before the rectangle's column: the control measures virtual space in space widths.
        SetText(View(), "ab  ef\nab\nab  \n");
        // A rectangle from column 4 of the first line to column 4 of the third, through virtual space
        // on the short second line.
        View().Call(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION);
        View().Call(SCI_SETRECTANGULARSELECTIONANCHOR, 4);
        // The third line starts at position 10 (7 bytes and 3 bytes before it), so the caret is at
        // 14, the end of that line. Both corners are in column 4, which makes the rectangle zero
        // columns wide with one caret on each line.
        View().Call(SCI_SETRECTANGULARSELECTIONCARET, LineStart(View(), 2) + 4);
        // Without three selections the editor would work from a single caret instead, and the case
        // would not test the rectangle at all.
        ASSERT_EQ(View().Call(SCI_GETSELECTIONS), 3) << c.name;
        user.answer = [&](dialogs::Form& form) {
            ColumnAnswer(form, c.kind, c.text, 1);
            return true;
        };
        ColumnEditor();
        EXPECT_EQ(TextOf(View()), c.result) << c.name;
        View().Call(SCI_UNDO);
        // The padding belongs to the same undo step as the insertion, so a single undo also
        // removes the added spaces.
        EXPECT_EQ(TextOf(View()), "ab  ef\nab\nab  \n") << c.name;
    }
}

// From a single caret the numbers go on every line of text down to the end, not on the empty place
// after a final line break; a caret standing in that place still gets its number.
TEST_F(ToolDialogsTest, ColumnEditorNumbersOnlyLinesOfText) {
    // The control counts a third, empty line in "a\nb\n", and that one gets no number. In "a\n"
    // position 2 is that place itself: the caret's line gets 1, and "a" above it stays as it is.
    struct Case {
        const char* name;
        const char* text;
        int64_t caret;
        const char* result;
    } cases[] = {
        {"after a final break", "a\nb\n", 0, "1a\n2b\n"},
        {"without one", "a\nb", 0, "1a\n2b"},
        {"an empty line inside", "a\n\nb\n", 0, "1a\n2\n3b\n"},
        {"CR LF breaks", "a\r\nb\r\n", 0, "1a\r\n2b\r\n"},
        {"the caret in the place after the break", "a\n", 2, "a\n1"},
    };
    user.answer = [](dialogs::Form& form) {
        ColumnAnswer(form, 1, L"", 1);
        return true;
    };
    for (const Case& c : cases) {
        SetText(View(), c.text);
        View().SetSel(c.caret, c.caret);
        ColumnEditor();
        EXPECT_EQ(TextOf(View()), c.result) << c.name;
    }
}

TEST_F(ToolDialogsTest, ColumnEditorKeepsItsValuesAndCancelOrReadOnlyChangeNothing) {
    SetText(View(), "a\nb\n");
    user.answer = [](dialogs::Form& form) {
        // The 1 for the format is the second choice, not a base. The two lines get 15 and 16,
        // which are "F" and "10", and the zeros bring the first to "0F".
        ColumnAnswer(form, 1, L"", 15, 1, 1, true, 1);  // hexadecimal with leading zeros
        return true;
    };
    ColumnEditor();
    EXPECT_EQ(TextOf(View()), "0Fa\n10b\n");

    // Cancel after changing the fields: nothing inserted, the values of the last OK still proposed.
    SetText(View(), "x");
    // The answer writes 500 into the form and then cancels, so the value must not reach what the
    // next form proposes.
    user.answer = [](dialogs::Form& form) {
        *FieldOf(form, L"Initial number").number64 = 500;
        return false;
    };
    ColumnEditor();
    EXPECT_EQ(TextOf(View()), "x");
    EXPECT_FALSE(CanUndo());
    user.answer = [](dialogs::Form& form) {
        // The proposed number is 15, from the last OK, and not the 500 that was cancelled.
        EXPECT_EQ(*FieldOf(form, L"Initial number").number64, 15);
        EXPECT_EQ(*FieldOf(form, L"Format").number, 1);
        EXPECT_TRUE(*FieldOf(form, L"Leading zeros").flag);
        ColumnAnswer(form, 0, L"!", 1);
        return true;
    };
    // On a read-only document the form still opens and its OK is accepted, but the text stays as
    // it is. The count of three titles below confirms that this form was shown.
    View().Call(SCI_SETREADONLY, 1);
    ColumnEditor();
    View().Call(SCI_SETREADONLY, 0);
    EXPECT_EQ(TextOf(View()), "x");
    EXPECT_EQ(user.formTitles.size(), 3u);
}

// Runs the form itself, the stand-in's hooks set aside, while a watcher types each text into the box of
// the field with that label (selecting what it held first, as a user replacing it does) and presses OK.
bool TypeIntoForm(dialogs::Form& form, const std::vector<std::pair<std::wstring, std::wstring>>& typed) {
    // The fields are looked up before the dialog opens, but their controls are read only by the
    // watcher, once there is a dialog to hold them.
    std::vector<std::pair<const dialogs::Form::Field*, std::wstring>> boxes;
    for (const auto& [label, text] : typed) boxes.emplace_back(&FieldOf(form, label), text);
    dialogs::SetHooksForTests(nullptr);
    bool ok = false;
    const bool shown = dialogtest::RunActed([&] { ok = form.Run(nullptr); },
                                            [&](HWND dialog) {
                                                for (const auto& [field, text] : boxes) {
                                                    // The box to type into is the last of the field's
                                                    // controls.
                                                    HWND box = field->controls.back();
                                                    PostMessageW(box, EM_SETSEL, 0, -1);
                                                    for (wchar_t ch : text) PostMessageW(box, WM_CHAR, ch, 1);
                                                }
                                                // Messages posted to one thread are taken in the
                                                // order they were posted, so OK comes after every
                                                // typed character.
                                                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                                            });
    dialogs::SetHooksForTests(&StandInHooks());
    EXPECT_TRUE(shown);
    return ok;
}

// The initial number and the increase as the user types them: the numbers run in 64 bits, and one that
// 64 bits cannot hold, typed or reached on the way, is refused with a notice, the text left as it was
// and no undo step made, never clamped or wrapped.
TEST_F(ToolDialogsTest, ColumnEditorCountsIn64BitsAndRefusesWhatItCannotHold) {
    const std::string before = "a\nb\nc";
    const std::wstring range = L" (-9223372036854775808 to 9223372036854775807): nothing was inserted.";
    const std::wstring passed = L"The last of the 3 numbers would be beyond 64 bits" + range;
    // Three lines take three numbers: from 9223372036854775806 the third would be
    // 9223372036854775808, one past the highest, and from -9223372036854775807 going down it would
    // be one past the lowest. The last case types a number beyond 64 bits too, but inserts text,
    // so the number must not lead to a refusal.
    struct Case {
        const char* name;
        int kind;
        const wchar_t* initial;
        const wchar_t* increase;
        const char* result;  // null: refused
        std::wstring notice;
    } cases[] = {
        {"past 32 bits", 1, L"3000000000", L"1", "3000000000a\n3000000001b\n3000000002c", L""},
        {"a large increase", 1, L"0", L"5000000000", "0a\n5000000000b\n10000000000c", L""},
        {"negative numbers", 1, L"-3000000000", L"-3000000000", "-3000000000a\n-6000000000b\n-9000000000c", L""},
        {"up from the lowest value", 1, L"-9223372036854775808", L"1",
         "-9223372036854775808a\n-9223372036854775807b\n-9223372036854775806c", L""},
        {"up to the highest value", 1, L"9223372036854775805", L"1",
         "9223372036854775805a\n9223372036854775806b\n9223372036854775807c", L""},
        {"a sequence past the highest value", 1, L"9223372036854775806", L"1", nullptr, passed},
        {"a sequence past the lowest value", 1, L"-9223372036854775807", L"-1", nullptr, passed},
        {"an initial number beyond 64 bits", 1, L"9223372036854775808", L"1", nullptr,
         L"The initial number is beyond 64 bits" + range},
        {"an increase beyond 64 bits", 1, L"1", L"-99999999999999999999", nullptr, L"The increase is beyond 64 bits" + range},
        {"text, whatever the numbers", 0, L"99999999999999999999", L"1", "[]a\n[]b\n[]c", L""},
    };
    for (const Case& c : cases) {
        SetText(View(), before);
        // A run that succeeds is expected to leave the notice empty, so the refusal of an earlier
        // case must not still be standing there.
        frame->noticeText.clear();
        const int beeps = user.beeps;
        user.answer = [&](dialogs::Form& form) {
            *FieldOf(form, L"Insert").number = c.kind;
            *FieldOf(form, L"Text").text = L"[]";
            *FieldOf(form, L"Repeat each").number = 1;
            *FieldOf(form, L"Leading zeros").flag = false;
            *FieldOf(form, L"Format").number = 0;
            // Only the two numbers are typed into real boxes, because reading them from text is
            // what is tested here; the other fields are set directly.
            return TypeIntoForm(form, {{L"Initial number", c.initial}, {L"Increase by", c.increase}});
        };
        ColumnEditor();
        EXPECT_EQ(TextOf(View()), c.result ? c.result : before) << c.name;
        EXPECT_EQ(frame->noticeText, c.notice) << c.name;
        EXPECT_EQ(user.beeps, beeps + (c.result ? 0 : 1)) << c.name;
        if (!c.result) { EXPECT_FALSE(CanUndo()) << c.name; }
    }
}

TEST_F(ToolDialogsTest, SortDialogByColumnsNeedsAColumnSelection) {
    // The lines are in reverse order, so that a sort done in spite of the missing column selection
    // would show.
    SetText(View(), "zz\nyy\nxx\n");
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(form.title, L"Sort Lines");
        SortAnswer(form, 0, 0, 1);
        return true;
    };
    frame->noticeText.clear();
    Run(cmd::TextSort);
    EXPECT_EQ(TextOf(View()), "zz\nyy\nxx\n");
    EXPECT_EQ(frame->noticeText, L"Make a column selection (Alt+drag) to sort by columns.");
    EXPECT_EQ(user.beeps, 1);

    // With a rectangle over columns 2 to 4 of the lines 1 to 3, those lines are sorted whole by it.
    SetText(View(), "head\nabZZ1\nabAA2\nab\nabMM3\ntail\n");
    View().Call(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION);
    View().Call(SCI_SETRECTANGULARSELECTIONANCHOR, LineStart(View(), 1) + 2);
    View().Call(SCI_SETRECTANGULARSELECTIONCARET, LineStart(View(), 4) + 4);
    user.answer = [](dialogs::Form& form) {
        // The OK before this one ended in a notice and sorted nothing, and its choice of key was
        // kept all the same.
        EXPECT_EQ(*FieldOf(form, L"Sort key").number, 1);  // remembered
        return true;
    };
    Run(cmd::TextSort);
    EXPECT_EQ(TextOf(View()), "head\nab\nabAA2\nabMM3\nabZZ1\ntail\n");
    // Still the one beep from the first run: a sort that works gives no notice with a beep.
    EXPECT_EQ(user.beeps, 1);
    View().Call(SCI_UNDO);
    EXPECT_EQ(TextOf(View()), "head\nabZZ1\nabAA2\nab\nabMM3\ntail\n");
}

TEST_F(ToolDialogsTest, SortDialogSortsTheSelectedLinesAndCancelChangesNothing) {
    SetText(View(), "3\n10\nx\n9\n");
    user.answer = [](dialogs::Form& form) {
        SortAnswer(form, 1, 3, 0);  // numbers, descending
        return true;
    };
    // The selection ends inside the last line, which is still sorted as a whole. The first line,
    // "3", is outside and stays on top, while "x", which has no number, leads the descending
    // order.
    View().SetSel(LineStart(View(), 1), LineStart(View(), 3) + 1);
    Run(cmd::TextSort);
    EXPECT_EQ(TextOf(View()), "3\nx\n10\n9\n");

    // Cancel after changing the choices: nothing sorted, and the choices of the last OK come back.
    SetText(View(), "b\na\n");
    user.answer = [](dialogs::Form& form) {
        SortAnswer(form, 0, 0, 2, 7, L"\\t", true, true);
        return false;
    };
    Run(cmd::TextSort);
    EXPECT_EQ(TextOf(View()), "b\na\n");
    EXPECT_FALSE(CanUndo());
    user.answer = [](dialogs::Form& form) {
        // These are the choices of the first OK. Every one that the cancelled answer changed has
        // to be back, down to the field number and the separator.
        EXPECT_EQ(*FieldOf(form, L"Order").number, 1);
        EXPECT_EQ(*FieldOf(form, L"Compare as").number, 3);
        EXPECT_EQ(*FieldOf(form, L"Sort key").number, 0);
        EXPECT_EQ(*FieldOf(form, L"Field number").number, 1);
        EXPECT_EQ(*FieldOf(form, L"Field separator").text, L",");
        EXPECT_FALSE(*FieldOf(form, L"Remove duplicate lines").flag);
        return true;
    };
    // Lines already in that order: nothing written, no undo step.
    SetText(View(), "x\n10\n9\n");
    Run(cmd::TextSort);
    EXPECT_EQ(TextOf(View()), "x\n10\n9\n");
    // A result equal to the text must not be written back, as even that would leave an undo step
    // for no visible change.
    EXPECT_FALSE(CanUndo());
}

TEST_F(ToolDialogsTest, FilterDialogInPlaceAndIntoANewDocument) {
    // The history belongs to the program's settings and outlives this test, so it is put aside
    // here and restored at the end. A single known entry makes the order of later entries
    // checkable.
    const std::vector<std::wstring> savedHistory = TheSettings.FindHistory;
    TheSettings.FindHistory = {L"older"};
    SetText(View(), "error 1\nfine\nERROR 2\nok\nlast\n");
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(form.title, L"Filter Lines");
        EXPECT_EQ(FieldOf(form, L"Lines containing").options, std::vector<std::wstring>{L"older"});
        FilterAnswer(form, L"error", 0, false, false, false);
        return true;
    };
    frame->noticeText.clear();
    Run(cmd::TextFilter);
    EXPECT_EQ(TextOf(View()), "error 1\nERROR 2\n");
    // The break at the end does not begin a sixth line, so the total is 5.
    EXPECT_EQ(frame->noticeText, L"2 of 5 lines kept.");
    View().Call(SCI_UNDO);
    EXPECT_EQ(TextOf(View()), "error 1\nfine\nERROR 2\nok\nlast\n");

    // A selection inside lines 2 to 4: only those are filtered.
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(*FieldOf(form, L"Lines containing").text, L"error");
        // This removes the lines made of word characters only. "fine" and "ok" go, "ERROR 2" stays
        // because of its space, and "last" would match too but is outside the selection.
        FilterAnswer(form, L"^\\w+$", 1, true, false, false);
        return true;
    };
    View().SetSel(LineStart(View(), 1) + 1, LineStart(View(), 3) + 1);
    Run(cmd::TextFilter);
    EXPECT_EQ(TextOf(View()), "error 1\nERROR 2\nlast\n");
    EXPECT_EQ(frame->noticeText, L"1 of 3 lines kept.");
    // The newest entry comes first, and the expression is stored as it was typed.
    EXPECT_EQ(TheSettings.FindHistory, (std::vector<std::wstring>{L"^\\w+$", L"error", L"older"}));

    // Read-only: untouched in place and no notice; into a new document it works, the source stays.
    SetText(View(), "a1\nb\na2\n");
    Document* source = frame->ActiveDoc();
    View().Call(SCI_SETREADONLY, 1);
    user.answer = [](dialogs::Form& form) {
        FilterAnswer(form, L"a", 0, false, false, false);
        return true;
    };
    frame->noticeText.clear();
    Run(cmd::TextFilter);
    EXPECT_EQ(TextOf(View()), "a1\nb\na2\n");
    EXPECT_TRUE(frame->noticeText.empty());

    const int tabs = frame->TabCount();
    user.answer = [](dialogs::Form& form) {
        FilterAnswer(form, L"a", 0, false, false, true);
        return true;
    };
    // The source is still read-only, which does not matter here because the lines go into another
    // document.
    Run(cmd::TextFilter);
    EXPECT_EQ(frame->TabCount(), tabs + 1);
    Document* made = frame->ActiveDoc();
    // From here on View() shows the new document, so the source can only be checked through its
    // own pointer.
    ASSERT_NE(made, source);
    EXPECT_TRUE(made->path.empty());
    EXPECT_EQ(TextOf(View()), "a1\na2\n");
    EXPECT_EQ(frame->noticeText, L"2 of 3 lines kept.");
    EXPECT_EQ(source->Utf8Text(), "a1\nb\na2\n");

    // No line kept: an empty new document, not marked modified.
    user.answer = [](dialogs::Form& form) {
        FilterAnswer(form, L"nowhere", 0, false, false, true);
        return true;
    };
    Run(cmd::TextFilter);
    EXPECT_EQ(frame->TabCount(), tabs + 2);
    EXPECT_EQ(TextOf(View()), "");
    EXPECT_FALSE(frame->ActiveDoc()->modified);
    // The filter ran on the document made just before, "a1\na2\n", hence 2 lines and not 3.
    EXPECT_EQ(frame->noticeText, L"0 of 2 lines kept.");

    // Cancel after changing everything: no run, no history entry, the last choices come back.
    const std::vector<std::wstring> history = TheSettings.FindHistory;
    user.answer = [](dialogs::Form& form) {
        FilterAnswer(form, L"zzz", 1, true, true, false);
        return false;
    };
    Run(cmd::TextFilter);
    EXPECT_EQ(frame->TabCount(), tabs + 2);
    EXPECT_EQ(TheSettings.FindHistory, history);
    user.answer = [](dialogs::Form& form) {
        // The text comes from the last OK, which kept no line at all; a run without matches is
        // remembered like any other.
        EXPECT_EQ(*FieldOf(form, L"Lines containing").text, L"nowhere");
        EXPECT_EQ(*FieldOf(form, L"Action").number, 0);
        EXPECT_FALSE(*FieldOf(form, L"Regular expression").flag);
        EXPECT_TRUE(*FieldOf(form, L"Put the result in a new document").flag);
        return false;
    };
    Run(cmd::TextFilter);
    TheSettings.FindHistory = savedHistory;
}

TEST_F(ToolDialogsTest, FilterDialogRefusesABadExpressionAndStopsWhereTheEngineGivesUp) {
    const std::vector<std::wstring> savedHistory = TheSettings.FindHistory;
    SetText(View(), "one\ntwo\nthree\nfour\n");
    user.answer = [](dialogs::Form& form) {
        FilterAnswer(form, L"(unclosed", 0, true, false, false);
        return true;
    };
    frame->noticeText.clear();
    Run(cmd::TextFilter);
    EXPECT_EQ(frame->noticeText, L"Invalid regular expression.");
    EXPECT_EQ(user.beeps, 1);
    // The expression goes into the history although it could not be used, unlike the text of a
    // cancelled form.
    EXPECT_EQ(TheSettings.FindHistory.front(), L"(unclosed");
    EXPECT_FALSE(CanUndo());

    // The engine gives up on "three" (line 3 of the document, the second of the selected lines).
    // (The lines are searched as UTF-8 where they are well-formed, as UTF-16 where not.)
    regex::SetGiveUpHookForTests(
        [](std::string_view narrow, std::wstring_view wide) { return narrow == "three" || wide == L"three"; });
    // Both ways must stop before anything is written: in place the text is unchanged, and for a
    // new document no tab is opened.
    for (bool newDocument : {false, true}) {
        const int tabs = frame->TabCount();
        user.answer = [newDocument](dialogs::Form& form) {
            FilterAnswer(form, L"o", 0, true, false, newDocument);
            return true;
        };
        View().SetSel(LineStart(View(), 1), LineStart(View(), 3) + 1);
        Run(cmd::TextFilter);
        EXPECT_EQ(TextOf(View()), "one\ntwo\nthree\nfour\n") << newDocument;
        EXPECT_EQ(frame->TabCount(), tabs) << newDocument;
        EXPECT_EQ(frame->noticeText, L"Stopped at line 3: the regular expression is too complex for it.") << newDocument;
    }
    // The hook is shared by everything that uses the engine, so it has to be removed before other
    // tests search for expressions.
    regex::SetGiveUpHookForTests(nullptr);
    EXPECT_FALSE(CanUndo());
    TheSettings.FindHistory = savedHistory;
}

}  // namespace
