// Lua code that never ends or fills the memory, run in every way the program runs it: each run stops by
// its limit on the test's clock, or at once on Esc or a window asked to close, and the state goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ScriptTest.h"
#include "scripting/LuaBudget.h"
#include "scripting/LuaWatch.h"
#include "scripting/Scripting.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Eval;
using scripttest::RunLua;
using scripttest::ScriptTest;

// Every look at the clock moves it on by a step: a run that never ends reaches its limit after a
// bounded number of hook calls, however fast or slow the machine.
constexpr uint64_t kStep = 40;
uint64_t g_now = 0;
uint64_t StepClock() { return g_now += kStep; }

constexpr char kLoop[] = "while true do end";

class LuaWatchTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_now = 1000000;
        SetLuaClockForTests(StepClock);
    }
    void TearDown() override {
        SetLuaClockForTests(nullptr);
        SetLuaMemoryLimitForTests(0);
        ScriptTest::TearDown();
    }

    // Runs the code as a console line of the window: what the console got, and the test time it took.
    std::string Line(Frame* frame, const std::string& line, uint64_t* took = nullptr) {
        const uint64_t start = g_now;
        const std::string added = RunLine(frame, line);
        if (took) *took = g_now - start;
        return added;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// A run that never ends stops at its limit, whatever way it runs and whatever it does to stay alive, and
// the same state runs the next code; an event handler stopped inside a script lets the script go on.
TEST_F(LuaWatchTest, EveryWayOfRunningStopsAtItsLimit) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    testsupport::TempDir temp;
    const std::wstring file = temp / L"watched.txt";
    WriteWholeFile(file, "text");
    const std::wstring script = JoinPath(ScriptsPath(), L"Endless.lua");
    WriteWholeFile(script, kLoop);
    struct Removed {
        std::wstring path;
        ~Removed() { DeleteFileW(path.c_str()); }
    } removed{script};
    const std::string userStop = "the script ran for more than 60 seconds and was stopped";
    const std::string automaticStop = "the script ran for more than 5 seconds and was stopped";

    struct Case {
        const char* name;
        std::function<void()> run;
        uint64_t limit;
        const std::string& message;
    } cases[] = {
        {"a console line", [&] { Line(frame, kLoop); }, kLuaUserLimitMs, userStop},
        {"a pcall that swallows errors",
         [&] { Line(frame, "while true do pcall(function() while true do end end) end"); }, kLuaUserLimitMs, userStop},
        {"a coroutine", [&] { Line(frame, "coroutine.wrap(function() while true do end end)()"); }, kLuaUserLimitMs,
         userStop},
        {"the script's own hook taken away first", [&] { Line(frame, "pcall(debug.sethook) while true do end"); },
         kLuaUserLimitMs, userStop},
        {"a script file",
         [&] {
             const std::vector<std::wstring> items = ScriptMenuItems();
             const auto at = std::find(items.begin(), items.end(), L"Endless");
             ASSERT_NE(at, items.end());
             RunScript(frame, static_cast<int>(at - items.begin()));
         },
         kLuaUserLimitMs, userStop},
        {"an event handler",
         [&] {
             ASSERT_TRUE(RunLua("orvane.on('open', function() while true do end end)"));
             frame->OpenPaths({file}, true);
         },
         kLuaAutomaticLimitMs, automaticStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaShutdown();
        ASSERT_TRUE(LuaState());
        const size_t before = ConsoleText(frame).size();
        const uint64_t start = g_now;
        c.run();
        const uint64_t took = g_now - start;
        EXPECT_GE(took, c.limit);
        EXPECT_LE(took, c.limit + 4 * kStep);
        EXPECT_TRUE(Has(ConsoleText(frame).substr(before), c.message)) << ConsoleText(frame).substr(before);
        EXPECT_EQ(LuaLastStop(), LuaStop::TimeUp);
        EXPECT_EQ(lua_gettop(ExistingLuaState()), 0);
        // The state goes on at its usual pace.
        ASSERT_TRUE(RunLua("after = 0 for i = 1, 100000 do after = after + 1 end"));
        EXPECT_EQ(Eval("after"), "100000");
        EXPECT_EQ(LuaLastStop(), LuaStop::None);
        if (Document* doc = TheApp.FindDoc(file)) frame->CloseTab(0, frame->TabIndexOf(0, doc), false);
    }

    // A long run that ends by itself leaves no word of how to stop it behind.
    frame->Notify(L"", 0);
    ASSERT_TRUE(RunLua("for i = 1, 2e6 do end"));
    EXPECT_EQ(LuaLastStop(), LuaStop::None);
    EXPECT_EQ(frame->noticeText, L"");

    // A handler stopped for its own time inside a script the user ran: the script goes on after it.
    LuaShutdown();
    ASSERT_TRUE(RunLua("orvane.on('open', function() while true do end end)"));
    uint64_t took = 0;
    const std::string added = Line(frame, "orvane.open([[" + ToUtf8(file) + "]]) went = 'on'", &took);
    EXPECT_TRUE(Has(added, automaticStop)) << added;
    EXPECT_EQ(Eval("went"), "on");
    EXPECT_LE(took, kLuaAutomaticLimitMs + 4 * kStep);
}

// A finalizer runs with the hooks off, so scripts cannot make one; metatables without one work as ever.
TEST_F(LuaWatchTest, ScriptsMakeNoFinalizers) {
    ASSERT_TRUE(LuaState());
    struct Case {
        const char* code;
        const char* result;  // what the chunk returns, as tostring shows it
    } cases[] = {
        {"return select(2, pcall(setmetatable, {}, {__gc = function() while true do end end}))",
         "__gc metamethods are not available to scripts"},
        {"return select(2, pcall(debug.setmetatable, {}, {__gc = function() while true do end end}))",
         "__gc metamethods are not available to scripts"},
        {"local t = setmetatable({}, {__index = function(_, k) return k .. '!' end}) return t.hi", "hi!"},
        {"local t = {} return setmetatable(t, nil) == t", "true"},
        {"return debug.setmetatable(10, nil)", "10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval("(function() " + std::string(c.code) + " end)()"), c.result) << c.code;
    }
    ASSERT_TRUE(RunLua("collectgarbage() collectgarbage()"));
    LuaShutdown();
}

// Esc, a window's close message, its close command and Alt+F4 stop a run at the next look at the queue; a
// close stays in the queue and closes the window once the run has ended, and the other keys typed
// meanwhile are posted again in their order.
TEST_F(LuaWatchTest, EscAndClosingAWindowStopARun) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LuaStop stop;
        bool closes;
    } cases[] = {
        {"Esc", WM_KEYDOWN, VK_ESCAPE, LuaStop::Esc, false},
        {"a close message", WM_CLOSE, 0, LuaStop::Closing, true},
        {"the close command", WM_SYSCOMMAND, SC_CLOSE, LuaStop::Closing, true},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, LuaStop::Closing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = ExpertWindow();
        ASSERT_NE(frame, nullptr);
        testsupport::Pump();
        HWND editor = frame->panes[0].view.hwnd;
        // Keys typed before and after, which go on to the editor afterwards in their order.
        PostMessageW(editor, WM_KEYDOWN, 'A', 0);
        PostMessageW(c.message == WM_KEYDOWN ? editor : frame->hwnd, c.message, c.wParam,
                     c.message == WM_SYSKEYDOWN ? KF_ALTDOWN << 16 : 0);
        PostMessageW(editor, WM_KEYDOWN, 'B', 0);
        uint64_t took = 0;
        const std::string added = Line(frame, kLoop, &took);
        EXPECT_EQ(LuaLastStop(), c.stop);
        EXPECT_TRUE(Has(added, c.stop == LuaStop::Esc ? "the script was stopped with Esc"
                                                      : "the script was stopped because a window is closing"))
            << added;
        EXPECT_LT(took, 1000u);
        MSG msg{};
        for (const WPARAM typed : {'A', 'B'}) {
            ASSERT_TRUE(PeekMessageW(&msg, editor, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
            EXPECT_EQ(msg.wParam, typed);
        }
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "Esc was taken";
        testsupport::Pump();
        EXPECT_EQ(TheApp.HasFrame(frame), !c.closes);
        // The next run is not stopped by what stopped this one.
        ASSERT_TRUE(RunLua("n = 0 for i = 1, 100000 do n = n + 1 end"));
        EXPECT_EQ(Eval("n"), "100000");
        DestroyWindows();
    }
}

// Scripts that fill the memory get a Lua error naming the budget; the state frees what they left and
// goes on, and the program's own work on the state between runs is never refused.
TEST_F(LuaWatchTest, MemoryHogsGetAnErrorAndTheStateGoesOn) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    SetLuaMemoryLimitForTests(32u << 20);
    const char* hogs[] = {
        "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(1000) .. i end",
        "local s = ('x'):rep(2^30)",
        "kept = {} for i = 1, 1e9 do kept[#kept + 1] = i end",
        "local s = 'x' while true do s = s .. s end",
    };
    for (const char* hog : hogs) {
        SCOPED_TRACE(hog);
        uint64_t took = 0;
        const std::string added = Line(frame, hog, &took);
        EXPECT_TRUE(Has(added, "not enough memory (scripts may hold 32.0 MB at most)")) << added;
        EXPECT_LT(took, kLuaUserLimitMs);
        EXPECT_EQ(LuaLastStop(), LuaStop::None);
        EXPECT_LE(LuaMemory().used, 32u << 20);
        RunLua("kept = nil collectgarbage()");
        ASSERT_TRUE(RunLua("s = ('y'):rep(1000000)"));
        EXPECT_EQ(Eval("#s"), "1000000");
    }
    // Between runs the program may go past the budget: it only binds Lua code.
    ASSERT_TRUE(RunLua("big = ('z'):rep(12 * 1024 * 1024)"));
    lua_State* L = ExistingLuaState();
    std::string more(24u << 20, 'm');
    lua_pushlstring(L, more.data(), more.size());
    lua_setglobal(L, "more");
    EXPECT_GT(LuaMemory().used, 32u << 20);
    EXPECT_EQ(Eval("#more"), "25165824");
}

}  // namespace
