#include "LargeTestSupport.h"

#include <memory>

#include "base/Regex.h"
#include "base/Text.h"
#include "large/LargeSearch.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "shell/CommandTable.h"

using namespace largetest;

namespace {

// A regular-expression search held inside one match until the gate opens: what a slow pattern on a
// long line looks like to the window.
HANDLE gate = nullptr;
bool WaitAtGate(std::string_view, std::wstring_view) {
    if (HANDLE g = gate) WaitForSingleObject(g, 20000);
    return false;
}

uint64_t fakeTicks = 0;
uint64_t FakeTicks() { return fakeTicks; }

class LargeFindTest : public LargeWindowTest {
protected:
    void SetUp() override {
        LargeWindowTest::SetUp();
        gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        SetEvent(gate);
        regex::SetGiveUpHookForTests(nullptr);
        LargeFile::startSearchThread = savedStarter;
        LargeFile::searchTicks = savedTicks;
        LargeWindowTest::TearDown();
        CloseHandle(gate);
        gate = nullptr;
    }

    // The lines "line 0" ... with "needle" alone on line 4, over 1 MiB in all.
    Shown OpenNumbered() {
        std::string text = testsupport::NumberedLines("line ", 0, 3) + "needle\n" + testsupport::NumberedLines("line ", 3, 130000);
        return WriteAndShowLarge(L"numbered.txt", text);
    }

    static SearchOptions Options(const char* what, bool wrap = true, bool regexMode = false) {
        SearchOptions o;
        o.what = what;
        o.wrap = wrap;
        o.mode = regexMode ? SearchMode::RegularExpression : SearchMode::Normal;
        return o;
    }

    static void WaitForEnd(LargeFile& lf) {
        for (int i = 0; i < 6000 && lf.search; ++i) {
            testsupport::Pump();
            Sleep(5);
        }
        ASSERT_FALSE(lf.search) << "the search did not end";
    }

    // A search parked inside its first match.
    static void StartParked(const Shown& s, bool count) {
        regex::SetGiveUpHookForTests(WaitAtGate);
        ASSERT_TRUE(LargeFile::Find(s.frame, Options("l(i)ne", true, true), false, count));
        ASSERT_TRUE(s.lf->search);
    }

    LargeFile::ThreadStarter savedStarter = LargeFile::startSearchThread;
    LargeFile::TickSource savedTicks = LargeFile::searchTicks;
};

TEST_F(LargeFindTest, ReportsEveryOutcome) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    CountAll(*s.lf);
    const sptr_t afterNeedle = s.view->Call(SCI_POSITIONFROMLINE, 10);
    const struct {
        const char* name;
        SearchOptions options;
        bool backward, count;
        sptr_t caret;
        std::wstring notice;
        bool selectsNeedle;
    } cases[] = {
        {"found", Options("needle"), false, false, 0, L"Found on line 4.", true},
        {"wrapped to the start", Options("needle"), false, false, afterNeedle, L"Search wrapped to the start.", true},
        {"wrapped to the end", Options("needle"), true, false, 0, L"Search wrapped to the end.", true},
        {"not found without wrap", Options("needle", false), false, false, afterNeedle, L"Can't find \"needle\"", false},
        {"one match", Options("needle"), false, true, 0, L"1 match.", false},
        {"grouped count", Options("line 1"), false, true, 0, L"41,111 matches.", false},
        {"invalid pattern", Options("(", true, true), false, false, 0, L"Invalid regular expression.", false},
    };
    for (const auto& c : cases) {
        s.view->Call(SCI_GOTOPOS, static_cast<uptr_t>(c.caret));
        s.frame->noticeText.clear();
        ASSERT_TRUE(LargeFile::Find(s.frame, c.options, c.backward, c.count)) << c.name;
        WaitForEnd(*s.lf);
        EXPECT_EQ(s.frame->noticeText, c.notice) << c.name;
        if (c.selectsNeedle) { EXPECT_EQ(s.view->TextRange(s.view->Call(SCI_GETSELECTIONSTART), s.view->Call(SCI_GETSELECTIONEND)), "needle") << c.name; }
    }
    // An empty find text starts nothing.
    s.frame->noticeText.clear();
    EXPECT_TRUE(LargeFile::Find(s.frame, Options(""), false, false));
    EXPECT_FALSE(s.lf->search);
    EXPECT_EQ(s.frame->noticeText, L"");
}

