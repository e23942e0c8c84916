// Test helper, a filter: "upcase [CODE]" copies its standard input to standard output with the ASCII
// letters in capitals, then exits with CODE (decimal or 0x hexadecimal, 0 when not given).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const UINT code = argc >= 2 ? static_cast<UINT>(wcstoul(argv[1], nullptr, 0)) : 0;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i)
            if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
        DWORD written = 0;
        if (!WriteFile(out, buffer, got, &written, nullptr)) break;
    }
    ExitProcess(code);
}
