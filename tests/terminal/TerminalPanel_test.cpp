// The Terminal panel in a window: when the shell starts, fitting the screen to the control, how the
// shell's end and failed starts are told, and the mirror of the screen in the control (slices of a
// flood, the batched top cut, scrolling, colours, the caret and copying). The shell's output comes
// from the fake process replaying recorded captures; under Wine itself only what its pseudo console
// shows is checked.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Process.h"
#include "base/RunCommand.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "panels/PanelHost.h"
#include "shell/Commands.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"
#include "terminal/FakeShell.h"
#include "terminal/Terminal.h"

namespace {

using termtest::Log;
using termtest::Script;
using testsupport::Pump;

// A clock on which time passes only while the control takes new lines, each costing g_lineMicros.
TerminalPanel* g_timed = nullptr;
uint64_t g_lineMicros = 0;
uint64_t g_clockOffset = 0;
uint64_t DrawingClock() { return g_clockOffset + (g_timed ? g_timed->end * g_lineMicros : 0); }

class TerminalPanelTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        TheSettings.Shell = L"cmd";
        LoadShortcuts();
    }
    void TearDown() override {
        TerminalPanel::clock = MonotonicMicros;
        g_timed = nullptr;
        g_clockOffset = 0;
        DestroyWindows();
        ForgetDocuments();
        ResetSettings();
    }

    // A panel of its own, shown at the size, with the window as its parent.
    static std::unique_ptr<TerminalPanel> Standalone(Frame* frame, int width = 700, int height = 300) {
        auto panel = std::make_unique<TerminalPanel>();
        panel->frame = frame;
        EXPECT_TRUE(panel->Create(frame->hwnd));
        SetWindowPos(panel->hwnd, HWND_TOP, 0, 0, width, height, SWP_SHOWWINDOW);
        panel->Shown();
        Drain(*panel);
        return panel;
    }

    // Waits for the launch thread and the replay, then draws everything.
    static void Settle(TerminalPanel& panel) {
        if (panel.session && panel.session->launchThread.joinable()) panel.session->launchThread.join();
        if (!Script().startError) { EXPECT_EQ(WaitForSingleObject(termtest::ReplayDone(), 20000), WAIT_OBJECT_0); }
        Drain(panel);
    }

    // Refreshes until no slice is left over.
    static void Drain(TerminalPanel& panel) {
        for (int i = 0; i < 100000; ++i) {
            panel.Refresh();
            if (!KillTimer(panel.hwnd, TerminalPanel::kTimerRetry)) break;
        }
    }

    static std::string DocLine(TerminalPanel& panel, int64_t line) {
        const sptr_t start = panel.view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        return panel.view.TextRange(start, panel.view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)));
    }
    static int64_t LineCount(TerminalPanel& panel) { return panel.view.Call(SCI_GETLINECOUNT); }
    static int64_t CaretLine(TerminalPanel& panel) {
        return panel.view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(panel.view.Call(SCI_GETCURRENTPOS)));
    }
    // The last line of the document with text on it.
    static std::string LastText(TerminalPanel& panel) {
        for (int64_t line = LineCount(panel) - 1; line >= 0; --line) {
            std::string text = DocLine(panel, line);
            if (!text.empty()) return text;
        }
        return {};
    }

    // Every line the screen stores stands in the control as the screen gives it, styles included.
    static void ExpectMirror(TerminalPanel& panel, const std::string& what) {
        term::Screen& screen = *panel.screen;
        std::lock_guard<std::mutex> lock(screen.mutex);
        const size_t history = screen.lines.size() - static_cast<size_t>(screen.rows);
        EXPECT_EQ(panel.end, screen.dropped + screen.lines.size()) << what;
        EXPECT_EQ(static_cast<uint64_t>(LineCount(panel)), panel.end - panel.top) << what;
        auto check = [&](const term::Line& line, uint64_t number) {
            if (number < panel.top) return;
            term::LineUpdate expected;
            term::Screen::LineText(line, expected);
            const auto d = static_cast<int64_t>(number - panel.top);
            ASSERT_EQ(DocLine(panel, d), expected.text) << what << " line " << number;
            const sptr_t start = panel.view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(d));
            for (size_t i = 0; i < expected.styles.size(); ++i) {
                const int index = static_cast<uint8_t>(expected.styles[i]);
                ASSERT_EQ(panel.view.Call(SCI_GETSTYLEAT, static_cast<uptr_t>(start) + i), index < 32 ? index : index + 8)
                    << what << " line " << number << " byte " << i;
            }
            EXPECT_EQ(panel.view.Call(SCI_GETLINESTATE, static_cast<uptr_t>(d)), line.wrapped ? 1 : 0) << what << " line " << number;
        };
        for (size_t i = 0; i < history; ++i) check(screen.lines[i], screen.dropped + i);
        for (int row = 0; row < screen.rows; ++row) check(screen.LineAt(row), screen.RowNumber(row));
    }

    termtest::UseFakeShell fake_;
};

