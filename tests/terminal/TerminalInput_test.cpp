// The Terminal panel's input and commands: the key rules as a table with the keyboard's answers put
// in (the test display has one US layout, no AltGr, dead keys or input method), characters through
// the main loop, focus reports, the wheel, copying and pasting through the Clipboard, the questions
// while programs run, Open History and the context menu.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <set>
#include <string>
#include <vector>

#include "base/RunCommand.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"
#include "terminal/FakeShell.h"
#include "terminal/Terminal.h"

namespace {

using termtest::Log;
using termtest::Script;
using testsupport::Pump;

// The keyboard as the test sets it.
std::set<int> g_down;
// What the fake ToUnicode returns, with the meaning of ToUnicodeEx: 1 for a character, 0 for none,
// -1 for a dead key.
int g_count = 0;
wchar_t g_unit = 0;
int g_translated = 0;
// GetKeyState reports a held key in the top bit, which makes the SHORT negative.
SHORT WINAPI KeyState(int key) { return g_down.count(key) ? static_cast<SHORT>(0x8000) : 0; }
// The buffer is left as it was, because the fake ToUnicode never looks at the key state.
BOOL WINAPI KeyboardState(PBYTE) { return TRUE; }
// The buffer is written only for a positive count, so a dead key or no character leaves g_unit
// unused.
int WINAPI ToUnicode(UINT, UINT, const BYTE*, LPWSTR buffer, int, UINT, HKL) {
    if (g_count > 0) buffer[0] = g_unit;
    return g_count;
}
// Only counts. No WM_CHAR follows from it, so a test that wants a character must deliver the
// message itself.
BOOL WINAPI Translate(const MSG*) {
    ++g_translated;
    return TRUE;
}
std::wstring g_imeText;
bool ImeResult(HWND, std::wstring& text) {
    text = g_imeText;
    return true;
}

// The questions asked, and the answer given to each.
std::vector<std::wstring> g_asked;
// The index of the button pressed, 0 being the first; the tests use -1 for a refusal.
int g_answer = 0;
// Joins the instruction, the content and the first button with bars, so that one string comparison
// covers all three. Further buttons are left out.
int Ask(HWND, const std::wstring& instruction, const std::wstring& content, const std::vector<std::wstring>& buttons) {
    g_asked.push_back(instruction + L" | " + content + L" | " + (buttons.empty() ? L"" : buttons[0]));
    return g_answer;
}

// Replaces everything the panel asks the outside world: the keyboard, the question dialogs and,
// through fake_, the shell process. Each test starts with no key down, no question recorded and
// the first button as the answer.
class TerminalInputTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        TheSettings.Shell = L"cmd";
        LoadShortcuts();
        // The copy has to be taken before the next line overwrites the live table.
        saved_ = TheTerminalKeyboard();
        // GetKeyboardLayout stays the real one, since the fake ToUnicode ignores the layout it is
        // handed.
        TheTerminalKeyboard() = {KeyState, KeyboardState, ToUnicode, GetKeyboardLayout, Translate, ImeResult};
        g_down.clear();
        g_count = 0;
        g_translated = 0;
        g_asked.clear();
        g_answer = 0;
        hooks_.ask = Ask;
        // A pointer to the member is handed over, so TearDown has to take it back before the
        // fixture and hooks_ with it are gone.
        dialogs::SetHooksForTests(&hooks_);
    }
    void TearDown() override {
        TheTerminalKeyboard() = saved_;
        dialogs::SetHooksForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
        ResetSettings();
    }

    // The window's terminal with a running (fake) shell.
    TerminalPanel* Running(Frame* frame) {
        frame->ShowPanel(kPanelTerminal, true);
        TerminalPanel* panel = ext::TerminalOf(frame);
        // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded
        // here, null is returned, and the callers stop on it themselves.
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        // The panel would also start its shell from this timer. Stopping it leaves the direct call
        // below as the one start, which keeps the counts in the log exact.
        KillTimer(panel->hwnd, TerminalPanel::kTimerStart);
        panel->StartShell();
        Settle(*panel);
        return panel;
    }
    // Brings the panel to rest: the start has finished, the fake has replayed its output, and the
    // view has drawn all of it. Call it after whatever starts a shell or feeds text, before
    // looking at the view or the log.
    static void Settle(TerminalPanel& panel) {
        // The join comes first, so that the start is over before its replay is waited for.
        if (panel.session && panel.session->launchThread.joinable()) panel.session->launchThread.join();
        if (panel.session) {
            EXPECT_EQ(WaitForSingleObject(termtest::ReplayDone(), 20000), WAIT_OBJECT_0);
        }
        // KillTimer succeeds only if the retry timer was set, which means that Refresh left
        // something for later. The loop then refreshes at once instead of waiting for the timer,
        // and stops when none was set; the bound keeps a failure from hanging.
        for (int i = 0; i < 1000; ++i) {
            panel.Refresh();
            if (!KillTimer(panel.hwnd, TerminalPanel::kTimerRetry)) break;
        }
    }
    // Takes the bytes and empties the log in one step under the lock, so each call returns only
    // what was sent since the last one. Calls that ignore the result just clear the log.
    static std::string Sent() {
        std::lock_guard<std::mutex> lock(Log().mutex);
        return std::exchange(Log().written, {});
    }
    // Builds the lParam as Windows does: repeat count 1 in the low word, the scan code from bit
    // 16, and the Alt flag in bit 29. For Alt+B with scan code 0x30 this gives 0x20300001.
    static MSG Key(TerminalPanel& panel, UINT vk, UINT scan, bool altBit = false, UINT message = WM_KEYDOWN) {
        return MSG{panel.view.hwnd, message, vk, static_cast<LPARAM>(1 | (scan << 16) | (altBit ? KF_ALTDOWN << 16 : 0)),
                   0, {}};
    }

    termtest::UseFakeShell fake_;
    TerminalKeyboard saved_;
    dialogs::Hooks hooks_;
};

