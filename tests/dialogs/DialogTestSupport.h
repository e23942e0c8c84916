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

// Whether a thread has handled everything that was put in its queue, asked from another thread. A hook
// of the asked thread sees it take a marker posted to it: the messages posted before the marker have been
// taken and handled by then, and the thread is idle when nothing else waits in its queue at that moment.
// A dialog lays itself out and fills its controls with messages it posts to itself as it shows; on a
// loaded machine that takes any time at all, so what it shows is looked at once its thread is idle.
class IdleWatch {
public:
    IdleWatch() : hook_(SetWindowsHookExW(WH_GETMESSAGE, Taken, nullptr, GetCurrentThreadId())) {
        s_thread = GetCurrentThreadId();
        s_ended = false;
    }
    ~IdleWatch() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // The watched thread is done with what was watched (its dialog ended): nobody waits for it any more.
    void End() { s_ended = true; }

    // Called on another thread: waits until the watched thread is idle, for up to `limitMs` (a thread
    // whose loop takes no thread messages, or that is never idle, is waited for that long), or until
    // the watch ends. Whether it was idle.
    static bool UntilIdle(DWORD limitMs = 20000) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        while (!s_ended && GetTickCount64() < end) {
            const unsigned marker = ++s_posted;
            if (!PostThreadMessageW(s_thread, Marker(), marker, 0)) return false;
            while (s_taken.load() != marker && !s_ended && GetTickCount64() < end) Sleep(5);
            if (s_taken.load() == marker && s_idleAtMarker.load()) return true;
        }
        return false;
    }

private:
    static UINT Marker() {
        static const UINT marker = RegisterWindowMessageW(L"OrvaneTestIdleMarker");
        return marker;
    }
    static LRESULT CALLBACK Taken(int code, WPARAM wParam, LPARAM lParam) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && !msg->hwnd && msg->message == Marker()) {
            s_idleAtMarker = HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE | QS_INPUT)) == 0;
            s_taken = static_cast<unsigned>(msg->wParam);
            msg->message = WM_NULL;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline std::atomic<bool> s_ended{false};
    static inline DWORD s_thread = 0;
    static inline std::atomic<unsigned> s_posted{0};
    static inline std::atomic<unsigned> s_taken{0};
    static inline std::atomic<bool> s_idleAtMarker{false};
    HHOOK hook_;
};

// Runs `show` on this thread while a watcher waits for its dialog and, once the dialog's thread has
// handled what showing it queued (IdleWatch), hands it to `act` (on the watcher's thread). False when no
// dialog appeared.
inline bool RunActed(const std::function<void()>& show, const std::function<void(HWND)>& act) {
    const DWORD thread = GetCurrentThreadId();
    IdleWatch idle;
    std::atomic<bool> done{false};
    bool seen = false;
    std::thread watcher([&] {
        while (!done) {
            Sleep(30);
            HWND found = VisibleDialogOf(thread);
            if (!found || seen) continue;
            seen = true;
            IdleWatch::UntilIdle();
            act(found);
        }
    });
    show();
    idle.End();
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
