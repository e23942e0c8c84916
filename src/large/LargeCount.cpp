// Counting the lines of a large file in the background: 16 MiB segments claimed by up to four threads,
// each counted per 1 MiB block, merged in file order on the user-interface thread.
#include <algorithm>
#include <system_error>

#include "large/LargeFile.h"
#include "large/LargeRead.h"

namespace {

// Bounds how often AdvanceCounting relaunches the threads without a newly merged segment in
// between. A merge sets the tally back to 0, so a file that stays unreadable is given up on after
// three relaunches.
constexpr int kMaxRestarts = 3;
constexpr unsigned kMaxCounters = 4;

unsigned MachineThreads() { return GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); }

// One block plus the unit after it, aligned for the vector loads.
struct BlockBuffer {
    // The 8 spare bytes hold the one unit that CountSegments reads past a full block to settle a
    // CR at its end.
    static constexpr size_t kBytes = LargeFile::kBlockBytes + 8;
    // Null when the allocation fails; CountSegments tests for that before it claims a segment.
    uint8_t* data = static_cast<uint8_t*>(_aligned_malloc(kBytes, 32));
    BlockBuffer() = default;
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    ~BlockBuffer() { _aligned_free(data); }
};

}  // namespace

LargeFile::ThreadCountProvider LargeFile::hardwareThreads = MachineThreads;

// Half the processors, held between 1 and kMaxCounters: 1 gives 1, 6 gives 3, 16 gives 4.
unsigned LargeFile::CounterThreads() { return std::clamp(hardwareThreads() / 2, 1u, kMaxCounters); }

// Rounds down to a unit boundary counted from dataStart, not from the start of the file. With
// dataStart 2 and unit 2, position 7 becomes 6.
uint64_t LargeFile::Aligned(uint64_t pos) const {
    if (pos <= format.dataStart) return format.dataStart;
    return pos - (pos - format.dataStart) % format.unit;
}

int LargeFile::CountedPercent() const {
    return segmentCount == 0 ? 100 : static_cast<int>(static_cast<uint64_t>(doneSegments.load()) * 100 / segmentCount);
}

// Keeps at most the first `keep` segments, and of those only the unbroken run already done;
// UINT64_MAX keeps that whole run. The threads must be joined first, because the segment array
// they write to is replaced here.
void LargeFile::StartCounting(uint64_t keep) {
    StopCounting();
    const uint64_t base = format.dataStart;
    // Rounds up, so 40 MiB of text makes three segments, the last one partly filled.
    const uint64_t n = size > base ? (size - base + kSegmentBytes - 1) / kSegmentBytes : 0;
    uint64_t kept = 0;
    // Bounded by the old and the new segment count, since the file may have shrunk or grown since
    // the last run.
    const uint64_t keepable = std::min({keep, segmentCount, n});
    while (kept < keepable && segments[kept].done.load()) ++kept;

    auto fresh = std::make_unique<Segment[]>(n);
    for (uint64_t k = 0; k < kept; ++k) {
        fresh[k].breaks = segments[k].breaks;
        std::copy(std::begin(segments[k].blockBreaks), std::end(segments[k].blockBreaks), fresh[k].blockBreaks);
        fresh[k].done.store(true);
    }
    segments = std::move(fresh);
    segmentCount = n;
    // breaksBefore holds one entry more than there are merged segments: entry k is the number of
    // breaks before segment k, and entry 0 is 0.
    mergedSegments = std::min(mergedSegments, kept);
    breaksBefore.resize(mergedSegments + 1);
    doneSegments = static_cast<int64_t>(kept);
    nextSegment = static_cast<int64_t>(kept);

    const unsigned threads = CounterThreads();
    for (unsigned j = 0; j < threads && kept + j < n; ++j) {
        // Raised before the thread exists, because the thread lowers it itself when it ends and
        // AdvanceCounting takes 0 to mean that none is running.
        ++activeCounters;
        try {
            counters.emplace_back([this] { CountSegments(); });
        } catch (const std::system_error&) {
            --activeCounters;
            break;
        }
    }
}

