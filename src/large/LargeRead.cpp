/*
 * Opens a file with retries, reads byte ranges at explicit offsets, and interprets the bytes
 * through a Format that gives unit size, byte order and code page. LF, CR and the pair CRLF are
 * line breaks, the pair counting once; the counters choose a vector routine by CPU and finish
 * tails unit by unit. Decoding produces UTF-16, and the unit-counting functions walk the same
 * characters without building the text. NextLineStart searches the file itself, while
 * LargeFile::Chunk splits bytes already loaded and returns the offset where the next call must go
 * on.
 */
#include "large/LargeRead.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/ByteSearch.h"
#include "large/Gb18030.h"

namespace large {
namespace {

constexpr uint32_t kLf = 10;
constexpr uint32_t kCr = 13;
constexpr wchar_t kReplacement = 0xFFFD;

void SleepPause(DWORD ms) { Sleep(ms); }

// The unit is put together from single bytes, so p needs no alignment, but Unit bytes must be
// readable there.
template <int Unit, bool BigEndian>
inline uint32_t Load(const uint8_t* p) {
    if constexpr (Unit == 1) {
        return p[0];
    } else if constexpr (Unit == 2) {
        return BigEndian ? (uint32_t{p[0]} << 8 | p[1]) : (uint32_t{p[1]} << 8 | p[0]);
    } else {
        return BigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                         : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
}

// ---- Finding and counting breaks ----
// The vector counters take a mask of the LF units and one of the CR units of a step, drop every CR
// whose next unit is LF (the LF mask moved down one unit, its top bit from the unit after the step),
// and add the population count of both. The width of a unit is fixed per function.

template <int Unit, bool BigEndian>
uint64_t CountPlain(const uint8_t* p, uint64_t length, uint32_t next) {
    // The division drops an incomplete last unit: 7 bytes of UTF-16 give 3 units.
    const uint64_t units = length / Unit;
    uint64_t count = 0;
    for (uint64_t k = 0; k < units; ++k) {
        const uint32_t u = Load<Unit, BigEndian>(p + k * Unit);
        if (u == kLf) {
            ++count;
        } else if (u == kCr) {
            // A CR followed by LF is left to the LF, so the pair counts once. For the last unit,
            // next stands for the unit behind the range, which lets counts of adjacent ranges be
            // added: a range ending in CR with next = LF gives 0 for it, and the range starting
            // with that LF gives 1.
            const uint32_t after = k + 1 < units ? Load<Unit, BigEndian>(p + (k + 1) * Unit) : next;
            if (after != kLf) ++count;
        }
    }
    return count;
}

template <int Unit, bool BigEndian>
uint64_t FindPlain(const uint8_t* p, uint64_t length) {
    // An incomplete last unit is not compared, yet the result without a break is the full length,
    // so callers can test for a result equal to length.
    const uint64_t whole = length - length % Unit;
    for (uint64_t i = 0; i < whole; i += Unit) {
        const uint32_t u = Load<Unit, BigEndian>(p + i);
        if (u == kLf || u == kCr) return i;
    }
    return length;
}

// Population count without the instruction.
struct BitCount {
    static inline uint32_t Of(uint32_t v) {
        // Bits are summed in pairs, then in nibbles, then in bytes, and the multiplication adds
        // the four byte sums into the top byte. For 0xFFFFFFFF each byte holds 8 and the top byte
        // becomes 32.
        v = v - ((v >> 1) & 0x55555555u);
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    }
};
// The instruction itself, once inlined into a function compiled for it.
struct PopcntInstruction {
    static inline __attribute__((always_inline)) uint32_t Of(uint32_t v) { return static_cast<uint32_t>(__builtin_popcount(v)); }
};

// Bytes, 16 at a time.
template <typename Pop>
inline __attribute__((always_inline)) uint64_t CountBytesSse2(const uint8_t* p, uint64_t length, uint32_t next) {
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    uint64_t count = 0;
    uint64_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const uint32_t lfs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        uint32_t crs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if (crs) {
            // With a CR at bit 3 and an LF at bit 4, lfs >> 1 has bit 3 set and clears that CR. A
            // CR at bit 15 has its neighbour outside the step, so that byte is fetched, or next is
            // used at the end of the range.
            const uint32_t after = i + 16 < length ? p[i + 16] : next;
            crs &= ~((lfs >> 1) | (static_cast<uint32_t>(after == kLf) << 15));
        }
        // Each mask fills at most 16 bits, so both fit in one word and a single population count
        // covers them.
        count += Pop::Of(lfs | crs << 16);
    }
    // When length is a multiple of 16 the tail is empty, and the last step has already made use of
    // next.
    return count + CountPlain<1, false>(p + i, length - i, next);
}

// UTF-16 units, 8 at a time: each matching unit sets two mask bits, of which the even one is kept.
template <bool BigEndian, typename Pop>
inline __attribute__((always_inline)) uint64_t CountUtf16Sse2(const uint8_t* p, uint64_t length, uint32_t next) {
    // The lanes are read as little-endian numbers, so a big-endian LF, bytes 00 0A, appears as
    // 0x0A00. Shifting the constants avoids swapping the data.
    const __m128i lf = _mm_set1_epi16(static_cast<short>(BigEndian ? kLf << 8 : kLf));
    const __m128i cr = _mm_set1_epi16(static_cast<short>(BigEndian ? kCr << 8 : kCr));
    const uint64_t whole = length - length % 2;
    uint64_t count = 0;
    uint64_t i = 0;
    for (; i + 16 <= whole; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const uint32_t lfs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf))) & 0x5555u;
        uint32_t crs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, cr))) & 0x5555u;
        if (crs) {
            const uint32_t after = i + 16 < whole ? Load<2, BigEndian>(p + i + 16) : next;
            // A unit spans two mask bits here, so the following LF is two bits up and the eighth
            // unit of the step sits at bit 14.
            crs &= ~((lfs >> 2) | (static_cast<uint32_t>(after == kLf) << 14));
        }
        count += Pop::Of(lfs | crs << 16);
    }
    return count + CountPlain<2, BigEndian>(p + i, whole - i, next);
}