TEST_F(TerminalInputTest, KeysGoToTheShellExceptThoseThePanelAndTheWindowKeep) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);
    std::string history;
    // Far more lines than the panel shows, so there is history to scroll through. Each line starts
    // with the word "line", which the copying rows expect.
    for (int i = 0; i < 200; ++i) history += "line " + std::to_string(i) + "\r\n";
    panel->FeedOwn(history + "$ ");
    Settle(*panel);

    enum Screen { kMain, kAlt };
    // A key ends in one of three ways. Not handled means it is passed on to the window. Handled
    // with bytes sent, a copy or a scroll means KeyDown did the work itself. Handled with one
    // translation means it is left to the character message, so nothing is sent yet. The two
    // Ctrl+Alt rows show the difference: '@' is printable and translated, while control character
    // 2 is sent at once after an escape.
    struct Case {
        const char* what;
        UINT vk;
        std::set<int> down;
        int count;      // what ToUnicodeEx gives
        wchar_t unit;
        bool select;    // text selected first
        Screen screen;
        bool handled;
        std::string sent;
        int translated;
        std::wstring clipboard;  // expected on the clipboard afterwards; empty: not looked at
    } cases[] = {
        {"Ctrl+C with a selection copies", 'C', {VK_CONTROL}, 1, 3, true, kMain, true, "", 0, L"line"},
        {"Ctrl+C without one interrupts", 'C', {VK_CONTROL}, 1, 3, false, kMain, true, "\x03", 0, L""},
        {"Ctrl+V pastes on the main screen", 'V', {VK_CONTROL}, 1, 0x16, false, kMain, true, "pasted", 0, L""},
        {"Ctrl+V goes to a full-screen program", 'V', {VK_CONTROL}, 1, 0x16, false, kAlt, true, "\x16", 0, L""},
        {"Ctrl+Shift+C copies", 'C', {VK_CONTROL, VK_SHIFT}, 1, 3, true, kMain, true, "", 0, L"line"},
        {"Shift+Page Up scrolls and sends nothing", VK_PRIOR, {VK_SHIFT}, 0, 0, false, kMain, true, "", 0, L""},
        {"Page Up is sent", VK_PRIOR, {}, 0, 0, false, kMain, true, "\x1b[5~", 0, L""},
        {"Ctrl+Shift+letter is the window's", 'T', {VK_CONTROL, VK_SHIFT}, 1, 0x14, false, kMain, false, "", 0, L""},
        {"Ctrl+Tab is the window's", VK_TAB, {VK_CONTROL}, 1, 9, false, kMain, false, "", 0, L""},
        {"the terminal's own shortcut is the window's", VK_OEM_3, {VK_CONTROL}, 0, 0, false, kMain, false, "", 0, L""},
        {"Ctrl+Alt giving a printable character is typed", 'Q', {VK_CONTROL, VK_MENU, VK_RMENU}, 1, L'@', false, kMain,
         true, "", 1, L""},
        {"a dead key is left to the character messages", VK_OEM_7, {}, -1, 0, false, kMain, true, "", 1, L""},
        {"a plain letter comes as its character", 'A', {}, 1, L'a', false, kMain, true, "", 1, L""},
        {"Ctrl+Alt+letter giving a control character is encoded with Alt", 'B', {VK_CONTROL, VK_MENU}, 1, 2, false,
         kMain, true, "\x1b\x02", 0, L""},
        {"Enter", VK_RETURN, {}, 1, L'\r', false, kMain, true, "\r", 0, L""},
    };
    for (const Case& c : cases) {
        // Filled again in each row, because the copying rows replace the text that the pasting
        // rows expect.
        ASSERT_TRUE(SetClipboardText(panel->view.hwnd, L"pasted"));
        // Mode 1049 switches to the alternate screen and back. It is set in each row, so no row
        // depends on the one before it.
        panel->FeedOwn(c.screen == kAlt ? "\x1b[?1049h" : "\x1b[?1049l");
        Settle(*panel);
        // Selects the first four characters of the second line, which is the "line" expected on
        // the clipboard.
        if (c.select) panel->view.SetSel(panel->view.Call(SCI_POSITIONFROMLINE, 1), panel->view.Call(SCI_POSITIONFROMLINE, 1) + 4);
        else panel->view.Call(SCI_SETEMPTYSELECTION, panel->view.Call(SCI_GETCURRENTPOS));
        // A place in the middle of the history leaves Shift+Page Up room to move. A smaller first
        // line afterwards proves the scroll.
        panel->view.Call(SCI_SETFIRSTVISIBLELINE, 100);
        g_down = c.down;
        g_count = c.count;
        g_unit = c.unit;
        g_translated = 0;
        // Throws away whatever the preparation sent, so that only the key's own bytes are
        // compared.
        Sent();
        const UINT scan = MapVirtualKeyW(c.vk, MAPVK_VK_TO_VSC);
        EXPECT_EQ(panel->KeyDown(Key(*panel, c.vk, scan, c.down.count(VK_MENU) > 0)), c.handled) << c.what;
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_EQ(g_translated, c.translated) << c.what;
        if (!c.clipboard.empty()) {
            EXPECT_EQ(GetClipboardText(panel->view.hwnd), c.clipboard) << c.what;
            // Ctrl+C leaves no selection behind, so the next Ctrl+C interrupts.
            EXPECT_EQ(panel->view.SelectionEmpty(), c.down.count(VK_SHIFT) == 0) << c.what;
        }
        // Picks out the Shift+Page Up row. Plain Page Up is handled as well, but it sends bytes.
        if (c.vk == VK_PRIOR && c.handled && c.sent.empty()) {
            EXPECT_LT(panel->view.Call(SCI_GETFIRSTVISIBLELINE), 100) << c.what;
        }
    }
    // The pasted word has no line break, so not even the Ctrl+V row may ask.
    EXPECT_EQ(g_asked.size(), 0u);
}

