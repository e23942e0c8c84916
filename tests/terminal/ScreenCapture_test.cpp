// Real programs' output replayed through the screen and compared with two other terminals. The
// captures in tests/data/terminal (recorded once by its record.sh in a tmux pane of 80 x 24 with
// TERM=xterm-256color) hold the bytes and tmux's screens of them; pyte, run natively in the test step
// (fixtures/terminal/*.pyte), replays the same bytes. Each screen's 24 rows, the cursor and the
// colours and attributes of the cells must equal pyte's, except where pyte lacks a feature or
// differs on purpose: there the listed rows are compared with tmux's screen instead, or not at all,
// each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Text.h"
#include "terminal/Screen.h"
#include "support/TestSupport.h"

using term::Screen;

namespace {

constexpr int kRows = 24;
constexpr int kColumns = 80;

// One screen of a capture: after the first `at` bytes.
struct Shot {
    size_t at = 0;
    int x = 0, y = 0;
    std::vector<std::string> rows;
    std::vector<std::string> looks;  // the colours of each row (tmux's screens have none)
};

std::string RTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

std::vector<Shot> ParseShots(const std::string& text, bool withLooks) {
    std::vector<Shot> shots;
    const std::vector<std::string> lines = Split(text, '\n');
    size_t i = 0;
    while (i < lines.size()) {
        unsigned long long at = 0;
        int x = 0, y = 0;
        if (std::sscanf(lines[i].c_str(), "at %llu cursor %d %d", &at, &x, &y) != 3) {
            ++i;
            continue;
        }
        Shot shot;
        shot.at = static_cast<size_t>(at);
        shot.x = x;
        shot.y = y;
        ++i;
        for (int r = 0; r < kRows; ++r, ++i) shot.rows.push_back(i < lines.size() ? RTrim(lines[i]) : "");
        if (withLooks)
            for (int r = 0; r < kRows; ++r, ++i) shot.looks.push_back(i < lines.size() ? RTrim(lines[i]) : "");
        shots.push_back(std::move(shot));
    }
    return shots;
}

// pyte's name for a colour: "default" or six hex digits.
std::string ColourName(uint32_t word, bool& bright) {
    if (word == 0) return "default";
    uint32_t rgb = word & 0xFFFFFF;
    if ((word & 0xFF000000) == term::kIndexedColour) {
        uint32_t index = word & 0xFF;
        // pyte turns the bright colours 90-97 and 100-107 into the normal colour and bold.
        if (index >= 8 && index < 16) {
            index -= 8;
            bright = true;
        }
        rgb = Screen::IndexedRgb(static_cast<uint8_t>(index));
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(rgb));
    return buf;
}

std::string LooksLine(const std::vector<std::string>& keys) {
    std::string out = "look ";
    bool first = true;
    for (int x = 0; x < kColumns;) {
        int end = x;
        const std::string& key = keys[static_cast<size_t>(x)];
        while (end + 1 < kColumns && keys[static_cast<size_t>(end) + 1] == key) ++end;
        if (!key.empty()) {
            if (!first) out += ' ';
            out += std::to_string(x) + "-" + std::to_string(end) + ":" + key;
            first = false;
        }
        x = end + 1;
    }
    return RTrim(out);
}

// A cell's look as the reference script writes it: a blank cell that is not reversed shows only its
// background (pyte erases with the whole pen, the screen with the pen's background alone).
std::string Look(const term::Style& style, bool blank) {
    bool bright = false;
    const std::string fg = ColourName(style.fg, bright);
    const std::string bg = ColourName(style.bg, bright);
    std::string flags;
    if ((style.flags & term::kBold) || bright) flags += 'b';
    if (style.flags & term::kItalic) flags += 'i';
    if (style.flags & term::kUnderline) flags += 'u';
    if (style.flags & term::kInverse) flags += 'r';
    if (blank && !(style.flags & term::kInverse)) return bg == "default" ? "" : "default/" + bg + "/";
    if (fg == "default" && bg == "default" && flags.empty()) return "";
    return fg + "/" + bg + "/" + flags;
}

std::string OurLooks(Screen& screen, int row) {
    const term::Line& line = screen.LineAt(row);
    std::vector<std::string> keys(kColumns);
    for (int c = 0; c < kColumns; ++c) {
        const uint32_t cell = static_cast<size_t>(c) < line.cells.size() ? line.cells[static_cast<size_t>(c)] : 0;
        const uint32_t cp = cell & term::kCodeMask;
        const bool blank = !(cell & term::kRightHalf) && (cp == 0 || cp == ' ');
        keys[static_cast<size_t>(c)] = Look(screen.styles[cell >> term::kStyleShift], blank);
    }
    return LooksLine(keys);
}

Shot OurShot(Screen& screen, size_t at) {
    Shot shot;
    shot.at = at;
    shot.x = screen.column;
    shot.y = screen.row;
    for (int r = 0; r < kRows; ++r) {
        shot.rows.push_back(RTrim(Screen::LineString(screen.LineAt(r))));
        shot.looks.push_back(OurLooks(screen, r));
    }
    return shot;
}

// Where a screen is not compared with pyte's: its text rows (and the cursor, with kAnyRow) with tmux's
// instead, or not at all; or only the colours of its rows, which tmux's screens do not hold.
enum class Oracle { Tmux, None };
enum class Check { Text, Colours };
constexpr int kAnyRow = -1;

struct Exception {
    const char* capture;
    int firstShot, lastShot;  // screens of the capture, by index
    int firstRow, lastRow;    // rows, or kAnyRow for the whole screen and the cursor
    Check check;
    Oracle oracle;
    const char* reason;
};

const char* const kNoDecaln = "DECALN (ESC # 8), the screen alignment pattern, is not among the emulator's functions";
const char* const kNoDeccolm =
    "132-column mode (DECCOLM, CSI ? 3 h / l): pyte widens its screen; tmux stays at 80 columns and clears "
    "the screen; the emulator ignores the mode, so text of the screen before stays where vttest does not "
    "overwrite it";
const char* const kNoDecscnm =
    "reverse-screen mode (DECSCNM, CSI ? 5 h / l): pyte shows it by flipping every cell's reverse flag, "
    "which also takes the cells' own reverse away when the mode ends; the emulator ignores the mode";

const Exception kExceptions[] = {
    {"utf8", 0, 0, 4, 4, Check::Text, Oracle::Tmux,
     "pyte composes a letter and its combining mark into one precomposed character; the screen keeps both "
     "code points, as tmux does"},
    {"utf8", 0, 0, 7, 7, Check::Text, Oracle::Tmux,
     "pyte stops drawing the rest of a printed run at a zero-width character that is not a combining mark "
     "(U+200B)"},
    {"vim", 1, 1, kAnyRow, kAnyRow, Check::Text, Oracle::Tmux,
     "pyte has no alternate screen: vim's screen stays after it ends instead of the shell's text"},
    {"vttest", 0, 0, 2, 15, Check::Text, Oracle::None, kNoDecaln},
    {"vttest", 1, 1, kAnyRow, kAnyRow, Check::Text, Oracle::None, kNoDeccolm},
    {"vttest", 2, 2, 0, 1, Check::Text, Oracle::None, kNoDeccolm},
    {"vttest", 2, 2, 21, 23, Check::Text, Oracle::None, kNoDeccolm},
    {"vttest", 3, 3, kAnyRow, kAnyRow, Check::Text, Oracle::None, kNoDeccolm},
    {"vttest", 8, 11, 0, 1, Check::Text, Oracle::Tmux, kNoDeccolm},
    {"vttest", 8, 9, kAnyRow, kAnyRow, Check::Colours, Oracle::None, kNoDecscnm},
    {"vttest", 18, 18, 11, 17, Check::Colours, Oracle::None, kNoDecscnm},
    {"vttest", 19, 19, kAnyRow, kAnyRow, Check::Colours, Oracle::None, kNoDecscnm},
};

const Exception* FindException(const std::string& capture, int shot, int row, Check check) {
    for (const Exception& e : kExceptions)
        if (capture == e.capture && e.check == check && shot >= e.firstShot && shot <= e.lastShot &&
            (e.firstRow == kAnyRow || (row >= e.firstRow && row <= e.lastRow)))
            return &e;
    return nullptr;
}

std::vector<Shot> Replay(const std::string& bytes, const std::vector<size_t>& points, size_t chunk) {
    Screen screen(kColumns, kRows, 1000);
    std::vector<Shot> shots;
    size_t done = 0;
    for (size_t at : points) {
        while (done < at) {
            const size_t n = std::min(chunk, at - done);
            std::string_view piece(bytes.data() + done, n);
            screen.Feed(piece, 0);
            done += n;
        }
        shots.push_back(OurShot(screen, at));
    }
    return shots;
}

TEST(TerminalCapture, RealProgramsMatchTheReferenceTerminals) {
    const char* captures[] = {"ls_color", "git_log", "utf8", "chunk_split", "vim", "vttest", "htop"};
    for (const char* name : captures) {
        const std::wstring wname = ToWide(name);
        std::string bytes, tmuxText;
        ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(L"terminal\\" + wname + L".bin"), bytes)) << name;
        ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(L"terminal\\" + wname + L".tmux"), tmuxText)) << name;
        const std::vector<Shot> tmux = ParseShots(tmuxText, false);
        const std::vector<Shot> pyte = ParseShots(testsupport::ReadBuiltFixture(L"terminal", wname + L".pyte"), true);
        ASSERT_FALSE(tmux.empty()) << name;
        ASSERT_EQ(pyte.size(), tmux.size()) << name;

        std::vector<size_t> points;
        for (const Shot& s : tmux) points.push_back(s.at);
        // Fed as the shell's reads come (pieces of 4096 cut sequences anywhere), and byte by byte.
        const std::vector<Shot> ours = Replay(bytes, points, bytes.size());
        const std::vector<Shot> byByte = Replay(bytes, points, 1);

        for (size_t i = 0; i < ours.size(); ++i) {
            const int shot = static_cast<int>(i);
            const Shot& o = ours[i];
            const std::string where = std::string(name) + " screen " + std::to_string(i) + " (at " + std::to_string(o.at) + ")";
            for (int r = 0; r < kRows; ++r) {
                const size_t ri = static_cast<size_t>(r);
                EXPECT_EQ(byByte[i].rows[ri], o.rows[ri]) << where << " row " << r << " fed byte by byte";
                EXPECT_EQ(byByte[i].looks[ri], o.looks[ri]) << where << " row " << r << " fed byte by byte";
                const Exception* e = FindException(name, shot, r, Check::Text);
                if (!e) {
                    EXPECT_EQ(o.rows[ri], pyte[i].rows[ri]) << where << " row " << r << " against pyte";
                    if (!FindException(name, shot, r, Check::Colours)) {
                        EXPECT_EQ(o.looks[ri], pyte[i].looks[ri]) << where << " row " << r << " colours against pyte";
                    }
                } else if (e->oracle == Oracle::Tmux) {
                    EXPECT_EQ(o.rows[ri], tmux[i].rows[ri]) << where << " row " << r << " against tmux: " << e->reason;
                }
            }
            // The cursor goes with the whole screen: tmux's when the whole screen is compared with tmux's.
            const Exception* e = FindException(name, shot, kAnyRow, Check::Text);
            if (!e || e->oracle == Oracle::Tmux) {
                const Shot& ref = e ? tmux[i] : pyte[i];
                EXPECT_EQ(o.x, ref.x) << where << " cursor column against " << (e ? "tmux" : "pyte");
                EXPECT_EQ(o.y, ref.y) << where << " cursor row against " << (e ? "tmux" : "pyte");
            }
        }
    }
}

}  // namespace
