// Runs a modal dialog of this thread while a watcher thread finds it and acts on it, as a user would.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace dialogtest {

// The visible dialog box of the thread, or null.
inline HWND VisibleDialogOf(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t cls[64] = {};
            GetClassNameW(window, cls, 64);
            if (!IsWindowVisible(window) || wcscmp(cls, L"#32770") != 0) return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs `show` on this thread while a watcher waits for its dialog and, once, hands it to `act` (on the
// watcher's thread). False when no dialog appeared.
inline bool RunActed(const std::function<void()>& show, const std::function<void(HWND)>& act) {
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    bool seen = false;
    std::thread watcher([&] {
        while (!done) {
            Sleep(30);
            HWND found = VisibleDialogOf(thread);
            if (!found || seen) continue;
            seen = true;
            act(found);
        }
    });
    show();
    done = true;
    watcher.join();
    return seen;
}

inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The text of a list view's cell.
inline std::wstring ListText(HWND list, int row, int column) {
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// The texts of every child window (at any depth) that has one.
inline std::vector<std::wstring> ChildTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            std::wstring text = WindowText(child);
            if (!text.empty()) reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// The first child (at any depth) of the class for which `accept` is true.
inline HWND FindChild(HWND dialog, const wchar_t* cls, const std::function<bool(HWND)>& accept) {
    struct Search {
        const wchar_t* cls;
        const std::function<bool(HWND)>* accept;
        HWND found;
    } search{cls, &accept, nullptr};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (_wcsicmp(name, s->cls) != 0 || !(*s->accept)(child)) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window of the dialog's thread that has the keyboard focus, or the dialog itself. A program
// running beside the test can take the activation away from the dialog, and the focus with it: then
// the dialog is brought forward again, which gives its focus back, for up to a second.
inline HWND FocusOf(HWND dialog) {
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    for (int attempt = 0; attempt < 40; ++attempt) {
        GUITHREADINFO info{sizeof(info)};
        if (GetGUIThreadInfo(thread, &info) && info.hwndFocus && IsChild(dialog, info.hwndFocus))
            return info.hwndFocus;
        SetForegroundWindow(dialog);
        Sleep(25);
    }
    GUITHREADINFO info{sizeof(info)};
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) return info.hwndFocus;
    return dialog;
}

// A key pressed and let go in the focused window of the dialog.
inline void PressKey(HWND dialog, WPARAM key) {
    HWND focus = FocusOf(dialog);
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

}  // namespace dialogtest
