/*
 * Runs a child program and carries its input, output and errors through pipes or a pseudo console,
 * calling the caller's handlers from background threads. Start makes the pipes, creates the child
 * suspended, puts it in a job, begins the threads and then lets the child run. The watcher thread
 * reads output to its end, gathers the other threads and the exit code, and signals `exited`,
 * which Wait blocks on. Input goes through a queue to a writer thread begun by the first Write. A
 * stop sets `deadline` and then the `stop` event, which bound how long reading goes on. The rest
 * builds environments and resolves program names.
 */
#include "base/Process.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "base/RunCommand.h"
#include "base/Text.h"

namespace proc {

namespace {

constexpr DWORD kPipeBuffer = 1048576;     // both sides of every pipe
constexpr DWORD kReadChunk = 65536;        // one read of output, unless the start asks for another (readSize)
constexpr DWORD kWriteChunk = 1048576;     // one write of input
constexpr uint64_t kStopGraceMs = 2000;    // reads go on this long after a stop
constexpr uint64_t kDrainMaxMs = 300;      // a pseudo console's output may drain this long
constexpr uint64_t kDrainQuietMs = 40;     // ... until no output came for this long

// Takes both null and INVALID_HANDLE_VALUE, since Win32 calls report failure either way, and
// leaves null behind so that closing twice does nothing.
void CloseIf(HANDLE& h) {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
}

// Callbacks run on our threads: nothing they throw may end the process.
template <typename F, typename... A>
void Call(const F& callback, A&&... args) {
    if (!callback) return;
    try {
        callback(std::forward<A>(args)...);
    } catch (...) {
    }
}

bool IsSpaceOrTab(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// ---- State ----

struct Process::Impl {
    Handlers handlers;
    HANDLE outPipe = nullptr;
    HANDLE errPipe = nullptr;
    // The event of the watcher's overlapped reads; `errRead` is the same for the error reader.
    // Each reading thread needs its own.
    HANDLE outRead = nullptr;     // manual reset
    HANDLE errRead = nullptr;     // manual reset
    // Set once and not reset, so every thread that waits on it later sees the stop as well.
    HANDLE stop = nullptr;        // manual reset
    // Apart from `stop`: the writer ends when StopWriter says so, which Watch calls after the
    // child's end.
    HANDLE writerStop = nullptr;  // manual reset
    // Set when the exit handler has returned, or when Start could not make its threads; Wait
    // depends on both.
    HANDLE exited = nullptr;      // manual reset
    // A set made while the writer is not yet waiting stays signalled, so a Write or CloseInput in
    // that gap is not missed.
    HANDLE writerWake = nullptr;  // auto reset
    std::thread watcher;
    std::thread errorReader;
    std::atomic<uint32_t> running{0};
    // The tick count at which reading gives up; 0 while no stop was asked for. It is stored before
    // `stop` is set, so a thread woken by the event finds it.
    std::atomic<uint64_t> deadline{0};
    // Bytes accepted by Write and not yet finished with; it falls by a whole queue item at a time,
    // not by each chunk written.
    std::atomic<uint64_t> pendingInput{0};
    // The tick count of the last finished read, by which ConsoleLoop tells that the output has
    // gone quiet.
    std::atomic<uint64_t> lastOutput{0};
    // Columns in the high 16 bits and rows in the low 16, in one atomic so that a reader cannot
    // see the columns of one size with the rows of another.
    std::atomic<uint32_t> consoleSize{0};
    HANDLE resize = nullptr;      // auto reset
    DWORD outputReadSize = kReadChunk;
    void* console = nullptr;
    std::thread consoleThread;
    bool pseudoConsole = false;

    std::mutex mutex;  // guards everything below
    // Stays open until the destructor, which lets Watch and ConsoleLoop wait on a copy of the
    // handle without the lock.
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE inPipe = nullptr;
    std::thread writer;
    std::deque<std::string> queue;
    // Stays true after a failed Start too: one object makes one attempt.
    bool startCalled = false;
    // True once the child exists; Wait returns at once without it, as nothing would ever set
    // `exited`.
    bool launched = false;
    bool stopping = false;
    bool inputClosed = false;

    Impl() {
        outRead = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        errRead = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        writerStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        exited = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        writerWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        resize = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }

    // Runs after ~Process has ended the threads, so no lock is taken. A console is still here when
    // Start failed between creating it and beginning its thread; otherwise ConsoleLoop or Start
    // has closed it.
    ~Impl() {
        if (console) {
            if (auto close = PseudoConsoleApi().close) close(console);
            console = nullptr;
        }
        queue.clear();
        for (HANDLE* h : {&outPipe, &errPipe, &inPipe, &outRead, &errRead, &stop, &writerStop, &exited,
                          &writerWake, &resize, &process, &job})
            CloseIf(*h);
    }

    // The constructor cannot report a failed CreateEventW, so Start asks here before anything
    // waits on the events.
    bool EventsMade() const {
        return outRead && errRead && stop && writerStop && exited && writerWake && resize;
    }

    uint32_t Start(const Spec& spec, Handlers given);
    void Pump(HANDLE pipe, HANDLE event, DWORD readSize, const std::function<void(std::string_view)>& callback);
    void Watch();
    void ErrorReader();
    void WriterLoop();
    void StopWriter();
    void ConsoleLoop();
    void Terminate();  // with the mutex held
};

// The first call fixes the deadline, and later ones do not extend it, but each call ends the child
// again if there is one. Before launch the request is just remembered in `stopping`. Through the
// job the child's descendants end too; with a pseudo console, or without a job, the child process
// alone is ended.
void Process::Impl::Terminate() {
    if (!stopping) {
        stopping = true;
        deadline = GetTickCount64() + kStopGraceMs;
        SetEvent(stop);
    }
    if (job && !pseudoConsole)
        TerminateJobObject(job, 1);
    else if (process)
        TerminateProcess(process, 1);
}

// Returns 0 or an error code. The exit handler is not called for a start that returned an error,
// because the watcher is the last thread begun. A failure before launch leaves `launched` false,
// and the pipe ends already made are closed by the destructor.
uint32_t Process::Impl::Start(const Spec& spec, Handlers given) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (startCalled) return ERROR_ALREADY_INITIALIZED;
        startCalled = true;
    }
    if (!EventsMade()) return ERROR_NOT_ENOUGH_MEMORY;

