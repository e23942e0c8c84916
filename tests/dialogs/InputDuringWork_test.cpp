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
#include <thread>
#include <vector>

#include "base/HeldInput.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "search/SearchWatch.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/SaveDialogs.h"
#include "text/TextTestSupport.h"

namespace {

using testsupport::Click;
using testsupport::GiveFocus;
using testsupport::Press;
using testsupport::SendInputOf;
using testsupport::Stroke;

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

// Letters and digits typed as the keyboard gives them.
void Type(std::vector<INPUT>& keys, const char* text) {
    for (const char* c = text; *c; ++c) Stroke(keys, static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
}

// The point of the screen a little inside the character at the position of the view.
POINT PointOf(EditorView& view, int64_t position) {
    POINT at{static_cast<LONG>(view.Call(SCI_POINTXFROMPOSITION, 0, position)) + 2,
             static_cast<LONG>(view.Call(SCI_POINTYFROMPOSITION, 0, position)) +
                 static_cast<LONG>(view.Call(SCI_TEXTHEIGHT, 0)) / 2};
    ClientToScreen(view.hwnd, &at);
    return at;
}

// Cancels the dialogs of the thread that are still open after a generous time, so that keys that went
// astray fail the case instead of leaving it waiting in a modal dialog for ever.
class DialogWatchdog {
public:
    DialogWatchdog() : thread_(GetCurrentThreadId()), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        watcher_ = std::thread([this] {
            while (WaitForSingleObject(stop_, 20000) == WAIT_TIMEOUT)
                EnumThreadWindows(
                    thread_,
                    [](HWND window, LPARAM) {
                        wchar_t name[16] = {};
                        if (GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770")
                            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                        return TRUE;
                    },
                    0);
        });
    }
    ~DialogWatchdog() {
        SetEvent(stop_);
        watcher_.join();
        CloseHandle(stop_);
    }

private:
    DWORD thread_;
    HANDLE stop_;
    std::thread watcher_;
};

// The text of the window.
std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    if (window) GetWindowTextW(window, text, 256);
    return text;
}

// What waits in the queue that the work has not taken yet: keys, or a message posted to the window.
bool GivenStillWaiting(HWND window) {
    MSG msg;
    return (HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) & (QS_KEY | QS_MOUSEBUTTON)) != 0 ||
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
                // The dialog out of the way of the clicks in the text.
                if (const HWND dialog = GetForegroundWindow(); inDialog && dialog != frame->hwnd)
                    SetWindowPos(dialog, nullptr, 0, GetSystemMetrics(SM_CYSCREEN) - 200, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
        {"Ctrl+Z before the dialog", false, [](Frame*) { SendInputOf(Undo()); }, "b\na\n", "b\na\n"},
        {"Ctrl+Z while the dialog shows", true, [](Frame*) { SendInputOf(Undo()); }, "b\na\n", "b\na\n"},
        {"a letter and Ctrl+S before the dialog", false, [](Frame*) { SendInputOf(LetterThenSave()); }, "xa\nb\n", "xa\nb\n"},
        {"a letter and Ctrl+S while the dialog shows", true, [](Frame*) { SendInputOf(LetterThenSave()); }, "xa\nb\n",
         "xa\nb\n"},
        {"a command posted while the dialog shows", true,
         [](Frame* f) { PostMessageW(f->hwnd, WM_COMMAND, cmd::LineReverse, 0); }, "b\na\n", "b\na\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AgainIfAnotherProgramCameInFront([&] {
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
        });
    }
}