// ---- Starting, fitting, ending ----

TEST_F(TerminalPanelTest, ShownItGreetsTheFirstFocusStartsTheShellAndTypingMeanwhileArrives) {
    // The layout shows the panel as the window opens: shown, without the focus.
    TheSettings.Layouts[UiMode::Advanced].Panels |= 1 << kPanelTerminal;
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Script().chunks = {"PS C:\\> "};
    TerminalPanel* panel = ext::TerminalOf(frame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->shell, TerminalPanel::ShellState::None);
    EXPECT_EQ(DocLine(*panel, 0), "Click here or press Ctrl+` to start the shell.");
    EXPECT_FALSE(KillTimer(panel->hwnd, TerminalPanel::kTimerStart));
    EXPECT_EQ(Log().starts, 0);

    panel->Send("dir\r");  // typed before any shell: kept for it
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, panel->view.hwnd), panel->view.hwnd);
    EXPECT_TRUE(panel->holdsFocus);
    EXPECT_EQ(frame->FocusTarget(), panel->view.hwnd);
    // The start waits for its 1 ms timer; it is set, and its message is what starts the shell.
    EXPECT_EQ(Log().starts, 0);
    ASSERT_TRUE(KillTimer(panel->hwnd, TerminalPanel::kTimerStart));
    SendMessageW(panel->hwnd, WM_TIMER, TerminalPanel::kTimerStart, 0);
    EXPECT_EQ(panel->shell, TerminalPanel::ShellState::Started);
    Settle(*panel);
    EXPECT_EQ(Log().starts, 1);
    EXPECT_EQ(Log().written, "dir\r");
    EXPECT_EQ(DocLine(*panel, 0), "Click here or press Ctrl+` to start the shell.PS C:\\>");
    EXPECT_TRUE(KillTimer(panel->hwnd, TerminalPanel::kTimerRefresh));  // drawing while the shell runs

    // Hiding the panel while it has the focus hands the focus to the window.
    frame->ShowPanel(kPanelTerminal, false);
    Pump();
    EXPECT_FALSE(panel->holdsFocus);
    EXPECT_NE(GetFocus(), panel->view.hwnd);
    EXPECT_NE(frame->FocusTarget(), panel->view.hwnd);
}