uint64_t CountBytesSse2Plain(const uint8_t* p, uint64_t n, uint32_t next) { return CountBytesSse2<BitCount>(p, n, next); }
__attribute__((target("popcnt"))) uint64_t CountBytesSse2Popcnt(const uint8_t* p, uint64_t n, uint32_t next) {
    return CountBytesSse2<PopcntInstruction>(p, n, next);
}
template <bool BigEndian>
uint64_t CountUtf16Sse2Plain(const uint8_t* p, uint64_t n, uint32_t next) {
    return CountUtf16Sse2<BigEndian, BitCount>(p, n, next);
}
template <bool BigEndian>
__attribute__((target("popcnt"))) uint64_t CountUtf16Sse2Popcnt(const uint8_t* p, uint64_t n, uint32_t next) {
    return CountUtf16Sse2<BigEndian, PopcntInstruction>(p, n, next);
}

// Bytes, 64 at a time in two 32-byte vectors, one population count per step while no CR is met.
__attribute__((target("avx2,popcnt"))) uint64_t CountBytesAvx2(const uint8_t* p, uint64_t length, uint32_t next) {
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
    uint64_t count = 0;
    uint64_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const uint64_t lfs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf))) |
                             uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)))} << 32;
        const __m256i crA = _mm256_cmpeq_epi8(a, cr);
        const __m256i crB = _mm256_cmpeq_epi8(b, cr);
        // Text without CR skips this block, as testz reports that the combined compare result is
        // zero.
        if (!_mm256_testz_si256(_mm256_or_si256(crA, crB), _mm256_or_si256(crA, crB))) {
            uint64_t crs = static_cast<uint32_t>(_mm256_movemask_epi8(crA)) |
                           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(crB))} << 32;
            const uint32_t after = i + 64 < length ? p[i + 64] : next;
            // Bit 63 is the last byte of the step. If the byte behind it is LF, the CR is dropped
            // here and the LF is counted by the next step, the tail or the caller's next range.
            crs &= ~((lfs >> 1) | (uint64_t{after == kLf} << 63));
            count += static_cast<uint64_t>(__builtin_popcountll(crs));
        }
        count += static_cast<uint64_t>(__builtin_popcountll(lfs));
    }
    return count + CountBytesSse2<PopcntInstruction>(p + i, length - i, next);
}

Vectors Detect() {
    __builtin_cpu_init();
    // The order runs from the widest set down. The AVX2 counter also executes popcnt, so both
    // features are required.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return Vectors::Avx2;
    if (__builtin_cpu_supports("popcnt")) return Vectors::Sse2Popcnt;
    return Vectors::Sse2;
}

// ---- Decoding ----

bool IsUtf16(uint32_t cp) { return cp == kCpUtf16Le || cp == kCpUtf16Be; }
bool IsUtf32(uint32_t cp) { return cp == kCpUtf32Le || cp == kCpUtf32Be; }

// Lead bytes of a double-byte code page, asked of the system once per thread and code page.
const bool* LeadBytes(uint32_t codePage) {
    // The table belongs to the calling thread and needs no lock, but a later call on that thread
    // with another code page overwrites it, so the returned pointer must not be kept across such a
    // call.
    thread_local uint32_t cached = 0;
    thread_local bool leads[256];
    if (cached != codePage) {
        for (int b = 0; b < 256; ++b) leads[b] = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)) != FALSE;
        cached = codePage;
    }
    return leads;
}

// Bytes of the character at p in a code page walked by characters.
inline uint64_t CharBytes(uint32_t codePage, const bool* leads, const uint8_t* p, uint64_t available) {
    if (codePage == gb18030::kCodePage) return static_cast<uint64_t>(gb18030::CharLength(p, available));
    // A lead byte with nothing after it counts as a character of one byte, which keeps a walk
    // inside the available bytes.
    return leads[p[0]] && available >= 2 ? 2 : 1;
}

