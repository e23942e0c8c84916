// The reading primitives of large-file mode: code units, line breaks, decoding for every encoding
// family, decoded positions, positional reads and the cutting of loaded bytes into entries. The
// reference texts are made at build time by tests/large/make_large_fixtures.sh (iconv and Python) into
// the folder "fixtures\large" beside this program.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Text.h"
#include "large/Gb18030.h"
#include "large/LargeRead.h"
#include "support/TestSupport.h"

using FileFormat = LargeFile::Format;
using large::Vectors;

namespace {

// Builds by hand the format that the primitives read: unit size and byte order follow from the
// code page, while multiByte comes from the system's code page table. dataStart moves past a byte
// order mark, as with 2 for a marked UTF-16 file.
FileFormat FormatOf(uint32_t codePage, uint64_t dataStart = 0) {
    FileFormat f;
    f.codePage = codePage;
    f.dataStart = dataStart;
    // The chain picks 2 bytes for the UTF-16 pages, 4 for the UTF-32 pages and 1 for everything
    // else, so Shift-JIS and GB18030 count as byte units although their characters can be longer.
    f.unit = codePage == kCpUtf16Le || codePage == kCpUtf16Be ? 2 : codePage == kCpUtf32Le || codePage == kCpUtf32Be ? 4 : 1;
    f.bigEndian = codePage == kCpUtf16Be || codePage == kCpUtf32Be;
    CPINFO info{};
    // UTF-8 and Latin-1 are ruled out before the system is asked, so multiByte stays false for
    // them. Page 1252 has a MaxCharSize of 1 and gives false, page 932 has 2 and gives true. A
    // failing GetCPInfo also gives false.
    f.multiByte = f.unit == 1 && codePage != kCpUtf8 && codePage != kCpLatin1 && GetCPInfo(codePage, &info) && info.MaxCharSize > 1;
    return f;
}

// Writes each UTF-16 unit as four hex digits and a space, so a failed comparison shows surrogates
// and control characters that a console could not print.
std::string Hex(std::wstring_view w) {
    std::string out;
    char buf[8];
    for (wchar_t c : w) {
        snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// The output starts with text in it, so the comparisons fail if DecodeToWide appends to its target
// or leaves it alone. The empty range in DecodeEveryFamily depends on this: its result must be an
// emptied string.
std::wstring Decoded(std::string_view bytes, const FileFormat& f) {
    std::wstring out = L"not cleared";
    large::DecodeToWide(bytes.data(), bytes.size(), f, out);
    return out;
}

// The break rules spelled out unit by unit, as the reference of the counters.
uint64_t ReferenceBreaks(std::string_view bytes, const FileFormat& f, uint32_t next) {
    // The division drops a partial unit at the end: 7 bytes of UTF-32 are one unit, and the 3
    // bytes left over are never read.
    const uint64_t units = bytes.size() / f.unit;
    uint64_t count = 0;
    for (uint64_t k = 0; k < units; ++k) {
        const uint32_t u = large::ReadUnit(f, bytes.data() + k * f.unit);
        // The last unit has no successor in the range, so the caller's next takes that place. It
        // can be a real unit or kNoUnit.
        const uint32_t after = k + 1 < units ? large::ReadUnit(f, bytes.data() + (k + 1) * f.unit) : next;
        // A CR directly before an LF is passed over and the LF counts for both. In CR CR LF the
        // first CR is followed by 13 and counts, the second is followed by 10 and does not, the LF
        // counts: two breaks.
        if (u == 10 || (u == 13 && after != 10)) ++count;
    }
    return count;
}

std::string ReadFixture(const std::wstring& name) { return testsupport::ReadBuiltFixture(L"large", name); }

// The check is an EXPECT because a fatal gtest assertion needs a function that returns void. After
// a failed write the path is still returned, and the test goes on with it.
std::wstring WriteTemp(const testsupport::TempDir& dir, const std::wstring& name, const std::string& bytes) {
    const std::wstring path = dir / name;
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
}

// Sharing for writing and deletion lets a test rewrite the file while this handle is open, which
// the growing file in ReadAtRetryWaitsForAFileThatStaysShort needs. The caller checks for
// INVALID_HANDLE_VALUE and closes the handle.
HANDLE OpenRead(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Replaces the waits of the retrying reads for the life of the scope, recording them.
struct RecordedPauses {
    // Static because the replacement lambda captures nothing and so cannot reach members of an
    // object. The list is therefore shared by all instances, and two of them alive at once would
    // mix their records.
    static inline std::vector<DWORD> waits;
    // Called after each recorded wait with the number of waits so far, the current one included. A
    // test uses it to change the file at a chosen moment between two reads.
    static inline void (*onWait)(size_t count) = nullptr;
    // Initialised before the constructor body runs, so it holds the function in place before the
    // lambda below takes over.
    large::PauseFunction saved = large::retryPause;
    // The static members outlive each scope, so the constructor empties what an earlier test
    // recorded. A hook must be set after construction, because this clears it.
    RecordedPauses() {
        waits.clear();
        onWait = nullptr;
        // Returns at once instead of sleeping, so forty waits of 50 ms take no real time in the
        // tests.
        large::retryPause = [](DWORD ms) {
            waits.push_back(ms);
            if (onWait) onWait(waits.size());
        };
    }
    // Puts the earlier pause function back even when a fatal assertion leaves the test early, so
    // later tests do not record into this list.
    ~RecordedPauses() {
        large::retryPause = saved;
        onWait = nullptr;
    }
};

}  // namespace

// ---- Units and breaks ----

TEST(LargeRead, ReadUnitFollowsTheByteOrder) {
    // The same four bytes serve every format: one, two or four of them are read from the front,
    // and the byte order decides which one is the most significant.
    const char bytes[] = "\x01\x02\x03\x04";
    EXPECT_EQ(large::ReadUnit(FormatOf(kCpUtf8), bytes), 0x01u);
    EXPECT_EQ(large::ReadUnit(FormatOf(kCpUtf16Le), bytes), 0x0201u);
    EXPECT_EQ(large::ReadUnit(FormatOf(kCpUtf16Be), bytes), 0x0102u);
    EXPECT_EQ(large::ReadUnit(FormatOf(kCpUtf32Le), bytes), 0x04030201u);
    EXPECT_EQ(large::ReadUnit(FormatOf(kCpUtf32Be), bytes), 0x01020304u);
}

TEST(LargeRead, FindAndCountBreaks) {
    // The field next reaches only CountBreaks; FindBreak is called without it. That is why "ab"
    // and a CR before an outside LF has 0 breaks but a first break at 2: the count leaves the pair
    // to the range that holds the LF, while the search reports the CR itself.
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        uint32_t next;
        uint64_t breaks;
        // A byte offset, not a unit index: in the UTF-16 LE case the CR is unit 1 and the value is
        // 2. Without a break it is the size of the range, partial unit included, as 3 for the
        // odd-length case.
        uint64_t first;  // FindBreak
    } cases[] = {
        {"empty range", kCpUtf8, "", large::kNoUnit, 0, 0},
        {"final CR with nothing after it", kCpUtf8, "ab\r", large::kNoUnit, 1, 2},
        {"final CR before an LF outside the range", kCpUtf8, "ab\r", 10, 0, 2},
        {"final CR before another CR", kCpUtf8, "ab\r", 13, 1, 2},
        {"CR LF, lone CR, lone LF", kCpUtf8, "a\r\nb\rc\nd", large::kNoUnit, 3, 1},
        {"CR CR LF is two breaks", kCpUtf8, "\r\r\n", large::kNoUnit, 2, 0},
        {"LF CR", kCpUtf8, "\n\r", large::kNoUnit, 2, 0},
        {"no break", kCpUtf8, std::string(40, 'x'), 10, 0, 40},
        {"a break after 16 bytes", kCpUtf8, std::string(17, 'x') + "\n", 10, 1, 17},
        {"U+0085, U+2028 and form feeds are no breaks", kCpUtf8, "\xC2\x85\xE2\x80\xA8\f", large::kNoUnit, 0, 6},
        {"UTF-16 LE", kCpUtf16Le, std::string("a\0\r\0\n\0\r\0", 8), large::kNoUnit, 2, 2},
        {"UTF-16 BE: byte 0x0A inside U+0A41 is no break", kCpUtf16Be, std::string("\x0A\x41\x00\x0A", 4), large::kNoUnit, 1, 2},
        {"UTF-16 odd length: the last byte is never looked at", kCpUtf16Le, std::string("a\0\n", 3), large::kNoUnit, 0, 3},
        {"UTF-16 CR before a next LF unit", kCpUtf16Le, std::string("a\0\r\0", 4), 10, 0, 2},
        {"UTF-32 LE", kCpUtf32Le, std::string("\r\0\0\0\n\0\0\0\x0A\x0D\0\0", 12), large::kNoUnit, 1, 0},
        {"UTF-32 BE with a partial unit", kCpUtf32Be, std::string("\0\0\0\r\0\0\0", 7), large::kNoUnit, 1, 0},
    };
    for (const Case& c : cases) {
        const FileFormat f = FormatOf(c.codePage);
        EXPECT_EQ(large::CountBreaks(c.bytes.data(), c.bytes.size(), f, c.next), c.breaks) << c.name;
        EXPECT_EQ(large::FindBreak(c.bytes.data(), c.bytes.size(), f), c.first) << c.name;
    }
}

// Every instruction set the processor has counts exactly as the plain loop, across the edges of their
// steps, with CRs and LFs sparse and dense, and with each kind of unit after the range.
TEST(LargeRead, VectorCountersAgreeWithThePlainCount) {
    // The seed is fixed, so a failure comes back with the same bytes on each run.
    std::mt19937 random(29);
    // The first four entries are breaks and the next five are not, which the index arithmetic
    // below relies on. The last of the five is the written zero byte, needed to form break units
    // in the UTF-16 and UTF-32 formats.
    const char alphabet[] = "\r\n\r\nab\xC3\xA9\0";
    // Most lengths lie just below, at and just above multiples of 16, 32, 64 and 128 bytes, where
    // a vector loop hands its remaining bytes to other code. The odd ones also leave partial units
    // in the wider formats.
    const uint64_t lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 127, 128, 129, 1000, 4096 + 3, 1 << 20};
    const uint32_t nexts[] = {10, 13, 'a', large::kNoUnit};
    const FileFormat formats[] = {FormatOf(kCpUtf8), FormatOf(kCpUtf16Le), FormatOf(kCpUtf16Be), FormatOf(kCpUtf32Le)};
    // Plain and Sse2 run unconditionally. The other two are added only when BestVectors reaches
    // them, since running instructions the processor lacks would end the program; the comparison
    // needs the enumerators in ascending order.
    std::vector<Vectors> levels = {Vectors::Plain, Vectors::Sse2};
    if (large::BestVectors() >= Vectors::Sse2Popcnt) levels.push_back(Vectors::Sse2Popcnt);
    if (large::BestVectors() >= Vectors::Avx2) levels.push_back(Vectors::Avx2);
    // A processor without the higher sets passes with fewer comparisons, so the output tells how
    // many took part.
    printf("instruction sets compared: %zu (best %d)\n", levels.size(), static_cast<int>(large::BestVectors()));
    for (uint64_t length : lengths) {
        for (int density : {2, 9, 400}) {  // one byte in `density` is a CR or an LF
            std::string bytes(length, 'x');
            // Two draws per byte: the first decides between break and ordinary byte, the second
            // picks from entries 0 to 3 or 4 to 8. With density 2 about half of the bytes are
            // breaks, with 400 long stretches have none.
            for (char& b : bytes) b = random() % density == 0 ? alphabet[random() % 4] : alphabet[4 + random() % 5];
            if (length > 1) bytes[length - 1] = '\r';  // the unit after the range decides this one
            for (const FileFormat& f : formats) {
                for (uint32_t next : nexts) {
                    const uint64_t expected = ReferenceBreaks(bytes, f, next);
                    for (Vectors v : levels) {
                        // A fatal check, since one wrong counter would otherwise fail for many
                        // combinations and bury the first message.
                        ASSERT_EQ(large::CountBreaksWith(v, bytes.data(), length, f, next), expected)
                            << "length " << length << " density " << density << " unit " << f.unit << " big-endian "
                            << f.bigEndian << " next " << next << " instructions " << static_cast<int>(v);
                    }
                }
            }
        }
    }
}

// ---- Decoding ----

TEST(LargeRead, DecodeUtf8CostsOneBytePerInvalidByte) {
    struct Case {
        std::string bytes;
        uint32_t codePoint;
        // For a malformed sequence this is 1 whatever its length, so a walk resumes at the very
        // next byte. The bytes C3 28 thus give U+FFFD and then a plain parenthesis, which is not
        // swallowed.
        uint64_t used;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC3\x28", 0xFFFD, 1},          // lead without its continuation byte
        {"\x80", 0xFFFD, 1},              // a lone continuation byte
        {"\xC1\x81", 0xFFFD, 1},          // over-long two-byte lead
        {"\xF5\x80\x80\x80", 0xFFFD, 1},  // lead beyond U+10FFFF
        {"\xE2\x82", 0xFFFD, 1},          // cut short by the end of the bytes
        {"\xE0\x9F\xBF", 0xFFFD, 1},      // three-byte value below U+0800
        {"\xED\xA0\x80", 0xFFFD, 1},      // a surrogate
        {"\xF0\x8F\xBF\xBF", 0xFFFD, 1},  // four-byte value below U+10000
        {"\xF4\x90\x80\x80", 0xFFFD, 1},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        uint32_t cp = 0;
        EXPECT_EQ(large::DecodeUtf8(c.bytes.data(), c.bytes.size(), cp), c.used) << Hex(ToWide(c.bytes));
        EXPECT_EQ(cp, c.codePoint) << c.bytes.size();
    }
}

// The first invalid byte is the one a DecodeUtf8 walk from the start meets, for every kind of fault at
// every place before, across and after the vector check's 32-byte steps, and none in long valid text.
TEST(LargeRead, FindInvalidUtf8MeetsTheFaultOfADecodingWalk) {
    // The slow reference for FindInvalidUtf8: it decodes character by character and returns the
    // offset of the first fault, or the size when the text is valid.
    auto walk = [](const std::string& s) {
        for (uint64_t i = 0; i < s.size();) {
            uint32_t c = 0;
            const uint64_t used = large::DecodeUtf8(s.data() + i, s.size() - i, c);
            // A valid character from a lead byte of 0x80 or more takes at least two bytes, so a
            // length of 1 there can only mean a fault. Testing for U+FFFD instead would also stop
            // at a correctly encoded U+FFFD.
            if (used == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return i;
            i += used;
        }
        return static_cast<uint64_t>(s.size());
    };
    // One copy of the phrase is 31 bytes long, so each of the 13 copies starts one byte earlier
    // within a 32-byte step. Characters of two, three and four bytes thereby fall across step
    // edges at different places.
    std::string valid;
    while (valid.size() < 400) valid += "log \xC3\xA9t\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80 \xD0\xBC\xD0\xB8\xD1\x80 ok";
    EXPECT_EQ(large::FindInvalidUtf8(valid.data(), valid.size()), valid.size());
    // In plain ASCII the inserted bytes are the only ones above 0x7F, so here the fault itself is
    // what must be found.
    const std::string ascii(300, 'a');
    // Covers lone continuation bytes, leads without enough continuation bytes, over-long forms, a
    // surrogate and values above U+10FFFF. Some, such as a bare C3, are faults only because of
    // what follows or because the text ends there.
    const char* faults[] = {"\x80",         "\xBF\xBF",    "\xC3",         "\xC3(",        "\xC0\x80",
                            "\xC1\xBF",     "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xE2\x82",
                            "\xF0\x8F\xBF\xBF", "\xF0\x9F\x98", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF"};
    for (const std::string& base : {valid, ascii}) {
        for (const char* fault : faults) {
            // Positions up to 140 pass through four whole 32-byte steps, which end at 128, and
            // into the fifth.
            for (size_t at = 0; at <= 140; ++at) {
                // The first text goes on after the fault, the second ends with it, so a truncated
                // character meets the end of the buffer.
                for (const std::string& text : {base.substr(0, at) + fault + base.substr(at), base.substr(0, at) + fault}) {
                    // The expected offset comes from the walk and not from the insertion point. In
                    // the valid text an insertion can split a character: 80 put between C3 and A9
                    // makes C3 80 valid and leaves A9 as the fault.
                    ASSERT_EQ(large::FindInvalidUtf8(text.data(), text.size()), walk(text))
                        << Hex(ToWide(std::string(fault))) << " at " << at << " of " << text.size();
                }
            }
        }
    }
    // Bytes of every kind mixed at random.
    uint32_t state = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const size_t n = 40 + round % 200;
        for (size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte of the state because the low bits of such a generator repeat
            // after short periods.
            const unsigned r = state >> 24;
            // Values below 160 become letters, about five in eight, and the rest stay as bytes
            // from A0 to FF. That mixes ASCII with continuation and lead bytes, so valid and
            // broken sequences both occur.
            text += static_cast<char>(r < 160 ? 'a' + r % 26 : r);
        }
        ASSERT_EQ(large::FindInvalidUtf8(text.data(), text.size()), walk(text)) << round;
    }
}

// DecodeToWide for every family, and UnitsInBytes and AppendAsUtf8 that follow it.
TEST(LargeRead, DecodeEveryFamily) {
    // The UTF-32 LE case shows the rules together: 0x110000 and 0xD800 give one U+FFFD each,
    // 0x1F600 gives a surrogate pair, and the last two bytes are no whole unit and give nothing.
    // Its 14 bytes become 4 units.
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"UTF-8 with an astral character", kCpUtf8, "a\xC3\xA9\xF0\x9F\x98\x80", L"a\u00E9\xD83D\xDE00"},
        {"UTF-8 invalid bytes each cost one U+FFFD", kCpUtf8, "\xC3\x28\xE2\x82", L"\xFFFD(\xFFFD\xFFFD"},
        {"UTF-16 LE: unpaired surrogate passes, odd byte dropped", kCpUtf16Le, std::string("a\0\x3D\xD8x", 5), L"a\xD83D"},
        {"UTF-16 BE", kCpUtf16Be, std::string("\0a\xD8\x3D\xDE\x00", 6), L"a\xD83D\xDE00"},
        {"UTF-32 LE above U+10FFFF, a surrogate, an astral, a partial unit", kCpUtf32Le,
         std::string("\0\0\x11\0\0\xD8\0\0\0\xF6\x01\0ab", 14), L"\xFFFD\xFFFD\xD83D\xDE00"},
        {"UTF-32 BE", kCpUtf32Be, std::string("\0\0\0a\0\x01\xF6\0", 8), L"a\xD83D\xDE00"},
        {"Latin-1 byte for byte", kCpLatin1, std::string("\xE9\x80\0x", 4), std::wstring(L"\u00E9\x80\0x", 4)},
        {"Windows-1252", 1252, "\x80\xE9", L"\u20AC\u00E9"},
        {"Shift-JIS", 932, "\x82\xA0\xB6", L"\u3042\uFF76"},
        {"GB18030 two- and four-byte characters", 54936, "a\xD6\xD0\x95\x32\x82\x36\x81\x30\x81\x30", L"a\u4E2D\xD840\xDC00\x80"},
        {"an empty range", 1252, "", L""},
    };
    for (const Case& c : cases) {
        const FileFormat f = FormatOf(c.codePage);
        const std::wstring text = Decoded(c.bytes, f);
        // Compared as hex so that a mismatch in surrogates is readable in the failure message.
        EXPECT_EQ(Hex(text), Hex(c.text)) << c.name;
        // The count made without producing text has to equal the length of the decoded text, since
        // positions in the file are calculated from it.
        EXPECT_EQ(large::UnitsInBytes(c.bytes.data(), c.bytes.size(), f), c.text.size()) << c.name;
        // The text already there must survive, because AppendAsUtf8 adds to its target while
        // DecodeToWide replaces it.
        std::string utf8 = "kept:";
        large::AppendAsUtf8(utf8, c.bytes.data(), c.bytes.size(), f);
        // UTF-8 passes through as it is; the rest is converted, an unpaired surrogate becoming U+FFFD.
        EXPECT_EQ(utf8, "kept:" + (c.codePage == kCpUtf8 ? c.bytes : ToUtf8(c.text))) << c.name;
    }
    // Latin-1 bytes from 0x80 up need two bytes in UTF-8: E9 becomes C3 A9 and FF becomes C3 BF,
    // so 3 bytes grow to 5.
    std::string latin = "";
    large::AppendAsUtf8(latin, "a\xE9\xFF", 3, FormatOf(kCpLatin1));
    EXPECT_EQ(latin, "a\xC3\xA9\xC3\xBF");
}

