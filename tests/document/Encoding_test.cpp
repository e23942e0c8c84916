/*
 * Exercises the conversion between file bytes and UTF-8 text through tables of inputs and wanted
 * results: the list and names of encodings, detection, line endings, decoding, encoding and work
 * in pieces. Small helpers turn the out parameters of DecodeBytes and EncodeText into structs that
 * a row can compare field by field. Positions of undecodable input are offsets into the decoded
 * UTF-8 text, with -1 for none. Several tests hold one path against another, such as pieces
 * against the whole or names against the bytes written. The bad-input tests send generated bytes
 * through CheckOne, which places them against an unreadable page so that an overread faults. Some
 * expectations depend on the ANSI and OEM code pages of the machine.
 */
#include "document/Encoding.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>

#include "base/Settings.h"
#include "base/Text.h"

namespace {

// Taking ints lets a row list zeros and values above 0x7F side by side. The zeros stay in the
// string, whereas building it from a plain literal would stop at the first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

std::string Hex(std::string_view s) {
    std::string out;
    // Two digits and the terminator need three bytes, so four are enough. The loop variable is
    // unsigned because a negative char would be widened with its sign, and 0xE9 would print as
    // ffffffe9 cut to fit.
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

struct Decoded {
    bool ok;
    std::string text;
    int64_t invalid;
};

// Takes the bytes by value so that a caller can move them in. `invalid` is not set here; the value
// compared later is the one DecodeBytes stores, which it does on failure too.
Decoded Decode(std::string bytes, Encoding e) {
    Decoded d;
    d.ok = DecodeBytes(std::move(bytes), e, d.text, &d.invalid);
    return d;
}

struct Encoded {
    bool ok;
    std::string bytes;
    bool lossy;
};

// `lossy` gets its value from EncodeText alone, so look at `ok` first where the code page may not
// exist on the system.
Encoded Encode(std::string_view text, Encoding e) {
    Encoded r;
    r.ok = EncodeText(text, e, r.bytes, &r.lossy);
    return r;
}

}  // namespace

// ---- Lists and names ----

TEST(EncodingList, UnicodeFirstThenAnsiOemAndTheTableInOrder) {
    const auto& list = EncodingList();
    const std::pair<Encoding, const wchar_t*> unicode[] = {
        {{65001, false}, L"UTF-8"},         {{65001, true}, L"UTF-8 with BOM"}, {{1200, true}, L"UTF-16 LE BOM"},
        {{1201, true}, L"UTF-16 BE BOM"},   {{1200, false}, L"UTF-16 LE"},      {{1201, false}, L"UTF-16 BE"},
        {{12000, true}, L"UTF-32 LE BOM"},  {{12001, true}, L"UTF-32 BE BOM"},
    };
    // Stops the test before the indexing below can run past the end: with eight Unicode entries
    // the list must hold at least eleven.
    ASSERT_GT(list.size(), std::size(unicode) + 2);
    for (size_t i = 0; i < std::size(unicode); ++i) {
        EXPECT_EQ(list[i].encoding, unicode[i].first) << i;
        EXPECT_EQ(list[i].label, unicode[i].second) << i;
        EXPECT_EQ(list[i].group, L"");
    }
    // `next` walks the list from index 8, and each optional entry moves it on only when it is
    // expected to be there. The same checks therefore hold on machines with different code pages.
    size_t next = std::size(unicode);
    const unsigned ansi = GetACP(), oem = GetOEMCP();
    // A system whose ANSI code page is UTF-8 gets no separate ANSI entry, as 65001 is already at
    // index 0. The OEM entry is dropped for the same reason, and also when it equals the ANSI one.
    if (ansi != 65001) {
        EXPECT_EQ(list[next].encoding, (Encoding{ansi, false}));
        EXPECT_EQ(list[next].label, L"ANSI (" + CodePageName(ansi) + L")");
        ++next;
    }
    if (oem != ansi && oem != 65001) {
        EXPECT_EQ(list[next].encoding, (Encoding{oem, false}));
        EXPECT_EQ(list[next].label, L"OEM (" + CodePageName(oem) + L")");
        ++next;
    }
    // The table follows in its own order, less what the system cannot convert; Latin-1 always stays.
    ASSERT_EQ(KnownCodePages().size(), 51u);
    for (const KnownCodePage& row : KnownCodePages()) {
        if (row.codePage != 28591 && !IsValidCodePage(row.codePage)) continue;
        ASSERT_LT(next, list.size());
        EXPECT_EQ(list[next].encoding, (Encoding{row.codePage, false}));
        EXPECT_EQ(list[next].label, row.name);
        EXPECT_EQ(list[next].group, row.group);
        ++next;
    }
    // Proves that nothing follows the table: the walk has to end exactly at the size of the list.
    EXPECT_EQ(next, list.size());
    // The ANSI code page appears twice; the first is found.
    EXPECT_EQ(EncodingIndex({ansi, false}), 8);
    // The mark is part of the comparison. Code page 1252 is only listed without one, so asking for
    // it with a mark finds nothing.
    EXPECT_EQ(EncodingIndex({1252, true}), -1);
}

TEST(EncodingList, BuiltOnceForManyThreads) {
    std::vector<const std::vector<EncodingChoice>*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of `seen`, which was sized beforehand, so no lock is
    // needed. The slots are read after all the threads have been joined.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &EncodingList(); });
    for (auto& t : threads) t.join();
    // Equal addresses show that the threads were handed one and the same vector; equal contents
    // would not rule out a second build.
    for (auto* p : seen) EXPECT_EQ(p, &EncodingList());
}

TEST(EncodingList, DefaultEncodingClampsTheStoredIndex) {
    const auto& list = EncodingList();
    // An index below zero becomes 0 and one past the end becomes the last entry. An index in range
    // is used as it is, so 2 gives UTF-16 LE with a mark.
    EXPECT_EQ(DefaultEncoding(-3), (Encoding{65001, false}));
    EXPECT_EQ(DefaultEncoding(0), (Encoding{65001, false}));
    EXPECT_EQ(DefaultEncoding(2), (Encoding{1200, true}));
    EXPECT_EQ(DefaultEncoding(100000), list.back().encoding);
    // The setting of new documents' encoding.
    const int saved = TheSettings.NewEncoding;
    TheSettings.NewEncoding = -1;
    EXPECT_EQ(DefaultEncoding(), (Encoding{65001, false}));
    TheSettings.NewEncoding = 3;
    EXPECT_EQ(DefaultEncoding(), (Encoding{1201, true}));
    TheSettings.NewEncoding = 1 << 30;
    EXPECT_EQ(DefaultEncoding(), list.back().encoding);
    TheSettings.NewEncoding = saved;
}

// One encoding has three names: a short one, an identifier that ParseEncoding reads back, and a
// full one. The row for 437 expects the full name to begin with OEM, which holds where 437 is the
// OEM code page of the machine.
TEST(EncodingNames, ShortNamesIdentifiersAndNames) {
    struct Case {
        Encoding e;
        const wchar_t* shortName;
        const wchar_t* id;
        const wchar_t* name;
    } cases[] = {
        {{65001, false}, L"UTF-8", L"utf-8", L"UTF-8"},
        {{65001, true}, L"UTF-8 BOM", L"utf-8-bom", L"UTF-8 with BOM"},
        {{1200, false}, L"UTF-16 LE", L"utf-16le", L"UTF-16 LE"},
        {{1200, true}, L"UTF-16 LE BOM", L"utf-16le-bom", L"UTF-16 LE BOM"},
        {{1201, false}, L"UTF-16 BE", L"utf-16be", L"UTF-16 BE"},
        {{1201, true}, L"UTF-16 BE BOM", L"utf-16be-bom", L"UTF-16 BE BOM"},
        {{12000, true}, L"UTF-32 LE BOM", L"utf-32le-bom", L"UTF-32 LE BOM"},
        {{12001, true}, L"UTF-32 BE BOM", L"utf-32be-bom", L"UTF-32 BE BOM"},
        // Without a mark, UTF-32 is named as written: no mark in the name, the identifier or the file.
        {{12000, false}, L"UTF-32 LE", L"utf-32le", L"Code page 12000"},
        {{12001, false}, L"UTF-32 BE", L"utf-32be", L"Code page 12001"},
        {{28591, false}, L"ISO-8859-1 (Latin-1)", L"28591", L"ISO-8859-1 (Latin-1)"},
        {{1251, false}, L"Windows-1251", L"1251", L"Windows-1251"},
        {{437, false}, L"DOS-437 (OEM United States)", L"437", L"OEM (DOS-437 (OEM United States))"},
        {{4242, false}, L"Code page 4242", L"4242", L"Code page 4242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e.codePage << " bom " << c.e.bom);
        EXPECT_EQ(EncodingShortName(c.e), c.shortName);
        EXPECT_EQ(EncodingId(c.e), c.id);
        EXPECT_EQ(EncodingName(c.e), c.name);
    }
    // The short name of the ANSI code page is just ANSI, whatever its number, while the identifier
    // of a code page stays its number.
    EXPECT_EQ(EncodingShortName({GetACP(), false}), L"ANSI");
    EXPECT_EQ(EncodingId({1252, false}), L"1252");
    EXPECT_EQ(CodePageName(936), L"GBK");
    EXPECT_EQ(CodePageName(1), L"Code page 1");
    EXPECT_EQ(LineEndingName(0), L"Windows (CR LF)");
    EXPECT_EQ(LineEndingName(1), L"Macintosh (CR)");
    EXPECT_EQ(LineEndingName(2), L"Unix (LF)");
    // An index outside 0 to 2 falls back to the Windows name, so the -1 that DetectLineEnding
    // gives for text without line ends can be passed on as it is.
    EXPECT_EQ(LineEndingName(-1), L"Windows (CR LF)");
}

// Blanks around the text and letter case do not matter. A bare utf-16 or utf-32 means
// little-endian with a mark, but naming the byte order without "bom" means no mark. Leading digits
// are read as a code page, so 932abc gives 932, while 0, 99999 and a number too long for an
// integer give nothing.
TEST(EncodingNames, ParseEncoding) {
    struct Case {
        const wchar_t* text;
        std::optional<Encoding> want;
    } cases[] = {
        {L"utf-8", Encoding{65001, false}},
        {L"UTF8", Encoding{65001, false}},
        {L"utf-8-bom", Encoding{65001, true}},
        {L"utf8bom", Encoding{65001, true}},
        {L"UTF-8 BOM", Encoding{65001, true}},
        {L"  \tUTF-16 \r\n", Encoding{1200, true}},
        {L"Unicode", Encoding{1200, true}},
        {L"utf16", Encoding{1200, true}},
        {L"utf-16le-bom", Encoding{1200, true}},
        {L"utf-16le", Encoding{1200, false}},
        {L"utf-16be-bom", Encoding{1201, true}},
        {L"utf-16BE bom", Encoding{1201, true}},
        {L"utf-16be", Encoding{1201, false}},
        {L"utf-32", Encoding{12000, true}},
        {L"utf-32le-bom", Encoding{12000, true}},
        {L"utf-32be-bom", Encoding{12001, true}},
        {L"utf-32le", Encoding{12000, false}},
        {L"utf-32be", Encoding{12001, false}},
        {L"ANSI", Encoding{GetACP(), false}},
        {L"acp", Encoding{GetACP(), false}},
        {L"oem", Encoding{GetOEMCP(), false}},
        {L"Latin1", Encoding{28591, false}},
        {L"latin-1", Encoding{28591, false}},
        {L"ISO-8859-1", Encoding{28591, false}},
        {L"binary", Encoding{28591, false}},
        {L"1252", Encoding{1252, false}},
        {L"932abc", Encoding{932, false}},
        {L"28591", Encoding{28591, false}},
        {L"12000", Encoding{12000, false}},
        {L"1200", Encoding{1200, false}},
        {L"65001", Encoding{65001, false}},
        {L"99999", std::nullopt},
        {L"0", std::nullopt},
        {L"99999999999999999999999", std::nullopt},
        {L"windows-1251", Encoding{1251, false}},
        {L"koi8-r", Encoding{20866, false}},
        {L"UTF-8 WITH BOM", Encoding{65001, true}},
        {L"", std::nullopt},
        {L"   ", std::nullopt},
        {L"utf-9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << ToUtf8(c.text) << "'");
        auto got = ParseEncoding(c.text);
        // Must be an ASSERT: the lines below read `c.want`, which holds a value only if both sides
        // agree on that.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->codePage, c.want->codePage);
            EXPECT_EQ(got->bom, c.want->bom);
        }
    }
    // The ANSI entry's own label in other letter case.
    std::wstring ansiLabel = EncodingList()[8].label;
    // Changes the letters in place and takes a count of characters, so the terminator plays no
    // part. The digits and brackets of the label stay as they were.
    CharUpperBuffW(ansiLabel.data(), static_cast<DWORD>(ansiLabel.size()));
    EXPECT_EQ(ParseEncoding(ansiLabel), (Encoding{GetACP(), false}));
}

// The status bar, the session file and the bytes written must tell the same about a byte-order mark.
TEST(EncodingNames, NameIdentifierAndBytesAgreeOnTheMark) {
    std::vector<Encoding> all;
    for (const auto& c : EncodingList()) all.push_back(c.encoding);
    // The list has no UTF-32 without a mark, so these pairs are added by hand. The ones already
    // listed are simply checked twice.
    for (uint32_t cp : {65001u, 1200u, 1201u, 12000u, 12001u})
        for (bool bom : {false, true}) all.push_back({cp, bom});
    for (const Encoding& e : all) {
        SCOPED_TRACE(testing::Message() << e.codePage << " bom " << e.bom);
        auto parsed = ParseEncoding(EncodingId(e));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, e);
        // The other code pages have no mark to agree on, so for them only the way from the
        // identifier back to the encoding is checked.
        if (!IsUnicodeCodePage(e.codePage)) continue;
        std::string bytes;
        ASSERT_TRUE(EncodeText("a", e, bytes));
        // The letter "a" alone takes 1 byte in UTF-8, 2 in UTF-16 and 4 in UTF-32, so anything
        // longer includes a mark. UTF-8 with a mark gives 3 + 1 = 4 bytes, which is more than 1.
        // This has to be worked out before `bytes` is moved away below.
        bool marked = bytes.size() > (e.codePage == 65001 ? 1u : e.codePage >= 12000 ? 4u : 2u);
        std::wstring shortName = EncodingShortName(e);
        EXPECT_EQ(marked, e.bom);
        EXPECT_EQ(shortName.ends_with(L"BOM"), marked);
        EXPECT_EQ(EncodingId(e).ends_with(L"-bom"), marked);
        // Reading the file back finds what the name says.
        DecodedFile d;
        std::wstring error;
        ASSERT_TRUE(DecodeFile(std::move(bytes), std::nullopt, {}, d, error));
        // Without a mark, one letter is too little to tell UTF-16 or UTF-32 by, so only marked
        // bytes have to be detected as the encoding that wrote them.
        if (marked) {
            EXPECT_EQ(d.encoding, e);
        }
    }
}

// ---- Detection ----

TEST(EncodingDetect, MarksNulCensusUtf8AndAnsi) {
    // The repeated piece is 6 bytes long and is repeated 10922 + 100 = 11022 times. The zero
    // therefore lies at offset 66132, past the first 65536 bytes, and must not turn the text into
    // binary.
    const std::string bigUtf8 = Repeat("abc\xC3\xA9\n", 65536 / 6 + 100) + std::string(1, '\0');
    // The rows set the limits of the guessing. Without a mark, 20 units of UTF-16 are recognised
    // but 10 are taken as binary. Stray bytes are forgiven up to 16 if there are 8 good sequences
    // for each: 16 beside 128 pass as UTF-8, 17 beside 136 fall to the ANSI code page, or to 1252
    // where that is UTF-8 itself.
    struct Case {
        const char* what;
        std::string bytes;
        Encoding want;
        bool binary;
    } cases[] = {
        {"empty", "", {65001, false}, false},
        {"mark alone", "\xEF\xBB\xBF", {65001, true}, false},
        {"utf-8 mark", "\xEF\xBB\xBF" "abc", {65001, true}, false},
        {"utf-32 le mark", Bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}), {12000, true}, false},
        {"utf-32 le mark alone", Bytes({0xFF, 0xFE, 0, 0}), {12000, true}, false},
        {"utf-32 be mark", Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'a'}), {12001, true}, false},
        {"utf-16 le mark", Bytes({0xFF, 0xFE, 'a', 0}), {1200, true}, false},
        {"utf-16 le mark, 3 bytes", Bytes({0xFF, 0xFE, 0}), {1200, true}, false},
        {"utf-16 be mark", Bytes({0xFE, 0xFF, 0, 'a'}), {1201, true}, false},
        {"utf-16 le, 20 units", Repeat(std::string("A\0", 2), 20), {1200, false}, false},
        {"utf-16 be, 20 units", Repeat(std::string("\0A", 2), 20), {1201, false}, false},
        {"utf-16 le, 10 units", Repeat(std::string("A\0", 2), 10), {28591, false}, true},
        {"single zero", std::string(1, '\0'), {28591, false}, true},
        {"zero and byte", std::string("\0a", 2), {28591, false}, true},
        {"zeros everywhere", std::string(100, '\0'), {28591, false}, true},
        {"zero after 64 KiB", bigUtf8, {65001, false}, false},
        {"ascii", "plain text\r\n", {65001, false}, false},
        {"utf-8", "gr\xC3\xBC\xC3\x9F", {65001, false}, false},
        {"cut utf-8", "price \xE2\x82", {65001, false}, false},
        {"latin bytes", "gr\xFC\xDF", {GetACP() == 65001 ? 1252u : GetACP(), false}, false},
        // A few bytes that are not UTF-8 among many sequences that are: UTF-8 with stray bytes.
        {"utf-8 and a stray byte", Repeat("gr\xC3\xBC\xC3\x9F ", 4) + "\xFF", {65001, false}, false},
        {"utf-8 and as many stray bytes as it takes", Repeat("\xC3\xBC", 8 * 16) + Repeat("\xFF", 16), {65001, false},
         false},
        {"one stray byte too many", Repeat("\xC3\xBC", 8 * 17) + Repeat("\xFF", 17), {GetACP() == 65001 ? 1252u : GetACP(), false},
         false},
        {"too few sequences beside the stray bytes", "gr\xC3\xBC \xFF \xFE", {GetACP() == 65001 ? 1252u : GetACP(), false},
         false},
        {"a code page's bytes that form a UTF-8 sequence by chance", "\xC8\xAB\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7",
         {GetACP() == 65001 ? 1252u : GetACP(), false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // None of these inputs may be swayed by the fallback, not even the empty one. Three
        // different fallbacks must lead to the same answer.
        for (Encoding fallback : {Encoding{65001, false}, Encoding{1200, true}, Encoding{1252, false}}) {
            DetectedEncoding d = DetectEncoding(c.bytes, fallback);
            EXPECT_EQ(d.encoding, c.want) << d.encoding.codePage << " " << d.encoding.bom;
            EXPECT_EQ(d.binary, c.binary);
        }
    }
}

