// Test helper that reports on its surroundings to standard output:
//   probe stdin          reads standard input to its end: "<byte count> <FNV-1a hex>"
//   probe env NAME       the variable's value, or "<unset>"
//   probe cwd            the current folder
//   probe console FILE MS  (in a pseudo console) appends "<columns>x<rows>" to FILE for the first
//                          size and every change, for up to MS milliseconds or until the size is
//                          120x40; then writes "console done" to its output
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "base/Text.h"

namespace {
void Say(const std::string& text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
bool ConsoleSize(HANDLE out, int& columns, int& rows) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info)) return false;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return true;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    std::wstring mode = argv[1];
    if (mode == L"stdin") {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        unsigned long long count = 0, hash = 0xcbf29ce484222325ull;
        static char buffer[65536];
        DWORD got = 0;
        while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            for (DWORD i = 0; i < got; ++i) {
                hash ^= static_cast<unsigned char>(buffer[i]);
                hash *= 0x100000001b3ull;
            }
            count += got;
        }
        char line[64];
        snprintf(line, sizeof line, "%llu %016llx", count, hash);
        Say(line);
        return 0;
    }
    if (mode == L"env" && argc >= 3) {
        wchar_t value[32768];
        DWORD n = GetEnvironmentVariableW(argv[2], value, 32768);
        Say(n ? ToUtf8(std::wstring_view(value, n)) : std::string("<unset>"));
        return 0;
    }
    if (mode == L"cwd") {
        wchar_t folder[MAX_PATH];
        DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
        Say(ToUtf8(std::wstring_view(folder, n)));
        return 0;
    }
    if (mode == L"console" && argc >= 4) {
        const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(argv[3]));
        HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
        int lastColumns = -1, lastRows = -1;
        for (;;) {
            int columns = 0, rows = 0;
            if (!ConsoleSize(out, columns, rows)) columns = rows = 0;
            if (columns != lastColumns || rows != lastRows) {
                lastColumns = columns;
                lastRows = rows;
                char line[64];
                int n = snprintf(line, sizeof line, "%dx%d\n", columns, rows);
                HANDLE file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
                DWORD written;
                WriteFile(file, line, n, &written, nullptr);
                CloseHandle(file);
                if (columns == 120 && rows == 40) break;
            }
            if (GetTickCount64() >= until) break;
            Sleep(10);
        }
        Say("console done\n");
        return 0;
    }
    return 99;
}
