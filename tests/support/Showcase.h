// What the helper programs that show a window for a screenshot (scripts/screenshot.sh) share: the
// program's own start-up for the look of its windows, in the light or the dark theme.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include <scintilla/Scintilla.h>

#include "../shell/CommonControls6.h"
#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Commands.h"
#include "shell/Frame.h"

namespace testsupport {

// Default settings and shortcuts, the theme, the editing control's classes and the languages.
inline void PrepareShowcase(bool dark) {
    UseCommonControls6();
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    SettingsFile.Parse("");
    LoadShortcuts();
    InitDarkMode();
    SetThemeName(dark ? L"Dark" : L"Light");
    ApplyAppDarkMode(dark);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    Languages::Load();
    TheSettings.DetectChanges = false;
}

// The first visible dialog window of this thread, or null.
inline HWND VisibleDialogOfThisThread() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t cls[64] = {};
            GetClassNameW(window, cls, 64);
            if (std::wstring(cls) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Writes the window's screen rectangle as "left top width height" into the file the screenshot script
// waits for.
inline void WriteWindowRect(const std::wstring& file, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    if (FILE* f = _wfopen(file.c_str(), L"w")) {
        fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        fclose(f);
    }
}

// One tick of a showcase's 50 ms timer once its window is up: a few ticks for the painting to reach
// the screen, then the window's screen rectangle written to the ready file. True once the done file
// has appeared, or a minute after `started`: time to close the window.
inline bool ShowcaseTick(HWND window, int& stage, const std::wstring& readyFile, const std::wstring& doneFile,
                         DWORD started) {
    if (stage < 10) {
        ++stage;
    } else if (stage == 10) {
        WriteWindowRect(readyFile, window);
        stage = 11;
    } else {
        return GetFileAttributesW(doneFile.c_str()) != INVALID_FILE_ATTRIBUTES || GetTickCount() - started > 60000;
    }
    return false;
}

// A fresh folder "orvane-<name>-<process id>" in the temporary folder for a showcase's files.
inline std::wstring ShowcaseFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"orvane-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Runs the message loop for a shown window: after a few ticks for the painting to reach the screen
// the window (asked for on each tick; null: not there yet) has its rectangle written to the ready file,
// and the loop ends when the done file appears or after a minute.
inline void RunShowcase(const std::wstring& readyFile, const std::wstring& doneFile, HWND (*window)()) {
    struct Run {
        std::wstring ready, done;
        HWND (*window)();
        int stage = 0;
        DWORD started = 0;
    };
    static Run run;
    run = Run{readyFile, doneFile, window, 0, GetTickCount()};
    auto tick = [](HWND, UINT, UINT_PTR, DWORD) {
        if (run.stage < 10) {
            ++run.stage;
        } else if (run.stage == 10) {
            if (HWND shown = run.window()) {
                WriteWindowRect(run.ready, shown);
                run.stage = 11;
            }
        } else if (GetFileAttributesW(run.done.c_str()) != INVALID_FILE_ATTRIBUTES) {
            PostQuitMessage(0);
        }
        if (GetTickCount() - run.started > 60000) PostQuitMessage(0);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, tick);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, timer);
}

// Runs the message loop while the window is shown for its screenshot, until the done file appears; then
// the window is destroyed.
inline void RunShowcase(HWND window, const std::wstring& readyFile, const std::wstring& doneFile) {
    static HWND shown;
    shown = window;
    RunShowcase(readyFile, doneFile, [] { return shown; });
    DestroyWindow(window);
}

// A window of Expert mode at (10, 10), 1000 by 700, showing an untitled document that holds the text;
// null when it could not be made.
inline Frame* ShowcaseFrame(std::string_view text) {
    TheSettings.RestoreSession = false;
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return nullptr;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    frame->panes[frame->activePane].view.ReplaceSel(text);
    return frame;
}

// A window of the mode at (10, 10), 1100 by 720, showing the file read from disk; null when either
// could not be made.
inline Frame* ShowcaseFileFrame(UiMode mode, const std::wstring& path) {
    Frame* frame = TheApp.NewFrame(mode);
    if (!frame) return nullptr;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1100, 720, SWP_NOZORDER);
    OpenRequest request;
    request.path = path;
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    if (!doc) return nullptr;
    frame->ShowDoc(doc, true, 0, true);
    return frame;
}

// Shoots the first dialog box this thread shows: a 50 ms timer finds it, reports its rectangle through
// ShowcaseTick and cancels it once the done file has appeared. Call before showing the dialog.
inline void WatchDialog(const std::wstring& readyFile, const std::wstring& doneFile) {
    struct Watch {
        std::wstring ready, done;
        HWND box = nullptr;
        int stage = 0;
        DWORD started = 0;
    };
    static Watch watch;
    watch = Watch{readyFile, doneFile, nullptr, 0, GetTickCount()};
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        if (!watch.box) {
            watch.box = VisibleDialogOfThisThread();
            return;
        }
        if (ShowcaseTick(watch.box, watch.stage, watch.ready, watch.done, watch.started))
            PostMessageW(watch.box, WM_COMMAND, IDCANCEL, 0);
    });
}

}  // namespace testsupport
