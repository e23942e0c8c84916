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
#include <array>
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

// A time stamp for input given with one: the clicks of a case are as far apart as it says without
// waiting that long. The stamps grow from well before the system's clock, so none is ahead of it and no
// click of one case pairs with one of another.
DWORD Stamp(DWORD after) {
    static DWORD last = std::max<DWORD>(GetTickCount(), 600001) - 600000;
    last += after;
    return last;
}

// A click of the left button at the point at the time given (the release a moment later).
void ClickAt(std::vector<INPUT>& keys, POINT at, DWORD time) {
    Click(keys, at);
    for (size_t i = keys.size() - 3; i < keys.size(); ++i) keys[i].mi.time = time + (i + 1 == keys.size() ? 30 : 0);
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
    // unless the given asked it to stop. With dialogAfter, what was given before the dialog is taken
    // and then the dialog shows, the work let go at its first tick.
    dialogs::EditEnd RunGiving(bool inDialog, const std::function<void()>& give, bool dialogAfter = false) {
        const HWND editor = View().hwnd;
        EXPECT_EQ(GiveFocus(frame->hwnd, editor), editor);
        ResetEvent(g_release);
        g_now = 0;
        int given = 0;
        int due = 0;  // dialogAfter: the look at which the dialog came due
        g_look = [&, inDialog, dialogAfter](int look) {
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
            if (look > given && !GivenStillWaiting(frame->hwnd)) {
                if (dialogAfter && due == 0) {
                    due = look;
                    g_now = 1'000'000;  // the dialog is due once this look is over
                    return false;
                }
                if (!dialogAfter || look > due) SetEvent(g_release);
            }
            return look < given + 2 || (dialogAfter && due == 0) || WaitForSingleObject(g_release, 0) != WAIT_OBJECT_0;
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
             // The start of the third line, well after the click of the case before at the same place.
             ClickAt(k, PointOf(View(), 4), Stamp(5000));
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
                if (c.name[0] != 'a') { EXPECT_EQ(View().Text(), "a\nb\nc\nd\n") << "nothing typed into the document"; }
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
        if (c.message == WM_QUERYENDSESSION) { EXPECT_EQ(answer, 0) << "not now"; }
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

// ---- The keyboard and the mouse as the kept input was given ----

// The pointer moved to the point, with no button changed.
void MoveTo(std::vector<INPUT>& keys, POINT at) {
    Click(keys, at);
    keys.resize(keys.size() - 2);
}

// The left button pressed or let go where the pointer is.
void Button(std::vector<INPUT>& keys, bool up) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    keys.push_back(input);
}

// A right-hand modifier pressed or let go as a keyboard gives it: its own key and scan code, Ctrl and
// Alt as extended keys.
void PressRight(std::vector<INPUT>& keys, WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = key == VK_RSHIFT ? 0x36 : key == VK_RCONTROL ? 0x1D : 0x38;
    input.ki.dwFlags = (key == VK_RSHIFT ? 0 : KEYEVENTF_EXTENDEDKEY) | (up ? KEYEVENTF_KEYUP : 0);
    keys.push_back(input);
}

// The lines of the text in the order of the sort of the work.
std::string Sorted(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) sorted += line;
    return sorted;
}

// The keys and buttons that are down, and the locks that are on, as the system's input and the
// window's thread have them.
std::string KeyboardState() {
    std::string state;
    for (const auto& [key, name] : {std::pair{VK_SHIFT, "Shift"}, {VK_CONTROL, "Ctrl"}, {VK_MENU, "Alt"},
                                    {VK_LBUTTON, "button"}, {'A', "A"}, {'S', "S"}})
        if ((GetAsyncKeyState(key) & 0x8000) || (GetKeyState(key) & 0x8000)) state += std::string(" ") + name + " down";
    for (const auto& [key, name] :
         {std::pair{VK_CAPITAL, "Caps Lock"}, {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"}})
        if (GetKeyState(key) & 1) state += std::string(" ") + name + " on";
    return state;
}

// Input given while the work runs, and the same given to the window idle with the text the work
// leaves: what the user sees afterwards is the same.
using Given = std::function<void(std::vector<INPUT>&)>;
struct GivenCase {
    const char* name;
    std::string text;           // before the work, which sorts its lines; the caret at the start
    Given before;               // given and handled before the work
    std::vector<Given> during;  // given while it runs, in steps (the idle window handles each in turn)
    Given after;                // given once it ended
    std::function<std::string()> outcome;  // what the user sees then
    std::function<void()> prepare;         // readies the window for a run, before the text is set
};

class KeptInputStateTest : public InputDuringWorkTest {
protected:
    void SetUp() override {
        InputDuringWorkTest::SetUp();
        for (const BYTE key : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) locksAtStart_[key] = (GetKeyState(key) & 1) != 0;
        beeps = 0;
        held::SetBeepForTests([](unsigned) { ++beeps; });
    }
    void TearDown() override {
        RestoreKeyboard();
        held::SetBeepForTests(nullptr);
        InputDuringWorkTest::TearDown();
    }

    // Every lock as it was before the test, and no key or button left down.
    void RestoreKeyboard() const {
        std::vector<INPUT> keys;
        for (const BYTE key : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL})
            if (((GetKeyState(key) & 1) != 0) != locksAtStart_[key]) Stroke(keys, key);
        for (const BYTE key : {VK_SHIFT, VK_CONTROL, VK_MENU})
            if ((GetAsyncKeyState(key) & 0x8000) || (GetKeyState(key) & 0x8000)) Press(keys, key, true);
        for (const BYTE key : {VK_RSHIFT, VK_RCONTROL, VK_RMENU})
            if ((GetAsyncKeyState(key) & 0x8000) || (GetKeyState(key) & 0x8000)) PressRight(keys, key, true);
        if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetKeyState(VK_LBUTTON) & 0x8000)) Button(keys, true);
        if (!keys.empty()) SendInputOf(keys);
        testsupport::RunLikeTheMainLoop();
        ReleaseCapture();
    }

    static void Give(const Given& make) {
        if (!make) return;
        std::vector<INPUT> keys;
        make(keys);
        ASSERT_TRUE(SendInputOf(keys));
    }

    // The document holds the text, unchanged since, with the caret at the start and the focus.
    void ShowText(const std::string& text) {
        View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        View().SetSel(0, 0);
        ASSERT_EQ(GiveFocus(frame->hwnd, View().hwnd), View().hwnd);
    }

    // The case given to the idle window, then during the work before the dialog and while it shows.
    void ExpectAsOnAnIdleWindow(const GivenCase& c, bool inDialogToo = true) {
        SCOPED_TRACE(c.name);
        std::string idle;
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            if (c.prepare) c.prepare();
            ShowText(Sorted(c.text));
            Give(c.before);
            testsupport::RunLikeTheMainLoop();
            for (const Given& step : c.during) {
                Give(step);
                testsupport::RunLikeTheMainLoop();
            }
            Give(c.after);
            testsupport::RunLikeTheMainLoop();
            idle = c.outcome();
            RestoreKeyboard();
        });
        for (const bool inDialog : {false, true}) {
            if (inDialog && !inDialogToo) continue;
            SCOPED_TRACE(inDialog ? "while the dialog shows" : "before the dialog");
            testsupport::AgainIfAnotherProgramCameInFront([&] {
                DialogWatchdog watchdog;
                beeps = 0;
                if (c.prepare) c.prepare();
                ShowText(c.text);
                Give(c.before);
                testsupport::RunLikeTheMainLoop();
                EXPECT_EQ(RunGiving(inDialog,
                                    [&] {
                                        for (const Given& step : c.during) Give(step);
                                    }),
                          dialogs::EditEnd::Changed);
                Give(c.after);
                testsupport::RunLikeTheMainLoop();
                EXPECT_EQ(c.outcome(), idle);
                EXPECT_FALSE(held::Any());
                EXPECT_EQ(beeps, 0) << "nothing was dropped";
                RestoreKeyboard();
            });
        }
    }

    std::string TextAndKeyboard() { return View().Text() + "|" + KeyboardState(); }
    std::string Selection() {
        return TextAndKeyboard() + "|selected " + std::to_string(View().Call(SCI_GETANCHOR)) + "-" +
               std::to_string(View().Call(SCI_GETCURRENTPOS));
    }

    std::array<bool, 256> locksAtStart_{};
    // The warning beeps of what was dropped.
    static inline int beeps = 0;
};