// A sequence cut off by the end of the input counts as valid, as the bytes may be the start of a
// longer text. The same bytes followed by something that does not continue them are broken.
TEST(EncodingDetect, IsValidUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"abcdefghijklmnopq", true},
        {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"\xC0\x80", false},                  // overlong NUL
        {"\xC1\xBF", false},                  // overlong
        {"\xE0\x9F\xBF", false},              // overlong three-byte
        {"\xED\xA0\x80", false},              // surrogate
        {"\xED\x9F\xBF", true},               // last before the surrogates
        {"\xF0\x8F\xBF\xBF", false},          // overlong four-byte
        {"\xF4\x90\x80\x80", false},          // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"abc\xFF", false},
        {"\xC3(", false},
        {"\xE2\x28\xA1", false},
        {"12345678\xE2\x82", true},           // cut off at the end
        {"12345678\xE2", true},
        {"12345678\xF0\x9F\x98", true},
        {"12345678\xE2" "a", false},          // not cut off: broken
        {"1234567\xE2\x82" "abcdefgh", false},
        {"abcdefgh\x80" "abcdefgh", false},   // a bad byte right after an ASCII block
        {"abcdefg\xC3\xA9" "abcdefgh", true}, // a sequence across the block boundary
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << Hex(c.bytes);
    // Every alignment of a bad byte behind an ASCII run.
    for (size_t k = 0; k < 24; ++k) {
        std::string s(k, 'x');
        EXPECT_TRUE(IsValidUtf8(s + "\xC3\xA9")) << k;
        EXPECT_FALSE(IsValidUtf8(s + "\xA9" + "xxxxxxxxxxxx")) << k;
    }
}

