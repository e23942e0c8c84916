// Reading and saving one file through sftp::Connection (bench/sftp_bench.sh starts the server, makes the
// file and runs OpenSSH's sftp beside).
//   sftp_bench.exe PORT USER PASSWORD KNOWN_HOSTS REMOTE_FILE REMOTE_COPY [RUNS]
// Prints one line of "name value" pairs: the bytes, the best of RUNS (3) times of reading the file and of
// saving its bytes over the copy (made by a first save that is not timed when it is not there, so that each
// timed one replaces it) with
// the part of that best save spent flushing the temporary file to the server's disk, the most memory the
// program's own allocations took during a save above the bytes it saves, the most the process's working
// set grew during a save (libssh2's buffers included), and its peak working set.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "base/Text.h"
#include "remote/SshSession.h"

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Waits for one job of the connection.
struct Outcome {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::string error;
    void Finish(std::string failure = {}) {
        std::lock_guard<std::mutex> hold(lock);
        finished = true;
        error = std::move(failure);
        done.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return finished; });
        finished = false;
    }
};

size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// The most the working set grew above its size at the start, sampled every 2 ms until asked.
struct Sampler {
    std::atomic<bool> stop{false};
    size_t base = WorkingSet();
    size_t peak = base;
    std::thread thread{[this] {
        while (!stop.load()) {
            peak = std::max(peak, WorkingSet());
            Sleep(2);
        }
        peak = std::max(peak, WorkingSet());
    }};
    size_t Grown() {
        stop = true;
        thread.join();
        return peak - base;
    }
};

// When the save reached its flush and when it was past it (seconds of Now, from the worker).
std::atomic<double> g_flushing{0}, g_flushed{0};

}  // namespace

// Every allocation passes here and is counted, from any thread.
void* operator new(size_t size) {
    auto* block = static_cast<size_t*>(std::malloc(size + 16));
    if (!block) throw std::bad_alloc();
    *block = size;
    const size_t held = g_held.fetch_add(size) + size;
    size_t peak = g_peak.load();
    while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
    }
    return reinterpret_cast<char*>(block) + 16;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(p) - 16);
    g_held.fetch_sub(*block);
    std::free(block);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

int wmain(int argc, wchar_t** argv) {
    if (argc != 7 && argc != 8) {
        fwprintf(stderr, L"usage: sftp_bench PORT USER PASSWORD KNOWN_HOSTS REMOTE_FILE REMOTE_COPY [RUNS]\n");
        return 2;
    }
    const int runs = argc == 8 ? std::max(_wtoi(argv[7]), 1) : 3;
    const int port = _wtoi(argv[1]);
    const std::string user = ToUtf8(argv[2]), password = ToUtf8(argv[3]);
    const std::string file = ToUtf8(argv[5]), copy = ToUtf8(argv[6]);
    sftp::Options options;
    options.knownHostsFiles = {argv[4]};
    options.ownKnownHosts = argv[4];
    options.savedPassword = [password] { return password; };
    options.stepForTests = [](sftp::Session&, std::string_view step) {
        if (step == "temp flushing") g_flushing = Now();
        if (step == "temp written") g_flushed = Now();
    };
    auto connection = sftp::Connection::Make(user, "127.0.0.1", port, std::move(options));

    Outcome outcome;
    auto failed = [&](const sftp::Error& e) { outcome.Finish("kind " + std::to_string(e.kind) + " " + e.detail); };
    // Opens the session first, so that no timing below includes the sign-in.
    connection->Stat(".", [&](const sftp::Attrs&, bool) { outcome.Finish(); }, failed, false);
    outcome.Wait();
    if (!outcome.error.empty()) {
        fprintf(stderr, "cannot connect: %s\n", outcome.error.c_str());
        return 1;
    }

    std::string bytes;
    double bestRead = 1e9, bestSave = 1e9;
    size_t peakExtra = 0, grown = 0;
    double flushSeconds = 0;
    for (int run = 0; run < runs; ++run) {
        bytes.clear();
        bytes.shrink_to_fit();
        const double start = Now();
        connection->Read(file, UINT64_MAX, [&](std::string&& read, const sftp::Attrs&) {
            bytes = std::move(read);
            outcome.Finish();
        }, failed);
        outcome.Wait();
        if (!outcome.error.empty()) {
            fprintf(stderr, "cannot read: %s\n", outcome.error.c_str());
            return 1;
        }
        bestRead = std::min(bestRead, Now() - start);
    }
    const size_t size = bytes.size();
    // The copy is made first, so that every save timed below replaces a file, as saving a document does.
    bool copyThere = false;
    connection->Stat(copy, [&](const sftp::Attrs&, bool) {
        copyThere = true;
        outcome.Finish();
    }, [&](const sftp::Error&) { outcome.Finish(); }, false);
    outcome.Wait();
    if (!copyThere) {
        connection->Save(sftp::SaveRequest{copy, bytes, std::nullopt, true},
                         [&](const sftp::SaveResult&) { outcome.Finish(); }, failed);
        outcome.Wait();
    }
    if (!outcome.error.empty()) {
        fprintf(stderr, "cannot save: %s\n", outcome.error.c_str());
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        std::string content = bytes;  // the copy a save is handed, as a document's encoded text would be
        Sampler sampler;
        const size_t before = g_held.load();
        g_peak.store(before);
        const double start = Now();
        g_flushing = g_flushed = 0;
        connection->Save(sftp::SaveRequest{copy, std::move(content), std::nullopt, true},
                         [&](const sftp::SaveResult&) { outcome.Finish(); }, failed);
        outcome.Wait();
        grown = std::max(grown, sampler.Grown());
        if (!outcome.error.empty()) {
            fprintf(stderr, "cannot save: %s\n", outcome.error.c_str());
            return 1;
        }
        const double took = Now() - start;
        if (took < bestSave) {
            bestSave = took;
            flushSeconds = g_flushed > g_flushing ? g_flushed - g_flushing : 0;
        }
        // The bytes handed over belong to the job; what it took beyond them:
        peakExtra = std::max(peakExtra, g_peak.load() > before ? g_peak.load() - before : 0);
    }
    // The worker and the goodbye of its session end before the program does.
    connection->Stop();
    for (int i = 0; i < 400 && (connection.use_count() > 1 || sftp::GoodbyeThreadsRunning() > 0); ++i) Sleep(5);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    printf("bytes %zu read_seconds %.4f save_seconds %.4f save_flush_seconds %.4f save_peak_above_bytes %zu "
           "save_working_set_growth %zu peak_working_set %zu\n",
           size, bestRead, bestSave, flushSeconds, peakExtra, grown, static_cast<size_t>(counters.PeakWorkingSetSize));
    return 0;
}