    // Both sizes must be at least 1 for a pseudo console; otherwise plain pipes are used. A
    // console has a single output stream, so `separateErrors` has no effect with one.
    const bool pseudo = spec.columns >= 1 && spec.rows >= 1;
    const bool separate = spec.separateErrors && !pseudo;
    const PseudoConsoleFunctions& api = PseudoConsoleApi();
    if (pseudo && (!api.create || !api.resize || !api.close)) return ERROR_CALL_NOT_IMPLEMENTED;

    std::wstring application;
    // Resolved before any pipe is made, so that a missing program leaves nothing to undo.
    if (uint32_t e = ProgramToStart(spec.commandLine, application)) return e;
    if (spec.readSize) outputReadSize = spec.readSize;

    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    auto closeChildEnds = [&] {
        CloseIf(childIn);
        CloseIf(childOut);
        CloseIf(childErr);
    };
    auto failWith = [&](DWORD e) -> uint32_t {
        closeChildEnds();
        return e ? e : ERROR_GEN_FAILURE;
    };

    // Made in a local and stored under the mutex, since other threads may look at `inPipe`. It is
    // stored before the check because MakePipe can fail with our end already open, and the
    // destructor must find it.
    HANDLE ourIn = nullptr;
    bool piped = MakePipe(true, ourIn, childIn, !pseudo);
    {
        std::lock_guard<std::mutex> lock(mutex);
        inPipe = ourIn;
    }
    if (!piped) return failWith(GetLastError());
    // Child ends are inheritable for plain pipes alone; a pseudo console is handed them directly
    // by the create call.
    if (!MakePipe(false, outPipe, childOut, !pseudo)) return failWith(GetLastError());
    if (separate && !MakePipe(false, errPipe, childErr, true)) return failWith(GetLastError());

