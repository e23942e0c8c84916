/*
 * Converts between GB18030 bytes and UTF-16. When a probe shows that the system's own code page
 * works, the conversions go through Windows; otherwise they use tables built once from the
 * system's GBK table, patched where the two standards differ. Decode does the table work for both
 * ToWide and WideLength, so the length counted is the length written, and it relies on CharLength
 * to check the byte ranges before a table is indexed. If the tables cannot be built either, the
 * conversions report failure.
 */
#include "large/Gb18030.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace gb18030 {
namespace {

constexpr int kLeads = 126;   // lead bytes 0x81-0xFE
constexpr int kTrails = 190;  // trail bytes 0x40-0x7E and 0x80-0xFE
constexpr uint32_t kFourByteBmpCodes = 39420;  // 0x81308130 to 0x8431A439: the rest of the BMP, in order
// The four-byte codes under one lead byte: ten second bytes, 126 third bytes and ten fourth bytes,
// 12,600 in all.
constexpr uint32_t kFourByteLeadSpan = 10 * 126 * 10;
constexpr wchar_t kReplacement = 0xFFFD;

// The two-byte codes where GB18030 gives a character of its own and GBK a private-use one (or, for
// A2E3, none: GBK writes the euro sign as the single byte 0x80, which GB18030 does not have).
struct Difference {
    // Lead byte in the high half, trail byte in the low half.
    uint16_t code;
    uint16_t ch;
};
constexpr Difference kDifferences[] = {
    {0xA2E3, 0x20AC}, {0xA8BF, 0x01F9}, {0xA989, 0x303E}, {0xA98A, 0x2FF0}, {0xA98B, 0x2FF1}, {0xA98C, 0x2FF2},
    {0xA98D, 0x2FF3}, {0xA98E, 0x2FF4}, {0xA98F, 0x2FF5}, {0xA990, 0x2FF6}, {0xA991, 0x2FF7}, {0xA992, 0x2FF8},
    {0xA993, 0x2FF9}, {0xA994, 0x2FFA}, {0xA995, 0x2FFB}, {0xFE50, 0x2E81}, {0xFE54, 0x2E84}, {0xFE55, 0x3473},
    {0xFE56, 0x3447}, {0xFE57, 0x2E88}, {0xFE58, 0x2E8B}, {0xFE5A, 0x359E}, {0xFE5B, 0x361A}, {0xFE5C, 0x360E},
    {0xFE5D, 0x2E8C}, {0xFE5E, 0x2E97}, {0xFE5F, 0x396E}, {0xFE60, 0x3918}, {0xFE62, 0x39CF}, {0xFE63, 0x39DF},
    {0xFE64, 0x3A73}, {0xFE65, 0x39D0}, {0xFE68, 0x3B4E}, {0xFE69, 0x3C6E}, {0xFE6A, 0x3CE0}, {0xFE6B, 0x2EA7},
    {0xFE6E, 0x2EAA}, {0xFE6F, 0x4056}, {0xFE70, 0x415F}, {0xFE71, 0x2EAE}, {0xFE72, 0x4337}, {0xFE73, 0x2EB3},
    {0xFE74, 0x2EB6}, {0xFE75, 0x2EB7}, {0xFE77, 0x43B1}, {0xFE78, 0x43AC}, {0xFE79, 0x2EBB}, {0xFE7A, 0x43DD},
    {0xFE7B, 0x44D6}, {0xFE7C, 0x4661}, {0xFE7D, 0x464C}, {0xFE80, 0x4723}, {0xFE81, 0x4729}, {0xFE82, 0x477C},
    {0xFE83, 0x478D}, {0xFE84, 0x2ECA}, {0xFE85, 0x4947}, {0xFE86, 0x497A}, {0xFE87, 0x497D}, {0xFE88, 0x4982},
    {0xFE89, 0x4983}, {0xFE8A, 0x4985}, {0xFE8B, 0x4986}, {0xFE8C, 0x499F}, {0xFE8D, 0x499B}, {0xFE8E, 0x49B7},
    {0xFE8F, 0x49B6}, {0xFE92, 0x4CA3}, {0xFE93, 0x4C9F}, {0xFE94, 0x4CA0}, {0xFE95, 0x4CA1}, {0xFE96, 0x4C77},
    {0xFE97, 0x4CA2}, {0xFE98, 0x4D13}, {0xFE99, 0x4D14}, {0xFE9A, 0x4D15}, {0xFE9B, 0x4D16}, {0xFE9C, 0x4D17},
    {0xFE9D, 0x4D18}, {0xFE9E, 0x4D19}, {0xFE9F, 0x4DAE},
};

// Closes the gap at 0x7F, which is no trail byte: 0x7E gives 62 and 0x80 gives 63. The trail must
// already be known to be valid; TrailByte is the inverse.
int TrailIndex(unsigned trail) { return trail < 0x7F ? static_cast<int>(trail) - 0x40 : static_cast<int>(trail) - 0x41; }
unsigned TrailByte(int index) { return index < 0x3F ? 0x40 + index : 0x41 + index; }

// About 258,000 bytes, so it is made on the heap and not on the stack.
struct Tables {
    bool ok = false;
    uint16_t twoByte[kLeads * kTrails] = {};  // character of each two-byte code, 0 none
    // The index is the code's linear number as Decode computes it, and the rising order is what
    // lets FromWide search it by halves.
    uint16_t fourByte[kFourByteBmpCodes] = {};  // character of each four-byte BMP code, rising
    uint16_t codeOf[65536] = {};  // two-byte code of each character, 0 none
};

// The tables are made once: 126 conversions of the system's GBK table and a walk over the BMP.
const Tables* OwnTables() {
    // A static initialiser runs once even with several threads, and a failed build is kept as
    // well, so it is not tried again.
    static const std::unique_ptr<Tables> tables = [] {
        auto t = std::make_unique<Tables>();
        char bytes[kTrails * 2];
        wchar_t chars[kTrails];
        for (int lead = 0; lead < kLeads; ++lead) {
            for (int i = 0; i < kTrails; ++i) {
                bytes[2 * i] = static_cast<char>(0x81 + lead);
                bytes[2 * i + 1] = static_cast<char>(TrailByte(i));
            }
            // The strict flag and the exact count together demand one UTF-16 unit for each of the
            // 190 codes; anything else would shift the entries after it.
            if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, kTrails * 2, chars, kTrails) != kTrails)
                return t;  // not the GBK table this layer is built on
            std::copy(chars, chars + kTrails, t->twoByte + lead * kTrails);
        }
        // Must come before the loop below, which derives both `covered` and `codeOf` from the
        // patched table. 0xA8BF lands at 39 * 190 + 126 = 7536.
        for (const Difference& d : kDifferences) t->twoByte[((d.code >> 8) - 0x81) * kTrails + TrailIndex(d.code & 0xFF)] = d.ch;
        std::vector<bool> covered(65536, false);
        for (int i = 0; i < 0x80; ++i) covered[i] = true;
        for (int i = 0; i < kLeads * kTrails; ++i) {
            covered[t->twoByte[i]] = true;
            // Undoes the index: 7536 is row 39, column 126, which gives back 0xA8BF.
            t->codeOf[t->twoByte[i]] = static_cast<uint16_t>((0x81 + i / kTrails) << 8 | TrailByte(i % kTrails));
        }
        uint32_t n = 0;
        for (uint32_t ch = 0x80; ch <= 0xFFFF && n < kFourByteBmpCodes; ++ch) {
            // Characters with a one- or two-byte code take no four-byte number, and surrogates are
            // not characters; counting either would shift the numbers after it.
            if (covered[ch] || (ch >= 0xD800 && ch <= 0xDFFF)) continue;
            t->fourByte[n++] = static_cast<uint16_t>(ch);
        }
        // Falling short means the system's table covers other characters than expected, so the
        // numbering cannot be relied on.
        t->ok = n == kFourByteBmpCodes;
        return t;
    }();
    return tables->ok ? tables.get() : nullptr;
}

