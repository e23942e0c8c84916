// Two things done on the editing control's own document behind a view, where its messages take a
// call per character or per range and, at the sizes users open, hold the window for seconds: counting
// the characters of a range, and filling an indicator over many ranges. Each gives what the messages
// give. User-interface thread only.
#pragma once
#include <cstdint>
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

}  // namespace control
