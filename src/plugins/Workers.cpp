/*
 * Runs the timed update check from a message-only window, whose first timer waits the set delay
 * and then gives way to an hourly one. A tick that finds the check due fetches the manifest on a
 * thread, which leaves its result under a mutex and posts WM_APP + 1. The window procedure then
 * joins the thread, records the time and, for a newer version that is not skipped, fills
 * PendingUpdate and lays the windows out again. Stopping the worker aborts the request before
 * joining, since the join would otherwise last as long as the request.
 */
#include "plugins/Workers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/Http.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "plugins/Plugins.h"
#include "plugins/StartupCheck.h"
#include "plugins/UpdateBar.h"
#include "plugins/UpdateDialogs.h"
#include "plugins/UpdateInstall.h"
#include "shell/App.h"
#include "shell/Host.h"

HWND UpdateWorkerWindow = nullptr;

int UpdateDelaySeconds(int delay) { return std::clamp(delay, 1, 3600); }

HWND CreateUpdateWorkerWindow() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ext::UpdateWorkerProc;
    wc.hInstance = module;
    wc.lpszClassName = L"OrvaneUpdateWorker";
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(0, L"OrvaneUpdateWorker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (window) {
        UpdateWorkerWindow = window;
        // Posted rather than sent, so the report waits for the message loop and cannot run inside
        // this function.
        PostMessageW(window, WM_APP + 2, 0, 0);
        SetTimer(window, 1, static_cast<UINT>(UpdateDelaySeconds(TheSettings.Delay)) * 1000u, nullptr);
    }
    return window;
}

namespace update {

std::optional<Manifest> PendingUpdate;
bool UpdateBarDismissed = false;

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kRetryAfterFailure = 82800;  // a failed check is due again an hour later

Clock g_clock = nullptr;
std::function<void(HWND)> g_alertHook;

// The automatic check in flight.
std::thread g_thread;
std::unique_ptr<http::Cancel> g_cancel;
std::mutex g_mutex;
Check g_result;

// Runs on the check's thread. Address and keys are copies of its own; the cancel token is only
// borrowed, and JoinCheck keeps it alive until the thread has ended. The result is stored before
// the message is posted, so the handler finds it complete.
void AutoCheckJob(std::wstring address, KeyList keys, http::Cancel* cancel, HWND window) {
    Check check = Fetch(address, keys, cancel);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_result = std::move(check);
    }
    PostMessageW(window, WM_APP + 1, 0, 0);
}

// The join must come before the reset, because a running job still holds a plain pointer to the
// token.
void JoinCheck() {
    if (g_thread.joinable()) g_thread.join();
    g_cancel.reset();
}

void RunSchedule(HWND window, WPARAM timer) {
    if (timer == 1) {
        // Timer 1 fires once for the start delay; from here timer 2 ticks every 3,600,000 ms, one
        // hour. The check itself still runs about once a day, as CheckDue decides at each tick.
        KillTimer(window, 1);
        SetTimer(window, 2, 3600000, nullptr);
    }
    if (!AutomaticWorkAllowed(InstallKind(), TheSettings.Automatic, UpdateBusy)) return;
    if (CheckDue()) StartAutoCheck();
    plugins::StartupCheck();
}

}  // namespace

int64_t NowSeconds() {
    if (g_clock) return g_clock();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100-nanosecond steps from 1601: ten million make a second, and
    // 11,644,473,600 seconds lie between 1601 and 1970.
    const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return ticks / 10000000 - 11644473600LL;
}

void SetClockForTests(Clock clock) { g_clock = clock; }

int64_t ReadLastCheck(const wchar_t* section) {
    // Read as every number of the settings file is; anything but a number alone counts as never.
    const std::wstring text = Trim(SettingsFile.GetString(section, L"LastCheck", L""));
    long long seconds = 0;
    return IniFile::ReadNumber(text, seconds) == text.size() ? seconds : 0;
}

// With a last check at 1,000 the next is due from 87,400 on. A stored time up to a day ahead of
// the clock is not yet due; without the second test, one far ahead would hold checks back until
// the clock caught up.
bool CheckDue(int64_t lastCheck, int64_t now) { return now - lastCheck >= kDay || lastCheck > now + kDay; }

bool CheckDue() { return CheckDue(ReadLastCheck(L"Update"), NowSeconds()); }

