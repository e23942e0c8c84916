// The terminal screen's editing operations: printing and wrapping, combining marks, scrolling,
// erasing with the pen's background, inserting and deleting, tab stops, the alternate screen, saved
// cursors and resets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Text.h"
#include "terminal/Screen.h"
#include "terminal/TerminalTestSupport.h"

using term::Screen;
using termtest::CodeAt;
using termtest::PrintText;
using termtest::Row;
using termtest::StyleAt;

namespace {

// An indexed colour is a non-zero word, while 0 stands for the default colour, so cells erased
// with this background can't be left out of a line the way default ones can.
const uint32_t kBlue = term::IndexedColour(4);

// Cells store an index into screen.styles rather than the colours themselves. A pen that is
// assigned directly therefore has to be flagged as changed too, or the next print or erase could
// go on using the style found for the old pen.
void SetBackground(Screen& screen, uint32_t bg) {
    screen.pen.bg = bg;
    screen.penChanged = true;
}

// Filling the last column does not move the cursor to the next row. It stays on column 79 with
// pendingWrap set, and the wrap happens only when another character comes. The wrapped flag goes
// on the row that was left, which tells a continued line from one that ended there.
TEST(TerminalPrint, WrapsAtTheRightMargin) {
    struct Case {
        const char* name;
        bool autowrap;
        std::u32string text;  // printed from column 0 of row 0
        std::string row0, row1;
        int column, row;
        bool pendingWrap, wrapped;
    };
    const std::u32string line80(80, U'x');
    // With 79 x's the cursor stands on column 79, where a wide character lacks its second cell.
    // With autowrap it goes to row 1, columns 0 and 1, leaving the cursor on 2; without, it is
    // dropped and the cursor stays. After 78 x's it fills columns 78 and 79 exactly, so the cursor
    // stays on 79 with the wrap pending.
    const Case cases[] = {
        {"80 characters", true, line80, std::string(80, 'x'), "", 79, 0, true, false},
        {"81st wraps", true, line80 + U"y", std::string(80, 'x'), "y", 1, 1, false, true},
        {"no autowrap overwrites", false, line80 + U"y", std::string(79, 'x') + "y", "", 79, 0, false, false},
        {"no autowrap drops a wide one", false, std::u32string(79, U'x') + U"\u4e00", std::string(79, 'x'), "", 79, 0,
         false, false},
        {"wide at the last column wraps", true, std::u32string(79, U'x') + U"\u4e00", std::string(79, 'x'),
         "\xE4\xB8\x80", 2, 1, false, true},
        {"wide fits before the margin", true, std::u32string(78, U'x') + U"\u4e00", std::string(78, 'x') + "\xE4\xB8\x80",
         "", 79, 0, true, false},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 10);
        screen.autowrap = c.autowrap;
        PrintText(screen, c.text);
        EXPECT_EQ(Row(screen, 0), c.row0) << c.name;
        EXPECT_EQ(Row(screen, 1), c.row1) << c.name;
        EXPECT_EQ(screen.column, c.column) << c.name;
        EXPECT_EQ(screen.row, c.row) << c.name;
        EXPECT_EQ(screen.pendingWrap, c.pendingWrap) << c.name;
        EXPECT_EQ(screen.LineAt(0).wrapped, c.wrapped) << c.name;
    }

    // A wide character on the last column left that column empty.
    Screen screen(80, 24, 10);
    PrintText(screen, std::u32string(79, U'x') + U"\u4e00");
    // The skipped column is not even stored as a blank: the row ends after its 79 x's. On the next
    // row, the second cell of the wide character holds the right-half flag alone, with code 0 and
    // style 0.
    EXPECT_EQ(screen.LineAt(0).cells.size(), 79u);
    EXPECT_EQ(screen.LineAt(1).cells[1], term::kRightHalf);

    // A one-column screen prints wide characters in one cell.
    Screen narrow(1, 3, 0);
    // Two cells can't be had at this width even after wrapping, so the usual rule would find no
    // place for the character. The second one shows that each still takes up a whole row.
    PrintText(narrow, U"\u4e00\u4e01");
    EXPECT_EQ(Row(narrow, 0), "\xE4\xB8\x80");
    EXPECT_EQ(Row(narrow, 1), "\xE4\xB8\x81");
}

