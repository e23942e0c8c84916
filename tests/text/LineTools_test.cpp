// Number Lines, Add Prefix/Suffix, paragraph reflow, Align by Separator, Repeat Selection, the number
// base converter and Evaluate Expression: their engines on tables of cases, and each tool run from its
// command on a real window, with a stand-in for the user answering its dialog.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "scripting/LuaEvaluate.h"
#include "shell/CommandTable.h"
#include "text/Align.h"
#include "text/NumberBase.h"
#include "text/NumberLines.h"
#include "text/Reflow.h"
#include "text/RepeatSelection.h"
#include "text/TextTestSupport.h"
#include "text/TextTools.h"

namespace {

using namespace texttest;
using Lines = std::vector<std::string>;

// ---- The engines ----

TEST(NumberLines, NumbersFormatsAndSkips) {
    // Blank lines here include those of spaces alone: with skipping on, "", "   " pass through
    // unchanged and use up no number, so "b" after them gets 2. With skipping off an empty line is
    // numbered too and becomes "2. ".
    struct Case {
        const char* name;
        // The values stand in the order start, step, minimum width, fill with zeros, format, skip
        // blank lines. Filling goes in front of the finished number, its sign included: start 0,
        // step -5 and width 3 give "000", "0-5" and "-10". The width is a minimum, so 10 fits
        // width 2 without filling.
        ted::Numbering numbering;
        Lines lines;
        Lines result;
    } cases[] = {
        {"defaults", {1, 1, 0, false, "{n}. ", false}, {"a", "b", "c"}, {"1. a", "2. b", "3. c"}},
        {"width 2 with spaces", {9, 1, 2, false, "{n}. ", false}, {"a", "b"}, {" 9. a", "10. b"}},
        {"width 2 with zeros", {9, 1, 2, true, "{n}. ", false}, {"a", "b"}, {"09. a", "10. b"}},
        {"negative step", {0, -5, 0, false, "{n} ", false}, {"a", "b", "c"}, {"0 a", "-5 b", "-10 c"}},
        {"zeros in front of the minus sign", {0, -5, 3, true, "{n} ", false}, {"a", "b", "c"}, {"000 a", "0-5 b", "-10 c"}},
        {"number twice", {1, 1, 0, false, "{n}-{n}:", false}, {"a"}, {"1-1:a"}},
        {"no number in the format", {1, 1, 0, false, "> ", false}, {"a", "b"}, {"> a", "> b"}},
        {"a tab after the number", {1, 1, 0, false, "{n}\t", false}, {"a"}, {"1\ta"}},
        {"blank lines skipped", {1, 1, 0, false, "{n}. ", true}, {"a", "", "   ", "b"}, {"1. a", "", "   ", "2. b"}},
        {"blank lines numbered", {1, 1, 0, false, "{n}. ", false}, {"a", "", "b"}, {"1. a", "2. ", "3. b"}},
        {"step zero", {7, 0, 0, false, "{n}", false}, {"a", "b"}, {"7a", "7b"}},
    };
    for (Case& c : cases) {
        // NumberLines rewrites the vector it is given, so it works on a copy and the row of the
        // table keeps its input.
        Lines lines = c.lines;
        ted::NumberLines(lines, c.numbering);
        EXPECT_EQ(lines, c.result) << c.name;
    }
}

// The rule for empty differs from that of NumberLines: a line of two spaces holds bytes and is
// wrapped as "<  >" even when empty lines are skipped.
TEST(PrefixSuffix, SkipsOnlyLinesWithoutAnyByte) {
    Lines lines = {"a", "", "  "};
    ted::AddPrefixSuffix(lines, "<", ">", true);
    EXPECT_EQ(lines, (Lines{"<a>", "", "<  >"}));
    lines = {"a", ""};
    ted::AddPrefixSuffix(lines, "<", ">", false);
    EXPECT_EQ(lines, (Lines{"<a>", "<>"}));
}

TEST(Reflow, WrapsAndJoinsParagraphs) {
    struct Case {
        const char* name;
        // The width is counted in characters and includes the indentation. "  three four" is
        // exactly 12 wide and stays whole at column 12, so "five" goes to a line of its own under
        // the first line's indentation. Four and five accented letters with a space are 10
        // characters but 19 bytes, and stay on one line at column 10. Column 3 is raised to 10:
        // "abc def" takes 7, and " ghi" would make 11.
        int column;
        // True makes one line of each paragraph, and the column plays no part, hence the 0 in
        // those rows. Joining trims the ends of the lines it puts together but keeps runs of
        // spaces inside them, while wrapping rebuilds the text from its words with single spaces.
        bool join;
        Lines lines;
        Lines result;
    } cases[] = {
        {"two words a line", 10, false, {"abc def ghi jkl"}, {"abc def", "ghi jkl"}},
        {"the first line's indentation", 12, false, {"  one two", "    three four five"},
         {"  one two", "  three four", "  five"}},
        {"a long word alone", 20, false, {"a " + std::string(30, 'w') + " b"}, {"a", std::string(30, 'w'), "b"}},
        {"a blank line between paragraphs stays", 10, false, {"aa bb", "cc", "   ", "dd", "ee"},
         {"aa bb cc", "   ", "dd ee"}},
        {"runs of spaces become one when wrapping", 80, false, {"a    b\tc"}, {"a b c"}},
        {"a column below 10 counts as 10", 3, false, {"abc def ghi"}, {"abc def", "ghi"}},
        {"characters, not bytes", 10, false, {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
         {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"}},
        {"join", 0, true, {"a", "  b  ", "c"}, {"a b c"}},
        {"join keeps inner runs", 0, true, {"one  two", "three"}, {"one  two three"}},
        {"join keeps the indentation", 0, true, {"\tx", "y", "", "z"}, {"\tx y", "", "z"}},
        {"nothing but blank lines", 10, false, {"", " "}, {"", " "}},
    };
    for (const Case& c : cases) EXPECT_EQ(ted::ReflowLines(c.lines, c.column, c.join), c.result) << c.name;
    // A text without words still gives one line, holding just the indentation, and not an empty
    // list.
    EXPECT_EQ(ted::WrapWords("", 10, "  "), Lines{"  "});
    // Ten two-byte letters fit in a width of 10.
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "\xc3\xa9";
    EXPECT_EQ(ted::WrapWords(ten + " x", 10, ""), (Lines{ten, "x"}));
}

TEST(Align, AlignsTheFirstOrEverySeparator) {
    struct Case {
        const char* name;
        const char* separator;
        // With every occurrence aligned, each piece between separators is a column with its own
        // width: "a|bb|c" over "aaa|b|cc" has widths 3 and 2. What follows the last separator is
        // not padded. With false, a second "=" stays inside the rest of the line as it was.
        bool every;
        // Blanks around the separator are dropped before measuring, then the text before it is
        // padded to the widest. With "a" and "long_name" the widest is 9, so "=" lands at column
        // 9, or at 10 when one space is kept. One space follows the separator either way. A line
        // without the separator is not measured: "  plain  " does not push the others out.
        bool keepSpace;
        Lines lines;
        Lines result;
    } cases[] = {
        {"first, one space kept", "=", false, true, {"a = 1", "long_name = 22", "x=3"},
         {"a         = 1", "long_name = 22", "x         = 3"}},
        {"first, no space kept", "=", false, false, {"a = 1", "long_name = 22", "x=3"},
         {"a        = 1", "long_name= 22", "x        = 3"}},
        {"a line without the separator stays", "=", false, true, {"a = 1", "  plain  ", "bb = 2"},
         {"a  = 1", "  plain  ", "bb = 2"}},
        {"every occurrence makes columns", "|", true, false, {"a|bb|c", "aaa|b|cc"}, {"a  | bb| c", "aaa| b | cc"}},
        {"only the first", "=", false, true, {"a=b=c", "xx=y"}, {"a  = b=c", "xx = y"}},
        {"the indentation counts", "=", false, true, {"    a = 1", "bb = 2"}, {"    a = 1", "bb    = 2"}},
        {"tab separator", "\t", false, true, {"a\t1", "ccc\t2"}, {"a   \t 1", "ccc \t 2"}},
        {"characters, not bytes", "=", false, true, {"\xc3\xa9=1", "ab=2"}, {"\xc3\xa9  = 1", "ab = 2"}},
    };
    for (const Case& c : cases) {
        Lines lines = c.lines;
        ted::AlignLines(lines, c.separator, c.every, c.keepSpace);
        EXPECT_EQ(lines, c.result) << c.name;
    }
}

// The separator goes between copies and not after the last one, so three copies take two
// separators and a single copy takes none.
TEST(Repeat, CopiesWithTheSeparatorBetween) {
    EXPECT_EQ(ted::RepeatText("ab", 3, ""), "ababab");
    EXPECT_EQ(ted::RepeatText("x", 2, ", "), "x, x");
    EXPECT_EQ(ted::RepeatText("x", 1, "-"), "x");
    EXPECT_EQ(ted::RepeatText("x", 3, "\r\n"), "x\r\nx\r\nx");
}

// A prefix decides the base; without one, digits alone are read as decimal and a hexadecimal
// letter makes the whole number hexadecimal, so "1e5" is 0x1e5 and no power of ten. Reading stops
// at the first character that is no digit of the base: "0b102" gives binary 10, which is 2. A
// minus wraps around in 64 bits, a number too large stays at UINT64_MAX, and text without digits
// gives 0.
TEST(NumberBase, DetectsTheBaseWrapsAndSaturates) {
    struct Case {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"ff", 255},      {"FF", 255},   {"255", 255},  {"0b1010", 10}, {"0o17", 15}, {"0X1F", 31},
        {"1e5", 0x1e5},   {"-1", UINT64_MAX}, {" 42\t", 42}, {"12abc", 0x12abc}, {"0x", 0}, {"zz", 0},
        {"0b102", 2},     {"+7", 7},     {"-0x10", 0}, {"99999999999999999999", UINT64_MAX},
        {"0xffffffffffffffff", UINT64_MAX}, {"0x10000000000000000", UINT64_MAX}, {"-2", UINT64_MAX - 1},
        {"0x0xff", 255},
    };
    for (const Case& c : cases) EXPECT_EQ(ted::ReadNumber(c.text), c.value) << c.text;
    // Zero must give one digit and not an empty text. ToBase writes the digits without a prefix,
    // the letters in upper case.
    EXPECT_EQ(ted::ToBase(0, 2), "0");
    EXPECT_EQ(ted::ToBase(255, 16), "FF");
    EXPECT_EQ(ted::ToBase(UINT64_MAX, 16), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(ted::ToBase(8, 8), "10");
    EXPECT_EQ(ted::ToBase(10, 2), "1010");
}

TEST(Evaluate, TheSuffixOfTheCaretsLine) {
    struct Case {
        const char* line;
        const char* suffix;
    } cases[] = {{"2*3", " = 6"}, {"2*3=", " 6"}, {"2*3= ", "6"}, {"2*3 =", " 6"}, {"x = 2*3", " = 6"}};
    // The suffix adds just what the end of the line lacks of " = " before the result: "2*3=" needs
    // the space, "2*3= " needs nothing more. An "=" inside the line, as in "x = 2*3", does not
    // count as the one at the end.
    for (const Case& c : cases) EXPECT_EQ(ted::EvaluationSuffix(c.line, "6"), c.suffix) << c.line;
}

// ---- The tools from their commands ----

class ToolCommandsTest : public texttest::StandInTest {
protected:
    // True means that the command was recognised, not that it changed the text: the tests of
    // refusals and of Cancel go through here as well.
    void Run(int id) { EXPECT_TRUE(ted::Run(frame, View(), id)); }
    // Comparing texts cannot tell an untouched document from one replaced by the same text; the
    // undo history can. This relies on SetText leaving no undo step behind.
    bool CanUndo() { return View().Call(SCI_CANUNDO) != 0; }
};

TEST_F(ToolCommandsTest, NumberLinesNumbersTheWholeSelectedLinesInOneStep) {
    SetText(View(), "one\ntwo\nthree\nfour\nfive\n");
    // Both ends lie inside their lines, in "two" and in "four", so the result shows that the
    // selection is widened to whole lines.
    View().SetSel(LineStart(View(), 1) + 1, LineStart(View(), 3) + 2);
    user.answer = [](dialogs::Form& form) {
        // The remembered values are shown as they start.
        EXPECT_EQ(*FieldOf(form, L"Start at").number, 1);
        EXPECT_EQ(*FieldOf(form, L"Prefix format").text, L"{n}. ");
        EXPECT_FALSE(*FieldOf(form, L"Skip empty lines").flag);
        *FieldOf(form, L"Prefix format").text = L"{n}\\t";
        // True accepts the form with the values now in its fields. The backslash and t typed above
        // are two characters, which the tool turns into a tab when it writes the number.
        return true;
    };
    Run(cmd::TextNumberLines);
    EXPECT_EQ(TextOf(View()), "one\n1\ttwo\n2\tthree\n3\tfour\nfive\n");
    View().Call(SCI_UNDO);
    EXPECT_EQ(TextOf(View()), "one\ntwo\nthree\nfour\nfive\n");
    EXPECT_EQ(user.formTitles, std::vector<std::wstring>{L"Number Lines"});

    // The format typed before is proposed again (and put back to its start value here); Cancel then
    // changes nothing.
    user.answer = [](dialogs::Form& form) {
        // What is remembered is the text as typed, with its backslash, and not the tab made from
        // it; otherwise the field would propose a tab character.
        EXPECT_EQ(*FieldOf(form, L"Prefix format").text, L"{n}\\t");
        *FieldOf(form, L"Prefix format").text = L"{n}. ";
        return true;
    };
    SetText(View(), "a");
    Run(cmd::TextNumberLines);
    EXPECT_EQ(TextOf(View()), "1. a");
    user.answer = nullptr;
    Run(cmd::TextNumberLines);
    EXPECT_EQ(TextOf(View()), "1. a");
}

TEST_F(ToolCommandsTest, PrefixSuffixSkipsEmptyLinesAndChangesNothingWithEmptyTexts) {
    SetText(View(), "a\n\n  \n");
    user.answer = [](dialogs::Form& form) {
        // Skipping starts switched on here, while Number Lines starts with it off. The line of two
        // spaces still gets its prefix and suffix, as in the engine.
        EXPECT_TRUE(*FieldOf(form, L"Skip empty lines").flag);
        *FieldOf(form, L"Prefix").text = L"[\\t";
        *FieldOf(form, L"Suffix").text = L"]";
        return true;
    };
    Run(cmd::TextPrefixSuffix);
    EXPECT_EQ(TextOf(View()), "[\ta]\n\n[\t  ]\n");

    SetText(View(), "a\r\nb\r\n", SC_EOL_CRLF);
    user.answer = [](dialogs::Form& form) {
        FieldOf(form, L"Prefix").text->clear();
        FieldOf(form, L"Suffix").text->clear();
        return true;
    };
    Run(cmd::TextPrefixSuffix);
    EXPECT_EQ(TextOf(View()), "a\r\nb\r\n");
    // Two empty texts must not even replace the lines by themselves, which would leave an undo
    // step.
    EXPECT_FALSE(CanUndo());
}

TEST_F(ToolCommandsTest, WrapProposesTheEdgeColumnThenTheLastOneAndJoinNeedsNoDialog) {
    // The settings are shared by the whole test program, so the edge column is kept here and put
    // back before the proposals are compared.
    const int saved = TheSettings.Layouts[static_cast<size_t>(frame->mode)].EdgeColumn;
    TheSettings.Layouts[static_cast<size_t>(frame->mode)].EdgeColumn = 100;
    std::vector<int> proposed;
    user.answer = [&](dialogs::Form& form) {
        // A reference to the field's own number, so setting it to 10 below is what the user's
        // typing would do. The value is noted first: 100 from the edge column on the first run,
        // then the 10 accepted there.
        int& column = *FieldOf(form, L"Wrap at column").number;
        proposed.push_back(column);
        EXPECT_EQ(FieldOf(form, L"Wrap at column").min, 10);
        EXPECT_EQ(FieldOf(form, L"Wrap at column").max, 10000);
        column = 10;
        return true;
    };
    SetText(View(), "abc def ghi jkl\n\nx\ny\n");
    Run(cmd::TextWrap);
    EXPECT_EQ(TextOf(View()), "abc def\nghi jkl\n\nx y\n");
    Run(cmd::TextWrap);
    TheSettings.Layouts[static_cast<size_t>(frame->mode)].EdgeColumn = saved;
    EXPECT_EQ(proposed, (std::vector<int>{100, 10}));

    // Clearing the titles of the two wraps lets the check below speak for the join alone.
    user.formTitles.clear();
    Run(cmd::TextUnwrap);
    EXPECT_EQ(TextOf(View()), "abc def ghi jkl\n\nx y\n");
    EXPECT_TRUE(user.formTitles.empty());
}

TEST_F(ToolCommandsTest, AlignOnTheChosenSeparatorAndNothingForAnEmptyOne) {
    SetText(View(), "a\tb\nccc\td\n");
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(*FieldOf(form, L"Separator").text, L"=");
        EXPECT_TRUE(*FieldOf(form, L"Keep one space before the separator").flag);
        *FieldOf(form, L"Separator").text = L"\\t";
        return true;
    };
    Run(cmd::TextAlign);
    // The widest first piece is "ccc", 3 characters, and one space is kept, so the tab stands
    // after 4 characters on both lines.
    EXPECT_EQ(TextOf(View()), "a   \t b\nccc \t d\n");

    SetText(View(), "a=1\nbb=2\n");
    user.answer = [](dialogs::Form& form) {
        FieldOf(form, L"Separator").text->clear();
        return true;
    };
    Run(cmd::TextAlign);
    EXPECT_EQ(TextOf(View()), "a=1\nbb=2\n");
    // Typing "=" again also puts the remembered separator back to its start value for later tests.
    user.answer = [](dialogs::Form& form) {
        *FieldOf(form, L"Separator").text = L"=";
        return true;
    };
    Run(cmd::TextAlign);
    EXPECT_EQ(TextOf(View()), "a  = 1\nbb = 2\n");
}

TEST_F(ToolCommandsTest, RepeatSelectionRepeatsOneSelectionOrRefuses) {
    SetText(View(), "x ab y", SC_EOL_CRLF);
    // Positions 2 to 4 hold "ab".
    View().SetSel(2, 4);
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(*FieldOf(form, L"Times").number, 2);
        EXPECT_EQ(FieldOf(form, L"Times").max, 100000);
        *FieldOf(form, L"Times").number = 3;
        *FieldOf(form, L"Separator").text = L"\\n";
        return true;
    };
    Run(cmd::TextRepeat);
    EXPECT_EQ(TextOf(View()), "x ab\r\nab\r\nab y");
    // The typed \n became the document's own CRLF. Three copies of 2 characters and two breaks of
    // 2 make 10, so the selection runs from 2 to 12 and covers the whole result.
    EXPECT_EQ(Selection(View()), Sel(2, 12));

    // Once: nothing changes, no undo step.
    SetText(View(), "ab");
    View().SetSel(0, 2);
    user.answer = [](dialogs::Form& form) {
        *FieldOf(form, L"Times").number = 1;
        return true;
    };
    Run(cmd::TextRepeat);
    EXPECT_EQ(TextOf(View()), "ab");
    EXPECT_FALSE(CanUndo());

    // The refusals: no dialog, a notice.
    struct Refusal {
        bool twoSelections;
        const wchar_t* notice;
    } refusals[] = {{false, L"Select the text to repeat first."},
                    {true, L"Repeat Selection works on one selection at a time."}};
    for (const Refusal& r : refusals) {
        SetText(View(), "one two");
        if (r.twoSelections) {
            View().Call(SCI_SETSELECTION, 0, 3);
            View().Call(SCI_ADDSELECTION, 4, 7);
        }
        user.formTitles.clear();
        frame->noticeText.clear();
        Run(cmd::TextRepeat);
        // The answer set above is still in place and would accept a form, so the empty list of
        // titles is what shows that none was opened.
        EXPECT_TRUE(user.formTitles.empty());
        EXPECT_EQ(frame->noticeText, r.notice);
        EXPECT_EQ(TextOf(View()), "one two");
    }
}

TEST_F(ToolCommandsTest, TheBaseConverterShowsTheFormsAndReplacesWithTheChosenOne) {
    SetText(View(), "value ff here");
    View().SetSel(7, 7);  // the caret in the word
    std::wstring note;
    user.answer = [&](dialogs::Form& form) {
        note = form.fields[0].label;
        // The number is the index of the choice: 0 to 3 follow the order of the note, decimal to
        // binary, and 4 is "Nothing".
        EXPECT_EQ(*FieldOf(form, L"Replace the selection with").number, 0);
        *FieldOf(form, L"Replace the selection with").number = 3;
        return true;
    };
    Run(cmd::ConvertNumberBase);
    EXPECT_EQ(note, L"Decimal:      255\nHexadecimal:  0xFF\nOctal:        0o377\nBinary:       0b11111111");
    EXPECT_EQ(TextOf(View()), "value 0b11111111 here");
    // With no selection the word around the caret is taken. The new text of 10 characters starts
    // where "ff" did, at 6, and is left selected.
    EXPECT_EQ(Selection(View()), Sel(6, 16));

    // A selection with spaces is replaced whole; "Nothing" is remembered and changes nothing.
    SetText(View(), "[ 255 ]");
    View().SetSel(1, 6);
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(*FieldOf(form, L"Replace the selection with").number, 3);
        *FieldOf(form, L"Replace the selection with").number = 1;
        return true;
    };
    Run(cmd::ConvertNumberBase);
    EXPECT_EQ(TextOf(View()), "[0xFF]");
    user.answer = [](dialogs::Form& form) {
        *FieldOf(form, L"Replace the selection with").number = 4;
        return true;
    };
    // No new selection is made, since the conversion before left its result selected; that is the
    // number read here.
    Run(cmd::ConvertNumberBase);
    EXPECT_EQ(TextOf(View()), "[0xFF]");
    user.answer = [](dialogs::Form& form) {
        EXPECT_EQ(*FieldOf(form, L"Replace the selection with").number, 4);
        *FieldOf(form, L"Replace the selection with").number = 0;  // the start value again
        return true;
    };
    View().SetSel(1, 5);
    Run(cmd::ConvertNumberBase);
    EXPECT_EQ(TextOf(View()), "[255]");

    // Nothing to read: a notice and no dialog.
    SetText(View(), "  \n");
    View().SetSel(0, 2);
    user.formTitles.clear();
    frame->noticeText.clear();
    Run(cmd::ConvertNumberBase);
    EXPECT_TRUE(user.formTitles.empty());
    EXPECT_EQ(frame->noticeText, L"Select a number first.");

    // A rectangular selection is refused: one number cannot stand for both pieces and the text
    // between them.
    SetText(View(), "a 255 b\nc 16 d\n");
    View().Call(SCI_SETRECTANGULARSELECTIONANCHOR, 2);
    View().Call(SCI_SETRECTANGULARSELECTIONCARET, LineStart(View(), 1) + 4);
    user.formTitles.clear();
    frame->noticeText.clear();
    Run(cmd::ConvertNumberBase);
    EXPECT_TRUE(user.formTitles.empty());
    EXPECT_EQ(frame->noticeText, L"Number Base Converter works on one selection at a time.");
    EXPECT_EQ(TextOf(View()), "a 255 b\nc 16 d\n");
}

TEST_F(ToolCommandsTest, EvaluateWritesTheResultBesideTheLineOrOverTheSelection) {
    struct Case {
        const char* line;
        const char* result;
    } cases[] = {
        {"2*3", "2*3 = 6"}, {"2*3=", "2*3= 6"}, {"2*3= ", "2*3= 6"}, {"  1/4  ", "  1/4   = 0.25"},
        {"", ""},           {"=", "="},         {" = ", " = "},
    };
    for (const Case& c : cases) {
        // A std::string, so that the comparison with c.result further down compares characters;
        // two const char* would compare addresses.
        const std::string line = c.line;
        // The second line shows that the result goes to the end of the caret's line and not to the
        // end of the document. Blanks at the end of a line stay, so "  1/4  " has three spaces
        // before its "=". A line with no expression gets neither a result nor a notice.
        SetText(View(), line + "\nnext");
        View().SetSel(0, 0);
        frame->noticeText.clear();
        Run(cmd::TextEvaluate);
        EXPECT_EQ(TextOf(View()), std::string(c.result) + "\nnext") << c.line;
        // The caret after the result, or where it was when nothing was written.
        const int64_t caret = line == c.result ? 0 : LineEnd(View(), 0);
        EXPECT_EQ(Selection(View()), Sel(caret, caret)) << c.line;
        EXPECT_TRUE(frame->noticeText.empty()) << c.line;
    }
    SetText(View(), "x 2^10 y");
    View().SetSel(2, 6);
    Run(cmd::TextEvaluate);
    EXPECT_EQ(TextOf(View()), "x 1024 y");
    // "2^10" and "1024" are both 4 characters long, so the selected result has the same ends as
    // before.
    EXPECT_EQ(Selection(View()), Sel(2, 6));

    // Each piece of a rectangular selection is its own expression; the text beside them stays.
    SetText(View(), "ab1+2cd\nab2+3cd\n");
    View().Call(SCI_SETRECTANGULARSELECTIONANCHOR, 2);
    View().Call(SCI_SETRECTANGULARSELECTIONCARET, LineStart(View(), 1) + 5);
    Run(cmd::TextEvaluate);
    EXPECT_EQ(TextOf(View()), "ab3cd\nab5cd\n");
    // One piece that cannot be evaluated leaves them all.
    SetText(View(), "ab1+2cd\nab2+(cd\n");
    // The second line starts at 8, so the pieces are "1+2" and "2+(". The first one alone would
    // give 3, but nothing may be written until each piece has a value.
    View().Call(SCI_SETSELECTION, 2, 5);
    View().Call(SCI_ADDSELECTION, 10, 13);
    frame->noticeText.clear();
    Run(cmd::TextEvaluate);
    EXPECT_EQ(TextOf(View()), "ab1+2cd\nab2+(cd\n");
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix;
    // the reason after it is left open.
    EXPECT_EQ(frame->noticeText.rfind(L"Could not evaluate: ", 0), 0u) << ToUtf8(frame->noticeText);

    // A refusal leaves the document alone and says why.
    const char* refused[] = {"1 +", "os.execute(\"x\")", "io.open(\"x\")", "require(\"os\")", "load(\"return 1\")()",
                             "string.rep(\"x\", 1e10)", "(function() while true do end end)()"};
    // The rows are an unfinished expression, calls that reach for the system, for modules or for
    // loading code, a result too large, and a loop without end. Each must end in the same kind of
    // notice, with nothing appended to the line.
    for (const char* expression : refused) {
        SetText(View(), expression);
        frame->noticeText.clear();
        Run(cmd::TextEvaluate);
        EXPECT_EQ(TextOf(View()), expression);
        EXPECT_EQ(frame->noticeText.rfind(L"Could not evaluate: ", 0), 0u) << expression << " " << ToUtf8(frame->noticeText);
    }

    // Work the evaluator cannot count (inside Lua's own functions) is stopped at the time limit,
    // lowered here, and said to be so.
    const EvaluateLimits saved = evaluateLimits;
    // An empty string repeated stays empty, so the call below costs time and no memory, and no
    // limit on size can end it. The limits are shared, so the saved ones go back before the
    // checks.
    evaluateLimits.runMs = 300;
    SetText(View(), "(''):rep(1e15)");
    frame->noticeText.clear();
    Run(cmd::TextEvaluate);
    evaluateLimits = saved;
    EXPECT_EQ(TextOf(View()), "(''):rep(1e15)");
    EXPECT_EQ(frame->noticeText, L"Gave up on the expression: it took too long and was stopped.");
}

}  // namespace
