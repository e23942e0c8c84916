// The monospaced width of UTF-8 text, and where it differs from python3-wcwidth on every code point.
#include "languages/DisplayWidth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "languages/CsvTestSupport.h"

namespace {

// Widths add up code point by code point: the family is 2 + 0 + 2 = 4 cells, not the 2 of one
// joined picture. Each byte of a broken sequence counts one cell, so a four-byte character cut
// after three gives 3. The edge rows put the last code point of a range beside the next one:
// U+1100 and U+115F take 2 each and U+1160 takes 1, together 5.
TEST(DisplayWidth, CountsCells) {
    struct Case {
        const char* name;
        const char* text;
        int want;
    } cases[] = {
        {"empty", "", 0},
        {"ASCII word", "word", 4},
        {"combining acute", "e\xCC\x81", 1},
        {"two CJK ideographs", "\xE4\xB8\xAD\xE6\x96\x87", 4},
        {"Hangul syllable", "\xED\x95\x9C", 2},
        {"halfwidth katakana", "\xEF\xBD\xB1\xEF\xBE\x9F", 2},
        {"U+1F600", "\xF0\x9F\x98\x80", 2},
        {"U+2764", "\xE2\x9D\xA4", 1},
        {"U+2764 U+FE0F", "\xE2\x9D\xA4\xEF\xB8\x8F", 1},
        {"U+200B U+200D U+FEFF", "\xE2\x80\x8B\xE2\x80\x8D\xEF\xBB\xBF", 0},
        {"family of two joined by U+200D", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 4},
        {"three-byte lead cut off after one continuation", "\xE6\x97", 2},
        {"four-byte lead cut off after two", "\xF0\x9F\x98", 3},
        {"two-byte lead at the end", "a\xCC", 2},
        {"stray continuation byte", "\x80", 1},
        {"range edges", "\xE1\x84\x80\xE1\x85\x9F\xE1\x85\xA0", 5},  // U+1100 U+115F U+1160
        {"variation selectors supplement", "\xF3\xA0\x84\x80\xF3\xA0\x87\xAF\xF3\xA0\x87\xB0", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(csv::DisplayWidth(c.text), c.want) << c.name;
}

TEST(DisplayWidth, TablesAreSortedAndDisjoint) {
    auto check = [](const csv::CodeRange* ranges, size_t n, const char* name) {
        for (size_t i = 0; i < n; ++i) {
            EXPECT_LE(ranges[i].first, ranges[i].last) << name << " " << i;
            if (i) {
                // Strictly less, so two ranges may touch but not share a code point.
                EXPECT_LT(ranges[i - 1].last, ranges[i].first) << name << " " << i;
            }
        }
    };
    check(csv::ZeroWidthRanges, std::size(csv::ZeroWidthRanges), "zero width");
    check(csv::WideRanges, std::size(csv::WideRanges), "wide");
}

// A run of neighbouring code points with the same pair of widths, which keeps both lists short.
struct Difference {
    uint32_t first, last;
    int ours, theirs;
    bool operator==(const Difference&) const = default;
};

std::string Describe(const Difference& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%04X-%04X ours %d wcwidth %d", d.first, d.last, d.ours, d.theirs);
    return text;
}

// Every code point up to U+3FFFD against wcwidth's width; the disagreements must be exactly the
// checked list in tests/data/languages/wcwidth-differences.txt.
TEST(DisplayWidth, DiffersFromWcwidthOnlyWhereListed) {
    std::vector<Difference> found;
    std::istringstream runs(csvtest::ReadFixture(L"wcwidth.txt"));
    unsigned first = 0, last = 0;
    int theirs = 0;
    uint32_t covered = 0;
    std::string line;
    // A line that cannot be read ends the loop like the end of the file does; the check of covered
    // after the loop tells the two apart.
    while (std::getline(runs, line) && std::sscanf(line.c_str(), "%x %x %d", &first, &last, &theirs) == 3) {
        // Each run must start right after the one before, so a gap or an overlap in the fixture
        // stops the test.
        ASSERT_EQ(first, covered) << line;
        for (uint32_t cp = first; cp <= last; ++cp) {
            std::string utf8;
            AppendUtf8(utf8, cp);
            int ours = csv::DisplayWidth(utf8);
            if (ours == theirs) continue;
            // The last run grows only if this code point follows it directly and both widths are
            // the same; otherwise a new run begins.
            if (!found.empty() && found.back().last + 1 == cp && found.back().ours == ours &&
                found.back().theirs == theirs)
                found.back().last = cp;
            else
                found.push_back({cp, cp, ours, theirs});
        }
        covered = last + 1;
    }
    // One past the last code point, U+3FFFD.
    ASSERT_EQ(covered, 0x3FFFEu) << "wcwidth.txt does not cover every code point";

    std::string listText;
    ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(L"languages\\wcwidth-differences.txt"), listText));
    std::vector<Difference> listed;
    std::istringstream list(listText);
    while (std::getline(list, line)) {
        Difference d{};
        if (line.empty() || line[0] == '#') continue;
        ASSERT_EQ(std::sscanf(line.c_str(), "%x %x %d %d", &d.first, &d.last, &d.ours, &d.theirs), 4) << line;
        listed.push_back(d);
    }
    // Goes to the end of the longer list, so an extra entry at the end of either is noticed.
    for (size_t i = 0; i < std::max(found.size(), listed.size()); ++i) {
        if (i < found.size() && i < listed.size() && found[i] == listed[i]) continue;
        ADD_FAILURE() << "first change at entry " << i << ": found "
                      << (i < found.size() ? Describe(found[i]) : "nothing") << ", listed "
                      << (i < listed.size() ? Describe(listed[i]) : "nothing");
        // One added or missing run shifts all entries after it, so only the first mismatch is
        // worth printing; the sizes below show how far the lists differ in length.
        break;
    }
    EXPECT_EQ(found.size(), listed.size());
}

}  // namespace
