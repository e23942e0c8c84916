// The terminal's byte parser and control functions, fed through Screen::Feed as a shell would feed
// them: UTF-8 with its faults, swallowed strings, cursor addressing, SGR colour forms, the replies,
// the DEC modes, margins, resets, REP and input that must be consumed without effect.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"
#include "terminal/Screen.h"
#include "terminal/TerminalTestSupport.h"

using term::Screen;
using termtest::CodeAt;
using termtest::Feed;
using termtest::Row;

namespace {

// Feeds byte strings to a Screen and compares what they leave behind: row text, cursor, pen,
// modes, margins, or the reply that the helper Feed returns. Table cases each get a fresh screen,
// so nothing carries over from one to the next. Parser state lives in the Screen between feeds,
// which the tests that feed one screen several times rely on. Positions in sequences count from 1,
// while the fields read from Screen count from 0. kFffd is U+FFFD in UTF-8, the mark expected in
// place of bytes that do not decode.
const std::string kFffd = "\xEF\xBF\xBD";

// Returns the pen by value, since the screen that owns it is gone when the call ends.
term::Style PenAfter(const std::string& bytes) {
    Screen screen(80, 24, 0);
    Feed(screen, bytes);
    return screen.pen;
}

TEST(TerminalParser, DecodesUtf8WithReplacementForBadBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row;
    };
    // The number of marks depends on the lead byte. 0xC0, 0xF5 and 0xFF can never lead, so each
    // gives a mark and a continuation byte after one gives its own. A lead such as 0xE0 or 0xF4
    // takes its full count of continuation bytes, and a bad result gives a single mark. When a
    // sequence is cut short, one mark stands for what was read and the interrupting byte is then
    // handled normally, so the x, the é or the ESC is not lost.
    const Case cases[] = {
        {"ASCII, two and three bytes", "A\xC3\xA9\xE2\x82\xAC", "A\xC3\xA9\xE2\x82\xAC"},
        {"four bytes, a wide emoji", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"overlong two-byte NUL", "\xC0\x80", kFffd + kFffd},
        {"overlong three-byte", "\xE0\x80\x80", kFffd},
        {"overlong four-byte", "\xF0\x80\x80\x80", kFffd},
        {"surrogate", "\xED\xA0\x80", kFffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd},
        {"truncated by a letter", "\xE2x", kFffd + "x"},
        {"truncated by a lead byte", "\xE2\x82\xC3\xA9", kFffd + "\xC3\xA9"},
        {"truncated by a control sequence", "\xE2\x82\x1b[1my", kFffd + "y"},
        {"lone continuation bytes", "\x80\xBF", kFffd + kFffd},
        {"bytes that never lead", "\xF5\xFF", kFffd + kFffd},
        {"DEL is dropped", "a\x7f" "b", "ab"},
        {"C1 as UTF-8 prints nothing", "a\xC2\x9B" "b", "ab"},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        Feed(screen, c.bytes);
        EXPECT_EQ(Row(screen, 0), c.row) << c.name;
    }

    // A character cut between two feeds is joined, and so is an escape sequence.
    Screen screen(80, 24, 0);
    // The euro sign is E2 82 AC, cut here before its last byte. The second feed completes it and
    // ends on a bare ESC, which has to wait for the third.
    Feed(screen, "x\xE2\x82");
    Feed(screen, "\xAC\x1b");
    Feed(screen, "[2J\x1b[Hy");
    // The clear wiped the x and the euro sign. Had the ESC been forgotten between feeds, "[2J"
    // would have been printed as text.
    EXPECT_EQ(Row(screen, 0), "y");
    // CR makes the euro sign overwrite the y; it decodes whole, so the earlier cuts left no bytes
    // pending.
    Feed(screen, "\r\xE2\x82\xAC");
    EXPECT_EQ(Row(screen, 0), "\xE2\x82\xAC");
}

