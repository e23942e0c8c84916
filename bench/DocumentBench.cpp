// Opens a file into a document and saves it again, printing the times and the peak memory.
// Usage: DocumentBench.exe FILE OUT
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: DocumentBench FILE OUT\n");
        return 2;
    }
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    TheSettings.LargeModeMB = 0;  // load the whole file, whatever its size
    WorkerHost();
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    std::wstring error;
    OpenOptions options;
    options.noLargeFile = true;
    auto doc = Document::Open(argv[1], options, error);
    auto t1 = Clock::now();
    if (!doc) {
        fwprintf(stderr, L"open failed: %ls\n", error.c_str());
        return 1;
    }
    if (!doc->Save(argv[2], error)) {
        fwprintf(stderr, L"save failed: %ls\n", error.c_str());
        return 1;
    }
    auto t2 = Clock::now();
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    printf("open_seconds %.3f\nsave_seconds %.3f\npeak_bytes %llu\n",
           std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(),
           static_cast<unsigned long long>(pmc.PeakPagefileUsage));
    return 0;
}
