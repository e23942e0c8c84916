/*
 * Brings the results of background threads, and delayed calls, to the thread that owns a
 * message-only window. A job leaves its continuation in a store guarded by a mutex and posts a
 * message, on which WorkerProc runs the queue. Delayed callbacks wait in a map keyed by timer id,
 * and a repeating tick pumps the servers, checks their time-outs and drops stopped ones.
 * EnsureWorker has to run first: without a window Debounce drops its callback, and without a store
 * RunInBackground does not start the job. The map and the window handle have no lock, so job
 * threads must keep to the store.
 */
#include "lsp/Worker.h"

#include <map>
#include <system_error>

#include "lsp/Completion.h"
#include "lsp/Lsp.h"
#include "lsp/Server.h"
#include "lsp/Transport.h"

namespace lsp {

namespace {

const wchar_t kWorkerClass[] = L"OrvaneLspWorker";

uint64_t SystemTick() { return GetTickCount64(); }

TickSource g_tick = SystemTick;
const TimerSeam* g_timers = nullptr;
HWND g_window = nullptr;
uint64_t g_postCounter = kFirstPostTimer;

// Kept alive to the very end: servers destroyed while the process ends still cancel their timers.
std::map<uint64_t, std::function<void()>>& Armed() {
    static auto* armed = new std::map<uint64_t, std::function<void()>>();
    return *armed;
}

// The pointer lives on the heap and is not deleted, so it can still be read while static objects
// are being destroyed.
std::shared_ptr<Results>& Store() {
    static auto* store = new std::shared_ptr<Results>();
    return *store;
}

void ArmTimer(uint64_t id, unsigned delayMs) {
    if (g_timers) g_timers->arm(id, delayMs);
    else SetTimer(g_window, static_cast<UINT_PTR>(id), delayMs, nullptr);
}

void KillTimerId(uint64_t id) {
    // The window is tested because KillTimer with a null window would address timers that belong
    // to no window.
    if (g_timers) g_timers->kill(id);
    else if (g_window) KillTimer(g_window, static_cast<UINT_PTR>(id));
}

// Queues a finished job's continuation and wakes the worker window once for it.
void Deliver(const std::shared_ptr<Results>& store, std::function<void()> callback) {
    HWND window;
    {
        std::lock_guard<std::mutex> lock(store->mutex);
        store->queue.push_back(std::move(callback));
        // Read under the lock because CloseWorker clears it under the same lock from another
        // thread.
        window = store->window;
    }
    PostMessageW(window, kMsgResults, 0, 0);
}

}  // namespace

uint64_t Now() { return g_tick(); }
void SetTickSourceForTests(TickSource source) { g_tick = source ? source : SystemTick; }
void SetTimersForTests(const TimerSeam* seam) { g_timers = seam; }

HWND WorkerWindow() { return g_window; }

void EnsureWorker() {
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = WorkerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWorkerClass;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
    g_window = CreateWindowExW(0, kWorkerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!g_window) return;
    // The new window gets a store of its own; a job started under an earlier store holds that one
    // and delivers there.
    auto store = std::make_shared<Results>();
    store->window = g_window;
    Store() = store;
    RememberAppliedSettings();
    RegisterHover();
    ClientStarted = true;
}

void CloseWorker() {
    for (auto& entry : Armed()) KillTimerId(entry.first);
    KillTimerId(kTimerTick);
    // Callbacks may hold servers; they go after the map is empty, so none can arm anything here.
    std::map<uint64_t, std::function<void()>> dropped;
    dropped.swap(Armed());
    dropped.clear();
    if (Store()) {
        std::lock_guard<std::mutex> lock(Store()->mutex);
        Store()->window = nullptr;
    }
    // Reset after the guard's block has ended: this may be the last reference, and the mutex being
    // unlocked lives inside the store.
    Store().reset();
    if (g_window) DestroyWindow(g_window);
    g_window = nullptr;
}

void Debounce(uint64_t id, unsigned delayMs, std::function<void()> callback) {
    if (!g_window) return;
    Armed()[id] = std::move(callback);
    ArmTimer(id, delayMs);
}

void CancelDebounce(uint64_t id) {
    auto found = Armed().find(id);
    if (found == Armed().end()) return;
    KillTimerId(id);
    // The callback may own the last reference to whoever cancels; it goes after the entry.
    std::function<void()> dropped = std::move(found->second);
    Armed().erase(found);
}

void Post(std::function<void()> callback) {
    // After 65535 the counter goes back to 4096, so a post does not run into the restart ids that
    // begin at 65536.
    if (++g_postCounter >= kPostTimerEnd) g_postCounter = kFirstPostTimer;
    // Even with no delay the callback waits for a WM_TIMER message, so it does not run inside the
    // caller.
    Debounce(g_postCounter, 0, std::move(callback));
}

void RunInBackground(Job job) {
    // The thread captures this copy, so the store outlives CloseWorker for as long as a job still
    // needs it.
    std::shared_ptr<Results> store = Store();
    if (!store) return;
    try {
        // The lambda copies the job, which leaves the original usable in the handler below.
        StartDetached([store, job] { Deliver(store, job()); });
    } catch (const std::system_error&) {
        // Without a thread the job still runs, here: a document waiting for it would wait for ever.
        Deliver(store, job());
    }
}

void RunResults() {
    std::shared_ptr<Results> store = Store();
    if (!store) return;
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(store->mutex);
        // The queue is emptied under the lock but run without it: a callback may start another
        // job, whose fallback delivers on this very thread and would lock the mutex a second time.
        ready.swap(store->queue);
    }
    for (std::function<void()>& callback : ready)
        if (callback) callback();
}