TEST_F(LargeFindTest, EscStopsASearchStuckInAMatchAtOnce) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    StartParked(s, true);
    std::weak_ptr<SearchRun> run = s.lf->search;
    MSG esc{};
    esc.hwnd = s.view->hwnd;
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    const ULONGLONG before = GetTickCount64();
    EXPECT_TRUE(LargeFile::PreTranslate(esc));
    EXPECT_LT(GetTickCount64() - before, 5000u) << "the window waited for the match";
    EXPECT_FALSE(s.lf->search);
    EXPECT_EQ(s.frame->noticeText, L"Search stopped.");
    // Nothing more runs for Esc.
    EXPECT_FALSE(LargeFile::PreTranslate(esc));

    // The thread goes on by itself once the match ends; its late end message reports nothing.
    SetEvent(gate);
    for (int i = 0; i < 4000 && !run.expired(); ++i) Sleep(5);
    ASSERT_TRUE(run.expired());
    testsupport::Pump();
    EXPECT_EQ(s.frame->noticeText, L"Search stopped.");
}

// The file changes on disk while the Find dialog's Count of a regular expression runs. A line appended
// is taken in only once the search has ended (the count is of the file as it was when it began); the
// first byte overwritten stops the search, which says so in the dialog and the window, and the file is
// opened again.
TEST_F(LargeFindTest, AFileThatChangesDuringItsSearch) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    CountAll(*s.lf);
    const std::wstring path = dir / L"numbered.txt";
    ShowFindDialog(s.frame, 0);
    const HWND dialog = FindDialogWindow();
    ASSERT_TRUE(dialog);
    SetWindowTextW(GetDlgItem(dialog, kFindWhat), L"need(l)e");
    CheckDlgButton(dialog, kFindNormal, BST_UNCHECKED);
    CheckDlgButton(dialog, kFindExtended, BST_UNCHECKED);
    CheckDlgButton(dialog, kFindRegex, BST_CHECKED);
    auto status = [&] { return testsupport::WindowText(GetDlgItem(dialog, kFindStatus)); };
    auto count = [&] {
        ResetEvent(gate);
        regex::SetGiveUpHookForTests(WaitAtGate);
        const HWND button = GetDlgItem(dialog, kFindCount);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFindCount, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        testsupport::RunLikeTheMainLoop();
        ASSERT_TRUE(s.lf->search) << "no search parked in its first match";
    };

    // One line appended: the poll leaves the file alone while the count runs.
    ASSERT_NO_FATAL_FAILURE(count());
    const uint64_t size = s.lf->size;
    const int64_t lines = s.lf->KnownLineCount();
    Append(path, "line appended\n");
    HostTimer(LargeFile::kTimerDisk);
    EXPECT_TRUE(s.lf->search);
    EXPECT_EQ(s.lf->size, size);
    EXPECT_TRUE(s.lf->CountingComplete());
    EXPECT_EQ(s.lf->KnownLineCount(), lines);
    SetEvent(gate);
    WaitForEnd(*s.lf);
    EXPECT_EQ(status(), L"1 match.");
    // After it, the next poll takes the line in.
    HostTimer(LargeFile::kTimerDisk);
    EXPECT_EQ(s.lf->size, size + 14);
    CountAll(*s.lf);
    EXPECT_EQ(s.lf->KnownLineCount(), lines + 1);

    // The first byte overwritten: the search is stopped and says so; the file is opened again.
    ASSERT_NO_FATAL_FAILURE(count());
    std::weak_ptr<SearchRun> run = s.lf->search;
    s.frame->noticeText.clear();
    Overwrite(path, 0, "L");
    HostTimer(LargeFile::kTimerDisk);
    EXPECT_FALSE(s.lf->search);
    EXPECT_EQ(status(), L"Search stopped.");
    EXPECT_EQ(s.frame->noticeText, L"Search stopped.");
    EXPECT_EQ(s.lf->head.substr(0, 6), "Line 0");
    EXPECT_EQ(LineWithEnd(*s.view, 0), "Line 0\n");
    // The stopped thread's late end changes nothing.
    SetEvent(gate);
    for (int i = 0; i < 4000 && !run.expired(); ++i) Sleep(5);
    ASSERT_TRUE(run.expired());
    testsupport::RunLikeTheMainLoop();
    EXPECT_EQ(status(), L"Search stopped.");
}

TEST_F(LargeFindTest, OnlyTheNewestSearchReports) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    StartParked(s, true);
    const uint64_t older = s.lf->search->sequence;
    regex::SetGiveUpHookForTests(nullptr);
    SetEvent(gate);
    ASSERT_TRUE(LargeFile::Find(s.frame, Options("needle"), false, true));
    ASSERT_TRUE(s.lf->search);
    EXPECT_GT(s.lf->search->sequence, older);
    s.lf->SearchDone(older);
    EXPECT_TRUE(s.lf->search) << "the older end message ended the newer search";
    WaitForEnd(*s.lf);
    EXPECT_EQ(s.frame->noticeText, L"1 match.");
}

