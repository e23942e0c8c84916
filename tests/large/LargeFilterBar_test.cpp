// The filter bar of a large file, closed as the user closes it (a click on its close button, Esc in its
// text box, given through the system's input): the view shows every line of the file again, Ctrl+Home
// and Go To Line go by the file's lines, and the bar opened again starts afresh, with no count left of
// the closed filter.
#include "LargeTestSupport.h"

#include "LargeFileHelpers.h"

#include <functional>

#include "large/LargeFilter.h"
#include "search/Filter.h"
#include "shell/CommandTable.h"

using namespace largetest;
using testsupport::Click;
using testsupport::SendInputOf;
using testsupport::Stroke;

namespace {

class LargeFilterBarTest : public LargeWindowTest {
protected:
    // Runs the window's messages as the main loop does until the condition holds, for at most 10 s:
    // input given to the system reaches the queue a moment later.
    static bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            testsupport::RunLikeTheMainLoop();
            if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return done();
    }
    static std::string CaretLine(Shown& s) {
        return LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS)));
    }
};

}  // namespace

TEST_F(LargeFilterBarTest, ClosingTheBarShowsEveryLineAgain) {
    const std::string text = HitEveryTenthLine();
    struct Case {
        const char* name;
        bool click;  // the close button clicked; else Esc in the text box
    } cases[] = {{"the close button clicked", true}, {"Esc in the text box", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            Shown s = WriteAndShowLarge(L"closed.log", text);
            ASSERT_TRUE(s.lf);
            CountAll(*s.lf);

            // Filter Lines, "hit" with Match case, run to its end.
            s.frame->RunCommand(cmd::ViewFilterLines);
            FilterBar* bar = FilterBar::For(s.frame, s.frame->activePane, false);
            ASSERT_TRUE(bar && bar->hwnd);
            SetWindowTextW(bar->edit, L"hit");
            SendMessageW(bar->matchCaseBox, BM_CLICK, 0, 0);
            KillTimer(bar->hwnd, filter::kTimerDebounce);
            filter::Apply(s.doc);
            ASSERT_TRUE(s.lf->filter);
            ASSERT_TRUE(RunUntil([&] {
                if (s.lf->filterRun && s.lf->filterRun->activeWorkers.load() == 0) s.lf->OnFilterProgress();
                return s.lf->FilterComplete();
            }));
            LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 30001, 0);
            ASSERT_EQ(CaretLine(s), "line 30010 hit\n");
            bar->UpdateStatus();
            ASSERT_EQ(bar->statusText, L"6,000 of 60,001 lines");

            std::vector<INPUT> given;
            if (c.click) {
                RECT box{};
                GetWindowRect(bar->closeButton, &box);
                ASSERT_TRUE(testsupport::GiveFocus(s.frame->hwnd, bar->edit) == bar->edit);
                Click(given, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            } else {
                ASSERT_TRUE(testsupport::GiveFocus(s.frame->hwnd, bar->edit) == bar->edit);
                Stroke(given, VK_ESCAPE);
            }
            ASSERT_TRUE(SendInputOf(given));
            ASSERT_TRUE(RunUntil([&] { return !s.doc->filter; })) << "the bar did not close";

            // Every line again, the caret on the line it was on.
            EXPECT_FALSE(s.lf->filter);
            EXPECT_EQ(CaretLine(s), "line 30010 hit\n");
            const sptr_t line = s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS));
            EXPECT_EQ(s.lf->EntryLine(static_cast<uint64_t>(line)), 30010u);
            EXPECT_EQ(LineWithEnd(*s.view, line + 1), "line 30011 plain text\n");
            EXPECT_EQ(MarginText(*s.view, line + 1), "30011");

            // Ctrl+Home goes to the file's first line, Go To Line to a line the filter hid.
            ASSERT_TRUE(testsupport::GiveFocus(s.frame->hwnd, s.view->hwnd) == s.view->hwnd);
            given.clear();
            Stroke(given, VK_HOME, true);
            ASSERT_TRUE(SendInputOf(given));
            EXPECT_TRUE(RunUntil([&] { return s.view->Call(SCI_GETCURRENTPOS) == 0; }));
            EXPECT_EQ(CaretLine(s), "line 1 plain text\n");
            EXPECT_EQ(MarginText(*s.view, 0), "1");
            LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 59999, 0);
            EXPECT_EQ(CaretLine(s), "line 59999 plain text\n");

            // Opened again: an empty box, no count, every line still shown.
            s.frame->RunCommand(cmd::ViewFilterLines);
            bar = FilterBar::For(s.frame, s.frame->activePane, false);
            ASSERT_TRUE(bar && bar->hwnd);
            EXPECT_EQ(filter::EditText(bar->edit), L"");
            bar->UpdateStatus();
            EXPECT_EQ(bar->statusText, L"");
            EXPECT_FALSE(s.lf->filter);
            EXPECT_EQ(CaretLine(s), "line 59999 plain text\n");
            DestroyWindows();
            ForgetDocuments();
        });
    }
}