bool SystemHasIt() {
    static const bool has = [] {
        // Three units are expected: one for the first character and a surrogate pair for the
        // second.
        const char probe[] = "\x81\x30\x81\x30\x90\x30\x81\x30";  // U+0080 and U+10000
        wchar_t out[4] = {};
        return MultiByteToWideChar(kCodePage, 0, probe, 8, out, 4) == 3 && out[0] == 0x80 && out[1] == 0xD800 &&
               out[2] == 0xDC00;
    }();
    return has;
}

// Decodes with our tables, handing each UTF-16 unit to put.
template <typename Put>
void Decode(const Tables& t, const unsigned char* p, uint64_t n, Put put) {
    uint64_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        if (b < 0x80) {
            put(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        // A length of 2 or 4 promises bytes in range, so the index sums below need no checks. A
        // broken or cut-off sequence has length 1: it gives one replacement character and decoding
        // resumes at the next byte.
        const int length = CharLength(p + i, n - i);
        if (length == 2) {
            const uint16_t ch = t.twoByte[(b - 0x81) * kTrails + TrailIndex(p[i + 1])];
            put(ch ? static_cast<wchar_t>(ch) : kReplacement);
        } else if (length == 4) {
            // Reads the four bytes as digits of a mixed-base number: 0x8431A439 is 3 * 12600 + 1 *
            // 1260 + 35 * 10 + 9 = 39419, the last BMP entry.
            const uint32_t linear = (b - 0x81) * kFourByteLeadSpan + (p[i + 1] - 0x30) * 1260u + (p[i + 2] - 0x81) * 10u +
                                    (p[i + 3] - 0x30);
            // Lead 0x90 starts at U+10000. For smaller leads the unsigned subtraction wraps, so
            // the value is used only after the test on `b`.
            const uint32_t supplementary = linear - (0x90 - 0x81) * kFourByteLeadSpan + 0x10000;
            if (linear < kFourByteBmpCodes) {
                put(static_cast<wchar_t>(t.fourByte[linear]));
            } else if (b >= 0x90 && supplementary <= 0x10FFFF) {
                put(static_cast<wchar_t>(0xD800 + ((supplementary - 0x10000) >> 10)));
                put(static_cast<wchar_t>(0xDC00 + ((supplementary - 0x10000) & 0x3FF)));
            } else {
                put(kReplacement);
            }
        } else {
            put(kReplacement);
        }
        i += static_cast<uint64_t>(length);
    }
}

// The inverse of the sum in Decode: 39419 with first lead 0x81 gives 0x84, 0x31, 0xA4, 0x39.
void AppendFourBytes(std::string& out, uint32_t linear, unsigned firstLead) {
    out += static_cast<char>(firstLead + linear / kFourByteLeadSpan);
    linear %= kFourByteLeadSpan;
    out += static_cast<char>(0x30 + linear / 1260);
    linear %= 1260;
    out += static_cast<char>(0x81 + linear / 10);
    out += static_cast<char>(0x30 + linear % 10);
}

}  // namespace

