// Background line counting of large files: segments and blocks, the threads, merging in file order,
// line numbers and line offsets from the counts, short reads, stopping and the restart rule. The files
// are temporary files with line breaks placed on the edges of 1 MiB blocks and 16 MiB segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LargeFileHelpers.h"
#include "large/LargeFile.h"
#include "large/LargeRead.h"
#include "support/TestSupport.h"


using namespace largetest;

namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kSegment = LargeFile::kSegmentBytes;

// Replaces the waits between retries for the life of the scope: counted, or held until the counting stops.
struct Pauses {
    static inline std::atomic<int> waits{0};
    static inline LargeFile* holdUntilStopped = nullptr;
    large::PauseFunction saved = large::retryPause;
    Pauses() {
        waits = 0;
        holdUntilStopped = nullptr;
        large::retryPause = [](DWORD) {
            ++waits;
            while (holdUntilStopped && !holdUntilStopped->stopCounting.load()) Sleep(1);
        };
    }
    ~Pauses() { large::retryPause = saved; }
};

// Writes the bytes over the file while others keep it open; the file ends after them.
void Rewrite(const std::wstring& path, const std::string& bytes) {
    HANDLE h = OpenShared(path, GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    for (size_t done = 0; done < bytes.size();) {
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 8 * kMiB));
        ASSERT_TRUE(WriteFile(h, bytes.data() + done, want, &wrote, nullptr));
        done += wrote;
    }
    SetEndOfFile(h);
    CloseHandle(h);
}

// Lines of varied length, mostly LF, some CR LF and lone CR, exactly `size` bytes.
std::string LogText(uint64_t size, unsigned seed) {
    std::string out;
    out.reserve(size);
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        out.append(5 + (state >> 24) % 70, static_cast<char>('a' + (state >> 8) % 26));
        const unsigned kind = (state >> 16) % 10;
        out += kind == 0 ? "\r\n" : kind == 1 ? "\r" : "\n";
    }
    out.resize(size);
    return out;
}

// A model that counts the whole file.
struct Model : FileModel {
    using FileModel::FileModel;
    void CountAll() {
        lf.StartCounting(0);
        WaitForCounters();
        lf.MergeCounted();
    }
};

}  // namespace

TEST(LargeCount, HalfTheHardwareThreadsCount) {
    struct Case {
        unsigned hardware, counters;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 3}, {8, 4}, {16, 4}, {64, 4}};
    for (const Case& c : cases) {
        HardwareThreads seam(c.hardware);
        EXPECT_EQ(LargeFile::CounterThreads(), c.counters) << c.hardware;
    }
}

