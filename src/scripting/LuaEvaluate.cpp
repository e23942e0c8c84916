#include "scripting/LuaEvaluate.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/Process.h"
#include "base/RunCommand.h"
#include "scripting/LuaBudget.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// The evaluator's state, its memory budget and what its hook counts.
struct Evaluator {
    lua_State* state = nullptr;
    LuaBudget memory{0, kEvaluateMemoryLimit};
    long long instructions = 0;
    ~Evaluator() {
        if (state) lua_close(state);
    }
};

constexpr int kHookEvery = 1000;

Evaluator& TheEvaluator() {
    static Evaluator evaluator;
    return evaluator;
}

void CountInstructions(lua_State* L, lua_Debug*) {
    Evaluator& evaluator = TheEvaluator();
    evaluator.instructions += kHookEvery;
    if (evaluator.instructions <= kEvaluateInstructionLimit) return;
    // From now on every instruction fails, so a pcall in the expression cannot swallow the end.
    lua_sethook(L, CountInstructions, LUA_MASKCOUNT, 1);
    luaL_error(L, "the expression takes too long");
}

// The libraries the sandbox draws from; nothing else of the standard library is opened.
lua_State* MakeState(Evaluator& evaluator) {
    lua_State* L = lua_newstate(LuaBudget::Allocate, &evaluator.memory);
    if (!L) return nullptr;
    static const luaL_Reg kLibraries[] = {{LUA_GNAME, luaopen_base},        {LUA_MATHLIBNAME, luaopen_math},
                                          {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
                                          {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const luaL_Reg& library : kLibraries) {
        lua_pushcfunction(L, [](lua_State* s) -> int {
            const auto open = reinterpret_cast<lua_CFunction>(lua_touserdata(s, 1));
            const char* name = lua_tostring(s, 2);
            luaL_requiref(s, name, open, 1);
            return 0;
        });
        lua_pushlightuserdata(L, reinterpret_cast<void*>(library.func));
        lua_pushstring(L, library.name);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
            lua_close(L);
            return nullptr;
        }
    }
    return L;
}

// Copies a table of the globals into a new table, leaving out the named fields.
void CopyTable(lua_State* L, const char* name, std::initializer_list<const char*> without) {
    lua_newtable(L);
    lua_getglobal(L, name);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, -5);
    }
    lua_pop(L, 1);
    for (const char* field : without) {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
}

// Pushes a fresh environment for one evaluation: copies of the safe libraries (so that nothing one
// expression does to them reaches the next) and the base functions that neither load code nor reach
// outside. It has no metatable: a name it lacks is nil, never a global.
int PushSandbox(lua_State* L) {
    lua_newtable(L);
    static const char* const kBase[] = {"assert", "error",    "ipairs", "next",   "pairs",    "pcall",    "select",
                                        "tonumber", "tostring", "type",   "xpcall", "rawequal", "rawlen", "rawget",
                                        "_VERSION"};
    for (const char* name : kBase) {
        lua_getglobal(L, name);
        lua_setfield(L, -2, name);
    }
    CopyTable(L, LUA_MATHLIBNAME, {"randomseed"});
    lua_setfield(L, -2, LUA_MATHLIBNAME);
    CopyTable(L, LUA_STRLIBNAME, {"dump"});
    // Methods of strings ("x":rep(2)) come through the metatable of strings: it must lead to the
    // sandbox's copy, or ("").dump would reach the whole library.
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) {
        lua_pushvalue(L, -3);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_setfield(L, -2, LUA_STRLIBNAME);
    CopyTable(L, LUA_TABLIBNAME, {});
    lua_setfield(L, -2, LUA_TABLIBNAME);
    CopyTable(L, LUA_UTF8LIBNAME, {});
    lua_setfield(L, -2, LUA_UTF8LIBNAME);
    return 1;
}

// As "%.15g" writes it, with the same two-digit exponent whatever the C runtime.
std::string FloatText(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, written.ptr);
}

// The value's text: an integer in all its digits, a float with 15 significant digits, a string that reads
// as a number as that number's float, anything else as tostring shows it.
std::string TextOf(lua_State* L, int index) {
    if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
    if (lua_type(L, index) == LUA_TNUMBER) return FloatText(lua_tonumber(L, index));
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        // lua_stringtonumber pushes the number when the whole string reads as one
        if (std::strlen(text) == length && lua_stringtonumber(L, text) != 0) {
            const double value = lua_tonumber(L, -1);
            lua_pop(L, 1);
            return FloatText(value);
        }
    }
    size_t length = 0;
    const char* text = luaL_tolstring(L, index, &length);
    std::string out(text ? text : "", text ? length : 0);
    lua_pop(L, 1);
    return out;
}

