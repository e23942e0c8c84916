/*
 * Serves a Lua state's requests for memory through one realloc-style function that keeps the byte
 * count, the peak and the watch's tally.
 */
#include "scripting/LuaBudget.h"

#include <algorithm>
#include <cstdlib>

void* LuaBudget::Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<LuaBudget*>(data);
    // Without a block, oldSize names the kind of object Lua makes, not a size.
    const size_t old = block ? oldSize : 0;
    if (budget->watch) {
        budget->sinceWatch += std::max(std::max(old, newSize), kWatchLeast);
        if (budget->sinceWatch >= kWatchEvery) {
            budget->sinceWatch = 0;
            budget->watch();
        }
    }
    if (newSize == 0) {
        free(block);
        budget->used -= old;
        return nullptr;
    }
    // The old size comes out first: with 100 used and a limit of 120, growing 10 to 40 gives 130
    // and is refused.
    if (budget->enforced && newSize > old && budget->used - old + newSize > budget->limit) return nullptr;
    void* moved = realloc(block, newSize);
    if (moved) {
        budget->used = budget->used - old + newSize;
        budget->peak = std::max(budget->peak, budget->used);
    }
    return moved;
}