TEST(TerminalParser, SwallowsStringsWithoutActing) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // BEL, ESC backslash, CAN and SUB each end a string, whichever introducer opened it, and
    // nothing between the two ends may print, move the cursor or cause a reply.
    const Case cases[] = {
        {"title ended by BEL", "\x1b]0;title\x07"},
        {"title ended by ESC backslash", "\x1b]0;title\x1b\\"},
        {"clipboard request", "\x1b]52;c;cm0gLXJmIH4=\x07"},
        {"hyperlink", "\x1b]8;;file:///etc/passwd\x1b\\"},
        {"device control string", "\x1bP1$r0m\x1b\\"},
        {"application program command", "\x1b_any text\x07"},
        {"privacy message", "\x1b^secret\x1b\\"},
        {"start of string", "\x1bXstring\x1b\\"},
        {"ended by CAN", "\x1b]0;t\x18"},
        {"ended by SUB", "\x1b]0;t\x1a"},
        {"controls inside are dropped", "\x1b]0;a\r\n\x08\x1b\\"},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        // The word fed after the string tests where it ended: a missed terminator would swallow
        // the word, and one seen too early would print part of the string in front of it.
        EXPECT_EQ(Feed(screen, c.bytes + "after"), "") << c.name;
        EXPECT_EQ(Row(screen, 0), "after") << c.name;
        // The CR LF inside one of the strings would have moved the text to this row had it acted.
        EXPECT_EQ(Row(screen, 1), "") << c.name;
        EXPECT_EQ(screen.pen, term::Style{}) << c.name;
        // State 0 is where the parser rests between sequences, when bytes are printed as text.
        EXPECT_EQ(screen.state, 0) << c.name;
    }

    // ESC in a string followed by another byte ends the string and starts a new sequence.
    Screen screen(80, 24, 0);
    // The ESC ends the title, and the [ after it shows that this is not a terminator but the start
    // of an SGR, which must act in full.
    Feed(screen, "\x1b]0;t\x1b[31mred");
    EXPECT_EQ(Row(screen, 0), "red");
    EXPECT_EQ(screen.pen.fg, term::IndexedColour(1));
}

TEST(TerminalParser, MovesTheCursor) {
    struct Case {
        const char* name;
        // Literals are split after \x1b where the next character is a hex digit, since "\x1b7"
        // would be read as one long escape.
        std::string bytes;
        // Column comes first here, the reverse of CUP's order: "\x1b[3;4f" leaves column 3, row 2.
        int column, row;
    };
    // In origin mode rows count from the top margin: with region 6 to 20 the top is row 5, so VPA
    // 2 gives 5 + 1 = 6, and row 30 is held at the bottom margin, 19. CUU and CUD stop at a margin
    // only when they start on its inner side. Tab stops stand every 8 columns, so CBT twice from
    // column 29 goes to 24 and then 16. The eleven-digit numbers exceed 32 bits and have to
    // saturate; wrapped around, they could land anywhere.
    const Case cases[] = {
        {"CUP row and column", "\x1b[5;5H\x1b[1;2H", 1, 0},
        {"CUP without parameters homes", "\x1b[5;5H\x1b[H", 0, 0},
        {"CUP with zeros homes", "\x1b[5;5H\x1b[0;0H", 0, 0},
        {"CUP row only", "\x1b[5;5H\x1b[7H", 0, 6},
        {"HVP", "\x1b[3;4f", 3, 2},
        {"CUP beyond the screen", "\x1b[999;999H", 79, 23},
        {"CUP with saturated numbers", "\x1b[99999999999;99999999999H", 79, 23},
        {"CUP in origin mode", "\x1b[6;20r\x1b[?6h\x1b[H", 0, 5},
        {"CUP in origin mode stays in the region", "\x1b[6;20r\x1b[?6h\x1b[30;1H", 0, 19},
        {"VPA in origin mode", "\x1b[6;20r\x1b[?6h\x1b[5;9H\x1b[2d", 8, 6},
        {"origin mode off homes to row 0", "\x1b[6;20r\x1b[?6h\x1b[3;3H\x1b[?6l", 0, 0},
        {"CUU stops at the top margin", "\x1b[5;20r\x1b[10;3H\x1b[20A", 2, 4},
        {"CUU above the region stops at row 0", "\x1b[5;20r\x1b[3;3H\x1b[20A", 2, 0},
        {"CUD stops at the bottom margin", "\x1b[5;20r\x1b[10;3H\x1b[20B", 2, 19},
        {"CUD below the region stops at the last row", "\x1b[5;20r\x1b[22;3H\x1b[20B", 2, 23},
        {"VPR", "\x1b[2;2H\x1b[3e", 1, 4},
        {"CUF and HPR", "\x1b[3C\x1b[2a", 5, 0},
        {"CUF stops at the margin", "\x1b[200C", 79, 0},
        {"CUB with zero moves one", "\x1b[10G\x1b[0D", 8, 0},
        {"CNL", "\x1b[5;5H\x1b[2E", 0, 6},
        {"CPL", "\x1b[5;5H\x1b[2F", 0, 2},
        {"CHA and HPA", "\x1b[12G\x1b[3`", 2, 0},
        {"BS at column 0 stays", "\x08\x08", 0, 0},
        {"CHT twice", "\x1b[2I", 16, 0},
        {"CBT", "\x1b[30G\x1b[2Z", 16, 0},
        {"NEL", "abc\x1b" "E", 0, 1},
        {"IND keeps the column", "abc\x1b" "D", 3, 1},
        {"RI on row 0 stays", "\x1bM", 0, 0},
        {"DECSC and DECRC", "\x1b[4;9H\x1b" "7\x1b[H\x1b" "8", 8, 3},
        {"SCOSC and SCORC", "\x1b[4;9H\x1b[s\x1b[H\x1b[u", 8, 3},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        Feed(screen, c.bytes);
        EXPECT_EQ(screen.column, c.column) << c.name;
        EXPECT_EQ(screen.row, c.row) << c.name;
    }
}

