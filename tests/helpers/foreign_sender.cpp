// Test helper, a program that is not Orvane: sends a hand-over message with the right magic number
// to a window and exits with the receiver's answer (99 when the message could not be sent).
//   foreign_sender WINDOW-HEX FOLDER ARG...
#include <windows.h>

#include <cwchar>
#include <string>

#include "shell/Startup.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 98;
    HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(wcstoull(argv[1], nullptr, 16)));
    std::wstring payload;
    for (int i = 2; i < argc; ++i) {
        payload += argv[i];
        payload += L'\0';
    }
    HWND self = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    COPYDATASTRUCT data{};
    data.dwData = kHandOverMagic;
    data.cbData = static_cast<DWORD>(payload.size() * sizeof(wchar_t));
    data.lpData = payload.data();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG, 10000, &answer))
        return 99;
    return static_cast<int>(answer);
}