TEST_F(TerminalPanelTest, FittingWaitsForTheLastSizeChangeAndKeepsTwoColumns) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    auto panel = Standalone(frame, 700, 300);
    panel->StartShell();
    Settle(*panel);
    const int cell = static_cast<int>(panel->view.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("M")));
    const int line = static_cast<int>(panel->view.Call(SCI_TEXTHEIGHT, 0));
    const int bar = GetSystemMetricsForDpi(SM_CXVSCROLL, GetDpiForWindow(panel->hwnd)) +
                    2 * static_cast<int>(panel->view.Call(SCI_GETMARGINLEFT));
    ASSERT_GT(cell, 0);
    EXPECT_EQ(panel->columns, (700 - bar) / cell);
    EXPECT_EQ(panel->rows, 300 / line);

    struct Case {
        int width, height, columns, rows;
    } cases[] = {
        {bar + 40 * cell + cell / 2, 10 * line + 3, 40, 10},
        {bar + cell + cell / 2, 4 * line, 2, 4},  // room for one cell: still two
        {bar + 30 * cell, line / 2, 30, 1},
    };
    for (const Case& c : cases) {
        // A burst of size changes: nothing until the fit timer, which each change started again.
        const int before = panel->columns;
        for (int step = 3; step >= 0; --step) SetWindowPos(panel->hwnd, nullptr, 0, 0, c.width + step, c.height, SWP_NOZORDER);
        EXPECT_EQ(panel->columns, before);
        ASSERT_TRUE(KillTimer(panel->hwnd, TerminalPanel::kTimerFit));
        SendMessageW(panel->hwnd, WM_TIMER, TerminalPanel::kTimerFit, 0);
        EXPECT_EQ(panel->columns, c.columns) << c.width;
        EXPECT_EQ(panel->rows, c.rows) << c.height;
        EXPECT_EQ(panel->screen->columns, c.columns);
        EXPECT_EQ(panel->screen->rows, c.rows);
        std::lock_guard<std::mutex> lock(Log().mutex);
        ASSERT_FALSE(Log().resizes.empty());
        EXPECT_EQ(Log().resizes.back(), std::make_pair(c.columns, c.rows));
    }
    // Zooming the control changes the cell size: it fits again.
    SetWindowPos(panel->hwnd, nullptr, 0, 0, 700, 300, SWP_NOZORDER);
    SendMessageW(panel->hwnd, WM_TIMER, TerminalPanel::kTimerFit, 0);
    const int wide = panel->columns;
    panel->view.Call(SCI_SETZOOM, 8);
    ASSERT_TRUE(KillTimer(panel->hwnd, TerminalPanel::kTimerFit));
    SendMessageW(panel->hwnd, WM_TIMER, TerminalPanel::kTimerFit, 0);
    EXPECT_LT(panel->columns, wide);
}

TEST_F(TerminalPanelTest, TheHistorySettingIsClampedForTheScreen) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    const std::pair<int, int> cases[] = {{50, 1000}, {20000, 20000}, {500000, 100000}};
    for (const auto& [setting, lines] : cases) {
        TheSettings.History = setting;
        TerminalPanel panel;
        ASSERT_TRUE(panel.Create(frame->hwnd));
        EXPECT_EQ(panel.screen->historyLimit, lines) << setting;
    }
}

TEST_F(TerminalPanelTest, TheShellsEndAndFailedStartsAreToldAndEnterTriesAgain) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    struct Case {
        const char* what;
        std::wstring setting;
        uint32_t startError;
        uint32_t exitCode;
        std::wstring message;
    } cases[] = {
        {"ended, top bit set", L"cmd", 0, 0xC0000005u,
         L"Shell ended (exit code 3221225477). Press Enter for a new one."},
        {"ended", L"cmd", 0, 0, L"Shell ended (exit code 0). Press Enter for a new one."},
        {"refused", L"cmd", ERROR_ACCESS_DENIED, 0,
         L"Command Prompt didn't start: " + Trim(ErrorText(ERROR_ACCESS_DENIED)) + L" Press Enter to try again."},
        {"not installed (Wine has no WSL)", L"wsl", 0, 0,
         L"WSL didn't start: " + Trim(ErrorText(ERROR_FILE_NOT_FOUND)) + L" Press Enter to try again."},
    };
    for (const Case& c : cases) {
        TheSettings.Shell = c.setting;
        Script() = {};
        Script().chunks = {"output\r\n"};
        Script().exitAfter = true;
        Script().exitCode = c.exitCode;
        Script().startError = c.startError;
        auto panel = Standalone(frame);
        panel->StartShell();
        Settle(*panel);
        EXPECT_EQ(panel->shell, TerminalPanel::ShellState::Ended) << c.what;
        EXPECT_EQ(panel->session, nullptr) << c.what;
        EXPECT_FALSE(KillTimer(panel->hwnd, TerminalPanel::kTimerRefresh)) << c.what;
        EXPECT_EQ(ToWide(LastText(*panel)), c.message) << c.what;
        // Nothing is sent to a shell that is gone; Enter starts a new one.
        const std::string written = Log().written;
        panel->Send("x");
        EXPECT_EQ(Log().written, written);
        const int starts = Log().starts;
        Script().startError = 0;
        Script().exitAfter = false;
        MSG enter{panel->view.hwnd, WM_KEYDOWN, VK_RETURN, 0x1C0001, 0, {}};
        EXPECT_TRUE(panel->KeyDown(enter)) << c.what;
        Settle(*panel);
        EXPECT_EQ(panel->shell, c.setting == L"cmd" ? TerminalPanel::ShellState::Started : TerminalPanel::ShellState::Ended)
            << c.what;
        EXPECT_EQ(Log().starts, c.setting == L"cmd" ? starts + 1 : starts) << c.what;
    }
}

