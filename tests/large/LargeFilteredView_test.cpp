// The filtered view of a large file over hand-made groups: ranks, line numbers and offsets mapped
// through the groups, the expansion of a group, the entries of a line cut at 1 MiB and the entries
// collected around a rank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LargeFileHelpers.h"
#include "base/Text.h"
#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "support/TestSupport.h"

using namespace largetest;

namespace {

constexpr uint64_t kLine = 1030;  // bytes of each line of the numbered file, its LF included

// A model over a temporary file holding the bytes, with the groups as a finished filter merged them.
struct Model {
    testsupport::TempDir dir;
    LargeFile lf;
    Model(const std::string& bytes, std::vector<FilterGroup> groups, uint64_t shown) {
        const std::wstring path = dir / L"filtered.log";
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        lf.path = path;
        lf.file = OpenShared(path, GENERIC_READ, OPEN_EXISTING);
        lf.size = bytes.size();
        for (const FilterGroup& g : groups) lf.groups.push_back(g);
        lf.shownLines = shown;
    }
};

uint64_t StartOf(uint64_t line) { return (line - 1) * kLine; }

// 200 lines of 1029 bytes, the last without a break; shown: 1 and 64 (one group spanning 63 lines of
// more than 1 KiB), 70, 71 and 73, and 200.
Model Numbered() {
    std::string bytes;
    for (int i = 1; i <= 200; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(kLine - 1, 'a' + i % 26);
        bytes += line;
        if (i < 200) bytes += '\n';
    }
    return Model(bytes,
                 {{StartOf(1), 1, 0, 1ull | 1ull << 63}, {StartOf(70), 70, 2, 0b1011}, {StartOf(200), 200, 5, 1}}, 6);
}

}  // namespace

TEST(LargeFilteredView, RanksLinesAndOffsetsMapThroughTheGroups) {
    Model m = Numbered();
    LargeFile& lf = m.lf;
    const struct {
        uint64_t line, rank;
    } byLine[] = {{0, 0}, {1, 0}, {2, 1}, {64, 1}, {65, 2}, {70, 2}, {71, 3}, {72, 4}, {73, 4}, {74, 5}, {200, 5}, {201, 6}};
    for (const auto& c : byLine) EXPECT_EQ(lf.RankOfLine(c.line), c.rank) << "line " << c.line;

    const struct {
        uint64_t offset, rank;
    } byOffset[] = {{0, 0},        {1, 1},           {StartOf(64), 1}, {StartOf(64) + 1, 2},
                    {StartOf(73), 4}, {StartOf(72), 4}, {StartOf(200), 5}, {StartOf(200) + 5, 6}};
    for (const auto& c : byOffset) EXPECT_EQ(lf.RankAtOffset(c.offset), c.rank) << "offset " << c.offset;

    const struct {
        const char* name;
        uint64_t offset;
        bool shown;
        uint64_t rank;
    } inside[] = {
        {"inside line 1", 5, true, 0},
        {"the start of line 2, the end of line 1", StartOf(2), false, 0},
        {"the break of line 64", StartOf(64) + kLine - 1, true, 1},
        {"inside line 71", StartOf(71) + 500, true, 3},
        {"line 72, not shown", StartOf(72) + 3, false, 0},
        {"the end of the last line, which has no break", StartOf(200) + kLine - 1, true, 5},
    };
    for (const auto& c : inside) {
        uint64_t rank = 99;
        EXPECT_EQ(lf.ShownLineAt(c.offset, rank), c.shown) << c.name;
        if (c.shown) { EXPECT_EQ(rank, c.rank) << c.name; }
    }
    EXPECT_EQ(lf.GroupOfRank(0), 0u);
    EXPECT_EQ(lf.GroupOfRank(1), 0u);
    EXPECT_EQ(lf.GroupOfRank(4), 1u);
    EXPECT_EQ(lf.GroupOfRank(5), 2u);
}

