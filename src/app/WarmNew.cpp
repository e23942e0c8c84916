// The program's operator new: an allocation of many MiB takes a block made ready for it off the window's
// thread when there is one (see base/WarmMemory.h), any other comes from the heap as the standard one
// does. Linked into the program and the benchmarks only: a test program may count the heap's blocks with
// an operator new of its own. The standard operator delete frees both kinds.
#include <cstdlib>
#include <new>

#include "base/WarmMemory.h"

namespace {

// Before main: the editing control may grow its buffers from the first document on.
[[maybe_unused]] const bool g_takes = (warm::SetAllocatorTakesWarmBlocks(true), true);

}  // namespace

void* operator new(std::size_t size) {
    if (size >= warm::kWarmFrom)
        if (void* block = warm::TakeWarmBlock(size)) return block;
    for (;;) {
        if (void* block = std::malloc(size ? size : 1)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