    if (pseudo) {
        COORD size{spec.columns, spec.rows};
        HRESULT hr = api.create(size, childIn, childOut, 0, &console);
        if (FAILED(hr)) {
            console = nullptr;
            closeChildEnds();
            // A Win32 error wrapped in an HRESULT is unwrapped, so callers get the plain code:
            // 0x80070005 becomes 5, access denied.
            uint32_t code = static_cast<uint32_t>(hr);
            if (HRESULT_FACILITY(hr) == FACILITY_WIN32) code &= 0xFFFF;
            return code ? code : ERROR_GEN_FAILURE;
        }
        // For example, 80 columns and 25 rows give 0x00500019. The casts through uint16_t keep a
        // sign bit from spreading into the other half.
        consoleSize = (static_cast<uint32_t>(static_cast<uint16_t>(spec.columns)) << 16) |
                      static_cast<uint16_t>(spec.rows);
    }

    SIZE_T listSize = 0;
    // This first call is expected to fail; it just reports how many bytes a list of one attribute
    // needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listBuffer(listSize ? listSize : 64);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return failWith(GetLastError());
    // The child inherits these handles and no others. Without the list, a child started at the
    // same moment could inherit another's output end and keep that pipe from ending. The list
    // points into this array, so the array must outlive it.
    HANDLE inherit[3] = {childIn, childOut, childErr};
    BOOL updated = pseudo ? UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                                      sizeof(console), nullptr, nullptr)
                          : UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                                      (separate ? 3 : 2) * sizeof(HANDLE), nullptr, nullptr);
    if (!updated) {
        DWORD e = GetLastError();
        DeleteProcThreadAttributeList(list);
        return failWith(e);
    }

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.lpAttributeList = list;
    if (pseudo) {
        // The three handles stay null, which keeps the child from taking up this program's own
        // redirected standard handles instead of the console.
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    } else {
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        si.StartupInfo.wShowWindow = SW_HIDE;
        si.StartupInfo.hStdInput = childIn;
        si.StartupInfo.hStdOutput = childOut;
        si.StartupInfo.hStdError = separate ? childErr : childOut;
    }

    // CreateProcessW may write into the command line, so it gets a private, NUL-terminated copy.
    std::wstring commandLine = spec.commandLine;
    commandLine.push_back(L'\0');
    std::wstring environment = MergeEnvironment(spec.environment);
    // Suspended, so that the child is in its job before it can start processes of its own, and the
    // threads are there before it runs.
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    if (!pseudo) flags |= CREATE_NO_WINDOW;
    PROCESS_INFORMATION pi{};
    BOOL created = CreateChildProcess(application.c_str(), commandLine.data(), nullptr, nullptr, pseudo ? FALSE : TRUE,
                                      flags, environment.data(), spec.folder.empty() ? nullptr : spec.folder.c_str(),
                                      &si.StartupInfo, &pi);
    DWORD createError = created ? 0 : GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!created) return failWith(createError);

    // Our copies must go: the output pipe ends when its last write handle closes, and one kept
    // here would leave the watcher reading after the child's end.
    closeChildEnds();

    // The job is optional. Without it Terminate reaches the child alone and ChildNames is empty,
    // but the start goes on.
    HANDLE newJob = CreateJobObjectW(nullptr, nullptr);
    if (newJob) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // With plain pipes, closing the job handle in the destructor ends any descendants still
        // running. With a pseudo console they are not ended that way, and may leave the job.
        limits.BasicLimitInformation.LimitFlags =
            pseudo ? JOB_OBJECT_LIMIT_BREAKAWAY_OK : JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(newJob, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) ||
            !AssignProcessToJobObject(newJob, pi.hProcess))
            CloseIf(newJob);
    }

    // Moved in before any thread begins; from then on the threads read the handlers without a
    // lock.
    handlers = std::move(given);
    {
        std::lock_guard<std::mutex> lock(mutex);
        pseudoConsole = pseudo;
        process = pi.hProcess;
        job = newJob;
        launched = true;
        running = 1;
        // A Kill that came before the child existed could just set the flag, so it is carried out
        // here.
        if (stopping) Terminate();
    }

    try {
        // The watcher comes last because it joins the other two, whose thread objects must already
        // be in place.
        if (separate) errorReader = std::thread([this] { ErrorReader(); });
        if (pseudo) consoleThread = std::thread([this] { ConsoleLoop(); });
        watcher = std::thread([this] { Watch(); });
    } catch (...) {
        // Without its threads the child cannot be supervised: end it and report the end.
        {
            // Terminate sets `stop`, which lets the threads already begun finish, so the joins
            // below return. Closing the input makes later Writes do nothing.
            std::lock_guard<std::mutex> lock(mutex);
            Terminate();
            inputClosed = true;
            CloseIf(inPipe);
        }
        if (errorReader.joinable()) errorReader.join();
        if (consoleThread.joinable()) consoleThread.join();
        // Still open if the console thread was never begun; ConsoleLoop closes it otherwise.
        if (pseudo && console) {
            api.close(console);
            console = nullptr;
        }
        running = 0;
        SetEvent(exited);
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    return 0;
}