// BytesForUnits takes whole characters: a surrogate pair that straddles n is taken whole.
TEST(LargeRead, BytesForUnitsStepsOverWholeCharacters) {
    // GB18030: "a", U+20000 in four bytes (two units), "b", U+4E2D in two bytes, "c".
    const std::string gb = "a\x95\x32\x82\x36" "b\xD6\xD0" "c";
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        // The index is n. For the GB18030 text n = 1 gives 1 byte, n = 2 gives 5 because the
        // four-byte character is not divided, and n = 3 also gives 5, since that character fills
        // units 2 and 3.
        std::vector<uint64_t> bytesFor;  // for n = 0, 1, 2, ...
    } cases[] = {
        {"UTF-16 takes 2n bytes, at most the length", kCpUtf16Le, std::string("a\0b\0c", 5), {0, 2, 4, 5, 5}},
        {"UTF-32 pair straddling n", kCpUtf32Le, std::string("a\0\0\0\0\xF6\x01\0b\0\0\0", 12), {0, 4, 8, 8, 12, 12}},
        {"UTF-8 pair straddling n", kCpUtf8, "a\xF0\x9F\x98\x80" "\xC3\xA9", {0, 1, 5, 5, 7, 7}},
        {"UTF-8 invalid bytes one unit each", kCpUtf8, "\xC3\x28\x80", {0, 1, 2, 3, 3}},
        {"Shift-JIS double-byte characters", 932, "a\x82\xA0\xB6" "b", {0, 1, 3, 4, 5, 5}},
        {"Windows-1252 one byte per unit", 1252, "abc", {0, 1, 2, 3, 3}},
        {"GB18030 four-byte characters are one or two units", 54936, gb, {0, 1, 5, 5, 6, 8, 9, 9}},
    };
    for (const Case& c : cases) {
        const FileFormat f = FormatOf(c.codePage);
        // The lists run past the last unit, so they also fix that a too large n gives the whole
        // length.
        for (uint64_t n = 0; n < c.bytesFor.size(); ++n)
            EXPECT_EQ(large::BytesForUnits(c.bytes.data(), c.bytes.size(), f, n), c.bytesFor[n]) << c.name << ", n " << n;
    }
    // The inverse direction on the same text: 1 + 2 + 1 + 1 + 1 units in all, and 3 in the first
    // five bytes, which end after the surrogate pair.
    EXPECT_EQ(large::UnitsInBytes(gb.data(), gb.size(), FormatOf(54936)), 6u);
    EXPECT_EQ(large::UnitsInBytes(gb.data(), 5, FormatOf(54936)), 3u);
}

