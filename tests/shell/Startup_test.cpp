// Start-up: the single-instance names and switches, the hand-over payload, the IPC window's handling of
// a hand-over (accepted from this program only, carried out after the sender was answered), and a
// real second start of Orvane.exe handing its file to the first.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/Startup.h"

#include <scintilla/Scintilla.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/Process.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "dialogs/Preferences.h"
#include "document/Languages.h"
#include "panels/ClipboardHistory.h"
#include "shell/App.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using Items = std::vector<std::wstring>;

using testsupport::Pump;
using testsupport::WindowText;

TEST(Startup, PayloadKeepsEveryItemAndItsEmptyArguments) {
    // The folder C:\w with a.txt and -r: each item followed by one NUL.
    const std::wstring payload = BuildHandOverPayload(L"C:\\w", {L"a.txt", L"-r"});
    EXPECT_EQ(payload, std::wstring(L"C:\\w\0a.txt\0-r\0", 14));

    struct Case {
        std::wstring folder;
        Items args;
    };
    const Case cases[] = {
        {L"C:\\w", {}},
        {L"C:\\w", {L""}},
        {L"C:\\w", {L"", L"b", L""}},
        {L"C:\\My Documents", {L"x y.txt:12:5", L"-n", L"3"}},
        {L"", {L"a"}},
    };
    for (const Case& c : cases) {
        const std::wstring p = BuildHandOverPayload(c.folder, c.args);
        Items expected{c.folder};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(SplitHandOverPayload(p.data(), p.size()), expected) << c.args.size();
    }

    // Units after the last NUL are one more item; a NUL at the very end adds none; nothing is nothing.
    const std::wstring open(L"C:\\w\0tail", 9);
    EXPECT_EQ(SplitHandOverPayload(open.data(), open.size()), (Items{L"C:\\w", L"tail"}));
    EXPECT_EQ(SplitHandOverPayload(L"", 0), Items{});
    EXPECT_EQ(SplitHandOverPayload(nullptr, 4), Items{});
    const std::wstring lone(L"\0", 1);
    EXPECT_EQ(SplitHandOverPayload(lone.data(), 1), Items{L""});
}

TEST(Startup, NamesWithThePackageSuffix) {
    EXPECT_EQ(WithPackageSuffix(L"OrvaneIpcWindow", L""), L"OrvaneIpcWindow");
    EXPECT_EQ(WithPackageSuffix(L"OrvaneIpcWindow", L"Orvane_abc123"), L"OrvaneIpcWindow.Orvane_abc123");
    EXPECT_EQ(WithPackageSuffix(L"Local\\Orvane.Instance", L"F"), L"Local\\Orvane.Instance.F");
    // Not packaged here.
    EXPECT_EQ(IpcWindowClass(), L"OrvaneIpcWindow");
    EXPECT_EQ(InstanceMutexName(), L"Local\\Orvane.Instance");
}

TEST(Startup, SwitchScan) {
    struct Case {
        Items args;
        bool multi;
    };
    const Case cases[] = {
        {{}, false},
        {{L"a.txt"}, false},
        {{L"-multi"}, true},
        {{L"/MULTI"}, true},
        {{L"-MultiInst"}, true},
        {{L"/multiInst"}, false},  // no slash form
        {{L"-multi2"}, false},
        {{L"/noplugins", L"-multi"}, true},
    };
    for (const Case& c : cases) {
        StartSwitches s = ScanSwitches(c.args);
        EXPECT_EQ(s.multiInstance, c.multi) << (c.args.empty() ? "" : std::string(ToUtf8(c.args[0])));
    }
}