// A modifier held down across the start of the work, or pressed during it and held after it: the keys
// given meanwhile come back with it down, and it is let go when the user let it go. A Ctrl held before
// the work used to be lost for the keys typed during it (Ctrl+S typed an "s"), and a Shift likewise.
// (Only before the progress dialog shows: Wine sets the modifiers to the display server's keyboard when
// a window takes the focus, and the display knows nothing of keys a test holds.)
TEST_F(KeptInputStateTest, KeptKeysComeBackWithTheModifiersTheyWereGivenWith) {
    const std::string text = "bb\naa\n";
    testsupport::TempDir folder;
    int runs = 0;
    std::wstring path;
    Document* doc = nullptr;
    // Each run saves a file of its own, which nothing else changed since it was opened.
    auto freshFile = [&] {
        if (doc) frame->CloseDoc(doc, false);
        path = folder / (L"lines" + std::to_wstring(++runs) + L".txt");
        doc = WriteAndShow(frame, path, text);
        ASSERT_NE(doc, nullptr);
    };
    auto saved = [&] {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return TextAndKeyboard() + "|saved " + bytes;
    };
    auto typed = [&] { return TextAndKeyboard(); };
    const GivenCase cases[] = {
        {"Ctrl held from before the work, S, Ctrl let go", text, [](auto& k) { Press(k, VK_CONTROL, false); },
         {[](auto& k) {
             Stroke(k, 'S');
             Press(k, VK_CONTROL, true);
         }},
         nullptr, saved, freshFile},
        {"Shift held from before the work, a b, Shift let go, c d", text, [](auto& k) { Press(k, VK_SHIFT, false); },
         {[](auto& k) {
             Type(k, "ab");
             Press(k, VK_SHIFT, true);
             Type(k, "cd");
         }},
         nullptr, typed, nullptr},
        {"Shift pressed during the work, a, and held after it: b, Shift let go, c", text, nullptr,
         {[](auto& k) {
             Press(k, VK_SHIFT, false);
             Type(k, "a");
         }},
         [](auto& k) {
             Type(k, "b");
             Press(k, VK_SHIFT, true);
             Type(k, "c");
         },
         typed, nullptr},
    };
    for (const GivenCase& c : cases) ExpectAsOnAnIdleWindow(c, false);
    if (doc) frame->CloseDoc(doc, false);
}

