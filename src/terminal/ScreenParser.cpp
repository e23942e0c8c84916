// The screen's byte parser: UTF-8 text, the C0 controls, escape and control sequences, and the
// replies to status, attribute and mode queries. It never fails on its input: bad UTF-8 prints
// U+FFFD, an unknown sequence is read to its final byte and dropped, strings (operating-system
// commands, device control strings and their kin) are swallowed whole, and every number saturates.
#include <algorithm>
#include <cstdint>
#include <string>

#include "terminal/Screen.h"

namespace term {

namespace {
enum ParserState : int32_t {
    kGround = 0,
    kEscape = 1,
    kCharset = 2,
    kCsi = 3,
    kCsiIgnore = 4,
    kString = 5,
    kStringEscape = 6,
};

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kBel = 0x07;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr int32_t kMaxParam = 65535;
// Further parameters are counted as one overflow and not stored, so a long list can't write past
// the arrays.
constexpr int32_t kParamSlots = 32;

// An omitted parameter is -1 and becomes 0, and 300 becomes 255, so a component can't spill into
// its neighbour when the three are shifted together.
uint32_t ColourByte(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }
}  // namespace

// Returns -1 both for a parameter left empty and for one past the end. Callers choose the default
// themselves.
int Screen::Param(int index) const {
    return index < std::min(paramCount, kParamSlots) ? params[index] : -1;
}

int Screen::ParamCount() const { return std::min(paramCount, kParamSlots); }

// Starts a new parameter and marks whether a colon came before it. paramCount stops at kParamSlots
// + 1, a value that tells the digit code in Put that the current parameter has no slot.
void Screen::AddParam(int32_t value) {
    if (paramCount < kParamSlots) {
        params[paramCount] = value;
        subParam[paramCount] = nextIsSub;
    }
    paramCount = std::min(paramCount + 1, kParamSlots + 1);
    nextIsSub = false;
}

// Takes one byte and keeps all progress in members, so a sequence or character may be split
// between calls at any point. Strings are handled first, then C0 controls, then the byte's meaning
// in the current state.
void Screen::Put(uint8_t b) {
    if (state == kString) {
        if (b == kBel || b == kCan || b == kSub) state = kGround;
        else if (b == kEsc) state = kStringEscape;
        return;
    }
    // An ESC without the backslash still ends the string. The state is then kEscape and the byte
    // goes on below, so ESC ] text ESC [ starts a control sequence.
    if (state == kStringEscape) {
        state = kEscape;
        if (b == '\\') {
            state = kGround;
            return;
        }
    }
    // Controls act even in the middle of a sequence and leave its state alone, so a line feed
    // between the digits of a CSI moves the cursor and the parameters carry on. ESC restarts,
    // while CAN and SUB abandon.
    if (b < 0x20) {
        // A character cut off by a control is marked before the control runs, so that the mark
        // lands at the old cursor position.
        if (utf8Remaining > 0) {
            utf8Remaining = 0;
            Print(kReplacement);
        }
        if (b == kEsc) state = kEscape;
        else if (b == kCan || b == kSub) state = kGround;
        else ExecuteControl(b);
        return;
    }
    switch (state) {
    case kGround:
        if (utf8Remaining > 0) {
            if (b >= 0x80 && b <= 0xBF) {
                // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro
                // sign.
                utf8Value = (utf8Value << 6) | (b & 0x3Fu);
                if (--utf8Remaining == 0) {
                    const uint32_t cp = utf8Value;
                    // The minimum catches overlong forms: E0 80 AF decodes to 0x2F, below the
                    // 0x800 that three bytes must reach, and prints U+FFFD. Surrogates and values
                    // past U+10FFFF are refused too.
                    const bool bad = cp < utf8Minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
                    Print(bad ? kReplacement : cp);
                }
                return;
            }
            utf8Remaining = 0;  // the sequence broke off: mark it, then read this byte afresh
            Print(kReplacement);
        }
        // 0x80 to 0xBF are continuations with no lead, 0xC0 and 0xC1 could start only overlong
        // forms, and 0xF5 and above would pass U+10FFFF. Each prints one U+FFFD, so 8-bit C1
        // controls are not recognised.
        if (b < 0x7F) Print(b);
        else if (b == 0x7F) return;
        else if (b <= 0xC1 || b >= 0xF5) Print(kReplacement);
        else if (b <= 0xDF) utf8Value = b & 0x1Fu, utf8Remaining = 1, utf8Minimum = 0x80;
        else if (b <= 0xEF) utf8Value = b & 0x0Fu, utf8Remaining = 2, utf8Minimum = 0x800;
        else utf8Value = b & 0x07u, utf8Remaining = 3, utf8Minimum = 0x10000;
        return;
    case kEscape:
        if (b == '[') {
            state = kCsi;
            // The flags and counters must be cleared here, or a marker from the previous sequence
            // would change this one. The arrays can keep old values, since AddParam writes a slot
            // before the count covers it.
            privateMarker = greaterMarker = otherIntermediate = spaceIntermediate = dollar = bang = false;
            paramCount = 0;
            paramOpen = paramPending = nextIsSub = false;
        } else if (b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_') {
            state = kString;
        } else if (b >= 0x20 && b <= 0x2F) {
            state = kCharset;
            // Other intermediates get target -1: their sequence is read to its end and changes
            // nothing.
            charsetTarget = b == '(' ? 0 : b == ')' ? 1 : -1;
        } else {
            state = kGround;
            EscDispatch(b);
        }
        return;
    case kCharset:
        // Further intermediates are skipped until the final byte. '0' selects the graphics set,
        // and any other final byte selects plain text.
        if (b < 0x30) return;
        if (charsetTarget == 0) g0Graphics = b == '0';
        else if (charsetTarget == 1) g1Graphics = b == '0';
        state = kGround;
        return;
    case kCsi:
        if (b >= '0' && b <= '9') {
            // The first digit opens the parameter at 0, which keeps an explicit 0 apart from an
            // omitted -1: "1;;5" is stored as 1, -1, 5.
            if (!paramOpen) {
                AddParam(0);
                paramOpen = true;
            }
            if (paramCount <= kParamSlots) {
                int32_t& p = params[paramCount - 1];
                // Clamping after each digit keeps the product small: at most 65535 * 10 + 9, well
                // inside 32 bits.
                p = std::min(p * 10 + (b - '0'), kMaxParam);
            }
            paramPending = false;
        } else if (b == ':' || b == ';') {
            // AddParam has to run before nextIsSub is set, because it uses up the flag left by the
            // previous separator and clears it.
            if (!paramOpen) AddParam(-1);
            paramOpen = false;
            paramPending = true;
            nextIsSub = b == ':';
        } else if (b == '?') {
            privateMarker = true;
        } else if (b == '>') {
            greaterMarker = true;
        } else if (b == ' ') {
            spaceIntermediate = true;
        } else if (b == '$') {
            dollar = true;
        } else if (b == '!') {
            bang = true;
        } else if (b < 0x40) {  // "<", "=" and the other intermediates
            otherIntermediate = true;
        } else if (b <= 0x7E) {
            state = kGround;
            // A separator just before the final byte leaves one more empty parameter: "5;" counts
            // as two, 5 and -1.
            if (paramPending) AddParam(-1);
            CsiDispatch(b);
        } else {
            // DEL or a byte from 0x80 up spoils the sequence, but the rest is still read up to its
            // final byte so that it isn't printed as text.
            state = kCsiIgnore;
        }
        return;
    case kCsiIgnore:
        if (b >= 0x40 && b <= 0x7E) state = kGround;
        return;
    default:
        state = kGround;
        return;
    }
}

void Screen::ExecuteControl(uint8_t b) {
    switch (b) {
    // Backspace moves without erasing and stops at column 0. Clearing pendingWrap drops a wrap
    // still owed from the last column.
    case 0x08:
        pendingWrap = false;
        if (column > 0) --column;
        break;
    case 0x09: Tab(); break;
    case 0x0A:
    case 0x0B:
    case 0x0C: LineFeed(); break;
    case 0x0D:
        column = 0;
        pendingWrap = false;
        break;
    case 0x0E: activeSet = 1; break;
    case 0x0F: activeSet = 0; break;
    default: break;  // NUL, BEL and the rest: no bell here
    }
}

void Screen::EscDispatch(uint8_t b) {
    switch (b) {
    case '7': SaveCursor(); break;
    case '8': RestoreCursor(); break;
    case 'D': LineFeed(); break;
    case 'E':
        column = 0;
        LineFeed();
        break;
    case 'H': SetTabStop(); break;
    // Moves up one line. On the region's first line the region scrolls down instead, and above the
    // region the cursor stops at row 0.
    case 'M':
        pendingWrap = false;
        if (row == top) ScrollRegion(top, bottom, 1, false);
        else if (row > 0) --row;
        break;
    case 'c': FullReset(); break;
    default: break;
    }
}

void Screen::CsiDispatch(uint8_t final) {
    // Sequences with '>' share final bytes with ordinary ones, so they must leave here: CSI > 4;1
    // m would otherwise set the pen to underline and bold.
    if (greaterMarker) {
        if (final == 'c') replies += "\x1b[>0;10;1c";
        return;
    }
    if ((otherIntermediate || spaceIntermediate) && !bang) return;
    if (bang) {
        if (final == 'p') SoftReset();
        return;
    }
    const int count = ParamCount();
    const int p1 = Param(0);
    // Counts and positions treat an omitted parameter and 0 alike as 1, whereas the erase mode
    // below falls back to 0.
    const int n = p1 >= 1 ? p1 : 1;
    const int eraseMode = std::max(p1, 0);
    if (privateMarker) {
        switch (final) {
        case 'h': SetModes(true); break;
        case 'l': SetModes(false); break;
        case 'p':
            if (dollar) RequestMode();
            break;
        case 'J': EraseInDisplay(eraseMode); break;
        case 'K': EraseInLine(eraseMode); break;
        default: break;
        }
        return;
    }
    if (dollar) return;

    // In origin mode rows count from the top of the scroll region, so this is added to rows coming
    // in and subtracted in the position report.
    const int origin = originMode ? top : 0;
    // A cursor at or below the region's top stops there, and one already above it may go on to row
    // 0. With top at 5, moving up 10 from row 8 ends on 5, and from row 3 on 0.
    auto up = [&] {
        const int limit = row >= top ? top : 0;
        row = std::max(row - n, limit);
        pendingWrap = false;
    };
    // The mirror image of up: the region's bottom stops a cursor that starts at or above it,
    // otherwise the last screen row does.
    auto down = [&] {
        const int limit = row <= bottom ? bottom : rows - 1;
        row = std::min(row + n, limit);
        pendingWrap = false;
    };
    switch (final) {
    case '@':
        InsertChars(n);
        pendingWrap = false;
        break;
    case 'A': up(); break;
    case 'B':
    case 'e': down(); break;
    case 'C':
    case 'a':
        column = std::min(column + n, columns - 1);
        pendingWrap = false;
        break;
    case 'D':
        column = std::max(column - n, 0);
        pendingWrap = false;
        break;
    case 'E':
        column = 0;
        down();
        break;
    case 'F':
        column = 0;
        up();
        break;
    case 'G':
    case '`': MoveTo(n - 1, row); break;
    case 'H':
    case 'f': {
        const int p2 = Param(1);
        const int c = count >= 2 && p2 >= 1 ? p2 : 1;
        MoveTo(c - 1, n - 1 + origin);
        break;
    }
    case 'I': ForwardTabs(n); break;
    case 'J': EraseInDisplay(eraseMode); break;
    case 'K': EraseInLine(eraseMode); break;
    case 'L':
    case 'M':
        // Lines are inserted or deleted from the cursor row to the region's bottom, so a cursor
        // outside the region changes nothing.
        if (row >= top && row <= bottom) {
            ScrollRegion(row, bottom, n, final == 'M');
            column = 0;
            pendingWrap = false;
        }
        break;
    case 'P':
        DeleteChars(n);
        pendingWrap = false;
        break;
    case 'S': ScrollUp(top, bottom, n); break;
    case 'T': ScrollRegion(top, bottom, n, false); break;
    case 'X':
        pendingWrap = false;
        // The end is exclusive and cut at the right edge: on 80 columns, 20 cells from column 70
        // erases 70 to 79.
        EraseCells(LineAt(row), column, static_cast<int>(std::min<int64_t>(int64_t{column} + n, columns)));
        MarkDirty(row);
        break;
    case 'Z': BackwardTabs(n); break;
    // Repeats the last printed character, at most one screenful: on 24 by 80 a count of 65535
    // becomes 1920. The character is copied first, so the loop doesn't depend on what Print does
    // to lastPrinted.
    case 'b': {
        if (lastPrinted == 0) break;
        // 65535 x 65535 does not fit 32 bits.
        const int64_t times = std::min<int64_t>(n, int64_t{rows} * int64_t{columns});
        const uint32_t cp = lastPrinted;
        for (int64_t i = 0; i < times; ++i) Print(cp);
        break;
    }
    case 'c':
        if (p1 <= 0) replies += "\x1b[?62;22c";
        break;
    case 'd': MoveTo(column, n - 1 + origin); break;
    case 'g': ClearTabStops(p1); break;
    case 'h':
    case 'l':
        for (int i = 0; i < count; ++i)
            if (params[i] == 4) insertMode = final == 'h';
        break;
    case 'm': SelectRendition(); break;
    case 'n':
        if (count < 1) break;
        if (p1 == 5) {
            replies += "\x1b[0n";
        } else if (p1 == 6) {
            // The report is one-based and relative to the region in origin mode: with top at 4,
            // row 6 is reported as 3.
            replies += "\x1b[" + std::to_string(row - origin + 1) + ";" + std::to_string(column + 1) + "R";
        }
        break;
    case 'r': {
        const int p2 = Param(1);
        const int t = n - 1;
        const int b = (count >= 2 && p2 >= 1 ? p2 : rows) - 1;
        // A region needs at least two lines and must end on the screen; otherwise the old margins
        // and the cursor stay. Without parameters on 24 rows it is 0 to 23, the whole screen.
        // Accepting one also moves the cursor home.
        if (t < b && b < rows) {
            top = t;
            bottom = b;
            column = 0;
            row = originMode ? top : 0;
            pendingWrap = false;
        }
        break;
    }
    case 's': SaveCursor(); break;
    case 'u': RestoreCursor(); break;
    default: break;
    }
}

void Screen::SetMode(uint32_t bit, bool set) { modes = set ? (modes | bit) : (modes & ~bit); }

// Applies the private modes in the order given, so one sequence can switch several. Unknown
// numbers are passed over without stopping the rest.
void Screen::SetModes(bool set) {
    const int count = ParamCount();
    for (int i = 0; i < count; ++i) {
        switch (params[i]) {
        case 1: SetMode(AppCursorKeys, set); break;
        // Both directions move the cursor home, which is the region's top when the mode is set and
        // row 0 when it is reset.
        case 6:
            originMode = set;
            column = 0;
            row = set ? top : 0;
            pendingWrap = false;
            break;
        case 7:
            autowrap = set;
            if (!set) pendingWrap = false;
            break;
        case 25: cursorVisible = set; break;
        case 47:
        case 1047: SwitchScreen(set); break;
        case 1048:
            if (set) SaveCursor();
            else RestoreCursor();
            break;
        case 1049:
            // A repeated set would save the cursor again from inside the alternate screen and lose
            // the position to return to, so a request for the current state is ignored.
            if (set == altActive) break;
            if (set) {
                // The cursor is saved before entering and restored after leaving, so both happen
                // while the main screen is active.
                SaveCursor();
                SwitchScreen(true);
            } else {
                SwitchScreen(false);
                RestoreCursor();
            }
            break;
        case 1004: SetMode(FocusEvents, set); break;
        case 2004: SetMode(BracketedPaste, set); break;
        case 9001: SetMode(Win32Input, set); break;
        default: break;  // mouse reporting, synchronised output and the rest
        }
    }
}

// Answers for the first parameter alone. With bracketed paste on, a query for 2004 gets
// ESC[?2004;1$y, and a mode not listed here gets 0 as its state.
void Screen::RequestMode() {
    const int p1 = Param(0);
    const int mode = p1 >= 1 ? p1 : 0;
    int state_ = 0;  // 0 unknown, 1 set, 2 reset
    auto report = [&](bool on) { state_ = on ? 1 : 2; };
    switch (mode) {
    case 1: report(modes & AppCursorKeys); break;
    case 6: report(originMode); break;
    case 7: report(autowrap); break;
    case 25: report(cursorVisible); break;
    case 47:
    case 1047:
    case 1049: report(altActive); break;
    case 1004: report(modes & FocusEvents); break;
    case 2004: report(modes & BracketedPaste); break;
    case 9001: report(modes & Win32Input); break;
    default: break;
    }
    replies += "\x1b[?" + std::to_string(mode) + ";" + std::to_string(state_) + "$y";
}

void Screen::SelectRendition() {
    const int count = ParamCount();
    penChanged = true;
    // An empty list means reset, the same as code 0.
    if (count == 0) {
        pen = Style{};
        return;
    }
    for (int p = 0; p < count; ++p) {
        const int code = std::max(params[p], 0);
        if (code == 38 || code == 48 || code == 58) {
            // The pen has no underline colour, but 58 still has to be parsed: in 58;5;4 the 4
            // would otherwise switch on underlining. The result goes into this local and is
            // dropped.
            uint32_t underlineColour = 0;
            uint32_t& target = code == 38 ? pen.fg : code == 48 ? pen.bg : underlineColour;
            p += ParseColour(p, target);
            continue;
        }
        switch (code) {
        case 0: pen = Style{}; break;
        case 1: pen.flags |= kBold; break;
        case 2: pen.flags |= kFaint; break;
        case 3: pen.flags |= kItalic; break;
        case 4:
            // 4:0, or an empty sub-parameter, removes the underline. Other styles such as 4:3
            // become a plain underline.
            if (p + 1 < count && subParam[p + 1] && params[p + 1] <= 0) pen.flags &= static_cast<uint8_t>(~kUnderline);
            else pen.flags |= kUnderline;
            break;
        case 7: pen.flags |= kInverse; break;
        case 8: pen.flags |= kInvisible; break;
        case 21: pen.flags |= kUnderline; break;
        // Bold and faint share one off code, so both go.
        case 22: pen.flags &= static_cast<uint8_t>(~(kBold | kFaint)); break;
        case 23: pen.flags &= static_cast<uint8_t>(~kItalic); break;
        case 24: pen.flags &= static_cast<uint8_t>(~kUnderline); break;
        case 27: pen.flags &= static_cast<uint8_t>(~kInverse); break;
        case 28: pen.flags &= static_cast<uint8_t>(~kInvisible); break;
        // 0 stands for the default colour, not black, which is an indexed entry.
        case 39: pen.fg = 0; break;
        case 49: pen.bg = 0; break;
        default:
            if (code >= 30 && code <= 37) pen.fg = IndexedColour(static_cast<uint8_t>(code - 30));
            else if (code >= 40 && code <= 47) pen.bg = IndexedColour(static_cast<uint8_t>(code - 40));
            else if (code >= 90 && code <= 97) pen.fg = IndexedColour(static_cast<uint8_t>(code - 90 + 8));
            else if (code >= 100 && code <= 107) pen.bg = IndexedColour(static_cast<uint8_t>(code - 100 + 8));
            break;
        }
        while (p + 1 < count && subParam[p + 1]) ++p;  // sub-parameters of a code that takes none
    }
}

// Reads the colour after the code at p and returns how many parameters it used, which the caller
// skips. An incomplete or unknown form leaves colour as it was, yet its parameters still count as
// used.
int Screen::ParseColour(int p, uint32_t& colour) {
    const int count = ParamCount();
    auto value = [&](int i) { return ColourByte(params[i]); };
    // With colons the extent is explicit, so exactly the k sub-parameters are consumed and codes
    // after the next semicolon still apply.
    if (p + 1 < count && subParam[p + 1]) {
        int k = 0;
        while (p + 1 + k < count && subParam[p + 1 + k]) ++k;
        const int first = params[p + 1];
        if (first == 5 && k >= 2) {
            colour = IndexedColour(static_cast<uint8_t>(value(p + 2)));
        } else if (first == 2 && k >= 4) {
            // 38:2:10:20:30 has k = 4 and red at p + 2, while 38:2::10:20:30 has k = 5 with the
            // empty identifier at p + 2 and red at p + 3.
            const int at = k >= 5 ? p + 3 : p + 2;  // skips the colour-space identifier when there is one
            colour = DirectColour(value(at) << 16 | value(at + 1) << 8 | value(at + 2));
        }
        return k;
    }
    // With semicolons nothing marks where the colour ends, so the selector decides: 5 takes one
    // index, 2 takes three components. In 38;5;196;1 two parameters are used and the 1 still sets
    // bold.
    const int left = count - p - 1;
    if (left >= 2 && params[p + 1] == 5) {
        colour = IndexedColour(static_cast<uint8_t>(value(p + 2)));
        return 2;
    }
    if (left >= 4 && params[p + 1] == 2) {
        colour = DirectColour(value(p + 2) << 16 | value(p + 3) << 8 | value(p + 4));
        return 4;
    }
    // The length of anything else is unknown, so the rest of the list is dropped rather than read
    // as unrelated codes.
    return std::max(left, 0);
}

// Abandons whatever is half read, and an unfinished character disappears without a U+FFFD. The
// pen, modes and chosen character sets are not touched.
void Screen::ResetParser() {
    state = kGround;
    privateMarker = greaterMarker = otherIntermediate = spaceIntermediate = dollar = bang = false;
    paramCount = 0;
    paramOpen = false;
    paramPending = false;
    nextIsSub = false;
    charsetTarget = -1;
    utf8Value = 0;
    utf8Remaining = 0;
    utf8Minimum = 0;
}

}  // namespace term