TEST(TerminalParser, ControlsInsideSequencesActWithoutBreakingThem) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row0, row1;
        // 0 is the default colour, expected where the SGR was cancelled.
        uint32_t fg;
    };
    // A control such as LF acts at once while the digits read so far are kept. In "\x1b[3\n2m" the
    // LF moves down from column 2, then the 2 joins the 3 to make 32, and the X prints at column 2
    // of row 1 with colour 2. CAN drops the sequence, so its leftover "m" prints as text; ESC
    // drops it too but begins a new one.
    const Case cases[] = {
        {"CR before the final", "ab\x1b[31\rmX", "Xb", "", term::IndexedColour(1)},
        {"CR between two digits", "ab\x1b[3\r1mX", "Xb", "", term::IndexedColour(1)},
        {"LF inside", "ab\x1b[3\n2mX", "ab", "  X", term::IndexedColour(2)},
        {"BS inside", "ab\x1b[\x08" "33mX", "aX", "", term::IndexedColour(3)},
        {"CAN cancels", "ab\x1b[31\x18mX", "abmX", "", 0},
        {"ESC restarts", "ab\x1b[31\x1b[32mX", "abX", "", term::IndexedColour(2)},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        Feed(screen, c.bytes);
        EXPECT_EQ(Row(screen, 0), c.row0) << c.name;
        EXPECT_EQ(Row(screen, 1), c.row1) << c.name;
        EXPECT_EQ(screen.pen.fg, c.fg) << c.name;
    }
}

TEST(TerminalParser, SelectsRenditionInEveryColourForm) {
    using term::DirectColour;
    using term::IndexedColour;
    // Builds 31 + 1 + 8 = 40 parameters. The zeros only reset, so bold proves that the 32nd was
    // read, and missing italic proves that the later ones were not.
    std::string forty = "\x1b[";
    for (int i = 0; i < 31; ++i) forty += "0;";
    forty += "1";  // the 32nd acts
    for (int i = 0; i < 8; ++i) forty += ";3";  // the 33rd and later do not
    forty += "m";
    struct Case {
        const char* name;
        std::string bytes;
        // Foreground, background, flags, in that order; {} is the default pen.
        term::Style pen;
    };
    // With semicolons a colour takes its values from the parameters that follow, so a short or
    // unknown form uses up the rest and the final 1 does not set bold. With colons the values
    // belong to one parameter, so a faulty form spoils only itself and a later ";1" still acts.
    // Out-of-range values clamp: 300;0;999 becomes FF, 00, FF. Code 58 is parsed only to skip its
    // values: in 58;5;3;3 the first 3 is the colour and the second is italic.
    const Case cases[] = {
        {"16 colours", "\x1b[31;42m", {IndexedColour(1), IndexedColour(2), 0}},
        {"bright colours", "\x1b[97;100m", {IndexedColour(15), IndexedColour(8), 0}},
        {"default colours", "\x1b[31;42m\x1b[39;49m", {}},
        {"256 colours", "\x1b[38;5;196m", {IndexedColour(196), 0, 0}},
        {"256 colours, background", "\x1b[48;5;21m", {0, IndexedColour(21), 0}},
        {"256 colours with colons", "\x1b[38:5:208m", {IndexedColour(208), 0, 0}},
        {"direct with a colour space", "\x1b[38:2::255:0:0m", {DirectColour(0xFF0000), 0, 0}},
        {"direct without a colour space", "\x1b[38:2:255:0:0m", {DirectColour(0xFF0000), 0, 0}},
        {"direct with semicolons", "\x1b[48;2;1;2;3m", {0, DirectColour(0x010203), 0}},
        {"direct values clamped", "\x1b[38;2;300;0;999m", {DirectColour(0xFF00FF), 0, 0}},
        {"direct empty values are 0", "\x1b[38;2;;7;m", {DirectColour(0x000700), 0, 0}},
        {"short semicolon form eats the rest", "\x1b[38;2;255;1m", {}},
        {"unknown colour kind eats the rest", "\x1b[38;7;1;1m", {}},
        {"short colon form sets nothing, the rest acts", "\x1b[38:2:1:2;1m", {0, 0, term::kBold}},
        {"colon form then more codes", "\x1b[38:5:1;4m", {IndexedColour(1), 0, term::kUnderline}},
        {"underline colour is read and dropped", "\x1b[58:2::1:2:3;1m", {0, 0, term::kBold}},
        {"underline colour, semicolons", "\x1b[58;5;3;3m", {0, 0, term::kItalic}},
        {"underline with a style", "\x1b[4:3m", {0, 0, term::kUnderline}},
        {"underline off with 4:0", "\x1b[4m\x1b[4:0m", {}},
        {"double underline", "\x1b[21m", {0, 0, term::kUnderline}},
        {"empty parameter resets", "\x1b[1;;4m", {0, 0, term::kUnderline}},
        {"no parameters reset", "\x1b[1;31m\x1b[m", {}},
        {"every flag", "\x1b[1;2;3;4;7;8m", {0, 0, 0x3F}},
        {"22 clears bold and faint", "\x1b[1;2;3m\x1b[22m", {0, 0, term::kItalic}},
        {"23 24 27 28", "\x1b[3;4;7;8;1m\x1b[23;24;27;28m", {0, 0, term::kBold}},
        {"blink and strike-through ignored", "\x1b[5;6;9;53m", {}},
        {"sub-parameters of other codes skipped", "\x1b[1:31m", {0, 0, term::kBold}},
        {"40 parameters: 32 act", forty, {0, 0, term::kBold}},
    };
    for (const Case& c : cases) {
        // Comparing field by field lets a failure show which part of the pen is wrong.
        const term::Style pen = PenAfter(c.bytes);
        EXPECT_EQ(pen.fg, c.pen.fg) << c.name;
        EXPECT_EQ(pen.bg, c.pen.bg) << c.name;
        EXPECT_EQ(pen.flags, c.pen.flags) << c.name;
    }

    // The pen reaches the printed cells.
    Screen screen(80, 24, 0);
    Feed(screen, "a\x1b[38;5;196mb");
    // Cells store an index into screen.styles, and 0 is the default style, which text printed
    // before the SGR keeps.
    EXPECT_EQ(termtest::StyleAt(screen, 0, 0), 0);
    const int style = termtest::StyleAt(screen, 0, 1);
    // An ASSERT, because the next check uses the value as an index, and a negative one would turn
    // huge in the cast to size_t.
    ASSERT_GT(style, 0);
    EXPECT_EQ(screen.styles[static_cast<size_t>(style)].fg, term::IndexedColour(196));
}