TEST(TerminalPrint, OverwritingHalvesOfWideCharacters) {
    struct Case {
        const char* name;
        int column;       // where "a" is printed over "一" at columns 2-3 in blue
        std::string text;
        int keptStyleAt;  // the blanked half keeps its style
    };
    // The row starts as "x" in column 0, nothing in column 1 and the wide character in columns 2
    // and 3. Printing on one half must blank the other, since half a character can't be shown. In
    // the second case the blank is a stored cell at the end of the row, hence the trailing space
    // in the text.
    const Case cases[] = {
        {"over the right half", 3, "x  a", 2},  // "x", an empty cell, the blanked left half, "a"
        {"over the left half", 2, "x a ", 3},  // the blanked right half stays coloured
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        PrintText(screen, U"x");
        screen.MoveTo(2, 0);
        screen.pen.fg = term::IndexedColour(5);
        screen.penChanged = true;
        PrintText(screen, U"\u4e00");
        // The "a" is printed with the default pen, style 0, so a style of 1 on the blanked half
        // can only have come from the wide character.
        screen.pen = {};
        screen.penChanged = true;
        screen.MoveTo(c.column, 0);
        PrintText(screen, U"a");
        EXPECT_EQ(Row(screen, 0), c.text) << c.name;
        EXPECT_EQ(CodeAt(screen, 0, c.keptStyleAt), 0u) << c.name;
        EXPECT_EQ(StyleAt(screen, 0, c.keptStyleAt), 1) << c.name;
        EXPECT_FALSE(screen.LineAt(0).cells[static_cast<size_t>(c.keptStyleAt)] & term::kRightHalf) << c.name;
    }
}

TEST(TerminalPrint, CombiningMarksJoinTheCharacterBefore) {
    struct Case {
        const char* name;
        std::u32string before;  // printed first
        int column;             // the cursor then (-1 stays where printing left it)
        std::string text;
        int markColumn;  // -1: dropped
    };
    // A mark belongs to the character before the cursor, which is not simply the column before.
    // With the cursor on 3 after "a一b", column 2 is a right half, so the mark goes to 1. With the
    // cursor on 6 after "ab", it goes to the last stored cell, 1. With a wrap pending, the cursor
    // still stands on the character just printed, so the mark goes to 79 and not 78.
    const Case cases[] = {
        {"after e", U"e", -1, "e\xCC\x81", 0},
        {"after a wide character", U"\u4e00", -1, "\xE4\xB8\x80\xCC\x81", 0},
        {"cursor on a right half", U"a\u4e00b", 3, "a\xE4\xB8\x80\xCC\x81" "b", 1},
        {"column 0 of an empty line", U"", -1, "", -1},
        {"cursor beyond the line", U"ab", 6, "ab\xCC\x81", 1},
        {"pending wrap", std::u32string(80, U'x'), -1, std::string(80, 'x') + "\xCC\x81", 79},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        PrintText(screen, c.before);
        if (c.column >= 0) screen.MoveTo(c.column, 0);
        // Taken after the move, so that it is the position the mark must leave alone, whether
        // printing or MoveTo set it.
        const int column = screen.column;
        PrintText(screen, U"\u0301");
        EXPECT_EQ(Row(screen, 0), c.text) << c.name;
        EXPECT_EQ(screen.column, column) << c.name;  // the cursor stays
        const auto& marks = screen.LineAt(0).marks;
        if (c.markColumn < 0) {
            EXPECT_TRUE(marks.empty()) << c.name;
        } else {
            ASSERT_EQ(marks.size(), 1u) << c.name;
            EXPECT_EQ(marks[0].column, c.markColumn) << c.name;
        }
    }

    // At most twice the width in marks per line; printing over a cell drops its marks.
    Screen screen(2, 2, 0);
    // Two columns allow four marks, so the fifth, U+0305, is dropped. The limit keeps a stream of
    // marks from growing one line without end.
    PrintText(screen, U"a\u0301\u0302\u0303\u0304\u0305");
    EXPECT_EQ(screen.LineAt(0).marks.size(), 4u);
    screen.MoveTo(0, 0);
    PrintText(screen, U"b");
    EXPECT_TRUE(screen.LineAt(0).marks.empty());
    EXPECT_EQ(Row(screen, 0), "b");
}

