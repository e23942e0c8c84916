// The worker window under a test's hand: a clock that moves only when the test says, the worker's
// timers kept in a table and fired by the test, notices collected, and servers on the scripted
// tests/helpers/fakels.exe.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/LspTestSupport.h"
#include "lsp/Server.h"
#include "lsp/Transport.h"
#include "lsp/Worker.h"

namespace lsptest {

// For a wait that gave up: the server's state, whether its process runs, and the bytes it sent that
// the window has not taken (a wake-up that never came).
inline std::string ServerStateText(const lsp::Server& s) {
    std::string out = "state " + std::to_string(static_cast<int>(s.state)) + ", process running " +
                      std::to_string(s.ProcessRunning());
    if (lsp::Transport* transport = s.TransportForTests())
        out += ", unread messages costing " + std::to_string(transport->UnreadCost()) + " bytes";
    return out;
}

class FakeTime {
public:
    struct Timer {
        uint64_t due = 0;
        unsigned delay = 0;
    };

    FakeTime() {
        self_ = this;
        now_ = 1000000;
        step_ = 0;
        lsp::SetTickSourceForTests(&Tick);
        lsp::SetTimersForTests(&seam_);
    }
    ~FakeTime() {
        lsp::SetTimersForTests(nullptr);
        lsp::SetTickSourceForTests(nullptr);
        self_ = nullptr;
    }
    FakeTime(const FakeTime&) = delete;
    FakeTime& operator=(const FakeTime&) = delete;

    static uint64_t Now() { return now_; }
    // Moves the clock on without firing timers (a sleep of the code under test).
    static void Pass(unsigned ms) { now_ += ms; }
    // Every read of the clock moves it on by this much (0: it stands still).
    void StepPerRead(uint64_t step) { step_ = step; }

    bool IsArmed(uint64_t id) const { return timers_.count(id) != 0; }
    // The delay a timer was armed with; -1 when it is not armed.
    long long DelayOf(uint64_t id) const {
        auto found = timers_.find(id);
        return found == timers_.end() ? -1 : static_cast<long long>(found->second.delay);
    }
    const std::map<uint64_t, Timer>& Timers() const { return timers_; }

    // Moves the clock on, firing every timer whose time comes on the way, in time order.
    void Advance(uint64_t ms) {
        const uint64_t target = now_ + ms;
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
            if (next == timers_.end()) break;
            if (next->second.due > now_) now_ = next->second.due;
            Fire(next->first);
        }
        now_ = target;
    }

    // Sends WM_TIMER for the id, as the system would when it is due.
    void Fire(uint64_t id) {
        auto found = timers_.find(id);
        if (found != timers_.end() && id == lsp::kTimerTick) found->second.due = now_ + found->second.delay;
        SendMessageW(lsp::WorkerWindow(), WM_TIMER, static_cast<WPARAM>(id), 0);
    }

    // Runs the message loop and the timers of at most 1 ms until done, or fails the test after the
    // real limit (the processes are real; the time-outs under test are not).
    bool Until(const std::function<bool()>& done, DWORD limitMs = 60000) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            FireImmediate();
            if (done()) return true;
            if (GetTickCount64() >= end) {
                ADD_FAILURE() << "not done within " << limitMs << " ms";
                return false;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }

    // Fires the timers armed for at most 1 ms, as the loop would at once.
    void FireImmediate() {
        for (bool fired = true; fired;) {
            fired = false;
            for (auto& [id, timer] : timers_)
                if (id != lsp::kTimerTick && timer.delay <= 1) {
                    Fire(id);
                    fired = true;
                    break;
                }
        }
    }

private:
    static uint64_t Tick() {
        const uint64_t t = now_;
        now_ += self_ ? self_->step_ : 0;
        return t;
    }
    static void Arm(uint64_t id, unsigned delay) { self_->timers_[id] = Timer{now_ + delay, delay}; }
    static void Kill(uint64_t id) { self_->timers_.erase(id); }

    static inline FakeTime* self_ = nullptr;
    static inline uint64_t now_ = 0;
    uint64_t step_ = 0;
    std::map<uint64_t, Timer> timers_;
    const lsp::TimerSeam seam_{&Arm, &Kill};
};

// The notices the client showed, in order.
class Notices {
public:
    Notices() {
        Shown().clear();
        lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) { Shown().push_back({text, ms}); });
    }
    ~Notices() { lsp::SetNoticeSinkForTests(nullptr); }
    struct Notice {
        std::wstring text;
        unsigned ms;
    };
    static std::vector<Notice>& Shown() {
        static std::vector<Notice> shown;
        return shown;
    }
};

// A worker window with the test's clock, and servers on fakels that end with the test.
class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!lsp::WorkerWindow()) lsp::EnsureWorker();
        ASSERT_TRUE(lsp::WorkerWindow());
    }
    void TearDown() override {
        lsp::ServerList.clear();
        servers_.clear();
        fakes_.clear();
        lsp::CloseWorker();
    }

    // A server of the file table running fakels with the script, listed and started.
    std::shared_ptr<lsp::Server> StartFake(std::string_view script, const wchar_t* name = L"Fake") {
        fakes_.push_back(std::make_unique<FakeServer>(script));
        FakeServer& fake = *fakes_.back();
        lsp::ServerSpec spec;
        spec.name = name;
        spec.program = testsupport::TestBinFolder() + L"\\fakels.exe";
        spec.arguments = proc::QuoteArg(fake.ScriptPath()) + L" " + proc::QuoteArg(fake.LogPath());
        spec.fromFile = true;
        lsp::Workspace workspace;
        workspace.folder = folder_.Path();
        auto server = std::make_shared<lsp::Server>(spec, spec.program, workspace);
        lsp::AddServer(server);
        servers_.push_back(server);
        server->Start();
        return server;
    }
    FakeServer& Fake(size_t index = 0) { return *fakes_[index]; }
    // Whether the server's log holds the text.
    static bool Logged(const lsp::Server& server, std::string_view text) {
        return server.log.find(text) != std::string::npos;
    }
    // The messages of that method the fake server received.
    std::vector<json::Value> ReceivedOf(std::string_view method, size_t index = 0) {
        std::vector<json::Value> found;
        for (json::Value& m : Fake(index).Received())
            if (m.Get("method").text == method) found.push_back(std::move(m));
        return found;
    }

    FakeTime time_;
    Notices notices_;
    testsupport::TempDir folder_;
    std::vector<std::unique_ptr<FakeServer>> fakes_;
    std::vector<std::shared_ptr<lsp::Server>> servers_;
};

}  // namespace lsptest
