// Decoding and encoding checked against glibc's iconv. The fixtures are made at build time on the build
// machine by tests/document/make_encoding_fixtures.sh (tests/document/fixtures/iconv_fixtures.c run over
// tests/data/document/sample.txt) into the folder "fixtures\encoding" beside this program.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>

#include "base/Text.h"
#include "document/Encoding.h"
#include "support/TestSupport.h"

namespace {

std::string ReadFixture(const std::wstring& name) { return testsupport::ReadBuiltFixture(L"encoding", name); }

std::string Hex(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out.empty() ? "=" : out;
}

std::optional<std::string> Unhex(std::string_view h) {
    if (h == "-") return std::nullopt;
    if (h == "=") return std::string();
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return out;
}

struct Entry {
    std::string bytes;
    std::optional<std::string> utf8;  // iconv's decoding; none where iconv refuses the bytes
    std::optional<std::string> back;  // iconv's encoding of that text
};

std::vector<Entry> ReadTable(unsigned cp) {
    std::vector<Entry> entries;
    std::string text = ReadFixture(L"cp" + std::to_wstring(cp) + L".tab");
    for (const std::string& line : Split(text, '\n', true)) {
        if (line[0] == '#') continue;
        auto f = Split(line, ' ');
        if (f.size() != 3) continue;
        entries.push_back({*Unhex(f[0]), Unhex(f[1]), Unhex(f[2])});
    }
    return entries;
}

// Where the system's table of a code page and glibc's differ on purpose or by history. Each is listed
// rather than passed over, so that a new difference fails the test, and the test prints what it met.
struct KnownDifference {
    unsigned cp;
    const char* bytes;            // hex; nullptr for a rule over what iconv decodes to
    uint32_t iconvFrom, iconvTo;  // the rule: iconv gives one code point in this range
    const char* why;
};
const KnownDifference kKnownDifferences[] = {
#include "EncodingReference_known.inc"
};

const KnownDifference* FindKnown(unsigned cp, const Entry& e) {
    std::string h = Hex(e.bytes);
    for (const auto& k : kKnownDifferences) {
        if (k.cp != cp) continue;
        if (k.bytes && h == k.bytes) return &k;
        if (!k.bytes && e.utf8) {
            size_t pos = 0;
            uint32_t c = e.utf8->empty() ? 0 : NextUtf8(*e.utf8, pos);
            if (pos == e.utf8->size() && c >= k.iconvFrom && c <= k.iconvTo) return &k;
        }
    }
    return nullptr;
}

}  // namespace

// ---- Unicode forms ----

TEST(EncodingReference, UnicodeFormsOfTheSample) {
    const std::string sample = ReadFixture(L"sample.utf8");
    ASSERT_FALSE(sample.empty());
    struct Case {
        const wchar_t* file;
        Encoding e;
        bool detected;  // found by detection (a mark), else read as forced
    } cases[] = {
        {L"utf-16le.bin", {1200, false}, false},     {L"utf-16le-bom.bin", {1200, true}, true},
        {L"utf-16be.bin", {1201, false}, false},     {L"utf-16be-bom.bin", {1201, true}, true},
        {L"utf-32le.bin", {12000, false}, false},    {L"utf-32le-bom.bin", {12000, true}, true},
        {L"utf-32be.bin", {12001, false}, false},    {L"utf-32be-bom.bin", {12001, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.file));
        const std::string bytes = ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        DecodedFile d;
        std::wstring error;
        std::optional<Encoding> forced;
        if (!c.detected) forced = c.e;
        ASSERT_TRUE(DecodeFile(std::string(bytes), forced, {}, d, error));
        EXPECT_EQ(d.encoding, c.e);
        EXPECT_FALSE(d.binary);
        EXPECT_EQ(d.invalidPos, -1);
        EXPECT_TRUE(d.text == sample) << "decoded text differs from iconv's";
        EXPECT_EQ(d.eol, 2);
        EXPECT_TRUE(d.mixedEols);
        std::string back;
        bool lossy = true;
        ASSERT_TRUE(EncodeText(sample, c.e, back, &lossy));
        EXPECT_FALSE(lossy);
        EXPECT_TRUE(back == bytes) << "encoded bytes differ from iconv's";
    }
    // The sample itself is valid UTF-8 and is taken as it is.
    DetectedEncoding det = DetectEncoding(sample, {1252, false});
    EXPECT_EQ(det.encoding, (Encoding{65001, false}));
    std::string back;
    ASSERT_TRUE(EncodeText(sample, {65001, true}, back));
    EXPECT_EQ(back, "\xEF\xBB\xBF" + sample);
}