// Combining marks go with the cells they belong to: a character that is overwritten, erased or cut
// off takes its marks along, also when only one half of a wide character is hit.
TEST(TerminalMarks, GoWithTheCellsTheyBelongTo) {
    // The text in `after` is part of the check. A mark left behind beyond the end of a shortened
    // line shows nothing at first, but would reappear on whatever cell is later written there, so
    // most cases write further to the right after the cut.
    struct Case {
        const char* name;
        int columns;
        std::string before;                   // fed first
        std::function<void(Screen&)> change;  // then done, when given
        std::string after;                    // then fed
        std::string row0;                     // what row 0 shows in the end
    };
    // "a", then 文 with a diaeresis at columns 1-2, then "b"; the cursor goes to the right half.
    const std::string wide = "a\xE6\x96\x87\xCC\x88" "b\x1b[3G";
    const std::string accented = "abcde\xCC\x81";  // the acute accent on the "e" in column 4
    // Going to 3 columns and back shows that the cut is final: "abcde" keeps columns 0 to 2, and
    // widening does not bring back "de" or the accent. The x then written in column 6 leaves
    // columns 3 to 5 blank, giving "abc   x".
    auto narrowAndBack = [](Screen& screen) {
        screen.Resize(3, 2);
        screen.Resize(10, 2);
    };
    // Escape sequences count columns from 1, the screen from 0. In the EL case the cursor is on
    // column 2, but the erase starts at 1 because the left half goes too; "[6G" then puts the x in
    // column 5, so four blanks follow the "a".
    const Case cases[] = {
        {"print over the right half, as the fuzz found it", 6, "\xE6\x96\x87\xCC\x88\x1b[D", nullptr, "!", " !"},
        {"print over the right half", 6, wide, nullptr, "!", "a !b"},
        {"a wide character over the right half", 6, wide, nullptr, "\xE4\xB8\xAD", "a \xE4\xB8\xAD"},
        {"ECH on the right half", 6, wide, nullptr, "\x1b[X", "a  b"},
        {"EL from the right half, then a write further on", 6, wide, nullptr, "\x1b[K\x1b[6Gx", "a    x"},
        {"ED from the right half, then a write further on", 6, wide, nullptr, "\x1b[J\x1b[6Gx", "a    x"},
        {"narrowing cuts the marked cell, as the fuzz found it", 10, accented, narrowAndBack, "\x1b[1;7Hx", "abc   x"},
        {"narrowing under the alternate screen", 10, accented + "\x1b[?1049h", narrowAndBack,
         "\x1b[?1049l\x1b[1;7Hx", "abc   x"},
        {"narrowing the alternate screen", 10, "\x1b[?1049h" + accented, narrowAndBack, "\x1b[1;7Hx", "abc   x"},
        {"narrowing to the left half of a marked wide character keeps it", 10, "abcd\xE6\x96\x87\xCC\x88",
         [](Screen& screen) {
             // Width 5 keeps columns 0 to 4, so only the right half in column 5 is cut. The
             // character in column 4 stays with its mark, and columns 5 and 6 are blank before the
             // x in column 7.
             screen.Resize(5, 2);
             screen.Resize(10, 2);
         },
         "\x1b[1;8Hx", "abcd\xE6\x96\x87\xCC\x88  x"},
    };
    for (const Case& c : cases) {
        Screen screen(c.columns, 2, 10);
        termtest::Feed(screen, c.before);
        if (c.change) c.change(screen);
        // Every mark left sits on a cell that holds a character of its own.
        for (int r = 0; r < screen.rows; ++r) {
            const term::Line& line = screen.LineAt(r);
            for (const term::Mark& m : line.marks) {
                // The size is tested first because a mark may lie beyond the stored cells. A right
                // half has code 0, so a mark that slipped onto one fails here as well.
                const bool onACharacter = m.column < line.cells.size() && (line.cells[m.column] & term::kCodeMask) != 0;
                EXPECT_TRUE(onACharacter) << c.name << ": a mark on column " << m.column << " of row " << r;
            }
        }
        termtest::Feed(screen, c.after);
        EXPECT_EQ(Row(screen, 0), c.row0) << c.name;
    }

    // Lines in the history keep their cells and marks at any width.
    Screen screen(10, 2, 10);
    // On two rows, the first line feed moves the cursor down and the other two scroll, so the
    // accented line is already in the history when the width changes. lines.front() is the oldest
    // stored line.
    termtest::Feed(screen, accented + "\r\n\n\n");
    screen.Resize(3, 2);
    EXPECT_EQ(Screen::LineString(screen.lines.front()), accented);
}

TEST(TerminalPrint, ControlCodesAreNotPrintedAndInsertModeShifts) {
    Screen screen(10, 2, 0);
    // These are DEL, two C1 controls and ESC, given to Print directly and so without the parser
    // that would normally take them out. Print has to ignore them by itself, without moving the
    // cursor.
    for (uint32_t cp : {0x7Fu, 0x85u, 0x9Fu, 0x1Bu}) screen.Print(cp);
    EXPECT_EQ(Row(screen, 0), "");
    EXPECT_EQ(screen.column, 0);
    PrintText(screen, U"abcdefghij");  // a full line, pending wrap
    // MoveTo also clears the pending wrap, otherwise "X" would start on the next row. Each
    // inserted character shifts the rest right by one, so "i" and "j" fall off the margin and are
    // not carried to row 1.
    screen.MoveTo(1, 0);
    screen.insertMode = true;
    PrintText(screen, U"XY");
    EXPECT_EQ(Row(screen, 0), "aXYbcdefgh");
    EXPECT_EQ(screen.column, 3);
    EXPECT_EQ(screen.lastPrinted, static_cast<uint32_t>('Y'));
}

