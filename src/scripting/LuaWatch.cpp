#include "scripting/LuaWatch.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/Text.h"
#include "base/Translate.h"
#include "scripting/LuaBudget.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

// The hook runs every this many instructions; the queue is looked at every kPeekEveryMs at most, so a
// run shorter than that never touches it.
constexpr int kHookEvery = 10000;
constexpr uint64_t kPeekEveryMs = 50;
// A run this long says in the status bar how to stop it.
constexpr uint64_t kHintAfterMs = 1000;
// Keys typed while a run goes on, posted again afterwards; past this many they are dropped.
constexpr size_t kHeldKeysMax = 256;
// The queue is looked at for input and posted messages only: messages sent from other threads wait for
// the run to end where the system allows it, rather than reaching the windows in the middle of it.
constexpr UINT kQueued = PM_QS_INPUT | PM_QS_POSTMESSAGE;

struct Watch {
    int depth = 0;
    uint64_t started = 0;   // of the outermost run
    uint64_t deadline = 0;  // of the innermost run (never later than an outer one's)
    uint64_t limitMs = 0;   // the limit that deadline comes from
    uint64_t lastPeek = 0;
    LuaStop stop = LuaStop::None;
    LuaStop lastStop = LuaStop::None;
    bool hinted = false;
    std::vector<MSG> heldKeys;
};

Watch g_watch;
LuaBudget g_memory{0, kLuaMemoryLimit, false};
uint64_t (*g_clock)() = nullptr;

uint64_t Now() { return g_clock ? g_clock() : GetTickCount64(); }

std::wstring HintText() { return Tr(L"A script is running. Esc stops it."); }

// A window of the program is asked to close: by a message to it or its close button (Alt+F4 is seen
// among the keys), or the program is asked to quit. The message stays in the queue and does its work
// once the run has ended.
bool CloseWaiting() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE | kQueued)) return true;
    for (Frame* frame : TheApp.frames) {
        const HWND window = frame ? frame->hwnd : nullptr;
        if (!window) continue;
        if (PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | kQueued) && msg.hwnd == window) return true;
        if (PeekMessageW(&msg, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE | kQueued) && msg.hwnd == window &&
            (msg.wParam & 0xFFF0) == SC_CLOSE)
            return true;
        if (PeekMessageW(&msg, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE | kQueued) &&
            msg.hwnd == window && msg.wParam == HTCLOSE)
            return true;
    }
    return false;
}

// Takes the keys waiting in the queue: Esc stops the run, Alt+F4 closes a window once it ended; every
// other key is kept, in its order, to be posted again.
LuaStop TakeKeys() {
    LuaStop stop = LuaStop::None;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | kQueued)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && stop == LuaStop::None) {
            stop = LuaStop::Esc;
            continue;
        }
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && stop == LuaStop::None) stop = LuaStop::Closing;
        if (g_watch.heldKeys.size() < kHeldKeysMax) g_watch.heldKeys.push_back(msg);
    }
    return stop;
}

void PostHeldKeys() {
    for (const MSG& msg : g_watch.heldKeys) {
        if (msg.hwnd)
            PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        else
            PostThreadMessageW(GetCurrentThreadId(), msg.message, msg.wParam, msg.lParam);
    }
    g_watch.heldKeys.clear();
}

// The hint in the latest window's status bar, painted at once: the window paints nothing else meanwhile.
void ShowHint(bool show) {
    Frame* frame = TheApp.LatestFrame();
    if (!frame) return;
    if (show) {
        frame->Notify(HintText(), 600000);
        if (frame->statusBar.hwnd) UpdateWindow(frame->statusBar.hwnd);
    } else if (frame->noticeText == HintText()) {
        frame->Notify(L"", 0);
    }
}

void Check() {
    const uint64_t now = Now();
    if (now >= g_watch.deadline) {
        g_watch.stop = LuaStop::TimeUp;
        return;
    }
    if (now - g_watch.lastPeek < kPeekEveryMs) return;
    g_watch.lastPeek = now;
    g_watch.stop = CloseWaiting() ? LuaStop::Closing : TakeKeys();
    if (g_watch.stop == LuaStop::None && !g_watch.hinted && now - g_watch.started >= kHintAfterMs) {
        g_watch.hinted = true;
        ShowHint(true);
    }
}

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

void WatchHook(lua_State* L, lua_Debug*) {
    if (g_watch.depth > 0 && g_watch.stop == LuaStop::None) Check();
    if (g_watch.depth == 0 || g_watch.stop == LuaStop::None) {
        // A thread that was stopped once goes back to the usual pace.
        if (lua_gethookcount(L) != kHookEvery) lua_sethook(L, WatchHook, LUA_MASKCOUNT, kHookEvery);
        return;
    }
    // From now on every instruction fails, so a pcall in the script cannot swallow the stop.
    lua_sethook(L, WatchHook, LUA_MASKCOUNT, 1);
    // Named where the running function stands (luaL_error would name its caller from a hook).
    luaL_where(L, 0);
    const std::string text = StopText(g_watch.stop);
    lua_pushlstring(L, text.data(), text.size());
    lua_concat(L, 2);
    lua_error(L);
}

int RefuseSetHook(lua_State* L) {
    return luaL_error(L, "debug.sethook is not available: Orvane watches running scripts with its own hook");
}

// setmetatable and debug.setmetatable (upvalue 1) without finalizers: Lua runs a __gc metamethod with the
// hooks off, so one that never ended could not be stopped.
int SetMetatableWithoutGc(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer) return luaL_error(L, "__gc metamethods are not available to scripts");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the function at the key of the table on top of the stack by SetMetatableWithoutGc over it.
void GuardSetMetatable(lua_State* L, const char* key) {
    if (lua_getfield(L, -1, key) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, SetMetatableWithoutGc, 1);
    lua_setfield(L, -2, key);
}

}  // namespace

void LuaWatchState(lua_State* L) {
    lua_sethook(L, WatchHook, LUA_MASKCOUNT, kHookEvery);
    lua_pushglobaltable(L);
    GuardSetMetatable(L, "setmetatable");
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, RefuseSetHook);
        lua_setfield(L, -2, "sethook");
        GuardSetMetatable(L, "setmetatable");
    }
    lua_pop(L, 1);
}

LuaBudget& LuaMemory() { return g_memory; }

LuaWatchedRun::LuaWatchedRun(LuaLimit limit) {
    const uint64_t now = Now();
    const uint64_t limitMs = limit == LuaLimit::Automatic ? kLuaAutomaticLimitMs : kLuaUserLimitMs;
    outerDeadline_ = g_watch.deadline;
    outerLimit_ = g_watch.limitMs;
    if (g_watch.depth == 0) {
        g_watch.started = g_watch.lastPeek = now;
        g_watch.stop = LuaStop::None;
        g_watch.hinted = false;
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
        if (g_watch.stop == LuaStop::TimeUp && Now() < outerDeadline_) g_watch.stop = LuaStop::None;
        g_watch.deadline = outerDeadline_;
        g_watch.limitMs = outerLimit_;
        return;
    }
    g_memory.enforced = false;
    g_watch.stop = LuaStop::None;
    PostHeldKeys();
    if (g_watch.hinted) ShowHint(false);
}

LuaStop LuaLastStop() { return g_watch.lastStop; }

void SetLuaClockForTests(uint64_t (*clock)()) { g_clock = clock; }

void SetLuaMemoryLimitForTests(size_t bytes) { g_memory.limit = bytes ? bytes : kLuaMemoryLimit; }
