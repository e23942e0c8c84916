// The terminal screen's frame: construction, feeding under the lock, generations, the history, the
// panel's snapshots, the text of a line, resizing and restarting.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "terminal/Screen.h"
#include "terminal/TerminalTestSupport.h"

using term::Screen;
using termtest::Feed;
using termtest::Row;

namespace {

// Writes "r<row>" on every row of the screen.
void LabelRows(Screen& screen) {
    // Writing past Feed, straight into Print, keeps the cursor, the lock and the published modes
    // out of the setup. MoveTo takes the column first and the row second.
    for (int r = 0; r < screen.rows; ++r) {
        screen.MoveTo(0, r);
        for (char c : "r" + std::to_string(r)) screen.Print(static_cast<uint8_t>(c));
    }
}

// Covers `from` up to but not including `to`. Each line ends with a line feed, so the cursor
// finishes on an empty line below the last one: feeding n lines to a new screen makes n + 1 lines,
// before trimming.
std::string NumberedLines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// Columns and rows are held within 1 to 65535 and the history at 0 or more, so a screen has at
// least one cell and a row number stays valid. A new screen has palette entry 0 alone and starts
// at generation 1, which is why the tests below feed with 1.
TEST(TerminalScreen, ConstructionClampsItsSizes) {
    struct Case {
        int columns, rows, history;
        int expectColumns, expectRows, expectHistory;
    };
    const Case cases[] = {
        {0, 0, -5, 1, 1, 0},
        {100000, 24, 10, 65535, 24, 10},
        {-3, 70000, 0, 1, 65535, 0},
        {80, 24, 1000, 80, 24, 1000},
    };
    for (const Case& c : cases) {
        Screen screen(c.columns, c.rows, c.history);
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        EXPECT_EQ(screen.columns, c.expectColumns);
        EXPECT_EQ(screen.rows, c.expectRows);
        EXPECT_EQ(screen.historyLimit, c.expectHistory);
        EXPECT_EQ(screen.lines.size(), static_cast<size_t>(c.expectRows));
        EXPECT_EQ(screen.bottom, c.expectRows - 1);
        EXPECT_EQ(screen.tabStops.size(), static_cast<size_t>(c.expectColumns));
        EXPECT_EQ(screen.styles.size(), 1u);
        EXPECT_EQ(screen.generation, 1);
        EXPECT_TRUE(screen.autowrap && screen.cursorVisible);
        // New lines start dirty, so the first snapshot hands out the whole screen even when
        // nothing was printed.
        EXPECT_TRUE(screen.LineAt(0).dirty);
    }
}

// What the piece seam saw: sizes, whether another thread could take the lock meanwhile.
std::vector<size_t> g_pieces;
// One entry for each element of g_pieces: true when the other thread could not get the lock.
std::vector<bool> g_heldDuringPiece;
// Compared with the size of g_pieces after the current piece was added, so 1 means the first
// piece; -1 equals no size and leaves the generation alone.
int g_bumpGenerationAfter = -1;

// Hooked in as pieceParsed and called by Feed after a piece. It keeps its findings in the globals
// above, so each case has to clear them before feeding.
void RecordPiece(Screen& screen, size_t size) {
    g_pieces.push_back(size);
    bool held = false;
    // The attempt needs a thread of its own: try_lock on a std::mutex that the calling thread
    // already owns is undefined behaviour. Joining at once makes `held` ready to read.
    std::thread([&] {
        held = !screen.mutex.try_lock();
        if (!held) screen.mutex.unlock();
    }).join();
    g_heldDuringPiece.push_back(held);
    screen.replies += "R" + std::to_string(size) + ";";  // as if the piece asked for a report
    if (static_cast<int>(g_pieces.size()) == g_bumpGenerationAfter) ++screen.generation;
}

// A piece is at most 4096 bytes, so 10000 bytes come as 4096 + 4096 + 1808. Letting go of the lock
// between pieces gives the panel a chance to take a snapshot during long output. The replies of
// the pieces are returned as one string, in order.
TEST(TerminalScreen, FeedParsesPiecesEachUnderItsOwnLockAndJoinsTheirReplies) {
    struct Case {
        const char* name;
        size_t bytes;
        int bumpAfter;  // the screen's generation changes after this piece (-1 never)
        std::vector<size_t> pieces;
        std::string replies;
    };
    const Case cases[] = {
        {"three pieces", 10000, -1, {4096, 4096, 1808}, "R4096;R4096;R1808;"},
        {"exactly one piece", 4096, -1, {4096}, "R4096;"},
        {"empty", 0, -1, {}, ""},
        // A restart between two pieces drops the rest of the output, keeping the replies so far.
        {"replaced shell", 10000, 1, {4096}, "R4096;"},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 100000);
        screen.pieceParsed = RecordPiece;
        g_pieces.clear();
        g_heldDuringPiece.clear();
        g_bumpGenerationAfter = c.bumpAfter;
        const std::string text(c.bytes, 'x');
        std::string_view view = text;
        EXPECT_EQ(screen.Feed(view, 1), c.replies) << c.name;
        // Feed takes the view by reference and uses it up, even when a changed generation made it
        // drop the rest.
        EXPECT_TRUE(view.empty()) << c.name;
        EXPECT_EQ(g_pieces, c.pieces) << c.name;
        EXPECT_EQ(g_heldDuringPiece, std::vector<bool>(c.pieces.size(), true)) << c.name;
        EXPECT_TRUE(screen.mutex.try_lock()) << c.name;  // released at the end
        screen.mutex.unlock();
    }
}