TEST(TerminalParser, AnswersStatusAttributeAndModeQueries) {
    struct Case {
        const char* name;
        std::string setup;
        std::string query;
        std::string reply;
    };
    // A mode report ends in 1 for set, 2 for reset and 0 for a mode the terminal does not know;
    // asking for 1000 to be set does not make it known. Modes 47, 1047 and 1049 report the same
    // screen, so entering by 1049 also answers 47 as set. In origin mode the cursor report counts
    // from the top margin: with region 5 to 20, moving to 2;3 lands on screen row 6, yet the reply
    // says 2;3.
    const Case cases[] = {
        {"cursor position", "\x1b[4;8H", "\x1b[6n", "\x1b[4;8R"},
        {"cursor position in origin mode", "\x1b[5;20r\x1b[?6h\x1b[2;3H", "\x1b[6n", "\x1b[2;3R"},
        {"status", "", "\x1b[5n", "\x1b[0n"},
        {"DSR without a parameter", "", "\x1b[n", ""},
        {"DSR with another parameter", "", "\x1b[7n", ""},
        {"private DSR", "", "\x1b[?6n", ""},
        {"DA", "", "\x1b[c", "\x1b[?62;22c"},
        {"DA 0", "", "\x1b[0c", "\x1b[?62;22c"},
        {"DA 1", "", "\x1b[1c", ""},
        {"DA2", "", "\x1b[>c", "\x1b[>0;10;1c"},
        {"DA2 with a parameter", "", "\x1b[>1c", "\x1b[>0;10;1c"},
        {"DA3 is not answered", "", "\x1b[=c", ""},
        {"bracketed paste reset", "", "\x1b[?2004$p", "\x1b[?2004;2$y"},
        {"bracketed paste set", "\x1b[?2004h", "\x1b[?2004$p", "\x1b[?2004;1$y"},
        {"mouse mode is unknown", "\x1b[?1000h", "\x1b[?1000$p", "\x1b[?1000;0$y"},
        {"1048 is unknown", "", "\x1b[?1048$p", "\x1b[?1048;0$y"},
        {"application cursor keys", "\x1b[?1h", "\x1b[?1$p", "\x1b[?1;1$y"},
        {"origin mode reset", "", "\x1b[?6$p", "\x1b[?6;2$y"},
        {"autowrap set", "", "\x1b[?7$p", "\x1b[?7;1$y"},
        {"cursor hidden", "\x1b[?25l", "\x1b[?25$p", "\x1b[?25;2$y"},
        {"alternate screen by 1049", "\x1b[?1049h", "\x1b[?1049$p", "\x1b[?1049;1$y"},
        {"alternate screen asked as 47", "\x1b[?1049h", "\x1b[?47$p", "\x1b[?47;1$y"},
        {"alternate screen by 1047", "\x1b[?1047h", "\x1b[?1047$p", "\x1b[?1047;1$y"},
        {"focus events", "\x1b[?1004h", "\x1b[?1004$p", "\x1b[?1004;1$y"},
        {"win32 input", "\x1b[?9001h\x1b[?9001l", "\x1b[?9001$p", "\x1b[?9001;2$y"},
        {"no mode number", "", "\x1b[?$p", "\x1b[?0;0$y"},
        {"ANSI DECRQM is not answered", "", "\x1b[4$p", ""},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        // The setup goes in as a feed of its own and must be silent, so that a reply in the next
        // check can only come from the query.
        EXPECT_EQ(Feed(screen, c.setup), "") << c.name;
        EXPECT_EQ(Feed(screen, c.query), c.reply) << c.name;
    }

    // Replies of one feed come back in order.
    Screen screen(80, 24, 0);
    // The cursor move between the two queries has taken effect by the time the second is answered.
    EXPECT_EQ(Feed(screen, "\x1b[5n\x1b[2;2H\x1b[6n"), "\x1b[0n\x1b[2;2R");
}