TEST_F(LargeFindTest, AThreadThatCannotStartIsReported) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    LargeFile::startSearchThread = [](LPTHREAD_START_ROUTINE, void*) -> HANDLE { return nullptr; };
    ASSERT_TRUE(LargeFile::Find(s.frame, Options("needle"), false, false));
    EXPECT_FALSE(s.lf->search);
    EXPECT_EQ(s.frame->noticeText, L"The search could not be started.");
}

TEST_F(LargeFindTest, ProgressShowsAfterAPause) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    LargeFile::searchTicks = FakeTicks;
    for (bool count : {false, true}) {
        fakeTicks = 1000;
        StartParked(s, count);
        s.frame->noticeText.clear();
        fakeTicks = 1000 + LargeFile::kSearchNoticeDelayMs;
        s.lf->SearchProgress();
        EXPECT_EQ(s.frame->noticeText, L"") << count;
        fakeTicks += 1;
        s.lf->SearchProgress();
        EXPECT_EQ(s.frame->noticeText,
                  count ? L"Counting matches... 0% (Esc to stop)" : L"Searching... 0% (Esc to stop)");
        s.lf->StopSearch();
    }
}

// In a code page of lead and trail bytes, a pair the code page does not define shows as one "?" that
// would encode again as one byte: the offsets of the caret and the selection still come from the
// file's own bytes, so Copy takes exactly the selected bytes and Find Next starts right after the
// selection.
TEST_F(LargeFindTest, CopyAndFindNextKeepToTheFilesBytesPastUndefinedPairs) {
    for (const uint32_t codePage : {932u, 936u, 949u, 950u}) {
        SCOPED_TRACE(codePage);
        const std::string line = "ab\x81\x20\x81\x7f" "x, x, zz\n";
        const std::string text = testsupport::NumberedLines("line ", 0, 5) + line + testsupport::NumberedLines("line ", 5, 130000);
        Shown s = WriteAndShowLarge(L"pairs" + std::to_wstring(codePage) + L".txt", text, Encoding{codePage, false});
        ASSERT_TRUE(s.lf);
        const uint64_t x = text.find("x, x");
        s.lf->Show(*s.view, x, x + 4, false);
        EXPECT_EQ(s.lf->OffsetOf(*s.view, s.view->Call(SCI_GETSELECTIONSTART)), x);
        EXPECT_EQ(s.lf->OffsetOf(*s.view, s.view->Call(SCI_GETSELECTIONEND)), x + 4);
        ASSERT_TRUE(LargeFile::Command(s.frame, cmd::EditCopy));
        EXPECT_EQ(GetClipboardText(s.frame->hwnd), L"x, x");

        // The first "x" selected: the next one is found, not the same one again.
        s.lf->Show(*s.view, x, x + 1, false);
        ASSERT_TRUE(LargeFile::Find(s.frame, Options("x"), false, false));
        WaitForEnd(*s.lf);
        EXPECT_EQ(s.view->Call(SCI_GETSELECTIONSTART), s.lf->PositionOf(*s.view, x + 3));
        DestroyWindows();
        ForgetDocuments();
    }
}

TEST_F(LargeFindTest, CtrlKeysOfALargeFileView) {
    Shown s = OpenNumbered();
    ASSERT_TRUE(s.lf);
    CountAll(*s.lf);
    BYTE saved[256];
    GetKeyboardState(saved);
    auto press = [&](WPARAM key, bool shift) {
        BYTE state[256];
        memcpy(state, saved, sizeof state);
        state[VK_CONTROL] = 0x80;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_MENU] = 0;
        SetKeyboardState(state);
        MSG m{};
        m.hwnd = s.view->hwnd;
        m.message = WM_KEYDOWN;
        m.wParam = key;
        const bool handled = LargeFile::PreTranslate(m);
        SetKeyboardState(saved);
        return handled;
    };
    EXPECT_FALSE(press('C', true)) << "Ctrl+Shift+C";
    EXPECT_FALSE(press('B', false)) << "Ctrl+B";
    EXPECT_TRUE(press(VK_END, false));
    ASSERT_FALSE(s.lf->entries.empty());
    EXPECT_EQ(s.lf->entries.back().offset + s.lf->entries.back().length, s.lf->size);
    EXPECT_TRUE(press(VK_HOME, false));
    EXPECT_EQ(s.lf->entries.front().offset, 0u);
    EXPECT_EQ(s.view->Call(SCI_GETCURRENTPOS), 0);
}

}  // namespace
