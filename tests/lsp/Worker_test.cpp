// The worker window: keyed one-shot timers, posts, background jobs, the housekeeping tick and the
// dispatch slice shared by all servers, on the test's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <system_error>
#include <thread>

#include "lsp/WorkerSupport.h"

using lsptest::FakeTime;
using lsptest::WorkerTest;

namespace {

// Adds nothing to the base fixture but a suite name. The fake clock is a member, so it is in place
// before SetUp makes the worker window and goes only after TearDown has closed it. The timers the
// worker arms in between land in the test's table.
class LspWorker : public WorkerTest {};

// Fails the way the std::thread constructor does when the system has no thread to give, by
// throwing std::system_error. It never returns and never runs the job it is handed, so if the job
// runs at all, the caller ran it.
std::thread NoThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

TEST_F(LspWorker, TimerEdgeCases) {
    // The run function drives the clock and appends a word to ran for each callback that fires.
    // The loop below then compares ran with expected, so both the order and the number of calls
    // count.
    struct Case {
        const char* name;
        std::function<void(FakeTime& time, std::vector<std::string>& ran)> run;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"arming an armed id again replaces its callback and restarts the delay",
         [](FakeTime& time, std::vector<std::string>& ran) {
             // Armed at 0, the first callback would be due at 60. Arming again at 30 moves the due
             // time to 90, so at 89 nothing has run and at 90 only the second one does. The last
             // 1000 ms show that the timer fires once and the first callback is gone for good.
             lsp::Debounce(lsp::kTimerAttach, 60, [&] { ran.push_back("first"); });
             time.Advance(30);
             lsp::Debounce(lsp::kTimerAttach, 60, [&] { ran.push_back("second"); });
             time.Advance(59);
             EXPECT_TRUE(ran.empty());
             time.Advance(1);
             time.Advance(1000);
         },
         {"second"}},
        {"a callback that arms its own id is armed anew",
         [](FakeTime& time, std::vector<std::string>& ran) {
             // The function captures itself by reference, so it has to outlive its last timer. It
             // runs at 40, 80 and 120 ms and does not arm again on the third run, which leaves
             // nothing armed when the case returns.
             std::function<void()> again = [&] {
                 ran.push_back("run");
                 if (ran.size() < 3) lsp::Debounce(lsp::kTimerDiagnostics, 40, again);
             };
             lsp::Debounce(lsp::kTimerDiagnostics, 40, again);
             time.Advance(40);
             EXPECT_TRUE(time.IsArmed(lsp::kTimerDiagnostics));
             time.Advance(200);
             EXPECT_FALSE(time.IsArmed(lsp::kTimerDiagnostics));
         },
         {"run", "run", "run"}},
        {"a cancelled id never runs; cancelling an unarmed id does nothing",
         [](FakeTime& time, std::vector<std::string>& ran) {
             lsp::Debounce(lsp::kTimerCompletion, 400, [&] { ran.push_back("cancelled"); });
             lsp::CancelDebounce(lsp::kTimerCompletion);
             lsp::CancelDebounce(lsp::kTimerCompletion);
             EXPECT_FALSE(time.IsArmed(lsp::kTimerCompletion));
             time.Advance(1000);
         },
         {}},
        {"a timer without a callback does nothing",
         [](FakeTime& time, std::vector<std::string>&) { time.Fire(lsp::kDocTimerBase + 7); },
         {}},
        {"posts run once the current message is done",
         [](FakeTime& time, std::vector<std::string>& ran) {
             // A post is a timer with no delay, so it waits in the table until FireImmediate sends
             // its message. The callback must not run inside Post itself.
             lsp::Post([&] { ran.push_back("posted"); });
             EXPECT_TRUE(ran.empty());
             time.FireImmediate();
         },
         {"posted"}},
        {"without the worker window callbacks and jobs are dropped",
         [](FakeTime& time, std::vector<std::string>& ran) {
             // With the window closed, all three calls must leave nothing behind: no timer in the
             // table, no job run and no result waiting.
             lsp::CloseWorker();
             lsp::Debounce(lsp::kTimerAttach, 60, [&] { ran.push_back("debounced"); });
             lsp::Post([&] { ran.push_back("posted"); });
             lsp::RunInBackground([&] {
                 ran.push_back("job");
                 return std::function<void()>();
             });
             EXPECT_TRUE(time.Timers().empty());
             // A new window, a long stretch of time and a run of the waiting results give anything
             // that was kept its chance to show up in ran.
             lsp::EnsureWorker();
             time.Advance(1000);
             lsp::RunResults();
         },
         {}},
    };
    // The cases share one clock and one timer table, but each has its own ran. The callbacks hold
    // references to it, so a case must not leave a timer armed for the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ran;
        c.run(time_, ran);
        EXPECT_EQ(ran, c.expected);
    }
}

