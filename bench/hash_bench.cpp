// Runs Hash Files on one file, as the command does (the file dialog and the report window replaced),
// and prints the time, the peak memory and the report's SHA-256.
//   hash_bench FILE    prints "seconds <s>", "peak_bytes <n>", "base_bytes <n>" and "sha256 <hex>"
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "text/Hashes.h"

namespace {

std::wstring g_path;
std::wstring g_report;

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: hash_bench FILE\n");
        return 2;
    }
    g_path = argv[1];
    dialogs::Hooks hooks;
    hooks.openFiles = [](HWND, const std::wstring&, bool, std::optional<Encoding>*) {
        return std::vector<std::wstring>{g_path};
    };
    hooks.showText = [](HWND, const std::wstring&, const std::wstring& text) { g_report = text; };
    // The hashing runs on its thread while the progress dialog would show; here nothing is shown.
    hooks.progress = [](HWND, dialogs::Progress& progress) {
        while (!progress.finished) Sleep(1);
    };
    dialogs::SetHooksForTests(&hooks);

    const size_t base = PeakWorkingSet();
    const auto start = std::chrono::steady_clock::now();
    ted::HashFiles(nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t peak = PeakWorkingSet();
    dialogs::SetHooksForTests(nullptr);

    const size_t label = g_report.find(L"SHA-256: ");
    if (label == std::wstring::npos) {
        fwprintf(stderr, L"no SHA-256 in the report:\n%ls\n", g_report.c_str());
        return 1;
    }
    const std::wstring sha256 = g_report.substr(label + 9, 64);
    printf("seconds %.3f\npeak_bytes %zu\nbase_bytes %zu\nsha256 %s\n", seconds, peak, base, ToUtf8(sha256).c_str());
    return 0;
}
