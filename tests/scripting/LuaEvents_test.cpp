#include <gtest/gtest.h>

#include <string>

#include "ScriptTest.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Eval;
using scripttest::RunLua;
using scripttest::ScriptTest;

// Handlers that write each event with the file name of its path into the global "log".
constexpr char kLogging[] =
    "log = '' local function note(event) return function(path) log = log .. event .. ':' .. "
    "(path:match('[^\\\\]*$') or '') .. ' ' end end "
    "orvane.on('open', note('open')) orvane.on('switch', note('switch')) orvane.on('save', note('save'))";

class LuaEventsTest : public ScriptTest {
protected:
    testsupport::TempDir temp_;

    std::wstring File(const std::wstring& name) {
        const std::wstring path = temp_ / name;
        WriteWholeFile(path, "text");
        return path;
    }
    static std::string TakeLog() {
        const std::string log = Eval("log");
        RunLua("log = ''");
        return log;
    }
};

TEST_F(LuaEventsTest, OpenSwitchAndSaveReachTheHandlers) {
    Frame* first = ExpertWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(RunLua(kLogging));

    // Into the window's lone untouched untitled tab: the switch to it, then its opening.
    first->OpenPaths({File(L"a.txt")}, true);
    EXPECT_EQ(TakeLog(), "switch:a.txt open:a.txt ");
    // Appended as a new tab.
    first->OpenPaths({File(L"b.txt")}, true);
    EXPECT_EQ(TakeLog(), "switch:b.txt open:b.txt ");
    // The tab that is already current fires nothing; another tab fires its switch.
    first->ActivateTab(0, first->panes[0].activeTab, true);
    EXPECT_EQ(TakeLog(), "");
    first->ActivateTab(0, 0, true);
    EXPECT_EQ(TakeLog(), "switch:a.txt ");
    // An untitled document switches but never opens; saved, it fires "save".
    ASSERT_TRUE(RunLua("orvane.new('x')"));
    EXPECT_EQ(TakeLog(), "switch: ");
    Document* doc = first->ActiveDoc();
    savedlg::CurrentHooks().saveAs = [this](HWND, Document*, const std::wstring&) { return temp_ / L"named.txt"; };
    EXPECT_TRUE(first->SaveDoc(doc));
    EXPECT_EQ(TakeLog(), "save:named.txt ");

    // A file open in another window: shown there, it switches but does not open again.
    Frame* second = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_NE(second, nullptr);
    TakeLog();
    second->OpenPaths({temp_ / L"a.txt"}, true);
    EXPECT_EQ(TakeLog(), "switch:a.txt ");
    EXPECT_TRUE(second->HasDoc(TheApp.FindDoc(temp_ / L"a.txt")));
}

// Both save handlers run in their order; the first one's error is reported and does not stop the second or
// the save.
TEST_F(LuaEventsTest, AFailingHandlerDoesNotStopTheNext) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunLua("order = '' orvane.on('save', function() order = order .. '1' error('first fails') end) "
                       "orvane.on('save', function(p) order = order .. '2' saved = p end)"));
    frame->OpenPaths({File(L"s.txt")}, true);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ActiveView(frame).Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(Eval("order"), "12");
    EXPECT_EQ(ToWide(Eval("saved")), doc->path);
    EXPECT_NE(ConsoleText(frame).find("Lua error: test:1: first fails\r\nstack traceback:"), std::string::npos);
    EXPECT_EQ(LuaRunScope::Depth(), 0);
}

// A handler that closes the document it was called for: the window stops using it.
TEST_F(LuaEventsTest, AHandlerMayCloseItsDocument) {
    struct Case {
        const char* event;
        bool intoUntitled;  // the file takes the place of the lone untouched untitled tab
    };
    const Case cases[] = {{"open", true}, {"open", false}, {"switch", true}, {"switch", false}};
    int n = 0;
    for (const Case& c : cases) {
        Frame* frame = ExpertWindow();
        ASSERT_NE(frame, nullptr);
        if (!c.intoUntitled) ActiveView(frame).Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("touched"));
        LuaShutdown();
        ASSERT_TRUE(RunLua(std::string("orvane.on('") + c.event + "', function(p) if p ~= '' then orvane.command('File.Close') end end)"));
        const std::wstring path = File(L"closed" + std::to_wstring(n++) + L".txt");
        frame->OpenPaths({path}, true);
        testsupport::Pump();
        EXPECT_EQ(TheApp.FindDoc(path), nullptr) << c.event << " " << c.intoUntitled;
        EXPECT_EQ(LuaRunScope::Depth(), 0);
        DestroyWindows();
    }
}

}  // namespace