TEST(TerminalParser, SetsAndPublishesModes) {
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t modes;
    };
    // Each mode has its own bit, so one sequence can set several and an unknown number among them,
    // here 1000, is skipped without harming the others. Without the ? the same numbers are ANSI
    // modes and must leave the bits alone.
    const Case cases[] = {
        {"application cursor keys", "\x1b[?1h", term::AppCursorKeys},
        {"bracketed paste", "\x1b[?2004h", term::BracketedPaste},
        {"focus events", "\x1b[?1004h", term::FocusEvents},
        {"win32 input", "\x1b[?9001h", term::Win32Input},
        {"alternate screen", "\x1b[?1049h", term::AltScreen},
        {"several in one", "\x1b[?1;2004;1000h", term::AppCursorKeys | term::BracketedPaste},
        {"set then reset", "\x1b[?1;2004h\x1b[?1l", term::BracketedPaste},
        {"mouse and synchronised output ignored", "\x1b[?1000;1006;2026h", 0},
        {"ANSI mode numbers are not DEC modes", "\x1b[1;2004h", 0},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        Feed(screen, c.bytes);
        EXPECT_EQ(screen.modes, c.modes) << c.name;
        // The published value has to match modes once the feed is over.
        EXPECT_EQ(screen.publishedModes.load(), c.modes) << c.name;
    }

    Screen screen(80, 24, 0);
    // Insert mode is ANSI mode 4, set without the ?. Like autowrap and cursor visibility it has
    // its own field and is not a bit of modes.
    Feed(screen, "\x1b[4h");
    EXPECT_TRUE(screen.insertMode);
    Feed(screen, "\x1b[4l\x1b[?7l\x1b[?25l");
    EXPECT_FALSE(screen.insertMode);
    EXPECT_FALSE(screen.autowrap);
    EXPECT_FALSE(screen.cursorVisible);
}

TEST(TerminalParser, AlternateScreenModes) {
    // 1049 entered twice saves the cursor once: leaving returns to where the first entry was.
    Screen screen(80, 24, 0);
    // The first 1049 saves column 4, row 4. After "alt" the cursor is at column 12, row 9, and a
    // second save there would be what the last sequence returned to.
    Feed(screen, "main\x1b[5;5H\x1b[?1049h\x1b[10;10Halt\x1b[?1049h\x1b[12;12H\x1b[?1049l");
    EXPECT_FALSE(screen.altActive);
    EXPECT_EQ(screen.column, 4);
    EXPECT_EQ(screen.row, 4);
    EXPECT_EQ(Row(screen, 0), "main");

    // Leaving when on the main screen changes nothing, not even the cursor.
    Feed(screen, "\x1b[7;3H\x1b[?1049l");
    // 7;3 is column 2, row 6; a restore would have jumped back to column 4, row 4.
    EXPECT_EQ(screen.column, 2);
    EXPECT_EQ(screen.row, 6);

    // 47 switches without saving; 1048 saves and restores on its own.
    Feed(screen, "\x1b[2;2H\x1b[?47hx\x1b[?47l");
    // The x went to the alternate screen, so the main screen's row 1 is still blank.
    EXPECT_EQ(Row(screen, 1), "");
    // The x moved the cursor from column 1 to 2, and it stays there because leaving by 47 restores
    // nothing.
    EXPECT_EQ(screen.column, 2);
    // Home lies between save and restore, so finding column 8, row 2 again can only come from
    // 1048.
    Feed(screen, "\x1b[3;9H\x1b[?1048h\x1b[H\x1b[?1048l");
    EXPECT_EQ(screen.column, 8);
    EXPECT_EQ(screen.row, 2);

    // The alternate screen starts blank and leaving it shows the main screen's text again.
    Feed(screen, "\x1b[?1049h");
    EXPECT_EQ(Row(screen, 0), "");
    Feed(screen, "\x1b[Halt text\x1b[?1049l");
    EXPECT_EQ(Row(screen, 0), "main");
}