void DrainInbound() {
    const uint64_t deadline = Now() + kDrainSliceMs;
    // A copy, so that the loop stays valid and the servers stay alive if dispatching changes the
    // list.
    std::vector<std::shared_ptr<Server>> servers = ServerList;
    bool left = false;
    for (const std::shared_ptr<Server>& server : servers)
        if (server->Pump(deadline)) left = true;
    // The fixed id means that several wake-ups with work left share one pending timer.
    if (left) Debounce(kTimerDrain, kDrainPauseMs, DrainInbound);
}

void StartTick() {
    if (g_window) ArmTimer(kTimerTick, kTickMs);
}

void Housekeeping() {
    DrainInbound();
    RunResults();
    std::vector<std::shared_ptr<Server>> servers = ServerList;
    for (const std::shared_ptr<Server>& server : servers) {
        server->CheckTimeouts();
        // An idleSince of 0 means the server is not counted as idle. One idle since 10000 is shut
        // down by the first tick at or after 40000.
        if (!server->stopping && server->documents.empty() && server->idleSince != 0 &&
            Now() - server->idleSince >= kIdleShutdownMs)
            server->Shutdown();
        // A stopping server is forgotten once its process has ended or its deadline has passed,
        // whichever comes first. This follows the idle rule, so a server stopped just above can go
        // in the same tick.
        if (server->stopping && !(server->ProcessRunning() && Now() < server->stopDeadline)) {
            for (auto it = ServerList.begin(); it != ServerList.end(); ++it)
                if (*it == server) {
                    ServerList.erase(it);
                    break;
                }
        }
    }
    // The timer is gone after this, so a server made later needs StartTick again.
    if (ServerList.empty()) KillTimerId(kTimerTick);
}

LRESULT CALLBACK WorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgInbound:
        DrainInbound();
        return 0;
    case kMsgResults:
        RunResults();
        return 0;
    case WM_TIMER: {
        const uint64_t id = wParam;
        if (id == kTimerTick) {
            Housekeeping();
            return 0;
        }
        // Window timers repeat until killed; this makes them one-shot.
        KillTimerId(id);
        auto found = Armed().find(id);
        // A WM_TIMER already in the queue survives KillTimer, so a cancelled id can still arrive
        // and finds no entry.
        if (found == Armed().end()) return 0;
        std::function<void()> callback = std::move(found->second);
        // Erased before the call, so that the callback can arm its own id again, as DrainInbound
        // does with kTimerDrain.
        Armed().erase(found);
        if (callback) callback();
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace lsp