// A command line that is no program: under Wine's own pseudo console the panel names it.
TEST_F(TerminalPanelTest, UnderTheSystemsPseudoConsoleAMissingProgramAndAnExitAreTold) {
    term::SetShellProcessFactoryForTests(nullptr);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    const std::wstring streams = testsupport::TestBinFolder() + L"\\streams.exe";
    struct Case {
        std::wstring shell;
        std::wstring message;
    } cases[] = {
        {proc::QuoteArg(streams) + L" 0 0 -1073741819", L"Shell ended (exit code 3221225477). Press Enter for a new one."},
        {L"Z:\\no\\such\\shell.exe", L"Z:\\no\\such\\shell.exe didn't start: "},
    };
    for (const Case& c : cases) {
        TheSettings.Shell = c.shell;
        auto panel = Standalone(frame);
        panel->StartShell();
        // Bounded only to fail rather than hang: the wake-up message comes when the process ended.
        for (int i = 0; i < 600 && panel->shell != TerminalPanel::ShellState::Ended; ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            Pump();
            panel->Refresh();
        }
        ASSERT_EQ(panel->shell, TerminalPanel::ShellState::Ended) << ToUtf8(c.shell);
        EXPECT_EQ(ToWide(LastText(*panel)).substr(0, c.message.size()), c.message);
    }
}

TEST_F(TerminalPanelTest, WithoutPseudoConsolesItSaysWhichWindowsItNeeds) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    auto panel = Standalone(frame);
    const proc::PseudoConsoleFunctions previous = proc::ReplacePseudoConsoleApi({});
    for (int attempt = 0; attempt < 2; ++attempt) {  // Enter tries again, with the same answer
        if (attempt == 0) panel->StartShell();
        else EXPECT_TRUE(panel->KeyDown(MSG{panel->view.hwnd, WM_KEYDOWN, VK_RETURN, 0x1C0001, 0, {}}));
        EXPECT_EQ(panel->shell, TerminalPanel::ShellState::Ended);
        EXPECT_EQ(LastText(*panel), "The terminal needs Windows 10 version 1809 or later.");
    }
    proc::ReplacePseudoConsoleApi(previous);
    EXPECT_EQ(Log().starts, 0);
}

// ---- The mirror ----

TEST_F(TerminalPanelTest, EachReplayedCaptureStandsInTheControlAsTheScreenHasIt) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    for (const wchar_t* name : {L"ls_color", L"git_log", L"utf8", L"chunk_split", L"vim", L"vttest", L"htop"}) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(std::wstring(L"terminal\\") + name + L".bin"), bytes));
        for (size_t chunk : {size_t{1000}, size_t{4096 * 3 + 7}}) {
            Script().chunks = termtest::Chunks(bytes, chunk);
            auto panel = Standalone(frame, 900, 400);
            panel->StartShell();
            Settle(*panel);
            ExpectMirror(*panel, ToUtf8(name) + " in chunks of " + std::to_string(chunk));
        }
    }
}

