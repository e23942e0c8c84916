// The update worker: the daily schedule of the automatic update check (and of the start-up plug-in check
// that rides on it), the check's thread and result, the version found, and the close of every window for
// the setup. Its message-only window of class "OrvaneUpdateWorker" is made as the editor's message loop
// starts (the updates feature).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "plugins/Update.h"

// The update worker's message-only window while it exists (null before start-up makes it and after it
// is stopped). The installation posts it WM_APP + 3 once the setup has started.
extern HWND UpdateWorkerWindow;

// The update worker's period in seconds for the setting Update/Delay (1 to 3600).
int UpdateDelaySeconds(int delay);
// Registers "OrvaneUpdateWorker" and makes its message-only window; posts it the start message and
// sets its timer. Null when it cannot be made.
HWND CreateUpdateWorkerWindow();

namespace update {

// The newer version found by the last check of this run; only "Skip This Version" empties it.
extern std::optional<Manifest> PendingUpdate;
// Set by "Not Now" and when the update dialog is left without skipping; never cleared in a run.
extern bool UpdateBarDismissed;

// Unix time in seconds; tests put a clock of their own in (null: the system's).
int64_t NowSeconds();
using Clock = int64_t (*)();
void SetClockForTests(Clock clock);

// "LastCheck" of the section as a decimal number; 0 when missing or not a number.
int64_t ReadLastCheck(const wchar_t* section);
// Due a day after the last check, or when the last check lies more than a day ahead (a clock set back).
bool CheckDue(int64_t lastCheck, int64_t now);
bool CheckDue();
// Whether a tick may do automatic work: not a store package, Update/Automatic 1 (or -1 for a copy the
// setup or the portable marker installed), and no update operation under way.
bool AutomaticWorkAllowed(int installKind, int automatic, bool busy);

// The automatic check: one thread at a time, its result handled on WM_APP + 1.
void StartAutoCheck();
void OnAutoCheckResult();
// Stores "LastCheck" (now, or now - 82,800 after a failed automatic check) and saves the settings.
void RecordCheckTime(bool ok, bool automatic);

// Lays out every window that is not closing (the bars follow PendingUpdate and UpdateBarDismissed).
void LayoutAllFrames();
// "Not Now": no bar for the rest of the run.
void DismissUpdateBar();
// WM_APP + 3: closes every window for the setup and keeps the mode of the last main window.
void CloseForSetup();

// Each screen-reader alert of a new version goes through this while set (NotifyWinEvent does nothing
// useful without a screen reader).
void SetAlertHookForTests(std::function<void(HWND label)> hook);

}  // namespace update

namespace ext {
// Procedure of the window "OrvaneUpdateWorker": timers 1 and 2 run the schedule, WM_APP + 1 the automatic
// check's result, WM_APP + 2 the report of an installation, WM_APP + 3 the close for the setup.
LRESULT CALLBACK UpdateWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Aborts the automatic check's request, waits for its thread and destroys the window.
void StopUpdateWorker(HWND window);
// The same for the start-up plug-in check.
void StopPluginsWorker();
}  // namespace ext
