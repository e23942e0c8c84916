// Keys and pastes on their way to the shell. Keys follow xterm's conventions (a modifier parameter on
// cursor, editing and function keys, Alt as an ESC prefix on characters, SS3 cursor keys in
// application mode), or become Windows key records when the shell asked for win32-input mode. Pasted
// text loses every control that could act on the shell before it gets there.
#include <string>

#include "base/Text.h"
#include "terminal/Screen.h"

namespace term {

namespace {
constexpr char kEsc = '\x1b';

// The virtual-key codes the encoder knows by name.
enum : uint32_t {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkF1 = 0x70,
    kVkF5 = 0x74,
    kVkF13 = 0x7C,
    kVkF21 = 0x84,
    kVkF24 = 0x87,
};

// Windows' control-key state bits of a key record.
enum : uint32_t {
    kRightAltPressed = 0x1,
    kLeftAltPressed = 0x2,
    kLeftCtrlPressed = 0x8,
    kShiftPressed = 0x10,
    kEnhancedKey = 0x100,
};

// The sequence numbers have gaps (16, 22, 27 and 30 are not used), so they are looked up instead
// of computed. Index 0 is the first key of each range.
constexpr int kF5ToF12[] = {15, 17, 18, 19, 20, 21, 23, 24};
constexpr int kF13ToF20[] = {25, 26, 28, 29, 31, 32, 33, 34};

// Builds one key record as a CSI sequence ending in '_'. Shift+A going down with vk 65, scan 30
// and ch 65 gives ESC[65;30;65;1;16;1_, where 16 is kShiftPressed.
std::string Win32Record(const KeyEvent& key, bool down) {
    uint32_t state = 0;
    if (key.enhanced) state |= kEnhancedKey;
    if (key.shift) state |= kShiftPressed;
    if (key.ctrl) state |= kLeftCtrlPressed;
    if (key.rightAlt) state |= kRightAltPressed;
    if (key.leftAlt) state |= kLeftAltPressed;
    // A release counts once, and so does a press whose repeat is zero or negative.
    const int repeat = down && key.repeat >= 1 ? key.repeat : 1;
    std::string out(1, kEsc);
    out += '[';
    out += std::to_string(key.vk) + ';' + std::to_string(key.scan) + ';' + std::to_string(key.ch) + ';';
    out += down ? "1;" : "0;";
    out += std::to_string(state) + ';' + std::to_string(repeat) + '_';
    return out;
}
}  // namespace

// A modifier parameter needs the CSI form, so application mode matters just for m below 2: plain
// Up is ESC O A or ESC [ A, but Ctrl+Up is ESC[1;5A in both modes.
std::string Screen::CursorKey(char final, int m, uint32_t modes) {
    std::string out(1, kEsc);
    if (m < 2) {
        out += (modes & AppCursorKeys) ? 'O' : '[';
    } else {
        out += "[1;" + std::to_string(m);
    }
    out += final;
    return out;
}

std::string Screen::TildeKey(int number, int m) {
    std::string out(1, kEsc);
    out += '[' + std::to_string(number);
    if (m >= 2) out += ';' + std::to_string(m);
    out += '~';
    return out;
}

std::string Screen::EncodeKey(const KeyEvent& key, uint32_t modes) {
    // Tested before any other encoding, because in this mode the shell wants records for character
    // keys too. One event yields the press and the release together.
    if (modes & Win32Input) return Win32Record(key, true) + Win32Record(key, false);

    const bool alt = key.leftAlt || key.rightAlt;
    // The parameter is 1 plus a bit for each modifier, so 1 means none: Ctrl+Shift is 1 + 1 + 4 =
    // 6.
    const int m = 1 + (key.shift ? 1 : 0) + (alt ? 2 : 0) + (key.ctrl ? 4 : 0);
    // For keys sent as characters. Cursor, editing and function keys carry Alt inside m, and a
    // prefix as well would report it twice.
    const std::string prefix = alt ? std::string(1, kEsc) : std::string();
    switch (key.vk) {
    case kVkBack: return prefix + (key.ctrl ? '\x08' : '\x7f');
    case kVkTab: return key.shift ? std::string("\x1b[Z") : prefix + '\t';
    case kVkReturn: return prefix + '\r';
    case kVkEscape: return prefix + kEsc;
    case kVkPrior: return TildeKey(5, m);
    case kVkNext: return TildeKey(6, m);
    case kVkEnd: return CursorKey('F', m, modes);
    case kVkHome: return CursorKey('H', m, modes);
    case kVkLeft: return CursorKey('D', m, modes);
    case kVkUp: return CursorKey('A', m, modes);
    case kVkRight: return CursorKey('C', m, modes);
    case kVkDown: return CursorKey('B', m, modes);
    case kVkInsert: return TildeKey(2, m);
    case kVkDelete: return TildeKey(3, m);
    default: break;
    }
    // The NUL is appended as a char, since a "\0" literal would add nothing. Standing before the
    // ch test, this works even when ch is 0.
    if (key.vk == kVkSpace && key.ctrl) return prefix + '\0';
    // F1 to F4 end in P, Q, R and S, and the unmodified form is SS3 whatever the cursor key mode.
    if (key.vk >= kVkF1 && key.vk < kVkF5) {
        const char final = static_cast<char>('P' + (key.vk - kVkF1));
        if (m < 2) return std::string("\x1bO") + final;
        return "\x1b[1;" + std::to_string(m) + final;
    }
    if (key.vk >= kVkF5 && key.vk < kVkF13) return TildeKey(kF5ToF12[key.vk - kVkF5], m);
    if (key.vk >= kVkF13 && key.vk < kVkF21) return TildeKey(kF13ToF20[key.vk - kVkF13], m);
    // These keys send nothing, even if the event carries a character.
    if (key.vk >= kVkF21 && key.vk <= kVkF24) return {};
    if (key.ch == 0) return {};
    // Shift and Ctrl are not applied here: ch goes out as the event delivered it.
    std::string out = prefix;
    AppendUtf8(out, key.ch);
    return out;
}

std::string Screen::FilterPaste(std::string_view text, uint32_t modes) {
    std::string out;
    // The 12 spare bytes hold the two six-byte bracket markers. Filtering never lengthens the
    // text, so the buffer need not grow.
    out.reserve(text.size() + 12);
    const bool bracketed = modes & BracketedPaste;
    if (bracketed) out += "\x1b[200~";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        // Line ends become the CR that the Return key sends, and CR LF counts as one: "a\r\nb\n"
        // turns into "a\rb\r".
        if (b == '\r') {
            out += '\r';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (b == '\n') {
            // Both bytes of the pair are dropped, the second by the extra step of i. 0xC2 0xA0,
            // the no-break space, is outside the range and stays.
            out += '\r';
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                   static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
            ++i;  // a C1 control in UTF-8
        } else if (b == '\t' || (b >= 0x20 && b != 0x7F)) {
            out += static_cast<char>(b);
        }
    }
    if (bracketed) out += "\x1b[201~";
    return out;
}

}  // namespace term
