#include "scripting/LuaWatch.h"

#include <windows.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/Text.h"
#include "base/Translate.h"
#include "scripting/LuaBudget.h"
#include "scripting/LuaPatterns.h"
#include "scripting/QueueWatch.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

// The hook runs every this many instructions; the queue is looked at every kPeekEveryMs at most, so a
// run shorter than that never touches it.
constexpr int kHookEvery = 10000;
constexpr uint64_t kPeekEveryMs = 50;
// A run this long says in the status bar how to stop it.
constexpr uint64_t kHintAfterMs = 1000;

struct Watch {
    int depth = 0;
    uint64_t started = 0;   // of the outermost run
    uint64_t deadline = 0;  // of the innermost run (never later than an outer one's)
    uint64_t limitMs = 0;   // the limit that deadline comes from
    uint64_t lastPeek = 0;
    LuaStop stop = LuaStop::None;
    LuaStop lastStop = LuaStop::None;
    bool hinted = false;
    const held::Work* work = nullptr;  // the outermost run's: a stop since it began stops the script
    lua_State* mainThread = nullptr;  // of the scripts' state
};

Watch g_watch;
LuaBudget g_memory{0, kLuaMemoryLimit, false};

// The library's own functions that the guards below stand in front of. They are kept here, not as
// upvalues, where debug.getupvalue would hand them to a script.
lua_CFunction g_setmetatable = nullptr;
lua_CFunction g_debugSetmetatable = nullptr;
lua_CFunction g_xpcall = nullptr;
lua_CFunction g_tableMove = nullptr;
lua_CFunction g_resume = nullptr;

// table.move runs its whole range inside the library, without an instruction of the script: a long
// range is moved in slices of this many elements, with a look at the watch between them.
constexpr lua_Integer kMoveSlice = 1 << 16;

std::wstring HintText() { return Tr(L"A script is running. Esc stops it."); }

void Check() {
    const uint64_t now = WorkClock();
    if (now >= g_watch.deadline) {
        g_watch.stop = LuaStop::TimeUp;
        return;
    }
    if (now - g_watch.lastPeek < kPeekEveryMs) return;
    g_watch.lastPeek = now;
    // Shown before the look, which answers screen readers: what they read is the hint.
    if (!g_watch.hinted && now - g_watch.started >= kHintAfterMs) {
        g_watch.hinted = true;
        ShowWorkNotice(host::Latest(), HintText());
    }
    switch (LookAtQueue()) {
        case QueueStop::Esc: g_watch.stop = LuaStop::Esc; break;
        case QueueStop::Closing: g_watch.stop = LuaStop::Closing; break;
        case QueueStop::None:
            // An Esc or a close that other work started by the script took (a macro it played) stops the
            // script too.
            if (g_watch.work && g_watch.work->StopAsked())
                g_watch.stop = g_watch.work->CloseAsked() ? LuaStop::Closing : LuaStop::Esc;
            break;
    }
}

bool Stopping() { return g_watch.depth > 0 && g_watch.stop != LuaStop::None; }

std::string StopText(LuaStop stop) {
    switch (stop) {
        case LuaStop::TimeUp:
            return ToUtf8(Format(L"the script ran for more than {0} seconds and was stopped",
                                 std::to_wstring(g_watch.limitMs / 1000)));
        case LuaStop::Esc: return ToUtf8(Tr(L"the script was stopped with Esc"));
        case LuaStop::Closing: return ToUtf8(Tr(L"the script was stopped because a window is closing"));
        case LuaStop::None: break;
    }
    return {};
}

void WatchHook(lua_State* L, lua_Debug*);

// From now on every instruction of the thread fails, so a pcall in the script cannot swallow the stop.
void FailEveryInstruction(lua_State* L) { lua_sethook(L, WatchHook, LUA_MASKCOUNT, 1); }

