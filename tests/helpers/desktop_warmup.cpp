// Creates and destroys one window, so that Wine starts its desktop process before the tests run
// (a desktop started by a test would keep that test's output pipe open).
#include <windows.h>

int wmain(int, wchar_t**) {
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (w) DestroyWindow(w);
    return 0;
}
