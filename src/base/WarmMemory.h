// Blocks of many MiB made ready off the window's thread for an allocation that thread is about to make.
// The first touch of fresh memory costs the thread that makes it (the system finds and clears a page at
// each first touch; on some machines about 4 ms a MiB): an editing control that grows its buffers to
// hold a text of 60 MiB would hold the window for half a second. WarmBlocks takes the blocks from the
// heap and touches every page on the calling worker; the program's operator new (src/app/WarmNew.cpp)
// hands a made-ready block out for an allocation of its size, which then costs the taking thread only the
// copy. The blocks are ordinary heap blocks, freed by the ordinary operator delete.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>

namespace warm {

// Allocations from this size on ask for a made-ready block first.
constexpr size_t kWarmFrom = size_t{8} << 20;

// Takes count blocks of bytes each from the heap and touches every page of them (on a worker: it takes
// as long as the first touch of that much memory). False, with none kept, when the memory is not there,
// or when stop (looked at between the MiB) was set meanwhile.
bool WarmBlocks(size_t bytes, int count, const std::atomic<bool>* stop = nullptr);

// One size of block, and how many of it.
struct Blocks {
    size_t bytes;
    int count;
};
// WarmBlocks of each size on a worker, for allocations the calling window's thread is about to make (the
// blocks are dropped with DropWarmBlocks after them), that thread answering meanwhile what other threads
// and programs ask (base/AnswerOutside.h) and, when between is given, calling it at each look at its
// queue, every 50 ms: false stops the worker and sets *stopped. True when the blocks are ready; nothing is
// made ready when the program's operator new takes no such blocks, a block is smaller than kWarmFrom, or
// the memory or the worker is not there.
bool WarmBlocksAnswering(std::initializer_list<Blocks> blocks, const std::function<bool()>& between = {},
                         bool* stopped = nullptr);

// A made-ready block of exactly bytes, taken off the list; null when none is there.
void* TakeWarmBlock(size_t bytes) noexcept;

// Frees the made-ready blocks nobody took.
void DropWarmBlocks() noexcept;

// Gives the whole pages inside [begin, begin + length) back to the system, their content no longer needed:
// they leave the process's memory and read as anything (under Wine as zeros) until written again. For a
// large block still owned but no longer read, ahead of its end. Returns where what it let go ends (a
// page's start, or begin when there was no whole page): where the next call for the rest can begin.
const char* LetGoOfPages(const char* begin, size_t length) noexcept;

// Whether the program's operator new takes made-ready blocks (set by src/app/WarmNew.cpp; a program
// without it, such as a test program, gains nothing from making blocks ready).
bool AllocatorTakesWarmBlocks() noexcept;
void SetAllocatorTakesWarmBlocks(bool takes) noexcept;

}  // namespace warm
