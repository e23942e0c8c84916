// Test helper, a program that is not Orvane: posts one message to a window and exits (0 when posted).
//   foreign_poster WINDOW-HEX MESSAGE WPARAM LPARAM-HEX
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 98;
    HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(wcstoull(argv[1], nullptr, 16)));
    const UINT message = static_cast<UINT>(wcstoul(argv[2], nullptr, 0));
    const WPARAM wParam = static_cast<WPARAM>(wcstoull(argv[3], nullptr, 0));
    const LPARAM lParam = static_cast<LPARAM>(wcstoull(argv[4], nullptr, 16));
    return PostMessageW(target, message, wParam, lParam) ? 0 : 99;
}