// A right-hand modifier comes back as itself: held from before the work and let go during it, or pressed
// during it and let go after it, the keys given with it come back with it, and afterwards nothing is
// held that the user let go. The put-back pressed a modifier missing for a key as the left one (Right
// Alt is AltGr on many layouts) and let go only the right one: the left one stayed down, and the next
// letters became shortcuts (x after Right Ctrl cut the line). Before the progress dialog shows only, as
// above.
TEST_F(KeptInputStateTest, ARightHandModifierComesBackAsItselfAndEndsAsTheUserLeftIt) {
    const std::string text = "bb\naa\n";
    testsupport::TempDir folder;
    int runs = 0;
    std::wstring path;
    Document* doc = nullptr;
    auto freshFile = [&] {
        if (doc) frame->CloseDoc(doc, false);
        path = folder / (L"right" + std::to_wstring(++runs) + L".txt");
        doc = WriteAndShow(frame, path, text);
        ASSERT_NE(doc, nullptr);
    };
    auto saved = [&] {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return TextAndKeyboard() + "|saved " + bytes;
    };
    auto typed = [&] { return TextAndKeyboard(); };
    const GivenCase cases[] = {
        {"Right Ctrl held from before the work, S, Right Ctrl let go; x after", text,
         [](auto& k) { PressRight(k, VK_RCONTROL, false); },
         {[](auto& k) {
             Stroke(k, 'S');
             PressRight(k, VK_RCONTROL, true);
         }},
         [](auto& k) { Type(k, "x"); }, saved, freshFile},
        {"Right Alt held from before the work, Right, Right Alt let go; x after", text,
         [](auto& k) { PressRight(k, VK_RMENU, false); },
         {[](auto& k) {
             Stroke(k, VK_RIGHT);
             PressRight(k, VK_RMENU, true);
         }},
         [](auto& k) { Type(k, "x"); }, typed, nullptr},
        {"Right Ctrl pressed during the work, End, held after it; let go, x", text, nullptr,
         {[](auto& k) {
             PressRight(k, VK_RCONTROL, false);
             Stroke(k, VK_END);
         }},
         [](auto& k) {
             PressRight(k, VK_RCONTROL, true);
             Type(k, "x");
         },
         typed, nullptr},
    };
    for (const GivenCase& c : cases) ExpectAsOnAnIdleWindow(c, false);
    if (doc) frame->CloseDoc(doc, false);
}

