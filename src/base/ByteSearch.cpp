/*
 * Substring search in raw memory using SSE2, and AVX2 where the processor has it. ChooseAnchors
 * picks up to three places in the needle from a rank table, and Find takes them to rule out most
 * start positions before any full compare. Find runs up to three stages over one advancing
 * pointer: 32 starts a step, then 16, then single bytes. Each stage resumes where the last
 * stopped, so the first hit is the earliest. The vector stages confirm candidates through Matches,
 * the byte stage through Verify. FindLineEnd stands apart and shares no state with them.
 */
#include "base/ByteSearch.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace bytesearch {
namespace {

inline unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
inline unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Only the text byte is lowered, so a folding search with a capital in the needle could never
// match there. The caller must ensure that needle.size() bytes are readable.
inline bool Verify(const char* at, std::string_view needle, bool fold) {
    if (!fold) return memcmp(at, needle.data(), needle.size()) == 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (Lower(static_cast<unsigned char>(at[i])) != static_cast<unsigned char>(needle[i])) return false;
    }
    return true;
}

}  // namespace

// With ranks '-' 1, 'b' 5, 'a' 9, the needle "a-b-" gives first = 1, second = 3 (the other hyphen)
// and third = 2, since 'b' is rarer than 'a'.
Anchors ChooseAnchors(std::string_view needle, const RankTable& rank) {
    Anchors a;
    if (needle.size() <= 1) return a;
    auto r = [&](size_t i) { return rank[static_cast<unsigned char>(needle[i])]; };
    for (size_t i = 1; i < needle.size(); ++i) {
        if (r(i) < r(a.first)) a.first = i;
    }
    // The starting place must differ from first, because the loop below skips first but never
    // moves second off a bad start.
    a.second = a.first == 0 ? needle.size() - 1 : 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (i != a.first && r(i) < r(a.second)) a.second = i;
    }
    for (size_t i = 0; i < needle.size(); ++i) {
        if (i == a.first || i == a.second) continue;
        if (a.third == Anchors::kNoPlace || r(i) <= r(a.third)) a.third = i;
    }
    return a;
}

namespace {

// The needle as the vector compares see it: its first sixteen bytes and the mask of those that count.
struct Pattern {
    std::string_view needle;
    bool fold = false;
    __m128i head;
    unsigned headMask = 0;
};

// The pattern keeps a view, so the needle's bytes must outlive it. A three-byte needle gets the
// mask 0b111; the zero padding after it is never counted.
Pattern MakePattern(std::string_view needle, bool fold) {
    Pattern pattern{needle, fold, _mm_setzero_si128(), 0};
    alignas(16) char bytes[16] = {};
    const size_t n = std::min<size_t>(needle.size(), 16);
    memcpy(bytes, needle.data(), n);
    pattern.head = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    pattern.headMask = n == 16 ? 0xFFFFu : (1u << n) - 1;
    return pattern;
}

// Whether the needle lies at `at`: with sixteen bytes left before end the first sixteen are compared
// at once (A-Z lowered first when folding), and the rest, if any, one by one.
inline bool Matches(const char* at, const char* end, const Pattern& pattern) {
    // A sixteen-byte load here would read past end. The needle itself still fits, because
    // candidates lie below Find's limit.
    if (end - at < 16) return Verify(at, pattern.needle, pattern.fold);
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (pattern.fold) {
        // These compares are signed: bytes from 0x80 on count as negative, fail the first test and
        // stay unchanged. Setting 0x20 turns 'A' (0x41) into 'a' (0x61).
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('A' - 1)),
                                            _mm_cmplt_epi8(x, _mm_set1_epi8('Z' + 1)));
        x = _mm_or_si128(x, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    }
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, pattern.head)));
    if ((equal & pattern.headMask) != pattern.headMask) return false;
    return pattern.needle.size() <= 16 || Verify(at + 16, pattern.needle.substr(16), pattern.fold);
}

// The three places compared for every start position, their bytes in both cases, and how far past a
// start position the loads of a sixteen-byte step reach.
struct Places {
    // reach is the largest of the three places plus 16, one past the last byte such a step loads.
    size_t first, second, third, reach;
    unsigned char a, A, b, B, c, C;
};

