// Looking for a byte string in raw bytes by two of its bytes that ordinary text holds rarely: the bytes
// at those two places are compared for sixteen start positions at once, and the whole string only
// where both agree. The line filter and large-file search use it, each with its own table of how
// common a byte is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bytesearch {

// How common each byte value is in the text searched: a lower rank is rarer.
using RankTable = uint8_t[256];

// The two places of the needle looked at first.
struct Anchors {
    size_t first = 0;   // the earliest place with the lowest rank
    size_t second = 0;  // the rarest of the others (equal to first only for a one-byte needle)
    // A third place compared before the whole needle, so that text where the two rarest bytes keep
    // their distance on every line (a bracket and a hyphen of a repeated field) is not verified at every
    // line: the rarest of the rest, the latest of equal ranks. kNoPlace for needles under three bytes.
    size_t third = kNoPlace;
    static constexpr size_t kNoPlace = static_cast<size_t>(-1);
};

// first: the earliest lowest rank. second: starts at the last place when first is 0, else at 0, and
// every other place but first, in increasing order, replaces it when its rank is strictly lower.
// third: of the places other than those two, the lowest rank, the latest of equal ones.
Anchors ChooseAnchors(std::string_view needle, const RankTable& rank);

// The first start position p with from <= p < lastStart and p + needle length <= end where the needle
// occurs, or null. With fold the needle holds no 'A'-'Z' and a text byte 'A'-'Z' matches its lower-case
// form; bytes from 0x80 on always compare exactly. An empty needle gives from. Never reads at or past end.
const char* Find(const char* from, const char* lastStart, const char* end, std::string_view needle, bool fold,
                 Anchors anchors);

// The first CR or LF byte in [first, end), else end; sixteen bytes at a time.
const char* FindLineEnd(const char* first, const char* end);

}  // namespace bytesearch
