#include "dialogs/Progress.h"

#include <commctrl.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"

namespace dialogs {
namespace {

constexpr int kBarSteps = 1000;
constexpr uint64_t kMiB = 1ull << 20;
// Keys typed while the work goes on, posted again afterwards; past this many they are dropped.
constexpr size_t kHeldMax = 256;
// StopPoint looks at the record once in this many calls.
constexpr unsigned kStopPointEvery = 4096;

thread_local Progress* t_worker = nullptr;
thread_local unsigned t_stopPoints = 0;
uint64_t (*g_clockForTests)() = nullptr;
bool (*g_lookHookForTests)(int) = nullptr;

uint64_t Now() { return g_clockForTests ? g_clockForTests() : GetTickCount64(); }

bool IsMouse(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_NCMOUSEHOVER ||
           message == WM_NCMOUSELEAVE || message == WM_MOUSEHOVER || message == WM_MOUSELEAVE;
}

// What the window's thread holds back while it waits for the work: keys to type and requests to act on
// once the work has returned, in their order.
struct Held {
    std::vector<MSG> messages;
    bool quit = false;
    WPARAM quitCode = 0;

    void Keep(const MSG& msg) {
        if (messages.size() < kHeldMax) messages.push_back(msg);
    }
    void PostAgain() {
        for (const MSG& msg : messages) {
            if (msg.hwnd)
                PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
            else
                PostThreadMessageW(GetCurrentThreadId(), msg.message, msg.wParam, msg.lParam);
        }
        messages.clear();
        if (quit) PostQuitMessage(static_cast<int>(quitCode));
    }
};

// Requests that would change what the work reads or end the window under it: they wait for the end.
bool WaitsForTheEnd(const MSG& msg) {
    switch (msg.message) {
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_CLOSE:
        case WM_DROPFILES:
        case WM_COPYDATA: return true;
        default: return false;
    }
}

bool AsksToClose(const MSG& msg) {
    return msg.message == WM_CLOSE || (msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE) ||
           (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4);
}

// One look at the queue while the work goes on: sent messages are answered by the looking itself.
void LookAtQueue(Progress& progress, Held& held) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            held.quit = true;
            held.quitCode = msg.wParam;
            progress.cancelled = true;
            break;  // nothing after the request to quit is for this loop
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
                progress.cancelled = true;
                continue;
            }
            if (msg.message == WM_KEYUP && msg.wParam == VK_ESCAPE) continue;
            if (AsksToClose(msg)) progress.cancelled = true;
            held.Keep(msg);
            continue;
        }
        if (IsMouse(msg.message)) continue;
        if (WaitsForTheEnd(msg)) {
            if (AsksToClose(msg)) progress.cancelled = true;
            held.Keep(msg);
            continue;
        }
        DispatchMessageW(&msg);
    }
}

// The dialog's side: the shared record and what it last showed.
struct Shown {
    Progress* progress = nullptr;
    uint64_t mib = UINT64_MAX;
    std::wstring content;
};

std::wstring CountText(const Progress& progress) {
    return Format(L"{0} of {1}", FormatSize(progress.done.load()), FormatSize(progress.total.load()));
}

HRESULT CALLBACK ProgressCallback(HWND dialog, UINT note, WPARAM wParam, LPARAM, LONG_PTR data) {
    Shown& shown = *reinterpret_cast<Shown*>(data);
    Progress& progress = *shown.progress;
    switch (note) {
        case TDN_CREATED:
            if (progress.total.load() == 0) SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, TRUE, 0);
            else SendMessageW(dialog, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(0, kBarSteps));
            return S_OK;
        case TDN_BUTTON_CLICKED:
            // Cancel closes the dialog only once the work has returned; until then it asks the work to
            // stop and waits, greyed.
            if (progress.finished.load() || wParam != IDCANCEL) return S_OK;
            progress.cancelled = true;
            SendMessageW(dialog, TDM_ENABLE_BUTTON, IDCANCEL, FALSE);
            return S_FALSE;
        case TDN_TIMER: {
            if (progress.finished.load()) {
                SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
                return S_OK;
            }
            const uint64_t total = progress.total.load(), done = std::min(progress.done.load(), total);
            if (total == 0) return S_OK;
            SendMessageW(dialog, TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(done * kBarSteps / total), 0);
            if (done / kMiB != shown.mib) {
                shown.mib = done / kMiB;
                shown.content = CountText(progress);
                SendMessageW(dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT, reinterpret_cast<LPARAM>(shown.content.c_str()));
            }
            return S_OK;
        }
        default: return S_OK;
    }
}

