#include "support/HeldMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front of it, in a header that keeps the block's alignment.
constexpr size_t kHeader = 16;

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};

void* Take(size_t size) {
    auto* block = static_cast<char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    const size_t held = g_held.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return block + kHeader;
}

void Give(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    g_held.fetch_sub(*reinterpret_cast<size_t*>(block), std::memory_order_relaxed);
    std::free(block);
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

HeldPeak::HeldPeak() : start_(HeldBytes()) { g_peak.store(start_, std::memory_order_relaxed); }

size_t HeldPeak::Peak() const {
    const size_t peak = g_peak.load(std::memory_order_relaxed);
    return peak > start_ ? peak - start_ : 0;
}

size_t HeldPeak::Now() const {
    const size_t held = HeldBytes();
    return held > start_ ? held - start_ : 0;
}

}  // namespace testsupport
