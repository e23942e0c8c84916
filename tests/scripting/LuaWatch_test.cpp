// Lua code that never ends or fills the memory, run in every way the program runs it: each run stops by
// its limit on the test's clock, or at once on Esc or a window asked to close, and the state goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptTest.h"
#include "scripting/LuaBudget.h"
#include "scripting/LuaWatch.h"
#include "scripting/QueueWatch.h"
#include "scripting/Scripting.h"
#include "support/ScreenReader.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Eval;
using scripttest::RunLua;
using scripttest::ScriptTest;

// Every look at the clock moves it on by a step: a run that never ends reaches its limit after a
// bounded number of hook calls, however fast or slow the machine.
constexpr uint64_t kStep = 40;
uint64_t g_step = kStep;
uint64_t g_now = 0;
uint64_t StepClock() { return g_now += g_step; }

constexpr char kLoop[] = "while true do end";

// The clock of a run beside a screen reader: it moves on by a second, a look's worth and more, only when
// something new waits in the window's queue (the reader's next call, or its Esc at the end), so the run
// reaches no limit while the reader works on its own thread, however slow the machine. Past a generous
// bound of real time it runs out, and the test fails instead of hanging.
constexpr uint64_t kReaderStep = 1000;
constexpr uint64_t kReaderPatienceMs = 30000;
uint64_t g_readerStart = 0;
uint64_t ReaderClock() {
    if (GetTickCount64() - g_readerStart > kReaderPatienceMs || LOWORD(GetQueueStatus(QS_SENDMESSAGE | QS_POSTMESSAGE)))
        g_now += kReaderStep;
    return g_now;
}

class LuaWatchTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_now = 1000000;
        g_step = kStep;
        SetWorkClockForTests(StepClock);
    }
    void TearDown() override {
        SetWorkClockForTests(nullptr);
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

    // Runs the console line in a fresh state twice: with Esc waiting in the queue, and into its time
    // limit on a clock that moves on by timeStep at each look. Each run is stopped (for Esc within a
    // second of the test's time), says so, runs no handler the script gave (the global "handled" stays
    // nil), and the state runs the next code at its usual pace.
    void ExpectStoppedBothWays(Frame* frame, const std::string& line, uint64_t timeStep = kStep) {
        for (const bool esc : {true, false}) {
            SCOPED_TRACE(esc ? "Esc" : "the time limit");
            LuaShutdown();
            ASSERT_TRUE(LuaState());
            g_step = esc ? kStep : timeStep;
            if (esc) PostMessageW(frame->panes[0].view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            uint64_t took = 0;
            const std::string added = Line(frame, line, &took);
            g_step = kStep;
            if (esc) {
                EXPECT_EQ(LuaLastStop(), LuaStop::Esc);
                EXPECT_TRUE(Has(added, "the script was stopped with Esc")) << added;
                EXPECT_LT(took, 1000u);
            } else {
                EXPECT_EQ(LuaLastStop(), LuaStop::TimeUp);
                EXPECT_TRUE(Has(added, "the script ran for more than 60 seconds and was stopped")) << added;
                EXPECT_GE(took, kLuaUserLimitMs);
                EXPECT_LE(took, kLuaUserLimitMs + 4 * timeStep);
            }
            EXPECT_EQ(Eval("handled"), "nil");
            MSG msg;
            EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
            ASSERT_TRUE(RunLua("n = 0 for i = 1, 100000 do n = n + 1 end"));
            EXPECT_EQ(Eval("n"), "100000");
            EXPECT_EQ(LuaLastStop(), LuaStop::None);
        }
    }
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
        // The library's own functions behind the guards are out of reach.
        {"return debug.getupvalue(setmetatable, 1) == nil", "true"},
        {"return debug.getupvalue(debug.setmetatable, 1) == nil", "true"},
        {"return debug.getupvalue(xpcall, 1) == nil", "true"},
        {"return select(2, pcall(setmetatable, {}, {}, 1)) ~= nil", "true"},
        {"return select(2, pcall(setmetatable, 1, {}))", "bad argument #1 to 'setmetatable' (table expected, got number)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval("(function() " + std::string(c.code) + " end)()"), c.result) << c.code;
    }
    ASSERT_TRUE(RunLua("collectgarbage() collectgarbage()"));
    LuaShutdown();
}

// After a stop no code of the script runs again in the run: a message handler of xpcall is not called for
// it, whatever it does (Lua would run it with the hooks off, where a loop in it could not be stopped),
// and the code that resumed a stopped coroutine does not go on.
TEST_F(LuaWatchTest, NoHandlerOfTheScriptRunsAfterAStop) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    const char* scripts[] = {
        "while true do xpcall(function() while true do end end, function(e) handled = true while true do end end) end",
        "while true do xpcall(function() while true do end end, "
        "function(e) handled = true while true do pcall(error, e) end end) end",
        "while true do xpcall(function() while true do end end, function(e) handled = true error(e, 0) end) end",
        "while true do xpcall(function() while true do end end, function(e) handled = true "
        "return xpcall(function() while true do end end, function() while true do end end) end) end",
        "local function h(e) handled = true return h(e) end "
        "while true do xpcall(function() while true do end end, h) end",
        "coroutine.wrap(function() while true do "
        "xpcall(function() while true do end end, function() handled = true while true do end end) end end)()",
        "while true do "
        "xpcall(string.find, function() handled = true while true do end end, ('a'):rep(3000), '.-.-.-.-.-.-b') end",
        "while true do xpcall(string.rep, function() handled = true while true do end end, 'x', -1) "
        "xpcall(function() while true do end end, function() handled = true while true do end end) end",
        // A coroutine stopped: the code that resumed it does not go on.
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) handled = true end",
        "coroutine.wrap(function() while true do "
        "coroutine.resume(coroutine.create(function() while true do end end)) handled = true end end)()",
        "while true do pcall(coroutine.wrap(function() while true do end end)) handled = true end",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ExpectStoppedBothWays(frame, script);
    }
    // A handler still runs for the script's own errors.
    ASSERT_TRUE(RunLua("ok, got = xpcall(error, function(e) return 'handled ' .. e end, 'oops', 0)"));
    EXPECT_EQ(Eval("got"), "handled oops");
    EXPECT_EQ(Eval("select(2, xpcall(function() return 1, 2 end, print))"), "1");
}