TEST_F(TerminalInputTest, CharactersAltAndTheEndedShellThroughTheMainLoop) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);
    // Hands the message straight to the main loop's filter without queueing it. True means that
    // the filter took it and the window would not see it.
    auto post = [&](UINT message, WPARAM wParam) {
        MSG msg{panel->view.hwnd, message, wParam, 0, 0, {}};
        return PreTranslateMessage(TheApp, msg);
    };
    Sent();
    // A dead key and then a letter: the composed character once. A pair of surrogates: one character.
    EXPECT_TRUE(post(WM_DEADCHAR, L'\''));
    EXPECT_TRUE(post(WM_CHAR, 0xE9));
    // Half of a pair cannot be encoded alone, so it must wait for the next unit. D83D and DE00
    // together are U+1F600, which is F0 9F 98 80 in UTF-8.
    EXPECT_TRUE(post(WM_CHAR, 0xD83D));
    EXPECT_TRUE(post(WM_CHAR, 0xDE00));
    EXPECT_TRUE(post(WM_CHAR, 0x03));  // control characters come as keys, never as characters
    EXPECT_EQ(Sent(), "\xC3\xA9\xF0\x9F\x98\x80");

    // Alt alone reaches the menu bar; the release after Alt+B does not.
    g_down = {VK_MENU};
    EXPECT_FALSE(panel->KeyDown(Key(*panel, VK_MENU, 0x38, true, WM_SYSKEYDOWN)));
    EXPECT_FALSE(post(WM_SYSKEYUP, VK_MENU));
    // Alt goes down a second time, now as the start of Alt+B.
    EXPECT_FALSE(panel->KeyDown(Key(*panel, VK_MENU, 0x38, true, WM_SYSKEYDOWN)));
    g_count = 1;
    g_unit = L'b';
    EXPECT_TRUE(panel->KeyDown(Key(*panel, 'B', 0x30, true, WM_SYSKEYDOWN)));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Sent(), "\x1b" "b");
    // Taking this release keeps the menu bar from being activated after a key meant for the shell.
    EXPECT_TRUE(post(WM_SYSKEYUP, VK_MENU));
    EXPECT_FALSE(post(WM_SYSKEYUP, VK_MENU));  // the mark was used up
    g_down.clear();

    // After the end: keys and characters do nothing, Enter starts a new shell.
    Script().exitAfter = true;
    // With exitAfter set, the fake shell ends by itself once it has replayed its output.
    panel->RestartShell();
    Settle(*panel);
    ASSERT_EQ(panel->shell, TerminalPanel::ShellState::Ended);
    // Switched off again, so that the shell started by Enter below keeps running.
    Script().exitAfter = false;
    Sent();
    g_unit = L'x';
    // The key counts as handled although nothing is sent, so it does not fall through to the
    // window.
    EXPECT_TRUE(panel->KeyDown(Key(*panel, 'X', 0x2D)));
    EXPECT_TRUE(post(WM_CHAR, L'x'));
    EXPECT_EQ(Sent(), "");
    // Not reset since SetUp, so this also covers Alt+B: neither key was handed on for translation.
    EXPECT_EQ(g_translated, 0);
    // Earlier starts are already in the log, so only the difference tells.
    const int starts = Log().starts;
    EXPECT_TRUE(panel->KeyDown(Key(*panel, VK_RETURN, 0x1C)));
    Settle(*panel);
    EXPECT_EQ(Log().starts, starts + 1);
    EXPECT_EQ(panel->shell, TerminalPanel::ShellState::Started);
}

