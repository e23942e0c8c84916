#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScriptTest.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Eval;
using scripttest::RunLua;
using scripttest::ScriptTest;

class LuaConsoleTest : public ScriptTest {
protected:
    // An Expert window with its console shown.
    Frame* WindowWithConsole() {
        Frame* frame = ExpertWindow();
        if (!frame) return nullptr;
        frame->ShowPanel(kPanelLuaConsole, true);
        testsupport::Pump();
        EXPECT_NE(Console(frame), nullptr);
        return frame;
    }

    static std::wstring InputText(LuaConsolePanel* console) { return testsupport::WindowText(console->input); }
    static void Type(LuaConsolePanel* console, const wchar_t* text) { SetWindowTextW(console->input, text); }
    static void Key(LuaConsolePanel* console, WPARAM key) { SendMessageW(console->input, WM_KEYDOWN, key, 0); }
};

// The values the console prints are the ones Debian's lua5.4 prints for the same lines.
TEST_F(LuaConsoleTest, PrintsWhatTheReferenceInterpreterPrints) {
    Frame* frame = WindowWithConsole();
    ASSERT_NE(frame, nullptr);
    std::istringstream input(testsupport::ReadBuiltFixture(L"luaconsole", L"lines.txt"));
    std::istringstream expected(testsupport::ReadBuiltFixture(L"luaconsole", L"values.txt"));
    std::string line;
    std::string want;
    int count = 0;
    while (std::getline(input, line)) {
        ASSERT_TRUE(std::getline(expected, want)) << line;
        EXPECT_EQ(RunLine(frame, line), want + "\r\n") << line;
        ++count;
    }
    EXPECT_GT(count, 20);
}

// The console's own rules: "=" and bare expressions print, statements do not, names of math are found
// after the globals, locals end with their line, and errors show without a traceback unless a function
// of the line raised them.
TEST_F(LuaConsoleTest, RunsExpressionsStatementsAndReportsErrors) {
    Frame* frame = WindowWithConsole();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ConsoleText(frame).rfind(
                  "Orvane Lua 5.4 console. Objects: editor (Scintilla API), orvane (application).\r\n", 0),
              0u);
    struct Case {
        const char* line;
        const char* printed;  // exactly, or the start of it when partial
        bool partial;
    };
    const Case cases[] = {
        {"= 6*7", "42\r\n", false},
        {"6*7", "42\r\n", false},
        {"=6*7, 'a'", "42\ta\r\n", false},
        {"x = 5", "", false},
        {"x", "5\r\n", false},
        {"sqrt(16)", "4.0\r\n", false},
        {"floor(pi)", "3\r\n", false},
        {"sqrt = function() return 'mine' end", "", false},
        {"sqrt(16)", "mine\r\n", false},
        {"sqrt = nil", "", false},
        {"local y = 1", "", false},
        {"y", "nil\r\n", false},
        {"print()", "\r\n", false},
        {"orvane.output(1, nil, true)", "1\tnil\ttrue\r\n", false},
        {"for i = 1, 2 do print(i) end", "1\r\n2\r\n", false},
        {"nosuch()", "Lua error: console:1: attempt to call a nil value (global 'nosuch')\r\n", false},
        {"for", "Lua error: console:1: <name> expected near <eof>\r\n", false},
        {"x = = 1", "Lua error: console:1: unexpected symbol near '='\r\n", false},
        {"local function f() error('in f') end f()", "Lua error: console:1: in f\r\nstack traceback:\r\n", true},
    };
    for (const Case& c : cases) {
        const std::string printed = RunLine(frame, c.line);
        if (c.partial) EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << c.line << "\n" << printed;
        else EXPECT_EQ(printed, c.printed) << c.line;
    }
    // Assignments went to the globals; the syntax error named the chunk and line and had no traceback.
    EXPECT_EQ(Eval("x"), "5");
    EXPECT_EQ(Eval("sqrt"), "nil");
    EXPECT_EQ(RunLine(frame, "for").find("traceback"), std::string::npos);
    EXPECT_EQ(frame->noticeText.rfind(L"Lua error: console:1:", 0), 0u);
    // A precompiled line is refused like any malformed text.
    EXPECT_EQ(RunLine(frame, "\x1bLua").rfind("Lua error: ", 0), 0u);

    // A rebuild of the state takes the console's globals with it, but not the console's text.
    const size_t length = ConsoleText(frame).size();
    LuaReload();
    EXPECT_EQ(RunLine(frame, "x"), "nil\r\n");
    EXPECT_GT(ConsoleText(frame).size(), length);
    EXPECT_EQ(LuaRunScope::Depth(), 0);
}

