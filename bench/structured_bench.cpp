// Reads a JSON text into values, or formats a JSON or XML text, as the editor does, and prints the
// time and the memory it took.
//   structured_bench parse|json-pretty|json-minify|xml-pretty|xml-minify FILE
// prints "seconds <s>" (best of three), "peak_bytes <n>" (the process's peak working set above what
// it held with the text read) and "result <n>" (values read, or bytes written).
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/Json.h"
#include "base/Text.h"
#include "text/Formatting.h"

namespace {

size_t WorkingSet(bool peak) {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

// Every value of the tree, the tree's root included.
size_t Count(const json::Value& value) {
    size_t n = 1;
    for (const json::Value& item : value.items) n += Count(item);
    for (const json::Member& member : value.members) n += Count(member.value);
    return n;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fwprintf(stderr, L"usage: structured_bench parse|json-pretty|json-minify|xml-pretty|xml-minify FILE\n");
        return 2;
    }
    const std::wstring op = argv[1];
    std::string text;
    if (!ReadWholeFile(argv[2], text)) {
        fwprintf(stderr, L"cannot read %ls\n", argv[2]);
        return 1;
    }
    const size_t base = WorkingSet(false);
    double best = 1e9;
    size_t result = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (op == L"parse") {
            const std::optional<json::Value> value = json::Parse(text);
            if (!value) return 1;
            result = Count(*value);
        } else {
            std::string out;
            const bool json = op.starts_with(L"json");
            const bool pretty = op.ends_with(L"pretty");
            if (!(json ? ted::FormatJson(text, out, pretty, "  ", "\n") : ted::FormatXml(text, out, pretty, "  ", "\n")))
                return 1;
            result = out.size();
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const size_t peak = WorkingSet(true);
    printf("seconds %.4f\npeak_bytes %zu\nresult %zu\n", best, peak > base ? peak - base : 0, result);
    return 0;
}