TEST(TerminalParser, MarginsRefusedAndSet) {
    struct Case {
        const char* name;
        std::string bytes;
        int top, bottom, column, row;
    };
    // A refused region leaves the cursor where it was, column 5, row 3, while an accepted one
    // homes it. A bottom past the last row is refused and not clamped, and the smallest region is
    // two rows. A missing or zero bottom means the last row, so "20r" gives 19 to 23. In origin
    // mode home is the region's top, hence row 1 for region 2 to 10.
    const Case cases[] = {
        {"top below bottom is ignored", "\x1b[4;6H\x1b[5;3r", 0, 23, 5, 3},
        {"one row is ignored", "\x1b[4;6H\x1b[3;3r", 0, 23, 5, 3},
        {"bottom beyond the screen is ignored", "\x1b[4;6H\x1b[2;30r", 0, 23, 5, 3},
        {"a region homes the cursor", "\x1b[4;6H\x1b[2;10r", 1, 9, 0, 0},
        {"a region homes to its top in origin mode", "\x1b[?6h\x1b[2;10r", 1, 9, 0, 1},
        {"no parameters restore the whole screen", "\x1b[2;10r\x1b[4;6H\x1b[r", 0, 23, 0, 0},
        {"zeros restore the whole screen", "\x1b[2;10r\x1b[0;0r", 0, 23, 0, 0},
        {"top only", "\x1b[20r", 19, 23, 0, 0},
        {"two rows", "\x1b[23;24r", 22, 23, 0, 0},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        Feed(screen, c.bytes);
        EXPECT_EQ(screen.top, c.top) << c.name;
        EXPECT_EQ(screen.bottom, c.bottom) << c.name;
        EXPECT_EQ(screen.column, c.column) << c.name;
        EXPECT_EQ(screen.row, c.row) << c.name;
    }
}

TEST(TerminalParser, EditingFunctionsReachTheScreen) {
    struct Case {
        const char* name;
        std::string bytes;  // after rows 0 to 3 hold "0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnop"
        std::vector<std::string> rows;
    };
    // Counts are cut at the margin, so ECH 65535 from column 8 stays in its row. Setting a region
    // homes the cursor, so those cases move it afterwards. In the region 1 to 3, IL pushes the
    // capitals out at row 2 while "klmnop" below stays. In the tab case the only stop is at column
    // 4, where x prints; once it is cleared, the tab runs to column 79, so 74 blanks fill columns
    // 5 to 78 before the y. In the graphics set q draws a horizontal line and x a vertical one.
    const Case cases[] = {
        {"ICH", "\x1b[1;3H\x1b[2@", {"01  23456789", "abcdefghij"}},
        {"DCH", "\x1b[1;3H\x1b[2P", {"01456789", "abcdefghij"}},
        {"DCH zero deletes one", "\x1b[1;3H\x1b[0P", {"013456789"}},
        {"ECH", "\x1b[1;3H\x1b[3X", {"01   56789"}},
        {"ECH past the margin", "\x1b[1;9H\x1b[65535X", {"01234567"}},
        {"EL to the end", "\x1b[1;3H\x1b[K", {"01", "abcdefghij"}},
        {"EL to the cursor", "\x1b[1;3H\x1b[1K", {"   3456789"}},
        {"EL whole line", "\x1b[1;3H\x1b[2K", {"", "abcdefghij"}},
        {"ED below", "\x1b[2;3H\x1b[J", {"0123456789", "ab", "", ""}},
        {"ED above", "\x1b[2;3H\x1b[1J", {"", "   defghij", "ABCDEFGHIJ"}},
        {"ED all", "\x1b[2J", {"", "", "", ""}},
        {"private ED and EL act alike", "\x1b[2;3H\x1b[?K\x1b[?1J", {"", "", "ABCDEFGHIJ"}},
        {"IL", "\x1b[2;5H\x1b[2L", {"0123456789", "", "", "abcdefghij"}},
        {"DL", "\x1b[2;5H\x1b[1M", {"0123456789", "ABCDEFGHIJ", "klmnop"}},
        {"IL in a region", "\x1b[1;3r\x1b[2;1H\x1b[L", {"0123456789", "", "abcdefghij", "klmnop"}},
        {"IL outside the region does nothing", "\x1b[1;2r\x1b[4;1H\x1b[L", {"0123456789", "abcdefghij"}},
        {"SU", "\x1b[2S", {"ABCDEFGHIJ", "klmnop", ""}},
        {"SD", "\x1b[T", {"", "0123456789", "abcdefghij"}},
        {"RI at the top scrolls down", "\x1b[H\x1bM", {"", "0123456789"}},
        {"REP", "\x1b[5;1Hx\x1b[3b", {"0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnop", "xxxx"}},
        {"REP repeats a wide character", "\x1b[5;1H\xE4\xB8\x80\x1b[b", {"0123456789", "abcdefghij", "ABCDEFGHIJ",
                                                                             "klmnop", "\xE4\xB8\x80\xE4\xB8\x80"}},
        {"tab stop set and cleared", "\x1b[5;1H\x1b[3g\x1b[5G\x1bH\x1b[1G\tx\x1b[5G\x1b[g\x1b[1G\ty",
         {"0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnop", "    x" + std::string(74, ' ') + "y"}},
        {"DEC graphics in G0", "\x1b[5;1H\x1b(0qx\x1b(Bq", {"0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnop",
                                                           "\xE2\x94\x80\xE2\x94\x82q"}},
        {"DEC graphics in G1 by SO and SI", "\x1b[5;1H\x1b)0\x0eq\x0fq", {"0123456789", "abcdefghij", "ABCDEFGHIJ",
                                                                       "klmnop", "\xE2\x94\x80q"}},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        // CR goes with each LF because LF alone keeps the column and would start the next row in a
        // staircase.
        Feed(screen, "0123456789\r\nabcdefghij\r\nABCDEFGHIJ\r\nklmnop");
        Feed(screen, c.bytes);
        // Only the rows a case lists are compared; what lies below them is left unchecked.
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(Row(screen, static_cast<int>(r)), c.rows[r]) << c.name << " row " << r;
    }
}

