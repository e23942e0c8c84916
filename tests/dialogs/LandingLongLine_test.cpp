// Esc while a command's result goes into a document of one long line: taken back, the line is as the
// editing control had laid it out before the command. Nothing it needs for that line changed meanwhile,
// so showing it again costs the control a look over it rather than a layout of it anew (seconds for tens
// of MB): no colouring came on for the result's short lines, and the line numbers' width, each new one
// of which has the control lay out every line again, stayed as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <string>

#include "dialogs/CopyEdit.h"
#include "document/LongLines.h"
#include "shell/SaveDialogs.h"
#include "support/CallRecorder.h"
#include "text/TextTestSupport.h"

namespace {

class LandingLongLineTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        TheSettings.RestoreSession = false;
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
    }
    void TearDown() override {
        savedlg::ResetHooks();
        TextWindowTest::TearDown();
    }
};

TEST_F(LandingLongLineTest, ATakeBackLeavesWhatTheLongLineNeedsAsItWas) {
    std::string line = "[";
    while (line.size() < longline::kLongLineBytes + 1000) line += "{\"id\":1,\"tags\":[2,3]},";
    line.back() = ']';
    // The formatted text: many short lines, several pieces of a few MiB.
    std::string result;
    while (result.size() < (6u << 20)) result += "    {\n        \"id\": 1\n    },\n";
    ShowMarked(frame, "json", "|" + line);
    EditorView& view = View();
    view.Call(SCI_EMPTYUNDOBUFFER);
    testsupport::Pump();
    const sptr_t width = view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers);
    ASSERT_GT(width, 0);

    testsupport::CallRecorder calls(view);
    PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    {
        dialogs::Landing landing(view);
        EXPECT_FALSE(landing.Put(1, static_cast<int64_t>(line.size()), result));
    }
    testsupport::Pump();
    EXPECT_TRUE(view.Text() == line);
    for (const auto& sent : calls.Of(SCI_SETMARGINWIDTHN))
        if (sent.w == EditorView::kMarginLineNumbers) EXPECT_EQ(sent.l, width);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), width);
    EXPECT_TRUE(calls.Of(SCI_SETILEXER).empty());
    char lexer[32] = "";
    view.Call(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(lexer));
    EXPECT_STREQ(lexer, "");
}

}  // namespace