TEST(TerminalScreen, OutputOfAnotherGenerationIsIgnored) {
    Screen screen(80, 24, 100);
    Feed(screen, "one", 1);
    EXPECT_EQ(Row(screen, 0), "one");
    // Empties the list of changed lines, so that the empty update below proves the ignored output
    // marked nothing.
    termtest::TakeAll(screen);
    EXPECT_EQ(Feed(screen, "two\r\n", 2), "");  // not this screen's shell
    EXPECT_EQ(Row(screen, 0), "one");
    // Still behind "one": the carriage return and line feed were ignored along with the text.
    EXPECT_EQ(screen.column, 3);
    term::Update u;
    ASSERT_TRUE(screen.Changes(u));
    EXPECT_TRUE(u.lines.empty());
    screen.Restart();  // generation 2 now
    EXPECT_EQ(screen.generation, 2);
    // Generation 1 was accepted before the restart; now it counts as late output of the old shell.
    Feed(screen, "old", 1);
    EXPECT_EQ(Row(screen, 0), "");
    Feed(screen, "new", 2);
    Feed(screen, " own", 0);  // the panel's own text always counts
    EXPECT_EQ(Row(screen, 0), "new own");
}

// publishedModes is an atomic copy of `modes`, which can be read without the lock. Setting `modes`
// alone leaves the copy as it was; Feed brings it up to date.
TEST(TerminalScreen, ModesArePublishedAfterEachPiece) {
    Screen screen(80, 24, 100);
    screen.modes = term::BracketedPaste | term::AppCursorKeys;
    EXPECT_EQ(screen.publishedModes.load(), 0u);
    Feed(screen, "x");
    EXPECT_EQ(screen.publishedModes.load(), uint32_t{term::BracketedPaste | term::AppCursorKeys});
}