TEST(TerminalScroll, LineFeedsScrollIntoTheHistoryOnlyOnTheWholeMainScreen) {
    struct Case {
        const char* name;
        bool alternate;
        int top, bottom;  // the region
        int row;          // the cursor when the line feed comes
        size_t lines;     // stored afterwards
        std::string row0, row5, row10;
        int rowAfter;
    };
    // Only the first case adds a line to the 24 stored ones: "r0" goes into the history. With
    // region 5 to 10, "r5" is lost, "r6" moves up to row 5 and row 10 becomes blank. A line feed
    // outside the region, or above its bottom row, scrolls nothing and just moves the cursor down.
    const Case cases[] = {
        {"whole main screen", false, 0, 23, 23, 25, "r1", "r6", "r11", 23},
        {"region 5 to 10", false, 5, 10, 10, 24, "r0", "r6", "", 10},
        {"alternate screen", true, 0, 23, 23, 24, "r1", "r6", "r11", 23},
        {"below the region moves down", false, 5, 10, 20, 24, "r0", "r5", "r10", 21},
        {"inside the region moves down", false, 5, 10, 7, 24, "r0", "r5", "r10", 8},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 100);
        if (c.alternate) screen.SwitchScreen(true);
        for (int r = 0; r < 24; ++r) {
            screen.MoveTo(0, r);
            PrintText(screen, U"r");
            for (char ch : std::to_string(r)) screen.Print(static_cast<uint8_t>(ch));
        }
        screen.top = c.top;
        screen.bottom = c.bottom;
        screen.MoveTo(0, c.row);
        // Takes away the updates caused by filling the screen, so that the next TakeAll reports
        // the line feed alone.
        termtest::TakeAll(screen);
        screen.LineFeed();
        EXPECT_EQ(screen.lines.size(), c.lines) << c.name;
        EXPECT_EQ(Row(screen, 0), c.row0) << c.name;
        EXPECT_EQ(Row(screen, 5), c.row5) << c.name;
        EXPECT_EQ(Row(screen, 10), c.row10) << c.name;
        EXPECT_EQ(screen.row, c.rowAfter) << c.name;
        // The panel hears of every row that moved, and of nothing else.
        term::Update u = termtest::TakeAll(screen);
        // Lines are numbered through the whole store from 0. When the main screen scrolls, the old
        // lines keep their numbers and contents, and only number 24 is new. Within a region or on
        // the alternate screen the numbers stay with the rows while the contents move, so all of
        // the rows count as changed: 10 - 5 + 1 = 6 for the region, 24 for the alternate screen.
        if (c.lines == 25) {
            ASSERT_EQ(u.lines.size(), 1u) << c.name;  // the new bottom line only
            EXPECT_EQ(u.lines[0].number, 24u) << c.name;
        } else if (c.row == c.bottom) {
            EXPECT_EQ(u.lines.size(), static_cast<size_t>(c.bottom - c.top + 1)) << c.name;
        }
    }
}

TEST(TerminalScroll, RegionsScrollDownAndByMoreThanTheirHeight) {
    Screen screen(80, 6, 10);
    for (int r = 0; r < 6; ++r) {
        screen.MoveTo(0, r);
        screen.Print(static_cast<uint8_t>('a' + r));
    }
    screen.LineAt(2).wrapped = true;
    // Rows 1 to 4 hold "b" to "e". Moving down by two puts "b" and "c" on rows 3 and 4 and drops
    // "d" and "e", which leave through the bottom of the region.
    screen.ScrollRegion(1, 4, 2, false);  // two blank lines at the top of rows 1-4
    EXPECT_EQ(Row(screen, 0), "a");
    EXPECT_EQ(Row(screen, 1), "");
    EXPECT_EQ(Row(screen, 2), "");
    EXPECT_EQ(Row(screen, 3), "b");
    EXPECT_EQ(Row(screen, 4), "c");
    EXPECT_TRUE(screen.LineAt(4).wrapped);  // the line moved with its flag
    EXPECT_EQ(Row(screen, 5), "f");
    // The count is limited to the region's four rows, so 99 neither reaches row 5 nor adds to the
    // history, although the direction is now up.
    screen.ScrollRegion(1, 4, 99, true);  // clears the region
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(Row(screen, r), "") << r;
        EXPECT_FALSE(screen.LineAt(r).wrapped) << r;
    }
    EXPECT_EQ(Row(screen, 5), "f");
    EXPECT_EQ(screen.lines.size(), 6u);
}

