// Sorted tables of inclusive code point ranges, the shape character width tables keep.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

// An inclusive range of code points.
struct CodeRange {
    uint32_t first;
    uint32_t last;
};

// Whether the code point lies in one of the sorted ranges: the last range starting at or below it,
// found by halving, decides.
template <size_t N>
bool InCodeRanges(const CodeRange (&ranges)[N], uint32_t cp) {
    auto after = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                  [](uint32_t value, const CodeRange& r) { return value < r.first; });
    return after != std::begin(ranges) && cp <= std::prev(after)->last;
}