// Files with breaks on the edges of blocks and segments, counted with 1, 2 and 4 threads: the same line
// count as the break rules give, and every line number and line offset around the edges right.
TEST(LargeCount, CountsLinesAcrossBlockAndSegmentEdges) {
    testsupport::TempDir dir;
    std::string edges = LogText(kSegment + 2 * kMiB + 100, 1);
    edges[kMiB - 1] = '\r', edges[kMiB] = '\n';          // CR LF across a block edge
    edges[kSegment - 1] = '\r', edges[kSegment] = '\n';  // and across a segment edge
    edges[kSegment + kMiB - 1] = '\r', edges[kSegment + kMiB] = 'x';  // a lone CR ending a block
    std::string utf16be;  // U+0A41, U+0D0A and U+0A0D hold the bytes 0x0A and 0x0D; only the last unit breaks
    while (utf16be.size() < kMiB + 4096) utf16be += std::string("\x0A\x41\x0D\x0A\x0A\x0D\x00\x41\x00\x0A", 10);
    // UTF-16 with a mark and an odd last byte just after a segment: no whole unit follows the segment.
    std::string odd = "\xFF\xFE";
    while (odd.size() < 2 + kSegment) odd += std::string("a\0b\0\r\0\n\0c\0\n\0", 12);
    odd.resize(2 + kSegment);
    odd += 'z';

    struct Case {
        const char* name;
        std::string content;
        FileFormat format;
        uint64_t segments;
    } cases[] = {
        {"empty file", "", FormatOf(kCpUtf8), 0},
        {"only a byte-order mark", "\xEF\xBB\xBF", FormatOf(kCpUtf8, 3), 0},
        {"a final lone CR", "a\nb\r", FormatOf(kCpUtf8), 1},
        {"without the final CR", "a\nb", FormatOf(kCpUtf8), 1},
        {"exactly one segment", LogText(kSegment, 2), FormatOf(kCpUtf8), 1},
        {"one byte more", LogText(kSegment + 1, 3), FormatOf(kCpUtf8), 2},
        {"breaks on block and segment edges", edges, FormatOf(kCpUtf8), 2},
        {"UTF-16 BE counts whole units", utf16be, FormatOf(kCpUtf16Be), 1},
        {"UTF-16 LE of odd length past a segment", odd, FormatOf(kCpUtf16Le, 2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = dir / L"count.txt";
        Rewrite(path, c.content);
        const std::vector<uint64_t> starts = LineStarts(c.content, c.format);
        const uint64_t size = c.content.size();
        // The offsets around every edge, and the ends of the file.
        std::vector<uint64_t> probes = {0, c.format.dataStart, size, size ? size - 1 : 0};
        for (uint64_t edge : {kMiB, kSegment, kSegment + kMiB})
            for (uint64_t d : {edge - 2, edge - 1, edge, edge + 1, edge + 2})
                if (d < size) probes.push_back(d);
        for (unsigned hardware : {2u, 4u, 8u}) {
            HardwareThreads threads(hardware);
            Pauses pauses;
            Model m(path, size, c.format);
            m.CountAll();
            EXPECT_EQ(m.lf.segmentCount, c.segments);
            EXPECT_TRUE(m.lf.CountingComplete());
            EXPECT_EQ(m.lf.CountedPercent(), 100);
            EXPECT_EQ(m.lf.KnownLineCount(), static_cast<int64_t>(starts.size())) << hardware << " hardware threads";
            EXPECT_EQ(pauses.waits.load(), 0);  // no read came short
            for (uint64_t probe : probes) {
                const uint64_t aligned = probe <= c.format.dataStart ? c.format.dataStart
                                                                      : probe - (probe - c.format.dataStart) % c.format.unit;
                const uint64_t line = static_cast<uint64_t>(std::upper_bound(starts.begin(), starts.end(), aligned) - starts.begin());
                EXPECT_EQ(m.lf.LineAt(probe), std::max<uint64_t>(line, 1)) << "offset " << probe;
                EXPECT_EQ(m.lf.OffsetOfLine(line), static_cast<int64_t>(starts[std::max<uint64_t>(line, 1) - 1]))
                    << "line " << line;
            }
            EXPECT_EQ(m.lf.OffsetOfLine(starts.size()), static_cast<int64_t>(starts.back()));
            EXPECT_EQ(m.lf.OffsetOfLine(starts.size() + 1), -1);
        }
    }
}

TEST(LargeCount, LineAtTheLfOfCrLfIsTheLineOfItsCr) {
    testsupport::TempDir dir;
    const std::wstring path = dir / L"crlf.txt";
    Rewrite(path, "one\r\ntwo\r\nthree");
    Model m(path, 15, FormatOf(kCpUtf8));
    m.CountAll();
    EXPECT_EQ(m.lf.LineAt(3), 1u);  // CR
    EXPECT_EQ(m.lf.LineAt(4), 1u);  // LF
    EXPECT_EQ(m.lf.LineAt(5), 2u);
    EXPECT_EQ(m.lf.LineAt(1000), 3u);  // clamped to the size
    EXPECT_EQ(m.lf.OffsetOfLine(0), 0);
    EXPECT_EQ(m.lf.OffsetOfLine(2), 5);
    EXPECT_EQ(m.lf.OffsetOfLine(3), 10);
}

// Segments are merged strictly in file order: a counted segment after an uncounted one waits.
TEST(LargeCount, MergesInFileOrder) {
    LargeFile lf;
    lf.segmentCount = 3;
    lf.segments = std::make_unique<LargeFile::Segment[]>(3);
    lf.segments[1].breaks = 5;
    lf.segments[1].done = true;
    lf.doneSegments = 1;
    EXPECT_FALSE(lf.MergeCounted());
    EXPECT_EQ(lf.mergedSegments, 0u);
    EXPECT_EQ(lf.CountedPercent(), 33);
    lf.size = 3 * kSegment;
    EXPECT_EQ(lf.LineAt(kSegment + 10), 0u);
    EXPECT_EQ(lf.OffsetOfLine(2), -1);

    lf.segments[0].breaks = 2;
    lf.segments[0].done = true;
    EXPECT_TRUE(lf.MergeCounted());
    EXPECT_EQ(lf.breaksBefore, (std::vector<uint64_t>{0, 2, 7}));
    EXPECT_FALSE(lf.CountingComplete());
    EXPECT_EQ(lf.KnownLineCount(), 8);
    lf.segments[2].done = true;
    EXPECT_TRUE(lf.MergeCounted());
    EXPECT_TRUE(lf.CountingComplete());
    EXPECT_FALSE(lf.MergeCounted());
}

// The file shrank: the threads give up on the missing segments, which stay uncounted; the tick restarts
// counting at most three times without progress, and the count completes once the file is whole again.
TEST(LargeCount, AShortReadLeavesTheSegmentUncountedAndRestartsStopAfterThree) {
    testsupport::TempDir dir;
    const std::wstring path = dir / L"shrinking.log";
    const std::string content = LogText(2 * kSegment + 1000, 4);
    Rewrite(path, content);
    HardwareThreads threads(4);
    Pauses pauses;
    Model m(path, content.size(), FormatOf(kCpUtf8));
    Truncate(path, kSegment + 500);

    m.lf.StartCounting(0);
    m.WaitForCounters();
    EXPECT_GE(pauses.waits.load(), 2 * 40);  // both failed segments were retried 40 times
    EXPECT_TRUE(m.lf.AdvanceCounting());     // the first segment is merged; counting restarts once
    EXPECT_EQ(m.lf.mergedSegments, 1u);
    EXPECT_FALSE(m.lf.segments[1].done.load());
    for (int restart = 2; restart <= 3; ++restart) {
        m.WaitForCounters();
        EXPECT_FALSE(m.lf.AdvanceCounting());
        EXPECT_EQ(m.lf.restarts, restart);
    }
    m.WaitForCounters();
    const int waits = pauses.waits.load();
    EXPECT_FALSE(m.lf.AdvanceCounting());  // a fourth restart does not come
    EXPECT_EQ(m.lf.restarts, 3);
    EXPECT_EQ(m.lf.activeCounters.load(), 0);
    EXPECT_EQ(pauses.waits.load(), waits);
    EXPECT_FALSE(m.lf.CountingComplete());

    // The file is whole again and counting is started keeping what was counted (as a growth does).
    Rewrite(path, content);
    m.lf.StartCounting(UINT64_MAX);
    EXPECT_TRUE(m.lf.segments[0].done.load());
    m.WaitForCounters();
    EXPECT_TRUE(m.lf.AdvanceCounting());
    EXPECT_EQ(m.lf.restarts, 0);
    EXPECT_TRUE(m.lf.CountingComplete());
    EXPECT_EQ(m.lf.KnownLineCount(), static_cast<int64_t>(LineStarts(content, m.lf.format).size()));
}

// Stopping ends the threads inside their retrying reads; a restart keeps the counted segments and
// counts only the rest.
TEST(LargeCount, StoppingKeepsTheCountedSegments) {
    testsupport::TempDir dir;
    const std::wstring path = dir / L"growing.log";
    const std::string content = LogText(2 * kSegment + 5000, 5);
    Rewrite(path, content.substr(0, 2 * kSegment + 10));  // the last segment is still being written
    HardwareThreads threads(4);
    Pauses pauses;
    Model m(path, content.size(), FormatOf(kCpUtf8));
    Pauses::holdUntilStopped = &m.lf;

    m.lf.StartCounting(0);
    EXPECT_EQ(m.lf.counters.size(), 2u);
    for (int i = 0; i < 60000 && m.lf.doneSegments.load() < 2; ++i) Sleep(1);
    ASSERT_EQ(m.lf.doneSegments.load(), 2);
    EXPECT_TRUE(m.lf.MergeCounted());
    m.lf.StopCounting();  // the thread waiting for the last segment's bytes gives up
    EXPECT_EQ(m.lf.activeCounters.load(), 0);
    EXPECT_TRUE(m.lf.counters.empty());
    EXPECT_FALSE(m.lf.segments[2].done.load());
    EXPECT_FALSE(m.lf.CountingComplete());
    EXPECT_EQ(m.lf.CountedPercent(), 66);
    EXPECT_EQ(m.lf.LineAt(2 * kSegment + 100), 0u);
    EXPECT_EQ(m.lf.OffsetOfLine(static_cast<uint64_t>(m.lf.KnownLineCount()) + 1), -1);

    Pauses::holdUntilStopped = nullptr;
    Rewrite(path, content);
    m.lf.StartCounting(UINT64_MAX);
    EXPECT_EQ(m.lf.counters.size(), 1u);  // one segment is left to count
    EXPECT_EQ(m.lf.mergedSegments, 2u);
    m.WaitForCounters();
    EXPECT_TRUE(m.lf.MergeCounted());
    EXPECT_TRUE(m.lf.CountingComplete());
    const std::vector<uint64_t> starts = LineStarts(content, m.lf.format);
    EXPECT_EQ(m.lf.KnownLineCount(), static_cast<int64_t>(starts.size()));
    EXPECT_EQ(m.lf.OffsetOfLine(starts.size()), static_cast<int64_t>(starts.back()));
}