// Walks the characters of a multi-byte code page; step(bytes of the character) returns false to stop.
// Returns the bytes walked.
template <typename Step>
uint64_t WalkChars(uint32_t codePage, const uint8_t* p, uint64_t length, Step step) {
    // GB18030 characters are measured by their own function, so leads stays null and CharBytes
    // does not read it for that code page.
    const bool* leads = codePage == gb18030::kCodePage ? nullptr : LeadBytes(codePage);
    uint64_t i = 0;
    while (i < length) {
        const uint64_t n = CharBytes(codePage, leads, p + i, length - i);
        // The step sees a character before it is added, so a refused character is not part of the
        // returned length.
        if (!step(p + i, n)) break;
        i += n;
    }
    return i;
}

bool SystemToWide(uint32_t codePage, const void* bytes, uint64_t length, std::wstring& out) {
    out.clear();
    // The system call takes an int length, so longer input is refused. Empty input also returns
    // false, and out is already cleared by then.
    if (length == 0 || length > INT_MAX) return false;
    if (codePage == gb18030::kCodePage) return gb18030::ToWide(static_cast<const char*>(bytes), length, out);
    const int n = MultiByteToWideChar(codePage, 0, static_cast<const char*>(bytes), static_cast<int>(length), nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(codePage, 0, static_cast<const char*>(bytes), static_cast<int>(length), out.data(), n);
    return true;
}

// Code-page units of a run of characters, with the converter, in runs of up to 4 KiB.
uint64_t BytesForUnitsByConverter(uint32_t codePage, const uint8_t* p, uint64_t length, uint64_t n) {
    constexpr uint64_t kRun = 4096;
    uint64_t used = 0;
    uint64_t units = 0;
    while (used < length && units < n) {
        // A run of whole characters; when the whole run stays below n it is taken at once.
        uint64_t run = 0;
        WalkChars(codePage, p + used, length - used, [&](const uint8_t*, uint64_t bytes) {
            // The test for run > 0 lets the first character in whatever its length, so a run is
            // not empty and the outer loop moves forward.
            if (run > 0 && run + bytes > kRun) return false;
            run += bytes;
            return true;
        });
        const uint64_t runUnits = gb18030::WideLength(reinterpret_cast<const char*>(p + used), run);
        // For n = 5000 in ASCII text, the first run of 4096 bytes gives 4096 units and is taken
        // whole. A second full run would reach 8192, so it is walked by character and stops after
        // 904 more.
        if (units + runUnits < n) {
            units += runUnits;
            used += run;
            continue;
        }
        // n is reached inside the run: one character at a time.
        used += WalkChars(codePage, p + used, run, [&](const uint8_t* c, uint64_t bytes) {
            // The check comes before a character is added, so one that yields two units is taken
            // whole even if only one was still wanted.
            if (units >= n) return false;
            units += gb18030::WideLength(reinterpret_cast<const char*>(c), bytes);
            return true;
        });
        break;
    }
    return used;
}

}  // namespace

// Both retry loops wait through this pointer. It is a plain global without synchronisation, so set
// it while no other thread may be retrying.
PauseFunction retryPause = SleepPause;

// Sharing read, write and delete lets other programs go on changing, renaming or deleting the file
// during a scan. The result is INVALID_HANDLE_VALUE when the retries run out or stop is set;
// otherwise the caller owns the handle and must close it.
HANDLE OpenForScan(const std::wstring& path, const std::atomic<bool>& stop) {
    auto open = [&] {
        return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    };
    HANDLE file = open();
    for (int retry = 0; file == INVALID_HANDLE_VALUE && retry < kOpenRetries && !stop; ++retry) {
        retryPause(kOpenRetryMs);
        file = open();
    }
    return file;
}

// At least format.unit bytes must be readable. A unit other than 2 or 4 is read as a single byte.
uint32_t ReadUnit(const Format& format, const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    switch (format.unit) {
    case 2: return format.bigEndian ? Load<2, true>(p) : Load<2, false>(p);
    case 4: return format.bigEndian ? Load<4, true>(p) : Load<4, false>(p);
    default: return p[0];
    }
}

