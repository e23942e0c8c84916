/*
 * Runs Git jobs on a background thread and brings their results back to the user-interface thread.
 * Enqueue adds a request and arms the poll timer; WorkerLoop takes the oldest one, runs it
 * unlocked, queues the result and posts kMsgResults. WorkerProc then calls ApplyResults, which
 * matches each result to its document again before changing its Git state. The queues, the running
 * job's token, its start tick and the stop and posted flags are shared between the two threads
 * under the worker's mutex. The poll timer repeats the pickup and aborts a job that runs too long.
 */
#include "git/GitWorker.h"

#include <atomic>

#include "document/Document.h"
#include "document/Marks.h"
#include "git/Git.h"

namespace git {
namespace {

constexpr wchar_t kWindowClass[] = L"OrvaneGitWorker";

// Neither global has a lock: WorkerLoop gets at the worker and its window through its argument,
// never through these.
Worker* g_worker = nullptr;
HWND g_window = nullptr;

// Atomic because the worker thread reads both hooks while another thread may set them.
std::atomic<uint64_t (*)()> g_tick{nullptr};
std::atomic<void (*)(const Request&, Result&, proc::Cancel*)> g_jobRunner{nullptr};
// Only the pointer is kept, so the seam must outlive its use here.
const TimerSeam* g_timers = nullptr;

void RunJob(const Request& request, Result& result, proc::Cancel* cancel) {
    if (auto run = g_jobRunner.load()) {
        run(request, result, cancel);
        return;
    }
    switch (request.kind) {
        case kHeadJob:
            HeadJob(request, result, cancel);
            break;
        case kMarksJob:
            MarksJob(request, result);
            break;
        case kBlameJob:
            BlameJob(request, result, cancel);
            break;
        default:
            break;
    }
}

// Results and timers carry a document's id, not a pointer, so one that was closed meanwhile gives
// null here instead of a dangling pointer.
Document* FindDocument(int id) {
    for (const auto& doc : OpenDocuments())
        if (doc->id == id) return doc.get();
    return nullptr;
}

}  // namespace

uint64_t Tick() {
    auto tick = g_tick.load();
    return tick ? tick() : GetTickCount64();
}

void SetTickSourceForTests(uint64_t (*tick)()) { g_tick = tick; }

void ArmTimer(UINT_PTR id, UINT delayMs) {
    if (!g_window) return;
    if (g_timers) g_timers->arm(id, delayMs);
    else SetTimer(g_window, id, delayMs, nullptr);
}

void DisarmTimer(UINT_PTR id) {
    if (!g_window) return;
    if (g_timers) g_timers->kill(id);
    else KillTimer(g_window, id);
}

void SetTimersForTests(const TimerSeam* seam) { g_timers = seam; }

void SetJobRunnerForTests(void (*run)(const Request&, Result&, proc::Cancel*)) { g_jobRunner = run; }

Worker* CurrentWorker() { return g_worker; }

HWND WorkerWindow() { return g_window; }

void StartWorker() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WorkerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kWindowClass;
        // A class that is already registered counts as success; after any other failure the next
        // call tries again.
        registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    g_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    auto worker = std::make_unique<Worker>();
    // Set before the thread starts, because WorkerLoop reads it without any further
    // synchronisation.
    worker->window = g_window;
    Worker* raw = worker.get();
    worker->thread = std::thread(WorkerLoop, raw);
    if (g_worker) StopWorker(g_worker);
    g_worker = worker.release();

    // The hover tip of the Git margin and the note. Registered once: the providers outlive a worker.
    static bool hoverAdded = false;
    if (!hoverAdded) {
        hoverAdded = true;
        marks::AddHoverProvider(HoverText);
    }
}

void StopWorker(Worker* worker) {
    if (!worker) return;
    {
        // Setting the flag under the mutex keeps the thread from missing the wake between testing
        // its condition and going to sleep. The lock must end before the join, since a finishing
        // job needs the mutex to store its result.
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->stop = true;
        if (worker->current) worker->current->Abort();
    }
    worker->wake.notify_all();
    if (worker->thread.joinable()) worker->thread.join();
    // The thread has ended, so the queues need no lock from here on.
    worker->requests.clear();
    worker->results.clear();
    if (g_worker == worker) g_worker = nullptr;
    delete worker;
}

void ShutDownWorker() {
    // The thread is joined first, so it cannot post to a window that is already destroyed.
    if (g_worker) StopWorker(g_worker);
    if (g_window) DestroyWindow(g_window);
    g_window = nullptr;
}

void Enqueue(Request request) {
    Worker* worker = g_worker;
    // Without a worker the request is dropped and no timer is armed.
    if (!worker) return;
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->requests.push_back(std::move(request));
    }
    worker->wake.notify_all();
    ArmTimer(kTimerPoll, kPollMs);
}

