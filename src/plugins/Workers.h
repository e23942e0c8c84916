// The background workers of the updater and of the plug-in check, as start-up and shutdown see them.
// Until those checks exist the update worker's window only answers its messages, and there is no
// request to cancel and no thread to wait for.
#pragma once
#include <windows.h>

// The update worker's message-only window while it exists (null before start-up makes it and after it
// is stopped). The installation posts it WM_APP + 3 once the setup has started.
extern HWND UpdateWorkerWindow;

namespace ext {
// Procedure of the message-only window of class "OrvaneUpdateWorker": WM_APP + 2 once after start,
// timers 1 and 2 drive the update check.
LRESULT CALLBACK UpdateWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Aborts the update check's request, waits for its thread and destroys its window.
void StopUpdateWorker(HWND window);
// The same for the plug-in check (window class "OrvanePluginsWorker").
void StopPluginsWorker();
}  // namespace ext