// Reads one piece at a time until the pipe ends, a read fails or the deadline passes. The view
// handed to the callback points into the buffer, so it is valid during that call alone.
void Process::Impl::Pump(HANDLE pipe, HANDLE event, DWORD readSize,
                         const std::function<void(std::string_view)>& callback) {
    std::vector<char> buffer(readSize);
    for (;;) {
        // Checked before each read, so that a child writing without pause cannot hold the loop
        // past the deadline: a stop at tick 10000 ends it at 12000.
        uint64_t limit = deadline.load();
        if (limit && GetTickCount64() >= limit) break;
        OVERLAPPED ov{};
        ov.hEvent = event;
        if (!ReadFile(pipe, buffer.data(), readSize, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) break;
        HANDLE waits[2] = {event, stop};
        // When both are signalled the lower index is returned, so a finished read wins over a
        // stop. After a stop each pending read may still use what is left of the grace time: at
        // tick 11500 with a deadline of 12000, that is 500 ms.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            uint64_t now = GetTickCount64();
            limit = deadline.load();
            DWORD remaining = limit > now ? static_cast<DWORD>(limit - now) : 0;
            if (WaitForSingleObject(event, remaining) != WAIT_OBJECT_0) CancelIoEx(pipe, &ov);
        }
        DWORD got = 0;
        // Waits even after a cancel, because the system may write into `buffer` and `ov` until the
        // read has settled. A read that finished just before the cancel still delivers its bytes.
        if (!GetOverlappedResult(pipe, &ov, &got, TRUE)) break;
        lastOutput = GetTickCount64();
        // A write of zero bytes at the other end arrives as an empty read; it is not the end of
        // the pipe.
        if (got == 0) continue;
        Call(callback, std::string_view(buffer.data(), got));
    }
}

// Has its own thread so that a full error pipe does not block the child while the watcher waits
// for ordinary output.
void Process::Impl::ErrorReader() {
    Pump(errPipe, errRead, kReadChunk, handlers.errors);
    CloseIf(errPipe);
}

