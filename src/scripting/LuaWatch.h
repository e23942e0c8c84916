// What keeps Lua code from holding the window: every run of Lua code started from outside Lua has a time
// limit, and a count hook on the state's threads checks it, now and then also looking at the window's
// message queue (QueueWatch.h), so that Esc or closing a window stops the run; the state's memory has a
// budget whose breach is a Lua error, and its allocator looks at the clock too, so a run that mostly
// allocates is stopped as soon. A stopped run gets a Lua error on every instruction, so a pcall in the
// script cannot swallow the stop, and no code of the script runs again in that run: the message handler
// of an xpcall is passed over for the stop (Lua would run it with the hooks off), finalizers are refused,
// and the thread that resumed a stopped coroutine fails too.
// Lua's pattern functions and string.rep are the program's own (LuaPatterns.h), which count their steps
// and ask the watch, and table.move moves a long range in slices with a look between them.
// User-interface thread only.
//
// Work inside one of Lua's other C functions (a blocking os.execute, the compiler) runs between two
// instructions and escapes the hook.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/HeldInput.h"

struct LuaBudget;
struct lua_State;

// Which time limit a run has: code that runs without the user asking for it (the plug-ins' start,
// "startup.lua", event handlers), or code the user started (the console, script files, commands).
enum class LuaLimit { Automatic, User };
constexpr uint64_t kLuaAutomaticLimitMs = 5000;
constexpr uint64_t kLuaUserLimitMs = 60000;
// The most the scripts' state may hold while Lua code runs.
constexpr size_t kLuaMemoryLimit = size_t(1) << 30;

// Why a run was stopped.
enum class LuaStop { None, TimeUp, Esc, Closing };

// Sets up a new state: the hook (inherited by the coroutines it makes), a debug.sethook that refuses,
// since a script's own hook would take the place of the watch, setmetatable and debug.setmetatable that
// refuse a __gc metamethod, which Lua runs with the hooks off, an xpcall whose message handler is not
// called for a stop, a coroutine.resume that passes a stop on to the resuming thread, table.move in
// slices and the watched pattern functions.
void LuaWatchState(lua_State* L);
// The state is about to be closed.
void LuaWatchClosing(lua_State* L);
// The budget the scripts' state is made with.
LuaBudget& LuaMemory();

// Around one protected call of Lua code. A nested run keeps the earlier deadline when that comes first; a
// nested run stopped for its own time lets the outer run go on, Esc or a closing window stop them all.
// Keys the watch took from the queue while it looked for Esc are kept and carried out after the run
// (base/HeldInput.h).
class LuaWatchedRun {
public:
    explicit LuaWatchedRun(LuaLimit limit);
    ~LuaWatchedRun();
    LuaWatchedRun(const LuaWatchedRun&) = delete;
    LuaWatchedRun& operator=(const LuaWatchedRun&) = delete;

private:
    held::Work work_;  // the window's thread is busy with the script
    uint64_t outerDeadline_ = 0;
    uint64_t outerLimit_ = 0;
};
// Why the run that ended last was stopped (None when it was not).
LuaStop LuaLastStop();

// For the program's own long C functions called by scripts: asked now and then, true when the running
// code is to stop; the function then returns LuaRaiseStop, which raises the stop as the hook does
// (naming the script's line that called it) and does not return. False outside a run.
bool LuaWatchStopping();
int LuaRaiseStop(lua_State* L);

// Tests: another memory budget (0: the built-in one). The clock of the limits is WorkClock
// (QueueWatch.h).
void SetLuaMemoryLimitForTests(size_t bytes);