// Caps Lock, Num Lock and Scroll Lock pressed during the work: the keys after the press come back with
// the lock on, and the lock ends as the user left it. The press used to be counted twice: by the
// system when it was given, and again when it was given back, so the lock ended off and the letters
// came back small.
TEST_F(KeptInputStateTest, ALockPressedDuringTheWorkEndsAsTheUserLeftIt) {
    const std::string text = "bb\naa\n";
    auto outcome = [&] { return TextAndKeyboard(); };
    const GivenCase cases[] = {
        {"Caps Lock, a, b; space and c after", text, nullptr,
         {[](auto& k) {
             Stroke(k, VK_CAPITAL);
             Type(k, "ab");
         }},
         [](auto& k) {
             Stroke(k, VK_SPACE);
             Type(k, "c");
         },
         outcome, nullptr},
        {"Num Lock, 1", text, nullptr,
         {[](auto& k) {
             Stroke(k, VK_NUMLOCK);
             Type(k, "1");
         }},
         nullptr, outcome, nullptr},
        {"Scroll Lock, 2", text, nullptr,
         {[](auto& k) {
             Stroke(k, VK_SCROLL);
             Type(k, "2");
         }},
         nullptr, outcome, nullptr},
    };
    for (const GivenCase& c : cases) ExpectAsOnAnIdleWindow(c);
}

