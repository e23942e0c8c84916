// Keys and pastes encoded for the shell: xterm's sequences with their modifier parameter, checked
// against the xterm-256color terminfo entry as infocmp gives it, Alt as an ESC prefix, win32-input
// key records, and pasted text with its controls taken out.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/Text.h"
#include "terminal/Screen.h"
#include "support/TestSupport.h"

using term::KeyEvent;
using term::Screen;

namespace {

// Encodes hand-built key events and pasted text through the static functions Screen::EncodeKey and
// Screen::FilterPaste and compares the bytes they return. No Screen is built: whatever the
// terminal's modes would decide comes in as the modes argument. Mods bits are joined with |, Key
// spreads them over the separate fields of a KeyEvent, and the tables pair such events with the
// bytes expected. One test takes its expected bytes from a fixture instead, already written as
// hex, which is why Hex exists in the same form.
enum Mods : unsigned { kNone = 0, kShift = 1, kAlt = 2, kCtrl = 4, kRightAlt = 8 };

// Leaves scan, repeat and enhanced at KeyEvent's defaults; a test that needs other values sets
// them on the returned copy. A ch of 0 stands for a key that types no character, such as an arrow
// or a dead key.
KeyEvent Key(uint32_t vk, unsigned mods = kNone, uint16_t ch = 0) {
    KeyEvent key;
    key.vk = vk;
    key.ch = ch;
    key.shift = mods & kShift;
    key.leftAlt = mods & kAlt;
    key.ctrl = mods & kCtrl;
    key.rightAlt = mods & kRightAlt;
    return key;
}

// The loop variable has to be unsigned: where char is signed, a byte such as 0xE2 would be
// negative and index before the start of digits. ESC becomes "1b", so control bytes stay readable
// in a failure message. The digits are lower case because the result is also compared with the
// text of keys.tsv.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(TerminalKeys, EncodesKeysAsXtermDoes) {
    struct Case {
        const char* name;
        KeyEvent key;
        uint32_t modes;
        // A std::string and not a pointer, because Ctrl+Space sends a NUL, at which a C string
        // would end.
        std::string bytes;
    };
    // The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so Ctrl+Alt+Right gives 1 + 4 +
    // 2 = 7. It appears only when a modifier is held, and then application mode no longer matters:
    // Shift+Up is the same in both modes. Keys that send a character or a single control byte show
    // Alt as a leading ESC instead, except Shift+Tab, which stays ESC [ Z with Alt or without.
    const Case cases[] = {
        {"Up", Key(0x26), 0, "\x1b[A"},
        {"Up in application mode", Key(0x26), term::AppCursorKeys, "\x1bOA"},
        {"Shift+Up", Key(0x26, kShift), 0, "\x1b[1;2A"},
        {"Shift+Up in application mode", Key(0x26, kShift), term::AppCursorKeys, "\x1b[1;2A"},
        {"Ctrl+Alt+Right", Key(0x27, kCtrl | kAlt), 0, "\x1b[1;7C"},
        {"right Alt counts as Alt", Key(0x25, kRightAlt), 0, "\x1b[1;3D"},
        {"Ctrl+Shift+Alt+Down", Key(0x28, kCtrl | kShift | kAlt), 0, "\x1b[1;8B"},
        {"Home", Key(0x24), 0, "\x1b[H"},
        {"End in application mode", Key(0x23), term::AppCursorKeys, "\x1bOF"},
        {"F1", Key(0x70), 0, "\x1bOP"},
        {"Shift+F1", Key(0x70, kShift), 0, "\x1b[1;2P"},
        {"Ctrl+F4", Key(0x73, kCtrl), 0, "\x1b[1;5S"},
        {"F5", Key(0x74), 0, "\x1b[15~"},
        {"Ctrl+F12", Key(0x7B, kCtrl), 0, "\x1b[24;5~"},
        {"F13", Key(0x7C), 0, "\x1b[25~"},
        {"F20", Key(0x83), 0, "\x1b[34~"},
        {"F21 sends nothing", Key(0x84), 0, ""},
        {"F24 sends nothing", Key(0x87, kShift), 0, ""},
        {"Delete", Key(0x2E), 0, "\x1b[3~"},
        {"Shift+Delete", Key(0x2E, kShift), 0, "\x1b[3;2~"},
        {"Alt+Page Up", Key(0x21, kAlt), 0, "\x1b[5;3~"},
        {"Insert", Key(0x2D), 0, "\x1b[2~"},
        {"Page Down", Key(0x22), 0, "\x1b[6~"},
        {"Backspace", Key(0x08, kNone, 8), 0, "\x7f"},
        {"Ctrl+Backspace", Key(0x08, kCtrl, 0x7F), 0, "\x08"},
        {"Alt+Backspace", Key(0x08, kAlt, 8), 0, "\x1b\x7f"},
        {"Tab", Key(0x09, kNone, 9), 0, "\t"},
        {"Shift+Tab", Key(0x09, kShift, 9), 0, "\x1b[Z"},
        {"Alt+Shift+Tab has no prefix", Key(0x09, kShift | kAlt, 9), 0, "\x1b[Z"},
        {"Alt+Tab", Key(0x09, kAlt, 9), 0, "\x1b\t"},
        {"Enter", Key(0x0D, kNone, 13), 0, "\r"},
        {"Alt+Enter", Key(0x0D, kAlt, 13), 0, "\x1b\r"},
        {"Escape", Key(0x1B, kNone, 27), 0, "\x1b"},
        {"Alt+Escape", Key(0x1B, kAlt, 27), 0, "\x1b\x1b"},
        {"Ctrl+Space", Key(0x20, kCtrl, ' '), 0, std::string(1, '\0')},
        {"Ctrl+Alt+Space", Key(0x20, kCtrl | kAlt, ' '), 0, std::string("\x1b\0", 2)},
        {"Space", Key(0x20, kNone, ' '), 0, " "},
        {"Alt+x", Key(0x58, kAlt, 'x'), 0, "\x1bx"},
        {"Ctrl+C", Key(0x43, kCtrl, 3), 0, "\x03"},
        // The panel sends AltGr characters as typed characters; a right Alt that reaches the encoder is Alt.
        {"right Alt with a character", Key(0x45, kCtrl | kRightAlt, 0x20AC), 0,
         "\x1b\xE2\x82\xAC"},
        {"a character beyond ASCII", Key(0xDE, kNone, 0xE9), 0, "\xC3\xA9"},
        {"a dead key", Key(0xBA, kNone, 0), 0, ""},
        {"a modifier alone", Key(0x10, kShift, 0), 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Screen::EncodeKey(c.key, c.modes)), Hex(c.bytes)) << c.name;
}

