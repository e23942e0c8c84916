/*
 * Fetches the plug-in catalogue on a background thread and brings the result back through a hidden
 * window. StartupCheck decides whether a fetch is due and starts the thread; StartupCheckJob
 * leaves its result in g_pending under g_mutex and posts WM_APP + 1, which runs StartupCheckDone
 * on the thread that made the window. That joins the thread, records the time, keeps the entries
 * and may show the notice. Only g_pending is locked, so starting, ending and stopping a check
 * belong on one thread.
 */
#include "plugins/StartupCheck.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/Http.h"
#include "base/Settings.h"
#include "base/Translate.h"
#include "plugins/Catalogue.h"
#include "plugins/Plugins.h"
#include "plugins/Workers.h"
#include "shell/Host.h"

namespace plugins {

namespace {

// In seconds, 23 hours: a failure is recorded as if it had happened that long ago, so the next try
// comes sooner than after a success.
constexpr int64_t kRetryAfterFailure = 82800;

HWND g_window = nullptr;
std::thread g_thread;
// The worker uses this object through a plain pointer, so it may be reset only after the join.
std::unique_ptr<http::Cancel> g_cancel;
std::mutex g_mutex;
Check g_pending;
bool g_noticeShown = false;

LRESULT CALLBACK PluginsWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 1) {
        StartupCheckDone();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void StartupCheckJob(std::wstring address, update::KeyList keys, http::Cancel* cancel, HWND window) {
    Check check = Fetch(address, keys, cancel);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_pending = std::move(check);
    }
    // Posted, not sent: a send would wait for the window's thread, which may itself be waiting in
    // join.
    PostMessageW(window, WM_APP + 1, 0, 0);
}

bool CatalogueInstalled() {
    for (const Installed& installed : Scan(PluginsFolder()))
        if (installed.error.empty() && FromCatalogue(installed.manifest.id)) return true;
    return false;
}

// The Expert window activated last (the first in the list among equal ticks), or null.
WindowHost* LatestExpertWindow() {
    WindowHost* best = nullptr;
    for (WindowHost* window : host::Windows())
        if (!window->Closing() && window->Mode() == UiMode::Expert &&
            (!best || window->LastActivation() > best->LastActivation()))
            best = window;
    return best;
}

}  // namespace

void StartupCheck() {
    // A thread that has ended stays joinable until it is joined, so this also holds back a second
    // check while a result is waiting.
    if (PluginsDisabled || g_thread.joinable()) return;
    if (!CatalogueInstalled()) return;
    if (!update::CheckDue(update::ReadLastCheck(L"Plugins"), update::NowSeconds())) return;
    if (!g_window) {
        HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PluginsWorkerProc;
        wc.hInstance = module;
        wc.lpszClassName = L"OrvanePluginsWorker";
        RegisterClassW(&wc);
        g_window = CreateWindowExW(0, L"OrvanePluginsWorker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
        if (!g_window) return;
    }
    g_cancel = std::make_unique<http::Cancel>();
    const std::wstring address = CatalogueUrl();
    try {
        g_thread = std::thread(StartupCheckJob, address, update::TrustedKeys(address), g_cancel.get(), g_window);
    } catch (const std::system_error&) {
        // No thread now: the next tick tries again.
        g_cancel.reset();
    }
}

void StartupCheckDone() {
    if (g_thread.joinable()) g_thread.join();
    g_cancel.reset();
    Check check;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        check = std::move(g_pending);
        g_pending = Check{};
    }
    // A cancelled check records no time, so it stays due.
    if (check.cancelled) return;
    const int64_t now = update::NowSeconds();
    // With now at 1000000, a failure stores 917200 and a success 1000000.
    SettingsFile.SetString(L"Plugins", L"LastCheck", std::to_wstring(check.ok ? now : now - kRetryAfterFailure));
    SaveSettings();
    if (!check.ok) return;
    KeepCatalogue(std::move(check.entries));
    int updates = 0;
    for (const Installed& installed : Scan(PluginsFolder()))
        if (UpdateFor(installed)) ++updates;
    if (updates == 0 || g_noticeShown) return;
    if (WindowHost* window = LatestExpertWindow()) {
        // Set only when a window takes the notice; without one, a later check can still show it.
        g_noticeShown = true;
        window->Notify(Tr(L"Plugin updates are waiting: Tools > Plugins > Manage Plugins."), 15000);
    }
}

void StopStartupCheck() {
    if (g_cancel) g_cancel->Abort();
    if (g_thread.joinable()) g_thread.join();
    g_cancel.reset();
    if (g_window && IsWindow(g_window)) DestroyWindow(g_window);
    g_window = nullptr;
}

HWND PluginsWorkerWindow() { return g_window; }

void ResetStartupNoticeForTests() { g_noticeShown = false; }

}  // namespace plugins