TEST(TerminalParser, RepeatIsBoundedByTheScreen) {
    // Nothing printed yet: nothing to repeat.
    {
        Screen screen(80, 24, 0);
        Feed(screen, "\x1b[5b");
        EXPECT_EQ(Row(screen, 0), "");
    }
    // A 2 x 2 screen takes at most 4 repeats however many are asked.
    {
        Screen screen(2, 2, 100);
        Feed(screen, "x\x1b[65535b");
        // 1 + 4 characters: the fifth wraps and scrolls one line into the history.
        EXPECT_EQ(Row(screen, 0), "xx");
        // Five characters fill both rows of two and begin a third, so one row scrolls off and the
        // last row holds a single x.
        EXPECT_EQ(Row(screen, 1), "x");
        // One line in the history plus the two on the screen.
        EXPECT_EQ(screen.dropped + screen.lines.size(), 3u);
    }
    // The largest screen: rows x columns does not fit 32 bits, the count is still 65535.
    {
        // The product is 4294836225, which is over the signed limit of 2147483647; computed in an
        // int it would overflow and could cut the count wrongly.
        Screen screen(65535, 65535, 0);
        Feed(screen, "x\x1b[65535b");
        EXPECT_EQ(Row(screen, 0), std::string(65535, 'x'));
        // 1 + 65535 characters are one more than a row holds, so exactly one wraps.
        EXPECT_EQ(Row(screen, 1), "x");
        EXPECT_EQ(screen.column, 1);
        EXPECT_EQ(screen.row, 1);
    }
}

TEST(TerminalParser, SoftAndFullReset) {
    // Moves each setting away from its default so that a reset shows. The text comes first,
    // because it has to land on row 0 before the region and origin mode move the cursor.
    const std::string setup = "text\x1b[?2004h\x1b[?1h\x1b[1;31m\x1b[3;10r\x1b[?6h\x1b[4h\x1b[5;5H";
    // DECSTR: pen, margins, origin and insert modes and cursor keys reset; bracketed paste and the
    // text stay.
    {
        Screen screen(80, 24, 0);
        Feed(screen, setup + "\x1b[!p");
        EXPECT_EQ(screen.pen, term::Style{});
        EXPECT_EQ(screen.top, 0);
        EXPECT_EQ(screen.bottom, 23);
        EXPECT_FALSE(screen.originMode);
        EXPECT_FALSE(screen.insertMode);
        // An exact comparison checks two things: the cursor-key bit is gone and the paste bit
        // remains.
        EXPECT_EQ(screen.publishedModes.load(), uint32_t{term::BracketedPaste});
        EXPECT_EQ(Row(screen, 0), "text");
    }
    // RIS: all of that and bracketed paste, the screen cleared, the cursor home.
    {
        Screen screen(80, 24, 0);
        // The literal is split because c is a hex digit and would otherwise join the escape.
        Feed(screen, setup + "\x1b" "c");
        EXPECT_EQ(screen.pen, term::Style{});
        EXPECT_EQ(screen.bottom, 23);
        EXPECT_EQ(screen.publishedModes.load(), 0u);
        EXPECT_EQ(Row(screen, 0), "");
        EXPECT_EQ(screen.column, 0);
        EXPECT_EQ(screen.row, 0);
    }
    // Other intermediates with "!" still reset; other finals with "!" do not.
    {
        Screen screen(80, 24, 0);
        Feed(screen, "\x1b[1m\x1b[!q");
        // Bold set beforehand survives, so the ! alone does not trigger the reset; it needs the
        // final p.
        EXPECT_EQ(screen.pen.flags, term::kBold);
    }
}

