// The line diff: cutting texts into lines, the edge cases of the shortest edit script with its
// tie-break and its limit, random edit scripts checked against a longest-common-subsequence count, and
// pairs checked against GNU diff --minimal and git diff --no-index --minimal. Those reference counts
// are made at build time by tests/text/make_diff_fixtures.sh into "fixtures\diff" beside this program.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Text.h"
#include "support/TestSupport.h"
#include "text/Diff.h"

namespace {

using testsupport::NumberedLines;
// Texts are cut into line views and diffed into hunks, half-open ranges of old and new line
// numbers. The tables compare the hunks exactly, as the strings Show makes of them. Random and
// fixture pairs go through CheckHunks instead, which replays the hunks over the old lines and
// returns their edit count, to be compared with an independent count from ShortestScript or
// counts.txt. The views own no bytes, so each test keeps its text strings alive for as long as it
// uses the lines.
std::string Show(const std::vector<DiffHunk>& hunks) {
    std::ostringstream out;
    for (const DiffHunk& h : hunks) out << "(" << h.aBegin << "," << h.aEnd << "," << h.bBegin << "," << h.bEnd << ")";
    return out.str();
}

// The arguments may be temporaries: the line views are used up when DiffLines returns, and the
// hunks carry line numbers, not text.
std::vector<DiffHunk> Diff(const std::string& oldText, const std::string& newText) {
    return DiffLines(SplitLineViews(oldText), SplitLineViews(newText));
}

// Checks the hunks' promises and that they turn the old lines into the new ones; returns the number
// of removed plus inserted lines, or -1 after a failure.
int CheckHunks(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
               const std::vector<DiffHunk>& hunks, const std::string& name) {
    std::vector<std::string_view> rebuilt;
    // x and y are the next old and new lines not yet accounted for; both move on together through
    // common lines and jump to the hunk's ends after a change.
    int32_t x = 0, y = 0, edits = 0;
    for (size_t i = 0; i < hunks.size(); ++i) {
        const DiffHunk& h = hunks[i];
        const bool ordered = h.aBegin <= h.aEnd && h.bBegin <= h.bEnd && h.aEnd <= static_cast<int32_t>(a.size()) &&
                             h.bEnd <= static_cast<int32_t>(b.size());
        EXPECT_TRUE(ordered) << name << " hunk " << i;
        EXPECT_FALSE(h.aBegin == h.aEnd && h.bBegin == h.bEnd) << name << " empty hunk " << i;
        // Between hunks the lines correspond one to one, at least one of them.
        EXPECT_EQ(h.aBegin - x, h.bBegin - y) << name << " hunk " << i;
        if (i > 0) {
            EXPECT_GT(h.aBegin, x) << name << " hunks " << i - 1 << " and " << i << " touch";
        }
        // EXPECT does not stop the function, so leave here before a bad range is used as an index.
        // Past this line, equal gaps and bounded ends keep both x and y inside their lists.
        if (!ordered || h.aBegin < x || h.aBegin - x != h.bBegin - y) return -1;
        for (; x < h.aBegin; ++x, ++y) {
            EXPECT_EQ(a[static_cast<size_t>(x)], b[static_cast<size_t>(y)]) << name << " old line " << x;
            rebuilt.push_back(a[static_cast<size_t>(x)]);
        }
        for (int32_t j = h.bBegin; j < h.bEnd; ++j) rebuilt.push_back(b[static_cast<size_t>(j)]);
        // A replaced line counts twice, as a removal and an insertion: hunk (1,2,1,2) adds 1 + 1 =
        // 2.
        edits += (h.aEnd - h.aBegin) + (h.bEnd - h.bBegin);
        x = h.aEnd;
        y = h.bEnd;
    }
    // The lines after the last hunk must be equally many on both sides; with no hunks at all this
    // compares the whole lengths.
    EXPECT_EQ(a.size() - static_cast<size_t>(x), b.size() - static_cast<size_t>(y)) << name;
    // The tail is copied from the old lines, so a difference there that no hunk reports shows up
    // in the comparison with b.
    for (; static_cast<size_t>(x) < a.size(); ++x) rebuilt.push_back(a[static_cast<size_t>(x)]);
    EXPECT_EQ(rebuilt, b) << name << ": the hunks do not turn the old lines into the new ones";
    return edits;
}

// A text with n breaks gives n + 1 lines, so the result is never empty: "\n\r" has two breaks and
// gives three empty lines.
TEST(SplitLineViews, CutsAtEveryKindOfBreakAndKeepsTheRest) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // A std::string and not a char pointer, so that the case with a NUL keeps its full length;
        // its literal needs the s suffix for the same reason.
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty text is one empty line", "", {""}},
        {"final break gives an empty line", "a\n", {"a", ""}},
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"lone CR is a break", "a\rb", {"a", "b"}},
        {"LF then CR is two breaks", "\n\r", {"", "", ""}},
        {"CR CR LF is two breaks", "x\r\r\ny", {"x", "", "y"}},
        {"NUL and other bytes pass through", "a\0b\x01\xff\n"s, {"a\0b\x01\xff"s, ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (std::string_view line : SplitLineViews(c.text)) got.emplace_back(line);
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(DiffLines, EdgeCases) {
    // Both texts end in a line break and so share an empty last line, which stays outside the
    // expected hunk (0,2000,0,2000).
    const std::string old2000 = NumberedLines("old ", 0, 2000), new2000 = NumberedLines("new ", 0, 2000);
    // A common line in the middle of otherwise different lines: the shortest script needs 2 x 750 + 2 x 750
    // = 3000 edits, just within the limit, and one more line on each side needs 3002.
    const std::string within = NumberedLines("a", 0, 750) + "same\n" + NumberedLines("a", 751, 1501);
    const std::string withinNew = NumberedLines("b", 0, 750) + "same\n" + NumberedLines("b", 751, 1501);
    // Here 751 + 750 lines differ on each side, 2 x 1501 = 3002 edits. The single hunk expected,
    // (0,1502,0,1502), swallows the common line as well.
    const std::string beyond = NumberedLines("a", 0, 751) + "same\n" + NumberedLines("a", 752, 1502);
    const std::string beyondNew = NumberedLines("b", 0, 751) + "same\n" + NumberedLines("b", 752, 1502);
    struct Case {
        const char* name;
        std::string oldText, newText;
        std::vector<DiffHunk> hunks;
    } cases[] = {
        {"equal texts", "a\nb\nc\n", "a\nb\nc\n", {}},
        {"two empty texts", "", "", {}},
        {"empty text against a: one change, not an insertion", "", "a", {{0, 1, 0, 1}}},
        {"final line break added", "a\nb", "a\nb\n", {{2, 2, 2, 3}}},
        {"CR LF against LF", "a\r\nb\r\nc", "a\nb\nc", {}},
        {"trailing space differs", "a \nb", "a\nb", {{0, 1, 0, 1}}},
        {"letter case differs", "A\nb", "a\nb", {{0, 1, 0, 1}}},
        {"one line replaced", "a\nb\nc", "a\nx\nc", {{1, 2, 1, 2}}},
        {"tie-break: a b against b a removes first", "a\nb", "b\na", {{0, 1, 0, 0}, {2, 2, 1, 2}}},
        {"repeated lines trim a prefix of two", "x\nx", "x\nx\nx", {{2, 2, 2, 3}}},
        {"inside a change removals come first", "a\nb\nc\nd", "a\nx\ny\nd", {{1, 3, 1, 3}}},
        {"separate edits give separate hunks", "a\nb\nc\nd\ne", "a\nB\nc\nD\ne", {{1, 2, 1, 2}, {3, 4, 3, 4}}},
        {"2000 lines all replaced: one hunk past the limit", old2000, new2000, {{0, 2000, 0, 2000}}},
        {"past the limit the hunk spans the middle only", "head\n" + old2000 + "tail", "head\n" + new2000 + "tail",
         {{1, 2001, 1, 2001}}},
        {"3000 edits are still exact", within, withinNew, {{0, 750, 0, 750}, {751, 1501, 751, 1501}}},
        {"3002 edits give up", beyond, beyondNew, {{0, 1502, 0, 1502}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Diff(c.oldText, c.newText)), Show(c.hunks)) << c.name;
}

TEST(DiffIds, OffsetAndGivingUp) {
    // The ids 1 and 3 are common, so the change is (1,2,1,2) within the arrays and
    // (101,102,101,102) after the offset of 100.
    const int32_t a[] = {1, 2, 3}, b[] = {1, 9, 3};
    // A hunk already in the list must survive the call, since DiffIds adds to what the caller has.
    std::vector<DiffHunk> hunks{{0, 1, 0, 1}};
    ASSERT_TRUE(DiffIds(a, 3, b, 3, 100, hunks));
    EXPECT_EQ(Show(hunks), "(0,1,0,1)(101,102,101,102)") << "appends, with the offset on every line number";

    // No id occurs on both sides, so the shortest script has 3001 + 3001 = 6002 edits, well past
    // the limit of 3000.
    std::vector<int32_t> many(3001), others(3001);
    for (int32_t i = 0; i < 3001; ++i) {
        many[static_cast<size_t>(i)] = i;
        others[static_cast<size_t>(i)] = 10000 + i;
    }
    hunks.assign(1, DiffHunk{7, 7, 7, 8});
    EXPECT_FALSE(DiffIds(many.data(), 3001, others.data(), 3001, 0, hunks));
    EXPECT_EQ(Show(hunks), "(7,7,7,8)") << "giving up appends nothing";
}

// The size of a shortest edit script by the longest common subsequence, for small line lists.
int ShortestScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    // lcs[i][j] is the longest common subsequence of the lines from i and from j on. The extra row
    // and column of zeros stand for an empty rest, so i + 1 and j + 1 need no bounds check.
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    // Each common line saves one removal and one insertion: "a b" against "b a" has one in common,
    // so 2 + 2 - 2 x 1 = 2.
    return static_cast<int>(a.size() + b.size()) - 2 * lcs[0][0];
}

TEST(DiffLines, RandomEditScriptsAreShortestAndRebuildTheNewText) {
    // A fixed seed, so that a failing round comes back in the next run.
    std::mt19937 rng(38);
    for (int round = 0; round < 300; ++round) {
        // Two to seven different letters over as many as 39 lines make many repeated lines, and so
        // many scripts of equal length to choose from.
        const int alphabet = 2 + static_cast<int>(rng() % 6);
        auto line = [&] { return std::string(1, static_cast<char>('a' + rng() % static_cast<unsigned>(alphabet))); };
        std::vector<std::string> oldLines(rng() % 40);
        for (std::string& l : oldLines) l = line();
        std::vector<std::string> newLines = oldLines;
        for (int e = static_cast<int>(rng() % 8); e > 0; --e) {
            // The position may be one past the last line, which allows appending; a removal drawn
            // there becomes an insertion instead.
            const size_t at = newLines.empty() ? 0 : rng() % (newLines.size() + 1);
            if (rng() % 2 && at < newLines.size())
                newLines.erase(newLines.begin() + static_cast<std::ptrdiff_t>(at));
            else
                newLines.insert(newLines.begin() + static_cast<std::ptrdiff_t>(at), line());
        }
        std::string oldText, newText;
        for (const std::string& l : oldLines) oldText += l + "\n";
        for (const std::string& l : newLines) newText += l + "\n";
        const auto a = SplitLineViews(oldText), b = SplitLineViews(newText);
        const std::string name = "round " + std::to_string(round) + " old \"" + oldText + "\" new \"" + newText + "\"";
        // Equal counts prove the script is shortest, and CheckHunks proves it is right. Its -1 for
        // unusable hunks can never equal a real count.
        EXPECT_EQ(CheckHunks(a, b, DiffLines(a, b), name), ShortestScript(a, b)) << name;
    }
}

std::wstring FixtureFile(const std::wstring& name) {
    return testsupport::TestBinFolder() + L"\\fixtures\\diff\\" + name;
}

TEST(DiffLines, SameEditCountsAsGnuDiffAndGit) {
    std::string counts;
    ASSERT_TRUE(ReadWholeFile(FixtureFile(L"counts.txt"), counts));
    int pairs = 0;
    for (const std::string& row : Split(counts, '\n', true)) {
        // A row holds the pair's name, the count from diff and the count from git.
        const std::vector<std::string> fields = Split(row, ' ');
        ASSERT_EQ(fields.size(), 3u) << row;
        const std::string& name = fields[0];
        std::string oldText, newText;
        ASSERT_TRUE(ReadWholeFile(FixtureFile(ToWide(name) + L".old"), oldText)) << name;
        ASSERT_TRUE(ReadWholeFile(FixtureFile(ToWide(name) + L".new"), newText)) << name;
        const auto a = SplitLineViews(oldText), b = SplitLineViews(newText);
        const int ours = CheckHunks(a, b, DiffLines(a, b), name);
        // Compared separately, so that a disagreement between the two references is not mistaken
        // for an error in DiffLines.
        EXPECT_EQ(fields[1], fields[2]) << name << ": diff and git disagree";
        EXPECT_EQ(std::to_string(ours), fields[1]) << name << " against diff --minimal";
        EXPECT_EQ(std::to_string(ours), fields[2]) << name << " against git diff --minimal";
        ++pairs;
    }
    // Without this, an empty counts.txt would run no comparison and still pass.
    EXPECT_GT(pairs, 0) << "no reference pairs";
}

}  // namespace