// Runs on the protected stack: the expression is at index 1; leaves its first value on top.
int EvaluateProtected(lua_State* L) {
    size_t length = 0;
    const char* expression = lua_tolstring(L, 1, &length);
    std::string chunk = "return ";
    chunk.append(expression, length);
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=expression", "t") != LUA_OK) return lua_error(L);
    PushSandbox(L);
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    lua_call(L, 0, 1);
    lua_pushstring(L, TextOf(L, -1).c_str());
    return 1;
}

}  // namespace

bool LuaEvaluate(std::string_view expression, std::string& result, std::string& error) {
    result.clear();
    error.clear();
    Evaluator& evaluator = TheEvaluator();
    if (!evaluator.state) evaluator.state = MakeState(evaluator);
    lua_State* L = evaluator.state;
    if (!L) return false;
    lua_settop(L, 0);
    evaluator.instructions = 0;
    lua_sethook(L, CountInstructions, LUA_MASKCOUNT, kHookEvery);
    lua_pushcfunction(L, EvaluateProtected);
    lua_pushlstring(L, expression.data(), expression.size());
    const int status = lua_pcall(L, 1, 1, 0);
    lua_sethook(L, nullptr, 0, 0);
    bool ok = status == LUA_OK;
    if (ok) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result.assign(text ? text : "", text ? length : 0);
    } else if (status == LUA_ERRMEM) {
        error = "not enough memory";
    } else {
        const char* text = lua_tostring(L, -1);
        error = text ? text : "an error without a message";
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT);
    return ok;
}

// ---- Evaluating in a child process ----

EvaluateLimits evaluateLimits;

namespace {

// What the child writes: this byte once it runs, then kAnswered or kRefused and the text.
constexpr char kStarted = 'S';
constexpr char kAnswered = '1';
constexpr char kRefused = '0';

std::wstring OwnProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20)), &written,
                       nullptr) ||
            written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The child's answer, gathered on the process's threads.
struct Answer {
    std::mutex mutex;
    std::string bytes;
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Answer() {
        if (started) CloseHandle(started);
        if (ended) CloseHandle(ended);
    }
};

}  // namespace

int EvaluateChildMain() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!WriteAll(out, std::string_view(&kStarted, 1))) return 1;
    std::string expression;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        expression.append(buffer, got);
    }
    std::string result, error;
    const bool ok = LuaEvaluate(expression, result, error);
    return WriteAll(out, std::string(1, ok ? kAnswered : kRefused) + (ok ? result : error)) ? 0 : 1;
}

EvaluateOutcome EvaluateInChild(std::string_view expression, std::string& result, std::string& error) {
    return EvaluateInChild(expression, result, error, evaluateLimits);
}

EvaluateOutcome EvaluateInChild(std::string_view expression, std::string& result, std::string& error,
                                const EvaluateLimits& limits) {
    result.clear();
    error.clear();
    auto answer = std::make_shared<Answer>();
    const std::wstring program = OwnProgram();
    if (program.empty() || !answer->started || !answer->ended) {
        error = "the evaluator could not be started";
        return EvaluateOutcome::Failed;
    }
    proc::Spec spec;
    spec.commandLine = proc::QuoteArg(program) + L" " + kEvaluateSwitch;
    spec.separateErrors = true;
    proc::Handlers handlers;
    handlers.output = [answer](std::string_view bytes) {
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->bytes.append(bytes);
        SetEvent(answer->started);
    };
    handlers.exit = [answer](uint32_t) { SetEvent(answer->ended); };
    proc::Process child;
    if (child.Start(spec, std::move(handlers)) != 0) {
        error = "the evaluator could not be started";
        return EvaluateOutcome::Failed;
    }
    child.Write(std::string(expression));
    child.CloseInput();
    // The time limit counts from the child's start, which a busy system may delay.
    const HANDLE either[2] = {answer->started, answer->ended};
    const bool started = WaitForMultipleObjects(2, either, FALSE, limits.startMs) != WAIT_TIMEOUT;
    if (!started || WaitForSingleObject(answer->ended, limits.runMs) == WAIT_TIMEOUT) {
        // Ending the job ends every process of it: nothing of the expression runs on.
        child.Kill();
        child.Wait();
        return EvaluateOutcome::GaveUp;
    }
    child.Wait();
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(answer->mutex);
        bytes = answer->bytes;
    }
    if (bytes.size() >= 2 && bytes[0] == kStarted && (bytes[1] == kAnswered || bytes[1] == kRefused)) {
        (bytes[1] == kAnswered ? result : error) = bytes.substr(2);
        return bytes[1] == kAnswered ? EvaluateOutcome::Done : EvaluateOutcome::Failed;
    }
    error = "the evaluator ended without an answer";
    return EvaluateOutcome::Failed;
}