TEST(TerminalErase, TheBackgroundColourFillsErasedCells) {
    struct Case {
        const char* name;
        bool blue;
        int mode;
        size_t cells;     // of the cursor's line, cursor at column 10 of "x" * 20
        int firstBlank;   // first cell erased
        int lastBlank;    // last cell erased
    };
    // A cell that isn't stored looks like a blank in the default style. Erasing to the margin with
    // the default pen can therefore cut the line to 10 cells, while a blue background needs real
    // cells up to column 79. EL 1 includes the cursor's column, so it blanks 0 to 10 and leaves
    // the length at 20. A lastBlank below firstBlank means that no remaining cell was erased.
    const Case cases[] = {
        {"EL 0 default pen cuts the line", false, 0, 10, 10, 9},
        {"EL 0 blue pen fills to the margin", true, 0, 80, 10, 79},
        {"EL 1 default pen", false, 1, 20, 0, 10},
        {"EL 1 blue pen", true, 1, 20, 0, 10},
        {"EL 2 default pen", false, 2, 0, 0, -1},
        {"EL 2 blue pen", true, 2, 80, 0, 79},
        {"unknown mode", true, 7, 20, 0, -1},
    };
    for (const Case& c : cases) {
        Screen screen(80, 4, 10);
        PrintText(screen, std::u32string(20, U'x'));
        screen.LineAt(0).wrapped = true;
        screen.MoveTo(10, 0);
        if (c.blue) SetBackground(screen, kBlue);
        screen.EraseInLine(c.mode);
        const term::Line& line = screen.LineAt(0);
        EXPECT_EQ(line.cells.size(), c.cells) << c.name;
        const int blueStyle = c.blue ? screen.EraseStyle() : 0;
        for (int i = 0; i < static_cast<int>(line.cells.size()); ++i) {
            const bool erased = i >= c.firstBlank && i <= c.lastBlank;
            EXPECT_EQ(CodeAt(screen, 0, i), erased ? 0u : 'x') << c.name << " " << i;
            EXPECT_EQ(StyleAt(screen, 0, i), erased ? blueStyle : 0) << c.name << " " << i;
        }
        // EL 0 and EL 2 erase the end of the line, so it no longer runs on into the next row and
        // loses the flag. EL 1 leaves the end in place, and an unknown mode changes nothing.
        EXPECT_EQ(line.wrapped, c.mode == 1 || c.mode == 7) << c.name;
    }

    // The next scroll of the whole screen brings a blue bottom line.
    Screen screen(80, 4, 10);
    SetBackground(screen, kBlue);
    screen.ScrollUp(0, 3, 1);
    ASSERT_EQ(screen.LineAt(3).cells.size(), 80u);
    EXPECT_EQ(StyleAt(screen, 3, 79), screen.EraseStyle());
    EXPECT_EQ(screen.lines.size(), 5u);

    // Erasing into a wide character blanks both halves; erasing drops the marks in range.
    Screen wide(80, 2, 0);
    PrintText(wide, U"e\u0301\u4e00z");
    // "e" is in column 0, the wide character in 1 and 2, "z" in 3. The erase covers columns 0 and
    // 1, and column 2 is blanked along with its left half, so three blanks come before the "z".
    wide.MoveTo(1, 0);
    wide.EraseInLine(1);
    EXPECT_EQ(Row(wide, 0), "   z");
    EXPECT_TRUE(wide.LineAt(0).marks.empty());
}

TEST(TerminalErase, DisplayErasesLeaveTheCursorAndTheOtherPart) {
    struct Case {
        const char* name;
        int mode;
        std::string rows[4];
        size_t lines;
    };
    // The cursor is on column 0 of row 1. Erasing above includes that cell, so "a1" becomes " 1".
    // Erasing everything keeps the seven stored lines, as the screen is not pushed into the
    // history. Mode 3 drops just the three lines of history, leaving "a0" as the oldest line.
    const Case cases[] = {
        {"below", 0, {"a0", "", "", ""}, 7},
        {"above", 1, {"", " 1", "a2", "a3"}, 7},
        {"all", 2, {"", "", "", ""}, 7},
        {"history", 3, {"a0", "a1", "a2", "a3"}, 4},
        {"unknown", 9, {"a0", "a1", "a2", "a3"}, 7},
    };
    for (const Case& c : cases) {
        Screen screen(80, 4, 10);
        // The first three line feeds bring the cursor to the bottom row and the other three
        // scroll, so "h0" to "h2" become history above four blank rows: seven lines in all.
        termtest::Feed(screen, "h0\r\nh1\r\nh2\r\n\r\n\r\n\r\n");
        ASSERT_EQ(screen.lines.size(), 7u);
        for (int r = 0; r < 4; ++r) {
            screen.MoveTo(0, r);
            PrintText(screen, U"a");
            screen.Print(static_cast<uint8_t>('0' + r));
        }
        screen.LineAt(2).wrapped = true;
        screen.MoveTo(0, 1);
        termtest::TakeAll(screen);
        screen.EraseInDisplay(c.mode);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(Row(screen, r), c.rows[r]) << c.name << " " << r;
        EXPECT_EQ(screen.lines.size(), c.lines) << c.name;
        EXPECT_EQ(screen.column, 0) << c.name;
        EXPECT_EQ(screen.row, 1) << c.name;
        EXPECT_EQ(Screen::LineString(screen.lines.front()), c.mode == 3 ? "a0" : "h0") << c.name;
        term::Update u = termtest::TakeAll(screen);
        // Mode 9 is brought down to index 4, the entry for modes that change nothing. Mode 3
        // reports no rows either, since the visible ones keep their text.
        const size_t changed[] = {3, 2, 4, 0, 0};  // rows from the cursor down, up to it, all, none
        EXPECT_EQ(u.lines.size(), changed[std::min(c.mode, 4)]) << c.name;
    }
}

