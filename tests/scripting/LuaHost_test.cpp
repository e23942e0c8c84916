#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTest.h"
#include "scripting/Scripting.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Boxes;
using scripttest::Eval;
using scripttest::RunLua;
using scripttest::ScriptTest;

TEST(TrimTracebackTest, KeepsTheTracebackOnlyWhenItNamesMoreThanTheChunk) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string full = "x\nstack traceback:\n\t[C]: in function 'error'\n\tconsole:1: in main chunk\n\t[C]: in ?";
    const std::string nested = "console:1: deep\nstack traceback:\n\tconsole:1: in function 'f'\n\tconsole:1: in main chunk";
    const Case cases[] = {
        {"no traceback", "console:1: boom", "console:1: boom"},
        {"empty", "", ""},
        {"shorter than the marker", "stack", "stack"},
        {"marker without the newline", "stack traceback:\n\t[C]: in ?", "stack traceback:\n\t[C]: in ?"},
        {"main chunk and host only", "boom\nstack traceback:\n\tconsole:1: in main chunk\n\t[C]: in ?", "boom"},
        {"pieces padded with spaces and CRs", "boom\nstack traceback:\r\n  \t[C]: in ?  \r\n\t\tx: in main chunk\r\n", "boom"},
        {"nothing after the marker", "boom\nstack traceback:", "boom"},
        {"a called host function counts", full, full},
        {"a Lua function keeps it", nested, nested},
        {"only the first marker counts", "a\nstack traceback:\n\t[C]: in ?\nb\nstack traceback:\n\tf: in upvalue",
         "a\nstack traceback:\n\t[C]: in ?\nb\nstack traceback:\n\tf: in upvalue"},
        {"exactly 'in main chunk'", "e\nstack traceback:\nin main chunk", "e"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimTraceback(c.text), c.expected) << c.name;
}

class LuaHostTest : public ScriptTest {};

// What scripts find in a new state: the module, the constants, print, the editor object, the paths.
TEST_F(LuaHostTest, TheStateHoldsTheModuleTheConstantsAndOnlySafeSearchPaths) {
    ASSERT_TRUE(LuaState());
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"SCFIND_MATCHCASE", "4"},
        {"SCFIND_WHOLEWORD", "2"},
        {"SCFIND_REGEXP", "10485760"},
        {"SCFIND_WORDSTART", "1048576"},
        {"SC_EOL_CRLF", "0"},
        {"SC_EOL_LF", "2"},
        {"SC_EOL_CR", "1"},
        {"math.type(SC_EOL_CR)", "integer"},
        {"orvane.version", "1.4.2"},
        {"print == orvane.output", "true"},
        {"type(editor)", "table"},
        {"type(editor.GotoLine) .. tostring(next(editor))", "functionnil"},
        {"type(os.getenv) .. type(io.open) .. type(debug.traceback) .. type(utf8.char) .. type(coroutine.wrap)",
         "functionfunctionfunctionfunctionfunction"},
        {"select('#', package.path:gsub(';', ''))", "2"},
        {"package.path:sub(-13)", "scripts\\?.lua"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    // The 21 functions, and nothing else but the version.
    EXPECT_EQ(Eval("(function() local n = 0 for k, v in pairs(orvane) do if type(v) == 'function' then n = n + 1 end end "
                   "return n end)()"),
              "21");
    for (const char* name : {"message", "alert", "prompt", "output", "open", "new", "save", "command", "mode",
                             "setMode", "filePath", "fileName", "language", "setLanguage", "encoding", "clipboard",
                             "setClipboard", "documents", "on", "register", "dataDir"})
        EXPECT_EQ(Eval(std::string("type(orvane.") + name + ")"), "function") << name;
    EXPECT_EQ(ToWide(Eval("package.path")), JoinPath(JoinPath(DataFolder(), L"scripts"), L"?.lua"));

    // A require that misses never loads a library from the current folder: every template left lies in
    // the program's folder.
    const std::string cpath = Eval("package.cpath");
    const std::string folder = ToUtf8(testsupport::TestBinFolder()) + "\\";
    EXPECT_FALSE(cpath.empty());
    size_t start = 0;
    while (start < cpath.size()) {
        size_t end = cpath.find(';', start);
        if (end == std::string::npos) end = cpath.size();
        const std::string piece = cpath.substr(start, end - start);
        EXPECT_TRUE(EqualsNoCase(ToWide(piece.substr(0, folder.size())), ToWide(folder))) << piece;
        EXPECT_EQ(piece.find(".."), std::string::npos) << piece;
        start = end + 1;
    }
}

