// Shared helpers of the test programs.
#pragma once
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Process.h"
#include "base/Text.h"

#include "base/Translate.h"

namespace testsupport {

// Registers the editing control's window classes for the process, once: a second registration fails.
// True when they are registered.
inline bool RegisterEditingControl() {
    static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
    return registered;
}

// The suites whose cases each need a process of their own (see ORVANE_OWN_PROCESS).
inline std::set<std::string>& OwnProcessSuites() {
    static std::set<std::string> suites;
    return suites;
}

// ORVANE_OWN_PROCESS(Suite, "why"), beside a suite's cases: each of them runs alone, in a process of its
// own, instead of with the other cases of its program (tests/support/AddCases.cmake), because it needs
// a state of the process that other cases change for good. Say why.
#define ORVANE_OWN_PROCESS(suite, why) \
    static const bool orvane_own_process_##suite = (testsupport::OwnProcessSuites().insert(#suite), true)

// The fixture folder tests/data, as a Windows path (the sources lie on Wine's Z: drive).
inline std::wstring FixturePath(const std::wstring& name = L"") {
    std::string unix = ORVANE_TEST_DATA;
    std::wstring w = L"Z:";
    for (char c : unix) w += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    if (!name.empty()) w += L"\\" + name;
    return w;
}

// The names of the files in a folder (not of the folders in it), sorted.
inline std::vector<std::wstring> FileNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder under the temporary folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> counter{0};
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // A folder left behind by an earlier program with the same process id is never reused: its
        // files would show up in the new test's folder.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            wchar_t name[64];
            _snwprintf(name, 64, L"orvane-test-%lu-%u", GetCurrentProcessId(), counter++);
            path_ = std::wstring(base) + name;
            if (CreateDirectoryW(path_.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
    }
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring n = fd.cFileName;
                if (n == L"." || n == L"..") continue;
                std::wstring p = dir + L"\\" + n;
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
                else DeleteFileW(p.c_str());
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(dir.c_str());
    }

private:
    std::wstring path_;
};

// The names in a folder, sorted, without "." and "..": what a write left beside its file.
inline std::vector<std::wstring> FolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary files a write left in a folder (names ending in ".orvane-tmp"), as full paths, sorted.
inline std::vector<std::wstring> TemporariesIn(const std::wstring& folder) {
    std::vector<std::wstring> left;
    for (const std::wstring& name : FolderNames(folder))
        if (name.ends_with(L".orvane-tmp")) left.push_back(folder + L"\\" + name);
    return left;
}

// The folder of the running test program (helper programs are built beside it).
inline std::wstring TestBinFolder() {
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    std::wstring p(buf, n);
    return p.substr(0, p.find_last_of(L"\\/"));
}

// A reference file that tests/<sub>/make_<set>_fixtures.sh made at build time into the folder
// "fixtures\<set>" beside the test programs; a failure of the calling test when it cannot be read.
inline std::string ReadBuiltFixture(const std::wstring& set, const std::wstring& name) {
    std::string bytes;
    DWORD error = 0;
    EXPECT_TRUE(ReadWholeFile(TestBinFolder() + L"\\fixtures\\" + set + L"\\" + name, bytes, &error))
        << ToUtf8(set) << "\\" << ToUtf8(name) << " error " << error;
    return bytes;
}

// The folder that tests/support/make_link_folders.sh made for this name before the run (a source that
// calls this is listed in tests/support/Fixtures.cmake; each case asks for a name of its own):
//   proj\flink.txt    a file link to outside\flink.txt, which holds "old text\n"
//   proj\out          a folder link that leads out of proj, to elsewhere (with victim.txt)
//   proj\alias        a folder link to proj\sub (with inner.txt)
//   proj\gone.txt     a link to a file that is not there
//   proj\longfoldername\module.py, reached also by the folder's short 8.3 name
//   journal\saving\0000abcd-0000000a.txt   a journal note that is a link to journal\outside-note.txt
//   journal\docs\doc6.txt.orvane-tmp   a link to journal\victim.txt (which holds "victim\n") beside
//                                      journal\docs\doc6.txt
//   data\backup       a folder link to letters, which holds letter.txt ("Dear Ann,\r\n") and list.txt
//                     ("milk\r\nbread\r\n")
//   linked            a folder link to real, whose backup folder holds the same two files
inline std::wstring LinkFolder(const wchar_t* name) {
    const std::wstring folder = TestBinFolder() + L"\\links\\" + name;
    const DWORD attributes = GetFileAttributesW((folder + L"\\proj\\out").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ADD_FAILURE() << "no link folder " << ToUtf8(folder) << ": ctest's fixtures.link_folders makes it";
    return folder;
}

// A file another program holds, sharing it with nobody (a backup or sync tool), and lets go of at the
// pause `letGoAt` of a read that waits for it (its pauses through HeldFile::Pause, as the seam
// SetKeptReadSleepForTests takes them; 0: never), or at LetGo.
struct HeldFile {
    static inline HANDLE handle = INVALID_HANDLE_VALUE;
    static inline int pauses = 0;
    static inline int letGoAt = 0;
    // False when the file could not be held.
    static bool Hold(const std::wstring& path, int letGoAtPause = 0) {
        LetGo();
        pauses = 0;
        letGoAt = letGoAtPause;
        handle = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    }
    static void LetGo() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    static void Pause(DWORD) {
        if (++pauses == letGoAt) LetGo();
    }
};

// The short (8.3) spelling of an existing path, or empty when the file system gives none.
inline std::wstring ShortPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH * 4);
    return n && n < MAX_PATH * 4 ? std::wstring(buffer, n) : std::wstring();
}

