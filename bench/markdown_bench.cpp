// The Markdown renderer's speed and memory on one file (bench/markdown_bench.sh makes the files and
// runs cmark beside).
//   markdown_bench.exe FILE [RUNS]
// Prints one line of "name value" pairs: the file's bytes, the HTML's bytes, the best of RUNS (default
// 3) times of MarkdownToHtml with the options of the document preview but no highlighter and no source
// lines, and the process's peak working set in MiB.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Text.h"
#include "markdown/MarkdownToHtml.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
    std::string text;
    if (!ReadWholeFile(argv[1], text)) return 2;
    MarkdownOptions options;
    options.rawHtml = true;
    options.images = true;
    options.maths = true;
    options.diagrams = true;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    double best = 1e30;
    size_t htmlBytes = 0;
    for (int run = 0; run < runs; ++run) {
        LARGE_INTEGER from, to;
        QueryPerformanceCounter(&from);
        const MarkdownResult result = MarkdownToHtml(text, options);
        QueryPerformanceCounter(&to);
        htmlBytes = result.html.size();
        best = std::min(best, static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart));
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    std::printf("bytes %zu html %zu seconds %.4f peak_mib %.1f\n", text.size(), htmlBytes, best,
                static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0);
    return 0;
}