TEST(LargeRead, EncodedLengthInTheFilesEncoding) {
    // EncodedLength takes UTF-8, so these escapes need a compiler set to UTF-8 for narrow
    // literals.
    const std::string mixed = "a\u00E9\u4E2D\U0001F600";  // 1 + 2 + 3 + 4 UTF-8 bytes, 5 UTF-16 units
    struct Case {
        uint32_t codePage;
        std::string text;
        uint64_t bytes;
    } cases[] = {{kCpUtf8, mixed, 10},
                 {kCpUtf16Le, mixed, 10},
                 {kCpUtf16Be, mixed, 10},
                 {kCpUtf32Le, mixed, 16},
                 {kCpUtf32Be, mixed, 16},
                 {1252, "a\u00E9\u20AC", 3},
                 {kCpLatin1, "a\u00E9", 2},
                 {932, "a\u3042\u4E2D\uFF76", 1 + 2 + 2 + 1},
                 {54936, mixed, 1 + 2 + 2 + 4},
                 {932, "", 0}};
    // Lengths are counted per character of the target encoding: the mixed text is 5 units of 2
    // bytes in UTF-16 but 4 code points of 4 bytes in UTF-32, and in GB18030 it takes 1 + 2 + 2 +
    // 4 bytes.
    for (const Case& c : cases) EXPECT_EQ(large::EncodedLength(c.text, FormatOf(c.codePage)), c.bytes) << c.codePage << " " << c.text;
}

