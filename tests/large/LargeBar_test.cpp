// The large-file scroll bar: its arithmetic for places near both ends of tiny and huge files, and on
// real windows its place beside the editor, dragging, paging with a held button (the repeat timer
// driven by the test), the mouse wheel, the percentage screen readers get, and its end with the window.
#include "large/LargeTestSupport.h"

#include <windowsx.h>
#include <commctrl.h>

#include <vector>

#include "large/LargeBar.h"
#include "shell/CommandTable.h"

namespace {

using largetest::Shown;
using testsupport::NumberedLines;

constexpr uint64_t kGiB = 1ull << 30;

TEST(LargeBarArithmetic, PercentThumbAndDragTarget) {
    struct Case {
        const char* name;
        largebar::Range range;
        int h;
        int percent;
        int top, height;
        uint64_t scroll;
    } cases[] = {
        {"top of a small file", {0, 100, 1000}, 500, 0, 0, 50, 900},
        {"bottom of a small file", {900, 100, 1000}, 500, 100, 450, 50, 900},
        {"middle", {450, 100, 1000}, 500, 50, 225, 50, 900},
        {"a place past the scroll range counts as the end", {990, 100, 1000}, 500, 100, 450, 50, 900},
        {"a tiny file that fits on the page", {0, 12, 12}, 500, 0, 0, 500, 0},
        {"a page larger than the file", {0, 40, 12}, 500, 0, 0, 500, 0},
        {"one byte before the end of a huge file", {8 * kGiB - 4097, 4096, 8 * kGiB}, 600, 99, 575, 24, 8 * kGiB - 4096},
        {"the end of a huge file", {8 * kGiB - 4096, 4096, 8 * kGiB}, 600, 100, 576, 24, 8 * kGiB - 4096},
        {"a huge file near its start", {4096, 4096, 8 * kGiB}, 600, 0, 0, 24, 8 * kGiB - 4096},
        {"a track shorter than the minimum thumb", {50, 10, 100}, 10, 55, 0, 10, 90},
        {"a 100 TiB file does not overflow", {25ull << 40, 1 << 20, 100ull << 40}, 1000, 25, 244, 24,
         (100ull << 40) - (1 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(largebar::Percent(c.range), c.percent);
        largebar::Thumb thumb;
        ASSERT_TRUE(largebar::ThumbOf(c.range, c.h, largebar::kMinThumb, thumb));
        EXPECT_EQ(thumb.top, c.top);
        EXPECT_EQ(thumb.height, c.height);
        EXPECT_EQ(thumb.scroll, c.scroll);
        EXPECT_LE(thumb.top + thumb.height, c.h);
        // Dragging the thumb's top to where it stands gives back a place at or just before the range's.
        if (thumb.scroll > 0 && c.h > thumb.height) {
            EXPECT_EQ(largebar::DragTarget(0, c.h, thumb), 0u);
            EXPECT_EQ(largebar::DragTarget(c.h - thumb.height, c.h, thumb), thumb.scroll);
            EXPECT_EQ(largebar::DragTarget(c.h * 4, c.h, thumb), thumb.scroll);  // below the track: the end
            EXPECT_EQ(largebar::DragTarget(-30, c.h, thumb), 0u);                // above it: the start
            EXPECT_LE(largebar::DragTarget(thumb.top, c.h, thumb), std::min(c.range.pos, thumb.scroll));
        }
    }
    largebar::Thumb none;
    EXPECT_FALSE(largebar::ThumbOf({0, 1, 10}, 0, 24, none));
    EXPECT_FALSE(largebar::ThumbOf({0, 1, 10}, -5, 24, none));
}

// What the test sees of UI Automation and of the paging timer.
struct Seen {
    std::vector<std::pair<double, double>> changes;  // old and new value of each property-change event
    std::vector<UINT> timers;                         // the intervals asked for
};
Seen* g_seen = nullptr;

LRESULT WINAPI FakeReturnProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) { return 1; }
HRESULT WINAPI FakeRaise(IRawElementProviderSimple*, PROPERTYID id, VARIANT before, VARIANT after) {
    if (id == 30047 && before.vt == VT_R8 && after.vt == VT_R8) g_seen->changes.push_back({before.dblVal, after.dblVal});
    return S_OK;
}
BOOL WINAPI FakeListening() { return TRUE; }
void RecordTimer(HWND, UINT_PTR id, UINT ms) {
    if (id == largebar::kTimerPage) g_seen->timers.push_back(ms);
}

class LargeBarTest : public largetest::LargeWindowTest {
protected:
    Seen seen;
    access::UiaApi api;

    void SetUp() override {
        LargeWindowTest::SetUp();
        g_seen = &seen;
        api.returnRawElementProvider = FakeReturnProvider;
        api.raisePropertyChanged = FakeRaise;
        api.clientsAreListening = FakeListening;
        access::SetUiaApiForTests(&api);
        largebar::setTimer = RecordTimer;
    }
    void TearDown() override {
        LargeWindowTest::TearDown();
        largebar::setTimer = [](HWND window, UINT_PTR id, UINT ms) { SetTimer(window, id, ms, nullptr); };
        access::SetUiaApiForTests(nullptr);
        g_seen = nullptr;
    }

    static LargeBar* BarOf(const Shown& s) { return LargeBar::For(s.frame, s.frame->activePane, false); }
    static LRESULT Mouse(LargeBar* bar, UINT message, int y) {
        testSending = true;
        const LRESULT result =
            SendMessageW(bar->hwnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(4, y));
        testSending = false;
        return result;
    }
    // While pressed the bar holds the capture, and the mouse moves the system makes up when another
    // test program moves the real cursor reach it and move its pointer: while an object of this class
    // lives, the bar hears only the moves the test sends.
    class OnlyTestMoves {
    public:
        explicit OnlyTestMoves(HWND bar) : bar_(bar) { SetWindowSubclass(bar_, Proc, kSubclass, 0); }
        ~OnlyTestMoves() { RemoveWindowSubclass(bar_, Proc, kSubclass); }
        OnlyTestMoves(const OnlyTestMoves&) = delete;
        OnlyTestMoves& operator=(const OnlyTestMoves&) = delete;

    private:
        static constexpr UINT_PTR kSubclass = 0x4D4D;
        static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
            if (message == WM_MOUSEMOVE && !testSending) return 0;
            return DefSubclassProc(window, message, wParam, lParam);
        }
        HWND bar_;
    };
    static inline bool testSending = false;
    static int FirstVisible(const Shown& s) { return static_cast<int>(s.view->Call(SCI_GETFIRSTVISIBLELINE)); }
    static uint64_t TopOffset(const Shown& s) { return s.lf->entries[s.lf->FirstVisibleEntry(*s.view)].offset; }
};

TEST_F(LargeBarTest, SitsBesideTheEditorAndFollowsTheViewToBothEnds) {
    const std::string text = NumberedLines("bar line ", 0, 200000);
    Shown s = WriteAndShowLarge(L"bar.txt", text);
    ASSERT_NE(s.lf, nullptr);
    CountAll(*s.lf);
    LargeBar* bar = BarOf(s);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->hwnd, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(bar->hwnd, GWL_STYLE) & WS_VISIBLE);
    wchar_t className[32] = {};
    GetClassNameW(bar->hwnd, className, 32);
    EXPECT_STREQ(className, L"OrvaneLargeBar");