TEST_F(TerminalInputTest, FocusReportsWheelAndInputMethodFollowTheProgramsModes) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);
    HWND control = panel->view.hwnd;
    auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) { SendMessageW(control, message, wParam, lParam); };
    // The rows build on each other: modes stay on until a later row turns them off, and an empty
    // string keeps what is set. Focus out reports only because the row before it turned on mode
    // 1004. The two half notches add up as well: -60 and -60 make one full notch down, which sends
    // three Down keys.
    struct Case {
        const char* what;
        const char* modes;  // fed first
        UINT message;
        WPARAM wParam;
        std::string sent;
    } cases[] = {
        {"no focus reports before mode 1004", "", WM_SETFOCUS, 0, ""},
        {"focus in", "\x1b[?1004h", WM_SETFOCUS, 0, "\x1b[I"},
        {"focus out", "", WM_KILLFOCUS, 0, "\x1b[O"},
        {"the wheel scrolls the main screen's history", "\x1b[?1004l", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), ""},
        {"one notch: three Up keys", "\x1b[?1049h", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), "\x1b[A\x1b[A\x1b[A"},
        {"half a notch: nothing yet", "", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), ""},
        {"the other half", "", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), "\x1b[B\x1b[B\x1b[B"},
        {"application cursor keys", "\x1b[?1h", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), "\x1bOA\x1bOA\x1bOA"},
        {"Ctrl+wheel zooms", "", WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), ""},
    };
    for (const Case& c : cases) {
        panel->FeedOwn(c.modes);
        // Cleared after the modes are fed and before the message, so only the message's own bytes
        // are compared.
        Sent();
        send(c.message, c.wParam, 0);
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
    g_imeText = L"\x65E5\x672C";
    // GCS_RESULTSTR announces finished text, which the panel fetches through the keyboard table.
    // The two characters arrive as six bytes of UTF-8.
    send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    EXPECT_EQ(Sent(), "\xE6\x97\xA5\xE6\x9C\xAC");
    // The view is still read-only: the text went to the shell and was not typed into the control.
    EXPECT_EQ(panel->view.Call(SCI_GETREADONLY), 1);
}