// ---- Against iconv and Python ----

// Each fixture text, as iconv wrote it: decoded, converted to UTF-8 and counted as iconv and Python did,
// and every decoded position maps to bytes that decode to exactly that prefix.
TEST(LargeRead, FixturesAgreeWithIconvAndPython) {
    struct Case {
        const wchar_t* name;
        uint32_t codePage;
    } cases[] = {{L"utf-16le", kCpUtf16Le}, {L"utf-16be", kCpUtf16Be}, {L"utf-32le", kCpUtf32Le},
                 {L"utf-32be", kCpUtf32Be}, {L"gb18030", 54936},       {L"shift-jis", 932},
                 {L"cp1252", 1252}};
    for (const Case& c : cases) {
        const std::string name = ToUtf8(c.name);
        // Each name stands for three files: the encoded bytes, the same text in UTF-8 and the
        // number of line breaks as decimal digits.
        const std::string bytes = ReadFixture(std::wstring(c.name) + L".bin");
        const std::string utf8 = ReadFixture(std::wstring(c.name) + L".utf8");
        const uint64_t breaks = std::stoull(ReadFixture(std::wstring(c.name) + L".count"));
        // With no bytes the comparisons below would have nothing to check, so an empty fixture
        // ends the test.
        ASSERT_FALSE(bytes.empty()) << name;
        const FileFormat f = FormatOf(c.codePage);

        const std::wstring wide = Decoded(bytes, f);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both long texts on a mismatch.
        EXPECT_TRUE(wide == ToWide(utf8)) << name << ": decoded text differs from iconv's";
        std::string appended;
        large::AppendAsUtf8(appended, bytes.data(), bytes.size(), f);
        EXPECT_TRUE(appended == utf8) << name << ": UTF-8 text differs from iconv's";
        EXPECT_EQ(large::CountBreaks(bytes.data(), bytes.size(), f, large::kNoUnit), breaks) << name;
        EXPECT_EQ(large::UnitsInBytes(bytes.data(), bytes.size(), f), wide.size()) << name;
        // Closes the circle: the length calculated from the UTF-8 text must be the size of the
        // encoded fixture.
        EXPECT_EQ(large::EncodedLength(utf8, f), bytes.size()) << name;

        // The positions of the first 700 units (the text's first copy and more).
        for (uint64_t n = 0; n <= std::min<uint64_t>(wide.size(), 700); ++n) {
            // A BMP character gives exactly n units. When n falls between the halves of a
            // surrogate pair, the bytes cover the whole pair and decode to n + 1, which is the one
            // excess the next check allows.
            const uint64_t b = large::BytesForUnits(bytes.data(), bytes.size(), f, n);
            const std::wstring prefix = Decoded(bytes.substr(0, b), f);
            ASSERT_TRUE(prefix.size() >= n && prefix.size() <= n + 1 && wide.compare(0, prefix.size(), prefix) == 0)
                << name << ": " << b << " bytes for " << n << " units decode to " << prefix.size() << " units";
            // Counting the units of the shortened range must give the prefix length too, so
            // BytesForUnits and UnitsInBytes agree at each of these positions.
            ASSERT_EQ(large::UnitsInBytes(bytes.data(), b, f), prefix.size()) << name << ", n " << n;
        }
    }
}