// The order is what handlers rely on: all output, then `outputEnded`, the end of the errors, and
// last `exit`. Output can end before the child does, when it closes its output early, so the child
// is waited for separately.
void Process::Impl::Watch() {
    Pump(outPipe, outRead, outputReadSize, handlers.output);
    CloseIf(outPipe);
    Call(handlers.outputEnded);
    if (errorReader.joinable()) errorReader.join();
    HANDLE child;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // When a console's output has ended, a child still running is ended with it. This also
        // sets `stop`, so ConsoleLoop leaves its wait and can be joined below.
        if (pseudoConsole) Terminate();
        child = process;
    }
    HANDLE waits[2] = {child, stop};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        uint64_t now = GetTickCount64();
        uint64_t limit = deadline.load();
        WaitForSingleObject(child, limit > now ? static_cast<DWORD>(limit - now) : 0);
    }
    DWORD code = 1;
    // The code is read only once the process has ended; a running one would report STILL_ACTIVE,
    // 259. A child that outlives the grace time is reported as 1.
    if (WaitForSingleObject(child, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(child, &code)) code = 1;
    if (consoleThread.joinable()) consoleThread.join();
    StopWriter();
    running = 0;
    // Called before `exited` is set, so Wait returns after the handler is done. For the same
    // reason a handler must not call Wait: it runs on the thread that would have to set the event.
    Call(handlers.exit, static_cast<uint32_t>(code));
    SetEvent(exited);
}

// Takes one item at a time under the lock and writes it outside, so that callers of Write are not
// held up by a child that reads slowly.
void Process::Impl::WriterLoop() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        if (!event || WaitForSingleObject(writerStop, 0) == WAIT_OBJECT_0) break;
        std::string item;
        bool taken = false;
        HANDLE pipe;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The queue is looked at before `inputClosed`, so everything queued before CloseInput
            // is still written.
            if (!queue.empty()) {
                item = std::move(queue.front());
                queue.pop_front();
                taken = true;
            } else if (inputClosed) {
                break;
            }
            pipe = inPipe;
        }
        if (!taken) {
            HANDLE waits[2] = {writerWake, writerStop};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
            continue;
        }
        bool failed = !pipe;
        size_t done = 0;
        while (!failed && done < item.size()) {
            // An item of 2500000 bytes goes out as 1048576, 1048576 and 402848.
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(kWriteChunk, item.size() - done));
            OVERLAPPED ov{};
            ov.hEvent = event;
            if (!WriteFile(pipe, item.data() + done, chunk, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
                failed = true;
                break;
            }
            HANDLE waits[2] = {event, writerStop};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                // `item` and `ov` are about to go out of scope, so the cancelled write must have
                // settled first.
                CancelIoEx(pipe, &ov);
                DWORD ignored;
                GetOverlappedResult(pipe, &ov, &ignored, TRUE);
                failed = true;
                break;
            }
            DWORD written = 0;
            if (!GetOverlappedResult(pipe, &ov, &written, TRUE)) {
                failed = true;
                break;
            }
            done += written;
        }
        // Taken off whether or not the write succeeded. The minimum keeps the unsigned count from
        // wrapping below zero.
        pendingInput -= std::min<uint64_t>(pendingInput.load(), item.size());
        if (failed) break;
    }
    {
        // However the loop ended, input is over: later Writes are dropped, and closing the pipe
        // tells a child reading it that no more will come.
        std::lock_guard<std::mutex> lock(mutex);
        inputClosed = true;
        queue.clear();
        pendingInput = 0;
        CloseIf(inPipe);
    }
    CloseIf(event);
}

// The thread is moved out under the lock and joined outside it, because WriterLoop takes the same
// mutex on its way out. With `inputClosed` set first, no Write can begin another writer. The pipe
// is closed here for a child whose writer was never begun.
void Process::Impl::StopWriter() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex);
        inputClosed = true;
        queue.clear();
        thread = std::move(writer);
    }
    SetEvent(writerStop);
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    pendingInput = 0;
    CloseIf(inPipe);
}