// The IPC window's procedure under a class of its own, so that no Orvane.exe started by another test
// hands over to this process.
class IpcTest : public testsupport::WindowTest {
protected:
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        WNDCLASSW wc{};
        wc.lpfnWndProc = IpcWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvaneIpcWindowTest";
        RegisterClassW(&wc);
    }
    void SetUp() override {
        WindowTest::SetUp();
        ipc_ = CreateWindowExW(0, L"OrvaneIpcWindowTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(ipc_, nullptr);
        sender_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
        std::string text;
        for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + " of the file\r\n";
        file_ = temp_ / L"file.txt";
        ASSERT_TRUE(WriteWholeFile(file_, text));
    }
    void TearDown() override {
        DestroyWindows();
        DestroyWindow(ipc_);
        DestroyWindow(sender_);
        ForgetDocuments();
    }

    LRESULT Send(HWND sender, ULONG_PTR magic, const std::wstring& payload) {
        COPYDATASTRUCT data{};
        data.dwData = magic;
        data.cbData = static_cast<DWORD>(payload.size() * sizeof(wchar_t));
        data.lpData = payload.empty() ? nullptr : const_cast<wchar_t*>(payload.data());
        return SendMessageW(ipc_, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
    }

    HWND ipc_ = nullptr;
    HWND sender_ = nullptr;
    std::wstring file_;
    testsupport::TempDir temp_;
};

TEST_F(IpcTest, AHandOverIsAnsweredFirstAndCarriedOutAfter) {
    const std::wstring payload = BuildHandOverPayload(temp_.Path(), {L"file.txt:12:5"});
    EXPECT_EQ(Send(sender_, kHandOverMagic, payload), TRUE);
    // Nothing opened while the sender waited for its answer.
    EXPECT_TRUE(TheApp.frames.empty());
    EXPECT_TRUE(OpenDocuments().empty());

    Pump();
    ASSERT_EQ(TheApp.frames.size(), 1u);
    Frame* frame = TheApp.frames[0];
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(EqualsNoCase(doc->path, FullPath(file_)));
    EXPECT_EQ(WindowText(frame->hwnd), L"file.txt - Orvane");
    EditorView& view = frame->panes[frame->activePane].view;
    const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
    EXPECT_EQ(view.Call(SCI_LINEFROMPOSITION, caret), 11);
    EXPECT_EQ(view.Call(SCI_GETCOLUMN, caret), 4);
}

TEST_F(IpcTest, RefusedMessagesOpenNothing) {
    const std::wstring payload = BuildHandOverPayload(temp_.Path(), {L"file.txt"});
    EXPECT_EQ(Send(sender_, 0x12345678, payload), FALSE);  // another magic number
    EXPECT_EQ(Send(sender_, kHandOverMagic, L""), FALSE);  // no data
    EXPECT_EQ(Send(nullptr, kHandOverMagic, payload), FALSE);  // no sender window to check
    Pump();
    EXPECT_TRUE(TheApp.frames.empty());
    EXPECT_TRUE(OpenDocuments().empty());
}

TEST_F(IpcTest, AnotherProgramIsRefused) {
    // foreign_sender is not Orvane: it knows the magic number but its message is answered with 0.
    const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"foreign_sender.exe");
    wchar_t handle[32];
    _snwprintf(handle, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(ipc_)));
    std::wstring command = L"\"" + helper + L"\" " + handle + L" \"" + temp_.Path() + L"\" file.txt";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(proc::CreateChildProcess(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                         &si, &pi));
    // Our thread answers its message while we wait.
    const ULONGLONG end = GetTickCount64() + 15000;
    while (GetTickCount64() < end) {
        DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        Pump();
    }
    DWORD code = 12345;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    Pump();
    EXPECT_TRUE(TheApp.frames.empty());
    EXPECT_TRUE(OpenDocuments().empty());
}

