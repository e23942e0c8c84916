// The host window of large files on real windows: one refill queued however fast the view scrolls, and
// done after the notification, not inside it; a refill during a mouse drag waits for the release; one
// tick numbers the lines of every window once the count reaches them; the timers run only while a
// large file is open.
#include "large/LargeTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using largetest::MarginText;
using largetest::Shown;
using testsupport::NumberedLines;

class LargeHostTest : public largetest::LargeWindowTest {
protected:
    // Whether the host window's timer runs; it is set again as it was.
    static bool TimerRuns(UINT_PTR id) {
        HWND host = LargeFile::HostWindow();
        if (!KillTimer(host, id)) return false;
        SetTimer(host, id, id == LargeFile::kTimerTick ? LargeFile::kTickMs : LargeFile::kDiskPollMs, nullptr);
        return true;
    }

    // The refill requests waiting for the host window, taken out of the queue.
    static std::vector<MSG> TakeRefillRequests() {
        std::vector<MSG> taken;
        MSG msg;
        while (PeekMessageW(&msg, LargeFile::HostWindow(), LargeFile::kMsgRefill, LargeFile::kMsgRefill, PM_REMOVE))
            taken.push_back(msg);
        return taken;
    }

    // The view scrolled so that its last visible lines are close to the end of the loaded window.
    static void ScrollNearTheEnd(Shown& s) {
        s.view->Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(s.lf->entries.size() - 40));
        ASSERT_TRUE(LargeFile::NearEdge(*s.view));
    }
};

TEST_F(LargeHostTest, FastScrollingQueuesOneRefillDoneAfterTheNotification) {
    const std::string text = NumberedLines("host line ", 0, 80000);
    Shown s = WriteAndShowLarge(L"scroll.txt", text);
    ASSERT_NE(s.lf, nullptr);
    ScrollNearTheEnd(s);
    const uint64_t top = s.lf->entries[s.lf->FirstVisibleEntry(*s.view)].offset;
    TakeRefillRequests();

    SCNotification n{};
    n.nmhdr.code = SCN_UPDATEUI;
    for (int updated : {SC_UPDATE_V_SCROLL, SC_UPDATE_V_SCROLL, SC_UPDATE_SELECTION, SC_UPDATE_CONTENT, SC_UPDATE_V_SCROLL}) {
        n.updated = updated;
        s.frame->OnEditorNotify(s.frame->activePane, &n);
    }
    EXPECT_EQ(s.lf->entries.front().offset, 0u);  // nothing loaded inside the notification
    EXPECT_TRUE(s.lf->refillPosted);
    std::vector<MSG> requests = TakeRefillRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].wParam, static_cast<WPARAM>(s.frame->activePane));
    EXPECT_EQ(requests[0].lParam, reinterpret_cast<LPARAM>(s.frame));

    DispatchMessageW(&requests[0]);
    EXPECT_FALSE(s.lf->refillPosted);
    EXPECT_EQ(s.lf->entries.front().offset, text.find("host line 1460\n"));
    EXPECT_EQ(s.lf->entries[s.lf->FirstVisibleEntry(*s.view)].offset, top);  // the view did not jump

    // A horizontal scroll asks for nothing; a request for a window that is gone, or for a pane that does
    // not exist, is dropped.
    ScrollNearTheEnd(s);
    n.updated = SC_UPDATE_H_SCROLL;
    s.frame->OnEditorNotify(s.frame->activePane, &n);
    EXPECT_TRUE(TakeRefillRequests().empty());
    const uint64_t first = s.lf->entries.front().offset;
    s.lf->refillPosted = true;
    SendMessageW(LargeFile::HostWindow(), LargeFile::kMsgRefill, 2, reinterpret_cast<LPARAM>(s.frame));
    SendMessageW(LargeFile::HostWindow(), LargeFile::kMsgRefill, 0, reinterpret_cast<LPARAM>(s.frame) + 8);
    EXPECT_FALSE(s.lf->refillPosted);
    EXPECT_EQ(s.lf->entries.front().offset, first);
}

