// The editor's text commands on the active view of a real window: lines, selections, braces,
// folding, spelling, and what goes on to the text tools.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/TextCommands.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "languages/Spelling.h"
#include "support/FakeSpellChecker.h"
#include "shell/CommandTable.h"
#include "text/TextTestSupport.h"
#include "text/TextLines.h"
#include "text/TextTools.h"

namespace {

using namespace texttest;

// The dialogs answered by a stand-in (Cancel), the reports kept unseen.
class TextCommandsTest : public texttest::StandInTest {
protected:
    void TearDown() override {
        spelling::ResetSpellChecker();
        StandInTest::TearDown();
    }
    bool Run(int id) { return text::Run(frame, View(), id); }
};

TEST_F(TextCommandsTest, JoinTakesTheSelectedLinesOrTheNextLine) {
    struct Case {
        const char* name;
        int64_t anchorLine, anchorColumn, caretLine, caretColumn;
        std::string result;
    } cases[] = {
        {"caret alone joins its line with the next", 1, 1, 1, 1, "l0\nl1 l2\nl3\nl4\nl5"},
        {"line 2 to column 0 of line 5", 2, 1, 5, 0, "l0\nl1\nl2 l3 l4\nl5"},
        {"caret on the last line joins nothing", 5, 1, 5, 1, "l0\nl1\nl2\nl3\nl4\nl5"},
    };
    for (const Case& c : cases) {
        SetText(View(), "l0\nl1\nl2\nl3\nl4\nl5");
        View().SetSel(LineStart(View(), c.anchorLine) + c.anchorColumn, LineStart(View(), c.caretLine) + c.caretColumn);
        EXPECT_TRUE(Run(cmd::LineJoin)) << c.name;
        EXPECT_EQ(TextOf(View()), c.result) << c.name;
    }
}

// Join Lines works on a copy of the text off the window's thread, and gives what the editing control's
// own join of the same lines gives, text and selection alike: a space for each break (a CR LF as one)
// unless a space stands before it, none added after a tab's absence, the selection's ends moved as the
// control moves them; and it is one undo step.
TEST_F(TextCommandsTest, JoinGivesWhatTheControlsOwnJoinGives) {
    struct Case {
        const char* name;
        const char* text;
        int64_t anchor, caret;  // -1: the end of the text
    } cases[] = {
        {"all of it selected", "a\nb\nc", 0, -1},
        {"all of it, the caret at the start", "a\nb\nc", -1, 0},
        {"a space before the break stays the only one", "a \nb  \nc", 0, -1},
        {"CR LF breaks and a lone CR", "a\r\nb\rc\r\nd", 0, -1},
        {"empty lines, the first one too", "\n\nb\n\nc", 0, -1},
        {"a tab before the break, blanks after it", "a\t\n  b\n\tc", 0, -1},
        {"from inside the first line to inside the third", "one\ntwo\nthree\nfour", 1, 10},
        {"the caret at a line's end", "ab\ncd\nef", 2, 2},
        {"the caret at the next line's start", "ab\ncd\nef", 3, 3},
        {"the selection ending at a break", "ab\ncd\nef", 0, 5},
        {"letters of more than one byte", "\xC3\xA9\n\xC3\xBC\n\xE2\x82\xAC", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = [&](int64_t at) { return at < 0 ? View().Call(SCI_GETLENGTH) : at; };
        // The control's own join of the lines the command takes.
        SetText(View(), c.text);
        View().SetSel(place(c.anchor), place(c.caret));
        int64_t start = 0, end = 0;
        text::LineRange(View(), start, end, false);
        const int64_t line = View().Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));
        if (line == View().Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end)))
            end = LineEnd(View(), std::min(line + 1, View().Call(SCI_GETLINECOUNT) - 1));
        View().Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(start), end);
        View().Call(SCI_LINESJOIN);
        const std::string joined = TextOf(View());
        const Sel selected = Selection(View());
        SetText(View(), c.text);
        View().SetSel(place(c.anchor), place(c.caret));
        EXPECT_TRUE(Run(cmd::LineJoin));
        EXPECT_EQ(TextOf(View()), joined);
        EXPECT_EQ(Selection(View()), selected);
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text);
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
    }
}