TEST(TerminalKeys, Win32InputRecords) {
    struct Case {
        const char* name;
        KeyEvent key;
        std::string bytes;
    };
    KeyEvent a = Key(0x41, kNone, 'a');
    a.scan = 30;
    KeyEvent repeated = a;
    repeated.repeat = 3;
    // A count of 0 must still go out as 1, or the record would describe a press that happened no
    // times.
    KeyEvent noRepeat = a;
    noRepeat.repeat = 0;
    KeyEvent up = Key(0x26, kShift | kCtrl);
    up.scan = 72;
    up.enhanced = true;
    KeyEvent alts = Key(0x51, kAlt | kRightAlt, '@');
    alts.scan = 16;
    // One event yields two records, key down and then key up. The fields are virtual key, scan
    // code, character, down flag, control-key state and repeat count; the release carries a count
    // of 1 even when the press carries 3. The state is the Win32 bit set: 280 is 256 for an
    // enhanced key, 16 for Shift and 8 for left Ctrl, and 3 is right Alt 1 plus left Alt 2.
    const Case cases[] = {
        {"a", a, "\x1b[65;30;97;1;0;1_\x1b[65;30;97;0;0;1_"},
        {"a repeated", repeated, "\x1b[65;30;97;1;0;3_\x1b[65;30;97;0;0;1_"},
        {"no repeat count", noRepeat, "\x1b[65;30;97;1;0;1_\x1b[65;30;97;0;0;1_"},
        {"Ctrl+Shift+Up, an enhanced key", up, "\x1b[38;72;0;1;280;1_\x1b[38;72;0;0;280;1_"},
        {"both Alt keys", alts, "\x1b[81;16;64;1;3;1_\x1b[81;16;64;0;3;1_"},
        {"F21 too", Key(0x84), "\x1b[132;0;0;1;0;1_\x1b[132;0;0;0;0;1_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::EncodeKey(c.key, term::Win32Input), c.bytes) << c.name;
        // Win32 input takes precedence: with application cursor keys on as well, Up must not turn
        // into ESC O A.
        EXPECT_EQ(Screen::EncodeKey(c.key, term::Win32Input | term::AppCursorKeys), c.bytes) << c.name;
    }
}

// Every key capability of the terminfo entry that a key of ours sends, from infocmp run natively
// (fixtures/terminal/keys.tsv). Cursor keys are compared in application mode, which the entry's
// keypad-transmit string turns on.
TEST(TerminalKeys, MatchTheXtermTerminfoEntry) {
    std::map<std::string, std::string> terminfo;
    for (const std::string& line : Split(testsupport::ReadBuiltFixture(L"terminal", L"keys.tsv"), '\n')) {
        // A line without a tab holds no pair, for example the empty piece after a final line end.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) terminfo[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // Stops the test on an empty or short fixture, before each lookup below would fail by itself.
    ASSERT_GT(terminfo.size(), 100u);

    struct Named {
        const char* cap;
        uint32_t vk;
        unsigned mods;
        uint16_t ch;
    };
    std::vector<Named> keys = {
        {"kcuu1", 0x26, kNone, 0}, {"kcud1", 0x28, kNone, 0}, {"kcub1", 0x25, kNone, 0}, {"kcuf1", 0x27, kNone, 0},
        {"khome", 0x24, kNone, 0}, {"kend", 0x23, kNone, 0},  {"kich1", 0x2D, kNone, 0}, {"kdch1", 0x2E, kNone, 0},
        {"kpp", 0x21, kNone, 0},   {"knp", 0x22, kNone, 0},   {"kcbt", 0x09, kShift, 9}, {"kbs", 0x08, kNone, 8},
        {"kri", 0x26, kShift, 0},  {"kind", 0x28, kShift, 0},
    };
    // F1 to F12 plain, then with Shift (kf13-24), Ctrl (kf25-36), Ctrl+Shift (kf37-48), Alt (kf49-60)
    // and Alt+Shift (kf61-63, where the entry stops).
    const unsigned fnMods[] = {kNone, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
    // Named holds only a pointer, so generated names need storage that lasts and does not move. A
    // vector that grew could relocate short strings and leave the earlier c_str() pointers
    // dangling.
    static std::string fnames[63];
    for (int i = 0; i < 63; ++i) {
        fnames[i] = "kf" + std::to_string(i + 1);
        // i % 12 picks the key and i / 12 the modifiers. For i = 30 the name is kf31, the key 0x70
        // + 6, which is F7, and the modifiers fnMods[2], Ctrl.
        keys.push_back({fnames[i].c_str(), static_cast<uint32_t>(0x70 + i % 12), fnMods[i / 12], 0});
    }
    // The modified editing and cursor keys: kUP, kUP3 ... kUP7 and their kin; the number is xterm's
    // modifier value (2 Shift, 3 Alt, 4 Alt+Shift, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt).
    const struct {
        const char* cap;
        uint32_t vk;
    } modified[] = {{"kUP", 0x26}, {"kDN", 0x28}, {"kLFT", 0x25}, {"kRIT", 0x27}, {"kHOM", 0x24},
                    {"kEND", 0x23}, {"kIC", 0x2D}, {"kDC", 0x2E}, {"kPRV", 0x21}, {"kNXT", 0x22}};
    // Indexed by the modifier value itself; entries 0 and 1 are padding, since the loop starts at
    // 2.
    const unsigned byValue[] = {0, 0, kShift, kAlt, kAlt | kShift, kCtrl, kCtrl | kShift, kCtrl | kAlt};
    static std::string mnames[10 * 6];
    int next = 0;
    for (const auto& m : modified) {
        for (int value = 2; value <= 7; ++value) {
            std::string& name = mnames[next++];
            // The shifted form has no number in its name: value 2 gives kUP, value 3 gives kUP3.
            name = std::string(m.cap) + (value == 2 ? "" : std::to_string(value));
            keys.push_back({name.c_str(), m.vk, byValue[value], 0});
        }
    }

    int compared = 0;
    for (const Named& k : keys) {
        const auto it = terminfo.find(k.cap);
        // A missing name fails the test but the loop goes on, so one run lists all the names that
        // are absent.
        if (it == terminfo.end()) {
            ADD_FAILURE() << k.cap << " is not in the entry";
            continue;
        }
        const KeyEvent key = Key(k.vk, k.mods, k.ch);
        EXPECT_EQ(Hex(Screen::EncodeKey(key, term::AppCursorKeys)), it->second) << k.cap;
        ++compared;
    }
    // The lists hold 14 + 63 + 60 = 137 keys; the floor catches a run that compared far fewer.
    EXPECT_GT(compared, 120);
}

TEST(TerminalKeys, FiltersPastes) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t modes;
        std::string bytes;
    };
    // CR LF becomes one CR and a lone LF becomes CR, so "\r\r\n" gives two. Dropping ESC leaves
    // the rest of a sequence as plain text, so an end marker inside the paste cannot close the
    // bracket early. C1 controls are the pairs 0xC2 0x80 to 0xC2 0x9F; 0xC2 0xA0 lies just past
    // them and stays. The length 11 takes in the embedded NUL and the literal's own closing NUL,
    // and both are dropped.
    const Case cases[] = {
        {"line ends become CR", "ls\r\npwd\n", 0, "ls\rpwd\r"},
        {"bracketed", "ls\r\npwd\n", term::BracketedPaste, "\x1b[200~ls\rpwd\r\x1b[201~"},
        {"a lone CR stays one CR", "a\rb\r\r\nc", 0, "a\rb\r\rc"},
        {"ESC is dropped", "x\x1b[31my", 0, "x[31my"},
        {"ESC is dropped inside a bracketed paste", "\x1b[201~rm -rf /\n", term::BracketedPaste,
         "\x1b[200~[201~rm -rf /\r\x1b[201~"},
        {"C0 controls and DEL dropped, TAB kept", std::string("a\x01\x03\x04\x08\tb\x7f\x00z", 11), 0, "a\tbz"},
        {"U+0085 dropped", "a\xC2\x85" "b", 0, "ab"},
        {"U+009B dropped", "a\xC2\x9B" "31mb", 0, "a31mb"},
        {"U+00A0 kept", "a\xC2\xA0" "b", 0, "a\xC2\xA0" "b"},
        {"other UTF-8 kept", "\xE2\x82\xAC \xF0\x9F\x98\x80", 0, "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"0xC2 at the end kept", "a\xC2", 0, "a\xC2"},
        {"0xC2 before ASCII kept", "\xC2" "a", 0, "\xC2" "a"},
        {"empty", "", 0, ""},
        {"empty bracketed", "", term::BracketedPaste, "\x1b[200~\x1b[201~"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Screen::FilterPaste(c.text, c.modes)), Hex(c.bytes)) << c.name;
}

}  // namespace