TEST_F(TerminalInputTest, PastesAskForSeveralLinesAndAreRefusedOverTheBacklog) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);
    // A line break is sent as a lone carriage return, the byte the Enter key sends. A break at the
    // end adds no line, so "ls" and "cd .." count as two and "make" as one. In the bracketed row
    // the escape inside the text is dropped, so its end marker arrives as the plain characters
    // [201~ and only the real one closes the paste.
    struct Case {
        const char* what;
        std::wstring text;
        bool bracketed;
        int answer;
        std::wstring question;  // empty: none asked
        std::string sent;
    } cases[] = {
        {"two lines ask", L"ls\r\ncd ..\r\n", false, 0, L"Paste 2 lines into the terminal?", "ls\rcd ..\r"},
        {"refused: nothing sent", L"a\nb", false, -1, L"Paste 2 lines into the terminal?", ""},
        {"one line with its break", L"make\n", false, 0, L"", "make\r"},
        {"bracketed never asks, and cannot be broken out of", L"a\n\x1b[201~rm x\nb", true, 0, L"",
         "\x1b[200~a\r[201~rm x\rb\x1b[201~"},
        {"C1 controls are dropped", L"x\x9By", false, 0, L"", "xy"},
    };
    for (const Case& c : cases) {
        // Switched on or off in each row, so the mode does not carry over.
        panel->FeedOwn(c.bracketed ? "\x1b[?2004h" : "\x1b[?2004l");
        ASSERT_TRUE(SetClipboardText(panel->view.hwnd, c.text));
        g_asked.clear();
        g_answer = c.answer;
        Sent();
        panel->Paste();
        if (c.question.empty()) EXPECT_TRUE(g_asked.empty()) << c.what;
        else {
            ASSERT_EQ(g_asked.size(), 1u) << c.what;
            // Only the start is compared; the content and the button that Ask appends are left
            // open here.
            EXPECT_EQ(g_asked[0].substr(0, c.question.size()), c.question) << c.what;
        }
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
    // A shell that does not read what it was sent gets no more.
    Log().pending = 16 * 1024 * 1024 + 1;
    // The text is a single line, so no question could be what stops it: only the pending count,
    // one byte over 16 MiB, is left as the reason.
    ASSERT_TRUE(SetClipboardText(panel->view.hwnd, L"more"));
    panel->Paste();
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(frame->noticeText, L"The shell isn't reading what it was sent, so nothing was pasted.");
}

