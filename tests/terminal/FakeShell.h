// A stand-in for the shell's process: Wine's pseudo console starts programs but passes none of
// their output, so the terminal's tests replay recorded output through this instead, on a reader
// thread of its own as the real process does, and look at what the terminal sent it.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/Session.h"

namespace termtest {

// What the next fake processes do, and what the last one saw.
struct FakeShellScript {
    std::vector<std::string> chunks;  // replayed in order on the reader thread
    bool exitAfter = false;           // report the end after the last chunk
    uint32_t exitCode = 0;
    uint32_t startError = 0;          // Start's answer
};

struct FakeShellLog {
    std::mutex mutex;
    int starts = 0;
    int destroyed = 0;
    int alive = 0;                        // fakes made and not yet destroyed, of every test
    std::condition_variable gone;         // told when one is destroyed
    proc::Spec spec;
    std::string written;
    std::vector<std::pair<int, int>> resizes;
    int kills = 0;
    uint64_t pending = 0;                 // what PendingInput answers
    std::vector<std::wstring> children;  // what ChildNames answers
};

inline FakeShellScript& Script() {
    static FakeShellScript script;
    return script;
}
inline FakeShellLog& Log() {
    static FakeShellLog log;
    return log;
}
// Set when the reader thread of the last started fake has replayed everything.
inline HANDLE ReplayDone() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Set when a fake process is destroyed.
inline HANDLE Destroyed() {
    static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

class FakeShell final : public term::ShellProcess {
public:
    FakeShell() {
        std::lock_guard<std::mutex> lock(Log().mutex);
        ++Log().alive;
    }
    ~FakeShell() override {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        std::lock_guard<std::mutex> lock(Log().mutex);
        ++Log().destroyed;
        --Log().alive;
        Log().gone.notify_all();
        SetEvent(Destroyed());
    }
    uint32_t Start(const proc::Spec& spec, proc::Handlers handlers) override {
        {
            std::lock_guard<std::mutex> lock(Log().mutex);
            ++Log().starts;
            Log().spec = spec;
        }
        if (Script().startError) return Script().startError;
        ResetEvent(ReplayDone());
        reader_ = std::thread([this, chunks = Script().chunks, exitAfter = Script().exitAfter,
                               code = Script().exitCode, handlers = std::move(handlers)] {
            for (const std::string& chunk : chunks) {
                if (stop_) break;
                handlers.output(chunk);
            }
            if (exitAfter && !stop_) handlers.exit(code);
            SetEvent(ReplayDone());
        });
        return 0;
    }
    void Write(std::string bytes) override {
        std::lock_guard<std::mutex> lock(Log().mutex);
        Log().written += bytes;
    }
    void Kill() override {
        stop_ = true;
        std::lock_guard<std::mutex> lock(Log().mutex);
        ++Log().kills;
    }
    void Resize(int16_t columns, int16_t rows) override {
        std::lock_guard<std::mutex> lock(Log().mutex);
        Log().resizes.emplace_back(columns, rows);
    }
    uint64_t PendingInput() const override { return Log().pending; }
    std::vector<std::wstring> ChildNames() override {
        std::lock_guard<std::mutex> lock(Log().mutex);
        return Log().children;
    }

    static std::unique_ptr<term::ShellProcess> Make() { return std::make_unique<FakeShell>(); }

private:
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Installs the fake for a scope with an empty script and log.
class UseFakeShell {
public:
    UseFakeShell() {
        Script() = FakeShellScript{};
        std::unique_lock<std::mutex> lock(Log().mutex);
        // Sessions an earlier test dropped are released on threads of their own: their fakes go
        // first, so that none of them counts or signals as one of this test's (bounded only to fail
        // rather than hang).
        EXPECT_TRUE(Log().gone.wait_for(lock, std::chrono::seconds(20), [] { return Log().alive == 0; }))
            << Log().alive << " fakes of earlier tests are still alive";
        ResetEvent(Destroyed());
        Log().starts = Log().destroyed = 0;
        Log().spec = {};
        Log().written.clear();
        Log().resizes.clear();
        Log().kills = 0;
        Log().pending = 0;
        Log().children.clear();
        term::SetShellProcessFactoryForTests(&FakeShell::Make);
    }
    ~UseFakeShell() { term::SetShellProcessFactoryForTests(nullptr); }
};

// Bytes in chunks of at most `size`.
inline std::vector<std::string> Chunks(const std::string& bytes, size_t size) {
    std::vector<std::string> out;
    for (size_t at = 0; at < bytes.size(); at += size) out.push_back(bytes.substr(at, size));
    return out;
}

}  // namespace termtest