uint64_t ReadAt(HANDLE file, uint64_t offset, void* buffer, uint64_t length) {
    uint64_t done = 0;
    while (done < length) {
        // ReadFile takes a 32-bit count, so a long range is read in several calls of at most
        // kMaxReadCall bytes.
        const DWORD ask = static_cast<DWORD>(std::min(length - done, kMaxReadCall));
        // The offset travels with the call, split into two 32-bit halves, so the result does not
        // depend on where the handle's file pointer stands.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        // An error and the end of the file both end the loop, and the caller can tell neither from
        // the other: it sees a count below length.
        if (!ReadFile(file, static_cast<char*>(buffer) + done, ask, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

uint64_t ReadAtRetry(HANDLE file, uint64_t offset, void* buffer, uint64_t length, const std::atomic<bool>* stop) {
    uint64_t got = ReadAt(file, offset, buffer, length);
    // A retry reads the whole range again from offset rather than continuing, so the buffer and
    // the count returned come from the last attempt. A range reaching past the end of the file
    // stays short and uses up the retries.
    for (int retry = 0; retry < kReadRetries && got < length; ++retry) {
        if (stop && stop->load()) break;
        retryPause(kReadRetryMs);
        // The flag is tested again because it may have been set during the pause.
        if (stop && stop->load()) break;
        got = ReadAt(file, offset, buffer, length);
    }
    return got;
}

// The result is a byte offset from the start of bytes, not a unit index. For a CRLF pair it is the
// offset of the CR.
uint64_t FindBreak(const void* bytes, uint64_t length, const Format& format) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (format.unit == 2) return format.bigEndian ? FindPlain<2, true>(p, length) : FindPlain<2, false>(p, length);
    if (format.unit == 4) return format.bigEndian ? FindPlain<4, true>(p, length) : FindPlain<4, false>(p, length);
    const char* first = reinterpret_cast<const char*>(p);
    return static_cast<uint64_t>(bytesearch::FindLineEnd(first, first + length) - first);
}

Vectors BestVectors() {
    // A local static is initialised once even with several threads calling, so the CPU is queried
    // a single time.
    static const Vectors best = Detect();
    return best;
}

uint64_t CountBreaks(const void* bytes, uint64_t length, const Format& format, uint32_t next) {
    return CountBreaksWith(BestVectors(), bytes, length, format, next);
}

// The CPU must support the set passed in, as it is not checked here. Units of four bytes ignore
// the choice and are counted one by one.
uint64_t CountBreaksWith(Vectors vectors, const void* bytes, uint64_t length, const Format& format, uint32_t next) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (format.unit == 4)
        return format.bigEndian ? CountPlain<4, true>(p, length, next) : CountPlain<4, false>(p, length, next);
    if (format.unit == 2) {
        const bool be = format.bigEndian;
        switch (vectors) {
        case Vectors::Plain: return be ? CountPlain<2, true>(p, length, next) : CountPlain<2, false>(p, length, next);
        case Vectors::Sse2: return be ? CountUtf16Sse2Plain<true>(p, length, next) : CountUtf16Sse2Plain<false>(p, length, next);
        // Avx2 also arrives here: there is no 32-byte routine for UTF-16, and a CPU reported as
        // Avx2 has popcnt.
        default: return be ? CountUtf16Sse2Popcnt<true>(p, length, next) : CountUtf16Sse2Popcnt<false>(p, length, next);
        }
    }
    switch (vectors) {
    case Vectors::Plain: return CountPlain<1, false>(p, length, next);
    case Vectors::Sse2: return CountBytesSse2Plain(p, length, next);
    case Vectors::Sse2Popcnt: return CountBytesSse2Popcnt(p, length, next);
    case Vectors::Avx2: return CountBytesAvx2(p, length, next);
    }
    return 0;
}

namespace {

// The validator uses no population count, so AVX2 alone is enough here, whereas Vectors::Avx2 also
// demands popcnt.
bool HasAvx2Utf8() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// The bytes n places before each of the 32 bytes of in, those before in coming from prev.
template <int N>
__attribute__((target("avx2"))) inline __m256i Before(__m256i in, __m256i prev) {
    // alignr shifts within 128-bit halves. The permute therefore supplies, for each half of in,
    // the 16 bytes that precede it: the upper half of prev, then the lower half of in.
    return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(prev, in, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i HighNibbles(__m256i x) {
    // There is no shift for single bytes, so the 16-bit shift drags in bits of the neighbouring
    // byte and the mask removes them.
    return _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
}

// How far UTF-8 is valid from p on, 32 bytes a step (Keiser and Lemire's table lookups: each byte with the
// one before it classifies every ill-formed pair, and the bytes two and three before tell where a
// continuation is due): the start of the character in which the first step with a fault begins, or of
// the one at which the steps stopped short of the end; all bytes before it are whole characters.
__attribute__((target("avx2"))) uint64_t ValidPrefixAvx2(const uint8_t* p, uint64_t n) {
    // Each bit names a kind of fault, and a pair is faulty when one bit survives in all three
    // lookups: high and low nibble of the first byte, high nibble of the second. For E0 80 the
    // rows share just kOverlong3, for ED A0 just kSurrogate.
    constexpr int8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                     kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6;
    // This bit marks two continuation bytes in a row, which is right or wrong depending on the
    // lead before them. It is settled later against due.
    constexpr int8_t kTwoConts = static_cast<int8_t>(1 << 7);
    constexpr int8_t kCarry = kTooShort | kTooLong | kTwoConts;
    const __m256i firstHigh = _mm256_setr_epi8(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts,
        kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
        kTooShort | kTooLarge | kTooLarge1000 | kOverlong4, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
        kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    constexpr int8_t kL = kCarry | kTooLarge | kTooLarge1000;
    const __m256i firstLow = _mm256_setr_epi8(
        kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kL, kL,
        kL, kL, kL, kL, kL, kL, kL | kSurrogate, kL, kL, kCarry | kOverlong3 | kOverlong2 | kOverlong4,
        kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kL, kL, kL, kL, kL, kL, kL, kL, kL | kSurrogate, kL, kL);
    constexpr int8_t kC = kTooLong | kOverlong2 | kTwoConts;
    const __m256i secondHigh = _mm256_setr_epi8(
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kC | kOverlong3 | kTooLarge1000 | kOverlong4, kC | kOverlong3 | kTooLarge, kC | kSurrogate | kTooLarge,
        kC | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kC | kOverlong3 | kTooLarge1000 | kOverlong4,
        kC | kOverlong3 | kTooLarge, kC | kSurrogate | kTooLarge, kC | kSurrogate | kTooLarge, kTooShort, kTooShort,
        kTooShort, kTooShort);
    // A lead in one of the last three bytes of a step that needs more bytes than are left in it.
    const __m256i lastAllowed = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<int8_t>(0xEF),
                                                 static_cast<int8_t>(0xDF), static_cast<int8_t>(0xBF));
    const __m256i low = _mm256_set1_epi8(0x0F);
    __m256i prev = _mm256_setzero_si256(), pending = _mm256_setzero_si256();
    uint64_t b = 0;
    // The strict comparison leaves between 1 and 32 bytes unchecked, so the caller's scalar walk
    // decides about the end of the input.
    for (; b + 32 < n; b += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + b));
        // In an all-ASCII step the one possible fault is a character left open by the step before.
        // Other steps replace this value, since their lookups reach back into prev.
        __m256i fault = pending;
        if (_mm256_movemask_epi8(in) != 0) {
            const __m256i prev1 = Before<1>(in, prev);
            const __m256i pairs = _mm256_and_si256(
                _mm256_and_si256(_mm256_shuffle_epi8(firstHigh, HighNibbles(prev1)),
                                 _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, low))),
                _mm256_shuffle_epi8(secondHigh, HighNibbles(in)));
            // The saturating subtraction sets bit 7 exactly for bytes from 0xE0 up: 0xE0 - 0x60 =
            // 0x80, while 0xDF gives 0x7F. The next line does the same from 0xF0 up.
            const __m256i third = _mm256_subs_epu8(Before<2>(in, prev), _mm256_set1_epi8(static_cast<int8_t>(0xE0 - 0x80)));
            const __m256i fourth = _mm256_subs_epu8(Before<3>(in, prev), _mm256_set1_epi8(static_cast<int8_t>(0xF0 - 0x80)));
            const __m256i due = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<int8_t>(0x80)));
            // Bit 7 must be set in both or in neither. In E2 82 AC the byte AC has E2 two places
            // before it, so a continuation is due, and the pair 82 AC reports two continuations;
            // the two cancel. Other bits in pairs pass through as faults.
            fault = _mm256_xor_si256(due, pairs);
            // The result is nonzero where the last byte is at least 0xC0, the one before at least
            // 0xE0, or the third from the end at least 0xF0: leads whose characters run into the
            // next step.
            pending = _mm256_subs_epu8(in, lastAllowed);
        } else {
            pending = _mm256_setzero_si256();
        }
        if (!_mm256_testz_si256(fault, fault)) break;
        prev = in;
    }
    // Back to the lead of a character that may run into b (or be cut short before it).
    for (uint64_t k = 1; k <= 3 && k <= b; ++k)
        if (p[b - k] >= 0xC0) return b - k;
    // None of the bytes looked at is a lead. A four-byte character led at b - 4 is complete at b,
    // so b itself starts a character.
    return b;
}

}  // namespace