TEST_F(IpcTest, ClipboardTextsGoToTheHistory) {
    ext::ClipboardHistory().clear();
    ASSERT_TRUE(SetClipboardText(sender_, L"first copy"));
    SendMessageW(ipc_, WM_CLIPBOARDUPDATE, 0, 0);
    ASSERT_TRUE(SetClipboardText(sender_, L"second copy"));
    SendMessageW(ipc_, WM_CLIPBOARDUPDATE, 0, 0);
    ASSERT_TRUE(SetClipboardText(sender_, L"first copy"));
    SendMessageW(ipc_, WM_CLIPBOARDUPDATE, 0, 0);
    EXPECT_EQ(ext::ClipboardHistory(), (Items{L"first copy", L"second copy"}));

    // A program that asks monitors to leave its copy alone is respected.
    ASSERT_TRUE(OpenClipboard(sender_));
    EmptyClipboard();
    const std::wstring secret = L"secret";
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, (secret.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(text), secret.c_str(), (secret.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(text);
    SetClipboardData(CF_UNICODETEXT, text);
    SetClipboardData(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"),
                     GlobalAlloc(GMEM_MOVEABLE, 4));
    CloseClipboard();
    SendMessageW(ipc_, WM_CLIPBOARDUPDATE, 0, 0);
    EXPECT_EQ(ext::ClipboardHistory().size(), 2u);
}

// Copies made by another program: kept only with CaptureAll on, and never when the program marked
// them with either exclusion format, whatever that format's data.
TEST_F(IpcTest, CopiesOfOtherProgramsFollowCaptureAll) {
    const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"clip_copier.exe");
    struct Case {
        bool captureAll;
        const wchar_t* format;
        bool kept;
    } cases[] = {
        {false, nullptr, false},
        {true, nullptr, true},
        {true, L"ExcludeClipboardContentFromMonitorProcessing", false},
        {true, L"CanIncludeInClipboardHistory", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring text = L"copied elsewhere " + std::to_wstring(++n);
        SCOPED_TRACE(ToUtf8(text));
        ext::ClipboardHistory().clear();
        TheSettings.CaptureAll = c.captureAll;
        // Other test programs share the clipboard: copy again when one of them came in between.
        bool copied = false;
        for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
            std::wstring command = L"\"" + helper + L"\" \"" + text + L"\"";
            if (c.format) command += L" " + std::wstring(c.format);
            STARTUPINFOW si{sizeof(si)};
            PROCESS_INFORMATION pi{};
            ASSERT_TRUE(proc::CreateChildProcess(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                                 nullptr, &si, &pi));
            WaitForSingleObject(pi.hProcess, 15000);
            DWORD code = 12345;
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            ASSERT_EQ(code, 0u);
            copied = GetClipboardText(sender_) == text;
            if (copied) SendMessageW(ipc_, WM_CLIPBOARDUPDATE, 0, 0);
        }
        ASSERT_TRUE(copied);
        EXPECT_EQ(ext::ClipboardHistory(), c.kept ? Items{text} : Items{});
    }
    TheSettings.CaptureAll = false;
}

// A second start that hands over a file while Preferences is open in the window: the file opens when
// the dialog ends, and every window closes at WM_CLOSE afterwards.
namespace {
// The steps the dialog's own message loop runs, one posted message each.
struct BehindTheDialog {
    HWND ipc = nullptr, sender = nullptr;
    std::wstring payload;
    int framesDuringDialog = -1;
    size_t docsDuringDialog = 0;
    bool dialogFound = false;
};
BehindTheDialog g_behind;
constexpr UINT kHandOverNow = WM_APP + 70;
constexpr UINT kEndDialogNow = WM_APP + 71;
BOOL CALLBACK EndPreferences(HWND window, LPARAM) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    wchar_t title[200] = {};
    GetWindowTextW(window, title, 200);
    if (wcscmp(cls, L"#32770") != 0 || wcscmp(title, L"Preferences") != 0) return TRUE;
    g_behind.dialogFound = true;
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}
}  // namespace

TEST_F(IpcTest, AHandOverBehindADialogOpensWhenItEnds) {
    EXPECT_EQ(Send(sender_, kHandOverMagic, BuildHandOverPayload(temp_.Path(), {L"file.txt"})), TRUE);
    Pump();
    ASSERT_EQ(TheApp.frames.size(), 1u);
    Frame* frame = TheApp.frames[0];

    g_behind = BehindTheDialog{};
    g_behind.payload = BuildHandOverPayload(temp_.Path(), {L"new.c"});
    const HWND driver = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(driver, nullptr);
    g_behind.ipc = ipc_;
    g_behind.sender = sender_;
    SetWindowLongPtrW(driver, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == kHandOverNow) {
            COPYDATASTRUCT data{};
            data.dwData = kHandOverMagic;
            data.cbData = static_cast<DWORD>(g_behind.payload.size() * sizeof(wchar_t));
            data.lpData = g_behind.payload.data();
            SendMessageW(g_behind.ipc, WM_COPYDATA, reinterpret_cast<WPARAM>(g_behind.sender),
                         reinterpret_cast<LPARAM>(&data));
            // The hand-over's own message is queued now: this comes after it.
            PostMessageW(w, kEndDialogNow, 0, 0);
            return 0;
        }
        if (m == kEndDialogNow) {
            g_behind.framesDuringDialog = static_cast<int>(TheApp.frames.size());
            g_behind.docsDuringDialog = OpenDocuments().size();
            EnumThreadWindows(GetCurrentThreadId(), EndPreferences, 0);
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }));
    PostMessageW(driver, kHandOverNow, 0, 0);
    dialogs::Preferences(frame);
    Pump();
    DestroyWindow(driver);

    EXPECT_TRUE(g_behind.dialogFound);
    EXPECT_EQ(g_behind.framesDuringDialog, 1) << "nothing opened behind the dialog";
    EXPECT_EQ(g_behind.docsDuringDialog, 1u);
    Document* opened = TheApp.FindDoc(FullPath(temp_ / L"new.c"));
    ASSERT_NE(opened, nullptr) << "the file opened once the dialog ended";
    // Every window closes at WM_CLOSE (nothing is unsaved).
    for (Frame* f : std::vector<Frame*>(TheApp.frames)) SendMessageW(f->hwnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(TheApp.frames.empty());
}