// Enter runs and remembers a line; Up and Down browse the lines; an empty input runs nothing.
TEST_F(LuaConsoleTest, TheInputLineRunsLinesAndBrowsesTheirHistory) {
    Frame* frame = WindowWithConsole();
    ASSERT_NE(frame, nullptr);
    LuaConsolePanel* console = Console(frame);
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->input, nullptr);

    Key(console, VK_UP);  // no history: nothing
    EXPECT_EQ(InputText(console), L"");
    const size_t before = ConsoleText(frame).size();
    Key(console, VK_RETURN);  // empty: nothing, no history
    EXPECT_TRUE(console->history.empty());
    EXPECT_EQ(ConsoleText(frame).size(), before);

    for (const wchar_t* line : {L"a = 1", L"= a + 1", L"a"}) {
        Type(console, line);
        Key(console, VK_RETURN);
        EXPECT_EQ(InputText(console), L"");
    }
    EXPECT_EQ(ConsoleText(frame).substr(before), "> a = 1\r\n> = a + 1\r\n2\r\n> a\r\n1\r\n");
    EXPECT_EQ(console->history, (std::vector<std::wstring>{L"a = 1", L"= a + 1", L"a"}));

    struct Step {
        WPARAM key;
        const wchar_t* shown;
    };
    const Step steps[] = {{VK_UP, L"a"},      {VK_UP, L"= a + 1"}, {VK_UP, L"a = 1"}, {VK_UP, L"a = 1"},
                          {VK_DOWN, L"= a + 1"}, {VK_DOWN, L"a"},   {VK_DOWN, L""},    {VK_DOWN, L""}};
    int index = 0;
    for (const Step& step : steps) {
        Key(console, step.key);
        EXPECT_EQ(InputText(console), step.shown) << "step " << index;
        DWORD start = 0, end = 0;
        SendMessageW(console->input, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, wcslen(step.shown)) << "step " << index;
        EXPECT_EQ(end, wcslen(step.shown)) << "step " << index;
        ++index;
    }
}

// A console line's changes to the document are one undo step.
TEST_F(LuaConsoleTest, TwoEditsOfALineAreUndoneInOneStep) {
    Frame* frame = WindowWithConsole();
    ASSERT_NE(frame, nullptr);
    EditorView& view = ActiveView(frame);
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("start "));
    view.Call(SCI_DOCUMENTEND);
    view.Call(SCI_EMPTYUNDOBUFFER);
    EXPECT_EQ(RunLine(frame, "orvane.setClipboard('ab') orvane.command('Edit.Paste') orvane.command('Edit.Paste')"), "");
    EXPECT_EQ(view.Text(), "start abab");
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "start ");
}

// Writing to the console from a Simple window raises it to Expert mode and shows the console.
TEST_F(LuaConsoleTest, WritingFromASimpleWindowRaisesItToExpert) {
    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Console(frame), nullptr);
    ASSERT_TRUE(RunLua("print('hello', 1)"));
    EXPECT_EQ(frame->mode, UiMode::Expert);
    ASSERT_NE(Console(frame), nullptr);
    EXPECT_TRUE(frame->panelHost->IsShown(kPanelLuaConsole));
    EXPECT_NE(ConsoleText(frame).find("hello\t1\r\n"), std::string::npos);
    // With no window the text goes nowhere.
    frame->closing = true;
    ASSERT_TRUE(RunLua("print('lost')"));
    frame->closing = false;
    EXPECT_EQ(ConsoleText(frame).find("lost"), std::string::npos);
}

}  // namespace