// Closing the window and merging it into another both ask first while programs run in its terminal; a
// refusal keeps the window, an agreement lets the merge take it.
TEST_F(TerminalInputTest, ClosingOrMergingTheWindowAsksTheTerminal) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);
    // The window that the other one is to be merged into.
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(other, nullptr);
    // The programs that the fake reports as running in the shell. With none there would be no
    // question at all.
    Log().children = {L"node.exe"};
    const std::wstring question =
        L"node.exe is still running in the terminal. | Closing the window ends it, unless it has a window of its own. "
        L"| &Close Anyway";

    g_answer = -1;
    // SendMessageW returns only after the close has been handled, so the checks can follow
    // directly.
    SendMessageW(frame->hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_asked, std::vector<std::wstring>{question});
    EXPECT_TRUE(TheApp.HasFrame(frame));
    g_asked.clear();
    // The command runs in the other window, yet the question must be about the terminal of the
    // window that would be taken.
    other->RunCommand(cmd::WindowMergeAll);
    EXPECT_EQ(g_asked, std::vector<std::wstring>{question});
    EXPECT_TRUE(TheApp.HasFrame(frame));

    g_asked.clear();
    g_answer = 0;
    other->RunCommand(cmd::WindowMergeAll);
    EXPECT_EQ(g_asked, std::vector<std::wstring>{question});
    // After the agreed merge the pointer serves only as a value to look up. Neither frame nor
    // panel may be used from here on.
    EXPECT_FALSE(TheApp.HasFrame(frame));
}

TEST_F(TerminalInputTest, ProgramsStillRunningAreNamedInEachQuestion) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->RunningNames(), L"");
    // The name listed twice appears once, and the order is that of the character codes: the
    // question mark, then capitals, then small letters, so Zed.exe comes before git.exe.
    Log().children = {L"node.exe", L"git.exe", L"node.exe", L"?", L"Zed.exe"};
    EXPECT_EQ(panel->RunningNames(), L"?, Zed.exe, git.exe, node.exe");

    enum Op { kClose, kEnd, kRestart };
    struct Case {
        Op op;
        int answer;
        std::wstring question;
    } cases[] = {
        {kClose, -1, L"Closing the window ends it, unless it has a window of its own. | &Close Anyway"},
        {kClose, 0, L"Closing the window ends it, unless it has a window of its own. | &Close Anyway"},
        {kEnd, -1, L"Ending the shell ends it too, unless it has a window of its own. | &End Shell"},
        {kEnd, 0, L"Ending the shell ends it too, unless it has a window of its own. | &End Shell"},
        {kRestart, -1, L"Restarting the shell ends it too, unless it has a window of its own. | &Restart Shell"},
        {kRestart, 0, L"Restarting the shell ends it too, unless it has a window of its own. | &Restart Shell"},
    };
    for (const Case& c : cases) {
        g_asked.clear();
        g_answer = c.answer;
        // The counters run on through all rows, so each row compares with the values it started
        // from.
        const int kills = Log().kills, starts = Log().starts;
        const auto* session = panel->session.get();
        // The session itself, not its address: a new one may be made where a released one was.
        const std::weak_ptr<term::Session> before = panel->session;
        // Neither owner coming before the other means that both share one control block. The weak
        // pointer keeps the old block in memory, so a new session cannot be mistaken for it.
        const auto same = [&] { return !before.owner_before(panel->session) && !panel->session.owner_before(before); };
        bool agreed = true;
        switch (c.op) {
            // This only asks. Even when agreed, nothing is closed, so the shell is still there for
            // the rows that follow.
            case kClose: agreed = ext::TerminalMayClose(frame); break;
            case kEnd: frame->RunCommand(cmd::TerminalEndShell); break;
            case kRestart: frame->RunCommand(cmd::TerminalRestartShell); break;
        }
        // Stops here if nothing was asked, because the next line reads the first entry.
        ASSERT_EQ(g_asked.size(), 1u);
        EXPECT_EQ(g_asked[0], L"?, Zed.exe, git.exe, node.exe is still running in the terminal. | " + c.question);
        const bool go = c.answer == 0;
        if (c.op == kClose) {
            EXPECT_EQ(agreed, go);
        }
        if (c.op == kEnd) {
            EXPECT_EQ(Log().kills, kills + (go ? 1 : 0));
        }
        if (c.op == kRestart) {
            // The new shell has to be up before its start can be counted.
            Settle(*panel);
            EXPECT_EQ(Log().starts, starts + (go ? 1 : 0));
            EXPECT_EQ(same(), !go);
        }
        if (!go) {
            // A refusal leaves the very same session in the panel.
            EXPECT_EQ(panel->session.get(), session);
        }
        // Filled again, so that the next row asks about the same names whatever this one did to
        // the log.
        Log().children = {L"node.exe", L"git.exe", L"node.exe", L"?", L"Zed.exe"};
    }
    // Nothing else running: no question, the action at once.
    Log().children.clear();
    g_asked.clear();
    EXPECT_TRUE(ext::TerminalMayClose(frame));
    const int kills = Log().kills;
    frame->RunCommand(cmd::TerminalEndShell);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(Log().kills, kills + 1);
}

