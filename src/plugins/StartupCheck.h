// The start-up plug-in check: when plug-ins from the catalogue are installed, the catalogue is fetched in
// the background at most once a day on the update worker's schedule, kept for the run, and one notice in
// an Expert window says that plug-in updates are waiting. Nothing is installed here.
#pragma once
#include <windows.h>

namespace plugins {

// Starts a check when one is due (user-interface thread); returns at once.
void StartupCheck();
// WM_APP + 1 of "OrvanePluginsWorker": the check ended.
void StartupCheckDone();
// At exit: aborts a running fetch, waits for its thread and destroys the worker window.
void StopStartupCheck();
// The worker window while it exists.
HWND PluginsWorkerWindow();
// Lets the notice be shown again (tests: one notice per run).
void ResetStartupNoticeForTests();

}  // namespace plugins