// Library calls that would run for ever without an instruction of the script: patterns that backtrack
// without end, in every pattern function and in a pcall, a plain search for a long needle, a balance that
// never closes, an empty string repeated without end and a move of a vast range. Each is stopped like
// any other script code.
TEST_F(LuaWatchTest, LibraryCallsThatNeverEndStop) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    const char* scripts[] = {
        "string.find(('a'):rep(3000), '.-.-.-.-.-.-b')",
        "string.match(('a'):rep(3000), '(.-)(.-)(.-)(.-)(.-)(.-)b')",
        "for w in string.gmatch(('a'):rep(3000), '.-.-.-.-.-.-b') do end",
        "string.gsub(('a'):rep(3000), '.-.-.-.-.-.-b', '')",
        "while true do pcall(string.find, ('a'):rep(3000), 'a*a*a*a*a*a*a*b') end",
        "local s = ('a'):rep(2000000) s:find(('a'):rep(1000000) .. 'b', 1, true)",
        "string.find(('('):rep(300000), '%b()')",
        "table.move({}, 1, 1e15, 1, {})",
        "local t = {} table.move(t, 1, 1e15, 2)",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ExpectStoppedBothWays(frame, script);
    }
}

// table.move in slices moves what the library's own moves, overlapping either way, into another table,
// and with the library's errors.
TEST_F(LuaWatchTest, LongMovesGiveTheLibrarysResults) {
    ASSERT_TRUE(LuaState());
    ASSERT_TRUE(RunLua(
        "function naive(a, f, e, t, b) b = b or a local copy = {} for i = f, e do copy[i] = a[i] end "
        "for i = f, e do b[t + i - f] = copy[i] end return b end "
        "function filled(n) local a = {} for i = 1, n do a[i] = i end return a end "
        "function same(a, b, n) for i = 1, n do if a[i] ~= b[i] then return 'differs at ' .. i end end return 'same' end"));
    struct Case {
        const char* call;  // on a, over 300000 elements
    } cases[] = {
        {"1, 250000, 30001"},   // up, by less than a slice
        {"1, 200000, 100001"},  // up, by more than a slice
        {"50001, 300000, 1"},   // down
        {"1, 300000, 1"},
        {"70000, 270000, 1, {}"},
        {"1, 200000, 250000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string call = c.call;
        ASSERT_TRUE(RunLua("a = filled(300000) b = filled(300000) "
                           "r1 = table.move(a, " + call + ") r2 = naive(b, " + call + ")"));
        EXPECT_EQ(Eval("same(r1, r2, 600000)"), "same");
        EXPECT_EQ(Eval("(r1 == a) == (r2 == b)"), "true");
    }
    EXPECT_EQ(Eval("select(2, pcall(table.move, {}, -1, math.maxinteger, 1))"),
              "bad argument #3 to 'table.move' (too many elements to move)");
    EXPECT_EQ(Eval("select(2, pcall(table.move, {}, 1, 100000, math.maxinteger - 10))"),
              "bad argument #4 to 'table.move' (destination wrap around)");
    EXPECT_EQ(Eval("select(2, pcall(table.move, 1, 1, 100000, 2))"),
              "bad argument #1 to 'table.move' (table expected, got number)");
    LuaShutdown();
}

// A run that spends its time allocating, running few instructions, is stopped by Esc and by its time
// limit as soon as one that computes, well before it reaches the memory budget.
TEST_F(LuaWatchTest, AllocatingRunsStopBeforeTheBudget) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    SetLuaMemoryLimitForTests(256u << 20);
    const char* scripts[] = {
        "local s = 'x' while true do s = s .. s end",
        "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(2^20) .. i end",
        "local t = {} while true do t[#t + 1] = table.concat({('z'):rep(2^20), #t}) end",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // At five seconds for each look at the clock, the time limit comes well before the budget: the
        // allocator looks at it after each mebibyte, or after each larger block.
        ExpectStoppedBothWays(frame, script, 5000);
    }
}

