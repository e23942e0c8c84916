#include "scripting/QueueWatch.h"

#include <windows.h>


#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

// Close requests are looked for among input and posted messages only; what other threads and programs
// ask is answered apart (AnswerOutside).
constexpr UINT kQueued = PM_QS_INPUT | PM_QS_POSTMESSAGE;

uint64_t (*g_workClock)() = nullptr;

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

}  // namespace

uint64_t WorkClock() { return g_workClock ? g_workClock() : GetTickCount64(); }

void SetWorkClockForTests(uint64_t (*clock)()) { g_workClock = clock; }

QueueStop LookAtQueue() {
    const uint64_t stops = held::Stops(), closes = held::Closes();
    // First: a close sent meanwhile is kept, asking the work to stop (held::AskStop).
    AnswerOutside();
    held::TakeKeys();
    if (held::Closes() != closes || CloseWaiting()) return QueueStop::Closing;
    return held::Stops() != stops ? QueueStop::Esc : QueueStop::None;
}

void ShowWorkNotice(WindowHost* frame, const std::wstring& text) {
    if (!frame || !host::Alive(frame)) return;
    frame->Notify(text, 600000);
    frame->PaintStatusNow();
}

void ClearWorkNotice(WindowHost* frame, const std::wstring& text) {
    if (frame && host::Alive(frame) && frame->NoticeText() == text) frame->Notify(L"", 0);
}
