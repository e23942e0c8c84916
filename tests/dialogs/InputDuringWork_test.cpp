// What the user does while a command works on a copy of the document (dialogs/CopyEdit.h), given as the
// user gives it: keys through the system's input (SendInput, to the focused window of the window in
// front), commands and closes posted or sent to the window. Before the progress dialog shows and while
// it shows, a shortcut stays a shortcut, letters land at the caret and commands run after the work, in
// their order, carried out by the program's own loop; a close stops the work, leaving the text as it
// was, and then does what a close does. The keys reach whichever window has the focus, so these cases
// run alone (tests/support/AddCases.cmake).
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/HeldInput.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/SaveDialogs.h"
#include "text/TextTestSupport.h"

namespace {

using testsupport::GiveFocus;

// The clock of the wait before the progress dialog: it stands still until a case lets it run ahead.
uint64_t g_now = 0;
uint64_t Clock() { return g_now; }

// What the hook does at each look at the queue (before the dialog and at each tick of its timer).
std::function<bool(int look)> g_look;
bool Look(int look) { return g_look ? g_look(look) : false; }

// The work of the command: it waits for the case to let it go (or for a stop), then sorts the lines.
HANDLE g_release = nullptr;

bool SortWhenLetGo(const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
    for (int waited = 0; WaitForSingleObject(g_release, 5) == WAIT_TIMEOUT; ++waited)
        if (dialogs::StopAsked() || waited > 6000) return false;
    std::vector<std::string> lines;
    for (size_t at = 0; at < in[0].size();) {
        const size_t end = in[0].find('\n', at);
        lines.push_back(in[0].substr(at, end - at + 1));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) out[0] += line;
    return true;
}

void Press(std::vector<INPUT>& keys, WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    keys.push_back(input);
}

// A key, with Ctrl held around it when asked.
void Stroke(std::vector<INPUT>& keys, WORD key, bool ctrl = false) {
    if (ctrl) Press(keys, VK_CONTROL, false);
    Press(keys, key, false);
    Press(keys, key, true);
    if (ctrl) Press(keys, VK_CONTROL, true);
}

std::vector<INPUT> Undo() {
    std::vector<INPUT> keys;
    Stroke(keys, 'Z', true);
    return keys;
}

// "x" typed, then Ctrl+S: the letter lands at the caret (where the sort left it, at the start) and the
// document is saved with it.
std::vector<INPUT> LetterThenSave() {
    std::vector<INPUT> keys;
    Stroke(keys, 'X');
    Stroke(keys, 'S', true);
    return keys;
}

bool Send(std::vector<INPUT> keys) {
    return SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)) == keys.size();
}

// What waits in the queue that the work has not taken yet: keys, or a message posted to the window.
bool GivenStillWaiting(HWND window) {
    MSG msg;
    return (HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY) != 0 ||
           PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE | PM_NOYIELD) ||
           PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD);
}

class InputDuringWorkTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        TheSettings.RestoreSession = false;
        LoadShortcuts();  // the default keys, as after start-up
        g_now = 0;
        g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        dialogs::SetProgressClockForTests(Clock);
        dialogs::SetProgressLookHookForTests(Look);
        savedlg::CurrentHooks().askSave = [this](Frame*, Document*) {
            ++asked;
            return IDCANCEL;
        };
    }
    void TearDown() override {
        savedlg::ResetHooks();
        dialogs::SetProgressLookHookForTests(nullptr);
        dialogs::SetProgressClockForTests(nullptr);
        g_look = nullptr;
        CloseHandle(g_release);
        testsupport::RunLikeTheMainLoop();
        TextWindowTest::TearDown();
    }

    // Runs the command with the given doing what the user does once, at the first look (before the
    // dialog) or at the dialog's first tick; the work is let go once the work's thread took all of it,
    // unless the given asked it to stop.
    dialogs::EditEnd RunGiving(bool inDialog, const std::function<void()>& give) {
        const HWND editor = View().hwnd;
        EXPECT_EQ(GiveFocus(frame->hwnd, editor), editor);
        ResetEvent(g_release);
        g_now = 0;
        int given = 0;
        g_look = [&, inDialog](int look) {
            if (given == 0) {
                if (inDialog && look == 1) {
                    g_now = 1'000'000;  // the dialog is due at this look
                    return false;
                }
                given = look;
                give();
                return true;
            }
            if (look > given && !GivenStillWaiting(frame->hwnd)) SetEvent(g_release);
            return look < given + 2 || WaitForSingleObject(g_release, 0) != WAIT_OBJECT_0;
        };
        dialogs::CopyEdit edit;
        edit.spans = {{0, View().Call(SCI_GETLENGTH)}};
        edit.wholeLines = true;
        edit.work = SortWhenLetGo;
        const dialogs::EditEnd end = dialogs::RunCopyEdit(View(), edit).end;
        g_look = nullptr;
        EXPECT_NE(given, 0) << "the work ended before the case gave its input";
        testsupport::RunLikeTheMainLoop();
        return end;
    }

    int asked = 0;
};

