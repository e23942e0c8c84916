// The program's entry: settings, the single-instance hand-over, translations, the editing control's
// classes, dark mode and the colour theme, the command line, the IPC window, the first window, the
// update worker, the message loop and the shutdown.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/DarkMode.h"
#include "base/Process.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Languages.h"
#include "scripting/LuaEvaluate.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/Commands.h"
#include "shell/Features.h"
#include "shell/Host.h"
#include "shell/Session.h"
#include "shell/Startup.h"

namespace {

// Long enough to be read at start, among everything else a first window shows.
constexpr int kSettingsNoticeMs = 30000;

void SetPerMonitorDpiAwareness() {
    // Looked up at run time: not every system the program meets has it.
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    SetConsoleCtrlHandler(nullptr, FALSE);
    std::vector<std::wstring> args = proc::ProgramArguments();
    // Started by Evaluate Expression as its evaluator: nothing of the editor starts.
    if (args.size() == 1 && args[0] == kEvaluateSwitch) return EvaluateChildMain();

    StartSettings();
    const StartSwitches switches = ScanSwitches(args);

    // One instance: a second start hands its folder and arguments to the running one and ends.
    HANDLE mutex = nullptr;
    if (TheSettings.SingleInstance && !switches.multiInstance) {
        const std::wstring name = InstanceMutexName();
        mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex && GetLastError() == ERROR_ALREADY_EXISTS && HandOverToRunningInstance(args)) {
            CloseHandle(mutex);
            return 0;
        }
    }

    LoadTranslations(TheSettings.Language);
    TranslateCommands();
    // The encoding list names its entries in the language just loaded.
    BoundEncodingSetting();
    SetPerMonitorDpiAwareness();
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Scintilla_RegisterClasses(instance);
    InitDarkMode();
    SetThemeName(TheSettings.Theme);
    RegisterFeatures(Features());
    StartFeatures();
    // After the features started: the plug-ins' themes are known now.
    ApplyAppDarkMode(IsDarkTheme());
    Languages::Load();
    LoadShortcuts();

    LaunchArgs launch = ParseCommandLine(args, CurrentFolder());

    TheApp.instance = instance;
    CreateIpcWindow(TheApp, instance);
    ReadSettingsOnceLetGo();
    TheApp.Open(launch, nullptr);

    int exitCode = 0;
    bool run = true;
    if (TheApp.frames.empty()) {
        if (WindowHost* window = host::NewWindow(UiMode::Simple)) {
            window->ShowDoc(TheApp.NewUntitled(), true, -1, true);
        } else {
            exitCode = 1;
            run = false;
        }
    }

    if (run) {
        // Said once, in the window the user sees first; a kept file found unreadable later is told as
        // it is found.
        if (const std::wstring notice = StartNotice(); !notice.empty())
            if (WindowHost* window = host::Latest()) window->Notify(notice, kSettingsNoticeMs);
        TellKeptFilesInWindows();
        BeforeMessageLoop();
        MSG msg{};
        for (;;) {
            CarryOutHeldInput();
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
            HandleMessage(msg);
        }
        exitCode = static_cast<int>(static_cast<uint32_t>(msg.wParam));
    }

    // Shutdown, in order: the features (the background checks, a running tool, the server connections), the
    // settings (and a session file that could not be written, told as they are), the editing control, OLE
    // and the instance mutex.
    ShutDownFeatures();
    SaveSettingsAtExit();
    TellSessionNotSavedAtExit();
    Scintilla_ReleaseResources();
    OleUninitialize();
    if (mutex) CloseHandle(mutex);
    return exitCode;
}