TEST(EncodingReference, Utf7OfTheSample) {
    const std::string sample = ReadFixture(L"sample.utf8");
    const std::string bytes = ReadFixture(L"utf-7.bin");
    std::string text;
    int64_t invalid = 0;
    ASSERT_TRUE(DecodeBytes(std::string(bytes), {65000, false}, text, &invalid));
    EXPECT_TRUE(text == sample);
    // UTF-7 has more than one way to write a text; ours must read back to the same text, and where it
    // writes differently from iconv the bytes read were flagged, as saving will not give them back.
    std::string ours;
    bool lossy = true;
    ASSERT_TRUE(EncodeText(sample, {65000, false}, ours, &lossy));
    EXPECT_FALSE(lossy);
    std::string again;
    ASSERT_TRUE(DecodeBytes(std::string(ours), {65000, false}, again));
    EXPECT_TRUE(again == sample);
    EXPECT_EQ(invalid == -1, ours == bytes) << "invalid position " << invalid;
}

// ---- Code pages, byte sequence by byte sequence ----

class CodePageReference : public testing::TestWithParam<unsigned> {};

TEST_P(CodePageReference, AgreesWithIconv) {
    const unsigned cp = GetParam();
    if (cp != 28591 && !IsValidCodePage(cp)) GTEST_SKIP() << "code page " << cp << " is not available on this system";
    const std::vector<Entry> entries = ReadTable(cp);
    ASSERT_GT(entries.size(), 100u);

    std::vector<std::string> differences;
    size_t compared = 0, onlyOurs = 0, knownSeen = 0;
    std::string file, fileText;  // iconv's bytes of every character both sides agree on, and its text
    for (const Entry& e : entries) {
        std::string text;
        int64_t invalid = 0;
        bool ok = encoding_detail::DecodeView(e.bytes, {cp, false}, text, &invalid);
        if (!e.utf8) {
            // iconv refuses these bytes; we only count the ones we read cleanly.
            if (ok && invalid == -1) ++onlyOurs;
            continue;
        }
        if (const KnownDifference* k = FindKnown(cp, e)) {
            if (knownSeen++ < 3 || k->bytes) printf("code page %u, bytes %s: %s\n", cp, Hex(e.bytes).c_str(), k->why);
            continue;
        }
        ++compared;
        // A sequence that iconv itself writes differently (one of two forms of a character) does not come
        // back on saving, so it may be flagged; the text must still be the same.
        const bool canonical = e.back && *e.back == e.bytes;
        if (!ok || text != *e.utf8 || (invalid != -1 && canonical)) {
            differences.push_back("decode " + Hex(e.bytes) + ": iconv " + Hex(*e.utf8) + ", ours " +
                                  (ok ? Hex(text) : "failed") + " invalid " + std::to_string(invalid));
            continue;
        }
        if (!e.back) continue;
        std::string bytes;
        bool lossy = true;
        ok = EncodeText(*e.utf8, {cp, false}, bytes, &lossy);
        if (!ok || bytes != *e.back || lossy) {
            differences.push_back("encode " + Hex(*e.utf8) + ": iconv " + Hex(*e.back) + ", ours " +
                                  (ok ? Hex(bytes) : "failed") + (lossy ? " lossy" : ""));
            continue;
        }
        if (*e.back == e.bytes) {
            file += e.bytes;
            fileText += *e.utf8;
        }
    }
    std::string all;
    for (size_t i = 0; i < differences.size() && i < 40; ++i) all += differences[i] + "\n";
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences from iconv in code page " << cp << ":\n"
                                     << all;
    printf("code page %u: %zu sequences agree with iconv, %zu known differences, %zu read only by us\n", cp,
           compared - differences.size(), knownSeen, onlyOurs);
    RecordProperty("compared", static_cast<int>(compared));
    RecordProperty("onlyOurs", static_cast<int>(onlyOurs));
    RecordProperty("known", static_cast<int>(knownSeen));

    // The same characters as one file: decoded in one go, and encoded back to iconv's bytes.
    std::string decoded;
    int64_t invalid = 0;
    ASSERT_TRUE(DecodeBytes(std::string(file), {cp, false}, decoded, &invalid));
    EXPECT_EQ(invalid, -1);
    EXPECT_TRUE(decoded == fileText) << "whole-file decoding differs";
    std::string encoded;
    bool lossy = true;
    ASSERT_TRUE(EncodeText(fileText, {cp, false}, encoded, &lossy));
    EXPECT_FALSE(lossy);
    EXPECT_TRUE(encoded == file) << "whole-file encoding differs";
}

INSTANTIATE_TEST_SUITE_P(Tables, CodePageReference,
                         testing::Values(1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 874u, 20866u,
                                         21866u, 28591u, 28592u, 28593u, 28594u, 28595u, 28596u, 28597u, 28598u,
                                         28599u, 28603u, 28605u, 437u, 737u, 775u, 850u, 852u, 855u, 857u, 858u, 862u,
                                         866u, 869u, 10000u, 10007u, 10029u, 20127u, 932u, 20932u, 936u, 54936u, 949u,
                                         950u, 1361u),
                         [](const testing::TestParamInfo<unsigned>& info) { return "cp" + std::to_string(info.param); });