// The most frequent line end wins. On a tie CR LF goes before LF and LF before CR, so one of each
// gives 0, and one LF with one CR gives 2. The CR of a CR LF is not counted on its own: CR CR LF
// is one CR and one CR LF. Text without line ends gives -1.
TEST(EncodingDetect, LineEndingVote) {
    struct Case {
        std::string text;
        int want;
        bool mixed;
    } cases[] = {
        {"", -1, false},
        {"no line end", -1, false},
        {"a\r\nb\nc\r", 0, true},
        {"a\nb\rc\r", 1, true},
        {"a\nb\r", 2, true},
        {"a\r\nb\n", 0, true},
        {"a\r\nb\n\n", 2, true},
        {"a\r\n\r\n", 0, false},
        {"\r", 1, false},
        {"\n\n", 2, false},
        {"\r\r\n", 0, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the wanted value, so the check fails if the function leaves it
        // unwritten.
        bool mixed = !c.mixed;
        EXPECT_EQ(DetectLineEnding(c.text, &mixed), c.want) << Hex(c.text);
        EXPECT_EQ(mixed, c.mixed) << Hex(c.text);
        EXPECT_EQ(DetectLineEnding(c.text), c.want);
    }
    // Only the first 4 MiB count; a CR LF whose LF is the first byte past them counts as CR LF.
    std::string big(4194304 - 1, 'x');
    big += "\r\n";
    big += Repeat("\n", 10);
    bool mixed = true;
    EXPECT_EQ(DetectLineEnding(big, &mixed), 0);
    EXPECT_FALSE(mixed);
}

// ---- Code points ----

TEST(EncodingUtf8, NextUtf8AndAppendUtf8) {
    struct Case {
        std::string bytes;
        uint32_t cp;
        size_t end;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", 0xFFFD, 2},              // overlong: consumed
        {"\xED\xA0\x80", 0xFFFD, 3},          // surrogate: consumed
        {"\xF4\x90\x80\x80", 0xFFFD, 4},      // too high: consumed
        {"\xF7\xBF\xBF\xBF", 0xFFFD, 4},
        {"\x80", 0xFFFD, 1},
        {"\xF8\x80", 0xFFFD, 1},
        {"\xE2\x82", 0xFFFD, 2},              // cut off: stops at the end
        {"\xE2\x82" "A", 0xFFFD, 2},          // broken: stops at the byte that came first
        {"\xC3" "A", 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(NextUtf8(c.bytes, pos), c.cp) << Hex(c.bytes);
        EXPECT_EQ(pos, c.end) << Hex(c.bytes);
    }
    // These are the values on both sides of each change of length: 0x7F still takes one byte and
    // 0x80 two, 0xFFFF takes three and 0x10000 four.
    for (uint32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string s;
        AppendUtf8(s, cp);
        EXPECT_EQ(s.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
        size_t pos = 0;
        EXPECT_EQ(NextUtf8(s, pos), cp);
        EXPECT_EQ(pos, s.size());
    }
}

// The conversions run in pieces; small pieces show that no character is split where they are cut.
TEST(EncodingUtf8, PiecesNeverSplitACharacter) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    const std::wstring wide = ToWide(text);
    for (size_t piece = 1; piece <= 8; ++piece) {
        SCOPED_TRACE(piece);
        // A character can take four bytes, so smaller pieces cannot hold each one whole and are
        // not tried in this direction.
        if (piece >= 4) { EXPECT_EQ(encoding_detail::Utf8ToUtf16(text, piece), wide); }
        std::string out = "prefix";
        // The conversion appends, which is why "prefix" must still be in front afterwards. A piece
        // of one unit has to succeed as well, but its text is not compared, since a surrogate pair
        // needs two units.
        EXPECT_TRUE(encoding_detail::AppendUtf16AsUtf8(wide, out, piece));
        if (piece >= 2) { EXPECT_EQ(out, "prefix" + text); }
    }
    // A long run of stray continuation bytes must not stall the cutting.
    std::string stray(50, '\x80');
    // Looking back for the start of a character finds none in such a run, so the cut must be made
    // anyway. Each of the 50 bytes then becomes one U+FFFD.
    EXPECT_EQ(encoding_detail::Utf8ToUtf16(stray, 4), std::wstring(50, L'\xFFFD'));
    EXPECT_EQ(Utf8ToUtf16(""), L"");
}

TEST(EncodingCodePage, PiecesOfOtherCodePages) {
    // Shift-JIS text without a line end: pieces must end between two characters.
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea" "abc" "\x93\xfa\x96\x7b\xb6\xc0\x8c\xea";
    std::string whole;
    int64_t invalid = -1;
    // A piece of 1 << 20 bytes takes in the whole text at once and gives the result that the small
    // pieces are held against.
    ASSERT_TRUE(encoding_detail::DecodeCodePage(sjis, 932, whole, &invalid, 1 << 20));
    EXPECT_EQ(whole, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" "abc" "\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB6\xEF\xBE\x80\xE8\xAA\x9E");
    EXPECT_EQ(invalid, -1);
    // Starts at 2 because a character of this code page can take two bytes.
    for (size_t piece = 2; piece <= 7; ++piece) {
        std::string out;
        int64_t inv = -1;
        ASSERT_TRUE(encoding_detail::DecodeCodePage(sjis, 932, out, &inv, piece));
        EXPECT_EQ(out, whole) << piece;
        EXPECT_EQ(inv, -1) << piece;
    }
    // Lines are cut after their LF.
    const std::string lines = "one\ntwo\n\x82\xa0three";
    for (size_t piece = 2; piece <= 9; ++piece) {
        std::string out;
        ASSERT_TRUE(encoding_detail::DecodeCodePage(lines, 932, out, nullptr, piece));
        EXPECT_EQ(out, "one\ntwo\n\xE3\x81\x82three") << piece;
    }
    // Encoding: a piece never ends between the two halves of a surrogate pair (UTF-7 would write each
    // half of a split pair on its own).
    const std::wstring astral = L"a\xD83D\xDE00" L"b";
    std::string whole7;
    ASSERT_TRUE(encoding_detail::EncodeCodePage(astral, 65000, whole7, nullptr, 100));
    // With two units a piece would end after "a" and the first half of the pair, so it must end
    // after "a" instead. The pair then goes out whole in the next piece.
    for (size_t piece = 2; piece <= 4; ++piece) {
        std::string out;
        bool lossy = false;
        ASSERT_TRUE(encoding_detail::EncodeCodePage(astral, 65000, out, &lossy, piece));
        EXPECT_EQ(out, whole7) << piece;
        EXPECT_FALSE(lossy);
    }
    std::string cut;
    ASSERT_TRUE(encoding_detail::EncodeCodePage(astral, 65000, cut, nullptr, 1));  // pieces of one unit must split
    // Shows that the comparison in the loop above means something: a pair that really is split
    // does give other bytes.
    EXPECT_NE(cut, whole7);
}

// ---- Decoding ----

TEST(EncodingDecode, Cases) {
    const Encoding utf8{65001, false}, le{1200, false}, be{1201, false}, le32{12000, false}, be32{12001, false};
    // `invalid` counts in the decoded text and not in the input: "a", U+00E9 and a left-over byte
    // in UTF-16 give 3, as the text before it takes 1 + 2 bytes. Rows for code pages the system
    // converts give the start of the line with the bad byte, so lines of 9 and 17 bytes before it
    // give 26. A text of "*" is not compared.
    struct Case {
        const char* what;
        std::string bytes;
        Encoding e;
        std::string text;
        int64_t invalid;
    } cases[] = {
        {"utf-8 valid", "gr\xC3\xBC\xC3\x9F", utf8, "gr\xC3\xBC\xC3\x9F", -1},
        {"utf-8 mark skipped", "\xEF\xBB\xBFhi", {65001, true}, "hi", -1},
        {"utf-8 mark also without the flag", "\xEF\xBB\xBFhi", utf8, "hi", -1},
        {"utf-8 mark alone", "\xEF\xBB\xBF", {65001, true}, "", -1},
        {"utf-8 cut off", "x \xE2\x82", utf8, "x \xE2\x82", -1},
        // Bytes that are not UTF-8 stay as they are, so that saving writes them back unchanged.
        {"utf-8 stored replacement then FF", "a\xEF\xBF\xBD" "b\xFF" "c", utf8, "a\xEF\xBF\xBD" "b\xFF" "c", 5},
        {"utf-8 overlong", "ab\xC0\x80", utf8, "ab\xC0\x80", 2},
        {"utf-8 broken then cut", "\xE2(\xE2\x82", utf8, "\xE2(\xE2\x82", 0},
        {"utf-16 le", Bytes({'h', 0, 'i', 0, 0xAC, 0x20}), le, "hi\xE2\x82\xAC", -1},
        {"utf-16 be", Bytes({0, 'h', 0, 'i', 0x20, 0xAC}), be, "hi\xE2\x82\xAC", -1},
        {"utf-16 le mark", Bytes({0xFF, 0xFE, 'h', 0}), le, "h", -1},
        {"utf-16 le, reversed mark skipped", Bytes({0xFE, 0xFF, 'h', 0}), le, "h", -1},
        {"utf-16 be mark", Bytes({0xFE, 0xFF, 0, 'h'}), {1201, true}, "h", -1},
        {"utf-16 pair", Bytes({0x3D, 0xD8, 0x00, 0xDE, 'x', 0}), le, "\xF0\x9F\x98\x80x", -1},
        {"utf-16 odd length", Bytes({'a', 0, 0xE9, 0, 'b'}), le, "a\xC3\xA9", 3},
        {"utf-16 one byte", "a", le, "", 0},
        {"utf-16 lone high", Bytes({0xE9, 0, 0x3D, 0xD8, 'x', 0}), le, "\xC3\xA9\xEF\xBF\xBDx", 2},
        {"utf-16 lone high at end", Bytes({'a', 0, 0x3D, 0xD8}), le, "a\xEF\xBF\xBD", 1},
        {"utf-16 lone low", Bytes({0, 0x20, 0xDC, 0x00}), be, " \xEF\xBF\xBD", 1},
        {"utf-16 le lone high after an ASCII run", std::string("a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0\x3D\xD8x\0", 24), le,
         "abcdefghij\xEF\xBF\xBDx", 10},
        {"utf-16 be lone low after an ASCII run", std::string("\0a\0b\0c\0d\0e\0f\0g\0h\0i\xDC\x00\0x", 22), be,
         "abcdefghi\xEF\xBF\xBDx", 9},
        {"utf-16 lone low after pair", Bytes({0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDE}), le, "\xF0\x9F\x98\x80\xEF\xBF\xBD", 4},
        {"utf-32 le", Bytes({0x00, 0xF6, 0x01, 0x00, 'a', 0, 0, 0}), le32, "\xF0\x9F\x98\x80" "a", -1},
        {"utf-32 be mark", Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'a'}), be32, "a", -1},
        {"utf-32 le, reversed mark skipped", Bytes({0, 0, 0xFE, 0xFF, 'a', 0, 0, 0}), le32, "a", -1},
        {"utf-32 too high", Bytes({'a', 0, 0, 0, 0, 0, 0x11, 0, 'b', 0, 0, 0}), le32, "a\xEF\xBF\xBD" "b", 1},
        {"utf-32 surrogate", Bytes({0, 0, 0xD8, 0x00}), be32, "\xEF\xBF\xBD", 0},
        {"utf-32 left-over bytes", Bytes({'a', 0, 0, 0, 'b', 0}), le32, "a", 1},
        {"latin-1", "\x41\xE9\xFF\x80", {28591, false}, "A\xC3\xA9\xC3\xBF\xC2\x80", -1},
        {"1252", "\x80\x9F\xE9", {1252, false}, "\xE2\x82\xAC\xC5\xB8\xC3\xA9", -1},
        {"932 bad second line", "ok\n\x82\xa0\x85\x40\n", {932, false}, "*", 3},
        {"us-ascii bad byte after long lines", "line one\nline two is long\nx\xE9y", {20127, false}, "*", 26},
        {"us-ascii line end inside an ASCII run", "ab\ncdefghij\xE9", {20127, false}, "*", 3},
        {"us-ascii bad byte in a long first line", "a long first line \xE9", {20127, false}, "*", 0},
        {"1252 after lines", "first line\nsecond\n\xE9t\xE9", {1252, false}, "first line\nsecond\n\xC3\xA9t\xC3\xA9", -1},
        {"empty 1252", "", {1252, false}, "", -1},
        {"empty utf-16", "", le, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row is const and its bytes are needed again below, so a copy is handed over.
        std::string bytes = c.bytes;
        Decoded d = Decode(std::move(bytes), c.e);
        EXPECT_TRUE(d.ok);
        EXPECT_TRUE(bytes.empty());  // taken over
        if (c.text != "*") { EXPECT_EQ(Hex(d.text), Hex(c.text)); }
        EXPECT_EQ(d.invalid, c.invalid);
        // Without the position asked for, the same text.
        std::string again;
        EXPECT_TRUE(DecodeBytes(std::string(c.bytes), c.e, again));
        EXPECT_EQ(again, d.text);
        std::string view;
        // DecodeView reads from a view and leaves the input alone, yet has to give the same text
        // as DecodeBytes, which takes its input over.
        EXPECT_TRUE(encoding_detail::DecodeView(c.bytes, c.e, view));
        EXPECT_EQ(view, d.text);
    }
}

// UTF-16 is read without the system's help for speed; it must give what the system conversion gives.
TEST(EncodingDecode, Utf16ReadsAsTheSystemConversion) {
    // A fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 rng(99);
    // These units lie at the borders where the UTF-8 length changes and where the surrogates begin
    // and end. Drawing from a short list makes pairs and lone halves far more frequent than random
    // units would.
    const wchar_t pool[] = {L'a', L'\n', 0x7F, 0x80, 0x7FF, 0x800, 0xE9, 0x20AC, 0xFFFD, 0xFFFF, 0xFEFF,
                            0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00};
    for (int round = 0; round < 400; ++round) {
        std::wstring units;
        size_t n = rng() % 40;
        for (size_t i = 0; i < n; ++i) units += (rng() % 3 == 0) ? static_cast<wchar_t>(rng() & 0xFFFF) : pool[rng() % std::size(pool)];
        // DecodeBytes skips a mark at the start in either byte order, while the conversion it is
        // compared with keeps it. Such a first unit is replaced, or the two results would differ
        // for that reason alone.
        if (!units.empty() && (units[0] == 0xFEFF || units[0] == 0xFFFE)) units[0] = L'x';
        std::string want;
        AppendUtf16AsUtf8(units, want);
        for (bool big : {false, true}) {
            std::string bytes;
            for (wchar_t u : units) {
                char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                // The same units are written in both byte orders, so both readers have to arrive
                // at the one wanted text.
                bytes += big ? hi : lo;
                bytes += big ? lo : hi;
            }
            std::string got;
            ASSERT_TRUE(DecodeBytes(std::move(bytes), {big ? 1201u : 1200u, false}, got));
            ASSERT_EQ(Hex(got), Hex(want)) << round << (big ? " be" : " le");
        }
    }
}

TEST(EncodingDecode, UnknownCodePageFails) {
    // The old text and the 7 are there to be overwritten: a failed decoding must leave an empty
    // text and -1, not what an earlier call left behind.
    std::string out = "old";
    int64_t invalid = 7;
    EXPECT_FALSE(DecodeBytes(std::string("abc"), {60123, false}, out, &invalid));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(invalid, -1);
    DecodedFile d;
    std::wstring error;
    EXPECT_FALSE(DecodeFile(std::string("abc"), Encoding{60123, false}, {}, d, error));
    EXPECT_EQ(error, L"The file could not be decoded as Code page 60123.");
}

// ---- Encoding ----

TEST(EncodingEncode, Cases) {
    // A character that a code page lacks becomes "?" and sets `lossy`. The Unicode encodings lose
    // nothing: UTF-16 and UTF-32 write U+FFFD for broken UTF-8, and UTF-8 passes the bytes through
    // as they are. U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00, written low
    // byte first as 3D D8 00 DE. A mark is written even for empty text.
    struct Case {
        const char* what;
        std::string text;
        Encoding e;
        std::string bytes;
        bool lossy;
    } cases[] = {
        {"euro as latin-1", "\xE2\x82\xAC", {28591, false}, "?", true},
        {"latin-1", "A\xC3\xA9\xC3\xBF", {28591, false}, "A\xE9\xFF", false},
        {"euro utf-16 be mark", "\xE2\x82\xAC", {1201, true}, Bytes({0xFE, 0xFF, 0x20, 0xAC}), false},
        {"utf-16 le pair", "\xF0\x9F\x98\x80", {1200, false}, Bytes({0x3D, 0xD8, 0x00, 0xDE}), false},
        {"utf-16 le mark", "a", {1200, true}, Bytes({0xFF, 0xFE, 'a', 0}), false},
        {"utf-16 bad utf-8", "a\xFF", {1200, false}, Bytes({'a', 0, 0xFD, 0xFF}), false},
        {"utf-32 le mark", "a", {12000, true}, Bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}), false},
        {"utf-32 be", "\xF0\x9F\x98\x80", {12001, false}, Bytes({0, 0x01, 0xF6, 0x00}), false},
        {"utf-32 be mark", "", {12001, true}, Bytes({0, 0, 0xFE, 0xFF}), false},
        {"utf-32 bad utf-8", "\xC3", {12000, false}, Bytes({0xFD, 0xFF, 0, 0}), false},
        {"utf-8 mark", "a", {65001, true}, "\xEF\xBB\xBF" "a", false},
        {"utf-8 as it is", "a\xFF", {65001, false}, "a\xFF", false},
        {"1252 euro", "\xE2\x82\xAC", {1252, false}, "\x80", false},
        {"1252 a-macron", "x\xC4\x80", {1252, false}, "x?", true},
        {"1252 no best fit", "\xE2\x88\x9E", {1252, false}, "?", true},  // infinity is not "8"
        {"1251", "\xD0\x96", {1251, false}, "\xC6", false},
        {"932", "\xE6\x97\xA5", {932, false}, "\x93\xFA", false},
        {"932 lossy", "\xC3\xA9", {932, false}, "?", true},
        {"empty 1252", "", {1252, false}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Encoded r = Encode(c.text, c.e);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(Hex(r.bytes), Hex(c.bytes));
        EXPECT_EQ(r.lossy, c.lossy);
        // EncodeText must replace what the string held and not append to it. This call also leaves
        // out `lossy`, which may not change the bytes.
        std::string again = "old";
        EXPECT_TRUE(EncodeText(c.text, c.e, again));
        EXPECT_EQ(again, r.bytes);
    }
    std::string out;
    EXPECT_FALSE(EncodeText("abc", {60123, false}, out));
}

TEST(EncodingEncode, FirstLossyLineOffsetAndToCodePage) {
    EXPECT_EQ(ToCodePage(1252, L"\x20AC"), "\x80");
    EXPECT_EQ(ToCodePage(1252, L""), "");
    // The result is 0 when no line is lossy as well as when the first one is, as in the last check
    // here. A caller that needs to tell the two apart must know beforehand that something was
    // lost.
    EXPECT_EQ(FirstLossyLineOffset(1252, "abc\ndef\n"), 0u);
    // Lines of 932: the third holds an unmapped pair; the lines before it are 4 and 4 UTF-8 bytes.
    EXPECT_EQ(FirstLossyLineOffset(932, "abc\n\x82\xa0\n\x85\x40x\n"), 8u);
    EXPECT_EQ(FirstLossyLineOffset(932, "\x85\x40"), 0u);
}

// ---- Code pages without conversion flags ----

// Their conversions report neither undecodable bytes nor characters they could not write; reading back
// and comparing must find both.
TEST(EncodingNoFlags, UndecodableBytesOfUtf7AreFound) {
    ASSERT_TRUE(IsNoFlagsCodePage(65000));
    // "+AOk-" is the UTF-7 form of U+00E9: the letters between the plus and the minus are the unit
    // 00E9 in base64.
    Decoded clean = Decode("Hi +AOk-\nmore\n", {65000, false});
    ASSERT_TRUE(clean.ok);
    EXPECT_EQ(clean.text, "Hi \xC3\xA9\nmore\n");
    EXPECT_EQ(clean.invalid, -1);
    // A byte above 0x7F has no meaning in UTF-7.
    Decoded bad = Decode("Hi +AOk-\nok\nbad \xE9 byte\n", {65000, false});
    ASSERT_TRUE(bad.ok);
    // The lines before the bad one take 6 and 3 bytes as UTF-8, the first because U+00E9 takes
    // two. The third line therefore starts at 9.
    EXPECT_EQ(bad.invalid, 9) << bad.text;
    // UTF-7 holds every character: nothing is lost.
    Encoded all = Encode("a\xC3\xA9\xF0\x9F\x98\x80+!", {65000, false});
    ASSERT_TRUE(all.ok);
    EXPECT_FALSE(all.lossy);
    Decoded back = Decode(all.bytes, {65000, false});
    EXPECT_EQ(back.text, "a\xC3\xA9\xF0\x9F\x98\x80+!");
}

TEST(EncodingNoFlags, LossIsFoundWhereTheSystemHasTheCodePage) {
    struct Case {
        unsigned cp;
        const char* text;  // holds a character the code page lacks
    } cases[] = {
        {50220, "\xE6\x97\xA5 \xC4\x80"},  // ISO-2022-JP: A with macron
        {50225, "\xED\x95\x9C \xC4\x80"},  // ISO-2022-KR
        {52936, "\xE4\xB8\xAD \xE0\xB8\x81"},  // HZ: a Thai letter
        {57002, "\xE0\xA4\x95 \xE4\xB8\xAD"},  // ISCII Devanagari: a Chinese character
        {42, "\xEF\x81\x81 \xC3\xA9"},
    };
    int tried = 0;
    for (const Case& c : cases) {
        // Not each system has these code pages. Those missing are passed over and `tried` counts
        // the rest, so that a run which checked nothing shows up as skipped and not as passed.
        if (!IsValidCodePage(c.cp)) continue;
        ++tried;
        SCOPED_TRACE(c.cp);
        Encoded r = Encode(c.text, {c.cp, false});
        // A conversion that is refused has nothing to say about loss, so only one that succeeds is
        // held to it.
        if (r.ok) { EXPECT_TRUE(r.lossy); }
    }
    if (tried == 0) GTEST_SKIP() << "the system converts none of these code pages";
}

// ---- Whole files ----

TEST(EncodingFile, DecodeFile) {
    // A row without `forced` goes through detection. In the mostly UTF-8 row eight sequences
    // outweigh one stray byte, and its position is 8 * 2 + 1 = 17. The last row expects 1252,
    // which detection gives where the ANSI code page is 1252 or UTF-8.
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Encoding> forced;
        Encoding encoding;
        bool binary;
        std::string text;
        int eol;
        bool mixed;
        int64_t invalid;
    } cases[] = {
        {"empty", "", std::nullopt, {65001, false}, false, "", -1, false, -1},
        {"mark alone", "\xEF\xBB\xBF", std::nullopt, {65001, true}, false, "", -1, false, -1},
        {"utf-16 le mark", Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0}), std::nullopt, {1200, true}, false, "a\r\n", 0,
         false, -1},
        {"binary", std::string("a\0\xE9\n", 4), std::nullopt, {28591, false}, true, std::string("a\0\xC3\xA9\n", 5), 2,
         false, -1},
        {"forced", "a\r\xE9", Encoding{1252, false}, {1252, false}, false, "a\r\xC3\xA9", 1, false, -1},
        {"forced utf-8 with a bad byte", "a\n\xE9\r\n", Encoding{65001, false}, {65001, false}, false,
         "a\n\xE9\r\n", 0, true, 2},
        {"mostly utf-8", Repeat("\xC3\xBC", 8) + "\n\xFF", std::nullopt, {65001, false}, false,
         Repeat("\xC3\xBC", 8) + "\n\xFF", 2, false, 17},
        {"detected ansi", "caf\xE9\n", std::nullopt, {1252, false}, false, "caf\xC3\xA9\n", 2, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        DecodedFile d;
        // A value that no row expects, so a position left unwritten is noticed even where -1 is
        // wanted.
        d.invalidPos = 99;
        std::wstring error;
        ASSERT_TRUE(DecodeFile(std::move(bytes), c.forced, {1200, true}, d, error));
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.binary, c.binary);
        EXPECT_EQ(Hex(d.text), Hex(c.text));
        EXPECT_EQ(d.eol, c.eol);
        EXPECT_EQ(d.mixedEols, c.mixed);
        EXPECT_EQ(d.invalidPos, c.invalid);
    }
    // Binary bytes come back unchanged when written as Latin-1.
    std::string all;
    // All 256 byte values in order, the zero among them making the content binary. Latin-1 maps
    // each byte to the code point of the same number, which is why writing the text back gives the
    // same bytes.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    DecodedFile d;
    std::wstring error;
    ASSERT_TRUE(DecodeFile(std::string(all), std::nullopt, {}, d, error));
    EXPECT_TRUE(d.binary);
    Encoded back = Encode(d.text, d.encoding);
    EXPECT_EQ(back.bytes, all);
    EXPECT_FALSE(back.lossy);
}