TEST_F(TerminalPanelTest, AFloodIsDrawnInBoundedSlicesAndTheCaretMovesAfterTheLast) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    struct Case {
        const char* name;
        uint64_t lineMicros;   // what the control takes for one line
        bool barsMoveMidway;   // the flood lasts over a second: the scroll bars follow before its end
    };
    const Case cases[] = {
        {"a fast control", 10, false},
        {"a slow control", 100, false},
        {"a control that takes a whole slice for a few lines", 700, true},
    };
    for (const Case& c : cases) {
        auto panel = Standalone(frame, 700, 300);
        panel->FeedOwn("\r\n");
        Drain(*panel);
        ASSERT_LT(panel->rows, 400);
        EXPECT_EQ(CaretLine(*panel), 1) << c.name;
        std::string flood;
        for (int i = 0; i < 1999; ++i) flood += "line " + std::to_string(i) + "\r\n";
        flood += "last";
        panel->FeedOwn(flood);  // 2,000 changed lines: the cursor's and 1,999 below it

        g_timed = panel.get();
        g_lineMicros = c.lineMicros;
        TerminalPanel::clock = DrawingClock;
        panel->scrollBarsAt = DrawingClock();
        // What it learnt on the real clock, where a loaded machine makes a pass or the scroll bars dear.
        panel->lineCost = 0;
        panel->scrollBarsCost = 0;
        SCROLLINFO bars{sizeof(bars), SIF_RANGE};
        GetScrollInfo(panel->view.hwnd, SB_VERT, &bars);
        const int barsBefore = bars.nMax;
        bool barsMoved = false;
        int slices = 0;
        int64_t lines = LineCount(*panel);
        for (bool more = true; more; ++slices) {
            ASSERT_LT(slices, 10000) << c.name;
            const uint64_t start = DrawingClock();
            panel->Refresh();
            EXPECT_LE(DrawingClock() - start, 8000u) << c.name << " slice " << slices;
            EXPECT_TRUE(GetWindowLongPtrW(panel->view.hwnd, GWL_STYLE) & WS_VISIBLE) << c.name;  // it draws again
            EXPECT_GE(LineCount(*panel), lines) << c.name;
            lines = LineCount(*panel);
            more = KillTimer(panel->hwnd, TerminalPanel::kTimerRetry);
            if (more) {
                EXPECT_EQ(CaretLine(*panel), 1) << c.name << " slice " << slices;
                panel->Refresh(true);  // the shell's wake-up meanwhile waits for the timer
                EXPECT_EQ(LineCount(*panel), lines) << c.name;
                GetScrollInfo(panel->view.hwnd, SB_VERT, &bars);
                barsMoved = barsMoved || bars.nMax != barsBefore;
            }
        }
        EXPECT_GT(slices, 1) << c.name;
        EXPECT_EQ(barsMoved, c.barsMoveMidway) << c.name;
        EXPECT_EQ(LineCount(*panel), 2001) << c.name;
        EXPECT_EQ(CaretLine(*panel), 2000) << c.name;
        EXPECT_EQ(DocLine(*panel, 2000), "last") << c.name;
        // The scroll bars follow the document once it is drawn.
        bars = {sizeof(bars), SIF_RANGE | SIF_POS};
        GetScrollInfo(panel->view.hwnd, SB_VERT, &bars);
        EXPECT_EQ(bars.nMax + 1, LineCount(*panel)) << c.name;
        EXPECT_EQ(bars.nPos, panel->view.Call(SCI_GETFIRSTVISIBLELINE)) << c.name;
        ExpectMirror(*panel, c.name);
        TerminalPanel::clock = MonotonicMicros;
    }

    // Should the timer never come, a wake-up counts again once the rest is over.
    {
        auto panel = Standalone(frame, 700, 300);
        panel->FeedOwn(std::string(2000, '\n'));
        g_timed = panel.get();
        g_lineMicros = 700;
        TerminalPanel::clock = DrawingClock;
        panel->lineCost = 0;
        panel->Refresh();
        ASSERT_TRUE(KillTimer(panel->hwnd, TerminalPanel::kTimerRetry));
        const int64_t lines = LineCount(*panel);
        panel->Refresh(true);
        EXPECT_EQ(LineCount(*panel), lines);
        g_clockOffset += 50000;
        panel->Refresh(true);
        EXPECT_GT(LineCount(*panel), lines);
        TerminalPanel::clock = MonotonicMicros;
        g_timed = nullptr;
    }

    // Scrolled into the history the view stays; at the bottom it follows the output.
    auto panel = Standalone(frame, 700, 300);
    panel->FeedOwn(std::string(300, '\n'));
    Drain(*panel);
    panel->view.Call(SCI_SETFIRSTVISIBLELINE, 100);
    panel->FeedOwn("\r\nmore\r\nmore");
    Drain(*panel);
    EXPECT_EQ(panel->view.Call(SCI_GETFIRSTVISIBLELINE), 100);
    panel->ScrollToBottom();
    panel->FeedOwn("\r\nmore\r\nmore");
    Drain(*panel);
    EXPECT_EQ(panel->view.Call(SCI_GETFIRSTVISIBLELINE) + panel->view.Call(SCI_LINESONSCREEN), LineCount(*panel));
    ExpectMirror(*panel, "scrolling");

    // Output that outruns the history is drawn from the oldest line the screen still keeps.
    TheSettings.History = 1000;
    auto outrun = Standalone(frame, 700, 300);
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\r\n";
    outrun->FeedOwn(text);
    Drain(*outrun);
    EXPECT_GT(outrun->top, 0u);
    ExpectMirror(*outrun, "outrun");
}