// The candidates of 32 start positions a step, while whole steps fit; p is left where it stopped.
__attribute__((target("avx2"))) const char* FindAvx2(const char*& p, const char* limit, const char* end,
                                                     const Pattern& pattern, const Places& at) {
    const __m256i va = _mm256_set1_epi8(static_cast<char>(at.a)), vA = _mm256_set1_epi8(static_cast<char>(at.A));
    const __m256i vb = _mm256_set1_epi8(static_cast<char>(at.b)), vB = _mm256_set1_epi8(static_cast<char>(at.B));
    const __m256i vc = _mm256_set1_epi8(static_cast<char>(at.c)), vC = _mm256_set1_epi8(static_cast<char>(at.C));
    // The first test keeps every start below limit, the second keeps the loads inside the text.
    // With 5 as the largest place, reach is 21 and 37 bytes must remain: 5 + 32.
    while (limit - p >= 32 && static_cast<size_t>(end - p) >= at.reach + 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at.first));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at.second));
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at.third));
        const __m256i mx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vA));
        const __m256i my = _mm256_or_si256(_mm256_cmpeq_epi8(y, vb), _mm256_cmpeq_epi8(y, vB));
        const __m256i mz = _mm256_or_si256(_mm256_cmpeq_epi8(z, vc), _mm256_cmpeq_epi8(z, vC));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(mx, my), mz)));
        // Bit i stands for start p + i. Taking the lowest bit first keeps hits in text order: mask
        // 0b10100 tries offset 2, then 4.
        while (mask) {
            const char* candidate = p + __builtin_ctz(mask);
            if (Matches(candidate, end, pattern)) return candidate;
            mask &= mask - 1;
        }
        p += 32;
    }
    return nullptr;
}

// Must be asked before FindAvx2 is called, as its instructions fault on a processor without them.
// The answer is worked out once and kept.
bool HasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

}  // namespace

const char* Find(const char* from, const char* lastStart, const char* end, std::string_view needle, bool fold,
                 Anchors anchors) {
    const size_t n = needle.size();
    // Tested before the pointers, so an empty needle returns from even when it is null or at
    // lastStart.
    if (n == 0) return from;
    if (!from || !end || end < from || static_cast<size_t>(end - from) < n) return nullptr;
    // limit is exclusive: ten bytes and a three-byte needle give from + 8, so the last start is 7
    // and its match ends at 10.
    const char* limit = end - n + 1;
    if (lastStart && lastStart < limit) limit = lastStart;
    if (from >= limit) return nullptr;

    Places at;
    at.first = anchors.first;
    at.second = anchors.second;
    // kNoPlace is the largest size_t and fails this test, so a needle under three bytes compares
    // its second place twice, which changes no result.
    at.third = anchors.third < n ? anchors.third : anchors.second;
    at.reach = std::max({at.first, at.second, at.third}) + 16;
    at.a = static_cast<unsigned char>(needle[at.first]);
    at.b = static_cast<unsigned char>(needle[at.second]);
    at.c = static_cast<unsigned char>(needle[at.third]);
    // Without fold both cases hold the same byte, so the paired compares below need no separate
    // exact version.
    at.A = fold ? Upper(at.a) : at.a;
    at.B = fold ? Upper(at.b) : at.b;
    at.C = fold ? Upper(at.c) : at.c;
    const unsigned char a = at.a, A = at.A;
    const Pattern pattern = MakePattern(needle, fold);

    const char* p = from;
    if (limit - p >= 64 && HasAvx2()) {
        // A null result only means no hit before p, which has moved past the starts already ruled
        // out.
        if (const char* hit = FindAvx2(p, limit, end, pattern, at)) return hit;
    }
    const __m128i va = _mm_set1_epi8(static_cast<char>(at.a)), vA = _mm_set1_epi8(static_cast<char>(at.A));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(at.b)), vB = _mm_set1_epi8(static_cast<char>(at.B));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(at.c)), vC = _mm_set1_epi8(static_cast<char>(at.C));
    while (limit - p >= 16 && static_cast<size_t>(end - p) >= at.reach) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at.first));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at.second));
        const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at.third));
        const __m128i mx = _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vA));
        const __m128i my = _mm_or_si128(_mm_cmpeq_epi8(y, vb), _mm_cmpeq_epi8(y, vB));
        const __m128i mz = _mm_or_si128(_mm_cmpeq_epi8(z, vc), _mm_cmpeq_epi8(z, vC));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(mx, my), mz)));
        while (mask) {
            const char* candidate = p + __builtin_ctz(mask);
            if (Matches(candidate, end, pattern)) return candidate;
            mask &= mask - 1;
        }
        p += 16;
    }
    // Takes the starts left when fewer than sixteen remain or a load would cross end. One anchor
    // byte is enough of a filter for so few.
    for (; p < limit; ++p) {
        const unsigned char x = static_cast<unsigned char>(p[at.first]);
        if ((x == a || x == A) && Verify(p, needle, fold)) return p;
    }
    return nullptr;
}

// For a CR LF pair this gives the CR, so the caller has to step over both. An empty range gives
// end.
const char* FindLineEnd(const char* first, const char* end) {
    const char* p = first;
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
        if (mask) return p + __builtin_ctz(mask);
        p += 16;
    }
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

}  // namespace bytesearch