TEST_F(TerminalInputTest, OpenHistoryMenuStatesAndEditCommandsFollowTheFocus) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    TerminalPanel* panel = Running(frame);
    ASSERT_NE(panel, nullptr);

    // An empty terminal: an empty tab, not changed.
    panel->FeedOwn("\x1b[2J\x1b[H");
    // The two sequences fed before clear the visible screen and send the cursor home. The command
    // removes the history above it, and only both together leave nothing to open.
    frame->RunCommand(cmd::TerminalClearHistory);
    const size_t before = OpenDocuments().size();
    frame->RunCommand(cmd::TerminalOpenHistory);
    // An assertion, since the lines below read the tab that was opened.
    ASSERT_EQ(OpenDocuments().size(), before + 1);
    Document* empty = frame->ActiveDoc();
    EXPECT_EQ(ActiveView(frame).Text(), "");
    EXPECT_FALSE(empty->modified);
    // With text: trailing blanks and empty lines gone, the tab marked as changed.
    panel->FeedOwn("one   \r\ntwo\r\n\r\n   ");
    frame->RunCommand(cmd::TerminalOpenHistory);
    EXPECT_EQ(ActiveView(frame).Text(), "one\r\ntwo");
    EXPECT_TRUE(frame->ActiveDoc()->modified);

    // The menu's greyed entries.
    using Entries = std::vector<std::pair<int, bool>>;
    // Reduces the entries to id and state, so that a whole menu can be compared at once, order
    // included.
    auto entries = [&] {
        Entries out;
        for (const TerminalMenuEntry& e : panel->ContextMenuEntries()) out.emplace_back(e.id, e.enabled);
        return out;
    };
    // Selects the word "one", which is what enables Copy in the first list.
    panel->view.SetSel(0, 3);
    const Entries running = {{cmd::EditCopy, true}, {cmd::EditPaste, true}, {cmd::EditSelectAll, true}, {0, true},
                             {cmd::TerminalOpenHistory, true}, {cmd::TerminalClearHistory, true}, {0, true},
                             {cmd::TerminalRestartShell, true}, {cmd::TerminalEndShell, true}};
    EXPECT_EQ(entries(), running);
    // With the selection gone, Copy is greyed in the second list for that reason and not because
    // the shell has ended.
    panel->view.Call(SCI_SETEMPTYSELECTION, 0);
    Script().exitAfter = true;
    panel->RestartShell();
    Settle(*panel);
    ASSERT_EQ(panel->shell, TerminalPanel::ShellState::Ended);
    // Without a shell there is nothing to paste into or to end. Restarting stays possible, and so
    // do the entries that only need the text.
    const Entries ended = {{cmd::EditCopy, false}, {cmd::EditPaste, false}, {cmd::EditSelectAll, true}, {0, true},
                           {cmd::TerminalOpenHistory, true}, {cmd::TerminalClearHistory, true}, {0, true},
                           {cmd::TerminalRestartShell, true}, {cmd::TerminalEndShell, false}};
    EXPECT_EQ(entries(), ended);

    // Edit.Copy copies from the editor while the editor has the focus, from the terminal while it has.
    EditorView& editor = ActiveView(frame);
    // The tab holds "one", a two-character line break and "two", so 5 to 8 is "two". The
    // terminal's selection is "one", so the clipboard tells which of them was copied.
    editor.SetSel(5, 8);
    panel->view.SetSel(0, 3);
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, editor.hwnd), editor.hwnd);
    // No value means that the terminal leaves the command to others while the focus is elsewhere.
    EXPECT_FALSE(ext::TerminalCommandState(frame, cmd::EditCopy).has_value());
    frame->RunCommand(cmd::EditCopy);
    EXPECT_EQ(GetClipboardText(frame->hwnd), L"two");
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, panel->view.hwnd), panel->view.hwnd);
    EXPECT_EQ(ext::TerminalCommandState(frame, cmd::EditCopy), std::optional<bool>(true));
    frame->RunCommand(cmd::EditCopy);
    EXPECT_EQ(GetClipboardText(frame->hwnd), L"one");
    // The terminal's own shortcut from inside it hides it and goes back to the editor.
    frame->RunCommand(cmd::PanelTerminal);
    // Lets the waiting messages run before the visibility and the focus are looked at.
    Pump();
    EXPECT_FALSE(IsWindowVisible(panel->hwnd));
    EXPECT_NE(GetFocus(), panel->view.hwnd);
}