// A line's cells as text, an empty cell as a space, nothing trimmed and no marks.
std::string CellText(const term::Line& line) {
    std::string text;
    for (uint32_t cell : line.cells) {
        // A wide character is added once, from its left half, so the text is shorter than the
        // cells it stands for.
        if (cell & term::kRightHalf) continue;
        const uint32_t cp = cell & term::kCodeMask;
        AppendUtf8(text, cp ? cp : ' ');
    }
    return text;
}

TEST(TerminalInsertDelete, CharactersShiftWithinTheLine) {
    struct Case {
        const char* name;
        std::u32string text;  // printed, followed by a combining mark on its last character
        int column, count;
        bool insert, blue;
        std::string cells;    // the line's cells afterwards
        bool keepsMarks;
    };
    const std::u32string full = std::u32string(78, U'x') + U"\u4e00";  // a wide character at the margin
    // Marks from the edited column onwards are dropped rather than shifted, even when their
    // character survives: DCH at column 1 of "abcdef" keeps the "f" but not its mark. They stay
    // only when the edit lies beyond the line and does nothing. A split wide character turns into
    // blanks: inserting at column 2 of "a一b" leaves its two old cells and the new one blank, hence
    // three spaces.
    const Case cases[] = {
        {"ICH pushes a wide character off", full, 0, 1, true, false, " " + std::string(78, 'x') + " ", false},
        {"ICH on a full line", std::u32string(80, U'y'), 78, 1, true, false, std::string(78, 'y') + " y", false},
        {"ICH beyond the line", U"abc", 5, 2, true, false, "abc", true},
        {"ICH count clamped", U"abc", 1, 500, true, false, "a" + std::string(79, ' '), false},
        {"ICH splits a wide character", U"a\u4e00b", 2, 1, true, false, "a   b", false},
        {"ICH with a blue pen", U"abc", 1, 2, true, true, "a  bc", false},
        {"DCH moves the rest left", U"abcdef", 1, 2, false, false, "adef", false},
        {"DCH count clamped", U"abcdef", 2, 99, false, false, "ab", false},
        {"DCH beyond the line", U"abc", 3, 1, false, false, "abc", true},
        {"DCH with a blue pen fills the line", U"abcdef", 1, 2, false, true, "adef" + std::string(76, ' '), false},
        {"DCH splits a wide character", U"a\u4e00b", 1, 1, false, false, "a b", false},
    };
    for (const Case& c : cases) {
        Screen screen(80, 2, 0);
        PrintText(screen, c.text + U"\u0301");
        ASSERT_EQ(screen.LineAt(0).marks.size(), 1u) << c.name;
        screen.MoveTo(c.column, 0);
        if (c.blue) SetBackground(screen, kBlue);
        if (c.insert) screen.InsertChars(c.count);
        else screen.DeleteChars(c.count);
        EXPECT_EQ(CellText(screen.LineAt(0)), c.cells) << c.name;
        EXPECT_EQ(screen.LineAt(0).marks.size(), c.keepsMarks ? 1u : 0u) << c.name;
        if (c.blue) {
            // Column 1 is the first blank that ICH inserted, and column 79 is the last cell that
            // DCH filled at the margin.
            EXPECT_EQ(StyleAt(screen, 0, c.insert ? 1 : 79), screen.EraseStyle()) << c.name;
        }
    }
}

