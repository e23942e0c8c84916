#include "plugins/Workers.h"

HWND UpdateWorkerWindow = nullptr;

namespace ext {

LRESULT CALLBACK UpdateWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP + 2: return 0;
        case WM_TIMER: return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void StopUpdateWorker(HWND window) {
    if (window && IsWindow(window)) DestroyWindow(window);
    if (window == UpdateWorkerWindow) UpdateWorkerWindow = nullptr;
}

void StopPluginsWorker() {
    // The plug-in check makes its window in this thread when it runs; none of it runs yet.
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"OrvanePluginsWorker", nullptr);
    DWORD process = 0;
    if (window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId())
        DestroyWindow(window);
}

}  // namespace ext
