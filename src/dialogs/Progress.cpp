#include "dialogs/Progress.h"

#include <commctrl.h>
#include <winternl.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

#include "base/HeldInput.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"

namespace dialogs {
namespace {

constexpr int kBarSteps = 1000;
constexpr uint64_t kMiB = 1ull << 20;
// StopPoint looks at the record once in this many calls.
constexpr unsigned kStopPointEvery = 4096;

// The work of a thread of RunWithProgress and its count of stop points. StopPoint is called as often as
// a sort compares two lines: the compiler's thread-local variables cost a call into the runtime each
// time here, so these are kept in a slot of the system's thread-local storage, read straight from the
// thread's own block.
struct WorkerSlot {
    Progress* progress = nullptr;
    unsigned points = 0;
};
const DWORD g_slot = TlsAlloc();

// The thread's own block, read from its segment register as the system's header does, written out here
// because the compiler takes the header's form for a read past an array and warns of it.
TEB* ThisThreadBlock() {
    TEB* block;
    asm("movq %%gs:0x30, %0" : "=r"(block));
    return block;
}

WorkerSlot* Slot() {
    if (g_slot < 64) return static_cast<WorkerSlot*>(ThisThreadBlock()->TlsSlots[g_slot]);
    return g_slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<WorkerSlot*>(TlsGetValue(g_slot));
}
uint64_t (*g_clockForTests)() = nullptr;
bool (*g_lookHookForTests)(int) = nullptr;

uint64_t Now() { return g_clockForTests ? g_clockForTests() : GetTickCount64(); }

// The run under way on the window's thread: what the dialog's message hook sorts for.
struct Waiting {
    Progress* progress = nullptr;
    const held::Work* work = nullptr;
    HWND owner = nullptr;
    HWND dialog = nullptr;
    int looks = 0;  // the looks at the queue so far (the test hook's count)
    bool endTold = false;  // the dialog was told that the work has returned
};
thread_local Waiting* t_waiting = nullptr;

// Esc or a close since the run began stops its work.
void SeeStop(Waiting& waiting) {
    if (waiting.work->StopAsked()) waiting.progress->cancelled = true;
}

// One look at the queue while the work goes on: sent messages are answered by the looking itself; what
// the user gives meanwhile is kept for after the work (held::Take) and the rest handled.
void LookAtQueue(Waiting& waiting) {
    MSG msg;
    // A look lasts kProgressLookMs at most: a window that posts itself its next message as it handles
    // one (the editing control wrapping a long text in idle time) keeps the queue from emptying, and
    // the loop must get back to see that the work ended or was asked to stop.
    const uint64_t began = Now();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (held::Take(msg) == held::Taken::Pass) DispatchMessageW(&msg);
        if (msg.message == WM_QUIT) break;  // nothing after the request to quit is for this loop
        if (Now() - began >= kProgressLookMs) break;
    }
    SeeStop(waiting);
}

// While the dialog shows, its own loop takes the messages: each is sorted as it is taken, so the dialog
// gets only its clicks (and Esc stops the work), and the user's keys, clicks and commands for the
// windows wait for the end of the work as before it showed. The owner stays enabled under the dialog,
// so that a click in it comes to be kept rather than refused by the system unseen.
LRESULT CALLBACK SortForDialog(int code, WPARAM removed, LPARAM lParam) {
    Waiting* waiting = t_waiting;
    if (code == HC_ACTION && removed == PM_REMOVE && waiting) {
        // The dialog's timer comes only when no posted message waits, which a window posting itself
        // its next one (the editing control wrapping a long text in idle time) keeps from happening:
        // the end of the work is told to the dialog by a message of its own (unless a test's hook holds
        // the dialog at its ticks).
        if (waiting->dialog && !waiting->endTold && !g_lookHookForTests && waiting->progress->finished.load()) {
            waiting->endTold = true;
            SeeStop(*waiting);
            PostMessageW(waiting->dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
        }
        MSG& msg = *reinterpret_cast<MSG*>(lParam);
        if (held::Take(msg, waiting->dialog) != held::Taken::Pass) {
            msg.hwnd = nullptr;
            msg.message = WM_NULL;
            msg.wParam = 0;
            msg.lParam = 0;
            SeeStop(*waiting);
        }
    }
    return CallNextHookEx(nullptr, code, removed, lParam);
}

// The dialog's side: the shared record and what it last showed.
struct Shown {
    Progress* progress = nullptr;
    uint64_t mib = UINT64_MAX;
    std::wstring content;
    bool counting = false;  // the bar counts done against total (else it only moves)
    bool hasCount = false;  // the dialog has a line for the count
};

// How far the work got, "{0} of {1}" in bytes; nothing for work whose total is not known, whose bar
// only moves.
std::wstring CountText(const Progress& progress) {
    const uint64_t total = progress.total.load();
    if (total == 0) return {};
    return Format(L"{0} of {1}", FormatSize(std::min(progress.done.load(), total)), FormatSize(total));
}

HRESULT CALLBACK ProgressCallback(HWND dialog, UINT note, WPARAM wParam, LPARAM, LONG_PTR data) {
    Shown& shown = *reinterpret_cast<Shown*>(data);
    Progress& progress = *shown.progress;
    switch (note) {
        case TDN_CREATED:
            if (t_waiting) {
                t_waiting->dialog = dialog;
                if (t_waiting->owner) EnableWindow(t_waiting->owner, TRUE);
            }
            if (!shown.counting) SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, TRUE, 0);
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
            // The dialog's loop looks at the queue: a test's hook may hold the dialog a while.
            if (g_lookHookForTests && t_waiting && g_lookHookForTests(++t_waiting->looks)) return S_OK;
            // A close sent to a window meanwhile asked the work to stop.
            if (t_waiting) SeeStop(*t_waiting);
            if (progress.finished.load()) {
                SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
                return S_OK;
            }
            // Stopped by Esc or a close: the button waits greyed, as after a click on it.
            if (progress.cancelled.load()) SendMessageW(dialog, TDM_ENABLE_BUTTON, IDCANCEL, FALSE);
            const uint64_t total = progress.total.load(), done = std::min(progress.done.load(), total);
            if (total == 0) return S_OK;
            if (!shown.counting) {
                // The total became known after the dialog showed: the bar counts from now on.
                shown.counting = true;
                SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, FALSE, 0);
                SendMessageW(dialog, TDM_SET_MARQUEE_PROGRESS_BAR, FALSE, 0);
                SendMessageW(dialog, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(0, kBarSteps));
            }
            SendMessageW(dialog, TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(done * kBarSteps / total), 0);
            if (shown.hasCount && done / kMiB != shown.mib) {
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
bool ShowDialog(HWND owner, Progress& progress, Waiting& waiting) {
    Shown shown;
    shown.progress = &progress;
    shown.content = CountText(progress);
    shown.counting = shown.hasCount = !shown.content.empty();
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_SHOW_PROGRESS_BAR | TDF_CALLBACK_TIMER | TDF_ALLOW_DIALOG_CANCELLATION |
                     (shown.counting ? 0 : TDF_SHOW_MARQUEE_PROGRESS_BAR) |
                     (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = progress.instruction.c_str();
    config.pszContent = shown.hasCount ? shown.content.c_str() : nullptr;
    config.pfCallback = ProgressCallback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, SortForDialog, nullptr, GetCurrentThreadId());
    const bool shownOk = SUCCEEDED(ShowTaskDialog(config));
    if (hook) UnhookWindowsHookEx(hook);
    waiting.dialog = nullptr;
    return shownOk;
}

// Waits for the work while the window answers (see RunWithProgress); true when the dialog is still to
// show, the work going on past the quiet time.
bool WaitAnswering(Waiting& waiting, HANDLE ended, uint64_t quietMs) {
    Progress& progress = *waiting.progress;
    const uint64_t start = Now();
    bool dialogDue = false;
    for (;;) {
        MsgWaitForMultipleObjectsEx(1, &ended, kProgressLookMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // The hook first: what it puts in the queue is seen at this look.
        const bool hold = g_lookHookForTests && g_lookHookForTests(++waiting.looks);
        LookAtQueue(waiting);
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

Progress* WorkerProgress() {
    const WorkerSlot* slot = Slot();
    return slot ? slot->progress : nullptr;
}

bool StopAsked() {
    const WorkerSlot* slot = Slot();
    return slot && slot->progress->cancelled.load(std::memory_order_relaxed);
}

void StopPoint() {
    WorkerSlot* slot = Slot();
    if (slot && ++slot->points % kStopPointEvery == 0 && slot->progress->cancelled.load(std::memory_order_relaxed))
        throw WorkStopped{};
}

void SetProgressClockForTests(uint64_t (*clock)()) { g_clockForTests = clock; }
void SetProgressLookHookForTests(bool (*hook)(int look)) { g_lookHookForTests = hook; }

bool RunWithProgress(HWND owner, Progress& progress, const std::function<void(Progress&)>& body) {
    held::Work work;
    progress.finished = false;
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto run = [&] {
        WorkerSlot mine{&progress, 0};
        WorkerSlot* const outer = Slot();
        if (g_slot != TLS_OUT_OF_INDEXES) TlsSetValue(g_slot, &mine);
        try {
            body(progress);
        } catch (...) {
            // Work that could not complete (out of memory, say) or was stopped deep inside reports like
            // cancelled work: not at all.
            progress.cancelled = true;
        }
        if (g_slot != TLS_OUT_OF_INDEXES) TlsSetValue(g_slot, outer);
        progress.finished = true;
        if (ended) SetEvent(ended);
    };
    std::thread worker;
    try {
        if (ended) worker = std::thread(run);
    } catch (const std::system_error&) {
    }
    if (!worker.joinable()) run();
    if (worker.joinable()) {
        // The window only answers until the work has returned: what comes meanwhile comes from outside
        // it, and what the user gives is kept for after it.
        held::Answering answering;
        Waiting waiting;
        waiting.progress = &progress;
        waiting.work = &work;
        waiting.owner = owner;
        Waiting* const outer = std::exchange(t_waiting, &waiting);
        if (const Hooks* hooks = CurrentHooks(); hooks && hooks->progress) {
            hooks->progress(owner, progress);
        } else if (WaitAnswering(waiting, ended, kProgressQuietMs) && WaitForSingleObject(ended, 0) == WAIT_TIMEOUT &&
                   !ShowDialog(owner, progress, waiting)) {
            // Without task dialogs the window goes on answering until the end.
            WaitAnswering(waiting, ended, UINT64_MAX);
        }
        t_waiting = outer;
        worker.join();
    }
    if (ended) CloseHandle(ended);
    return !progress.cancelled.load();
}

}  // namespace dialogs