TEST_F(TerminalPanelTest, TheTopIsCutInBatchesAndAtOnceAfterClearingTheHistory) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TheSettings.History = 10000;
    auto panel = Standalone(frame, 700, 300);
    term::Screen& screen = *panel->screen;
    int next = 0;
    auto feedUntilDropped = [&](uint64_t dropped) {
        std::string text;
        while (true) {
            {
                std::lock_guard<std::mutex> lock(screen.mutex);
                if (screen.dropped >= dropped) break;
            }
            panel->FeedOwn("\r\nline " + std::to_string(next++));
            if (next % 500 == 0) Drain(*panel);
        }
        Drain(*panel);
    };
    feedUntilDropped(1249);
    EXPECT_EQ(screen.dropped, 1249u);
    EXPECT_EQ(panel->top, 0u);  // the discarded lines are still shown
    EXPECT_EQ(DocLine(*panel, 0), "Click here or press Ctrl+` to start the shell.");
    feedUntilDropped(1250);
    EXPECT_EQ(panel->top, 1250u);
    ExpectMirror(*panel, "after the cut");

    {
        std::lock_guard<std::mutex> lock(screen.mutex);
        screen.ClearHistory();
    }
    Drain(*panel);
    EXPECT_EQ(panel->top, screen.dropped);
    EXPECT_EQ(LineCount(*panel), screen.rows);
    ExpectMirror(*panel, "history cleared");
}