void WorkerLoop(Worker* worker) {
    for (;;) {
        auto cancel = std::make_shared<proc::Cancel>();
        Request request;
        {
            std::unique_lock<std::mutex> lock(worker->mutex);
            worker->wake.wait(lock, [worker] { return worker->stop || !worker->requests.empty(); });
            // Tested before the queue is touched, so requests still waiting at a stop are not run.
            if (worker->stop) return;
            request = std::move(worker->requests.front());
            worker->requests.pop_front();
            // Token and start tick change under one lock; otherwise the poll could measure a new
            // job against the previous job's start and abort it at once.
            worker->current = cancel;
            worker->startTick = Tick();
        }
        Result result;
        result.kind = request.kind;
        result.docId = request.docId;
        result.path = request.path;
        result.encoding = request.encoding;
        try {
            RunJob(request, result, cancel.get());
        } catch (const std::exception&) {
            // A job that throws (out of memory on a huge text) counts as one that found nothing.
            if (request.kind == kHeadJob) result.status = kGitFailed;
        }
        // Clearing the token and storing the result under one lock leaves no moment when the poll
        // sees neither and disarms itself too early.
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->current = nullptr;
        worker->results.push_back(std::move(result));
        // One message serves many results. If posting fails, posted stays false, so the next
        // result tries again and the poll picks up this one.
        if (!worker->posted) worker->posted = PostMessageW(worker->window, kMsgResults, 0, 0) != FALSE;
    }
}

std::vector<Result> TakeResults(Worker* worker) {
    std::vector<Result> taken;
    std::lock_guard<std::mutex> lock(worker->mutex);
    // Reset under the same lock that empties the queue, so a result stored afterwards posts a new
    // message.
    worker->posted = false;
    taken.reserve(worker->results.size());
    for (Result& result : worker->results) taken.push_back(std::move(result));
    worker->results.clear();
    return taken;
}

void ApplyResults() {
    if (!g_worker) return;
    // The results are moved out first, so the mutex is free while they are applied and code called
    // from here can queue new jobs without deadlock.
    for (Result& result : TakeResults(g_worker)) {
        Document* doc = FindDocument(result.docId);
        if (!doc || !doc->git) continue;  // closed, or its Git state was dropped meanwhile
        // Hold the state: applying may end in Forget, which releases the document's pointer.
        std::shared_ptr<GitState> state = doc->git;
        switch (result.kind) {
            case kHeadJob:
                state->headBusy = false;
                if (result.path == state->path) ApplyHead(doc, *state, result);
                else RequestDiff(doc, true);  // saved under another path while git ran
                break;
            case kMarksJob:
                ApplyMarks(doc, *state, result);
                break;
            case kBlameJob:
                // The job is over even if its commit is stale, so the flag is cleared either way;
                // the blame is kept only when its commit is still the state's.
                state->blameBusy = false;
                if (result.commit == state->commit) {
                    state->blame = result.blame;
                    state->blameFailed = result.blame == nullptr;
                }
                Changed(doc);
                break;
            default:
                break;
        }
    }
}

LRESULT CALLBACK WorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgResults) {
        ApplyResults();
        return 0;
    }
    if (message != WM_TIMER) return DefWindowProcW(window, message, wParam, lParam);
    const UINT_PTR id = wParam;
    if (id == kTimerPoll) {
        ApplyResults();
        bool busy = false;
        if (Worker* worker = g_worker) {
            std::lock_guard<std::mutex> lock(worker->mutex);
            // With a start tick of 1000, the first poll that reads more than 61000 aborts the job.
            // The lock keeps the token from being cleared between the test and the call.
            if (worker->current && Tick() - worker->startTick > kHangMs) worker->current->Abort();
            busy = worker->current || !worker->requests.empty() || !worker->results.empty();
        }
        if (!busy) DisarmTimer(kTimerPoll);
        return 0;
    }
    // Killed before the handler runs, so a handler that arms the same id again keeps its new
    // timer.
    DisarmTimer(id);  // every other timer is one-shot
    if (id == kTimerRefresh) {
        Refresh();
    } else if (id < kNoteTimerBase) {
        // Document 7 has timer 4103. Ids from 3 to 4095 belong to no timer and are ignored.
        if (id >= kDocTimerBase)
            if (Document* doc = FindDocument(static_cast<int>(id - kDocTimerBase)); doc && doc->git)
                RequestMarks(doc);
    } else if (WindowHost* frame = NoteOwner(id)) {
        ShowLastChange(frame);
    }
    return 0;
}

}  // namespace git