// string.rep refuses what the budget cannot hold, the result and its buffer together, before it
// allocates anything; what fits is made whole.
TEST_F(LuaWatchTest, RepeatsPastTheBudgetAreRefusedBeforeTheyAllocate) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    SetLuaMemoryLimitForTests(64u << 20);
    struct Case {
        const char* before;  // run first: what the state holds
        const char* line;
    } cases[] = {
        {"", "s = ('x'):rep(40 * 2^20)"},
        {"", "s = ('ab'):rep(20 * 2^20)"},
        {"", "s = ('ab'):rep(14 * 2^20, '-')"},
        {"", "s = ('x'):rep(2^30)"},
        {"t = {} for i = 1, 40 do t[i] = ('x'):rep(2^20) .. i end", "s = ('y'):rep(12 * 2^20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LuaShutdown();
        ASSERT_TRUE(RunLua(c.before));
        const size_t held = LuaMemory().used;
        LuaMemory().peak = held;
        const std::string added = Line(frame, c.line);
        EXPECT_TRUE(Has(added, "not enough memory (scripts may hold 64.0 MB at most)")) << added;
        EXPECT_EQ(Eval("s"), "nil");
        // Nothing of the result was made.
        EXPECT_LT(LuaMemory().peak, held + (1u << 20));
    }
    LuaShutdown();
    ASSERT_TRUE(RunLua("s = ('ab'):rep(5 * 2^20, '-')"));
    EXPECT_EQ(Eval("#s"), std::to_string(5 * (1 << 20) * 3 - 1));
    EXPECT_EQ(Eval("s:sub(1, 7) .. '|' .. s:sub(-7)"), "ab-ab-a|b-ab-ab");
    EXPECT_EQ(Eval("select(2, s:gsub('ab%-', ''))"), std::to_string(5 * (1 << 20) - 1));
    // Nothing repeated any number of times is nothing, at once (Lua's own looped over the count).
    EXPECT_EQ(Eval("#(''):rep(2^50) + #(''):rep(2^40, '')"), "0");
}

// Esc, a window's close message, its close command and Alt+F4 stop a run at the next look at the queue; a
// close closes the window once the run has ended, and the other keys typed meanwhile are carried out
// after it in their order.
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
        EXPECT_EQ(testsupport::KeysKeptForAfter(), (std::vector<WPARAM>{'A', 'B'})) << "Esc was taken";
        testsupport::RunLikeTheMainLoop();
        EXPECT_EQ(TheApp.HasFrame(frame), !c.closes);
        // The next run is not stopped by what stopped this one.
        ASSERT_TRUE(RunLua("n = 0 for i = 1, 100000 do n = n + 1 end"));
        EXPECT_EQ(Eval("n"), "100000");
        DestroyWindows();
    }
}

// A screen reader's whole read of the status bar, from another thread as from another program, completes
// while a script loops on the window's thread, and it reads the hint the run shows: the read's first
// message is sent to the window, its calls after that come through COM's own window. The reader presses
// Esc when it has read, so the run ends by the reader's Esc only if the read ended first.
TEST_F(LuaWatchTest, AScreenReaderReadsTheStatusBarWhileAScriptRuns) {
    OleInitialize(nullptr);
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    testsupport::Pump();
    HWND bar = frame->statusBar.hwnd;
    HWND editor = frame->panes[0].view.hwnd;
    ASSERT_NE(bar, nullptr);
    testsupport::ScreenRead read;
    g_readerStart = GetTickCount64();
    SetWorkClockForTests(ReaderClock);
    std::thread reader([&] {
        testsupport::ReadLikeAScreenReader(bar, read);
        PostMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    const std::string added = Line(frame, kLoop);
    const LuaStop stop = LuaLastStop();
    // A reader still waiting when the run ran out gets its answers here.
    while (!read.done && GetTickCount64() - g_readerStart < 2 * kReaderPatienceMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        testsupport::Pump();
    }
    reader.join();
    testsupport::Pump();
    EXPECT_EQ(stop, LuaStop::Esc) << added;
    EXPECT_TRUE(Has(added, "the script was stopped with Esc")) << added;
    EXPECT_EQ(read.object, S_OK);
    EXPECT_GT(read.children, 0);
    EXPECT_NE(std::find(read.names.begin(), read.names.end(), L"A script is running. Esc stops it."), read.names.end());
    EXPECT_EQ(static_cast<size_t>(std::max(read.children, 0L)), read.names.size());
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