TEST_F(TerminalPanelTest, PaletteEntriesTakeTheThemesColoursWithEnoughContrast) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    auto panel = Standalone(frame);
    const COLORREF darkBack = RGB(0x1E, 0x1E, 0x1E);
    const COLORREF darkRed = RGB(0xC5, 0x0F, 0x1F), darkGreen = RGB(0x13, 0xA1, 0x0E);
    struct Case {
        const char* what;
        const wchar_t* theme;
        term::Style style;
        COLORREF fore, back;  // kNoColor: checked by the contrast rule below
    } cases[] = {
        {"red on the default dark background is lightened", L"Dark", {term::IndexedColour(1), 0, 0}, kNoColor, darkBack},
        {"red on an explicit background is kept", L"Dark",
         {term::IndexedColour(1), term::IndexedColour(0), 0}, darkRed, RGB(0x0C, 0x0C, 0x0C)},
        {"green already contrasts", L"Dark", {term::IndexedColour(2), 0, 0}, darkGreen, darkBack},
        {"the light table", L"Light", {term::IndexedColour(1), 0, 0}, RGB(0xCD, 0x31, 0x31), RGB(255, 255, 255)},
        {"256 colours", L"Dark", {term::IndexedColour(196), term::DirectColour(0x102030), 0}, RGB(255, 0, 0),
         RGB(0x10, 0x20, 0x30)},
        {"faint inverse: the old background blended towards the old foreground", L"Dark",
         {term::IndexedColour(2), term::DirectColour(0x112233), term::kFaint | term::kInverse},
         BlendColor(RGB(0x11, 0x22, 0x33), darkGreen, 40), darkGreen},
        {"invisible", L"Dark", {term::DirectColour(0xFFFFFF), term::DirectColour(0x405060), term::kInvisible},
         RGB(0x40, 0x50, 0x60), RGB(0x40, 0x50, 0x60)},
    };
    size_t index = 40;  // a style number above the predefined ones
    for (const Case& c : cases) {
        SetThemeName(c.theme);
        panel->DefineStyle(index, c.style);
        const auto number = static_cast<uptr_t>(index + 8);
        const auto fore = static_cast<COLORREF>(panel->view.Call(SCI_STYLEGETFORE, number));
        const auto back = static_cast<COLORREF>(panel->view.Call(SCI_STYLEGETBACK, number));
        EXPECT_EQ(back, c.back) << c.what;
        if (c.fore != kNoColor) {
            EXPECT_EQ(fore, c.fore) << c.what;
            continue;
        }
        // Lightened towards white in steps of 10 %: the first step with a contrast of 3.
        bool found = false;
        for (int p = 10; p <= 100 && !found; p += 10) {
            if (BlendColor(darkRed, RGB(255, 255, 255), p) != fore) continue;
            found = true;
            EXPECT_GE(ContrastRatio(fore, darkBack), 3.0) << p;
            EXPECT_LT(ContrastRatio(BlendColor(darkRed, RGB(255, 255, 255), p - 10), darkBack), 3.0) << p;
        }
        EXPECT_TRUE(found) << c.what;
    }
    EXPECT_LT(ContrastRatio(darkRed, darkBack), 3.0);  // what makes the first row a test of the rule
}

TEST_F(TerminalPanelTest, TheCaretStandsOnTheCursorAndCopyingJoinsWrappedLines) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    auto panel = Standalone(frame, 500, 300);
    panel->FeedOwn("\r\nab\x1b[5C");
    Drain(*panel);
    const sptr_t lineStart = panel->view.Call(SCI_POSITIONFROMLINE, 1);
    EXPECT_EQ(panel->view.Call(SCI_GETCURRENTPOS), lineStart + 2);
    EXPECT_EQ(panel->view.Call(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0), 5);

    for (const auto& [bytes, style] : {std::pair{"\x1b[?25l", CARETSTYLE_INVISIBLE}, {"\x1b[?25h", CARETSTYLE_BLOCK}}) {
        panel->FeedOwn(bytes);
        Drain(*panel);
        EXPECT_EQ(panel->view.Call(SCI_GETCARETSTYLE), style);
    }

    const std::string longLine(static_cast<size_t>(panel->columns) + 5, 'w');
    panel->FeedOwn("\r\n" + longLine + "\r\nnext");
    Drain(*panel);
    EXPECT_EQ(DocLine(*panel, 2), longLine.substr(0, static_cast<size_t>(panel->columns)));
    const std::string all = panel->TextBetween(0, panel->view.Call(SCI_GETLENGTH));
    EXPECT_NE(all.find("\r\n" + longLine + "\r\nnext"), std::string::npos) << all;

    // A selection of the user's is left alone by output.
    panel->view.SetSel(0, 5);
    panel->FeedOwn("!");
    Drain(*panel);
    EXPECT_EQ(panel->view.Call(SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(panel->view.Call(SCI_GETSELECTIONEND), 5);
}

}  // namespace
