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

    // A lua_Alloc; its user data is the LuaBudget.
    static void* Allocate(void* budget, void* block, size_t oldSize, size_t newSize);
};