// A group whose shown lines are 63 lines of more than 1 KiB apart is read with 4, 16, then 64 KiB: the
// last line's start is covered, its end is not, and its entries are read on their own.
TEST(LargeFilteredView, ExpandingAGroupReadsUpTo64KiB) {
    Model m = Numbered();
    std::vector<LargeFile::ShownLine> lines;
    LargeFile::Chunk chunk;
    m.lf.ExpandGroup(0, lines, &chunk);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].start, 0u);
    EXPECT_EQ(lines[0].end, kLine);
    EXPECT_EQ(lines[1].start, StartOf(64));
    EXPECT_EQ(lines[1].line, 64u);
    EXPECT_EQ(lines[1].rank, 1u);
    EXPECT_EQ(lines[1].end, LargeFile::kUnknownEnd);
    EXPECT_EQ(chunk.bytes.size(), (64u << 10) + 2);
    std::vector<LargeFile::Entry> entries;
    m.lf.EntriesOfLine(chunk, lines[1], entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].offset, StartOf(64));
    EXPECT_EQ(entries[0].length, kLine);

    m.lf.ExpandGroup(1, lines, &chunk);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(chunk.bytes.size(), (16u << 10) + 2);  // four lines of 1030 bytes pass the first 4 KiB
    EXPECT_EQ(lines[2].line, 73u);
    EXPECT_EQ(lines[2].end, StartOf(74));
    m.lf.ExpandGroup(2, lines, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].end, m.lf.size);  // a last line without a break ends at the end of the file
}

// A shown line of 2 MiB: its first 1 MiB in 64 entries of 16 KiB, the last marked as the line's end; a
// caret at the cut point is inside the line, one past it is not.
TEST(LargeFilteredView, ALineLongerThan1MiBIsShownCut) {
    const uint64_t start = 0;
    std::string bytes(2 << 20, 'x');
    bytes += "\ntail\n";
    Model m(bytes, {{start, 1, 0, 1}}, 1);
    std::vector<LargeFile::ShownLine> lines;
    LargeFile::Chunk chunk;
    m.lf.ExpandGroup(0, lines, &chunk);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].end, LargeFile::kUnknownEnd);
    std::vector<LargeFile::Entry> entries;
    m.lf.EntriesOfLine(chunk, lines[0], entries);
    ASSERT_EQ(entries.size(), 64u);
    uint64_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].offset, start + total) << i;
        EXPECT_EQ(entries[i].length, 16384u) << i;
        EXPECT_EQ(entries[i].cut, i + 1 < entries.size()) << i;
        EXPECT_EQ(entries[i].lineEnd, i + 1 == entries.size()) << i;
        total += entries[i].length;
    }
    uint64_t rank = 9;
    EXPECT_TRUE(m.lf.ShownLineAt(start + (1 << 20), rank));
    EXPECT_EQ(rank, 0u);
    EXPECT_FALSE(m.lf.ShownLineAt(start + (1 << 20) + 1, rank));

    std::vector<uint64_t> numbers, ranks;
    EXPECT_EQ(m.lf.CollectFiltered(0, 10, 10, entries, numbers, ranks), 0u);
    EXPECT_EQ(entries.size(), 64u);
    EXPECT_EQ(numbers, std::vector<uint64_t>(64, 1));
}

TEST(LargeFilteredView, CollectsEntriesAroundARank) {
    Model m = Numbered();
    std::vector<LargeFile::Entry> entries;
    std::vector<uint64_t> numbers, ranks;
    EXPECT_EQ(m.lf.CollectFiltered(3, 2, 2, entries, numbers, ranks), 2u);
    EXPECT_EQ(numbers, (std::vector<uint64_t>{64, 70, 71, 73}));
    EXPECT_EQ(ranks, (std::vector<uint64_t>{1, 2, 3, 4}));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].offset, StartOf(64));
    EXPECT_EQ(entries[3].offset, StartOf(73));
    EXPECT_EQ(entries[3].length, kLine);

    // Past the last rank: the last line; nothing before the first.
    EXPECT_EQ(m.lf.CollectFiltered(99, 0, 5, entries, numbers, ranks), 0u);
    EXPECT_EQ(numbers, (std::vector<uint64_t>{200}));
    EXPECT_EQ(entries.back().length, kLine - 1);
    EXPECT_EQ(m.lf.CollectFiltered(0, 5, 100, entries, numbers, ranks), 0u);
    EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 64, 70, 71, 73, 200}));

    // A filter that shows nothing.
    m.lf.groups.clear();
    m.lf.shownLines = 0;
    EXPECT_EQ(m.lf.CollectFiltered(0, 5, 5, entries, numbers, ranks), 0u);
    EXPECT_TRUE(entries.empty());
}