// Needs at least one available byte. The second byte tells the forms apart: a digit can only begin
// the rest of a four-byte code.
int CharLength(const unsigned char* p, uint64_t available) {
    const unsigned b = p[0];
    if (b < 0x81 || b == 0xFF || available < 2) return 1;
    const unsigned second = p[1];
    if (second >= 0x30 && second <= 0x39)
        return available >= 4 && p[2] >= 0x81 && p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39 ? 4 : 1;
    return second >= 0x40 && second <= 0xFE && second != 0x7F ? 2 : 1;
}

bool ToWide(const char* bytes, uint64_t length, std::wstring& out) {
    out.clear();
    // The Windows calls take an int length. Empty input also returns false, so false does not
    // always mean bad bytes.
    if (length == 0 || length > INT_MAX) return false;
    if (SystemHasIt()) {
        const int n = MultiByteToWideChar(kCodePage, 0, bytes, static_cast<int>(length), nullptr, 0);
        if (n <= 0) return false;
        out.resize(static_cast<size_t>(n));
        MultiByteToWideChar(kCodePage, 0, bytes, static_cast<int>(length), out.data(), n);
        return true;
    }
    const Tables* t = OwnTables();
    if (!t) return false;
    out.resize(length);  // never more units than bytes
    size_t n = 0;
    Decode(*t, reinterpret_cast<const unsigned char*>(bytes), length, [&](wchar_t c) { out[n++] = c; });
    out.resize(n);
    return true;
}

// Returns 0 both for empty input and for failure.
uint64_t WideLength(const char* bytes, uint64_t length) {
    if (length == 0 || length > INT_MAX) return 0;
    if (SystemHasIt()) {
        const int n = MultiByteToWideChar(kCodePage, 0, bytes, static_cast<int>(length), nullptr, 0);
        return n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    const Tables* t = OwnTables();
    if (!t) return 0;
    uint64_t n = 0;
    Decode(*t, reinterpret_cast<const unsigned char*>(bytes), length, [&](wchar_t) { ++n; });
    return n;
}

bool FromWide(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty() || text.size() > INT_MAX) return false;
    if (SystemHasIt()) {
        const int size = static_cast<int>(text.size());
        const int n = WideCharToMultiByte(kCodePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        if (n <= 0) return false;
        out.resize(static_cast<size_t>(n));
        WideCharToMultiByte(kCodePage, 0, text.data(), size, out.data(), n, nullptr, nullptr);
        return true;
    }
    const Tables* t = OwnTables();
    if (!t) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The two halves join to the code point less 0x10000, which is already the linear
            // number from lead 0x90.
            AppendFourBytes(out, ((c - 0xD800) << 10 | (text[i + 1] - 0xDC00u)), 0x90);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';  // an unpaired surrogate has no bytes
        } else if (const uint16_t code = t->codeOf[c]) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            const uint16_t* end = t->fourByte + kFourByteBmpCodes;
            // The position found is itself the linear number to encode.
            const uint16_t* at = std::lower_bound(t->fourByte, end, static_cast<uint16_t>(c));
            if (at == end || *at != c) out += '?';
            else AppendFourBytes(out, static_cast<uint32_t>(at - t->fourByte), 0x81);
        }
    }
    return true;
}

}  // namespace gb18030