// Indent and Outdent of a selection over several lines, and Duplicate of a selection, work on a copy
// off the window's thread and give what the control's own Tab, Shift+Tab and duplicate give: text,
// selection and one undo step.
TEST_F(TextCommandsTest, IndentOutdentAndDuplicateGiveWhatTheControlsOwnGive) {
    struct Case {
        const char* name;
        int id;
        int message;  // the control's own
        const char* text;
        int64_t anchor, caret;  // -1: the end of the text
        bool useTabs;
    } cases[] = {
        {"indent all, spaces", cmd::EditIndent, SCI_TAB, "a\n  b\n\n\tc\n   \nd", 0, -1, false},
        {"indent all, tabs", cmd::EditIndent, SCI_TAB, "a\n  b\n\n\tc\n   \nd", 0, -1, true},
        {"indent to column 0 of a line", cmd::EditIndent, SCI_TAB, "a\nb\nc\nd", 0, 4, false},
        {"indent upwards from inside a line", cmd::EditIndent, SCI_TAB, "a\nbb\ncc\nd", 6, 3, false},
        {"indent CR LF lines", cmd::EditIndent, SCI_TAB, "a\r\nb\r\nc", 0, -1, false},
        {"outdent all, spaces", cmd::EditOutdent, SCI_BACKTAB, "a\n  b\n      c\n\t\td\n \t e", 0, -1, false},
        {"outdent all, tabs", cmd::EditOutdent, SCI_BACKTAB, "a\n  b\n      c\n\t\td\n \t e", 0, -1, true},
        {"outdent upwards to column 0", cmd::EditOutdent, SCI_BACKTAB, "    a\n    b\n    c", 10, 0, false},
        {"duplicate all", cmd::LineDuplicate, SCI_SELECTIONDUPLICATE, "a\nb\n", 0, -1, false},
        {"duplicate backwards", cmd::LineDuplicate, SCI_SELECTIONDUPLICATE, "one two three", 7, 4, false},
    };
    View().Call(SCI_SETTABWIDTH, 4);
    View().Call(SCI_SETINDENT, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().Call(SCI_SETUSETABS, c.useTabs);
        const auto place = [&](int64_t at) { return at < 0 ? View().Call(SCI_GETLENGTH) : at; };
        SetText(View(), c.text);
        View().SetSel(place(c.anchor), place(c.caret));
        View().Call(static_cast<unsigned>(c.message));
        const std::string expected = TextOf(View());
        const Sel selected = Selection(View());
        SetText(View(), c.text);
        View().SetSel(place(c.anchor), place(c.caret));
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(TextOf(View()), expected);
        EXPECT_EQ(Selection(View()), selected);
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text);
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
    }
    View().Call(SCI_SETUSETABS, 0);
}

// Every selection as the control keeps it, with its virtual space, the rectangle and the main one.
struct Selections {
    std::vector<std::vector<int64_t>> ranges;  // anchor, its virtual space, caret, its virtual space
    bool rectangle = false;
    int64_t main = 0;
    bool operator==(const Selections&) const = default;
};

Selections SelectionsOf(const EditorView& view) {
    Selections s;
    for (uptr_t i = 0; i < static_cast<uptr_t>(view.Call(SCI_GETSELECTIONS)); ++i)
        s.ranges.push_back({view.Call(SCI_GETSELECTIONNANCHOR, i), view.Call(SCI_GETSELECTIONNANCHORVIRTUALSPACE, i),
                            view.Call(SCI_GETSELECTIONNCARET, i), view.Call(SCI_GETSELECTIONNCARETVIRTUALSPACE, i)});
    s.rectangle = view.Call(SCI_SELECTIONISRECTANGLE) != 0;
    s.main = view.Call(SCI_GETMAINSELECTION);
    return s;
}

