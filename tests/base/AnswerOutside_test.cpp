#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "base/AnswerOutside.h"

namespace {

// Another thread pings the window (WM_NULL, as a program asking whether it answers) every few
// milliseconds while the window's thread works and answers between its steps: each step answers the
// ping that waits and goes back to work, rather than staying to answer the pings that keep coming, as it
// stays for the calls of a screen reader's read. It used to stay a fifth of a second at every step.
TEST(AnswerOutside, PingsAreAnsweredWithoutWaitingForMore) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> stop{false}, done{false};
    std::atomic<int> answered{0};
    std::thread pinger([&] {
        while (!stop) {
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) ++answered;
            Sleep(2);
        }
        done = true;
    });
    // The first ping waits to be answered.
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) Sleep(1);
    const int before = answered;
    AnswerOutside();
    const int during = answered - before;
    stop = true;
    while (!done) {  // what comes until the pinger sees the stop
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        Sleep(1);
    }
    pinger.join();
    DestroyWindow(window);
    EXPECT_LE(during, 2);  // the one waiting, and one more at most that came as it returned
}

}  // namespace