// Returns the offset of the first ill-formed character, or length when there is none. A character
// cut off by the end counts as ill-formed, so for a partial buffer the result may be the start of
// that last character.
uint64_t FindInvalidUtf8(const void* bytes, uint64_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    const bool avx2 = HasAvx2Utf8();
    uint64_t i = 0;
    while (i < length) {
        if (avx2 && length - i > 64) i += ValidPrefixAvx2(p + i, length - i);
        // A character at a time over the fault the steps found, or up to the end: runs of ASCII sixteen bytes
        // at a time.
        const uint64_t until = avx2 ? std::min(length, i + 64) : length;
        // When the vector steps stop at a fault, i is at most 3 bytes before the faulty step. The
        // 64 bytes walked here cover 3 + 32 = 35, so the fault is met before the vector code is
        // entered again.
        while (i < until) {
            while (until - i >= 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(x));
                if (high) {
                    i += static_cast<uint64_t>(__builtin_ctz(high));
                    break;
                }
                i += 16;
            }
            if (i >= until) break;
            if (p[i] < 0x80) {
                ++i;
                continue;
            }
            uint32_t c;
            // The decoder gets everything up to length, not up to until, or a character crossing
            // until would look cut off.
            const uint64_t used = DecodeUtf8(p + i, length - i, c);
            // The byte is at least 0x80 here, and well-formed characters of that kind use two
            // bytes or more, so 1 means a fault.
            if (used == 1) return i;
            i += used;
        }
    }
    return length;
}

