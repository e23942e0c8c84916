// The allocator of a Lua state with a memory budget: growth past the budget is refused, which Lua raises
// as a "not enough memory" error in the running code (after an emergency collection), never as a failure
// of the program. Shrinking and freeing always succeed. The expression evaluator's state and the scripts'
// state both use it.
#pragma once
#include <cstddef>

struct LuaBudget {
    size_t used = 0;      // bytes the state holds now
    size_t limit = 0;     // the most it may hold while the budget is enforced
    bool enforced = true; // off while the program itself works on the state between runs of Lua code
    size_t peak = 0;      // the most it held since the program last set this
    // Called after about every kWatchEvery bytes allocated or freed (each call counting for at least
    // kWatchLeast): where allocation and collection dominate, Lua code runs few instructions, and this is
    // how the watch on scripts still looks at its clock. It must not touch the state's allocations.
    void (*watch)() = nullptr;
    size_t sinceWatch = 0;
    static constexpr size_t kWatchEvery = size_t(1) << 20;
    static constexpr size_t kWatchLeast = 256;

    // A lua_Alloc; its user data is the LuaBudget.
    static void* Allocate(void* budget, void* block, size_t oldSize, size_t newSize);
    // Whether the state may still grow by the bytes while the budget is enforced.
    bool Allows(size_t bytes) const { return !enforced || (bytes <= limit && used <= limit - bytes); }
};
