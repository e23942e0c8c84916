// The Git worker: one thread for the process that runs the jobs of git/GitRunner.h one at a time, in
// the order asked, and the message-only window "OrvaneGitWorker" through which their results come
// back to the user-interface thread and which carries every Git timer.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/RunCommand.h"
#include "git/GitRunner.h"

namespace git {

constexpr UINT kMsgResults = WM_APP + 1;
constexpr UINT_PTR kTimerRefresh = 1;
constexpr UINT_PTR kTimerPoll = 2;
// Document timers are the document's id plus this; note timers start at kNoteTimerBase, and document
// ids stay below kNoteTimerBase - kDocTimerBase, so the two never meet.
constexpr UINT_PTR kDocTimerBase = 4096;
constexpr UINT_PTR kNoteTimerBase = UINT_PTR{1} << 30;
constexpr UINT kPollMs = 5000;
constexpr uint64_t kHangMs = 60000;

struct Worker {
    HWND window = nullptr;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> requests;
    std::deque<Result> results;
    std::shared_ptr<proc::Cancel> current;  // the running job's token; null between jobs
    uint64_t startTick = 0;
    bool stop = false;
    bool posted = false;  // a kMsgResults waits for the window
    std::thread thread;
};

// The running worker, or null.
Worker* CurrentWorker();
// Creates the window and the worker; only when none exists.
void StartWorker();
// Stops the thread (aborting a running git), drops both queues and frees the worker.
void StopWorker(Worker* worker);
// Queues one job (user-interface thread) and restarts the poll.
void Enqueue(Request request);
void WorkerLoop(Worker* worker);
std::vector<Result> TakeResults(Worker* worker);
// Applies every finished result (user-interface thread).
void ApplyResults();
LRESULT CALLBACK WorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Stops the worker and destroys its window, when there is one.
void ShutDownWorker();

// The worker window's timers (none while no worker window exists): SetTimer and KillTimer, unless a
// test took them over.
void ArmTimer(UINT_PTR id, UINT delayMs);
void DisarmTimer(UINT_PTR id);
// Test seam: arm and kill receive what SetTimer and KillTimer would have, and no timer fires unless
// the test sends WM_TIMER itself. Null gives the window its own timers again.
struct TimerSeam {
    void (*arm)(UINT_PTR id, UINT delayMs);
    void (*kill)(UINT_PTR id);
};
void SetTimersForTests(const TimerSeam* seam);
// Test seam: the tick source (null: GetTickCount64), which the throttle and the hang limit read.
void SetTickSourceForTests(uint64_t (*tick)());
// Test seam: a function the worker thread calls in place of each job (null: the real jobs).
void SetJobRunnerForTests(void (*run)(const Request&, Result&, proc::Cancel*));

}  // namespace git
