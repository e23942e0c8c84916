/*
 * Replaces the global operator new and delete of the program it is linked into, so that tests can
 * measure memory use. Take and Give keep one total and peak for the whole process in atomics, and
 * a second set of counters for a single watched thread. The functions that take a callback reset a
 * counter, watch the calling thread while the callback runs, and return what was counted. They
 * share one watch slot, so they must not be nested or run on two threads at once.
 */
#include "support/HeldMemory.h"

#include <windows.h>

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "base/WarmMemory.h"

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};

// The one thread under watch (0: none), and what it holds, as the heap counts a block.
std::atomic<DWORD> g_watched{0};
// Not atomic, because allocations touch it only on the watched thread. Signed, because that thread
// may free blocks it took before the watch began.
int64_t g_threadHeld = 0;
int64_t g_threadPeak = 0;
// Rounds up to a multiple of 16 and adds 16 for the block itself: 16 bytes cost 32, 17 cost 48.
int64_t HeapCost(size_t size) { return static_cast<int64_t>((size + 15) / 16 * 16 + 16); }

// As the program's own operator new (src/app/WarmNew.cpp), a block of many MiB made ready for it is taken
// first.
[[maybe_unused]] const bool g_takesWarm = (warm::SetAllocatorTakesWarmBlocks(true), true);
int g_threadWarm = 0;  // made-ready blocks the watched thread took
int64_t g_threadGiven = 0;  // blocks the watched thread gave back

void* Take(size_t size) {
    void* block = size >= warm::kWarmFrom ? warm::TakeWarmBlock(size) : nullptr;
    // Must stand before the malloc fallback, while a non-null block still means a ready-made one.
    if (block && g_watched.load(std::memory_order_relaxed) == GetCurrentThreadId()) ++g_threadWarm;
    // A request for 0 bytes still has to yield a valid pointer, so it becomes 1.
    if (!block) block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    // Counts the block's real size and not the requested one. Give can ask for the same figure
    // later, so the totals balance.
    size = _msize(block);
    if (g_watched.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        g_threadHeld += HeapCost(size);
        if (g_threadHeld > g_threadPeak) g_threadPeak = g_threadHeld;
    }
    const size_t held = g_held.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends as soon as another thread has stored a
    // higher value.
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return block;
}

void Give(void* p) noexcept {
    if (!p) return;
    // Read before the block is freed, since _msize needs a live block.
    const size_t size = _msize(p);
    g_held.fetch_sub(size, std::memory_order_relaxed);
    if (g_watched.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        g_threadHeld -= HeapCost(size);
        ++g_threadGiven;
    }
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace testsupport {

size_t HeldBytes() { return g_held.load(std::memory_order_relaxed); }

// The peak is shared, so starting a new measurement also restarts it for any HeldPeak still alive.
HeldPeak::HeldPeak() : start_(HeldBytes()) { g_peak.store(start_, std::memory_order_relaxed); }

size_t HeldPeak::Peak() const {
    const size_t peak = g_peak.load(std::memory_order_relaxed);
    // Guards the unsigned subtraction, which would wrap if the peak were below the start.
    return peak > start_ ? peak - start_ : 0;
}

size_t HeldPeak::Now() const {
    const size_t held = HeldBytes();
    return held > start_ ? held - start_ : 0;
}

int WarmBlocksTakenDuring(const std::function<void()>& run) {
    g_threadWarm = 0;
    g_watched = GetCurrentThreadId();
    run();
    g_watched = 0;
    return g_threadWarm;
}

int64_t BlocksGivenBackDuring(const std::function<void()>& run) {
    g_threadGiven = 0;
    g_watched = GetCurrentThreadId();
    run();
    g_watched = 0;
    return g_threadGiven;
}

// The peak is net of what the callback frees: giving back an older block of 128 and then taking
// 128 yields 0.
size_t ThreadPeakDuring(const std::function<void()>& run) {
    g_threadHeld = g_threadPeak = 0;
    g_watched = GetCurrentThreadId();
    run();
    g_watched = 0;
    return static_cast<size_t>(std::max<int64_t>(0, g_threadPeak));
}

}  // namespace testsupport
