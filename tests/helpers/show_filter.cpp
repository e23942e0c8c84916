// Shows a log file filtered by Filter Lines, its bar on one row, or on two in a narrow window, or a log
// of about 2 MiB filtered in large-file mode, for a look at it (scripts/screenshot.sh THEME
// filter|filternarrow|largefilter). Arguments: a file to write the window's screen rectangle to once it
// is painted, a file whose appearance closes it, "light" or "dark", and "wide", "narrow" or "large".
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "search/Filter.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

namespace {

std::wstring g_readyFile, g_doneFile;
Frame* g_frame = nullptr;
int g_stage = 0;
DWORD g_started = 0;

const char kLog[] =
    "2024-05-02 09:14:01 INFO  server started on port 8080\r\n"
    "2024-05-02 09:14:02 DEBUG loading 12 plugins\r\n"
    "2024-05-02 09:14:05 WARN  connect timeout to db-2, retrying\r\n"
    "2024-05-02 09:14:06 INFO  connected to db-1\r\n"
    "2024-05-02 09:15:30 ERROR request 4711 failed: timeout after 30 s\r\n"
    "    at Pool.acquire (pool.js:88)\r\n"
    "    at Handler.run (handler.js:12)\r\n"
    "2024-05-02 09:15:31 INFO  request 4712 served in 14 ms\r\n"
    "2024-05-02 09:16:00 WARN  cache 80% full\r\n"
    "2024-05-02 09:16:45 ERROR upstream timeout on /api/orders\r\n"
    "2024-05-02 09:17:00 INFO  request 4713 served in 9 ms\r\n";

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!testsupport::ShowcaseTick(g_frame->hwnd, g_stage, g_readyFile, g_doneFile, g_started)) return;
    PostQuitMessage(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    const bool narrow = std::wstring(argv[4]) == L"narrow";
    const bool large = std::wstring(argv[4]) == L"large";
    TheSettings.RestoreSession = false;
    TheSettings.LargeModeMB = 1;
    g_frame = TheApp.NewFrame(UiMode::Advanced);
    if (!g_frame) return 1;
    SetWindowPos(g_frame->hwnd, nullptr, 10, 10, narrow ? 640 : 1100, 420, SWP_NOZORDER);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"server-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    std::string text = kLog;
    // Large-file mode: the sample again with its numbers counting up, to about 2 MiB.
    for (int i = 1; large && text.size() < (2u << 20); ++i) {
        std::string copy = kLog;
        for (size_t at = copy.find("4711"); at != std::string::npos; at = copy.find("4711", at + 1))
            copy.replace(at, 4, std::to_string(4711 + i * 3));
        text += copy;
    }
    if (!WriteWholeFile(file, text)) return 1;
    g_frame->OpenPaths({file}, true);
    g_frame->RunCommand(cmd::ViewFilterLines);
    if (FilterBar* bar = FilterBar::For(g_frame, g_frame->activePane, false)) {
        SetWindowTextW(bar->edit, L"timeout");
        SendMessageW(bar->levelCombo, CB_SETCURSEL, 2, 0);
        SendMessageW(bar->hwnd, WM_COMMAND, MAKEWPARAM(filter::kLevelId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(bar->levelCombo));
    }

    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (filter::PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(g_frame->hwnd);
    DeleteFileW(file.c_str());
    return 0;
}