TEST(TerminalScreen, HistoryLimitTrimsTheOldestLines) {
    Screen screen(80, 24, 1000);
    Feed(screen, NumberedLines(0, 2000));
    // 2000 line feeds from row 0: 23 move down, 1977 add a line; 2001 lines, 1024 kept.
    ASSERT_EQ(screen.lines.size(), 1024u);
    // Line numbers count from the first line the screen ever had and don't shift when lines go:
    // `dropped` is also the number of the oldest stored line. Here 2001 - 1024 = 977.
    EXPECT_EQ(screen.dropped, 977u);
    EXPECT_EQ(Screen::LineString(screen.lines.front()), "line 977");
    EXPECT_EQ(Row(screen, 22), "line 1999");
    term::Update u = termtest::TakeAll(screen);
    EXPECT_EQ(u.first, 977u);
    // `end` is one past the last line: the cursor's empty line is number 2000.
    EXPECT_EQ(u.end, 2001u);
    ASSERT_FALSE(u.lines.empty());
    EXPECT_EQ(u.lines.front().number, 977u);  // nothing below the oldest stored line
    EXPECT_EQ(u.lines.back().number, 2000u);

    // A lower limit drops lines at once.
    screen.historyLimit = 10;
    // Changing the limit drops nothing by itself. The limit counts only lines above the screen, so
    // 10 + 24 = 34 stay and 2001 - 34 = 1967 are gone.
    screen.TrimScrollback();
    EXPECT_EQ(screen.lines.size(), 34u);
    EXPECT_EQ(screen.dropped, 1967u);
    EXPECT_EQ(Screen::LineString(screen.lines.front()), "line 1967");
    // The dirty mark has to move along with the trimming, or the next snapshot would start at a
    // line no longer stored.
    EXPECT_GE(screen.firstDirty, screen.dropped);

    // A history of 0 keeps only the screen.
    Screen bare(80, 3, 0);
    Feed(bare, NumberedLines(0, 10));
    EXPECT_EQ(bare.lines.size(), 3u);
    EXPECT_EQ(bare.dropped, 8u);
    EXPECT_EQ(Row(bare, 0), "line 8");
}

TEST(TerminalScreen, ClearHistoryKeepsTheScreen) {
    Screen screen(80, 5, 100);
    Feed(screen, NumberedLines(0, 20));
    ASSERT_EQ(screen.lines.size(), 21u);
    screen.ClearHistory();
    EXPECT_EQ(screen.lines.size(), 5u);
    EXPECT_EQ(screen.dropped, 16u);
    EXPECT_EQ(screen.historyEpoch, 1u);
    EXPECT_EQ(Row(screen, 0), "line 16");
    EXPECT_EQ(Row(screen, 3), "line 19");
    term::Update u = termtest::TakeAll(screen);
    EXPECT_EQ(u.first, 16u);
    EXPECT_EQ(u.historyEpoch, 1u);
    EXPECT_EQ(u.lines.front().number, 16u);
}