bool AutomaticWorkAllowed(int installKind, int automatic, bool busy) {
    if (installKind == kStorePackage) return false;
    // 1 allows the work for each kind that gets this far, -1 leaves it to the kind of
    // installation, and any other value turns it off.
    if (!(automatic == 1 || (automatic == -1 && installKind != kUnpacked))) return false;
    return !busy;
}

void StartAutoCheck() {
    // A thread that has finished stays joinable until OnAutoCheckResult joins it, so no second
    // check starts while a result still waits to be handled.
    if (g_thread.joinable() || !UpdateWorkerWindow) return;
    g_cancel = std::make_unique<http::Cancel>();
    try {
        g_thread = std::thread(AutoCheckJob, UpdateUrl(), UpdateKeys(), g_cancel.get(), UpdateWorkerWindow);
    } catch (const std::system_error&) {
        // No thread now: the next hourly tick tries again.
        g_cancel.reset();
    }
}

void OnAutoCheckResult() {
    // The thread posts its message as its last step, so this join hardly waits. It also frees
    // g_thread for the next check.
    JoinCheck();
    Check check;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        check.ok = g_result.ok;
        check.cancelled = g_result.cancelled;
        check.error = std::move(g_result.error);
        g_result.error.clear();
        check.manifest = g_result.manifest;
    }
    // A cancelled check leaves LastCheck as it was, so it does not count as the day's check.
    if (check.cancelled) return;
    RecordCheckTime(check.ok, true);
    if (!check.ok || !check.manifest.IsNewer()) return;
    if (SettingsFile.GetString(L"Update", L"Skip", L"") == check.manifest.version) return;
    // Only the first version found in a run raises the alert; a later check replaces the manifest
    // without announcing it again.
    const bool had = PendingUpdate.has_value();
    PendingUpdate = check.manifest;
    LayoutAllFrames();
    if (had || UpdateBarDismissed) return;
    WindowHost* latest = host::Latest();
    if (!latest) return;
    if (HWND label = UpdateBarLabel(latest)) {
        if (g_alertHook) g_alertHook(label);
        else NotifyWinEvent(EVENT_SYSTEM_ALERT, label, OBJID_CLIENT, CHILDID_SELF);
    }
}

void RecordCheckTime(bool ok, bool automatic) {
    const int64_t now = NowSeconds();
    // After a failure at 100,000 this stores 17,200, which CheckDue finds a day old at 103,600,
    // one hour later. A failed manual check stores the plain time.
    const int64_t stored = !ok && automatic ? now - kRetryAfterFailure : now;
    SettingsFile.SetString(L"Update", L"LastCheck", std::to_wstring(stored));
    SaveSettings();
}

void LayoutAllFrames() {
    for (WindowHost* window : host::Windows())
        if (host::Alive(window) && !window->Closing()) window->Layout();
}

void DismissUpdateBar() {
    UpdateBarDismissed = true;
    LayoutAllFrames();
}

void CloseForSetup() {
    WindowHost* main = nullptr;
    for (WindowHost* window : host::Windows())
        if (window->Mode() != UiMode::Simple && (!main || window->LastActivation() > main->LastActivation()))
            main = window;
    // The mode is copied out before CloseAll, since the window behind the pointer may be gone
    // afterwards.
    const std::optional<UiMode> mode = main ? std::optional<UiMode>(main->Mode()) : std::nullopt;
    TheApp.CloseAll();
    // If a window is still open after CloseAll, the remembered mode is left alone.
    if (mode && host::Windows().empty()) {
        TheSettings.LastMode = static_cast<int>(*mode);
        SaveSettings();
    }
}

void SetAlertHookForTests(std::function<void(HWND)> hook) { g_alertHook = std::move(hook); }

}  // namespace update

namespace ext {

LRESULT CALLBACK UpdateWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: update::RunSchedule(window, wParam); return 0;
        case WM_APP + 1: update::OnAutoCheckResult(); return 0;
        case WM_APP + 2: update::ReportInstall(); return 0;
        case WM_APP + 3: update::CloseForSetup(); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void StopUpdateWorker(HWND window) {
    // Abort comes first so that the join need not wait for the request to run its course. The
    // token exists only while a check is unjoined.
    if (update::g_cancel) update::g_cancel->Abort();
    update::JoinCheck();
    if (window && IsWindow(window)) DestroyWindow(window);
    if (window == UpdateWorkerWindow) UpdateWorkerWindow = nullptr;
}

void StopPluginsWorker() { plugins::StopStartupCheck(); }

}  // namespace ext