// Every two-byte and four-byte BMP code of GB18030, and four-byte codes above the BMP, decode as
// Python's codec reads them, and the text encodes back to the same bytes.
TEST(LargeRead, Gb18030EveryCode) {
    const std::string bytes = ReadFixture(L"gb18030-codes.bin");
    const std::string utf16 = ReadFixture(L"gb18030-codes.utf16");
    // Guards against a truncated fixture, with which the loops below would pass after comparing
    // only a few codes.
    ASSERT_GT(bytes.size(), 200000u);
    // Reads the file's bytes directly as wchar_t, which is a 16-bit little-endian unit on Windows,
    // so the fixture has to be UTF-16 LE without a mark.
    const std::wstring expected(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size() / 2);
    const std::wstring wide = Decoded(bytes, FormatOf(54936));
    // Fatal because the loop below uses one index for both texts.
    ASSERT_EQ(wide.size(), expected.size());
    size_t wrong = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        // The increment sits behind the comparison, so wrong counts every mismatch while only the
        // first ten are reported.
        if (wide[i] != expected[i] && wrong++ < 10) ADD_FAILURE() << "unit " << i << ": " << Hex(wide.substr(i, 1)) << "expected " << Hex(expected.substr(i, 1));
    }
    EXPECT_EQ(wrong, 0u);
    std::string back;
    // FromWide reports failure through its result, and then the bytes in back would not be worth
    // comparing.
    ASSERT_TRUE(gb18030::FromWide(expected, back));
    EXPECT_TRUE(back == bytes) << "encoding the codes' text gives other bytes";
    EXPECT_EQ(large::UnitsInBytes(bytes.data(), bytes.size(), FormatOf(54936)), expected.size());
}

// ---- Reading the file ----