// The flag is cleared only after every thread has been joined; cleared sooner, a thread could miss
// it and count on. Segments already done stay valid for StartCounting to keep.
void LargeFile::StopCounting() {
    stopCounting = true;
    for (std::thread& t : counters) {
        if (t.joinable()) t.join();
    }
    counters.clear();
    stopCounting = false;
}

// One counting thread: claims segments until none is left, and gives up on a short read, leaving that
// segment uncounted.
void LargeFile::CountSegments() {
    HANDLE handle = large::OpenForScan(path, stopCounting);
    if (handle == INVALID_HANDLE_VALUE) {
        --activeCounters;
        return;
    }
    BlockBuffer buffer;
    const uint64_t unit = format.unit;
    while (buffer.data && !stopCounting) {
        // The atomic step hands each index to one thread only, so a segment's counts need no lock
        // while they are written.
        const int64_t k = nextSegment.fetch_add(1);
        if (k >= static_cast<int64_t>(segmentCount)) break;
        Segment& segment = segments[static_cast<uint64_t>(k)];
        const uint64_t first = format.dataStart + static_cast<uint64_t>(k) * kSegmentBytes;
        const uint64_t last = std::min(first + kSegmentBytes, size);
        uint64_t breaks = 0;
        bool whole = true;
        for (uint64_t j = 0; j < kBlocksPerSegment; ++j) {
            // Stores the breaks in this segment before block j, so blocks with 10 and 5 breaks
            // give 0, 10, 15. Blocks past the end of the file get the running total too, which is
            // why the loop continues there instead of stopping.
            segment.blockBreaks[j] = static_cast<uint32_t>(breaks);
            const uint64_t block = first + j * kBlockBytes;
            if (block >= last) continue;
            const uint64_t length = std::min(kBlockBytes, last - block);
            // The unit after the block decides a CR at its end; a partial unit at the end of the file is none.
            const uint64_t extra = block + length + unit <= size ? unit : 0;
            const uint64_t got = large::ReadAtRetry(handle, block, buffer.data, length + extra, &stopCounting);
            if (got < length || stopCounting) {
                whole = false;
                break;
            }
            const uint32_t next = extra && got == length + extra ? large::ReadUnit(format, buffer.data + length) : large::kNoUnit;
            breaks += large::CountBreaks(buffer.data, length, format, next);
        }
        if (!whole) break;
        segment.breaks = breaks;
        // Set after the counts are written: MergeCounted and StartCounting read them only once
        // they see this flag.
        segment.done.store(true);
        ++doneSegments;
    }
    CloseHandle(handle);
    --activeCounters;
}

// Merges only the unbroken run from the front. With segments 0, 1 and 3 done, it takes 0 and 1,
// and 3 waits for 2.
bool LargeFile::MergeCounted() {
    bool merged = false;
    while (mergedSegments < segmentCount && segments[mergedSegments].done.load()) {
        breaksBefore.push_back(breaksBefore.back() + segments[mergedSegments].breaks);
        ++mergedSegments;
        merged = true;
    }
    return merged;
}

bool LargeFile::AdvanceCounting() {
    // Read before merging: a thread marks its last segment done before it lowers this number, so
    // when it is 0 the merge below sees everything the threads finished, and an incomplete count
    // really needs a restart.
    const int32_t running = activeCounters.load();
    const bool merged = MergeCounted();
    if (merged) restarts = 0;
    if (running == 0 && !CountingComplete() && restarts < kMaxRestarts) {
        ++restarts;
        StartCounting(UINT64_MAX);
    }
    return merged;
}

