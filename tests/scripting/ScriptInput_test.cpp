// What the user gives while a script runs on the window's thread, given as the user gives it (SendInput,
// to the window in front): it is carried out after the script in its order, and what the script's end
// shows leaves the keyboard where the user had it. The keys reach whichever window has the focus, so
// these cases run alone (tests/support/AddCases.cmake).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ScriptTest.h"
#include "scripting/QueueWatch.h"
#include "support/TestSupport.h"

namespace {

using scripttest::RunLua;
using scripttest::ScriptTest;
using testsupport::Click;
using testsupport::SendInputOf;
using testsupport::Stroke;

// Every look at the clock moves it on: the script looks at the queue after a few of its hook's calls.
uint64_t g_now = 0;
uint64_t StepClock() { return g_now += 40; }

class ScriptInputTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_now = 1000000;
        SetWorkClockForTests(StepClock);
        frame = ExpertWindow();
        ASSERT_NE(frame, nullptr);
        // The console is out of sight until a script writes to it.
        frame->panelHost->Show(kPanelLuaConsole, false);
        frame->Layout();
        testsupport::Pump();
    }
    void TearDown() override {
        SetWorkClockForTests(nullptr);
        ScriptTest::TearDown();
    }
    EditorView& View() { return frame->panes[frame->activePane].view; }
    void Start(const char* text) {
        View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text));
        View().SetSel(0, 0);
        ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, View().hwnd), View().hwnd);
    }

    Frame* frame = nullptr;
};

// A click in the text and letters typed after it while a script runs: the letters land where the click
// put the caret. The script took only the keys and left the click in the queue for after them.
TEST_F(ScriptInputTest, AClickAndTheLettersAfterItKeepTheirOrder) {
    Start("d\nc\nb\na\n");
    POINT at{static_cast<LONG>(View().Call(SCI_POINTXFROMPOSITION, 0, 4)) + 2,
             static_cast<LONG>(View().Call(SCI_POINTYFROMPOSITION, 0, 4)) + static_cast<LONG>(View().Call(SCI_TEXTHEIGHT, 0)) / 2};
    ClientToScreen(View().hwnd, &at);
    std::vector<INPUT> given;
    Click(given, at);
    Stroke(given, 'Z');
    Stroke(given, 'Z');
    ASSERT_TRUE(SendInputOf(given));
    ASSERT_TRUE(RunLua("local n = 0 for i = 1, 200000 do n = n + i end"));
    testsupport::RunLikeTheMainLoop();
    EXPECT_EQ(View().Text(), "d\nc\nzzb\na\n");
}

// Esc stops a script: what it says goes to the console, which shows, and a letter typed after it lands in
// the document that had the focus. The console used to take the focus as it showed.
TEST_F(ScriptInputTest, TheConsoleThatShowsAStoppedScriptLeavesTheFocusWhereItWas) {
    Start("text\n");
    std::vector<INPUT> esc;
    Stroke(esc, VK_ESCAPE);
    ASSERT_TRUE(SendInputOf(esc));
    EXPECT_FALSE(RunLua("while true do end"));
    testsupport::RunLikeTheMainLoop();
    EXPECT_TRUE(frame->panelHost->IsShown(kPanelLuaConsole));
    EXPECT_NE(ConsoleText(frame).find("the script was stopped with Esc"), std::string::npos) << ConsoleText(frame);
    std::vector<INPUT> letter;
    Stroke(letter, 'Q');
    ASSERT_TRUE(SendInputOf(letter));
    testsupport::RunLikeTheMainLoop();
    EXPECT_EQ(GetFocus(), View().hwnd);
    EXPECT_EQ(View().Text(), "qtext\n");
}

}  // namespace
