// The number of character cells a UTF-8 text takes in a monospaced font, as column alignment and
// the Markdown table formatter pad with it: combining marks and invisible format characters take
// none, East Asian wide and fullwidth characters and most emoji two, everything else one.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/CodeRanges.h"

namespace csv {

using ::CodeRange;

// The sorted ranges of code points of width 0 and of width 2.
extern const CodeRange ZeroWidthRanges[27];
extern const CodeRange WideRanges[61];

// The sum of the widths of the text's code points. Bytes that do not form a sequence count as
// code points of their own (a lead byte cut off by the end counts as U+FFFD). Pure, allocation-free,
// callable from any thread.
int DisplayWidth(std::string_view utf8);

}  // namespace csv