TEST(TerminalScreen, ChangesNeverWaitsForTheLock) {
    Screen screen(80, 24, 100);
    // `locked` makes sure the holder has the mutex before Changes is tried; `release` keeps it
    // held until that call has returned.
    std::promise<void> locked, release;
    std::thread holder([&] {
        std::lock_guard<std::mutex> lock(screen.mutex);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    term::Update u;
    EXPECT_FALSE(screen.Changes(u));  // had it waited, the holder would never let go
    release.set_value();
    holder.join();
    EXPECT_TRUE(screen.Changes(u));
    // The refused call used up nothing: all 24 new lines are still waiting.
    EXPECT_EQ(u.lines.size(), 24u);
}

TEST(TerminalScreen, SnapshotsStopAt512LinesAndTheNextCompletesThem) {
    Screen screen(80, 600, 0);  // 600 new lines, all dirty
    term::Update u;
    ASSERT_TRUE(screen.Changes(u));
    ASSERT_EQ(u.lines.size(), 512u);
    EXPECT_FALSE(u.complete);
    EXPECT_EQ(u.lines.front().number, 0u);
    EXPECT_EQ(u.lines.back().number, 511u);
    EXPECT_EQ(u.rows, 600u);
    EXPECT_EQ(u.newStyles.size(), 1u);

    // A line above where the first snapshot stopped changes meanwhile: the next one has it too.
    screen.MoveTo(0, 3);
    screen.Print('z');
    ASSERT_TRUE(screen.Changes(u));
    ASSERT_EQ(u.lines.size(), 89u);
    EXPECT_TRUE(u.complete);
    EXPECT_EQ(u.lines[0].number, 3u);
    EXPECT_EQ(u.lines[0].text, "z");
    EXPECT_EQ(u.lines[1].number, 512u);
    EXPECT_EQ(u.lines.back().number, 599u);
    EXPECT_TRUE(u.newStyles.empty());

    ASSERT_TRUE(screen.Changes(u));
    EXPECT_TRUE(u.lines.empty());
    EXPECT_TRUE(u.complete);

    // The panel may ask for fewer lines; it always gets at least one, and never more than 512.
    Screen small(80, 10, 0);
    ASSERT_TRUE(small.Changes(u, 4));
    EXPECT_EQ(u.lines.size(), 4u);
    EXPECT_FALSE(u.complete);
    // A limit of 0 is raised to 1, so repeated calls get on. The ten lines come as 0 to 3, then 4,
    // then 5 to 9.
    ASSERT_TRUE(small.Changes(u, 0));
    ASSERT_EQ(u.lines.size(), 1u);
    EXPECT_EQ(u.lines[0].number, 4u);
    ASSERT_TRUE(small.Changes(u, 5000));
    EXPECT_EQ(u.lines.size(), 5u);
    EXPECT_TRUE(u.complete);
}

TEST(TerminalScreen, SnapshotsHandOutNewPaletteEntriesOnce) {
    Screen screen(80, 24, 0);
    term::Update u;
    ASSERT_TRUE(screen.Changes(u));
    EXPECT_EQ(u.firstNewStyle, 0u);
    ASSERT_EQ(u.newStyles.size(), 1u);
    screen.pen.fg = term::IndexedColour(2);
    // Print works with the palette index found earlier; whoever writes to `pen` directly has to
    // set this so that the index is looked up again.
    screen.penChanged = true;
    screen.Print('g');
    screen.pen.bg = term::IndexedColour(4);
    screen.EraseInLine(0);  // adds the erase style as well
    ASSERT_TRUE(screen.Changes(u));
    // Entry 0 went out with the first snapshot, so this one starts at 1. firstNewStyle is the
    // palette index of newStyles[0], which lets the reader append to its own copy.
    EXPECT_EQ(u.firstNewStyle, 1u);
    ASSERT_EQ(u.newStyles.size(), 2u);
    EXPECT_EQ(u.newStyles[0], (term::Style{term::IndexedColour(2), 0, 0}));
    EXPECT_EQ(u.newStyles[1], (term::Style{0, term::IndexedColour(4), 0}));
    ASSERT_EQ(u.lines.size(), 1u);
    // One palette index for each byte of text: the 'g' in style 1, then the first erased blank in
    // style 2.
    EXPECT_EQ(u.lines[0].styles.substr(0, 2), std::string("\x01\x02", 2));
}

TEST(TerminalScreen, LineTextAndTheCursorWithinIt) {
    using term::kRightHalf;
    // A cell holds the code point in its low bits and the palette index from kStyleShift up, here
    // entry 3.
    const uint32_t blue = 3u << term::kStyleShift;
    struct Case {
        const char* name;
        std::vector<uint32_t> cells;
        std::vector<term::Mark> marks;
        bool wrapped;
        std::string text;
        std::string styles;
    };
    // Only trailing blank or empty cells in style 0 are cut, and none on a wrapped line, whose
    // text goes on in the next. `styles` has one entry per UTF-8 byte, not per cell: an e with an
    // accent takes 1 + 2 = 3. A right half adds no text, and marks of the same column keep their
    // order.
    const Case cases[] = {
        {"default blanks trimmed", {'a', 'b', ' ', 0, ' '}, {}, false, "ab", std::string(2, '\0')},
        {"coloured blank kept", {'a', 'b', ' ', blue | ' '}, {}, false, "ab  ", std::string("\0\0\0\3", 4)},
        {"coloured empty cell kept", {'a', blue}, {}, false, "a ", std::string("\0\3", 2)},
        {"wrapped line whole", {'a', ' ', 0}, {}, true, "a  ", std::string(3, '\0')},
        {"empty cell inside", {'a', 0, 'b'}, {}, false, "a b", std::string(3, '\0')},
        {"combining accent", {blue | 'e'}, {{0, 0x301}}, false, "e\xCC\x81", std::string(3, '\3')},
        {"wide character", {0x4E00, kRightHalf, 'x'}, {}, false, "\xE4\xB8\x80x", std::string(4, '\0')},
        {"marks by column", {'a', 'b'}, {{1, 0x301}, {0, 0x302}, {1, 0x303}}, false,
         "a\xCC\x82" "b\xCC\x81\xCC\x83", std::string(8, '\0')},
        {"blank line", {' ', 0}, {}, false, "", ""},
    };
    for (const Case& c : cases) {
        term::Line line;
        line.cells = c.cells;
        line.marks = c.marks;
        line.wrapped = c.wrapped;
        term::LineUpdate out;
        // LineText has to replace what is there, since an update may be used again for later
        // snapshots.
        out.text = "stale";
        Screen::LineText(line, out);
        EXPECT_EQ(out.text, c.text) << c.name;
        EXPECT_EQ(out.styles, c.styles) << c.name;
        EXPECT_EQ(Screen::LineString(line), c.text) << c.name;
    }

    // The cursor's byte counts the marks before it; beyond the text it counts columns.
    struct Cursor {
        std::u32string text;
        int column;
        uint64_t byte;
        uint32_t beyond;
    };
    // "e" with its accent is 1 + 2 bytes, so column 1 is byte 3. Column 5 after "abc" is byte 3,
    // the end of the text, plus 2 columns beyond it.
    const Cursor cursors[] = {
        {U"abc", 1, 1, 0}, {U"abc", 5, 3, 2}, {U"e\u0301x", 1, 3, 0}, {U"\u00e9x", 1, 2, 0},
        {U"\u4e00x", 2, 3, 0}, {U"", 4, 0, 4},
    };
    for (const Cursor& c : cursors) {
        Screen screen(80, 24, 0);
        termtest::PrintText(screen, c.text);
        screen.MoveTo(c.column, 0);
        term::Update u;
        ASSERT_TRUE(screen.Changes(u));
        EXPECT_EQ(u.cursorLine, 0u);
        EXPECT_EQ(u.cursorByte, c.byte) << c.column;
        EXPECT_EQ(u.cursorBeyond, c.beyond) << c.column;
    }
}

// Shrinking drops rows below the cursor first and moves rows into the history only as far as the
// cursor needs. From row 20 to a height of 10, the 3 rows below go and 11 move up, leaving 21
// stored lines and the cursor on row 9. Growing adds blank rows at the bottom and takes nothing
// back from the history.
TEST(TerminalScreen, ResizeCutsAndGrowsWithoutReflow) {
    struct Case {
        const char* name;
        int cursorRow, newRows;
        size_t lines;             // stored afterwards
        int row;                  // the cursor's row afterwards
        const char* first;        // text of screen row 0
        const char* cursorText;   // text of the cursor's row
    };
    const Case cases[] = {
        {"shrink below the cursor", 5, 10, 10, 5, "r0", "r5"},
        {"shrink into the history", 20, 10, 21, 9, "r11", "r20"},
        {"shrink on the last row", 23, 1, 24, 0, "r23", "r23"},
        {"grow at the bottom", 20, 30, 30, 20, "r0", "r20"},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 100);
        LabelRows(screen);
        // With nothing dirty left, firstDirty at the end shows what Resize itself marked:
        // everything from screen row 0.
        termtest::TakeAll(screen);
        // A scrolling region set before the resize must give way to the full screen.
        screen.top = 2;
        screen.MoveTo(7, c.cursorRow);
        screen.Resize(80, c.newRows);
        EXPECT_EQ(screen.rows, c.newRows) << c.name;
        EXPECT_EQ(screen.lines.size(), c.lines) << c.name;
        EXPECT_EQ(screen.row, c.row) << c.name;
        EXPECT_EQ(screen.column, 7) << c.name;
        EXPECT_EQ(Row(screen, 0), c.first) << c.name;
        EXPECT_EQ(Row(screen, screen.row), c.cursorText) << c.name;
        EXPECT_EQ(Screen::LineString(screen.lines.front()), "r0") << c.name;  // no line lost above
        EXPECT_EQ(screen.top, 0) << c.name;
        EXPECT_EQ(screen.bottom, c.newRows - 1) << c.name;
        EXPECT_EQ(screen.firstDirty, screen.RowNumber(0)) << c.name;
    }
}

TEST(TerminalScreen, NarrowingCutsScreenLinesButNotTheHistory) {
    Screen screen(80, 3, 100);
    Feed(screen, std::string(80, 'h') + "\r\n\n\n");  // an 80-cell line scrolls into the history
    Feed(screen, std::string(160, 'w'));               // a wrapped line and its continuation
    // Clears all tab stops, so the ones at 8 and 32 checked below can only come from Resize.
    screen.tabStops.assign(80, false);
    screen.Resize(40, 3);
    // Lines in the history keep their cells, so a stored line can be longer than `columns`.
    EXPECT_EQ(Screen::LineString(screen.lines.front()), std::string(80, 'h'));
    for (int r = 1; r < 3; ++r) {  // the wrapped line and its continuation
        EXPECT_EQ(screen.LineAt(r).cells.size(), 40u);
        // The cut took away the end of the line that ran on into the next, so the two no longer
        // join.
        EXPECT_FALSE(screen.LineAt(r).wrapped);
    }
    EXPECT_EQ(screen.column, 39);
    // The cursor waited behind column 79 to wrap. It is moved to the new last column, 39, and the
    // wait is cancelled.
    EXPECT_FALSE(screen.pendingWrap);
    EXPECT_TRUE(screen.tabStops[8] && screen.tabStops[32]);
    EXPECT_EQ(screen.tabStops.size(), 40u);

    screen.Resize(0, -1);
    EXPECT_EQ(screen.columns, 1);
    EXPECT_EQ(screen.rows, 1);
    EXPECT_EQ(screen.column, 0);
    EXPECT_EQ(screen.row, 0);
}

// While the alternate screen is active, `lines` still holds the main screen and is resized with
// altLines. The main cursor exists only as saved[0] then, so that takes the place of the cursor in
// deciding how many rows move into the history: 20 - 9 = 11.
TEST(TerminalScreen, ResizeOnTheAlternateScreenMovesTheMainCursorSaved) {
    Screen screen(80, 24, 100);
    LabelRows(screen);
    screen.MoveTo(5, 20);
    screen.SaveCursor();  // what entering the alternate screen with its cursor save keeps
    screen.SwitchScreen(true);
    screen.MoveTo(60, 22);
    screen.saved[1].row = 23;
    screen.Resize(50, 10);
    EXPECT_EQ(screen.altLines.size(), 10u);
    EXPECT_EQ(screen.row, 9);
    EXPECT_EQ(screen.column, 49);
    // Follows its text from row 20 to row 9, while saved[1] and the live cursor are just held
    // within the new size.
    EXPECT_EQ(screen.saved[0].row, 9);
    EXPECT_EQ(screen.saved[0].column, 5);
    EXPECT_EQ(screen.saved[1].row, 9);
    EXPECT_EQ(screen.lines.size(), 21u);  // 11 rows into the history, 3 below the cursor gone
    screen.SwitchScreen(false);
    screen.RestoreCursor();
    EXPECT_EQ(screen.row, 9);
    EXPECT_EQ(Row(screen, 9), "r20");
}

TEST(TerminalScreen, RestartMovesTheScreenIntoTheHistory) {
    Screen screen(80, 24, 100);
    for (int r = 0; r < 4; ++r) {
        screen.MoveTo(0, r);
        termtest::PrintText(screen, U"row" + std::u32string(1, U'0' + r));
    }
    screen.pen.fg = term::IndexedColour(1);
    screen.penChanged = true;
    screen.Print('!');
    screen.modes = term::BracketedPaste | term::FocusEvents;
    screen.publishedModes = screen.modes;
    screen.g0Graphics = true;
    // Saved behind "row3!", at column 5, which is looked for again after the restart.
    screen.SaveCursor();
    screen.SwitchScreen(true);
    Feed(screen, "on the alternate screen");
    const size_t paletteSize = screen.styles.size();
    ASSERT_EQ(paletteSize, 2u);

    screen.Restart();
    EXPECT_EQ(screen.generation, 2);
    EXPECT_FALSE(screen.altActive);
    // The four rows in use go into the history and 24 new ones follow; the empty rows below them
    // are not kept.
    EXPECT_EQ(screen.lines.size(), 28u);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Screen::LineString(screen.lines[static_cast<size_t>(r)]).substr(0, 4), "row" + std::to_string(r));
    for (int r = 0; r < 24; ++r) EXPECT_EQ(Row(screen, r), "") << r;
    EXPECT_EQ(screen.row, 0);
    EXPECT_EQ(screen.column, 0);
    EXPECT_EQ(screen.modes, 0u);
    EXPECT_EQ(screen.publishedModes.load(), 0u);
    EXPECT_FALSE(screen.g0Graphics);
    EXPECT_EQ(screen.pen, term::Style{});
    // Cells in the history refer to the palette by index, so emptying it would change their
    // colours.
    EXPECT_EQ(screen.styles.size(), paletteSize);  // the palette stays
    EXPECT_EQ(screen.saved[0].column, 5);           // and so do the saved cursors
    term::Update u = termtest::TakeAll(screen);
    // Line numbers run on across a restart: row 0 now comes after the four lines moved up, numbers
    // 0 to 3.
    EXPECT_EQ(u.cursorLine, 4u);

    // A blank screen moves nothing.
    Screen blank(80, 24, 100);
    blank.Restart();
    EXPECT_EQ(blank.lines.size(), 24u);
}