    // The editor gives up the bar's width at its right edge; the bar spans the editor's height.
    const int width = LargeFile::BarWidth(s.frame, s.frame->activePane);
    EXPECT_EQ(width, GetSystemMetricsForDpi(SM_CXVSCROLL, GetDpiForWindow(s.frame->hwnd)));
    RECT barRect, editorRect;
    GetWindowRect(bar->hwnd, &barRect);
    GetWindowRect(s.view->hwnd, &editorRect);
    EXPECT_EQ(barRect.right - barRect.left, width);
    EXPECT_EQ(barRect.left, editorRect.right);
    EXPECT_EQ(barRect.top, editorRect.top);
    EXPECT_EQ(barRect.bottom, editorRect.bottom);
    EXPECT_EQ(LargeFile::BarWidth(s.frame, 1), 0);  // not split

    // At the top of the file the thumb's top is the bar's; the value is 0.
    RECT client;
    largebar::Thumb thumb;
    ASSERT_TRUE(bar->Thumb(client, thumb));
    EXPECT_EQ(thumb.top, client.top);
    EXPECT_GE(thumb.height, largebar::kMinThumb);
    bar->Update();
    EXPECT_EQ(bar->element.value, 0);

    // A screen reader asks for the provider; from then on a change raises the RangeValue event.
    constexpr LPARAM kUiaRootObjectId = -25;
    SendMessageW(bar->hwnd, WM_GETOBJECT, 0, kUiaRootObjectId);
    // Dragging the thumb down to the bottom shows the file's last lines: the value is 100.
    Mouse(bar, WM_LBUTTONDOWN, thumb.top + 2);
    EXPECT_TRUE(bar->dragging);
    Mouse(bar, WM_MOUSEMOVE, client.bottom + 40);
    Mouse(bar, WM_LBUTTONUP, client.bottom + 40);
    EXPECT_FALSE(bar->dragging);
    EXPECT_EQ(bar->element.value, 100);
    ASSERT_FALSE(seen.changes.empty());
    EXPECT_EQ(seen.changes.front().first, 0.0);
    EXPECT_EQ(seen.changes.back().second, 100.0);
    ASSERT_TRUE(bar->Thumb(client, thumb));
    EXPECT_EQ(thumb.top + thumb.height, client.bottom);
    s.view->Call(SCI_DOCUMENTEND);
    EXPECT_EQ(s.lf->entries.back().offset + s.lf->entries.back().length, text.size());
    EXPECT_NE(s.view->Text().find("bar line 199999"), std::string::npos);

