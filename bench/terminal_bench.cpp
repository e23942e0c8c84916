// The terminal emulator's parsing speed on a file of shell output (bench/terminal_bench.sh makes it and
// runs tmux beside).
//   terminal_bench.exe FILE [COLUMNS ROWS HISTORY]
// Feeds the file into a term::Screen (200 x 50 with a history of 10,000 lines unless given) in reads of
// 64 KiB, as the shell's output thread would, and prints "bytes N seconds S" (the time of the feeding
// alone, best of three fresh screens), then the final screen: "cursor X Y" and one "row TEXT" line for
// each row, trailing blanks trimmed.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "terminal/Screen.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

constexpr size_t kReadBytes = 64 * 1024;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 5) {
        fwprintf(stderr, L"usage: terminal_bench FILE [COLUMNS ROWS HISTORY]\n");
        return 2;
    }
    const int columns = argc == 5 ? _wtoi(argv[2]) : 200;
    const int rows = argc == 5 ? _wtoi(argv[3]) : 50;
    const int history = argc == 5 ? _wtoi(argv[4]) : 10000;
    std::string bytes;
    DWORD error = 0;
    if (!ReadWholeFile(argv[1], bytes, &error)) {
        fwprintf(stderr, L"cannot read %ls (error %lu)\n", argv[1], error);
        return 1;
    }

    double best = 1e30;
    std::unique_ptr<term::Screen> screen;
    for (int run = 0; run < 3; ++run) {
        screen = std::make_unique<term::Screen>(columns, rows, history);
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        for (size_t at = 0; at < bytes.size(); at += kReadBytes) {
            std::string_view read(bytes.data() + at, std::min(kReadBytes, bytes.size() - at));
            screen->Feed(read, 0);
        }
        QueryPerformanceCounter(&t1);
        best = std::min(best, Seconds(t0, t1));
    }

    _setmode(_fileno(stdout), _O_BINARY);
    std::printf("bytes %zu seconds %.4f\n", bytes.size(), best);
    std::printf("cursor %d %d\n", screen->column, screen->row);
    for (int r = 0; r < screen->rows; ++r) {
        std::string text = term::Screen::LineString(screen->LineAt(r));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::printf("row %s\n", text.c_str());
    }
    return 0;
}
