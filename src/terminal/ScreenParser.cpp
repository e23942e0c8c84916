// The screen's byte parser. Until the control functions exist it prints the bytes 0x20 to 0x7E and
// handles carriage return, line feed and backspace; everything else is dropped.
#include "terminal/Screen.h"

namespace term {

void Screen::Put(uint8_t byte) {
    if (byte >= 0x20 && byte <= 0x7E) {
        Print(byte);
    } else if (byte == '\r') {
        column = 0;
        pendingWrap = false;
    } else if (byte == '\n') {
        LineFeed();
    } else if (byte == 0x08) {
        pendingWrap = false;
        if (column > 0) --column;
    }
}

void Screen::ResetParser() {
    state = 0;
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