// Under Wine the shell's job does answer: a program the "shell" started is named in the question.
TEST_F(TerminalInputTest, UnderTheSystemAProgramStartedInTheShellIsNamed) {
    // Goes back to real processes for this test; nothing is replayed here.
    term::SetShellProcessFactoryForTests(nullptr);
    // The path is quoted so that a folder with spaces stays one argument. The setting names no
    // known shell, so it is taken as a command line.
    TheSettings.Shell = proc::QuoteArg(testsupport::TestBinFolder() + L"\\sleeper.exe") + L" 60000 spawn";
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    frame->ShowPanel(kPanelTerminal, true);
    TerminalPanel* panel = ext::TerminalOf(frame);
    ASSERT_NE(panel, nullptr);
    // The same start as in Running, but without Settle, which waits for an event of the fake's
    // replay.
    KillTimer(panel->hwnd, TerminalPanel::kTimerStart);
    panel->StartShell();
    // Bounded only to fail rather than hang: the second sleeper needs a moment to start.
    std::wstring names;
    // At most 400 rounds of 50 milliseconds, so about 20 seconds. A message ends a round early,
    // and pumping in each round keeps the window working meanwhile.
    for (int i = 0; i < 400 && names.find(L"sleeper.exe") == std::wstring::npos; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
        names = panel->RunningNames();
    }
    ASSERT_NE(names.find(L"sleeper.exe"), std::wstring::npos) << ToUtf8(names);
    // The first and the last find agree, so the name is listed once although two sleepers run.
    EXPECT_EQ(names.find(L"sleeper.exe"), names.rfind(L"sleeper.exe"));
    g_answer = -1;
    EXPECT_FALSE(ext::TerminalMayClose(frame));
    ASSERT_EQ(g_asked.size(), 1u);
    // The question must open with the same names that RunningNames gave.
    EXPECT_EQ(g_asked[0].substr(0, names.size()), names);
    g_answer = 0;
    frame->RunCommand(cmd::TerminalEndShell);
    // A real process ends in its own time, so the panel is refreshed until it has noticed the end.
    for (int i = 0; i < 400 && panel->shell != TerminalPanel::ShellState::Ended; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
        panel->Refresh();
    }
    EXPECT_EQ(panel->shell, TerminalPanel::ShellState::Ended);
}

}  // namespace