// Duplicate of many selections and of a rectangle (more than the control is left to duplicate itself)
// works on a copy off the window's thread and gives what the control's own duplicate gives: the text,
// every selection with its virtual space, the rectangle and the main selection; one undo step.
TEST_F(TextCommandsTest, DuplicateOfManySelectionsAndARectangleGivesWhatTheControlsOwnGives) {
    // A hundred lines of 0 to 12 letters, and a line of 300.
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::string(static_cast<size_t>(i % 7 * 2), static_cast<char>('a' + i % 26)) + "\n";
    text += std::string(300, 'z');
    EditorView& view = View();
    // A place at a column of a line, in virtual space past its end.
    const auto rectangle = [&view](int64_t anchorLine, int64_t anchorColumn, int64_t caretLine, int64_t caretColumn) {
        const auto put = [&](int64_t line, int64_t column, int position, int space) {
            const int64_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            const int64_t at = std::min(start + column, view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)));
            view.Call(static_cast<unsigned>(position), static_cast<uptr_t>(at));
            view.Call(static_cast<unsigned>(space), static_cast<uptr_t>(start + column - at));
        };
        put(anchorLine, anchorColumn, SCI_SETRECTANGULARSELECTIONANCHOR, SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE);
        put(caretLine, caretColumn, SCI_SETRECTANGULARSELECTIONCARET, SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE);
    };
    const struct Case {
        const char* name;
        std::function<void()> select;
    } cases[] = {
        {"a rectangle, the caret at the bottom right", [&] { rectangle(0, 1, 99, 6); }},
        {"a rectangle, the caret at the top left", [&] { rectangle(99, 6, 0, 1); }},
        {"a rectangle, the caret at the bottom left", [&] { rectangle(0, 6, 99, 1); }},
        {"a rectangle ending in virtual space", [&] { rectangle(3, 2, 97, 9); }},
        {"a selection in each line, some backwards, some empty",
         [&] {
             view.SetSel(0, 0);
             for (int64_t line = 0; line < 100; ++line) {
                 const int64_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
                 const int64_t end = std::min(start + 3, view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)));
                 const int64_t from = line % 5 == 0 ? end : std::min(start + 1, end);
                 const auto [anchor, caret] = line % 2 ? std::pair(end, from) : std::pair(from, end);
                 if (line == 0) view.Call(SCI_SETSELECTION, static_cast<uptr_t>(caret), anchor);
                 else view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(caret), anchor);
             }
             view.Call(SCI_SETMAINSELECTION, 40);
         }},
        {"selections touching each other",
         [&] {
             const int64_t start = view.Call(SCI_POSITIONFROMLINE, 100);
             view.Call(SCI_SETSELECTION, static_cast<uptr_t>(start + 2), start);
             for (int64_t at = start + 2; at < start + 200; at += 2) view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(at + 2), at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(view, text);
        c.select();
        ASSERT_GT(view.Call(SCI_GETSELECTIONS), 64);
        view.Call(SCI_SELECTIONDUPLICATE);
        const std::string expected = TextOf(view);
        const Selections selected = SelectionsOf(view);
        SetText(view, text);
        c.select();
        EXPECT_TRUE(Run(cmd::LineDuplicate));
        EXPECT_TRUE(TextOf(view) == expected) << TextOf(view);
        const Selections now = SelectionsOf(view);
        EXPECT_EQ(now.rectangle, selected.rectangle);
        EXPECT_EQ(now.main, selected.main);
        EXPECT_EQ(now.ranges, selected.ranges);
        view.Call(SCI_UNDO);
        EXPECT_EQ(TextOf(view), text);
        EXPECT_FALSE(view.Call(SCI_CANUNDO));
    }
}