// Every Lua error reaches the console in full (traceback trimmed, CR LF line ends) and the notice with its
// first line; nothing is left on the stack.
TEST_F(LuaHostTest, ErrorsGoToTheConsoleAndTheNotice) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    frame->ShowPanel(kPanelLuaConsole, true);
    struct Case {
        const char* code;
        const char* console;  // the start of what the console got
        const char* notice;
        bool traceback;
    };
    const Case cases[] = {
        {"nosuch()", "Lua error: test:1: attempt to call a nil value (global 'nosuch')\r\n",
         "Lua error: test:1: attempt to call a nil value (global 'nosuch')", false},
        {"local function f() error('deep') end f()", "Lua error: test:1: deep\r\nstack traceback:\r\n",
         "Lua error: test:1: deep", true},
        {"local function f() error({}) end f()", "Lua error: error\r\nstack traceback:\r\n", "Lua error: error", true},
        // error itself is a host function the traceback names, so it stays.
        {"error(42, 0)", "Lua error: 42\r\nstack traceback:\r\n\t[C]: in function 'error'", "Lua error: 42", true},
        {"error()", "Lua error: error\r\nstack traceback:\r\n", "Lua error: error", true},
        {"x = = 1", "Lua error: test:1: unexpected symbol near '='\r\n", "Lua error: test:1: unexpected symbol near '='",
         false},
    };
    lua_State* L = nullptr;
    for (const Case& c : cases) {
        const size_t before = ConsoleText(frame).size();
        frame->noticeText.clear();
        EXPECT_FALSE(RunLua(c.code)) << c.code;
        L = ExistingLuaState();
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
        const std::string added = ConsoleText(frame).substr(before);
        EXPECT_EQ(added.rfind(c.console, 0), 0u) << c.code << "\n" << added;
        EXPECT_EQ(added.find("stack traceback") != std::string::npos, c.traceback) << c.code << "\n" << added;
        EXPECT_EQ(added.substr(added.size() - 2), "\r\n") << c.code;
        EXPECT_EQ(frame->noticeText, ToWide(c.notice)) << c.code;
    }
    EXPECT_TRUE(Boxes().empty());

    // A value that is neither a string nor a number reaching the report directly.
    lua_newtable(L);
    EXPECT_FALSE(LuaReportError(LUA_ERRRUN));
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(frame->noticeText, L"Lua error: (error object is not a string)");
    // Success reports nothing and leaves the stack alone.
    lua_pushinteger(L, 1);
    frame->noticeText.clear();
    EXPECT_TRUE(LuaReportError(LUA_OK));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
    EXPECT_EQ(frame->noticeText, L"");
}

int g_loads = 0;
bool g_reloadWhileLoading = false;

void CountingLoader() {
    ++g_loads;
    if (g_reloadWhileLoading) LuaReload();
}

// A rebuild asked for while Lua code runs waits for the outermost run; one asked for by startup is dropped.
TEST_F(LuaHostTest, ARebuildWaitsForTheOutermostRunAndStartupDropsItsOwn) {
    g_loads = 0;
    g_reloadWhileLoading = false;
    SetLuaPluginLoaderForTests(CountingLoader);

    LuaStartup();  // scripting has not started: nothing runs
    EXPECT_EQ(g_loads, 0);
    ScriptsStarted = true;
    LuaStartup();
    EXPECT_EQ(g_loads, 1);

    ASSERT_TRUE(RunLua("marker = 1"));
    {
        LuaRunScope outer;
        {
            LuaRunScope inner;
            LuaReload();
            EXPECT_EQ(g_loads, 1);
        }
        EXPECT_EQ(g_loads, 1);
        EXPECT_EQ(Eval("marker"), "1");  // still the old state
    }
    EXPECT_EQ(g_loads, 2);
    EXPECT_EQ(Eval("marker"), "nil");

    // No run: at once.
    LuaReload();
    EXPECT_EQ(g_loads, 3);

    // Startup asking for a rebuild does not loop, and leaves nothing pending for the next run.
    g_reloadWhileLoading = true;
    LuaReload();
    EXPECT_EQ(g_loads, 4);
    g_reloadWhileLoading = false;
    { LuaRunScope run; }
    EXPECT_EQ(g_loads, 4);
    EXPECT_EQ(LuaRunScope::Depth(), 0);

    // Script.Reload keeps to the same rule and starts scripting.
    ScriptsStarted = false;
    ReloadScripts();
    EXPECT_TRUE(ScriptsStarted);
    EXPECT_EQ(g_loads, 5);
}