TEST(LargeRead, ReadAtTakesTheOffsetOfEveryCall) {
    testsupport::TempDir dir;
    // Larger than one read call may be, so ReadAt has to join several calls and move both offset
    // and buffer between them.
    std::string content(large::kMaxReadCall + 5000, '\0');
    // The second term shifts the pattern by one for each 4096-byte block. Bytes 0 and 4096 hold 0
    // and 1, so a read that is off by a block differs, where i * 7 alone would repeat.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
    const std::wstring path = WriteTemp(dir, L"big.bin", content);
    HANDLE file = OpenRead(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string buffer(content.size() + 100, '\0');
    // More than one call's worth, at an offset.
    EXPECT_EQ(large::ReadAt(file, 3, buffer.data(), content.size() - 3), content.size() - 3);
    EXPECT_TRUE(buffer.compare(0, content.size() - 3, content, 3) == 0);
    // Reads at other offsets in any order; past the end comes short; at the end nothing.
    EXPECT_EQ(large::ReadAt(file, content.size() - 10, buffer.data(), 100), 10u);
    // Of the 100 bytes asked for, 10 exist. Only those are compared, since the rest of the buffer
    // still holds the earlier read.
    EXPECT_EQ(buffer.substr(0, 10), content.substr(content.size() - 10));
    EXPECT_EQ(large::ReadAt(file, 1000, buffer.data(), 16), 16u);
    EXPECT_EQ(buffer.substr(0, 16), content.substr(1000, 16));
    // The end of the file is an ordinary result of zero bytes.
    EXPECT_EQ(large::ReadAt(file, content.size(), buffer.data(), 16), 0u);
    CloseHandle(file);
}

TEST(LargeRead, ReadAtRetryWaitsForAFileThatStaysShort) {
    testsupport::TempDir dir;
    const std::wstring path = WriteTemp(dir, L"short.txt", "0123456789");
    HANDLE file = OpenRead(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[32];
    // Must exist before the first ReadAtRetry, or the test would really wait for two seconds.
    RecordedPauses pauses;
    std::atomic<bool> stop{false};

    EXPECT_EQ(large::ReadAtRetry(file, 0, buffer, 20, &stop), 10u);
    // The parentheses make a list of forty entries of 50 ms each; braces would make a list of the
    // two numbers 40 and 50.
    EXPECT_EQ(pauses.waits, std::vector<DWORD>(40, 50));

    pauses.waits.clear();
    stop = true;
    // With stop already set, the read is still made and its 10 bytes are returned, but no wait
    // follows.
    EXPECT_EQ(large::ReadAtRetry(file, 0, buffer, 20, &stop), 10u);
    EXPECT_TRUE(pauses.waits.empty());

    // A file that another program writes meanwhile: the whole range is read again and comes complete.
    static std::wstring growing;
    growing = path;
    pauses.waits.clear();
    // The file grows during the third wait, so the read after that wait is the first that can
    // return 20 bytes. The hook captures nothing, which is why the path is kept in a static
    // variable.
    RecordedPauses::onWait = [](size_t count) {
        if (count == 3) WriteWholeFile(growing, "0123456789abcdefghij");
    };
    EXPECT_EQ(large::ReadAtRetry(file, 0, buffer, 20, nullptr), 20u);
    // Exactly three waits show that the retrying ends as soon as the range is complete.
    EXPECT_EQ(pauses.waits.size(), 3u);
    EXPECT_EQ(std::string(buffer, 20), "0123456789abcdefghij");
    CloseHandle(file);
}

TEST(LargeRead, NextLineStart) {
    testsupport::TempDir dir;
    const uint64_t mib = large::kLineReadBytes;
    // Starting from 0, the first read ends at byte 4096 and the second at 4096 + 65536 = 69632. A
    // CR at 4095 or 69631 is thus the last byte of its read, and only the next read tells whether
    // an LF belongs to it: the next line starts at 4097 with the LF and at 4096 without.
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string content;
        uint64_t from;
        uint64_t end;  // 0: the content's size
        uint64_t expected;
    } cases[] = {
        {"CR LF split between two reads", kCpUtf8, std::string(mib - 1, 'x') + "\r\nnext\n", 0, 0, mib + 1},
        {"a CR at the end of a read followed by text", kCpUtf8, std::string(mib - 1, 'x') + "\rnext", 0, 0, mib},
        {"a break in a later read", kCpUtf8, std::string(mib + 10, 'x') + "\nz", 5, 0, mib + 11},
        // The reads grow: 4 KiB, then 64 KiB, then kLineReadBytes.
        {"CR LF split between the first two reads", kCpUtf8, std::string(4095, 'x') + "\r\nnext\n", 0, 0, 4097},
        {"a CR at the end of the first read followed by text", kCpUtf8, std::string(4095, 'x') + "\rnext", 0, 0, 4096},
        {"CR LF split between the second and third reads", kCpUtf8, std::string(69631, 'x') + "\r\nnext\n", 0, 0, 69633},
        {"a break in the third read", kCpUtf8, std::string(69632 + 10, 'x') + "\nz", 0, 0, 69643},
        {"a final lone CR", kCpUtf8, "abc\r", 0, 0, 4},
        {"no break before the end", kCpUtf8, "abc\ndef", 4, 0, large::kNoLineStart},
        {"a break beyond the end given is not seen", kCpUtf8, "abc\ndef", 0, 3, large::kNoLineStart},
        {"UTF-16 BE CR LF", kCpUtf16Be, std::string("\0a\0\r\0\n\0b", 8), 0, 0, 6},
        {"UTF-16 odd final byte is never a break", kCpUtf16Le, std::string("a\0b\0\n", 5), 0, 0, large::kNoLineStart},
    };
    // One buffer serves all the cases, so bytes left by a longer file must not affect the search
    // in a shorter one.
    std::string buffer;
    for (const Case& c : cases) {
        // Each case overwrites the same file, which is why its handle is closed at the end of the
        // round.
        const std::wstring path = WriteTemp(dir, L"next.txt", c.content);
        HANDLE file = OpenRead(path);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.name;
        const uint64_t end = c.end ? c.end : c.content.size();
        bool shortRead = false;
        EXPECT_EQ(large::NextLineStart(file, FormatOf(c.codePage), end, c.from, buffer, nullptr, &shortRead), c.expected)
            << c.name;
        // The end given never exceeds the file here, so the flag must stay false, also when no
        // line start is found.
        EXPECT_FALSE(shortRead) << c.name;
        CloseHandle(file);
    }
    // The file is shorter than the caller believes: the search ends and says so.
    const std::wstring path = WriteTemp(dir, L"shrunk.txt", "abcdef");
    HANDLE file = OpenRead(path);
    RecordedPauses pauses;
    std::atomic<bool> stop{false};
    bool shortRead = false;
    // The caller claims 100 bytes while the file has 6. The search tries again through the whole
    // row of 40 waits before it gives up, and then sets shortRead, so that this result differs
    // from a file that simply has no break.
    EXPECT_EQ(large::NextLineStart(file, FormatOf(kCpUtf8), 100, 0, buffer, &stop, &shortRead), large::kNoLineStart);
    EXPECT_TRUE(shortRead);
    EXPECT_EQ(pauses.waits.size(), 40u);
    // Without the flag the bytes that came are used.
    EXPECT_EQ(large::NextLineStart(file, FormatOf(kCpUtf8), 100, 0, buffer, nullptr, nullptr), large::kNoLineStart);
    CloseHandle(file);
}

// ---- Chunks ----

namespace {
// Makes a chunk without a file. A fileSize of 0 means that the chunk reaches the end of the file;
// a larger value says that bytes follow which are not loaded.
LargeFile::Chunk ChunkOf(uint32_t codePage, std::string bytes, uint64_t start = 0, uint64_t fileSize = 0,
                         uint64_t dataStart = 0) {
    LargeFile::Chunk chunk;
    chunk.format = FormatOf(codePage, dataStart);
    chunk.start = start;
    // Has to come before the move below, which leaves the contents of bytes unspecified.
    chunk.fileSize = fileSize ? fileSize : start + bytes.size();
    chunk.bytes = std::move(bytes);
    return chunk;
}
}  // namespace

TEST(LargeRead, ChunkIsLineStart) {
    // Offsets 100 to 109: a b CR LF c d CR e LF CR; the file goes on after the chunk.
    const LargeFile::Chunk chunk = ChunkOf(kCpUtf8, "ab\r\ncd\re\n\r", 100, 200);
    // The CR at 102 and the LF at 103 form one break, so 103 is no start and 104 is. Position 110
    // follows a final CR whose successor is unknown and still counts as a start. Position 100 does
    // not, since nothing tells what stands before it.
    struct Case {
        uint64_t pos;
        bool lineStart;
    } cases[] = {
        {0, true},      // at the data start
        {100, false},   // the unit before is not loaded
        {101, false},   // inside a line
        {103, false},   // between CR and LF
        {104, true},    // after CR LF
        {107, true},    // after a lone CR
        {109, true},    // after an LF
        {110, true},    // after a CR whose next unit is not loaded
        {111, false},   // beyond the chunk
    };
    for (const Case& c : cases) EXPECT_EQ(chunk.IsLineStart(c.pos), c.lineStart) << c.pos;
    // The mark takes bytes 0 and 1, so the first line starts at 2 and not at 0. Position 4 is the
    // end of the file, but the unit before it is a letter.
    const LargeFile::Chunk marked = ChunkOf(kCpUtf16Le, std::string("\xFF\xFE" "a\0", 4), 0, 4, 2);
    EXPECT_TRUE(marked.IsLineStart(2));
    EXPECT_FALSE(marked.IsLineStart(4));
}

TEST(LargeRead, ChunkCharStart) {
    struct Case {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        // known is an offset where a character is known to start. Shift-JIS needs it because a
        // trail byte can look like a lead: walking from 0, the bytes 82 A0 fill 1 and 2, so
        // position 2 moves to 3. With known at 3, behind the position, no walk is possible and 2
        // stays.
        uint64_t pos, limit, known, expected;
    } cases[] = {
        {"UTF-8 inside a three-byte character", kCpUtf8, "a\xE2\x82\xAC" "b", 2, 10, 0, 4},
        {"UTF-8 at a character start", kCpUtf8, "a\xE2\x82\xAC" "b", 1, 10, 0, 1},
        {"UTF-8 never beyond the limit", kCpUtf8, "a\xE2\x82\xAC" "b", 2, 3, 0, 3},
        {"UTF-8 at most three continuation bytes", kCpUtf8, "a\x80\x80\x80\x80\x80", 1, 10, 0, 4},
        {"UTF-16 on a low surrogate", kCpUtf16Le, std::string("\x3D\xD8\x00\xDE" "a\0", 6), 2, 10, 0, 4},
        {"UTF-16 on a high surrogate", kCpUtf16Le, std::string("\x3D\xD8\x00\xDE" "a\0", 6), 0, 10, 0, 0},
        {"Shift-JIS on a trail byte, walked from a known start", 932, "a\x82\xA0\x82\xA0", 2, 10, 0, 3},
        {"Shift-JIS trail byte that looks like a lead", 932, "\x88\x9F\x88\x9F", 1, 10, 0, 2},
        {"Shift-JIS with no known start before pos", 932, "a\x82\xA0\x82\xA0", 2, 10, 3, 2},
        {"GB18030 inside a four-byte character", 54936, "a\x95\x32\x82\x36" "b", 3, 10, 0, 5},
        {"Windows-1252 stays", 1252, "abc", 1, 10, 0, 1},
        {"at or past the limit gives the limit", 1252, "abc", 3, 2, 0, 2},
    };
    for (const Case& c : cases) {
        // The chunk starts at offset 0, so positions in the table are also indexes into its bytes.
        const LargeFile::Chunk chunk = ChunkOf(c.codePage, c.bytes);
        EXPECT_EQ(chunk.CharStart(c.pos, c.limit, c.known), c.expected) << c.name;
    }
}

namespace {
struct Piece {
    uint64_t offset, length;
    bool cut;
    bool operator==(const Piece&) const = default;
};
// Turns the pieces into text, so that a failed comparison prints both lists with offsets, lengths
// and cut marks.
std::string Show(const std::vector<Piece>& pieces) {
    std::string s;
    char buf[64];
    for (const Piece& p : pieces) {
        // Two 20-digit numbers with the braces, comma and cut mark fit into the 64 bytes. The
        // casts match the format, whatever type uint64_t is.
        snprintf(buf, sizeof buf, "{%llu,%llu%s} ", static_cast<unsigned long long>(p.offset),
                 static_cast<unsigned long long>(p.length), p.cut ? ",cut" : "");
        s += buf;
    }
    return s;
}
// Keeps the three values that the table lists and checks on the way that lineEnd is false in each
// entry SplitLines makes.
std::vector<Piece> Pieces(const std::vector<LargeFile::Entry>& entries) {
    std::vector<Piece> out;
    for (const auto& e : entries) {
        EXPECT_FALSE(e.lineEnd);
        out.push_back({e.offset, e.length, e.cut});
    }
    return out;
}
}  // namespace

TEST(LargeRead, ChunkSplitLines) {
    // The distance between grid points, counted from the data start. In the text below the euro
    // sign fills 16383 to 16385, so the cut due at 16384 moves to 16386, and the next one is still
    // at 32768, which makes a piece of 16382 bytes.
    const uint64_t k16 = 16384;
    // A UTF-8 line whose grid point 16384 falls on the second byte of a three-byte character.
    const std::string euroAtGrid = std::string(k16 - 1, 'a') + "\xE2\x82\xAC" + std::string(k16, 'b') + "\n";
    struct Case {
        const char* name;
        LargeFile::Chunk chunk;
        uint64_t from;
        // True when from is the start of a line, whose first piece must hold at least 16 KiB: a
        // line starting at 3 skips 16384 and is cut at 32768. False when from is a cut point,
        // where the next grid point applies even if the piece gets shorter.
        bool startsLine;
        // An entry must end at or before limit: with 7, the line from 6 to 9 is left out.
        // maxEntries stops the splitting by count instead.
        uint64_t limit, maxEntries;
        std::vector<Piece> entries;
        // The end of the last entry, or from when there is none, so a caller can continue there. A
        // line whose end is not decided within the chunk is left for later: after "a", LF, "b", CR
        // in a longer file it is 2, because an LF may follow the CR.
        uint64_t reached;
    } cases[] = {
        {"a line of exactly 16 KiB and its LF is one entry", ChunkOf(kCpUtf8, std::string(k16, 'x') + "\n"), 0, true,
         UINT64_MAX, 100, {{0, k16 + 1, false}}, k16 + 1},
        {"one byte more is cut on the grid", ChunkOf(kCpUtf8, std::string(k16 + 1, 'x') + "\n"), 0, true, UINT64_MAX,
         100, {{0, k16, true}, {k16, 2, false}}, k16 + 2},
        {"a cut inside a character moves to its end; the next cut stays on the grid", ChunkOf(kCpUtf8, euroAtGrid), 0,
         true, UINT64_MAX, 100, {{0, k16 + 2, true}, {k16 + 2, k16 - 2, true}, {2 * k16, 3, false}}, 2 * k16 + 3},
        {"from a cut point the next cut is the next grid point", ChunkOf(kCpUtf8, euroAtGrid), k16 + 2, false,
         UINT64_MAX, 100, {{k16 + 2, k16 - 2, true}, {2 * k16, 3, false}}, 2 * k16 + 3},
        {"the first piece of a line holds at least 16 KiB", ChunkOf(kCpUtf8, "ab\n" + std::string(2 * k16, 'x') + "\n"),
         0, true, UINT64_MAX, 100, {{0, 3, false}, {3, 2 * k16 - 3, true}, {2 * k16, 4, false}}, 2 * k16 + 4},
        {"CR LF, lone CR and a last line without a break at the end of the file",
         ChunkOf(kCpUtf8, "a\r\nb\rc"), 0, true, UINT64_MAX, 100, {{0, 3, false}, {3, 2, false}, {5, 1, false}}, 6},
        {"a last line without a break stops when the file goes on", ChunkOf(kCpUtf8, "a\nbc", 0, 100), 0, true,
         UINT64_MAX, 100, {{0, 2, false}}, 2},
        {"an undecided CR at the chunk's end stops", ChunkOf(kCpUtf8, "a\nb\r", 0, 100), 0, true, UINT64_MAX, 100,
         {{0, 2, false}}, 2},
        {"a CR at the end of the file is a break", ChunkOf(kCpUtf8, "a\nb\r"), 0, true, UINT64_MAX, 100,
         {{0, 2, false}, {2, 2, false}}, 4},
        {"no entry beyond the limit", ChunkOf(kCpUtf8, "ab\ncd\nef\n"), 0, true, 7, 100, {{0, 3, false}, {3, 3, false}}, 6},
        {"at most maxEntries entries", ChunkOf(kCpUtf8, "ab\ncd\nef\n"), 0, true, UINT64_MAX, 2,
         {{0, 3, false}, {3, 3, false}}, 6},
        {"a cut point too close to a chunk end that is not the file's end waits for more bytes",
         ChunkOf(kCpUtf8, std::string(k16 + 2, 'x'), 0, 100000), 0, true, UINT64_MAX, 100, {}, 0},
        {"UTF-16 with a mark: the grid counts from the data start",
         ChunkOf(kCpUtf16Le, "\xFF\xFE" + std::string(k16 + 2, 'a') + std::string("\n\0", 2), 0, 0, 2), 2, true,
         UINT64_MAX, 100, {{2, k16, true}, {2 + k16, 4, false}}, k16 + 6},
    };
    for (const Case& c : cases) {
        std::vector<LargeFile::Entry> out;
        // The list is new for each case, so the entries compared come from this call alone.
        const uint64_t reached = c.chunk.SplitLines(c.from, c.startsLine, c.limit, c.maxEntries, out);
        EXPECT_EQ(Show(Pieces(out)), Show(c.entries)) << c.name;
        EXPECT_EQ(reached, c.reached) << c.name;
    }
}