TEST_F(LspWorker, PostIdsWrapAround) {
    // Every id from 4096 to 65535 is used once in a full round, so one post wrapped to 4096.
    const size_t round = lsp::kPostTimerEnd - lsp::kFirstPostTimer;
    size_t ran = 0;
    // The table is keyed by id, so if an id came up twice in the round, the later post would
    // replace the earlier one and the count of ids below would fall short.
    for (size_t i = 0; i < round; ++i) lsp::Post([&] { ++ran; });
    std::set<uint64_t> ids;
    for (const auto& entry : time_.Timers()) {
        EXPECT_GE(entry.first, lsp::kFirstPostTimer);
        EXPECT_LT(entry.first, lsp::kPostTimerEnd);
        EXPECT_EQ(entry.second.delay, 0u);
        ids.insert(entry.first);
    }
    EXPECT_EQ(ids.size(), round);
    // FireImmediate starts again from the front of the table after each timer, so it ends only
    // because the worker removes a post's timer when it runs.
    time_.FireImmediate();
    EXPECT_EQ(ran, round);
}

TEST_F(LspWorker, TickRunsWhileServersExist) {
    lsp::ServerSpec spec;
    spec.name = L"Idle";
    // The server is never started, so it has no process and the path need not exist.
    auto first = std::make_shared<lsp::Server>(spec, L"C:\\nowhere\\idle.exe", lsp::Workspace());
    lsp::AddServer(first);
    ASSERT_EQ(time_.DelayOf(lsp::kTimerTick), 1000);
    // Five ticks pass. Without idleSince set, the server stays in the list however long it has
    // been there.
    time_.Advance(5000);
    EXPECT_EQ(lsp::ServerList.size(), 1u);

    // A server whose documents all left shuts down after 30 seconds; without a process it is
    // forgotten at once, and with no server left the tick stops.
    first->idleSince = FakeTime::Now();
    // The last Advance ended exactly on a tick, so idleSince lies on one too. The 29th tick from
    // here comes at 29000 ms and must leave the server alone; the 30th comes at exactly 30000 ms
    // and shuts it down.
    time_.Advance(29000);
    EXPECT_FALSE(first->stopping);
    time_.Advance(1000);
    EXPECT_TRUE(first->stopping);
    // The list has let go of the server by now, and the test's own pointer keeps it alive for
    // these checks.
    EXPECT_TRUE(lsp::ServerList.empty());
    EXPECT_FALSE(time_.IsArmed(lsp::kTimerTick));

    // A tick that has stopped must start again with the next server.
    auto second = std::make_shared<lsp::Server>(spec, L"C:\\nowhere\\idle.exe", lsp::Workspace());
    lsp::AddServer(second);
    EXPECT_EQ(time_.DelayOf(lsp::kTimerTick), 1000);
}

TEST_F(LspWorker, BackgroundJobs) {
    struct Case {
        const char* name;
        bool threadsFail;
    };
    const Case cases[] = {{"on a thread of its own", false}, {"no thread can be made: on the calling thread", true}};
    const std::thread::id ui = std::this_thread::get_id();
    // Shared with the jobs, which may outlive a case that failed.
    struct Seen {
        std::atomic<int> jobsDone{0};
        std::thread::id jobThread[2];  // one slot per job: the jobs run side by side
        // Needs no lock, because the continuations run on the test's thread, which is also the one
        // that reads it.
        std::vector<int> continued;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the jobs are handed over, and is taken back right after so that
        // nothing later runs without threads.
        if (c.threadsFail) lsp::SetThreadStarterForTests(NoThread);
        auto seen = std::make_shared<Seen>();
        for (int i = 0; i < 2; ++i)
            lsp::RunInBackground([seen, ui, i] {
                seen->jobThread[i] = std::this_thread::get_id();
                ++seen->jobsDone;
                return std::function<void()>([seen, ui, i] {
                    EXPECT_EQ(std::this_thread::get_id(), ui);
                    seen->continued.push_back(i);
                });
            });
        lsp::SetThreadStarterForTests(nullptr);
        // The continuation always waits for the worker window's turn.
        EXPECT_TRUE(seen->continued.empty());
        // Without threads both jobs have already run inside RunInBackground, so their results can
        // be checked before any waiting. Only the continuations are still to come.
        if (c.threadsFail) {
            EXPECT_EQ(seen->jobsDone, 2);
            EXPECT_EQ(seen->jobThread[0], ui);
            EXPECT_EQ(seen->jobThread[1], ui);
        }
        if (!time_.Until([&] { return seen->continued.size() == 2; })) {
            // Says whether a job never finished or its result waited without the window being woken.
            const int done = seen->jobsDone;
            const size_t came = seen->continued.size();
            lsp::RunResults();
            ADD_FAILURE() << done << " of 2 jobs finished and " << came << " continuations came; running the "
                          << "waiting results by hand ran " << seen->continued.size() - came << " more";
            continue;
        }
        if (!c.threadsFail) {
            EXPECT_NE(seen->jobThread[0], ui);
            EXPECT_NE(seen->jobThread[1], ui);
        }
        // Two threads may finish in either order, so only the set of continuations is checked.
        std::sort(seen->continued.begin(), seen->continued.end());
        EXPECT_EQ(seen->continued, (std::vector<int>{0, 1}));
    }
}