// The lines a long line is split into at the mode's edge column.
std::vector<std::string> SplitAt(Frame* frame, EditorView& view, int edgeColumn) {
    TheSettings.Layouts[frame->mode].EdgeColumn = edgeColumn;
    std::string words;
    for (int i = 0; i < 20; ++i) words += std::string(i ? " " : "") + "w" + std::to_string(i % 10);
    SetText(view, words);
    text::Run(frame, view, cmd::LineSplit);
    std::vector<std::string> lines;
    for (int64_t line = 0; line < view.Call(SCI_GETLINECOUNT); ++line) lines.push_back(view.LineText(line));
    return lines;
}

TEST_F(TextCommandsTest, SplitBreaksAtTheEdgeColumnButNeverBelowTenCharacters) {
    const sptr_t zero = View().Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0"));
    const std::vector<std::string> at8 = SplitAt(frame, View(), 8);
    ASSERT_GT(at8.size(), 2u);
    for (const std::string& line : at8)
        EXPECT_LE(View().Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(line.c_str())), zero * 10) << line;
    EXPECT_EQ(SplitAt(frame, View(), 10), at8);
    EXPECT_LT(SplitAt(frame, View(), 30).size(), at8.size());
    // The 59 characters fit within 100 zeros: nothing is split.
    EXPECT_EQ(SplitAt(frame, View(), 100).size(), 1u);
}

TEST_F(TextCommandsTest, JoinAndSplitLeaveAReadOnlyDocumentAlone) {
    SetText(View(), "one two three four five six seven eight nine ten\nnext");
    View().Call(SCI_SETREADONLY, 1);
    for (const int id : {cmd::LineJoin, cmd::LineSplit}) {
        EXPECT_TRUE(Run(id));
        EXPECT_EQ(TextOf(View()), "one two three four five six seven eight nine ten\nnext");
    }
    View().Call(SCI_SETREADONLY, 0);
}

TEST_F(TextCommandsTest, InsertAboveAndBelowKeepTheIndentationInOneUndoStep) {
    struct Case {
        int eolMode;
        const char* text;
        const char* result;
    } cases[] = {
        {SC_EOL_LF, "a\n    b\n", "a\n    \n    b\n"},
        {SC_EOL_CRLF, "a\r\n    b\r\n", "a\r\n    \r\n    b\r\n"},
    };
    View().Call(SCI_SETUSETABS, 0);
    for (const Case& c : cases) {
        SetText(View(), c.text, c.eolMode);
        const int64_t inB = LineEnd(View(), 1);
        View().SetSel(inB, inB);
        EXPECT_TRUE(Run(cmd::LineInsertAbove));
        EXPECT_EQ(TextOf(View()), c.result);
        const int64_t indented = LineStart(View(), 1) + 4;
        EXPECT_EQ(Selection(View()), Sel(indented, indented));
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text);
    }
    // Insert Below: a new line after the caret's, whatever the caret's column, indented as the line
    // (the window's indentation of a new line); one undo takes back the line and its indentation (it took
    // two).
    View().Call(SCI_SETUSETABS, 1);
    for (const char* text : {"first\nsecond", "\tfirst\nsecond"}) {
        SCOPED_TRACE(text);
        SetText(View(), text);
        View().SetSel(2, 2);
        EXPECT_TRUE(Run(cmd::LineInsertBelow));
        const std::string first = std::string(text).substr(0, std::string(text).find('\n'));
        EXPECT_EQ(TextOf(View()), first + "\n" + (first[0] == '\t' ? "\t" : "") + "\nsecond");
        EXPECT_EQ(View().Call(SCI_LINEFROMPOSITION, View().Call(SCI_GETCURRENTPOS)), 1);
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), text);
    }
}

TEST_F(TextCommandsTest, SelectLineTakesTheBreakExceptOnTheLastLine) {
    SetText(View(), "one\ntwo\nthree");
    View().SetSel(5, 5);
    EXPECT_TRUE(Run(cmd::SelectLine));
    EXPECT_EQ(Selection(View()), Sel(4, 8));
    View().SetSel(10, 10);
    EXPECT_TRUE(Run(cmd::SelectLine));
    EXPECT_EQ(Selection(View()), Sel(8, 13));
}