// Returns the line number counted from 1, or 0 when the segment is not merged yet or the read
// falls short. The stored sums cover everything up to the block, so at most one block is read and
// counted.
uint64_t LargeFile::LineAt(uint64_t offset) {
    const uint64_t base = format.dataStart;
    offset = std::min(offset, size);
    if (offset <= base) return 1;
    const uint64_t d = Aligned(offset);
    if (segmentCount == 0) return 1;
    // An offset at the very end of a file that fills its last segment would give an index one too
    // high; the clamp keeps it in that segment, and the block index below is held the same way.
    const uint64_t k = std::min(segmentCount - 1, (d - base) / kSegmentBytes);
    if (k >= mergedSegments) return 0;
    const uint64_t j = std::min(kBlocksPerSegment - 1, (d - base - k * kSegmentBytes) / kBlockBytes);
    const uint64_t block = base + (kBlocksPerSegment * k + j) * kBlockBytes;
    const uint64_t line = breaksBefore[k] + segments[k].blockBreaks[j] + 1;
    if (block >= d) return line;
    const uint64_t length = d - block;
    // The unit at the offset is read as well, so that an offset between CR and LF still belongs to
    // the line the pair ends.
    const uint64_t extra = d + format.unit <= size ? format.unit : 0;
    scratch.resize(length + extra);
    const uint64_t got = large::ReadAt(file, block, scratch.data(), length + extra);
    if (got < length) return 0;
    const uint32_t next = extra && got == length + extra ? large::ReadUnit(format, scratch.data() + length) : large::kNoUnit;
    return line + large::CountBreaks(scratch.data(), length, format, next);
}

// Returns -1 when the line lies beyond the merged part or the read cannot settle it.
int64_t LargeFile::OffsetOfLine(uint64_t line) {
    const uint64_t base = format.dataStart;
    const uint64_t unit = format.unit;
    if (line <= 1) return static_cast<int64_t>(base);
    const uint64_t n = line - 1;  // the breaks before the line
    if (breaksBefore.back() < n) return -1;
    // Finds the last segment with fewer than n breaks before it. With breaksBefore 0, 100, 250, n
    // = 100 gives segment 0 and n = 101 gives segment 1. As n is at least 1 and the first entry is
    // 0, the subtraction cannot wrap.
    const uint64_t k = static_cast<uint64_t>(std::lower_bound(breaksBefore.begin(), breaksBefore.end(), n) - breaksBefore.begin()) - 1;
    const uint64_t c = breaksBefore[k];
    uint64_t j = 0;
    for (uint64_t b = kBlocksPerSegment - 1; b >= 1; --b) {
        if (segments[k].blockBreaks[b] + c < n) {
            j = b;
            break;
        }
    }
    const uint64_t block = base + (kBlocksPerSegment * k + j) * kBlockBytes;
    if (block >= size) return -1;
    const uint64_t want = std::min(kBlockBytes + unit, size - block);
    scratch.resize(want);
    uint64_t got = large::ReadAt(file, block, scratch.data(), want);
    if (got < unit) return -1;
    got -= got % unit;
    // How many breaks into this block the wanted one is: n = 120 with 100 before the segment and
    // 15 before the block leaves 5.
    uint64_t left = n - c - segments[k].blockBreaks[j];
    for (uint64_t i = 0; i < got;) {
        const uint64_t found = large::FindBreak(scratch.data() + i, got - i, format);
        // FindBreak returns the full remaining length when it finds no break.
        if (found == got - i) return -1;
        i += found;
        if (large::ReadUnit(format, scratch.data() + i) == 13) {
            if (i + unit < got) {
                if (large::ReadUnit(format, scratch.data() + i + unit) == 10) {
                    i += unit;  // CR LF breaks at its LF
                    continue;
                }
            } else if (block + i + 2 * unit <= size) {
                return -1;  // the CR's next unit was not read
            }
        }
        if (--left == 0) return static_cast<int64_t>(block + i + unit);
        i += unit;
    }
    return -1;
}