// Raises the stop in the thread, named where the function at the level stands. The main thread fails
// from now on too: a stop in a coroutine ends the resume that ran it there.
int RaiseStop(lua_State* L, int level) {
    FailEveryInstruction(L);
    if (g_watch.mainThread && g_watch.mainThread != L) FailEveryInstruction(g_watch.mainThread);
    luaL_where(L, level);
    const std::string text = StopText(g_watch.stop);
    lua_pushlstring(L, text.data(), text.size());
    lua_concat(L, 2);
    return lua_error(L);
}

void WatchHook(lua_State* L, lua_Debug*) {
    if (g_watch.depth > 0 && g_watch.stop == LuaStop::None) Check();
    if (!Stopping()) {
        // A thread that was stopped or hurried once goes back to the usual pace.
        if (lua_gethookcount(L) != kHookEvery) lua_sethook(L, WatchHook, LUA_MASKCOUNT, kHookEvery);
        return;
    }
    // Level 0 from a hook is the running function (luaL_error would name its caller).
    RaiseStop(L, 0);
}

// Called by the allocator now and then: when the time is up or the queue is due for a look, the main
// thread's next instruction runs the hook (a coroutine's comes at its own count). Nothing here may
// allocate from the state or raise an error.
void MemoryWatch() {
    if (g_watch.depth == 0 || g_watch.stop != LuaStop::None || !g_watch.mainThread) return;
    const uint64_t now = WorkClock();
    if (now >= g_watch.deadline)
        g_watch.stop = LuaStop::TimeUp;
    else if (now - g_watch.lastPeek < kPeekEveryMs)
        return;
    lua_sethook(g_watch.mainThread, WatchHook, LUA_MASKCOUNT, 1);
}

int RefuseSetHook(lua_State* L) {
    return luaL_error(L, "debug.sethook is not available: Orvane watches running scripts with its own hook");
}

// Lua runs a __gc metamethod with the hooks off, so one that never ended could not be stopped:
// setmetatable and debug.setmetatable refuse a metatable that has one.
int RefuseFinalizer(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer) return luaL_error(L, "__gc metamethods are not available to scripts");
    }
    return 0;
}

int SetMetatableWithoutGc(lua_State* L) {
    RefuseFinalizer(L);
    return g_setmetatable(L);
}

int DebugSetMetatableWithoutGc(lua_State* L) {
    RefuseFinalizer(L);
    return g_debugSetmetatable(L);
}

// The message handler a script gives xpcall (upvalue 1), called through this guard. Lua calls a message
// handler with the hooks off when the error came from the hook, so once a run is stopped the error goes
// on as it is and no handler of the script runs.
int GuardedMessageHandler(lua_State* L) {
    if (Stopping()) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall as the library has it, with the script's handler behind the guard.
int XpcallGuarded(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, GuardedMessageHandler, 1);
    lua_replace(L, 2);
    return g_xpcall(L);
}

// coroutine.resume as the library has it; when the coroutine was stopped, the thread that resumed it
// fails from its next instruction on.
int ResumeWatched(lua_State* L) {
    const int results = g_resume(L);
    if (Stopping()) FailEveryInstruction(L);
    return results;
}

// table.move as the library has it, a slice at a time: ascending, or descending when the destination
// overlaps the source from above, as the library itself moves them.
int MoveInSlices(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    const lua_Integer to = luaL_checkinteger(L, 4);
    if (last < first) return g_tableMove(L);
    luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
    const lua_Integer count = last - first + 1;
    if (count <= kMoveSlice) return g_tableMove(L);
    luaL_argcheck(L, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
    lua_settop(L, 5);
    const int destination = lua_isnil(L, 5) ? 1 : 5;
    const bool descending = to <= last && to > first && (destination == 1 || lua_compare(L, 1, destination, LUA_OPEQ));
    for (lua_Integer done = 0; done < count; done += kMoveSlice) {
        const lua_Integer length = count - done < kMoveSlice ? count - done : kMoveSlice;
        const lua_Integer offset = descending ? count - done - length : done;
        lua_pushinteger(L, first + offset);
        lua_replace(L, 2);
        lua_pushinteger(L, first + offset + length - 1);
        lua_replace(L, 3);
        lua_pushinteger(L, to + offset);
        lua_replace(L, 4);
        // Called as this function's own body, so that its errors name table.move.
        g_tableMove(L);
        lua_settop(L, 5);
        if (LuaWatchStopping()) return LuaRaiseStop(L);
    }
    lua_pushvalue(L, destination);
    return 1;
}

// Puts the guard in the place of the function at the key of the table on top of the stack, keeping the
// library's own in the slot.
void Guard(lua_State* L, const char* key, lua_CFunction guard, lua_CFunction& original) {
    lua_getfield(L, -1, key);
    const lua_CFunction found = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!found) return;
    if (found != guard) original = found;
    lua_pushcfunction(L, guard);
    lua_setfield(L, -2, key);
}

}  // namespace