TEST_F(LargeHostTest, ARefillDuringAMouseDragWaitsForTheRelease) {
    const std::string text = NumberedLines("drag line ", 0, 80000);
    Shown s = WriteAndShowLarge(L"drag.txt", text);
    ASSERT_NE(s.lf, nullptr);
    ScrollNearTheEnd(s);
    SetCapture(s.view->hwnd);
    SendMessageW(LargeFile::HostWindow(), LargeFile::kMsgRefill, static_cast<WPARAM>(s.frame->activePane),
                 reinterpret_cast<LPARAM>(s.frame));
    EXPECT_TRUE(s.lf->refillDeferred);
    EXPECT_EQ(s.lf->entries.front().offset, 0u);
    s.lf->Tick();  // still held
    EXPECT_EQ(s.lf->entries.front().offset, 0u);

    ReleaseCapture();
    s.lf->Tick();
    EXPECT_FALSE(s.lf->refillDeferred);
    EXPECT_EQ(s.lf->entries.front().offset, text.find("drag line 1460\n"));
}

// Two windows show large files placed where the count has not reached yet: one tick of the host
// window numbers the lines of both, and widens their line-number margins for the count.
TEST_F(LargeHostTest, OneTickNumbersTheLinesOfEveryWindowOnceCounted) {
    std::vector<std::string> texts = {NumberedLines("first ", 0, 150000), NumberedLines("second ", 0, 120000)};
    std::vector<Shown> shown;
    for (size_t i = 0; i < texts.size(); ++i) {
        shown.push_back(WriteAndShowLarge(L"count" + std::to_wstring(i) + L".txt", texts[i]));
        ASSERT_NE(shown.back().lf, nullptr);
    }
    std::vector<int> widths;
    for (Shown& s : shown) {
        s.lf->StartCounting(0);  // nothing merged yet
        s.lf->ScrollTo(*s.view, s.lf->size / 2);
        EXPECT_EQ(s.lf->firstLine, 0u);
        EXPECT_EQ(MarginText(*s.view, static_cast<int64_t>(s.lf->FirstVisibleEntry(*s.view))), "");
        widths.push_back(static_cast<int>(s.view->Call(SCI_GETMARGINWIDTHN, 0)));
        WaitForCounters(*s.lf);
    }
    SendMessageW(LargeFile::HostWindow(), WM_TIMER, LargeFile::kTimerTick, 0);
    for (size_t i = 0; i < shown.size(); ++i) {
        Shown& s = shown[i];
        EXPECT_TRUE(s.lf->CountingComplete());
        const uint64_t top = s.lf->FirstVisibleEntry(*s.view);
        const uint64_t offset = s.lf->entries[top].offset;
        const uint64_t line = static_cast<uint64_t>(std::count(texts[i].begin(), texts[i].begin() + static_cast<ptrdiff_t>(offset), '\n')) + 1;
        EXPECT_EQ(s.lf->EntryLine(top), line);
        EXPECT_EQ(MarginText(*s.view, static_cast<int64_t>(top)), std::to_string(line));
        EXPECT_GT(s.view->Call(SCI_GETMARGINWIDTHN, 0), widths[i]);  // six digits, not four
    }
}

TEST_F(LargeHostTest, TheTimersRunWhileALargeFileIsOpen) {
    const std::string text(1100000, 'x');
    WriteWholeFile(dir / L"a.txt", text);
    WriteWholeFile(dir / L"b.txt", text);
    Document* a = OpenLarge(dir / L"a.txt");
    Document* b = OpenLarge(dir / L"b.txt");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(TimerRuns(LargeFile::kTimerTick));
    EXPECT_TRUE(TimerRuns(LargeFile::kTimerDisk));
    TheApp.ReleaseDoc(a);
    EXPECT_TRUE(TimerRuns(LargeFile::kTimerTick));
    TheApp.ReleaseDoc(b);
    EXPECT_TRUE(LargeFiles().empty());
    EXPECT_FALSE(TimerRuns(LargeFile::kTimerTick));
    EXPECT_FALSE(TimerRuns(LargeFile::kTimerDisk));
    ASSERT_TRUE(OpenLarge(dir / L"a.txt"));
    EXPECT_TRUE(TimerRuns(LargeFile::kTimerTick));
    EXPECT_TRUE(TimerRuns(LargeFile::kTimerDisk));
}

}  // namespace