TEST_F(TextCommandsTest, SelectParagraphStopsAtBlankLinesOfTabsAndSpaces) {
    SetText(View(), "\t\npara 1\npara 2\npara 3\n\t \t\nafter");
    struct Case {
        int64_t caretLine;
        int64_t firstLine;
        int64_t lastLine;
    } cases[] = {
        {2, 1, 3},
        {1, 1, 3},
        {5, 5, 5},
        // A blank caret line is not tested: it joins the lines above and below it.
        {4, 1, 5},
        {0, 0, 3},
    };
    for (const Case& c : cases) {
        View().SetSel(LineStart(View(), c.caretLine), LineStart(View(), c.caretLine));
        EXPECT_TRUE(Run(cmd::SelectParagraph));
        EXPECT_EQ(Selection(View()), Sel(LineStart(View(), c.firstLine), LineEnd(View(), c.lastLine))) << c.caretLine;
    }
}

TEST_F(TextCommandsTest, BracesAtOrJustBeforeTheCaret) {
    SetText(View(), "x = (a + [b]);");
    struct Case {
        int id;
        int64_t caret;
        Sel result;
    } cases[] = {
        {cmd::SearchSelectToBrace, 13, Sel(4, 13)},  // just after ")": from "(" to ")" inclusive
        {cmd::SearchSelectToBrace, 4, Sel(4, 13)},   // at "("
        {cmd::SearchSelectToBrace, 10, Sel(9, 12)},  // after "[" and before "b": the "[" just before
        {cmd::SearchMatchingBrace, 13, Sel(4, 4)},
        {cmd::SearchMatchingBrace, 9, Sel(11, 11)},
        {cmd::SearchMatchingBrace, 2, Sel(2, 2)},  // no brace: nothing happens
    };
    for (const Case& c : cases) {
        View().SetSel(c.caret, c.caret);
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(Selection(View()), c.result) << c.id << " at " << c.caret;
    }
}

TEST_F(TextCommandsTest, SelectionsOfWordsLinesAndOccurrences) {
    SetText(View(), "cat concat cat\nCat cat.\n");
    View().SetSel(1, 1);
    EXPECT_TRUE(Run(cmd::SelectWord));
    EXPECT_EQ(Selection(View()), Sel(0, 3));

    // Nothing selected: whole words with case; "concat" and "Cat" stay out.
    View().SetSel(1, 1);
    EXPECT_TRUE(Run(cmd::SelectAllOccurrences));
    std::vector<Sel> got;
    for (sptr_t i = 0; i < View().Call(SCI_GETSELECTIONS); ++i)
        got.emplace_back(View().Call(SCI_GETSELECTIONNSTART, i), View().Call(SCI_GETSELECTIONNEND, i));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<Sel>{{0, 3}, {11, 14}, {19, 22}}));

    // A caret at the end of every line of the selection, the last at the selection's end.
    SetText(View(), "one\ntwo\nthree\n");
    View().SetSel(1, 10);
    EXPECT_TRUE(Run(cmd::SelectSplitIntoLines));
    ASSERT_EQ(View().Call(SCI_GETSELECTIONS), 3);
    EXPECT_EQ(View().Call(SCI_GETSELECTIONNCARET, 0), 3);
    EXPECT_EQ(View().Call(SCI_GETSELECTIONNCARET, 1), 7);
    EXPECT_EQ(View().Call(SCI_GETSELECTIONNCARET, 2), 10);
}