TEST(TerminalTabs, StopsForwardBackwardSetAndCleared) {
    Screen screen(80, 2, 0);
    std::vector<int> stops;
    for (int c = 0; c < 80; ++c)
        if (screen.tabStops[static_cast<size_t>(c)]) stops.push_back(c);
    EXPECT_EQ(stops, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64, 72}));

    enum Op { HT, CHT, CBT };
    struct Case {
        int from;
        Op op;
        int count;
        int to;
    };
    // Without a further stop the cursor ends at the edge: from 75 forwards at 79, from 5 backwards
    // at 0, though column 0 is not a stop. Standing on a stop doesn't count as reaching it, so 72
    // goes back to 64.
    const Case cases[] = {
        {0, HT, 1, 8},    {8, HT, 1, 16},   {75, HT, 1, 79},  {79, HT, 1, 79}, {0, CHT, 3, 24},
        {70, CHT, 20, 79}, {5, CBT, 1, 0},  {20, CBT, 2, 8},  {0, CBT, 1, 0},  {79, CBT, 1, 72},
        {72, CBT, 1, 64},
    };
    for (const Case& c : cases) {
        screen.MoveTo(c.from, 0);
        // Set by hand after MoveTo, which clears it, so that the tab itself has to clear it again.
        screen.pendingWrap = true;
        if (c.op == HT) screen.Tab();
        else if (c.op == CHT) screen.ForwardTabs(c.count);
        else screen.BackwardTabs(c.count);
        EXPECT_EQ(screen.column, c.to) << c.from << " op " << c.op;
        if (c.op != CHT) {
            EXPECT_FALSE(screen.pendingWrap) << c.from;
        }
    }

    // Setting and clearing, each step with the cursor where it says, then a tab from column 0.
    struct Step {
        const char* name;
        int column;
        int clearMode;  // -2: set a stop (HTS); else TBC with this mode
        int tabTo;
    };
    // The steps build on one another, so their order matters. Once the stop at 3 is gone the tab
    // reaches 8; once 8 is cleared too, by a missing parameter acting like 0, it reaches 16. With
    // no stops left it runs to the margin.
    const Step steps[] = {
        {"HTS at 3", 3, -2, 3},
        {"TBC 0 at 3", 3, 0, 8},
        {"TBC without a parameter at 8", 8, -1, 16},
        {"TBC 2 clears nothing", 16, 2, 16},
        {"TBC 3 clears every stop", 40, 3, 79},
    };
    for (const Step& step : steps) {
        screen.MoveTo(step.column, 0);
        if (step.clearMode == -2) screen.SetTabStop();
        else screen.ClearTabStops(step.clearMode);
        screen.MoveTo(0, 0);
        screen.Tab();
        EXPECT_EQ(screen.column, step.tabTo) << step.name;
    }
    screen.ResetTabStops();
    EXPECT_FALSE(screen.tabStops[0]);
    EXPECT_TRUE(screen.tabStops[72]);
}

TEST(TerminalAlternateScreen, EntersBlankAndLeavesTheMainScreenUntouched) {
    Screen screen(80, 4, 10);
    PrintText(screen, U"main");
    screen.MoveTo(2, 1);
    // A region other than the default makes it visible that switching resets it, while the cursor
    // is carried over to the alternate screen.
    screen.top = 1;
    screen.SwitchScreen(true);
    EXPECT_TRUE(screen.altActive);
    EXPECT_EQ(screen.modes & term::AltScreen, uint32_t{term::AltScreen});
    EXPECT_EQ(screen.column, 2);
    EXPECT_EQ(screen.row, 1);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(Row(screen, 0), "");
    PrintText(screen, U"alt");
    screen.SwitchScreen(true);  // already there: nothing happens
    EXPECT_EQ(Row(screen, 1), "  alt");
    EXPECT_EQ(screen.lines.size(), 4u);

    // The panel's line numbers now designate the alternate rows.
    term::Update u = termtest::TakeAll(screen);
    EXPECT_TRUE(u.altActive);
    EXPECT_EQ(u.lines[1].text, "  alt");

    screen.SwitchScreen(false);
    EXPECT_EQ(screen.modes & term::AltScreen, 0u);
    EXPECT_EQ(Row(screen, 0), "main");
    u = termtest::TakeAll(screen);
    // The same line numbers now mean the main screen's rows again, so all four are sent although
    // none of them was edited.
    ASSERT_EQ(u.lines.size(), 4u);
    EXPECT_EQ(u.lines[0].text, "main");

    screen.SwitchScreen(true);  // entering again starts blank again
    EXPECT_EQ(Row(screen, 1), "");
}

