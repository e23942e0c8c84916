// The language-server client's worker window: a message-only window "OrvaneLspWorker" through which
// the transports' and background jobs' threads hand their results to the user-interface thread, the
// keyed one-shot timers every part of the client uses for delays and debouncing, and the one-second
// housekeeping tick (time-outs, idle servers, forgetting stopped ones).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lsp {

// Messages to the worker window.
constexpr UINT kMsgInbound = WM_APP + 1;  // a server's messages are waiting
constexpr UINT kMsgResults = WM_APP + 2;  // a background job's continuation is waiting

// Timer ids of the worker window. Every one but the tick is a one-shot.
constexpr uint64_t kTimerTick = 1;           // housekeeping, every kTickMs
constexpr uint64_t kTimerAttach = 16;        // attach or detach the shown documents
constexpr uint64_t kTimerDrain = 17;         // go on dispatching after the slice ran out
constexpr uint64_t kTimerDiagnostics = 18;   // apply received diagnostics
constexpr uint64_t kTimerCompletion = 19;    // completion answer deadline
constexpr uint64_t kFirstPostTimer = 4096;   // lsp::Post ids run from here up to 65535
constexpr uint64_t kPostTimerEnd = 65536;    // and restart ids (a server's serial) from here up
constexpr uint64_t kDocTimerBase = 0x100000;      // + document id: send an edited document
constexpr uint64_t kFrameTimerBase = 0x40000000;  // and up: one caret-line note per window

constexpr unsigned kTickMs = 1000;
constexpr uint64_t kDrainSliceMs = 8;   // dispatch time per wake-up, shared by all servers
constexpr unsigned kDrainPauseMs = 1;   // then the message loop gets this long
constexpr uint64_t kIdleShutdownMs = 30000;  // a server without documents stops after this long

// What background threads hand back: callbacks queued under the mutex for the worker window, which
// runs them on the user-interface thread. Threads still running at exit keep it alive themselves.
struct Results {
    std::mutex mutex;
    std::vector<std::function<void()>> queue;  // in the order the jobs finished
    HWND window = nullptr;
};

// The worker window, or null before the client is set up and after it ended.
HWND WorkerWindow();
// Makes the worker window and the results store (call only when there is no window).
void EnsureWorker();
// Forgets every armed callback, drops the store and destroys the window (at exit).
void CloseWorker();

// Runs the callback once, delay milliseconds from now, on the user-interface thread; arming an id
// that is armed replaces its callback and starts its delay again. Dropped without a worker window.
void Debounce(uint64_t id, unsigned delayMs, std::function<void()> callback);
void CancelDebounce(uint64_t id);
// Runs the callback soon, after the current message (a fresh id from kFirstPostTimer up).
void Post(std::function<void()> callback);

// A job runs on a thread of its own; the callback it returns then runs on the user-interface thread.
using Job = std::function<std::function<void()>()>;
void RunInBackground(Job job);
// Runs the queued continuations of finished jobs, in order.
void RunResults();

// Dispatches the servers' waiting messages, all servers in one slice of kDrainSliceMs; when work is
// left, it goes on after kDrainPauseMs.
void DrainInbound();
// The housekeeping tick: dispatch, time-outs, the idle rule, forgetting stopped servers; the tick
// stops once no server is left.
void Housekeeping();
// Arms the housekeeping tick (a server was made).
void StartTick();

LRESULT CALLBACK WorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Milliseconds of GetTickCount64, or the tests' clock.
uint64_t Now();
using TickSource = uint64_t (*)();
void SetTickSourceForTests(TickSource source);

// Tests take the worker's timers over: arm and kill receive what SetTimer and KillTimer would have,
// and the test delivers WM_TIMER itself. Null restores the window's own timers.
struct TimerSeam {
    void (*arm)(uint64_t id, unsigned delayMs);
    void (*kill)(uint64_t id);
};
void SetTimersForTests(const TimerSeam* seam);

}  // namespace lsp