// Select All Occurrences selects what the control's own command selects: the word at the caret whole
// and with case, or the selection inside other words too, searched from after it round to before it.
TEST_F(TextCommandsTest, SelectAllOccurrencesSelectsWhatTheControlsOwnSelects) {
    struct Case {
        const char* name;
        std::string text;
        int64_t anchor, caret;
    } cases[] = {
        {"the caret's word, whole and with case", "cat concat cat\nCat cat.\n_cat cat_ cat", 16, 16},
        {"letters beyond ASCII around the word", "\xC3\xA9" "cat cat \xE2\x80\x94" "cat\xE2\x80\x94 cat\xC3\xA9", 7, 7},
        {"a selection, found inside words", "abab ab xab\nab", 6, 8},
        {"a selection made backwards, hits before it", "ab x ab x ab", 12, 10},
        {"overlapping occurrences", "aaaaa", 0, 2},
        {"the caret outside any word", "a  a", 2, 2},
    };
    using Sels = std::vector<std::pair<Sel, bool>>;  // (anchor, caret), main
    const auto selections = [&] {
        Sels got;
        for (sptr_t i = 0; i < View().Call(SCI_GETSELECTIONS); ++i)
            got.push_back({{View().Call(SCI_GETSELECTIONNANCHOR, i), View().Call(SCI_GETSELECTIONNCARET, i)},
                           i == View().Call(SCI_GETMAINSELECTION)});
        std::sort(got.begin(), got.end());
        return got;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(View(), c.text);
        View().SetSel(c.anchor, c.caret);
        const bool empty = c.anchor == c.caret;
        if (empty) {
            const int64_t start = View().Call(SCI_WORDSTARTPOSITION, c.caret, 1);
            View().SetSel(start, View().Call(SCI_WORDENDPOSITION, c.caret, 1));
        }
        View().Call(SCI_TARGETWHOLEDOCUMENT);
        View().Call(SCI_SETSEARCHFLAGS, empty ? SCFIND_WHOLEWORD | SCFIND_MATCHCASE : SCFIND_MATCHCASE);
        View().Call(SCI_MULTIPLESELECTADDEACH);
        const Sels own = selections();
        View().SetSel(c.anchor, c.caret);
        EXPECT_TRUE(Run(cmd::SelectAllOccurrences));
        EXPECT_EQ(selections(), own);
    }
}

TEST_F(TextCommandsTest, FoldingByLevelOnCCode) {
    SetText(View(),
            "int f() {\n"           // 0: level 1
            "    if (a) {\n"        // 1: level 2
            "        x();\n"
            "    }\n"
            "    while (b) {\n"     // 4: level 2
            "        if (c) {\n"    // 5: level 3
            "            y();\n"
            "        }\n"
            "    }\n"
            "}\n"
            "int g() {\n"           // 10: level 1
            "    if (d) {\n"        // 11: level 2
            "        z();\n"
            "    }\n"
            "}\n");
    frame->SetLanguage(frame->ActiveDoc(), Languages::Find("c"));
    auto expanded = [&](int64_t line) { return View().Call(SCI_GETFOLDEXPANDED, static_cast<uptr_t>(line)) != 0; };

    EXPECT_TRUE(Run(cmd::FoldLevel2));
    for (const int64_t line : {1, 4, 11}) EXPECT_FALSE(expanded(line)) << line;
    for (const int64_t line : {0, 5, 10}) EXPECT_TRUE(expanded(line)) << line;

    EXPECT_TRUE(Run(cmd::UnfoldLevel2));
    for (const int64_t line : {0, 1, 4, 5, 10, 11}) EXPECT_TRUE(expanded(line)) << line;

    // The caret inside the while loop's body folds the loop; on a header, that header.
    View().SetSel(LineStart(View(), 8), LineStart(View(), 8));
    EXPECT_TRUE(Run(cmd::FoldCurrent));
    EXPECT_FALSE(expanded(4));
    EXPECT_TRUE(Run(cmd::FoldUnfoldCurrent));
    EXPECT_TRUE(expanded(4));

    EXPECT_TRUE(Run(cmd::FoldAll));
    for (const int64_t line : {0, 10}) EXPECT_FALSE(expanded(line)) << line;
    EXPECT_TRUE(Run(cmd::FoldUnfoldAll));
    for (const int64_t line : {0, 1, 4, 5, 10, 11}) EXPECT_TRUE(expanded(line)) << line;
}