// Needs at least one available byte. Ill-formed or cut-off input gives the replacement character
// and uses one byte, so a caller's loop moves on and tries again at the next byte.
uint64_t DecodeUtf8(const void* bytes, uint64_t available, uint32_t& codePoint) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t b = p[0];
    codePoint = kReplacement;
    if (b < 0x80) {
        codePoint = b;
        return 1;
    }
    uint64_t need;
    uint32_t value;
    // C0 and C1 could only start overlong forms, and leads from F5 up would exceed 0x10FFFF, so
    // they fall through to the single-byte fault.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        value = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        value = b & 0x07;
    } else {
        return 1;
    }
    if (available < need) return 1;
    for (uint64_t k = 1; k < need; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 1;
        // Each continuation adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = value << 6 | (p[k] & 0x3F);
    }
    // The lead ranges still admit overlong forms such as E0 80 80, surrogates and values past the
    // last code point, so the finished value is checked.
    if (need == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) return 1;
    if (need == 4 && (value < 0x10000 || value > 0x10FFFF)) return 1;
    codePoint = value;
    return need;
}

void DecodeToWide(const void* bytes, uint64_t length, const Format& format, std::wstring& out) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t cp = format.codePage;
    out.clear();
    if (IsUtf16(cp)) {
        // An odd last byte is dropped.
        out.resize(length / 2);
        if (cp == kCpUtf16Le) {
            memcpy(out.data(), p, out.size() * 2);
        } else {
            for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<wchar_t>(Load<2, true>(p + 2 * k));
        }
    } else if (IsUtf32(cp)) {
        out.reserve(length / 4);
        for (uint64_t i = 0; i + 4 <= length; i += 4) {
            const uint32_t v = cp == kCpUtf32Be ? Load<4, true>(p + i) : Load<4, false>(p + i);
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                out += kReplacement;
            } else if (v >= 0x10000) {
                // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its
                // lower ten, 0x200, give DE00.
                out += static_cast<wchar_t>(0xD800 + ((v - 0x10000) >> 10));
                out += static_cast<wchar_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
            } else {
                out += static_cast<wchar_t>(v);
            }
        }
    } else if (cp == kCpLatin1) {
        out.resize(length);
        for (uint64_t i = 0; i < length; ++i) out[i] = p[i];
    } else if (cp == kCpUtf8) {
        out.resize(length);  // never more units than bytes
        size_t n = 0;
        for (uint64_t i = 0; i < length;) {
            if (p[i] < 0x80) {
                out[n++] = p[i++];
                continue;
            }
            uint32_t c;
            i += DecodeUtf8(p + i, length - i, c);
            if (c >= 0x10000) {
                out[n++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
                out[n++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out[n++] = static_cast<wchar_t>(c);
            }
        }
        // The buffer was sized for one unit per byte, and longer characters leave part of it
        // unused.
        out.resize(n);
    } else {
        // The return value can be ignored because a refused conversion leaves out empty.
        SystemToWide(cp, p, length, out);
    }
}

void AppendAsUtf8(std::string& out, const void* bytes, uint64_t length, const Format& format) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (format.codePage == kCpUtf8) {
        // UTF-8 input is appended as it stands, so ill-formed bytes are not replaced on this path.
        out.append(reinterpret_cast<const char*>(p), length);
        return;
    }
    if (format.codePage == kCpLatin1) {
        for (uint64_t i = 0; i < length; ++i) {
            const uint8_t b = p[i];
            if (b < 0x80) {
                out += static_cast<char>(b);
            } else {
                // A Latin-1 byte is its own code point, so two bytes suffice: 0xE9 becomes C3 A9.
                out += static_cast<char>(0xC0 | b >> 6);
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        return;
    }
    std::wstring wide;
    DecodeToWide(p, length, format, wide);
    // Text that decodes to nothing, or to more units than the system call can take, leaves out
    // unchanged.
    if (wide.empty() || wide.size() > INT_MAX) return;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    const size_t old = out.size();
    out.resize(old + static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data() + old, n, nullptr, nullptr);
}

uint64_t UnitsInBytes(const void* bytes, uint64_t length, const Format& format) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t cp = format.codePage;
    if (IsUtf16(cp)) return length / 2;
    uint64_t units = 0;
    if (IsUtf32(cp)) {
        for (uint64_t i = 0; i + 4 <= length; i += 4) {
            const uint32_t v = cp == kCpUtf32Be ? Load<4, true>(p + i) : Load<4, false>(p + i);
            // Values past 0x10FFFF count as one unit, matching the single replacement character
            // DecodeToWide writes for them.
            units += v >= 0x10000 && v <= 0x10FFFF ? 2 : 1;
        }
        return units;
    }
    if (cp == kCpUtf8) {
        for (uint64_t i = 0; i < length;) {
            if (p[i] < 0x80) {
                ++i;
                ++units;
                continue;
            }
            uint32_t c;
            i += DecodeUtf8(p + i, length - i, c);
            units += c > 0xFFFF ? 2 : 1;
        }
        return units;
    }
    // GB18030's four-byte characters decode to one or two units: the converter counts them.
    if (cp == gb18030::kCodePage) return gb18030::WideLength(reinterpret_cast<const char*>(p), length);
    if (format.multiByte) {
        // A character counts as one unit here whether it has one byte or two.
        WalkChars(cp, p, length, [&](const uint8_t*, uint64_t) {
            ++units;
            return true;
        });
        return units;
    }
    return length;
}

// Returns the length of the prefix that holds n units, or what there is if the bytes run out.
// Except in UTF-16, a character is not split: where n falls between the two units of a pair, the
// whole character is included.
uint64_t BytesForUnits(const void* bytes, uint64_t length, const Format& format, uint64_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t cp = format.codePage;
    // UTF-16 is cut by plain arithmetic, so the result may fall between the halves of a surrogate
    // pair.
    if (IsUtf16(cp)) return std::min(n * 2, length);
    uint64_t units = 0;
    uint64_t i = 0;
    if (IsUtf32(cp)) {
        for (; units < n && i + 4 <= length; i += 4) {
            const uint32_t v = cp == kCpUtf32Be ? Load<4, true>(p + i) : Load<4, false>(p + i);
            units += v >= 0x10000 && v <= 0x10FFFF ? 2 : 1;
        }
        return i;
    }
    if (cp == kCpUtf8) {
        while (units < n && i < length) {
            uint32_t c;
            i += DecodeUtf8(p + i, length - i, c);
            units += c > 0xFFFF ? 2 : 1;
        }
        return i;
    }
    if (cp == gb18030::kCodePage) return BytesForUnitsByConverter(cp, p, length, n);
    if (format.multiByte) {
        // The test uses the count before the increment, so n characters are accepted and the next
        // one ends the walk; n = 0 gives 0.
        return WalkChars(cp, p, length, [&](const uint8_t*, uint64_t) { return units++ < n; });
    }
    return std::min(n, length);
}

uint64_t EncodedLength(std::string_view utf8, const Format& format) {
    const uint32_t cp = format.codePage;
    if (cp == kCpUtf8) return utf8.size();
    // Past this point 0 stands for empty input as well as for input too long to convert.
    if (utf8.empty() || utf8.size() > INT_MAX) return 0;
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    if (wide.empty()) return 0;
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    if (IsUtf16(cp)) return wide.size() * 2;
    if (IsUtf32(cp)) {
        // Low surrogates are left out, so a pair counts once through its high half and takes four
        // bytes.
        return 4 * static_cast<uint64_t>(std::count_if(wide.begin(), wide.end(), [](wchar_t c) { return c < 0xDC00 || c > 0xDFFF; }));
    }
    if (cp == gb18030::kCodePage) {
        std::string encoded;
        gb18030::FromWide(wide, encoded);
        return encoded.size();
    }
    if (format.multiByte) {
        const int n = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        return n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    // In the remaining code pages a unit takes one byte.
    return wide.size();
}

// Returns the position just behind the first break at or after from, which may equal end, or
// kNoLineStart. The caller must pass from on a unit boundary. shortRead is set to true on a short
// read but is not reset here.
uint64_t NextLineStart(HANDLE file, const Format& format, uint64_t end, uint64_t from, std::string& buffer,
                       const std::atomic<bool>* stop, bool* shortRead) {
    const uint64_t unit = format.unit;
    // Most breaks are near: the reads grow from 4 KiB to kLineReadBytes, so that finding one costs a small
    // read (and buffer) rather than a large one.
    uint64_t step = std::min<uint64_t>(4096, kLineReadBytes);
    while (from + unit <= end) {
        const uint64_t want = std::min(end - from, step);
        step = std::min(step * 16, kLineReadBytes);
        buffer.resize(want);
        uint64_t got = stop ? ReadAtRetry(file, from, buffer.data(), want, stop) : ReadAt(file, from, buffer.data(), want);
        // With shortRead given, incomplete data ends the search, so the caller can tell a failed
        // read from a range without a break. Without it, the search uses the bytes it got.
        if (got < want && shortRead) {
            *shortRead = true;
            return kNoLineStart;
        }
        if (got < unit) return kNoLineStart;
        // A short read may end inside a unit. Cutting it back keeps from on a unit boundary for
        // the next round.
        got -= got % unit;
        const uint64_t i = FindBreak(buffer.data(), got, format);
        if (i == got) {
            from += got;
            continue;
        }
        uint64_t result = from + i + unit;
        if (ReadUnit(format, buffer.data() + i) == kCr) {
            uint32_t after = kNoUnit;
            // The LF of a pair may lie behind the buffer, in which case one more unit is read. If
            // that would pass end or the read fails, after stays kNoUnit.
            if (i + 2 * unit <= got) {
                after = ReadUnit(format, buffer.data() + i + unit);
            } else if (result + unit <= end) {
                char one[4];
                if (ReadAt(file, result, one, unit) == unit) after = ReadUnit(format, one);
            }
            if (after == kLf) result += unit;
        }
        return result;
    }
    return kNoLineStart;
}

}  // namespace large

// ---- LargeFile::Chunk ----

using large::ReadUnit;

bool LargeFile::Chunk::IsLineStart(uint64_t pos) const {
    const uint64_t unit = format.unit;
    const uint64_t end = start + bytes.size();
    if (pos <= format.dataStart) return true;
    // The unit before pos has to be in the chunk to be judged. Positions without it get false,
    // even if a line does start there.
    if (pos < start + unit || pos > end) return false;
    const uint32_t before = ReadUnit(format, bytes.data() + (pos - unit - start));
    if (before == 10) return true;
    if (before != 13) return false;
    // Between CR and LF no line starts: with CR at 10 and LF at 11 in single-byte text, 11 gives
    // false and 12 gives true. If the unit at pos is not loaded, the CR is taken as a break of its
    // own.
    return !(pos + unit <= end && ReadUnit(format, bytes.data() + (pos - start)) == 10);
}

// Moves pos forward to a character start, but not past limit. known must be a character start at
// or before pos; it is used for the multi-byte code pages.
uint64_t LargeFile::Chunk::CharStart(uint64_t pos, uint64_t limit, uint64_t known) const {
    if (pos >= limit) return limit;
    const uint64_t end = start + bytes.size();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint32_t cp = format.codePage;
    if (cp == kCpUtf8) {
        // A character has at most three continuation bytes, so three steps suffice, and a longer
        // run of stray ones does not carry pos further.
        for (int k = 0; k < 3 && pos >= start && pos < end && (p[pos - start] & 0xC0) == 0x80; ++k) ++pos;
    } else if (format.unit == 2) {
        if (pos >= start && pos + 2 <= end) {
            const uint32_t u = ReadUnit(format, p + (pos - start));
            // A low surrogate is the second half of a pair, so the next unit is the first possible
            // start.
            if (u >= 0xDC00 && u <= 0xDFFF) pos += 2;
        }
    } else if ((format.multiByte || cp == gb18030::kCodePage) && known >= start && known < end && known <= pos) {
        const bool* leads = cp == gb18030::kCodePage ? nullptr : large::LeadBytes(cp);
        // In these code pages a second byte can have the value of a lead byte, so the bytes at pos
        // do not show where a character begins. The walk from a known start does.
        uint64_t at = known;
        while (at < pos && at < end) at += large::CharBytes(cp, leads, p + (at - start), end - at);
        pos = at;
    }
    return std::min(pos, limit);
}

uint64_t LargeFile::Chunk::SplitLines(uint64_t from, bool startsLine, uint64_t limit, uint64_t maxEntries,
                                      std::vector<Entry>& out) const {
    // Long lines are cut near multiples of this distance from dataStart. Tying cuts to file
    // offsets makes them independent of where a chunk begins, and keeps entry lengths far below 32
    // bits.
    constexpr uint64_t kGrid = 16384;
    const uint64_t unit = format.unit;
    const uint64_t base = format.dataStart;
    const uint64_t end = start + bytes.size();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The grid offsets at or after a position, and strictly after it.
    auto gridFrom = [&](uint64_t pos) { return pos <= base ? base : base + (pos - base + kGrid - 1) / kGrid * kGrid; };
    auto gridAfter = [&](uint64_t pos) { return pos < base ? base : base + ((pos - base) / kGrid + 1) * kGrid; };

    uint64_t c = from;
    // A piece that starts a line gets at least one full grid step: with base 0 and a line start at
    // 100, the first cut is sought at 32768, not 16384. When resuming at a cut, the next grid
    // offset is right, so startsLine must be false there.
    uint64_t d = startsLine ? gridFrom(c + kGrid) : gridAfter(c);
    uint64_t made = 0;
    // The entries added cover the bytes from from up to the returned offset without gaps. This
    // holds for each return below, so the caller can load more and resume at the result.
    if (maxEntries == 0) return c;
    for (;;) {
        const uint64_t g = c >= start && c < end ? c + large::FindBreak(p + (c - start), end - c, format) : end;
        while (d < g) {
            // Placing the cut may mean looking up to three bytes past d.
            if (end < fileSize && end - d < 4) return c;  // more bytes are needed to place the cut
            const uint64_t cut = CharStart(d, g, c);
            // The break comes before the next character start, so there is nothing left to cut off
            // and the line ends normally.
            if (cut >= g) break;
            if (cut > limit) return c;
            out.push_back({c, static_cast<uint32_t>(cut - c), true, false});
            if (++made >= maxEntries) return cut;
            d += kGrid;
            if (cut >= limit) return cut;
            c = cut;
        }
        if (g >= end) {
            // No break in the bytes at hand.
            if (end < fileSize) return c;
            // At the end of the file the rest forms an entry without a break. If nothing is left
            // after the last break, no empty entry is added.
            if (c < fileSize && fileSize <= limit) {
                out.push_back({c, static_cast<uint32_t>(fileSize - c), false, false});
                return fileSize;
            }
            return c;
        }
        uint64_t t = g + unit;
        if (ReadUnit(format, p + (g - start)) == 13) {
            if (t + unit <= end) {
                if (ReadUnit(format, p + (t - start)) == 10) t += unit;
            } else if (end < fileSize) {
                return c;  // the CR's next unit decides, and it is not loaded
            }
        }
        // An entry that would end past limit is not added, and c stays at its start.
        if (t > limit) return c;
        out.push_back({c, static_cast<uint32_t>(t - c), false, false});
        c = t;
        // A new line starts at t, so its first cut again lies at least one full grid step ahead.
        d = gridFrom(t + kGrid);
        if (++made >= maxEntries || c >= limit) break;
    }
    return c;
}
