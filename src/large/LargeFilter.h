// Filter Lines over the whole of a large file: the file is cut into segments that one to four worker
// threads test line by line (or jump through from hit to hit of a literal text), each segment's shown
// lines kept as groups of up to 64 neighbouring lines with a bit mask; the user-interface thread merges
// the finished segments in file order into the document's index (LargeFilter.cpp).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "large/LargeFile.h"
#include "large/LiteralPlan.h"
#include "languages/LogLines.h"

namespace filter {
class Matcher;
}

// The result of one segment, written by the worker that claimed it and read by the user-interface
// thread once done is set.
struct FilterSegment {
    std::atomic<bool> done{false};  // set last
    uint64_t lineBreaks = 0;        // the breaks whose last unit lies in the segment
    bool endsWithBreak = true;      // the last segment: the text ends with a break (or is empty)
    std::vector<FilterGroup> groups;
    uint64_t complexCount = 0;      // lines the regular expression gave up on
    uint64_t firstComplexLine = 0;  // index within the segment of the first of them
};

// A filter run, shared by the document's model and its worker threads; a worker holds it by shared
// ownership, so a worker still inside one test when the run is dropped ends on its own later.
struct FilterRun {
    std::wstring path;
    LargeFile::Format format;
    uint64_t dataEnd = 0;  // the file size when the run started
    std::shared_ptr<const filter::Matcher> matcher;
    LiteralPlan plan;
    bool literal = false;     // lines without the plan's text never match (so with hideMatching they are
                              // shown); without a level they are not decoded
    bool keepHeader = false;  // the first line (a CSV header) is always shown
    int64_t firstStamp = -1;  // the first time-stamped line in the first 4 MiB, with a lowest level
    HWND host = nullptr;
    std::unique_ptr<FilterSegment[]> segments;
    uint64_t segmentCount = 0;
    std::atomic<uint64_t> nextSegment{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> posted{false};  // a progress message waits in the host window's queue
    std::atomic<int32_t> activeWorkers{0};
    std::vector<std::thread> workers;

    // Builds the plan of the text that every line the matcher matches contains; false when there is none.
    static bool PlanFor(const filter::Matcher& matcher, const LargeFile::Format& format, LiteralPlan& plan);
    // Segments for a text of that many bytes after the data start.
    static uint64_t SegmentsFor(uint64_t textBytes);
    // The body of a worker thread; self keeps the run alive while it works.
    static void Work(std::shared_ptr<FilterRun> self);
    // Posts the progress message unless one already waits.
    void Post();
};

// A worker's test of the lines of one segment, with the level state rolled through every line.
class LineTester {
public:
    LineTester(FilterRun& run, FilterSegment& segment);
    // Whether the line (without its break) is shown; only its first 1 MiB is looked at. mayMatch false:
    // the line cannot pass the text test, but still moves the level state on.
    bool Test(const char* line, uint64_t length, bool mayMatch);

    logs::LineLevel state;
    uint64_t index = 0;  // of the current line within the segment

private:
    FilterRun& run_;
    FilterSegment& segment_;
    bool hasLevel_ = false;
    std::string text_;
    logs::LineFields fields_;
};

// Where the signs of a lowest level (logs::SignsOfLevel) stand in raw bytes of a UTF-8 or Latin-1 file: a
// line without one in its first bytes, whose entry is not shown, keeps its entry hidden, and the lines up
// to the next sign need not be read one by one. Buffers are searched 32 bytes at a time for places that
// may begin a sign word (their first three letters, in any case, by the nibbles of up to eight groups of
// them), a capital standing alone or a "<" that begins a line; each such place is then checked.
class LevelSieve {
public:
    explicit LevelSieve(uint8_t level);
    // The first sign in bytes[from, to), whose words and neighbours are read no further than end; to when
    // there is none. bytes[0] is taken to begin a line.
    uint64_t Next(const char* bytes, uint64_t from, uint64_t to, uint64_t end) const;
    // Whether a sign begins at bytes[at].
    bool IsSign(const char* bytes, uint64_t at, uint64_t end) const;

private:
    uint64_t NextAvx2(const char* bytes, uint64_t from, uint64_t to, uint64_t end) const;

    std::vector<std::string> words_;
    std::string letters_;
    uint8_t low_[3][16] = {}, high_[3][16] = {};
};

namespace large {

// The size of a filter segment and of one read of a worker. Tests lower them.
extern uint64_t filterSegmentBytes;
extern uint64_t filterReadBytes;
// Called on a worker's thread before it scans segment k; null (the default) does nothing. Tests throw
// std::bad_alloc from it to stand for a worker that runs out of memory in the segment.
using SegmentHook = void (*)(uint64_t k);
extern SegmentHook beforeSegmentScan;
// The reads of the file that one load of a filtered view may make for lines its window does not hold
// yet: a window of shown lines far apart in a big file is gathered over several turns of the window's
// thread, which answers between them. Tests lower it.
extern uint64_t filteredTurnReads;
// The time that such a load may spend on those reads, by LargeFile::filteredTicks.
constexpr uint64_t kFilteredTurnMs = 40;
constexpr uint64_t kFilterGroupLines = 64;
constexpr uint64_t kFilterGroupBytes = 65536;

// Scans segment k of the run into segment: false when stopped or when a read came back short. buffer and
// scratch are the worker's reused memory.
bool ScanSegment(HANDLE file, FilterRun& run, uint64_t k, FilterSegment& segment, std::string& buffer,
                 std::string& scratch);

}  // namespace large