// Applies new sizes until the child ends or a stop comes, then closes the console. Several Resize
// calls made before it wakes become one, with the latest size.
void Process::Impl::ConsoleLoop() {
    const PseudoConsoleFunctions& api = PseudoConsoleApi();
    HANDLE child;
    {
        std::lock_guard<std::mutex> lock(mutex);
        child = process;
    }
    for (;;) {
        HANDLE waits[3] = {child, stop, resize};
        DWORD r = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0 + 2) break;
        uint32_t size = consoleSize.load();
        api.resize(console, COORD{static_cast<SHORT>(size >> 16), static_cast<SHORT>(size & 0xFFFF)});
    }
    // Let the output written just before the end come through.
    const uint64_t begin = GetTickCount64();
    // For a child that ends at tick 1000, the wait is over at 1040 if nothing more comes, at 1060
    // if the last output came at 1020, and at 1300 however much still comes.
    for (;;) {
        // The 5 ms wait is also the pause between looks at the clock.
        if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0) break;
        uint64_t now = GetTickCount64();
        if (now - begin >= kDrainMaxMs) break;
        uint64_t last = std::max(begin, lastOutput.load());
        // The watcher may store a newer tick after `now` was taken; the first test keeps the
        // unsigned difference from wrapping.
        if (now >= last && now - last >= kDrainQuietMs) break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Gives the watcher's reads a limit before the console is closed, and leaves the deadline
        // of an earlier stop as it is.
        if (!deadline.load()) deadline = GetTickCount64() + kStopGraceMs;
        SetEvent(stop);
    }
    // Closing the console ends the output pipe, and with it the watcher's reading.
    api.close(console);
    console = nullptr;
}

// ---- The handle ----

Process::Process() : impl_(std::make_unique<Impl>()) {}

// Wait returns while the watcher may still be on its last steps, so the thread is joined as well.
// Without a launched child, Wait and the join are passed over.
Process::~Process() {
    Kill();
    Wait();
    if (impl_->watcher.joinable()) impl_->watcher.join();
}

uint32_t Process::Start(const Spec& spec, Handlers handlers) { return impl_->Start(spec, std::move(handlers)); }

// Queues the bytes and returns without waiting for the child to read them; PendingInput tells how
// many remain. Bytes are dropped before launch, after the input was closed, or when the writer
// cannot be begun.
void Process::Write(std::string bytes) {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.launched || s.inputClosed || bytes.empty()) return;
    if (!s.writer.joinable()) {
        try {
            s.writer = std::thread([&s] { s.WriterLoop(); });
        } catch (...) {
            return;
        }
    }
    s.pendingInput += bytes.size();
    s.queue.push_back(std::move(bytes));
    SetEvent(s.writerWake);
}

// With a writer running, the pipe is left for it to close after the queue is written; closing it
// here would cut that input off.
void Process::CloseInput() {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.launched || s.inputClosed) return;
    s.inputClosed = true;
    if (s.writer.joinable())
        SetEvent(s.writerWake);
    else
        CloseIf(s.inPipe);
}

// Does not wait for the end; Wait does. It may come before or during Start, which then ends the
// child as soon as it exists.
void Process::Kill() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->Terminate();
}

void Process::Wait() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (!impl_->launched) return;
    }
    WaitForSingleObject(impl_->exited, INFINITE);
}

uint64_t Process::PendingInput() const { return impl_->pendingInput.load(); }

// Stores the size and wakes ConsoleLoop, which makes the console call on its own thread.
void Process::Resize(int16_t columns, int16_t rows) {
    if (columns < 1 || rows < 1) return;
    impl_->consoleSize = (static_cast<uint32_t>(static_cast<uint16_t>(columns)) << 16) | static_cast<uint16_t>(rows);
    SetEvent(impl_->resize);
}