// Keys typed into an edit field of a window stay there, except those the accelerators must see.
TEST_F(IpcTest, EditFieldsKeepTheirKeys) {
    LoadShortcuts();
    Frame* frame = TheApp.NewFrame(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame->hwnd, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    Pump();

    BYTE keys[256] = {};
    auto withCtrl = [&](bool down) {
        keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    };
    auto offer = [&](HWND window, UINT message, WPARAM key) {
        MSG msg{window, message, key, 0, 0, {}};
        return PreTranslateMessage(TheApp, msg);
    };
    struct Case {
        bool ctrl;
        WPARAM key;
        bool accelerated;  // Ctrl+N reaches File > New: the window gets a second tab
    };
    const Case cases[] = {
        {true, 'A', false}, {true, VK_LEFT, false}, {true, VK_DELETE, false}, {true, 'V', false},
        {false, 'N', false}, {true, 'N', true},
    };
    for (const Case& c : cases) {
        withCtrl(c.ctrl);
        const int before = frame->TabCount();
        EXPECT_EQ(offer(edit, WM_KEYDOWN, c.key), c.accelerated) << c.key;
        EXPECT_EQ(frame->TabCount(), before + (c.accelerated ? 1 : 0)) << c.key;
    }
    // The same Ctrl+N in the editor itself is an accelerator too; other messages are not keys.
    withCtrl(true);
    EXPECT_TRUE(offer(frame->panes[0].view.hwnd, WM_KEYDOWN, 'N'));
    EXPECT_FALSE(offer(frame->panes[0].view.hwnd, WM_MOUSEMOVE, 0));
    withCtrl(false);
    // A window that is not one of the application's gets no accelerators.
    withCtrl(true);
    EXPECT_FALSE(offer(sender_, WM_KEYDOWN, 'N'));
    withCtrl(false);
}

// ---- A real second start ----

using testsupport::Child;

HWND IpcWindowOf(DWORD process) {
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, L"OrvaneIpcWindow", nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, L"OrvaneIpcWindow", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == process) return w;
    }
    return nullptr;
}

