// Downloads one file as the updater downloads a new version's setup (hashed while written, then read back
// and hashed again) and prints the time and the peak memory.
//   update_bench URL SIZE SHA256 OUTFILE   prints "seconds <s>", "peak_bytes <n>", "base_bytes <n>" and
//                                          "verified yes" or "error <text>"
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/Text.h"
#include "plugins/UpdateInstall.h"

namespace {

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        fwprintf(stderr, L"usage: update_bench URL SIZE SHA256 OUTFILE\n");
        return 2;
    }
    update::Package package{argv[1], _wtoi64(argv[2]), ToUtf8(argv[3])};
    const size_t base = PeakWorkingSet();
    const auto start = std::chrono::steady_clock::now();
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring error;
    const bool ok = update::Download(package, argv[4], nullptr, {}, file, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t peak = PeakWorkingSet();
    if (ok) CloseHandle(file);
    printf("seconds %.3f\npeak_bytes %zu\nbase_bytes %zu\n", seconds, peak, base);
    if (ok) printf("verified yes\n");
    else printf("error %s\n", ToUtf8(error).c_str());
    return ok ? 0 : 1;
}