// A program started by a test in a folder; ended, if it still runs, when the test lets go of it.
struct Child {
    PROCESS_INFORMATION pi{};
    Child() = default;
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Start(const std::wstring& exe, const std::wstring& args, const std::wstring& folder) {
        std::wstring command = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{sizeof(si)};
        return proc::CreateChildProcess(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.c_str(), &si, &pi) != FALSE;
    }
    // Ends the program if it still runs, waits for it to go, and lets go of its handles.
    void Kill() {
        if (!pi.hProcess) return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 9);
            WaitForSingleObject(pi.hProcess, 10000);
        }
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        pi = {};
    }
};

// The window's text (a title, a caption, a control's text).
inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The visible main windows of a process (a started Orvane.exe), as they are now.
inline std::vector<HWND> MainWindowsOf(DWORD process) {
    struct Seen {
        DWORD process;
        std::vector<HWND> found;
    } seen{process, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Seen*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t cls[64] = {};
            GetClassNameW(window, cls, 64);
            if (owner == s->process && std::wstring(cls) == L"OrvaneFrame" && IsWindowVisible(window))
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    return seen.found;
}

// UTF-8 text as the bytes of a UTF-16 file of one byte order, with its byte-order mark.
inline std::string Utf16File(std::string_view utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : ToWide(utf8)) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// Bytes as the ANSI code page reads them.
inline std::wstring AnsiText(std::string_view bytes) {
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// A translation file loaded for the scope; English again when the scope ends, whatever happened.
class TranslationScope {
public:
    explicit TranslationScope(const std::wstring& poFile) : loaded_(LoadPoFile(poFile)) {}
    ~TranslationScope() { LoadTranslations(L"en"); }
    TranslationScope(const TranslationScope&) = delete;
    TranslationScope& operator=(const TranslationScope&) = delete;
    bool Loaded() const { return loaded_; }

private:
    bool loaded_;
};

// An MSAA child id as the IAccessible calls take it (CHILDID_SELF for the object itself).
inline VARIANT ChildId(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A program beside the test, in a thread of its own: once Begin is called, it sends a window of the
// test's thread one message again and again and hands each answer to `answered` (on its own thread).
// Stop, or the end of the object, ends it, the test's thread answering meanwhile.
class AskAgainAndAgain {
public:
    AskAgainAndAgain(HWND window, UINT message, std::function<void(LRESULT)> answered)
        : window_(window), message_(message), answered_(std::move(answered)) {
        thread_ = CreateThread(nullptr, 0, Ask, this, 0, nullptr);
    }
    ~AskAgainAndAgain() {
        Stop();
        CloseHandle(began_);
    }
    AskAgainAndAgain(const AskAgainAndAgain&) = delete;
    AskAgainAndAgain& operator=(const AskAgainAndAgain&) = delete;
    bool Started() const { return thread_ != nullptr; }
    void Begin() { SetEvent(began_); }
    void Stop() {
        if (!thread_) return;
        stop_ = true;
        while (MsgWaitForMultipleObjects(1, &thread_, FALSE, 10, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }

private:
    static DWORD WINAPI Ask(void* context) {
        auto* self = static_cast<AskAgainAndAgain*>(context);
        while (!self->stop_) {
            if (WaitForSingleObject(self->began_, 10) != WAIT_OBJECT_0) continue;
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(self->window_, self->message_, 0, 0, SMTO_NORMAL, 60000, &answer))
                self->answered_(static_cast<LRESULT>(answer));
        }
        return 0;
    }

    HWND window_;
    UINT message_;
    std::function<void(LRESULT)> answered_;
    HANDLE began_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stop_{false};
    HANDLE thread_ = nullptr;
};

// Handles every message waiting in this thread's queue.
inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Handles what the display server has said to this thread so far. The display server tells Wine of a
// change of focus after the request that made it, and on a busy machine that word can come long after
// the call that changed the activation returned: a window made active before another can then be made
// active again when its old word is handled. A question that waits for its answer (where the pointer
// is) brings every word the server sent before the answer, and the messages they make are handled.
inline void HearTheDisplayOut() {
    POINT at{};
    GetCursorPos(&at);
    Pump();
}

// Brings the top-level window `top` of this thread to the front and waits until it is the active window
// with all the display server had to say handled (a late word of an earlier change of focus brings it
// forward again), for up to ten seconds. Whether it is active.
inline bool BringForward(HWND top) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (GetForegroundWindow() != top) SetForegroundWindow(top);
        HearTheDisplayOut();
        if (GetForegroundWindow() == top && GetActiveWindow() == top) return true;
        Sleep(25);
    }
    return false;
}

// The window of this thread that has the keyboard focus, once the display server's word of earlier
// changes of focus is handled. A program running beside the test can take the activation, and then this
// thread has no focus at all; the given top-level window is brought forward again, which hands the focus
// back to where it was, for up to a second.
inline HWND FocusOnceActive(HWND top) {
    HearTheDisplayOut();
    HWND focus = GetFocus();
    for (int attempt = 0; attempt < 40 && !focus; ++attempt) {
        SetForegroundWindow(top);
        HearTheDisplayOut();
        Sleep(25);
        focus = GetFocus();
    }
    return focus;
}

// Gives the keyboard focus to a window inside `top`, bringing `top` forward again first while another
// program on the display holds the activation (a thread without it has no focus to give); the focus
// afterwards.
inline HWND GiveFocus(HWND top, HWND window) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (GetActiveWindow() != top) {
            SetForegroundWindow(top);
            Pump();
        }
        SetFocus(window);
        if (GetFocus() == window) break;
        Sleep(25);
    }
    return GetFocus();
}

