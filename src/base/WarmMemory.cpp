#include "base/WarmMemory.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/AnswerOutside.h"

namespace warm {

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kMostBlocks = 4;
// How often the window's thread looks at its queue while a worker makes blocks ready.
constexpr DWORD kLookMs = 50;
// How often the touching looks whether it is to stop.
constexpr size_t kStopLookBytes = size_t{1} << 20;
// A block is touched by up to this many threads at once, each a share of at least kShareBytes: the
// system gives pages to several threads at once about as fast as to one each.
constexpr unsigned kMostTouchers = 4;
constexpr size_t kShareBytes = size_t{8} << 20;

// Writes once in every page of [from, to) of block; false when stop was set meanwhile.
bool Touch(char* block, size_t from, size_t to, const std::atomic<bool>* stop) {
    auto* bytesOf = static_cast<volatile char*>(block);
    for (size_t at = from; at < to; at += kPage) {
        bytesOf[at] = 0;
        if (stop && (at - from) % kStopLookBytes == 0 && stop->load(std::memory_order_relaxed)) return false;
    }
    return true;
}

// The same, shared among a few threads for a large block.
bool TouchAll(char* block, size_t bytes, const std::atomic<bool>* stop) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned shares = static_cast<unsigned>(std::min<size_t>({kMostTouchers, cores, bytes / kShareBytes + 1}));
    const size_t share = (bytes / shares + kPage - 1) / kPage * kPage;
    std::vector<std::thread> helpers;
    std::atomic<bool> stopped{false};
    for (unsigned i = 1; i < shares; ++i) {
        try {
            helpers.emplace_back([&, i] {
                if (!Touch(block, i * share, std::min(bytes, (i + 1) * share), stop)) stopped = true;
            });
        } catch (const std::system_error&) {
            // Without another thread, this one touches that share too.
            if (!Touch(block, i * share, std::min(bytes, (i + 1) * share), stop)) stopped = true;
        }
    }
    if (!Touch(block, 0, std::min(bytes, share), stop)) stopped = true;
    for (std::thread& helper : helpers) helper.join();
    return !stopped;
}

std::mutex g_lock;
std::vector<std::pair<void*, size_t>> g_ready;  // under g_lock
std::atomic<size_t> g_readyCount{0};              // g_ready.size(), read without the lock
std::atomic<bool> g_allocatorTakes{false};

}  // namespace

bool WarmBlocks(size_t bytes, int count, const std::atomic<bool>* stop) {
    std::vector<std::pair<void*, size_t>> made;
    auto giveUp = [&] {
        for (auto& [p, n] : made) std::free(p);
        return false;
    };
    for (int i = 0; i < count; ++i) {
        void* block = std::malloc(bytes);
        if (!block) return giveUp();
        made.emplace_back(block, bytes);
        // One write a page is what makes the system give the page; the rest of it comes with it.
        if (!TouchAll(static_cast<char*>(block), bytes, stop)) return giveUp();
    }
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& block : made) {
        if (g_ready.size() >= kMostBlocks) {
            std::free(block.first);
            continue;
        }
        g_ready.push_back(block);
    }
    g_readyCount.store(g_ready.size(), std::memory_order_release);
    return true;
}

bool WarmBlocksAnswering(std::initializer_list<Blocks> blocks, const std::function<bool()>& between,
                         bool* stopped) {
    if (stopped) *stopped = false;
    if (!AllocatorTakesWarmBlocks()) return false;
    for (const Blocks& b : blocks)
        if (b.bytes < kWarmFrom) return false;
    struct Job {
        std::vector<Blocks> blocks;
        std::atomic<bool> stop{false};
        bool warmed = true;
    } job{std::vector<Blocks>(blocks)};
    auto run = [](void* p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        for (const Blocks& b : j->blocks) j->warmed = j->warmed && WarmBlocks(b.bytes, b.count, &j->stop);
        return 0;
    };
    HANDLE worker = CreateThread(nullptr, 0, run, &job, 0, nullptr);
    if (!worker) return false;
    if (!between) {
        AnswerOutsideUntil(worker);
    } else {
        while (MsgWaitForMultipleObjects(1, &worker, FALSE, kLookMs, QS_SENDMESSAGE | QS_INPUT) != WAIT_OBJECT_0)
            if (!job.stop && !between()) job.stop = true;
    }
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    if (!job.warmed) DropWarmBlocks();
    if (stopped) *stopped = job.stop;
    return job.warmed;
}

void* TakeWarmBlock(size_t bytes) noexcept {
    if (g_readyCount.load(std::memory_order_acquire) == 0) return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    for (size_t i = 0; i < g_ready.size(); ++i) {
        if (g_ready[i].second != bytes) continue;
        void* block = g_ready[i].first;
        g_ready.erase(g_ready.begin() + static_cast<std::ptrdiff_t>(i));
        g_readyCount.store(g_ready.size(), std::memory_order_release);
        return block;
    }
    return nullptr;
}

void DropWarmBlocks() noexcept {
    std::vector<std::pair<void*, size_t>> ready;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ready.swap(g_ready);
        g_readyCount.store(0, std::memory_order_release);
    }
    for (auto& [block, n] : ready) std::free(block);
}

const char* LetGoOfPages(const char* begin, size_t length) noexcept {
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~uintptr_t{kPage - 1};
    const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + length) & ~uintptr_t{kPage - 1};
    if (to <= from) return begin;
    void* pages = reinterpret_cast<void*>(from);
    // Reset: the system may drop the pages without writing them anywhere; unlocking pages that were never
    // locked takes them out of the working set now.
    if (VirtualAlloc(pages, to - from, MEM_RESET, PAGE_READWRITE)) VirtualUnlock(pages, to - from);
    return reinterpret_cast<const char*>(to);
}

bool AllocatorTakesWarmBlocks() noexcept { return g_allocatorTakes.load(std::memory_order_relaxed); }

void SetAllocatorTakesWarmBlocks(bool takes) noexcept { g_allocatorTakes.store(takes, std::memory_order_relaxed); }

}  // namespace warm