// ---- Bad input ----

namespace {

// The input placed so that it ends right at a page that may not be read, so that reading one byte past
// it faults. Inputs that fit share one region made once: making and freeing pages for each of the many
// thousands of small inputs was most of the test's time, and on a busy machine it ran for minutes.
class GuardedBytes {
public:
    // Small inputs all use the one static region, so a second small object overwrites the bytes of
    // the first. Only one may be in use at a time, which is how CheckOne works. An input larger
    // than the region gets its own.
    explicit GuardedBytes(std::string_view bytes) {
        static Region shared(64 * 1024);
        Region* region = &shared;
        if (bytes.size() > shared.capacity) {
            own_ = std::make_unique<Region>(bytes.size());
            region = own_.get();
        }
        // Counting back from the end puts the last byte directly before the unreadable page. For
        // an empty input the pointer is the end itself, so reading even one byte faults.
        data_ = region->end - bytes.size();
        memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    // The view points into the region and owns nothing: it is good only while this object lives
    // and no other one has been filled.
    std::string_view View() const { return {data_, size_}; }

private:
    // Readable pages for `capacity` bytes followed by one page that may not be read.
    struct Region {
        explicit Region(size_t need) {
            SYSTEM_INFO si;
            GetSystemInfo(&si);
            const size_t page = si.dwPageSize;
            // Rounds up to whole pages and to one page at least. With pages of 4096 bytes, 5000
            // becomes (5000 + 4095) / 4096 * 4096 = 8192, and 0 becomes 4096.
            capacity = std::max<size_t>((need + page - 1) / page * page, page);
            base = static_cast<char*>(VirtualAlloc(nullptr, capacity + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
            DWORD old;
            // Protection works on whole pages, so the guard has to begin on a page border, which
            // the rounding above makes sure of. VirtualProtect fails without a place for the old
            // protection, hence the otherwise unused variable.
            VirtualProtect(base + capacity, page, PAGE_NOACCESS, &old);
            end = base + capacity;
        }
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation, guard page
        // included.
        ~Region() { VirtualFree(base, 0, MEM_RELEASE); }
        // A copy would hold the same base address, and both destructors would release it.
        Region(const Region&) = delete;
        Region& operator=(const Region&) = delete;
        char* base = nullptr;
        char* end = nullptr;
        size_t capacity = 0;
    };
    // Empty while the shared region is used; otherwise it frees the larger region together with
    // this object.
    std::unique_ptr<Region> own_;
    char* data_ = nullptr;
    size_t size_ = 0;
};

// Runs one input through detection, decoding and encoding in many code pages. An ASSERT that fails
// in here leaves only this function, and the calling test goes on with its next input.
void CheckOne(std::string_view input) {
    GuardedBytes guarded(input);
    std::string_view v = guarded.View();
    // The results of these calls are dropped, as any answer will do for random bytes. What counts
    // is that they return without touching the guard page.
    IsValidUtf8(v);
    DetectEncoding(v, {});
    DetectLineEnding(v);
    // The loop below ends only because NextUtf8 moves the position on for bad bytes too.
    size_t pos = 0;
    while (pos < v.size()) NextUtf8(v, pos);
    for (uint32_t cp : {65001u, 1200u, 1201u, 12000u, 12001u, 28591u, 1252u, 932u, 949u, 950u, 65000u}) {
        std::string out;
        int64_t invalid = 0;
        bool ok = encoding_detail::DecodeView(v, {cp, false}, out, &invalid);
        // Only 1252 is required to decode here. The other code pages the system converts may be
        // refused.
        ASSERT_TRUE(ok || cp != 1252) << cp;
        ASSERT_GE(invalid, -1);
        // The position may equal the length of the text: a left-over byte at the end of UTF-16
        // yields no character, so its position is just past the last one.
        ASSERT_LE(invalid, static_cast<int64_t>(out.size())) << cp << " " << Hex(input);
        // UTF-8 is left out because its decoder keeps bad bytes as they are. UTF-16 and UTF-32 put
        // U+FFFD in their place, so their text must be valid.
        if (IsUnicodeCodePage(cp) && cp != 65001) {
            ASSERT_TRUE(IsValidUtf8(out)) << cp << " " << Hex(input);
        }
        std::string bytes;
        bool lossy = false;
        // Written with a mark so that the decoder below skips this one. A text that itself begins
        // with U+FEFF would otherwise lose that character when read back.
        EncodeText(out, {cp, true}, bytes, &lossy);
        // The Unicode encodings give back what they read when nothing was undecodable.
        if (invalid == -1 && (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001) && v.size() >= 4) {
            std::string again;
            ASSERT_TRUE(DecodeBytes(std::move(bytes), {cp, true}, again));
            ASSERT_EQ(again, out);
        }
        EncodeText(v, {cp, false}, bytes, &lossy);  // the raw bytes taken as UTF-8
    }
    DecodedFile d;
    std::wstring error;
    // Gets a copy, since DecodeFile takes its bytes over. With no encoding forced, detection must
    // always settle on one that can decode the input.
    ASSERT_TRUE(DecodeFile(std::string(input), std::nullopt, {}, d, error));
    ASSERT_LE(d.invalidPos, static_cast<int64_t>(d.text.size()));
}

}  // namespace

TEST(EncodingBadInput, EveryShortInputDecodesWithoutOverread) {
    // Every input of up to 2 bytes, and a fixed sample of every length up to 8.
    CheckOne("");
    for (int a = 0; a < 256; ++a) {
        CheckOne(std::string(1, static_cast<char>(a)));
        // A first byte that is a multiple of 17 is paired with all 256 second bytes, the others
        // with every fifteenth, which is 18 of them. That makes 16 * 256 + 240 * 18 = 8416 pairs.
        for (int b = 0; b < 256; b += (a % 17 == 0 ? 1 : 15)) CheckOne(Bytes({a, b}));
    }
    std::mt19937 rng(20240611);
    // Line ends, lead and continuation bytes at the limits of UTF-8, parts of marks and
    // surrogates, lead bytes of double-byte code pages, and the plus and minus that open and close
    // a run in UTF-7.
    const int interesting[] = {0x00, 0x0A, 0x0D, 0x41, 0x7F, 0x80, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0,
                               0xF4, 0xF5, 0xFE, 0xFF, 0xD8, 0xDC, 0x3D, 0x81, 0xA0, 0x2B, 0x2D};
    for (size_t len = 3; len <= 8; ++len) {
        for (int round = 0; round < 600; ++round) {
            std::string s;
            for (size_t i = 0; i < len; ++i) {
                // Odd rounds draw from the list above and even rounds take any byte, so both
                // likely trouble and plain noise are tried at each length.
                int v = (round & 1) ? interesting[rng() % std::size(interesting)] : static_cast<int>(rng() & 0xFF);
                s += static_cast<char>(v);
            }
            CheckOne(s);
        }
    }
}

TEST(EncodingBadInput, RandomBuffersAndBrokenSequences) {
    std::mt19937 rng(7);
    const std::string pieces[] = {"a",          "\n",           "\r\n",         "\xC3\xA9",    "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80", "\xE2\x82", "\xF0\x9F",     "\x80",        "\xFF",
                                  "\xED\xA0\x80", "\xEF\xBF\xBD", std::string(1, '\0'), "+AOk-", "\xEF\xBB\xBF"};
    for (int round = 0; round < 300; ++round) {
        std::string s;
        size_t n = rng() % 200;
        for (size_t i = 0; i < n; ++i) {
            // Every third round is raw bytes. The others join whole and broken sequences, which
            // leads deeper into the decoders than noise that is rejected at once.
            if (round % 3 == 0) s += static_cast<char>(rng() & 0xFF);
            else s += pieces[rng() % std::size(pieces)];
        }
        CheckOne(s);
    }
    // Lone surrogates and odd lengths of UTF-16 in every position.
    for (size_t len = 0; len < 12; ++len) {
        for (int kind = 0; kind < 3; ++kind) {
            std::string s;
            for (size_t i = 0; i < len; ++i) {
                // The kinds are only high halves, only low halves, and the two by turns. With each
                // third unit replaced by x, the last kind runs high, low, x, low, high, x: first a
                // proper pair, then two halves in the wrong order.
                uint16_t u = kind == 0 ? 0xD83D : kind == 1 ? 0xDE00 : (i % 2 ? 0xDE00 : 0xD83D);
                if (i % 3 == 2) u = 'x';
                s += static_cast<char>(u & 0xFF);
                s += static_cast<char>(u >> 8);
            }
            CheckOne(s);
            // One more byte makes the length odd, so the UTF-16 decoders are left with half a
            // unit.
            CheckOne(s + "z");
        }
    }
}

namespace {

// Feeds bytes to a piece decoder as a file reader does: each view is what the decoder left of the last
// one followed by the next piece; a view it takes nothing of grows.
Decoded DecodeInPieces(std::string_view bytes, Encoding e, size_t piece, bool measure = false) {
    PieceDecoder decoder(e);
    Decoded d{true, {}, -1};
    size_t pos = 0, length = piece;
    for (;;) {
        const size_t n = std::min(length, bytes.size() - pos);
        // Tells the decoder that nothing follows, so it must deal with a cut-off sequence now and
        // not leave it for the next view. An empty input is the last view at once, and the decoder
        // is still called one time.
        const bool last = pos + n == bytes.size();
        const size_t used =
            measure ? decoder.Measure(bytes.substr(pos, n), last) : decoder.Decode(bytes.substr(pos, n), last, d.text);
        pos += used;
        if (last) break;
        // A view too short for one character is doubled until something is taken: with pieces of
        // one byte, a UTF-32 character is reached by 1, 2, 4. After that the length goes back to
        // `piece`.
        length = used == 0 ? length * 2 : piece;
    }
    // Read after the loop, since a failure or a bad byte may turn up as late as the last view.
    d.ok = decoder.Ok();
    d.invalid = decoder.FirstInvalid();
    if (measure) d.text.assign(decoder.Produced(), '?');
    return d;
}

}  // namespace

// Decoding in pieces of any size gives the text, the invalid position and the length that decoding the
// whole input gives, for every encoding read without shift states.
TEST(EncodingPieces, AnyPiecesGiveTheWholeText) {
    std::mt19937 rng(1811);
    const std::string parts[] = {"a",        "\n",           "\r\n",         "\xC3\xA9",     "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80", "\xE2\x82", "\x80",       "\xFF",         "\xED\xA0\x80",
                                 "\xEF\xBF\xBD", std::string(1, '\0'), "\xEF\xBB\xBF", "\xD8\x3D", "\x3D\xD8",
                                 "\x00\xDC", "\x82\xa0", "\x85\x40", "\xFE\xFF", "\xFF\xFE\x00\x00"};
    // The fixed inputs are the edge cases: nothing at all, a mark with no text after it, a single
    // byte, and sequences cut off by the end.
    std::vector<std::string> inputs = {"", "\xEF\xBB\xBF", "\xFF\xFE", "x", "\xE2\x82", "abc\xE2\x82"};
    for (int round = 0; round < 160; ++round) {
        std::string s;
        const size_t n = rng() % 60;
        for (size_t i = 0; i < n; ++i) s += round % 4 == 0 ? std::string(1, static_cast<char>(rng())) : parts[rng() % std::size(parts)];
        inputs.push_back(s);
    }
    const Encoding encodings[] = {{65001, false}, {1200, false}, {1201, true}, {12000, false}, {12001, false},
                                  {28591, false}, {1252, false},  {20127, false}, {1251, false}, {932, false}};
    for (const Encoding& e : encodings) {
        for (const std::string& input : inputs) {
            std::string whole;
            int64_t invalid = 0;
            ASSERT_TRUE(encoding_detail::DecodeView(input, e, whole, &invalid));
            for (size_t piece : {1, 2, 3, 5, 8, 64}) {
                Decoded d = DecodeInPieces(input, e, piece);
                ASSERT_EQ(Hex(d.text), Hex(whole)) << e.codePage << " piece " << piece << " of " << Hex(input);
                // A code page the system converts reports a bad byte where its line begins in the piece.
                if (e.codePage != 932 || piece == 64) ASSERT_EQ(d.invalid, invalid) << e.codePage << " " << Hex(input);
                else ASSERT_EQ(d.invalid < 0, invalid < 0) << Hex(input);
                // Measuring has to arrive at the exact length of the decoded text, so that a
                // caller can learn the size without storing the text.
                ASSERT_EQ(DecodeInPieces(input, e, piece, true).text.size(), whole.size()) << e.codePage;
            }
        }
    }
}

// Encoding in pieces writes what encoding all at once writes; UTF-8 leaves from the text itself.
TEST(EncodingPieces, EncodingInPiecesWritesTheWholeBytes) {
    const std::string text = Repeat("caf\xC3\xA9 \xE2\x82\xAC\r\n\xF0\x9F\x98\x80 z\xC3\xBC" "rich \xE6\x97\xA5\n", 30) +
                             "\xE2\x82";  // and a sequence cut off at the end
    const Encoding encodings[] = {{65001, true}, {1200, true}, {1201, false}, {12000, true}, {12001, true},
                                  {28591, false}, {1252, false}, {932, false}, {1251, false}};
    for (const Encoding& e : encodings) {
        std::string whole;
        bool wholeLossy = false;
        ASSERT_TRUE(EncodeText(text, e, whole, &wholeLossy));
        // Starts at 4, the longest a UTF-8 character can be, so that each piece can hold at least
        // one.
        for (size_t piece : {4, 5, 7, 13, 100}) {
            std::string got;
            bool lossy = false;
            ASSERT_TRUE(EncodeInPieces(text, e, [&](std::string_view b) { got.append(b); return true; }, &lossy, false, piece));
            EXPECT_EQ(Hex(got), Hex(whole)) << e.codePage << " piece " << piece;
            // A loss in one piece must stay on record when later pieces lose nothing, or the last
            // piece alone would decide.
            EXPECT_EQ(lossy, wholeLossy) << e.codePage;
        }
    }
    // UTF-8 is written from the text's own bytes, never from a copy.
    const std::string_view view(text);
    // Gathered over all the pieces: a single one that begins or ends outside the text turns it
    // false for good.
    bool inside = true;
    EncodeInPieces(view, {65001, false}, [&](std::string_view b) {
        inside = inside && b.data() >= view.data() && b.data() + b.size() <= view.data() + view.size();
        return true;
    });
    EXPECT_TRUE(inside);
    // A refused piece stops the writing; a lost character stops the check after its piece.
    int pieces = 0;
    // The callback accepts the first piece and refuses the second, so it is called exactly twice
    // and the refusal comes back as false.
    EXPECT_FALSE(EncodeInPieces(text, {1200, false}, [&](std::string_view) { return ++pieces < 2; }, nullptr, false, 16));
    EXPECT_EQ(pieces, 2);
    pieces = 0;
    bool lossy = false;
    // The callback accepts all it gets, so only the loss can end this run. "abcd" fills the first
    // piece of four bytes, the second holds the character 1252 lacks, and the rest is not
    // converted. Stopping for this reason is still a success.
    EXPECT_TRUE(EncodeInPieces("abcd\xC4\x81 efgh ijkl", {1252, false}, [&](std::string_view) { return ++pieces > 0; },
                               &lossy, true, 4));
    EXPECT_TRUE(lossy);
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(LosesCharacters("x\xC4\x81", {1252, false}));
    EXPECT_FALSE(LosesCharacters("x\xC3\xA9", {1252, false}));
    EXPECT_FALSE(LosesCharacters("x\xC4\x81", {1200, false}));
    // A code page that cannot be converted counts as losing characters even for plain "x", so a
    // caller is warned and not told that all is kept.
    EXPECT_TRUE(LosesCharacters("x", {59999, false}));  // cannot be converted at all
}