// What a kept key does is done as if the key had been typed then: a shortcut that opens a window (the
// Find dialog, the palette, Go To Line, which is modal) gets the keys typed after it, a menu chosen with
// the keyboard runs its command, and a click keeps its place among the keys, before the dialog shows
// and while it shows. Before, every kept key went to the window that had the focus when it was taken:
// the text typed for the Find dialog or the palette went into the document, the menu's keys became
// text, and a click under the dialog was lost.
TEST_F(InputDuringWorkTest, KeptInputIsCarriedOutAsIfGivenThen) {
    struct Case {
        const char* name;
        std::function<std::vector<INPUT>()> give;
        std::function<void()> check;
    } cases[] = {
        {"Ctrl+F, then the text to find",
         [] {
             std::vector<INPUT> k;
             Stroke(k, 'F', true);
             Type(k, "needle");
             return k;
         },
         [&] {
             const HWND dialog = FindDialogWindow();
             ASSERT_TRUE(dialog && IsWindowVisible(dialog));
             EXPECT_EQ(TextOf(GetDlgItem(dialog, kFindWhat)), L"needle");
             ShowWindow(dialog, SW_HIDE);
         }},
        {"Ctrl+Shift+P, then the text for the palette",
         [] {
             std::vector<INPUT> k;
             Press(k, VK_SHIFT, false);
             Stroke(k, 'P', true);
             Press(k, VK_SHIFT, true);
             Type(k, "rev");
             return k;
         },
         [&] {
             const HWND focus = GetFocus();
             EXPECT_NE(GetAncestor(focus, GA_ROOT), frame->hwnd) << "the palette has the focus";
             EXPECT_EQ(TextOf(focus), L"rev");
             ShowWindow(GetAncestor(focus, GA_ROOT), SW_HIDE);
         }},
        {"Ctrl+G, a line and Enter in the modal Go To Line",
         [] {
             std::vector<INPUT> k;
             Stroke(k, 'G', true);
             Type(k, "3");
             Stroke(k, VK_RETURN);
             return k;
         },
         [&] { EXPECT_EQ(View().Call(SCI_LINEFROMPOSITION, View().Call(SCI_GETCURRENTPOS)), 2); }},
        {"Alt, F, Down and Enter: File > New Window",
         [] {
             std::vector<INPUT> k;
             Stroke(k, VK_MENU);
             Stroke(k, 'F');
             Stroke(k, VK_DOWN);
             Stroke(k, VK_RETURN);
             return k;
         },
         [&] {
             ASSERT_EQ(TheApp.frames.size(), 2u) << "a new window";
             for (Frame* other : std::vector<Frame*>(TheApp.frames))
                 if (other != frame) DestroyWindow(other->hwnd);
             testsupport::Pump();
         }},
        {"a click in the text, then letters",
         [&] {
             std::vector<INPUT> k;
             Click(k, PointOf(View(), 4));  // the start of the third line
             Type(k, "zz");
             return k;
         },
         [&] { EXPECT_EQ(View().Text(), "a\nb\nzzc\nd\n"); }},
    };
    for (const Case& c : cases) {
        for (const bool inDialog : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inDialog ? ", while the dialog shows" : ", before the dialog"));
            testsupport::AgainIfAnotherProgramCameInFront([&] {
                DialogWatchdog watchdog;
                View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("d\nc\nb\na\n"));
                View().SetSel(0, 0);
                const std::vector<INPUT> given = c.give();
                EXPECT_EQ(RunGiving(inDialog, [&] { SendInputOf(given); }), dialogs::EditEnd::Changed);
                c.check();
                if (c.name[0] != 'a') EXPECT_EQ(View().Text(), "a\nb\nc\nd\n") << "nothing typed into the document";
                EXPECT_FALSE(held::Any());
                EXPECT_EQ(GiveFocus(frame->hwnd, View().hwnd), View().hwnd);
            });
        }
    }
}

// A click and the keys after it keep their order during every kind of long work on the window's
// thread: a search (Replace All) and a script took only keys from the queue and left the click for
// after them, so the letters landed at the old caret and the caret moved only then.
TEST_F(InputDuringWorkTest, AClickAndTheKeysAfterItKeepTheirOrderDuringASearchOrAScript) {
    static uint64_t now = 0;
    SetSearchWatchClockForTests([] { return now += 100; });
    struct Case {
        const char* name;
        std::function<void()> work;
        std::string text;
    } cases[] = {
        {"Replace All",
         [&] {
             TheSearchOptions = SearchOptions{};
             TheSearchOptions.what = "a";
             TheSearchOptions.with = "A";
             int64_t stopLine = -1;
             EXPECT_EQ(ReplaceAllInView(View(), false, stopLine), 1);
         },
         "d\nc\nzzb\nA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("d\nc\nb\na\n"));
            View().SetSel(0, 0);
            ASSERT_EQ(GiveFocus(frame->hwnd, View().hwnd), View().hwnd);
            std::vector<INPUT> given;
            Click(given, PointOf(View(), 4));
            Type(given, "zz");
            ASSERT_TRUE(SendInputOf(given));
            c.work();
            testsupport::RunLikeTheMainLoop();
            EXPECT_EQ(View().Text(), c.text);
            EXPECT_FALSE(held::Any());
        });
    }
    SetSearchWatchClockForTests(nullptr);
    TheSearchOptions = SearchOptions{};
}

// A sign-out asked for while the work runs is answered not now and stops the work; when the session then
// goes on after all, the Exit kept for it is not carried out: no question, the window and its text stay.
// Before, the program ran Exit after the work and asked about the unsaved text over a sign-out that did
// not happen.
TEST_F(InputDuringWorkTest, ASignOutThatDoesNotHappenClosesNothing) {
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "while the dialog shows" : "before the dialog");
        View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("b\na\n"));
        asked = 0;
        const HWND window = frame->hwnd;
        LRESULT answer = -1;
        const dialogs::EditEnd end = RunGiving(inDialog, [&] {
            answer = SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        });
        EXPECT_EQ(end, dialogs::EditEnd::Stopped);
        EXPECT_EQ(answer, 0) << "not now";
        EXPECT_EQ(asked, 0) << "no question about the unsaved text";
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(View().Text(), "b\na\n");
        EXPECT_FALSE(held::Any());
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
        SendInputOf(k);
    });
    EXPECT_EQ(end, dialogs::EditEnd::Stopped);
    EXPECT_EQ(View().Text(), "b\na\n");
    EXPECT_FALSE(held::Any());
}

}  // namespace