TEST(TerminalScreen, SnapshotsTakenWhileFeedingMissNoLine) {
    // The history is larger than the whole output, so no line can be trimmed before a snapshot has
    // had it.
    Screen screen(80, 24, 100000);
    constexpr int kLines = 3000;
    std::atomic<bool> done{false}, taken{false};
    std::thread feeder([&] {
        // Uneven pieces, so that lines are often cut in the middle between two feeds.
        const std::string text = NumberedLines(0, kLines);
        // Halfway, the feeding waits for a snapshot, so that one is taken while lines still come in
        // however the threads are scheduled.
        for (size_t at = 0; at < text.size(); at += 777) {
            std::string_view piece = std::string_view(text).substr(at, 777);
            screen.Feed(piece, 1);
            // True for exactly one piece, the one that reaches the middle of the text. Feed has
            // returned by then, so the wait holds no lock and the other thread can take its
            // snapshot.
            if (at < text.size() / 2 && at + 777 >= text.size() / 2)
                while (!taken) std::this_thread::yield();
        }
        done = true;
    });
    // Keyed by line number: a line caught half written is replaced by its full text when a later
    // snapshot brings it again.
    std::map<uint64_t, std::string> seen;
    auto take = [&](const term::Update& u) {
        for (size_t i = 0; i < u.lines.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(u.lines[i].number, u.lines[i - 1].number);
            }
            EXPECT_LT(u.lines[i].number, u.end);
            seen[u.lines[i].number] = u.lines[i].text;
        }
    };
    term::Update u;
    int snapshots = 0;
    while (!done) {
        // False means the feeder had the lock just then; nothing is lost, and the next round tries
        // again.
        if (screen.Changes(u)) {
            take(u);
            ++snapshots;
            taken = true;
        }
        std::this_thread::yield();
    }
    feeder.join();
    // With the feeder gone the lock is free, so each call must succeed. One snapshot carries at
    // most 512 lines, hence the loop until `complete`.
    do {
        ASSERT_TRUE(screen.Changes(u));
        take(u);
    } while (!u.complete);
    EXPECT_GT(snapshots, 0);
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(seen[static_cast<uint64_t>(i)], "line " + std::to_string(i)) << i;
}

}  // namespace
