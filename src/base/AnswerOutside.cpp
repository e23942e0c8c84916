#include "base/AnswerOutside.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

#include "base/HeldInput.h"

namespace {

// The next call of a read comes this soon after the answer to the one before.
constexpr uint64_t kFollowUpMs = 30;
// Waiting for a read's next call costs the work its time: the waits of a thread add up to at most this
// share of the time it worked between them, with kMostMs in hand at the most, so a reader that asks
// again and again, as screen readers and tools that walk a whole window do, slows the work by a tenth
// or so, and a read that comes now and then (a few calls of a few milliseconds each) is still followed
// up whole once the work has gone on for a moment.
constexpr double kFollowUpShare = 0.1;
constexpr uint64_t kMostMs = 50;
// A thread that answered nothing for this long was not at work meanwhile (work answers every few tens
// of milliseconds): the work it does now has nothing in hand to begin with. What it had in hand at the
// end of an earlier piece of work, or earned while it waited for one, would let a walker of the window
// take a short command's time again.
constexpr uint64_t kPauseMs = 1000;

uint64_t (*g_clockForTests)() = nullptr;

// The clock of the pauses and of the work between answers (not of the waits themselves).
uint64_t Now() { return g_clockForTests ? g_clockForTests() : GetTickCount64(); }

thread_local bool t_answering = false;
thread_local HWND t_comWindow = nullptr;
// Set while the sent messages are answered when one of them was more than a ping.
thread_local bool t_asked = false;
// Milliseconds the thread may still spend waiting for a read's next call, and when it last stopped.
thread_local double t_budgetMs = 0;
thread_local uint64_t t_lastEnd = 0;

// Sees each message sent to the thread's windows as it is answered. WM_NULL is a ping (a program, or the
// system, asking whether the window answers): nothing follows it, so it is no reason to wait for more;
// anything else may be a step of a screen reader's read.
LRESULT CALLBACK SeeSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message != WM_NULL) t_asked = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// COM's hidden window of this thread's apartment, made on the apartment's first marshalled object (the
// first WM_GETOBJECT answered); null before that or outside a single-threaded apartment.
HWND ComWindow() {
    const DWORD thread = GetCurrentThreadId();
    if (t_comWindow && IsWindow(t_comWindow) && GetWindowThreadProcessId(t_comWindow, nullptr) == thread)
        return t_comWindow;
    t_comWindow = nullptr;
    for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, L"OleMainThreadWndClass", nullptr));)
        if (GetWindowThreadProcessId(window, nullptr) == thread) return t_comWindow = window;
    return nullptr;
}

// One pass over what waits; true when something was answered that more may follow (anything but pings).
// sent: the messages sent to the thread's windows too, not only COM's calls.
bool AnswerWaiting(bool sent) {
    bool answered = false;
    MSG msg;
    if (sent && (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
        t_asked = false;
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, SeeSent, nullptr, GetCurrentThreadId());
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (hook) UnhookWindowsHookEx(hook);
        answered = t_asked || !hook;  // without the hook, any message may be a read's
    }
    // Looked up after the sent messages: answering WM_GETOBJECT may have made the window.
    if (HWND com = ComWindow()) {
        while (PeekMessageW(&msg, com, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | (sent ? PM_QS_SENDMESSAGE : 0))) {
            DispatchMessageW(&msg);
            answered = true;
        }
    }
    return answered;
}

// Answers what waits (see AnswerOutside), following a read up as long as its calls keep coming and the
// thread's share of waiting allows.
void Answer(bool sent) {
    if (t_answering) return;
    t_answering = true;
    held::Answering answering;
    const uint64_t at = Now();
    const uint64_t since = at - std::min(at, t_lastEnd);
    if (t_lastEnd == 0 || since > kPauseMs)
        t_budgetMs = 0;
    else
        t_budgetMs = std::min(static_cast<double>(kMostMs), t_budgetMs + static_cast<double>(since) * kFollowUpShare);
    const uint64_t start = GetTickCount64();
    if (AnswerWaiting(sent)) {
        const uint64_t most = std::min(kMostMs, static_cast<uint64_t>(t_budgetMs));
        uint64_t last = GetTickCount64();
        for (;;) {
            const uint64_t now = GetTickCount64();
            if (now - last >= kFollowUpMs || now - start >= most) break;
            const uint64_t wait = std::min(kFollowUpMs - (now - last), most - (now - start));
            // Any new message of the kinds answered wakes the wait, the program's own posted ones too: they
            // stay where they are.
            const DWORD kinds = sent ? QS_SENDMESSAGE | QS_POSTMESSAGE : QS_POSTMESSAGE;
            MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), kinds, 0);
            if (AnswerWaiting(sent)) last = GetTickCount64();
        }
    }
    t_budgetMs = std::max(0.0, t_budgetMs - static_cast<double>(GetTickCount64() - start));
    t_lastEnd = Now();
    t_answering = false;
}

}  // namespace

void AnswerOutside() { Answer(true); }

void AnswerOutsideUntil(void* handle) {
    for (;;) {
        // A message sent wakes the wait; COM's calls, posted among the program's own messages (which
        // would wake it again and again), are looked for every few milliseconds. The waiting itself
        // follows a read up: what waits is answered and the wait goes on.
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &handle, kFollowUpMs / 2, QS_SENDMESSAGE, 0);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return;
        if (t_answering) continue;
        t_answering = true;
        {
            held::Answering answering;
            AnswerWaiting(true);
        }
        t_answering = false;
    }
}

void AnswerOutsideWhile(const std::function<void(const OnWaitingThread&)>& work) {
    struct Job {
        const std::function<void(const OnWaitingThread&)>& work;
        HANDLE attention = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a step waits, or the work is done
        HANDLE taken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        std::atomic<const std::function<void()>*> step{nullptr};
        std::atomic<bool> done{false};
        std::exception_ptr stepThrown, thrown;
        ~Job() {
            if (attention) CloseHandle(attention);
            if (taken) CloseHandle(taken);
        }
    } job{work};
    HANDLE worker = nullptr;
    if (job.attention && job.taken) {
        worker = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto* j = static_cast<Job*>(p);
                try {
                    j->work([j](const std::function<void()>& step) {
                        j->step = &step;
                        SetEvent(j->attention);
                        WaitForSingleObject(j->taken, INFINITE);
                        if (j->stepThrown) std::rethrow_exception(std::exchange(j->stepThrown, nullptr));
                    });
                } catch (...) {
                    j->thrown = std::current_exception();
                }
                j->done = true;
                SetEvent(j->attention);
                return 0;
            },
            &job, 0, nullptr);
    }
    if (!worker) {
        work([](const std::function<void()>& step) { step(); });
        return;
    }
    while (!job.done) {
        AnswerOutsideUntil(job.attention);
        if (const std::function<void()>* step = job.step.exchange(nullptr)) {
            try {
                (*step)();
            } catch (...) {
                job.stepThrown = std::current_exception();  // thrown on in the worker's work
            }
            SetEvent(job.taken);
        }
    }
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    if (job.thrown) std::rethrow_exception(job.thrown);
}

void AnswerComCalls() { Answer(false); }

void SetAnswerOutsideClockForTests(uint64_t (*clock)()) { g_clockForTests = clock; }
