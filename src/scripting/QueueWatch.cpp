#include "scripting/QueueWatch.h"

#include <windows.h>

#include <vector>

#include "base/AnswerOutside.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

// Keys typed while work goes on, posted again afterwards; past this many they are dropped.
constexpr size_t kHeldKeysMax = 256;
// Keys and close requests are looked for among input and posted messages only; what other threads and
// programs ask is answered apart (AnswerOutside).
constexpr UINT kQueued = PM_QS_INPUT | PM_QS_POSTMESSAGE;

uint64_t (*g_workClock)() = nullptr;
std::vector<MSG> g_heldKeys;
uint64_t g_escTaken = 0;

// A window of the program is asked to close, or the program to quit.
bool CloseWaiting() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE | kQueued)) return true;
    for (WindowHost* frame : host::Windows()) {
        const HWND window = frame ? frame->Window() : nullptr;
        if (!window) continue;
        if (PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | kQueued) && msg.hwnd == window) return true;
        if (PeekMessageW(&msg, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE | kQueued) && msg.hwnd == window &&
            (msg.wParam & 0xFFF0) == SC_CLOSE)
            return true;
        if (PeekMessageW(&msg, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE | kQueued) &&
            msg.hwnd == window && msg.wParam == HTCLOSE)
            return true;
    }
    return false;
}

// Takes the keys waiting in the queue: Esc stops the work, Alt+F4 closes a window once it ended; every
// other key is kept, in its order, to be posted again.
QueueStop TakeKeys() {
    QueueStop stop = QueueStop::None;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | kQueued)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && stop == QueueStop::None) {
            stop = QueueStop::Esc;
            ++g_escTaken;
            continue;
        }
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && stop == QueueStop::None) stop = QueueStop::Closing;
        if (g_heldKeys.size() < kHeldKeysMax) g_heldKeys.push_back(msg);
    }
    return stop;
}

}  // namespace

uint64_t WorkClock() { return g_workClock ? g_workClock() : GetTickCount64(); }

void SetWorkClockForTests(uint64_t (*clock)()) { g_workClock = clock; }

QueueStop LookAtQueue() {
    // First: a close sent meanwhile is posted again there, for the look below to find.
    AnswerOutside();
    return CloseWaiting() ? QueueStop::Closing : TakeKeys();
}

uint64_t EscTaken() { return g_escTaken; }

void PostHeldKeys() {
    // Taken out first: posting may be followed by work that holds keys again.
    std::vector<MSG> keys;
    keys.swap(g_heldKeys);
    for (const MSG& msg : keys) {
        if (msg.hwnd)
            PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        else
            PostThreadMessageW(GetCurrentThreadId(), msg.message, msg.wParam, msg.lParam);
    }
}

void ShowWorkNotice(WindowHost* frame, const std::wstring& text) {
    if (!frame || !host::Alive(frame)) return;
    frame->Notify(text, 600000);
    frame->PaintStatusNow();
}

void ClearWorkNotice(WindowHost* frame, const std::wstring& text) {
    if (frame && host::Alive(frame) && frame->NoticeText() == text) frame->Notify(L"", 0);
}