// A server's state and what its fake received.
static std::string StateOf(const lsp::Server& s, const std::vector<json::Value>& received) {
    std::string out = lsptest::ServerStateText(s) + ", received:";
    for (const json::Value& m : received) out += " " + m.Get("method").text;
    return out + "\n";
}

TEST_F(LspWorker, FloodingServersShareOneSlice) {
    // Each fake holds back until the ping, then sends 61 messages at once, 122 for the two
    // servers. Both floods can thus begin after the start-up is over.
    const std::string script =
        "wait ping\n"
        "repeat 60 {\"jsonrpc\":\"2.0\",\"method\":\"window/logMessage\",\"params\":{\"type\":4,\"message\":\"x\"}}\n"
        "send {\"jsonrpc\":\"2.0\",\"method\":\"window/logMessage\",\"params\":{\"type\":4,\"message\":\"end\"}}\n";
    std::shared_ptr<lsp::Server> a = StartFake(script, L"A");
    std::shared_ptr<lsp::Server> b = StartFake(script, L"B");
    ASSERT_TRUE(time_.Until([&] { return a->state == lsp::State::Running && b->state == lsp::State::Running; }));

    auto lines = [](const lsp::Server& s) { return std::count(s.log.begin(), s.log.end(), '\n'); };
    // Lines logged during start-up are left out of the final count.
    const long long before = lines(*a) + lines(*b);
    // From here every reading of the clock takes a millisecond: the slice holds a handful of messages.
    time_.StepPerRead(1);
    a->Notify("ping");
    b->Notify("ping");
    int drains = 0, fullDrains = 0;
    // The limit uses the system's clock, since the fake one moves only when it is read.
    const ULONGLONG end = GetTickCount64() + 60000;
    while (!(Logged(*a, "end") && Logged(*b, "end")) && GetTickCount64() < end) {
        MSG msg;
        bool wake = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The wake-up is held back instead of dispatched, so that the test makes the drain
            // itself and can measure it. Several wake-ups in the queue count as one.
            if (msg.hwnd == lsp::WorkerWindow() && msg.message == lsp::kMsgInbound) wake = true;
            else DispatchMessageW(&msg);
        }
        if (!wake && !time_.IsArmed(lsp::kTimerDrain)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            continue;
        }
        const long long lines0 = lines(*a) + lines(*b);
        const uint64_t start = FakeTime::Now();
        // An armed drain timer means the last slice left messages behind, and firing it carries on
        // from there. Otherwise the wake-up is answered directly.
        if (time_.IsArmed(lsp::kTimerDrain)) time_.Fire(lsp::kTimerDrain);
        else lsp::DrainInbound();
        const long long dispatched = lines(*a) + lines(*b) - lines0;
        ++drains;
        // One deadline for both servers: the clock read once for it and once per message.
        EXPECT_LE(dispatched, static_cast<long long>(lsp::kDrainSliceMs));
        EXPECT_LE(FakeTime::Now() - start, lsp::kDrainSliceMs + 3);
        // The slice ran out with messages still waiting, so the rest must come after the pause,
        // not at once.
        if (time_.IsArmed(lsp::kTimerDrain)) {
            ++fullDrains;
            EXPECT_EQ(time_.DelayOf(lsp::kTimerDrain), lsp::kDrainPauseMs);
        }
    }
    time_.StepPerRead(0);
    EXPECT_TRUE(Logged(*a, "end") && Logged(*b, "end"));
    EXPECT_EQ(lines(*a) + lines(*b) - before, 122)
        << "A: " << StateOf(*a, fakes_[0]->Received()) << a->log << "B: " << StateOf(*b, fakes_[1]->Received()) << b->log;
    // No drain takes more messages than the slice has milliseconds, so a slice of 8, for example,
    // would need at least 122 / 8 = 15 drains.
    EXPECT_GE(drains, 122 / static_cast<int>(lsp::kDrainSliceMs));
    // Without at least one slice that ran out, the limits above would not have been put to the
    // test.
    EXPECT_GT(fullDrains, 0);
}