TEST(TerminalParser, UnknownSequencesAreConsumed) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The 5 arrives as the 201st parameter, far past the 32 that are kept, while the leading 1;1
    // still addresses the home position.
    std::string manyParams = "\x1b[";
    for (int i = 0; i < 200; ++i) manyParams += "1;";
    manyParams += "5H";
    // Several cases resemble sequences that do act: "\x1b[>4;1m" and "\x1b[?4m" must not be taken
    // for SGR, nor "\x1b[=5c" for a query to answer. A high byte spoils its control sequence, but
    // the bytes up to the final are still consumed: acting on 1;2H would print "ok" from column 1,
    // and stopping early would print ";2H".
    const Case cases[] = {
        {"mouse reporting", "\x1b[?1000h\x1b[?1006h"},
        {"cursor shape", "\x1b[5 q"},
        {"keypad modes", "\x1b=\x1b>"},
        {"window operation", "\x1b[22;0;0t"},
        {"xterm key modifiers", "\x1b[>4;1m"},
        {"DA3 form", "\x1b[=5c"},
        {"private SGR", "\x1b[?4m"},
        {"DEC screen alignment", "\x1b#8"},
        {"designating other sets", "\x1b(B\x1b)A\x1b*0\x1b$B"},
        {"a high byte in a control sequence", "\x1b[1\x80\xC3;2H"},
        {"200 parameters", manyParams},
        {"ESC backslash alone", "\x1b\\"},
        {"single shifts", "\x1bN\x1bO"},
        {"bell and NUL", std::string("\x07\x00", 2)},
        {"DECRQM with a dollar alone", "\x1b[$p"},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        const std::string bytes = c.bytes + "ok";
        // An empty reply matters as much as the screen, since an answer would reach the shell as
        // typed input.
        EXPECT_EQ(Feed(screen, bytes), "") << c.name;
        EXPECT_EQ(screen.state, 0) << c.name;
        // 200 parameters keep the first 32: row 1, column 1.
        EXPECT_EQ(Row(screen, 0), "ok") << c.name;
        EXPECT_EQ(screen.pen, term::Style{}) << c.name;
        EXPECT_EQ(screen.modes, 0u) << c.name;
    }
}

TEST(TerminalParser, ArbitraryBytesLeaveAConsistentScreen) {
    // A fixed pseudo-random stream, weighted towards the bytes that start and shape sequences.
    const char alphabet[] = "\x1b[;:?>$!0123456789mHJKrhlsu@PXLMbc\r\n\x08\t \xE2\x82\xAC\xC3\xF0\x9F\x98\x80";
    // A fixed seed makes a failure repeat with the same bytes.
    uint32_t seed = 12345;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper 16 are used.
        const uint32_t r = seed >> 16;
        // One byte in four is arbitrary: r = 0x1B4 is divisible by 4 and gives 0x1B. Otherwise r
        // >> 2 discards the two bits just tested before choosing from the alphabet, so r = 5 picks
        // entry 1, the [. The - 1 leaves out the literal's closing NUL.
        bytes += (r % 4 == 0) ? static_cast<char>(r >> 4) : alphabet[(r >> 2) % (sizeof alphabet - 1)];
    }
    // Gives screens of 1 x 1, 7 x 3 and 80 x 40; max keeps the first from having no rows. One
    // column is too narrow for a wide character, and one row leaves no room for a region.
    for (int size : {1, 7, 80}) {
        Screen screen(size, std::max(1, size / 2), 50);
        std::string_view view = bytes;
        Feed(screen, view);
        EXPECT_GE(screen.column, 0);
        EXPECT_LT(screen.column, screen.columns);
        EXPECT_GE(screen.row, 0);
        EXPECT_LT(screen.row, screen.rows);
        // Equality is allowed because on the one-row screen both margins are row 0.
        EXPECT_LE(screen.top, screen.bottom);
        EXPECT_LT(screen.bottom, screen.rows);
        // The stream can set many different colours, so the style table has to stay within its
        // limit.
        EXPECT_LE(screen.styles.size(), Screen::kMaxStyles);
        // For the 80-column screen the bound is 40 rows + 50 lines of history = 90.
        EXPECT_LE(screen.lines.size(), static_cast<size_t>(screen.rows + screen.historyLimit));
        for (int r = 0; r < screen.rows; ++r) {
            const std::string row = Row(screen, r);
            // With MB_ERR_INVALID_CHARS the call returns 0 for malformed UTF-8, so a character
            // half overwritten or badly decoded would show here. It also returns 0 for a length of
            // 0, which is why an empty row is accepted separately.
            const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, row.data(), static_cast<int>(row.size()),
                                                  nullptr, 0);
            EXPECT_TRUE(row.empty() || units > 0) << "row " << r << " of a " << size << "-column screen";
        }
    }
}

}  // namespace