TEST(TerminalSavedCursor, EachScreenHasItsOwnSlot) {
    Screen screen(80, 24, 10);
    screen.MoveTo(30, 12);
    screen.pen = {term::IndexedColour(2), kBlue, term::kBold};
    screen.g1Graphics = true;
    screen.activeSet = 1;
    screen.SaveCursor();  // DECSC on the main screen
    screen.SwitchScreen(true);
    // Nothing was saved on this screen, so restoring goes to the top left with default attributes
    // instead of taking what the main screen saved. The pen changes with it, which is why
    // penChanged has to be set.
    screen.RestoreCursor();  // DECRC on the alternate screen: its slot is all zero
    EXPECT_EQ(screen.column, 0);
    EXPECT_EQ(screen.row, 0);
    EXPECT_EQ(screen.pen, term::Style{});
    EXPECT_FALSE(screen.g1Graphics);
    EXPECT_EQ(screen.activeSet, 0);
    EXPECT_TRUE(screen.penChanged);

    screen.SwitchScreen(false);
    screen.MoveTo(0, 0);
    screen.RestoreCursor();
    EXPECT_EQ(screen.column, 30);
    EXPECT_EQ(screen.row, 12);
    EXPECT_EQ(screen.pen, (term::Style{term::IndexedColour(2), kBlue, term::kBold}));
    EXPECT_TRUE(screen.g1Graphics);
    EXPECT_EQ(screen.activeSet, 1);

    // A saved position beyond a smaller screen is limited to it.
    screen.saved[0].column = 200;
    screen.saved[0].row = 99;
    screen.RestoreCursor();
    EXPECT_EQ(screen.column, 79);
    EXPECT_EQ(screen.row, 23);
}

TEST(TerminalReset, SoftAndFullResets) {
    auto dirtied = [](Screen& screen) {
        PrintText(screen, U"text");
        screen.pen = {term::IndexedColour(1), kBlue, term::kItalic};
        screen.originMode = screen.insertMode = true;
        screen.autowrap = screen.cursorVisible = false;
        screen.top = 2;
        screen.bottom = 5;
        screen.g0Graphics = true;
        screen.activeSet = 1;
        screen.modes = term::AppCursorKeys | term::BracketedPaste;
        // Origin mode is already on with rows 2 to 5 as the region, and row 3 lies inside it, so
        // the position is taken unchanged.
        screen.MoveTo(7, 3);
        screen.ClearTabStops(3);
    };
    Screen soft(80, 10, 10);
    dirtied(soft);
    soft.SoftReset();
    EXPECT_EQ(soft.pen, term::Style{});
    EXPECT_TRUE(soft.penChanged);
    EXPECT_FALSE(soft.originMode || soft.insertMode || soft.g0Graphics);
    EXPECT_TRUE(soft.autowrap && soft.cursorVisible);
    EXPECT_EQ(soft.top, 0);
    EXPECT_EQ(soft.bottom, 9);
    EXPECT_EQ(soft.activeSet, 0);
    // A soft reset puts the cursor keys back to normal but keeps bracketed paste.
    EXPECT_EQ(soft.modes, uint32_t{term::BracketedPaste});
    EXPECT_EQ(soft.column, 7);  // the cursor and the tab stops stay
    EXPECT_EQ(soft.row, 3);
    EXPECT_FALSE(soft.tabStops[8]);
    EXPECT_EQ(Row(soft, 0), "text");

    Screen full(80, 10, 10);
    // On ten rows the last two line feeds scroll, so "old" is in the history before the reset and
    // can show that only the visible rows are cleared.
    termtest::Feed(full, "old\r\n" + std::string(10, '\n'));
    const size_t stored = full.lines.size();
    dirtied(full);
    full.SwitchScreen(true);
    full.FullReset();
    EXPECT_FALSE(full.altActive);
    EXPECT_EQ(full.modes, 0u);
    EXPECT_EQ(full.column, 0);
    EXPECT_EQ(full.row, 0);
    EXPECT_TRUE(full.tabStops[8]);
    EXPECT_EQ(full.bottom, 9);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(Row(full, r), "") << r;
    EXPECT_EQ(full.lines.size(), stored);  // the scrollback stays
    EXPECT_EQ(Screen::LineString(full.lines.front()), "old");
}

TEST(TerminalMoveTo, LimitsToTheScreenOrTheRegion) {
    struct Case {
        bool origin;
        int column, row;
        int expectColumn, expectRow;
    };
    // Rows are counted from the top of the screen in origin mode too; the region only limits them
    // and adds no offset. So row 7 stays 7, row 0 becomes 5 and row 20 becomes 10. Columns are
    // limited to the full width in both modes.
    const Case cases[] = {
        {false, -5, -5, 0, 0}, {false, 500, 500, 79, 23}, {false, 10, 3, 10, 3},
        {true, 0, 0, 0, 5},    {true, 10, 20, 10, 10},    {true, 10, 7, 10, 7},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        screen.top = 5;
        screen.bottom = 10;
        screen.originMode = c.origin;
        screen.pendingWrap = true;
        screen.MoveTo(c.column, c.row);
        EXPECT_EQ(screen.column, c.expectColumn) << c.column << "," << c.row;
        EXPECT_EQ(screen.row, c.expectRow) << c.column << "," << c.row;
        EXPECT_FALSE(screen.pendingWrap);
    }
}

}  // namespace