// Lists the processes in the job other than the child itself, so grandchildren appear too. One
// that cannot be opened, or whose path cannot be read, is listed as "?".
std::vector<std::wstring> Process::ChildNames() {
    Impl& s = *impl_;
    std::vector<std::wstring> names;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.job || !s.process) return names;
    constexpr DWORD kBytes = 2064;  // room for 257 process ids
    alignas(JOBOBJECT_BASIC_PROCESS_ID_LIST) unsigned char buffer[kBytes] = {};
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer);
    // ERROR_MORE_DATA still leaves the ids that fitted in the buffer, and those are used.
    if (!QueryInformationJobObject(s.job, JobObjectBasicProcessIdList, list, kBytes, nullptr) &&
        GetLastError() != ERROR_MORE_DATA)
        return names;
    // In a 64-bit build, (2064 - 8) / 8 = 257 ids.
    const DWORD capacity = (kBytes - offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList)) / sizeof(ULONG_PTR);
    const DWORD count = std::min<DWORD>(list->NumberOfProcessIdsInList, capacity);
    const DWORD self = GetProcessId(s.process);
    for (DWORD i = 0; i < count; ++i) {
        DWORD id = static_cast<DWORD>(list->ProcessIdList[i]);
        if (id == self) continue;
        std::wstring name = L"?";
        if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
            wchar_t path[520];
            DWORD length = 520;
            if (QueryFullProcessImageNameW(h, 0, path, &length)) {
                std::wstring_view full(path, length);
                size_t slash = full.find_last_of(L'\\');
                name = std::wstring(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
            }
            CloseHandle(h);
        }
        names.push_back(std::move(name));
    }
    return names;
}

// ---- Services ----

namespace {
// Looked up at run time because older Windows has no such functions, and linking to them would
// keep the program from starting there. Start checks the pointers before using them.
PseudoConsoleFunctions& PseudoConsoleTable() {
    static PseudoConsoleFunctions api = [] {
        PseudoConsoleFunctions f;
        if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
            f.create = reinterpret_cast<decltype(f.create)>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
            f.resize = reinterpret_cast<decltype(f.resize)>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "ResizePseudoConsole")));
            f.close = reinterpret_cast<decltype(f.close)>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
        }
        return f;
    }();
    return api;
}
}  // namespace

const PseudoConsoleFunctions& PseudoConsoleApi() { return PseudoConsoleTable(); }

// The table is shared and read without a lock, so it may be swapped only while no Process is
// starting or has a console. The result is for putting the old table back.
PseudoConsoleFunctions ReplacePseudoConsoleApi(const PseudoConsoleFunctions& api) {
    PseudoConsoleFunctions previous = PseudoConsoleTable();
    PseudoConsoleTable() = api;
    return previous;
}

// A named pipe, because the ends of an anonymous one do not support overlapped reads and writes.
// True means both ends were made; on false our end may still be open, for the caller to close, and
// the last error says why.
bool MakePipe(bool forInput, HANDLE& ours, HANDLE& theirs, bool inheritable) {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER tick{};
    QueryPerformanceCounter(&tick);
    // Process id, counter and clock together keep names apart; FILE_FLAG_FIRST_PIPE_INSTANCE makes
    // creation fail if the name is nevertheless taken.
    std::wstring name = Sprintf(L"\\\\.\\pipe\\Orvane-%lu-%u-%llx", GetCurrentProcessId(), ++counter,
                                static_cast<unsigned long long>(tick.QuadPart));
    HANDLE server = CreateNamedPipeW(
        name.c_str(),
        FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE | (forInput ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND),
        PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, kPipeBuffer, 0, nullptr);
    DWORD error = server == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    CloseIf(ours);
    ours = server == INVALID_HANDLE_VALUE ? nullptr : server;

    HANDLE client = INVALID_HANDLE_VALUE;
    if (ours) {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, inheritable ? TRUE : FALSE};
        // The child's end is opened without overlapped mode, as ordinary programs use their
        // standard handles synchronously. The attribute rights let the child ask for or set the
        // pipe's state.
        client = CreateFileW(name.c_str(),
                             forInput ? (GENERIC_READ | FILE_WRITE_ATTRIBUTES) : (GENERIC_WRITE | FILE_READ_ATTRIBUTES),
                             0, &sa, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE) error = GetLastError();
    }
    CloseIf(theirs);
    theirs = client == INVALID_HANDLE_VALUE ? nullptr : client;
    // Restored last, because the CloseIf calls above may have changed it.
    SetLastError(error);
    return ours && theirs;
}