struct FindTop {
    DWORD process;
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK FindTopProc(HWND window, LPARAM param) {
    auto* f = reinterpret_cast<FindTop*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == f->process && WindowText(window) == f->title) {
        f->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindEditorProc(HWND window, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (std::wstring(cls) == L"Scintilla" && IsWindowVisible(window) && SendMessageW(window, SCI_GETLENGTH, 0, 0) > 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// A message-only window of the instance class, on a thread of its own, that refuses every hand-over:
// what another copy of the program looks like to a second start.
class RefusingInstance {
public:
    RefusingInstance() {
        thread_ = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message == WM_COPYDATA) return FALSE;
                return DefWindowProcW(window, message, wParam, lParam);
            };
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = IpcWindowClass().c_str();
            RegisterClassW(&wc);
            window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      wc.hInstance, nullptr);
            threadId_ = GetCurrentThreadId();
            ready_ = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        while (!ready_) Sleep(10);
    }
    ~RefusingInstance() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool Made() const { return window_ != nullptr; }

private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

void HandsItsFileToTheFirstInstance() {
    const std::wstring built = JoinPath(testsupport::TestBinFolder(), L"..\\bin\\Orvane.exe");
    ASSERT_TRUE(FileExists(built)) << "Orvane.exe is built with the tests";
    testsupport::TempDir temp;
    const std::wstring exe = temp / L"Orvane.exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(WriteWholeFile(temp / L"portable", ""));  // the data folder is the temp folder
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + " of the file\r\n";
    ASSERT_TRUE(WriteWholeFile(temp / L"file.txt", text));

    Child first;
    ASSERT_TRUE(first.Start(exe, L"", temp.Path()));
    HWND ipc = nullptr;
    for (ULONGLONG end = GetTickCount64() + 60000; !ipc && GetTickCount64() < end; Sleep(50))
        ipc = IpcWindowOf(first.pi.dwProcessId);
    ASSERT_NE(ipc, nullptr) << "the first instance made its IPC window";

    // Another copy of the program that runs too, and is found first, refuses: the next one takes it.
    RefusingInstance other;
    ASSERT_TRUE(other.Made());
    Child second;
    ASSERT_TRUE(second.Start(exe, L"file.txt:12:5", temp.Path()));
    ASSERT_EQ(WaitForSingleObject(second.pi.hProcess, 60000), WAIT_OBJECT_0) << "the second start ends";
    DWORD code = 12345;
    GetExitCodeProcess(second.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(IpcWindowOf(second.pi.dwProcessId), nullptr);

    // The first instance shows the file at line 12, column 5.
    FindTop top{first.pi.dwProcessId, L"file.txt - Orvane"};
    for (ULONGLONG end = GetTickCount64() + 60000; !top.found && GetTickCount64() < end; Sleep(50))
        EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&top));
    ASSERT_NE(top.found, nullptr) << "a window of the first instance titled after the file";
    HWND editor = nullptr;
    EnumChildWindows(top.found, FindEditorProc, reinterpret_cast<LPARAM>(&editor));
    ASSERT_NE(editor, nullptr);
    const LRESULT caret = SendMessageW(editor, SCI_GETCURRENTPOS, 0, 0);
    EXPECT_EQ(SendMessageW(editor, SCI_LINEFROMPOSITION, caret, 0), 11);
    EXPECT_EQ(SendMessageW(editor, SCI_GETCOLUMN, caret, 0), 4);

    // Closing its windows ends the first instance.
    PostMessageW(top.found, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(first.pi.hProcess, 60000), WAIT_OBJECT_0) << "the first instance ends";
}

void WithoutARunningWindowTheStartGoesOnByItself() {
    const std::wstring built = JoinPath(testsupport::TestBinFolder(), L"..\\bin\\Orvane.exe");
    ASSERT_TRUE(FileExists(built));
    testsupport::TempDir temp;
    const std::wstring exe = temp / L"Orvane.exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(WriteWholeFile(temp / L"portable", ""));
    ASSERT_TRUE(WriteWholeFile(temp / L"alone.txt", "one\r\ntwo\r\nthree\r\n"));

    // The instance mutex is held (here by this test) but no instance answers: after about two seconds
    // of looking for its window the start opens the file in a window of its own.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, InstanceMutexName().c_str());
    ASSERT_NE(mutex, nullptr);
    Child alone;
    ASSERT_TRUE(alone.Start(exe, L"alone.txt:2", temp.Path()));
    FindTop top{alone.pi.dwProcessId, L"alone.txt - Orvane"};
    for (ULONGLONG end = GetTickCount64() + 60000; !top.found && GetTickCount64() < end; Sleep(50)) {
        EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&top));
        if (WaitForSingleObject(alone.pi.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    CloseHandle(mutex);
    ASSERT_NE(top.found, nullptr) << "the start shows its file itself";
    HWND editor = nullptr;
    EnumChildWindows(top.found, FindEditorProc, reinterpret_cast<LPARAM>(&editor));
    ASSERT_NE(editor, nullptr);
    const LRESULT caret = SendMessageW(editor, SCI_GETCURRENTPOS, 0, 0);
    EXPECT_EQ(SendMessageW(editor, SCI_LINEFROMPOSITION, caret, 0), 1);
    PostMessageW(top.found, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(alone.pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(alone.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// One after the other: both use the process-wide instance mutex.
TEST(SecondStart, HandsOverOrGoesOnByItself) {
    HandsItsFileToTheFirstInstance();
    WithoutARunningWindowTheStartGoesOnByItself();
}

}  // namespace
