// Threads nobody waits for: each body runs once, on a thread of its own, and what it holds is let go
// when it ends, also when many start and end at once.
#include "base/Thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

TEST(StartDetachedThread, EachBodyRunsOnceOnItsOwnThreadAndLetsGoOfWhatItHolds) {
    constexpr int kThreads = 64;
    struct Shared {
        std::atomic<int> ran{0};
        std::mutex mutex;
        std::set<DWORD> threads;
    };
    auto shared = std::make_shared<Shared>();
    const DWORD self = GetCurrentThreadId();
    for (int i = 0; i < kThreads; ++i) {
        StartDetachedThread([shared] {
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->threads.insert(GetCurrentThreadId());
            }
            ++shared->ran;
        });
    }
    // Every body has run and every thread has let go of its copy of the pointer.
    const ULONGLONG end = GetTickCount64() + 60000;
    while ((shared->ran.load() < kThreads || shared.use_count() > 1) && GetTickCount64() < end) Sleep(5);
    EXPECT_EQ(shared->ran.load(), kThreads);
    EXPECT_EQ(shared.use_count(), 1);
    std::lock_guard<std::mutex> lock(shared->mutex);
    EXPECT_EQ(shared->threads.count(self), 0u);
    EXPECT_GE(shared->threads.size(), 1u);
}