// Add and Ignore All act on the word of the last spelling menu, once, and only while its range still
// holds that word: a later command must not put a stale word into the user's dictionary.
// Folding styles a large source file a slice at a time, the window answering (and Esc heard) between
// the slices: Esc typed before Fold All, Fold Level 1 or Fold Current at the end of the text leaves the
// text unstyled past the first slices and every line shown. The whole text was styled in one step.
TEST_F(TextCommandsTest, FoldingALargeFileStylesItInSlicesThatEscStops) {
    std::string code;
    for (int i = 0; code.size() < (4u << 20); ++i) code += "int f" + std::to_string(i) + "() {\n    if (a) {\n        x();\n    }\n}\n";
    SetText(View(), code);
    frame->SetLanguage(frame->ActiveDoc(), Languages::Find("c"));
    for (const int id : {cmd::FoldAll, cmd::FoldLevel1, cmd::FoldCurrent}) {
        SCOPED_TRACE(id);
        View().Call(SCI_STARTSTYLING, 0, 0);  // nothing styled yet
        const int64_t end = View().Call(SCI_GETLENGTH);
        View().SetSel(end - 2, end - 2);
        PostMessageW(View().hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_TRUE(Run(id));
        EXPECT_LT(View().Call(SCI_GETENDSTYLED), end / 2);
        EXPECT_TRUE(View().Call(SCI_GETALLLINESVISIBLE));
        EXPECT_TRUE(View().Call(SCI_GETFOLDEXPANDED, 0));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // Without Esc the whole text is styled and folded.
    EXPECT_TRUE(Run(cmd::FoldAll));
    EXPECT_EQ(View().Call(SCI_GETENDSTYLED), View().Call(SCI_GETLENGTH));
    EXPECT_FALSE(View().Call(SCI_GETFOLDEXPANDED, 0));
    EXPECT_FALSE(View().Call(SCI_GETALLLINESVISIBLE));
}

TEST_F(TextCommandsTest, SpellingCommandsActOnTheMenusWordOnce) {
    auto record = testsupport::UseFakeSpellChecker({L"teh", L"wrod"});
    SetText(View(), "teh wrod");
    View().CheckSpelling(true);
    View().SetSel(1, 1);
    EXPECT_EQ(spelling::MenuEntries(View()).size(), 4u);
    EXPECT_TRUE(Run(cmd::SpellAddWord));
    EXPECT_TRUE(Run(cmd::SpellAddWord));  // nothing remembered any more
    EXPECT_TRUE(Run(cmd::SpellIgnore));
    EXPECT_EQ(record->added, std::vector<std::wstring>{L"teh"});
    EXPECT_TRUE(record->ignored.empty());

    // The text changed under the remembered range: nothing is added.
    View().SetSel(6, 6);
    EXPECT_EQ(spelling::MenuEntries(View()).size(), 4u);
    View().ReplaceRange(4, 5, "W");
    EXPECT_TRUE(Run(cmd::SpellIgnore));
    EXPECT_TRUE(record->ignored.empty());
}

TEST_F(TextCommandsTest, OtherIdsGoOnToTheTextTools) {
    SetText(View(), "a\nb");
    EXPECT_TRUE(Run(cmd::TextQuote));
    EXPECT_EQ(TextOf(View()), "> a\n> b");
    // 1219 is no command, and the window's own commands are neither's.
    EXPECT_FALSE(Run(1219));
    EXPECT_FALSE(Run(cmd::FileNew));
    EXPECT_FALSE(Run(cmd::EditColumnEditor));
    // Statistics belongs to the text commands, not to the tools.
    EXPECT_FALSE(ted::Run(frame, View(), cmd::TextStatistics));
    EXPECT_FALSE(ted::Run(frame, View(), 1219));
    EXPECT_TRUE(Run(cmd::TextStatistics));
    EXPECT_EQ(user.textTitle, L"Statistics");
}

TEST_F(TextCommandsTest, TheWindowRunsItsTextCommandsThroughTheTable) {
    SetText(View(), "line\n");
    frame->RunCommand(cmd::LineDuplicate);
    EXPECT_EQ(TextOf(View()), "line\nline\n");
}

}  // namespace