// Applies the changes in order to a copy of this program's environment; an empty value removes the
// variable, and a change with an empty name is skipped.
std::wstring MergeEnvironment(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    auto nameOf = [](std::wstring_view entry) {
        // Windows keeps entries such as "=C:=C:\Work", whose name begins with an equals sign.
        // Searching from index 1 gives "=C:" rather than an empty name.
        size_t eq = entry.size() > 1 ? entry.find(L'=', 1) : std::wstring_view::npos;
        return eq == std::wstring_view::npos ? entry : entry.substr(0, eq);
    };
    auto same = [](std::wstring_view a, std::wstring_view b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_EQUAL;
    };
    for (const auto& [name, value] : changes) {
        if (name.empty()) continue;
        // Removed before it is added, ignoring case, so that setting PATH replaces an existing
        // Path instead of standing beside it.
        std::erase_if(entries, [&](const std::wstring& e) { return same(nameOf(e), name); });
        if (!value.empty()) entries.push_back(name + L"=" + value);
    }
    // Windows expects the block sorted by name without regard to case.
    std::stable_sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
        std::wstring_view x = nameOf(a), y = nameOf(b);
        return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block.push_back(L'\0');
    }
    // Each entry ends in a NUL and one more ends the block; an empty block still needs two.
    if (entries.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// A quote counts only at the start of the word: "C:\My Tools\a.exe" -x gives C:\My Tools\a.exe.
// Without a closing quote the rest of the line is taken, and a blank line gives an empty word.
std::wstring FirstWord(std::wstring_view commandLine) {
    size_t i = 0;
    while (i < commandLine.size() && IsSpaceOrTab(commandLine[i])) ++i;
    if (i < commandLine.size() && commandLine[i] == L'"') {
        size_t end = commandLine.find(L'"', i + 1);
        return std::wstring(commandLine.substr(i + 1, end == std::wstring_view::npos ? end : end - i - 1));
    }
    size_t end = i;
    while (end < commandLine.size() && !IsSpaceOrTab(commandLine[end])) ++end;
    return std::wstring(commandLine.substr(i, end - i));
}

// Returns 0 with the program's path in `application`, or an error code. A word with a slash,
// backslash or colon is taken as a path and must exist as a file; a folder gives
// ERROR_ACCESS_DENIED. Other words go to FindProgram.
uint32_t ProgramToStart(std::wstring_view commandLine, std::wstring& application) {
    application = FirstWord(commandLine);
    if (application.empty()) return ERROR_FILE_NOT_FOUND;
    if (application.find_first_of(L"\\/:") != std::wstring::npos) {
        // Looked at here: given a name without an extension, the system may still try it with ".exe".
        const DWORD attributes = GetFileAttributesW(application.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            return error ? error : ERROR_FILE_NOT_FOUND;
        }
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? ERROR_ACCESS_DENIED : 0;
    }
    std::wstring name = std::move(application);
    // "tool" is looked for as "tool.exe", while "build.cmd" keeps its name.
    if (name.find(L'.') == std::wstring::npos) name += L".exe";
    application = FindProgram(name);
    return application.empty() ? ERROR_FILE_NOT_FOUND : 0;
}

// Leaves out the first argument, the program itself. The strings are copied because the array and
// its text are one block, freed below.
std::vector<std::wstring> ProgramArguments() {
    std::vector<std::wstring> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

namespace {
std::atomic<ProcessCreator> g_creator{nullptr};
}  // namespace

// Tries again at once, up to three times in all, when the failure is ERROR_INTERNAL_ERROR; any
// other error returns immediately. The last error is that of the final attempt, which Start reads.
BOOL CreateChildProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                        LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                        LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
    constexpr int kAttempts = 3;
    const ProcessCreator given = g_creator.load();
    const ProcessCreator create = given ? given : &CreateProcessW;
    for (int attempt = 1;; ++attempt) {
        if (create(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags, environment,
                   folder, startup, info))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kAttempts) return FALSE;
    }
}

// Returns the creator set before, so that a test can put it back; null means CreateProcessW.
ProcessCreator ReplaceProcessCreatorForTests(ProcessCreator creator) { return g_creator.exchange(creator); }

}  // namespace proc
