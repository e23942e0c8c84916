// The program's entry: settings, translations, the editing control's classes, dark mode and the
// colour theme, the first window with an untitled document, and the message loop.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Languages.h"
#include "plugins/Plugins.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/Commands.h"
#include "shell/Frame.h"

namespace {

std::vector<std::wstring> Arguments() {
    std::vector<std::wstring> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

bool SameSwitch(const std::wstring& arg, const wchar_t* name) { return EqualsNoCase(arg, name); }

void SetPerMonitorDpiAwareness() {
    // Looked up at run time: not every system the program meets has it.
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

// The application's own handling of a message before it is translated: the command table's
// accelerators, for the window the message belongs to.
bool PreTranslateMessage(App& app, MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    for (Frame* frame : app.frames) {
        if (frame->hwnd != root) continue;
        HACCEL table = GetAccelerators();
        return table && TranslateAcceleratorW(root, table, &msg) != 0;
    }
    return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    SetConsoleCtrlHandler(nullptr, FALSE);
    std::vector<std::wstring> args = Arguments();

    SettingsFile.Load(JoinPath(DataFolder(), L"Orvane.ini"));
    LoadSettings();
    for (const std::wstring& arg : args)
        if (SameSwitch(arg, L"-noplugins") || SameSwitch(arg, L"/noplugins")) plugins::Disabled = true;

    LoadTranslations(TheSettings.Language);
    TranslateCommands();
    SetPerMonitorDpiAwareness();
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Scintilla_RegisterClasses(instance);
    InitDarkMode();
    SetThemeName(TheSettings.Theme);
    ApplyAppDarkMode(IsDarkTheme());
    Languages::Load();
    LoadShortcuts();
    LoadMacros();

    TheApp.instance = instance;

    // A start without paths: a window of the start mode with an untitled document.
    int exitCode = 0;
    const int startMode = TheSettings.StartupMode >= 0 ? TheSettings.StartupMode : TheSettings.LastMode;
    Frame* frame = TheApp.NewFrame(static_cast<UiMode>(std::clamp(startMode, 0, kModeCount - 1)));
    if (!frame) {
        frame = Frame::Create(UiMode::Simple);
        if (frame) TheApp.frames.push_back(frame);
    }
    if (frame) {
        frame->ShowDoc(TheApp.NewUntitled(), true, -1, true);
        MSG msg{};
        BOOL got;
        while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
            if (!PreTranslateMessage(TheApp, msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        exitCode = static_cast<int>(msg.wParam);
    } else {
        exitCode = 1;
    }

    SaveShortcuts();
    SaveSettings();
    Scintilla_ReleaseResources();
    OleUninitialize();
    return exitCode;
}