void DefinePluginGlobal() {
    if (LuaState()) RunLua("fromPlugin = 'plugin'");
}

TEST_F(LuaHostTest, StartupRunsThePluginsThenStartupLuaInTheStateMadeBefore) {
    // A state made before the start (by the console) is the one scripting starts in.
    ASSERT_TRUE(RunLua("early = 'kept'"));
    SetLuaPluginLoaderForTests(DefinePluginGlobal);
    WriteStartup("seen = fromPlugin\norvane.on('save', function() end)\n");
    Frame* frame = ExpertWindow();  // the first Expert window starts scripting
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(ScriptsStarted);
    EXPECT_EQ(Eval("seen"), "plugin");
    EXPECT_EQ(Eval("early"), "kept");
    EXPECT_EQ(EventHandlers["save"].size(), 1u);

    // Shutdown empties every registration with the state.
    ScriptCommands.push_back(ScriptCommand{L"x", 1});
    LuaShutdown();
    EXPECT_EQ(ExistingLuaState(), nullptr);
    EXPECT_TRUE(EventHandlers.empty());
    EXPECT_TRUE(ScriptCommands.empty());
}

// "startup.lua" compiles as text only: a byte-order mark or a precompiled chunk is a reported Lua error,
// never run.
TEST_F(LuaHostTest, AStartupFileThatIsNotPlainLuaTextIsReported) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* name;
        std::string bytes;
        const char* console;
    };
    const Case cases[] = {
        {"precompiled by luac5.4", testsupport::ReadBuiltFixture(L"luaconsole", L"startup.luac"),
         "Lua error: attempt to load a binary chunk (mode is 't')"},
        {"byte-order mark", "\xEF\xBB\xBForvane.on('save', function() end)", "Lua error: startup.lua:1: unexpected symbol"},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.bytes.size(), 4u) << c.name;
        WriteStartup(c.bytes);
        ScriptsStarted = true;
        LuaReload();
        EXPECT_TRUE(EventHandlers.empty()) << c.name;
        // The error raised the window to Expert mode and showed the console.
        EXPECT_EQ(frame->mode, UiMode::Expert) << c.name;
        EXPECT_NE(ConsoleText(frame).find(c.console), std::string::npos) << c.name << "\n" << ConsoleText(frame);
        EXPECT_EQ(frame->noticeText.rfind(L"Lua error: ", 0), 0u) << c.name;
    }
    // The same file as text runs.
    WriteStartup("orvane.on('save', function() end)");
    LuaReload();
    EXPECT_EQ(EventHandlers["save"].size(), 1u);
}

// A script's edits are one undo step of the document it began on, even after it showed another one.
TEST_F(LuaHostTest, ScriptUndoClosesItsStepOnTheDocumentItBeganOn) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    EditorView& view = ActiveView(frame);
    Document* first = frame->ActiveDoc();
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("base"));
    view.Call(SCI_EMPTYUNDOBUFFER);
    {
        ScriptUndo undo(view);
        view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("a"));
        view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("b"));
        frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
        view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("c"));
    }
    EXPECT_NE(frame->ActiveDoc(), first);
    frame->ActivateDoc(first);
    EXPECT_EQ(view.Text(), "baseab");
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "base");
    // A view that shows nothing makes no step and holds nothing.
    EditorView empty;
    { ScriptUndo none(empty); }
}

}  // namespace