void LuaWatchState(lua_State* L) {
    g_watch.mainThread = L;
    g_memory.watch = MemoryWatch;
    lua_sethook(L, WatchHook, LUA_MASKCOUNT, kHookEvery);
    lua_pushglobaltable(L);
    Guard(L, "setmetatable", SetMetatableWithoutGc, g_setmetatable);
    Guard(L, "xpcall", XpcallGuarded, g_xpcall);
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, RefuseSetHook);
        lua_setfield(L, -2, "sethook");
        Guard(L, "setmetatable", DebugSetMetatableWithoutGc, g_debugSetmetatable);
    }
    lua_pop(L, 1);
    if (lua_getglobal(L, "table") == LUA_TTABLE) Guard(L, "move", MoveInSlices, g_tableMove);
    lua_pop(L, 1);
    if (lua_getglobal(L, "coroutine") == LUA_TTABLE) Guard(L, "resume", ResumeWatched, g_resume);
    lua_pop(L, 1);
    OpenWatchedPatterns(L);
}

void LuaWatchClosing(lua_State* L) {
    if (g_watch.mainThread == L) g_watch.mainThread = nullptr;
}

LuaBudget& LuaMemory() { return g_memory; }

bool LuaWatchStopping() {
    if (g_watch.depth == 0) return false;
    if (g_watch.stop == LuaStop::None) Check();
    return g_watch.stop != LuaStop::None;
}

int LuaRaiseStop(lua_State* L) { return RaiseStop(L, 1); }

LuaWatchedRun::LuaWatchedRun(LuaLimit limit) {
    const uint64_t now = WorkClock();
    const uint64_t limitMs = limit == LuaLimit::Automatic ? kLuaAutomaticLimitMs : kLuaUserLimitMs;
    outerDeadline_ = g_watch.deadline;
    outerLimit_ = g_watch.limitMs;
    if (g_watch.depth == 0) {
        g_watch.started = g_watch.lastPeek = now;
        g_watch.stop = LuaStop::None;
        g_watch.hinted = false;
        g_watch.work = &work_;
        g_watch.deadline = now + limitMs;
        g_watch.limitMs = limitMs;
    } else if (now + limitMs < g_watch.deadline) {
        g_watch.deadline = now + limitMs;
        g_watch.limitMs = limitMs;
    }
    ++g_watch.depth;
    g_memory.enforced = true;
}

LuaWatchedRun::~LuaWatchedRun() {
    g_watch.lastStop = g_watch.stop;
    if (--g_watch.depth > 0) {
        // A nested run stopped for its own time: the outer one goes on until its own deadline.
        if (g_watch.stop == LuaStop::TimeUp && WorkClock() < outerDeadline_) g_watch.stop = LuaStop::None;
        g_watch.deadline = outerDeadline_;
        g_watch.limitMs = outerLimit_;
        return;
    }
    g_memory.enforced = false;
    g_watch.stop = LuaStop::None;
    g_watch.work = nullptr;
    if (g_watch.hinted) ClearWorkNotice(host::Latest(), HintText());
}

LuaStop LuaLastStop() { return g_watch.lastStop; }

void SetLuaMemoryLimitForTests(size_t bytes) { g_memory.limit = bytes ? bytes : kLuaMemoryLimit; }