// Clicks given during the work keep their gestures: two or three clicks on a word further apart than
// the double-click time stay single (a caret, no selection) and a double-click still selects the word,
// on the text and on the window's title bar alike. All the kept input used to go back at once, and the
// system took spaced clicks for a double- or triple-click: the word or the line selected, the window
// maximised.
TEST_F(KeptInputStateTest, ClicksSpacedOutStaySingleAndADoubleClickStaysOne) {
    const std::string text = "bbb bbb\naaa aaa\n";
    auto word = [this] { return PointOf(View(), 1); };
    auto caption = [this] {
        RECT r{};
        GetWindowRect(frame->hwnd, &r);
        return POINT{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    };
    const POINT onCaption = caption();
    ASSERT_EQ(SendMessageW(frame->hwnd, WM_NCHITTEST, 0, MAKELPARAM(onCaption.x, onCaption.y)), HTCAPTION);
    // Clicks at the point, each the given time after the one before.
    auto clicks = [](std::function<POINT()> at, std::vector<DWORD> gaps) {
        return [at, gaps](std::vector<INPUT>& k) {
            for (const DWORD gap : gaps) ClickAt(k, at(), Stamp(gap));
        };
    };
    auto selection = [this] { return Selection(); };
    auto maximised = [this] {
        return std::string(IsZoomed(frame->hwnd) ? "maximised|" : "not maximised|") + TextAndKeyboard();
    };
    auto restore = [this] {
        ShowWindow(frame->hwnd, SW_RESTORE);
        testsupport::Pump();
    };
    const GivenCase cases[] = {
        {"two clicks on a word 1.5 s apart", text, nullptr, {clicks(word, {5000, 1500})}, nullptr, selection, nullptr},
        {"three clicks on a word 1.5 s apart", text, nullptr, {clicks(word, {5000, 1500, 1500})}, nullptr, selection,
         nullptr},
        {"a double-click on a word", text, nullptr, {clicks(word, {5000, 100})}, nullptr, selection, nullptr},
        {"two clicks on the title bar 1.5 s apart", text, nullptr, {clicks(caption, {5000, 1500})}, nullptr, maximised,
         restore},
        {"a double-click on the title bar", text, nullptr, {clicks(caption, {5000, 100})}, nullptr, maximised, restore},
    };
    for (const GivenCase& c : cases) ExpectAsOnAnIdleWindow(c);
}

// A drag pressed in the text and let go outside the program's windows during the work ends as on an
// idle window: the selection reaches where the pointer left, and later moves of the pointer change
// nothing. The release went to another window and was not kept: after the work the button stayed down
// and plain moves went on selecting.
TEST_F(KeptInputStateTest, ADragLetGoOutsideTheProgramEndsAsItWouldHave) {
    const std::string text = "bbb bbb\naaa aaa\n";
    ShowText(text);
    RECT r{};
    GetWindowRect(frame->hwnd, &r);
    const POINT outside{r.right + 40, PointOf(View(), 9).y};  // beside the second line
    ASSERT_LT(outside.x, GetSystemMetrics(SM_CXSCREEN));
    DWORD process = 0;
    GetWindowThreadProcessId(WindowFromPoint(outside), &process);
    ASSERT_NE(process, GetCurrentProcessId()) << "the point is outside the program's windows";
    const GivenCase c{"pressed in the text, moved and let go outside", text, nullptr,
                      {[this](std::vector<INPUT>& k) {
                           // Pressed well after the press of the run before at the same place.
                           ClickAt(k, PointOf(View(), 1), Stamp(5000));
                           k.pop_back();
                       },
                       [&](std::vector<INPUT>& k) {
                           MoveTo(k, PointOf(View(), 11));
                           MoveTo(k, outside);
                           Button(k, true);
                       }},
                      [this](std::vector<INPUT>& k) { MoveTo(k, PointOf(View(), 13)); },
                      [this] { return Selection(); }, nullptr};
    ExpectAsOnAnIdleWindow(c);
}

// The limit on what is kept counts keys and never cuts a press from its release: 2,047 letters, then
// Shift, Q and Shift let go come back whole, as on an idle window, and the keys typed after the work
// are not shifted. The limit used to count releases too, kept Shift's press and dropped its release,
// and every key typed after the work came out shifted.
TEST_F(KeptInputStateTest, TheLimitCountsKeysAndNeverCutsAPressFromItsRelease) {
    const GivenCase c{"2,047 letters, Shift, Q, Shift let go; a space, x and y after", "b\na\n", nullptr,
                      {[](std::vector<INPUT>& k) {
                          for (int i = 0; i < 2047; ++i) Stroke(k, static_cast<WORD>('A' + i % 26));
                          Press(k, VK_SHIFT, false);
                          Stroke(k, 'Q');
                          Press(k, VK_SHIFT, true);
                      }},
                      [](std::vector<INPUT>& k) {
                          Stroke(k, VK_SPACE);
                          Type(k, "xy");
                      },
                      [this] { return TextAndKeyboard(); }, nullptr};
    ExpectAsOnAnIdleWindow(c, false);
}

// Past the limit a key is dropped with its release (Shift, the Q typed with it, and its release go
// whole), and the user is told once: the warning beep and a word in the status bar. The keys after the
// work come out as typed. Before, the drop was told by the beep alone, and the limit fell in the
// middle of the letters, half of them lost.
TEST_F(KeptInputStateTest, KeysPastTheLimitAreDroppedWithTheirReleasesAndToldOnce) {
    std::string letters;
    for (int i = 0; i < 4096; ++i) letters += static_cast<char>('a' + i % 26);
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        beeps = 0;
        ShowText("b\na\n");
        frame->Notify(L"", 0);
        EXPECT_EQ(RunGiving(false,
                            [&] {
                                Give([&](std::vector<INPUT>& k) {
                                    for (const char letter : letters) Stroke(k, static_cast<WORD>(letter - 'a' + 'A'));
                                    Press(k, VK_SHIFT, false);
                                    Stroke(k, 'Q');
                                    Press(k, VK_SHIFT, true);
                                    Stroke(k, 'Z');
                                });
                            }),
                  dialogs::EditEnd::Changed);
        Give([](std::vector<INPUT>& k) {
            Stroke(k, VK_SPACE);
            Type(k, "xy");
        });
        testsupport::RunLikeTheMainLoop();
        EXPECT_EQ(View().Text(), letters + " xya\nb\n");
        EXPECT_EQ(KeyboardState(), "");
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(frame->NoticeText(), Tr(L"Input dropped"));
        RestoreKeyboard();
    });
}

