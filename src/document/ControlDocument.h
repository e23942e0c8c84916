// Things done on the editing control's own document behind a view, where its messages take a call per
// character or per range or, at the sizes users open, hold the window for seconds in one call: counting
// the characters of a range, filling an indicator over many ranges, and copying a range out. Each gives
// what the messages give. User-interface thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EditorView;

namespace control {

// The characters in [start, end) as SCI_COUNTCHARACTERS counts them (the ends moved out of a character
// first, a byte that is no valid UTF-8 counted as one), read a run of ASCII at a time.
int64_t CountCharacters(const EditorView& view, int64_t start, int64_t end);

// SCI_INDICATORFILLRANGE of each [start, end) of ranges with the indicator and the current indicator
// value, the views of the document told once for them all: told for each range, a view asks the system
// to redraw its part each time, which under Wine goes to the display server every time.
void FillIndicator(const EditorView& view, int indicator, const std::vector<std::pair<int64_t, int64_t>>& ranges);

// Copies out this much at a time, the window answering between the pieces.
constexpr int64_t kCopyPieceBytes = int64_t{8} << 20;

// The document's text [start, end) into text, copied a piece at a time, with between called after each
// piece (without one, the messages sent to the window are answered there); false when between answered
// false (the copy stopped there). The pieces end at the control's gap, where it has one inside the span:
// a piece across it would have the control move its whole text to close it. The copy's memory is made
// ready on a worker first, the window answering meanwhile.
bool CopyOut(const EditorView& view, int64_t start, int64_t end, std::string& text,
             const std::function<bool()>& between = nullptr);
// Its two halves, for a copy whose view is lent a piece at a time: room for size bytes made ready in
// text (false when between stopped it), and one piece from at (before end) appended, giving its length.
bool ReserveCopy(std::string& text, size_t size, const std::function<bool()>& between = nullptr);
int64_t CopyPiece(const EditorView& view, int64_t at, int64_t end, std::string& text);

// The clipboard's text of a UTF-8 text as the control makes it when it copies (its NULs made spaces
// first): the bytes read as the control reads them (a byte that is no valid UTF-8 included), in UTF-16
// units ending in one NUL. room is asked for the units' memory once they are counted; the text is read and the units
// written a piece at a time, with goOn asked between the pieces. False when goOn said to stop or room
// gave none. Any thread.
bool ClipboardUnits(std::string_view text, const std::function<wchar_t*(size_t units)>& room,
                    const std::function<bool()>& goOn);

}  // namespace control