// False when there are no task dialogs.
bool ShowDialog(HWND owner, Progress& progress) {
    Shown shown;
    shown.progress = &progress;
    shown.content = CountText(progress);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_SHOW_PROGRESS_BAR | TDF_CALLBACK_TIMER | TDF_ALLOW_DIALOG_CANCELLATION |
                     (progress.total.load() == 0 ? TDF_SHOW_MARQUEE_PROGRESS_BAR : 0) |
                     (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = progress.instruction.c_str();
    config.pszContent = shown.content.c_str();
    config.pfCallback = ProgressCallback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    return SUCCEEDED(ShowTaskDialog(config));
}

// Waits for the work while the window answers (see RunWithProgress); true when the dialog is still to
// show, the work going on past the quiet time.
bool WaitAnswering(Progress& progress, HANDLE ended, uint64_t quietMs, Held& held) {
    const uint64_t start = Now();
    bool dialogDue = false;
    for (int look = 1;; ++look) {
        MsgWaitForMultipleObjectsEx(1, &ended, kProgressLookMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // The hook first: what it puts in the queue is seen at this look.
        const bool hold = g_lookHookForTests && g_lookHookForTests(look);
        LookAtQueue(progress, held);
        if (hold) continue;
        if (WaitForSingleObject(ended, 0) == WAIT_OBJECT_0) break;
        if (!progress.cancelled.load() && Now() - start >= quietMs) {
            dialogDue = true;
            break;
        }
    }
    return dialogDue;
}

}  // namespace

Progress* WorkerProgress() { return t_worker; }

bool StopAsked() { return t_worker && t_worker->cancelled.load(std::memory_order_relaxed); }

void StopPoint() {
    if (++t_stopPoints % kStopPointEvery == 0 && StopAsked()) throw WorkStopped{};
}

void SetProgressClockForTests(uint64_t (*clock)()) { g_clockForTests = clock; }
void SetProgressLookHookForTests(bool (*hook)(int look)) { g_lookHookForTests = hook; }

bool RunWithProgress(HWND owner, Progress& progress, const std::function<void(Progress&)>& work) {
    progress.finished = false;
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto body = [&] {
        Progress* const outer = std::exchange(t_worker, &progress);
        try {
            work(progress);
        } catch (...) {
            // Work that could not complete (out of memory, say) or was stopped deep inside reports like
            // cancelled work: not at all.
            progress.cancelled = true;
        }
        t_worker = outer;
        progress.finished = true;
        if (ended) SetEvent(ended);
    };
    std::thread worker;
    try {
        if (ended) worker = std::thread(body);
    } catch (const std::system_error&) {
    }
    if (!worker.joinable()) body();
    if (worker.joinable()) {
        // Posted again only once the dialog too is gone: the dialog's own loop would hand them on.
        Held held;
        if (const Hooks* hooks = CurrentHooks(); hooks && hooks->progress) {
            hooks->progress(owner, progress);
        } else if (WaitAnswering(progress, ended, kProgressQuietMs, held) &&
                   WaitForSingleObject(ended, 0) == WAIT_TIMEOUT && !ShowDialog(owner, progress)) {
            // Without task dialogs the window goes on answering until the end.
            WaitAnswering(progress, ended, UINT64_MAX, held);
        }
        worker.join();
        held.PostAgain();
    }
    if (ended) CloseHandle(ended);
    return !progress.cancelled.load();
}

}  // namespace dialogs
