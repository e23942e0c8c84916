// What start-up adds around the message loop: the single-instance names, the hand-over of a second
// start's folder and arguments to the running instance, the message-only IPC window, the update
// worker window and the application's own handling of every message before it is translated.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

class App;

// The dwData of the hand-over message; any other value is ignored.
constexpr ULONG_PTR kHandOverMagic = 0x4F52564E;
// Posted to the IPC window after a hand-over was accepted: the copied request is carried out then,
// outside the sender's wait.
constexpr UINT kMsgRunHandOver = WM_APP + 20;
// The IPC window's backup timer.
constexpr UINT_PTR kTimerBackup = 1;
// The IPC window's timer that tries again the kept files another program held (KeptFile.h).
constexpr UINT_PTR kTimerKeptFiles = 2;
constexpr UINT kKeptFilesRetryMs = 1000;

// The name followed by "." and the package family name when the program runs from a package.
std::wstring WithPackageSuffix(std::wstring_view name);
// Test seam: the same with an explicit family name.
std::wstring WithPackageSuffix(std::wstring_view name, std::wstring_view familyName);
// "OrvaneIpcWindow" with the package suffix, computed once.
const std::wstring& IpcWindowClass();
// "Local\Orvane.Instance" with the package suffix.
std::wstring InstanceMutexName();

// The switches acted on before the command line is parsed.
struct StartSwitches {
    bool multiInstance = false;  // "-multi", "/multi", "-multiInst"
};
StartSwitches ScanSwitches(const std::vector<std::wstring>& args);

// The hand-over payload: the folder and each argument, every item followed by one NUL unit.
std::wstring BuildHandOverPayload(std::wstring_view folder, const std::vector<std::wstring>& args);
// The items of a payload of that many UTF-16 units: every run before a NUL is an item (possibly
// empty); units after the last NUL form one more item.
std::vector<std::wstring> SplitHandOverPayload(const wchar_t* units, size_t count);

// Finds the running instance's IPC window (40 tries, 50 ms apart) and hands it this start's current
// folder and arguments; true when the running instance accepted them.
bool HandOverToRunningInstance(const std::vector<std::wstring>& args);

// Whether a window belongs to a process of this same program run by this same user (the only
// senders the IPC window listens to).
bool IsTrustedSender(HWND sender);

// Registers the IPC window class and makes the message-only window (stored in the record), with its
// backup timer. Null when it cannot be made.
HWND CreateIpcWindow(App& app, HINSTANCE instance);
LRESULT CALLBACK IpcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A window was enabled again (a modal dialog of its own ended): the hand-overs that waited for it are
// carried out, once the messages before them are handled.
void HandOversMayRun();

// The bound of the setting NewEncoding, which needs the encoding list (named in the loaded language).
void BoundEncodingSetting();
// When another program held "Orvane.ini" past start-up's wait: once it lets go, the file is read again
// (ReadSettingsAgain) with this run's shortcut changes kept, the settings applied to every window and
// the run's changes saved, and the user told.
void ReadSettingsOnceLetGo();
// The settings' part of the shutdown: the shortcuts into the settings, then "Orvane.ini" saved with
// what this run changed; false when the file did not take them (SaveSettings). A change it could not
// write is told in an error box (savedlg::ShowError, owned by no window) naming the file and why,
// unless start-up already said the file could not be read.
bool SaveSettingsAtExit();

// What the first window says at start, once: why "Orvane.ini" could not be read or which of its lines
// and values are not used (SettingsStartNotice), then each kept file that start-up could not read
// (KeptFile.h). Empty when there is nothing to tell.
std::wstring StartNotice();
// From the first window on, a kept file that cannot be read is told in the latest window as it is
// found (SetKeptTeller); before it, the notices wait for StartNotice.
void TellKeptFilesInWindows();

// The application's handling of a message before it is translated; true when it was used.
bool PreTranslateMessage(App& app, MSG& msg);
// The main loop's handling of one message of the queue: the pre-translation, then translation and
// dispatch.
void HandleMessage(MSG& msg);
// What the main loop does before it waits for the next message: carries out, in order and as given,
// what the user gave while long work held the window (held::CarryOut).
void CarryOutHeldInput();
