#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"

namespace {

// Another thread that sends a window of this thread a message every few milliseconds, each once the one
// before was answered, counting the answers, until it is stopped.
class Asker {
public:
    explicit Asker(UINT message)
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr)),
          thread_([this, message] {
              while (!stop_) {
                  DWORD_PTR result = 0;
                  if (SendMessageTimeoutW(window_, message, 0, 0, SMTO_NORMAL, 5000, &result)) ++answered_;
                  Sleep(2);
              }
              done_ = true;
          }) {
        // The first message waits to be answered.
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) Sleep(1);
    }
    ~Asker() { Stop(); }
    int Answered() const { return answered_; }
    // Answers what comes until the thread sees the stop, and ends it.
    void Stop() {
        stop_ = true;
        while (!done_) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(1);
        }
        if (thread_.joinable()) thread_.join();
        DestroyWindow(window_);
    }

private:
    HWND window_;
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// Another thread pings the window (WM_NULL, as a program asking whether it answers) every few
// milliseconds while the window's thread works and answers between its steps: each step answers the
// ping that waits and goes back to work, rather than staying to answer the pings that keep coming, as it
// stays for the calls of a screen reader's read. It used to stay a fifth of a second at every step.
TEST(AnswerOutside, PingsAreAnsweredWithoutWaitingForMore) {
    Asker pinger(WM_NULL);
    const int before = pinger.Answered();
    AnswerOutside();
    const int during = pinger.Answered() - before;
    pinger.Stop();
    EXPECT_LE(during, 2);  // the one waiting, and one more at most that came as it returned
}

// A reader that asks again and again (a screen reader reading the window every few milliseconds, a
// message that is more than a ping each time) while the window's thread works in short steps and
// answers between them: the steps answer what waits, and the waits for a read's next call add up to a
// small share of the work. Each step used to wait a fifth of a second for the next call, and the
// work took five times its time.
TEST(AnswerOutside, AReaderThatNeverStopsCostsTheWorkLittle) {
    Asker reader(WM_GETTEXTLENGTH);
    // Steps of work of about 20 ms each, answering between them, as long work does.
    constexpr int kSteps = 25;
    const int before = reader.Answered();
    for (int step = 0; step < kSteps; ++step) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 20) {
        }
        AnswerOutside();
    }
    const int during = reader.Answered() - before;
    reader.Stop();
    // Each step answers the call that waits and, over all the steps, follows reads up for 50 ms and a
    // tenth of the work's time at the most: some 80 calls of a reader that asks every 2 ms or more,
    // where waiting a fifth of a second at each step answered some 2,000.
    EXPECT_LE(during, 3 * kSteps + 100);
}

uint64_t g_now = 0;
uint64_t TestClock() { return g_now; }

// A reader that asks again and again while the window's thread does short pieces of work with pauses
// between them: a piece that begins after a pause has nothing in hand to wait for a read's next call,
// so it answers what waits and goes back to work; what a piece earns while it goes on is for its own
// reads. A pause used to fill the thread's hand (50 ms), which a tool that walks the window took again
// from every short command.
TEST(AnswerOutside, APieceOfWorkAfterAPauseBeginsWithNothingInHand) {
    SetAnswerOutsideClockForTests(TestClock);
    g_now = 1'000'000;
    Asker reader(WM_GETTEXTLENGTH);
    AnswerOutside();
    for (int piece = 0; piece < 3; ++piece) {
        g_now += 60'000;  // a pause of a minute
        // The reader's next message waits.
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) Sleep(1);
        const int before = reader.Answered();
        AnswerOutside();
        const int during = reader.Answered() - before;
        EXPECT_LE(during, 2) << "piece " << piece;  // the one waiting, and one more at most that came as it returned
    }
    reader.Stop();
    SetAnswerOutsideClockForTests(nullptr);
}

// Work handed to a worker while the calling thread waits: it runs off that thread, which answers what is
// sent to its windows meanwhile (the work itself asks one), runs the steps the work gives it, and passes
// on what the steps and the work throw.
TEST(AnswerOutside, WorkGoesToAWorkerAndItsStepsToTheWaitingThread) {
    const DWORD caller = GetCurrentThreadId();
    HWND window = CreateWindowExW(0, L"STATIC", L"text", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    const auto where = [caller](const char* what) {
        return std::string(what) + (GetCurrentThreadId() == caller ? " on the waiting thread" : " on a worker");
    };
    std::vector<std::string> seen;
    AnswerOutsideWhile([&](const OnWaitingThread& onWaiting) {
        seen.push_back(where("work"));
        DWORD_PTR length = 0;
        if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 60000, &length))
            seen.push_back("answered " + std::to_string(length));
        onWaiting([&] { seen.push_back(where("step")); });
        try {
            onWaiting([] { throw std::runtime_error("thrown by a step"); });
        } catch (const std::runtime_error& e) {
            seen.push_back(e.what());
        }
    });
    DestroyWindow(window);
    EXPECT_EQ(seen, (std::vector<std::string>{"work on a worker", "answered 4", "step on the waiting thread",
                                              "thrown by a step"}));
    EXPECT_THROW(AnswerOutsideWhile([](const OnWaitingThread&) { throw std::runtime_error("thrown by the work"); }),
                 std::runtime_error);
}

// A thread that waits for its own worker (a kept file read off the window's thread) answers for itself
// alone: the window's thread meanwhile handles what it is given as its own, and runs a command given
// then at once rather than keep it for the end of a work that is not its own.
TEST(AnswerOutside, AnotherThreadAnsweringLeavesTheWindowsThreadItsOwn) {
    std::atomic<int> step{0};
    bool answeringThere = false;
    std::thread holder([&] {
        held::Answering answering;
        answeringThere = held::FromOutside();
        step = 1;
        while (step != 2) Sleep(1);
    });
    while (step != 1) Sleep(1);
    EXPECT_FALSE(held::FromOutside());
    step = 2;
    holder.join();
    EXPECT_TRUE(answeringThere);

    // The same through the waiting itself: another thread waits for a worker, answering every few
    // milliseconds, while this one looks.
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        AnswerOutsideWhile([&](const OnWaitingThread&) {
            while (!stop) Sleep(1);
        });
    });
    int outside = 0;
    for (const uint64_t end = GetTickCount64() + 300; GetTickCount64() < end;)
        if (held::FromOutside()) ++outside;
    stop = true;
    waiter.join();
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(held::FromOutside());
}

}  // namespace
