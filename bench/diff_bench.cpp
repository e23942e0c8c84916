// The line diff's speed and memory on two files (bench/diff_bench.sh makes them and runs GNU diff beside).
//   diff_bench.exe OLD NEW
// Prints one line of "name value" pairs: the line counts, the hunks, the removed and inserted lines, the
// best of three times of cutting both texts into lines and diffing them (and of each step alone), the size of the search history
// kept for the walk back, and the most memory the diff took above what the texts and their lines hold.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "base/Text.h"
#include "text/Diff.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The bytes the program holds through new, and the most it held since the mark was last reset.
size_t g_held = 0;
size_t g_peak = 0;

}  // namespace

// Every allocation of the program passes here and is counted (one thread only).
void* operator new(size_t size) {
    auto* block = static_cast<size_t*>(std::malloc(size + 16));
    if (!block) throw std::bad_alloc();
    *block = size;
    g_held += size;
    g_peak = std::max(g_peak, g_held);
    return reinterpret_cast<char*>(block) + 16;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(p) - 16);
    g_held -= *block;
    std::free(block);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fwprintf(stderr, L"usage: diff_bench OLD NEW\n");
        return 2;
    }
    std::string oldText, newText;
    if (!ReadWholeFile(argv[1], oldText) || !ReadWholeFile(argv[2], newText)) {
        fwprintf(stderr, L"cannot read the files\n");
        return 1;
    }
    double best = 1e9, bestSplit = 1e9, bestDiff = 1e9;
    size_t oldLines = 0, newLines = 0;
    std::vector<DiffHunk> hunks;
    uint64_t peakExtra = 0;
    for (int run = 0; run < 3; ++run) {
        LARGE_INTEGER start, split, end;
        QueryPerformanceCounter(&start);
        const auto a = SplitLineViews(oldText);
        const auto b = SplitLineViews(newText);
        QueryPerformanceCounter(&split);
        hunks.clear();
        hunks.shrink_to_fit();
        const size_t before = g_held;
        g_peak = g_held;
        hunks = DiffLines(a, b);
        QueryPerformanceCounter(&end);
        peakExtra = g_peak - before;
        best = std::min(best, Seconds(start, end));
        bestSplit = std::min(bestSplit, Seconds(start, split));
        bestDiff = std::min(bestDiff, Seconds(split, end));
        oldLines = a.size();
        newLines = b.size();
    }
    uint64_t removed = 0, inserted = 0;
    for (const DiffHunk& h : hunks) {
        removed += static_cast<uint64_t>(h.aEnd - h.aBegin);
        inserted += static_cast<uint64_t>(h.bEnd - h.bBegin);
    }
    // A shortest script of D edits kept d + 1 positions of each step d from 0 to D: (D + 1)(D + 2) / 2;
    // a search that gave up ran all its steps.
    const uint64_t edits = removed + inserted;
    const uint64_t steps = std::min<uint64_t>(edits, kDiffEditLimit) + 1;
    const uint64_t kept = steps * (steps + 1) / 2;
    printf("old_lines %zu new_lines %zu hunks %zu removed %llu inserted %llu seconds %.6f history_bytes %llu "
           "peak_extra_bytes %llu split_seconds %.6f diff_seconds %.6f\n",
           oldLines, newLines, hunks.size(), static_cast<unsigned long long>(removed),
           static_cast<unsigned long long>(inserted), best, static_cast<unsigned long long>(kept * 4),
           static_cast<unsigned long long>(peakExtra), bestSplit, bestDiff);
    if (hunks.size() == 1)
        printf("hunk %d %d %d %d\n", hunks[0].aBegin, hunks[0].aEnd, hunks[0].bBegin, hunks[0].bEnd);
    return 0;
}