// Shortcuts, letters and a command given before the dialog shows and while it shows: each is carried out
// after the work as given. Ctrl+Z used to put a "z" into the text, keys typed and commands given while
// the dialog showed were lost or refused.
TEST_F(InputDuringWorkTest, KeysAndCommandsAreCarriedOutAfterTheWorkAsGiven) {
    testsupport::TempDir folder;
    const std::wstring path = folder / L"lines.txt";
    struct Case {
        const char* name;
        bool inDialog;
        std::function<void(Frame*)> give;
        std::string text;   // the document's text afterwards
        std::string saved;  // the file's
    } cases[] = {
        {"Ctrl+Z before the dialog", false, [](Frame*) { Send(Undo()); }, "b\na\n", "b\na\n"},
        {"Ctrl+Z while the dialog shows", true, [](Frame*) { Send(Undo()); }, "b\na\n", "b\na\n"},
        {"a letter and Ctrl+S before the dialog", false, [](Frame*) { Send(LetterThenSave()); }, "xa\nb\n", "xa\nb\n"},
        {"a letter and Ctrl+S while the dialog shows", true, [](Frame*) { Send(LetterThenSave()); }, "xa\nb\n",
         "xa\nb\n"},
        {"a command posted while the dialog shows", true,
         [](Frame* f) { PostMessageW(f->hwnd, WM_COMMAND, cmd::LineReverse, 0); }, "b\na\n", "b\na\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(path, "b\na\n"));
        Document* doc = WriteAndShow(frame, path, "b\na\n");
        ASSERT_NE(doc, nullptr);
        View().SetSel(4, 4);
        EXPECT_EQ(RunGiving(c.inDialog, [&] { c.give(frame); }), dialogs::EditEnd::Changed);
        EXPECT_EQ(View().Text(), c.text);
        std::string saved;
        ReadWholeFile(path, saved);
        EXPECT_EQ(saved, c.saved);
        frame->CloseDoc(doc, false);
        testsupport::RunLikeTheMainLoop();
    }
}

// A window asked to close while the work runs, before the dialog or while it shows, posted or sent: the
// work stops, the text stays as it was, and the close goes on as a close does, asking about the unsaved
// change (here answered Cancel). Asked to end the session, the window answers not now and then closes
// its windows as Exit does. A close posted while the dialog showed used to be lost.
TEST_F(InputDuringWorkTest, ACloseStopsTheWorkAndThenGoesOn) {
    struct Case {
        const char* name;
        bool inDialog;
        UINT message;
        bool post;
    } cases[] = {
        {"posted before the dialog", false, WM_CLOSE, true},
        {"posted while the dialog shows", true, WM_CLOSE, true},
        {"sent while the dialog shows", true, WM_CLOSE, false},
        {"the session's end, while the dialog shows", true, WM_QUERYENDSESSION, false},
        {"the close box, while the dialog shows", true, WM_SYSCOMMAND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("b\na\n"));
        asked = 0;
        LRESULT answer = -1;
        const HWND window = frame->hwnd;
        const WPARAM wParam = c.message == WM_SYSCOMMAND ? SC_CLOSE : 0;
        const dialogs::EditEnd end = RunGiving(c.inDialog, [&] {
            if (c.post) PostMessageW(window, c.message, wParam, 0);
            else answer = SendMessageW(window, c.message, wParam, c.message == WM_QUERYENDSESSION ? ENDSESSION_LOGOFF : 0);
        });
        EXPECT_EQ(end, dialogs::EditEnd::Stopped);
        if (c.message == WM_QUERYENDSESSION) EXPECT_EQ(answer, 0) << "not now";
        EXPECT_EQ(View().Text(), "b\na\n");
        EXPECT_EQ(asked, 1) << "the close asked about the unsaved change";
        EXPECT_TRUE(IsWindow(window)) << "the question was answered Cancel";
    }
}

// Esc while the dialog shows stops the work, as its Cancel button does; the dialog takes nothing else.
TEST_F(InputDuringWorkTest, EscWhileTheDialogShowsStopsTheWork) {
    View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("b\na\n"));
    const dialogs::EditEnd end = RunGiving(true, [] {
        std::vector<INPUT> k;
        Stroke(k, VK_ESCAPE);
        Send(k);
    });
    EXPECT_EQ(end, dialogs::EditEnd::Stopped);
    EXPECT_EQ(View().Text(), "b\na\n");
    EXPECT_FALSE(held::Any());
}

}  // namespace
