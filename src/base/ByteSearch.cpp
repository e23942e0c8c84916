#include "base/ByteSearch.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace bytesearch {
namespace {

inline unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
inline unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

inline bool Verify(const char* at, std::string_view needle, bool fold) {
    if (!fold) return memcmp(at, needle.data(), needle.size()) == 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (Lower(static_cast<unsigned char>(at[i])) != static_cast<unsigned char>(needle[i])) return false;
    }
    return true;
}

}  // namespace

Anchors ChooseAnchors(std::string_view needle, const RankTable& rank) {
    Anchors a;
    if (needle.size() <= 1) return a;
    auto r = [&](size_t i) { return rank[static_cast<unsigned char>(needle[i])]; };
    for (size_t i = 1; i < needle.size(); ++i) {
        if (r(i) < r(a.first)) a.first = i;
    }
    a.second = a.first == 0 ? needle.size() - 1 : 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (i != a.first && r(i) < r(a.second)) a.second = i;
    }
    return a;
}

const char* Find(const char* from, const char* lastStart, const char* end, std::string_view needle, bool fold,
                 Anchors anchors) {
    const size_t n = needle.size();
    if (n == 0) return from;
    if (!from || !end || end < from || static_cast<size_t>(end - from) < n) return nullptr;
    const char* limit = end - n + 1;
    if (lastStart && lastStart < limit) limit = lastStart;
    if (from >= limit) return nullptr;

    const unsigned char a = static_cast<unsigned char>(needle[anchors.first]);
    const unsigned char b = static_cast<unsigned char>(needle[anchors.second]);
    const unsigned char A = fold ? Upper(a) : a;
    const unsigned char B = fold ? Upper(b) : b;
    const size_t reach = std::max(anchors.first, anchors.second) + 16;

    const char* p = from;
    const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vA = _mm_set1_epi8(static_cast<char>(A));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b)), vB = _mm_set1_epi8(static_cast<char>(B));
    while (limit - p >= 16 && static_cast<size_t>(end - p) >= reach) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + anchors.first));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + anchors.second));
        const __m128i mx = _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vA));
        const __m128i my = _mm_or_si128(_mm_cmpeq_epi8(y, vb), _mm_cmpeq_epi8(y, vB));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(mx, my)));
        while (mask) {
            const char* candidate = p + __builtin_ctz(mask);
            if (Verify(candidate, needle, fold)) return candidate;
            mask &= mask - 1;
        }
        p += 16;
    }
    for (; p < limit; ++p) {
        const unsigned char x = static_cast<unsigned char>(p[anchors.first]);
        if ((x == a || x == A) && Verify(p, needle, fold)) return p;
    }
    return nullptr;
}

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