// The text in capitals, as the system folds it (a path that names the same file in another case).
inline std::wstring Upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The lines prefix + from to prefix + (to - 1), each ended by a line feed.
inline std::string NumberedLines(const char* prefix, int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        text += prefix;
        text += std::to_string(i);
        text += '\n';
    }
    return text;
}

// Input as the user gives it, for the system's input (SendInput): a key pressed or released, a key
// stroke with Ctrl held around it when asked, and a click of the left button at a point of the screen.
// A test that gives input this way names SendInputOf, so that its cases run alone
// (tests/support/AddCases.cmake).
inline void Press(std::vector<INPUT>& events, WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    events.push_back(input);
}

inline void Stroke(std::vector<INPUT>& events, WORD key, bool ctrl = false) {
    if (ctrl) Press(events, VK_CONTROL, false);
    Press(events, key, false);
    Press(events, key, true);
    if (ctrl) Press(events, VK_CONTROL, true);
}

inline void Click(std::vector<INPUT>& events, POINT at) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Rounded up: mapped back to pixels (rounding down) it is the point again.
    input.mi.dx = static_cast<LONG>((static_cast<int64_t>(at.x) * 65535 + width - 2) / (width - 1));
    input.mi.dy = static_cast<LONG>((static_cast<int64_t>(at.y) * 65535 + height - 2) / (height - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    events.push_back(input);
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    events.push_back(input);
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    events.push_back(input);
}

// Gives the events to the system's input as one piece; false when not all of them went.
inline bool SendInputOf(std::vector<INPUT> events) {
    return SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT)) == events.size();
}

// Counts, while it lives, the times this thread's windows lost the activation to another program.
class ActivationLosses {
public:
    ActivationLosses() {
        s_count = 0;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, See, nullptr, GetCurrentThreadId());
    }
    ~ActivationLosses() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    ActivationLosses(const ActivationLosses&) = delete;
    ActivationLosses& operator=(const ActivationLosses&) = delete;
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK See(int code, WPARAM wParam, LPARAM lParam) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent->message == WM_ACTIVATEAPP && !sent->wParam) ++s_count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int s_count = 0;
    HHOOK hook_ = nullptr;
};

// Runs a try of input given through the system's input. The tests share one display, and another test's
// program coming to the front takes the keys and clicks meant for this one: a try that failed while this
// program lost the activation is run again, up to `most` tries in all. The failures of the last try are
// reported; a try that failed with the activation kept fails at once.
inline void AgainIfAnotherProgramCameInFront(const std::function<void()>& attempt, int most = 3) {
    for (int run = 1;; ++run) {
        ::testing::TestPartResultArray results;
        int losses = 0;
        {
            ActivationLosses counter;
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            attempt();
            losses = counter.Count();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i) failed = failed || results.GetTestPartResult(i).failed();
        if (failed && losses > 0 && run < most) continue;
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult& result = results.GetTestPartResult(i);
            if (result.failed())
                ADD_FAILURE_AT(result.file_name() ? result.file_name() : "(unknown)", result.line_number())
                    << result.message() << (losses > 0 ? "\n(another program came to the front in each try)" : "");
        }
        return;
    }
}

}  // namespace testsupport