    // Dragging half-way lands near the middle of the file.
    ASSERT_TRUE(bar->Thumb(client, thumb));
    Mouse(bar, WM_LBUTTONDOWN, thumb.top + 1);
    Mouse(bar, WM_MOUSEMOVE, 1 + (client.bottom - client.top - thumb.height) / 2);
    Mouse(bar, WM_LBUTTONUP, 0);
    const uint64_t middle = s.lf->entries[s.lf->FirstVisibleEntry(*s.view)].offset;
    EXPECT_NEAR(static_cast<double>(middle), text.size() / 2.0, text.size() / 50.0);
    EXPECT_NEAR(bar->element.value, 50, 2);
}

TEST_F(LargeBarTest, AHeldPressPagesAtOnceAfter350MsThenEvery50UntilTheThumbIsUnderThePointer) {
    Shown s = WriteAndShowLarge(L"page.txt", NumberedLines("paging line ", 0, 90000));
    ASSERT_NE(s.lf, nullptr);
    // Counted first: numbers arriving from the background count while the bar pages would widen the
    // margin and move the lines under the test's feet.
    CountAll(*s.lf);
    testsupport::Pump();
    LargeBar* bar = BarOf(s);
    ASSERT_NE(bar, nullptr);
    RECT client;
    largebar::Thumb thumb;
    ASSERT_TRUE(bar->Thumb(client, thumb));
    const int pointer = thumb.top + thumb.height + 10;  // some way below
    const int page = std::max<int>(static_cast<int>(s.view->Call(SCI_LINESONSCREEN)) - 1, 1);

    // The bar holds the capture while pressed, so mouse moves that Wine makes up when windows of other
    // test programs come and go reach it with the real cursor's place: put the cursor where the press is.
    POINT screen{4, pointer};
    ClientToScreen(bar->hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    OnlyTestMoves onlyOurs(bar->hwnd);
    const int before = FirstVisible(s);
    Mouse(bar, WM_LBUTTONDOWN, pointer);
    EXPECT_EQ(bar->pageDir, 1);
    EXPECT_EQ(FirstVisible(s), before + page);  // one page at once
    ASSERT_EQ(seen.timers, std::vector<UINT>{largebar::kFirstRepeatMs});
    int pages = 1;
    for (int tick = 0; tick < 400; ++tick) {
        SendMessageW(bar->hwnd, WM_TIMER, largebar::kTimerPage, 0);
        testsupport::Pump();  // the refills the scrolling asked for
        ++pages;
        ASSERT_TRUE(bar->Thumb(client, thumb));
        if (thumb.top + thumb.height > pointer) break;
    }
    // Once the thumb is under the pointer, the repeats change nothing.
    const uint64_t reached = TopOffset(s);
    for (int tick = 0; tick < 3; ++tick) SendMessageW(bar->hwnd, WM_TIMER, largebar::kTimerPage, 0);
    EXPECT_EQ(TopOffset(s), reached);
    ASSERT_GE(seen.timers.size(), 2u);
    for (size_t i = 1; i < seen.timers.size(); ++i) EXPECT_EQ(seen.timers[i], largebar::kRepeatMs);
    // It stopped with the thumb under the pointer, not at the end of the file.
    ASSERT_TRUE(bar->Thumb(client, thumb));
    EXPECT_LT(thumb.top, pointer + 1);
    EXPECT_GE(thumb.top + thumb.height, pointer);
    EXPECT_GT(pages, 1);
    EXPECT_LT(s.lf->entries[s.lf->FirstVisibleEntry(*s.view)].offset + 4096, s.lf->size);

    // Releasing ends the paging; further timer messages change nothing.
    Mouse(bar, WM_LBUTTONUP, pointer);
    EXPECT_EQ(bar->pageDir, 0);
    const int resting = FirstVisible(s);
    SendMessageW(bar->hwnd, WM_TIMER, largebar::kTimerPage, 0);
    EXPECT_EQ(FirstVisible(s), resting);

    // Above the thumb pages up.
    ASSERT_TRUE(bar->Thumb(client, thumb));
    Mouse(bar, WM_LBUTTONDOWN, client.top);
    EXPECT_EQ(bar->pageDir, -1);
    EXPECT_EQ(FirstVisible(s), resting - page);
    Mouse(bar, WM_LBUTTONUP, client.top);

    // The wheel over the bar scrolls the editor.
    const int wheelFrom = FirstVisible(s);
    SendMessageW(bar->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(4, 4));
    EXPECT_GT(FirstVisible(s), wheelFrom);
}

TEST_F(LargeBarTest, HiddenForOtherDocumentsAndDestroyedWithTheWindow) {
    Shown s = WriteAndShowLarge(L"hide.txt", NumberedLines("line ", 0, 100000));
    ASSERT_NE(s.lf, nullptr);
    LargeBar* bar = BarOf(s);
    ASSERT_NE(bar, nullptr);
    HWND window = bar->hwnd;
    s.frame->RunCommand(cmd::FileNew);
    testsupport::Pump();
    EXPECT_EQ(LargeFile::BarWidth(s.frame, 0), 0);
    EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);
    s.frame->ActivateDoc(s.doc);
    testsupport::Pump();
    EXPECT_EQ(LargeBar::For(s.frame, 0, false), bar);  // the same bar, shown again
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);

    DestroyWindow(s.frame->hwnd);
    testsupport::Pump();
    EXPECT_FALSE(IsWindow(window));
    for (LargeBar* left : LargeBars()) EXPECT_NE(left->frame, s.frame);
}

}  // namespace
