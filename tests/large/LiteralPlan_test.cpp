/*
 * Checks how a search text is turned into the bytes to look for, with two anchor offsets into
 * them, and how a buffer is then scanned for those bytes. The first two tests run tables of texts
 * and file formats through the two builders and compare the return value before the plan's fields.
 * The last builds a single plan and runs it over many small buffers, where the place of the match
 * relative to the buffer's end matters most. Everything stays in memory: no file is opened and no
 * window shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "large/LiteralPlan.h"

namespace {

// Sets only the code page and the double-byte flag; unit width and byte order keep their defaults,
// so tests of wider units must set those themselves.
LargeFile::Format Bytes(uint32_t codePage, bool multiByte = false) {
    LargeFile::Format f;
    f.codePage = codePage;
    f.multiByte = multiByte;
    return f;
}

TEST(LiteralPlan, BuildsTheNeedleAndItsAnchors) {
    LargeFile::Format utf16 = Bytes(1200);
    utf16.unit = 2;
    // The literals holding \x9F are split before the "e", because a hex escape takes in every hex
    // digit that follows and would read \x9Fe as one character.
    const struct {
        const char* name;
        std::string text;
        LargeFile::Format format;
        bool matchCase;
        // 1: a plan was built; 0: no plan for this text and format; 2: the text cannot occur in
        // that code page.
        int result;
        // In the file's encoding, not that of the text: the euro sign is three UTF-8 bytes in text
        // but the single byte 0x80 here for Windows-1252.
        std::string needle;
        // Byte offsets into the needle, not into the text: in "hello world" 6 is the w and 2 the
        // first l. A needle of one byte has 0 for both.
        uint64_t rare, rare2;
    } cases[] = {
        {"rare letters first", "zip", Bytes(65001), true, 1, "zip", 0, 2},
        {"folded, w then the first l", "Hello world", Bytes(65001), false, 1, "hello world", 6, 2},
        {"punctuation beats letters", "a-b", Bytes(65001), true, 1, "a-b", 1, 2},
        {"one byte", "q", Bytes(65001), true, 1, "q", 0, 0},
        {"folding non-ASCII text needs another way", "Gr\xC3\xBC\xC3\x9F" "e", Bytes(65001), false, 0, "", 0, 0},
        {"non-ASCII with match case is UTF-8 bytes", "Gr\xC3\xBC\xC3\x9F" "e", Bytes(65001), true, 1,
         "Gr\xC3\xBC\xC3\x9F" "e", 2, 3},
        {"euro sign in Windows-1252", "\xE2\x82\xAC", Bytes(1252), true, 1, "\x80", 0, 0},
        {"omega cannot occur in Windows-1252", "\xCE\xA9", Bytes(1252), true, 2, "", 0, 0},
        {"Latin-1 takes the units as bytes", "caf\xC3\xA9", Bytes(28591), true, 1, "caf\xE9", 3, 2},
        {"Latin-1 has no euro sign", "\xE2\x82\xAC", Bytes(28591), true, 2, "", 0, 0},
        {"UTF-16 files have no plan", "abc", utf16, true, 0, "", 0, 0},
        {"double-byte code pages have no plan", "abc", Bytes(932, true), true, 0, "", 0, 0},
        {"empty text", "", Bytes(65001), true, 0, "", 0, 0},
    };
    for (const auto& c : cases) {
        LiteralPlan plan;
        EXPECT_EQ(LiteralPlan::Build(plan, c.text, c.format, c.matchCase), c.result) << c.name;
        // Without a plan the row's needle and offsets are only fillers and are not compared.
        if (c.result != 1) continue;
        EXPECT_EQ(plan.needle, c.needle) << c.name;
        EXPECT_EQ(plan.rare, c.rare) << c.name;
        EXPECT_EQ(plan.rare2, c.rare2) << c.name;
        EXPECT_EQ(plan.fold, !c.matchCase) << c.name;
    }
}

// ASCII in the file's own units: the zero bytes of wider units are never an anchor, since most text holds
// them at every other place; code pages that write ASCII otherwise get no plan.
TEST(LiteralPlan, BuildsAsciiInWiderUnits) {
    LargeFile::Format le16 = Bytes(1200), be16 = Bytes(1201), le32 = Bytes(12000);
    le16.unit = be16.unit = 2;
    be16.bigEndian = true;
    le32.unit = 4;
    const struct {
        const char* name;
        std::string text;
        LargeFile::Format format;
        bool ok;
        // Always lower case, as these plans always fold. Needles with zero bytes are given with
        // their length, since a plain literal would end at the first zero.
        std::string needle;
    } cases[] = {
        {"UTF-16 LE", "Ab-", le16, true, std::string("a\0b\0-\0", 6)},
        {"UTF-16 BE", "Ab-", be16, true, std::string("\0a\0b\0-", 6)},
        {"UTF-32 LE", "Q", le32, true, std::string("q\0\0\0", 4)},
        {"UTF-8", "Ab", Bytes(65001), true, "ab"},
        {"Windows-1252", "Ab", Bytes(1252), true, "ab"},
        {"beyond ASCII", "\xC3\xA9", le16, false, ""},
        {"double-byte code page", "Ab", Bytes(932, true), false, ""},
        {"EBCDIC", "Ab", Bytes(37), false, ""},
        {"US-ASCII, which reads the bytes from 0x80 on as ASCII too", "Ab", Bytes(20127), false, ""},
    };
    for (const auto& c : cases) {
        LiteralPlan plan;
        // Ends the test on a wrong result, so that the checks below never index the needle of a
        // plan that was not built.
        ASSERT_EQ(LiteralPlan::BuildAscii(plan, c.text, c.format, true), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(plan.needle, c.needle) << c.name;
        EXPECT_TRUE(plan.fold) << c.name;
        EXPECT_NE(plan.needle[plan.rare], '\0') << c.name;
        // A single character in a wide unit has just one non-zero byte, so nothing is asked of the
        // second anchor there.
        if (c.text.size() > 1) { EXPECT_NE(plan.needle[plan.rare2], '\0') << c.name; }
    }
}

TEST(LiteralPlan, FindsEveryCandidateUpToTheBufferEnd) {
    LiteralPlan plan;
    // Built without match case, so the mixed-case text must find both "NEEDLE" and "needle" below.
    ASSERT_EQ(LiteralPlan::Build(plan, "Needle", Bytes(65001), false), 1);
    const struct {
        const char* name;
        std::string text;
        ptrdiff_t expected;  // -1: none
    } cases[] = {
        {"shorter than the needle", "needl", -1},
        {"ends exactly at the end", std::string(40, 'x') + "NEEDLE", 40},
        {"in the one-at-a-time tail", std::string(37, 'x') + "needle", 37},
        {"first of several within one step", "xxneedlexneedle" + std::string(30, 'x'), 2},
        {"anchors agree but the rest does not", std::string(20, 'x') + "nxxdle needle" + std::string(20, 'y'), 27},
        {"no match at all", std::string(100, 'e'), -1},
    };
    for (const auto& c : cases) {
        const char* begin = c.text.data();
        const char* end = begin + c.text.size();
        // With `to` equal to `end`, only the needle's own length limits where a match may start.
        const char* hit = plan.Find(begin, end, end);
        EXPECT_EQ(hit ? hit - begin : -1, c.expected) << c.name;
    }
    // A candidate must start before `to`, while the match may run on to `end`.
    const std::string text = std::string(30, 'x') + "needle";
    EXPECT_EQ(plan.Find(text.data(), text.data() + 30, text.data() + text.size()), nullptr);
    // The text is 36 bytes with the match at 30 to 35: a `to` of 30 shuts out its start, 31 lets
    // it in.
    EXPECT_EQ(plan.Find(text.data(), text.data() + 31, text.data() + text.size()), text.data() + 30);
    // Nothing is looked at past end, even with `to` beyond it.
    EXPECT_EQ(plan.Find(text.data(), text.data() + text.size(), text.data() + text.size() - 1), nullptr);
}

}  // namespace