// Alt+F4 goes to the window it was typed in. In the Find or Replace window it closes that window after
// the work, which completes, as on an idle window, and so it does when the window was opened by keys
// typed before it (Ctrl+H, then Alt+F4); on the progress dialog it is its Cancel: the work stops and
// nothing closes; in the main window it stops the work and then closes the window, asking about the
// unsaved change (here answered Cancel). Every Alt+F4 used to be taken as a close of the main window:
// the Find dialog's stopped the work, and the progress dialog's closed the window after it; and the
// Alt+F4 typed in the Replace window that Ctrl+H opened still went to the main window.
TEST_F(KeptInputStateTest, AltF4GoesToTheWindowItWasTypedIn) {
    auto altF4 = [](std::vector<INPUT>& k) {
        Press(k, VK_MENU, false);
        Stroke(k, VK_F4);
        Press(k, VK_MENU, true);
    };
    // Into the Find dialog's box of the tab.
    auto into = [](int tab) {
        const HWND find = FindDialogWindow();
        SetForegroundWindow(find);
        SetFocus(GetDlgItem(find, tab == 1 ? kFindWith : kFindWhat));
    };
    auto findShown = [] { return FindDialogWindow() && IsWindowVisible(FindDialogWindow()); };
    // On an idle window Alt+F4 in the Find or Replace window closes it, and so it does after Ctrl+H.
    for (const int tab : {0, 1, -1}) {
        SCOPED_TRACE(tab == 0 ? "idle, Find" : tab == 1 ? "idle, Replace" : "idle, Ctrl+H");
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            ShowText("b\na\n");
            asked = 0;
            if (tab >= 0) {
                ShowFindDialog(frame, tab);
                into(tab);
            }
            Give([&](std::vector<INPUT>& k) {
                if (tab < 0) Stroke(k, 'H', true);
                altF4(k);
            });
            testsupport::RunLikeTheMainLoop();
            EXPECT_FALSE(findShown());
            EXPECT_TRUE(IsWindow(frame->hwnd));
            EXPECT_EQ(asked, 0);
        });
    }
    struct Case {
        const char* name;
        bool inDialog;
        bool dialogAfter;  // typed before the progress dialog, which shows afterwards
        int tab;           // typed in the Find dialog's tab (else where the focus is: the editor or the progress dialog)
        bool ctrlH;        // typed after Ctrl+H, in the Replace window that it opens
        dialogs::EditEnd end;
        int asked;
    } cases[] = {
        {"in the Find dialog, before the progress dialog", false, false, 0, false, dialogs::EditEnd::Changed, 0},
        {"in the Find dialog, while the progress dialog shows", true, false, 0, false, dialogs::EditEnd::Changed, 0},
        {"in the Replace window, before the progress dialog", false, false, 1, false, dialogs::EditEnd::Changed, 0},
        {"in the Replace window, before the progress dialog, which shows then", false, true, 1, false,
         dialogs::EditEnd::Changed, 0},
        {"in the Find dialog, before the progress dialog, which shows then", false, true, 0, false,
         dialogs::EditEnd::Changed, 0},
        {"after Ctrl+H, before the progress dialog", false, false, -1, true, dialogs::EditEnd::Changed, 0},
        {"after Ctrl+H, while the progress dialog shows", true, false, -1, true, dialogs::EditEnd::Changed, 0},
        {"on the progress dialog", true, false, -1, false, dialogs::EditEnd::Stopped, 0},
        {"in the main window", false, false, -1, false, dialogs::EditEnd::Stopped, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            DialogWatchdog watchdog;
            if (FindDialogWindow()) ShowWindow(FindDialogWindow(), SW_HIDE);
            if (c.tab >= 0) ShowFindDialog(frame, c.tab);
            ShowText("b\na\n");
            asked = 0;
            EXPECT_EQ(RunGiving(c.inDialog,
                                [&] {
                                    if (c.tab >= 0) into(c.tab);
                                    Give([&](std::vector<INPUT>& k) {
                                        if (c.ctrlH) Stroke(k, 'H', true);
                                        altF4(k);
                                    });
                                },
                                c.dialogAfter),
                      c.end);
            EXPECT_EQ(View().Text(), c.end == dialogs::EditEnd::Changed ? "a\nb\n" : "b\na\n");
            EXPECT_FALSE(findShown());
            EXPECT_EQ(asked, c.asked);
            EXPECT_TRUE(IsWindow(frame->hwnd)) << "the question was answered Cancel";
            EXPECT_FALSE(held::Any());
            // Nothing of the keys is left over (Alt alone would have opened the menu bar): a letter lands
            // in the text.
            EXPECT_EQ(GiveFocus(frame->hwnd, View().hwnd), View().hwnd);
            Give([](std::vector<INPUT>& k) { Type(k, "x"); });
            testsupport::RunLikeTheMainLoop();
            EXPECT_EQ(View().Text().substr(0, 1), "x");
            EXPECT_EQ(KeyboardState(), "");
        });
    }
}

}  // namespace
