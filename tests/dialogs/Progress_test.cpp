// Long work on a thread of its own (dialogs::RunWithProgress) while the window's thread waits answering:
// the wait sees the end of the work and a stop however busy the queue keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "base/HeldInput.h"
#include "base/Text.h"
#include "dialogs/Progress.h"
#include "support/WindowTest.h"

namespace {

// A window that posts itself its next message as it handles one, as the editing control does while
// it wraps a long text in idle time: while input waits it leaves off, to go on from a timer a moment
// later; after `most` messages it ends.
class Flood {
public:
    static constexpr UINT kNext = WM_APP + 77;

    explicit Flood(int most) : most_(most) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvaneTestFlood";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        PostMessageW(hwnd, kNext, 0, 0);
    }
    ~Flood() { DestroyWindow(hwnd); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    HWND hwnd = nullptr;
    int handled = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Flood*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self || (message != kNext && message != WM_TIMER)) return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_TIMER) {
            KillTimer(window, kResume);
            PostMessageW(window, kNext, 0, 0);
            return 0;
        }
        if (++self->handled >= self->most_) return 0;
        if (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) SetTimer(window, kResume, 10, nullptr);
        else PostMessageW(window, kNext, 0, 0);
        return 0;
    }
    static constexpr UINT_PTR kResume = 1;
    int most_;
};

// A millisecond clock that moves on at each reading: the wait's looks at the queue are over after a
// few messages, the progress dialog still long from due.
uint64_t g_now = 0;
uint64_t Ticking() { return ++g_now; }

// The end of the work, and Esc, are seen while a window keeps the queue from emptying: the wait looked
// at the queue until it was empty, and the flood held both back until it ended by itself.
TEST(RunWithProgress, TheEndAndEscAreSeenWhileAWindowKeepsPosting) {
    constexpr int kMost = 200000;
    struct Case {
        const char* name;
        bool esc;  // Esc pressed at the start; else the work ends by itself at once
    } cases[] = {{"the end of the work", false}, {"Esc", true}};
    g_now = 0;
    dialogs::SetProgressClockForTests(Ticking);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flood flood(kMost);
        if (c.esc) PostMessageW(flood.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        dialogs::Progress progress;
        const bool ran = dialogs::RunWithProgress(nullptr, progress, [&](dialogs::Progress& p) {
            if (!c.esc) return;
            for (int i = 0; i < 60000 && !p.cancelled; ++i) Sleep(1);
        });
        EXPECT_EQ(ran, !c.esc);
        EXPECT_LT(flood.handled, kMost) << "held back until the flood ended";
        EXPECT_FALSE(held::Any());
    }
    dialogs::SetProgressClockForTests(nullptr);
}

// What the progress dialog shows at a tick of its timer: its texts, and whether its bar only moves.
struct Seen {
    std::wstring texts;
    bool marquee = false;
    bool bar = false;
};

Seen SeeDialog(HWND dialog) {
    Seen seen;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) {
            Seen& s = *reinterpret_cast<Seen*>(data);
            wchar_t name[64] = {}, text[256] = {};
            GetClassNameW(child, name, 64);
            if (std::wstring(name) == PROGRESS_CLASSW) {
                s.bar = true;
                s.marquee = (GetWindowLongPtrW(child, GWL_STYLE) & PBS_MARQUEE) != 0;
            } else if (IsWindowVisible(child) && GetWindowTextW(child, text, 256) > 0) {
                s.texts += std::wstring(text) + L"|";
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    return seen;
}

// The progress dialog of the thread, owned by the window.
HWND ProgressDialogOf(HWND owner) {
    std::pair<HWND, HWND> found{owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) {
            auto& f = *reinterpret_cast<std::pair<HWND, HWND>*>(data);
            wchar_t name[16] = {};
            if (GetWindow(window, GW_OWNER) == f.first && IsWindowVisible(window) && GetClassNameW(window, name, 16) &&
                std::wstring(name) == L"#32770")
                f.second = window;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.second;
}

struct DialogCase {
    const char* name;
    uint64_t total;  // known when the work starts
    uint64_t late;   // made known once the dialog shows
    bool marquee;    // the bar only moves
    std::wstring count;
};
const DialogCase* g_case = nullptr;
dialogs::Progress* g_progress = nullptr;
HWND g_owner = nullptr;
HANDLE g_letGo = nullptr;
Seen g_seen;
int g_ticks = 0;

// At the first look the dialog comes due; at its ticks, the total comes late (when the case says so)
// and then what it shows is seen, and the work let go.
bool LookAtTheDialog(int look) {
    if (look == 1) {
        g_now = 1'000'000;
        return false;
    }
    const HWND dialog = ProgressDialogOf(g_owner);
    if (!dialog || WaitForSingleObject(g_letGo, 0) == WAIT_OBJECT_0) return false;
    if (++g_ticks == 1 && g_case->late) {
        g_progress->total = g_case->late;
        g_progress->done = g_case->late / 4;
    }
    // A tick or two to take in what the work told.
    if (g_ticks == 3) {
        g_seen = SeeDialog(dialog);
        SetEvent(g_letGo);
    }
    return false;
}

// The dialog of work whose total is not known (a sort, whose steps count no bytes) shows a bar that only
// moves and no count: it read "0 bytes of 0 bytes" throughout. Work with a total shows how far it got,
// and a total known only once the dialog showed turns the bar into a count.
TEST(RunWithProgress, TheDialogCountsOnlyWhatTheWorkTellsIt) {
    constexpr uint64_t kMiB = 1 << 20;
    const DialogCase cases[] = {
        {"no total", 0, 0, true, L""},
        {"a total", 4 * kMiB, 0, false, Format(L"{0} of {1}", FormatSize(kMiB), FormatSize(4 * kMiB))},
        {"a total known once the dialog showed", 0, 4 * kMiB, false, L""},
    };
    g_owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(g_owner);
    g_letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    dialogs::SetProgressClockForTests([] { return g_now; });
    dialogs::SetProgressLookHookForTests(LookAtTheDialog);
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_case = &c;
        g_now = 0;
        g_ticks = 0;
        g_seen = Seen{};
        ResetEvent(g_letGo);
        dialogs::Progress progress;
        progress.instruction = L"Sorting...";
        progress.total = c.total;
        progress.done = c.total / 4;
        g_progress = &progress;
        EXPECT_TRUE(dialogs::RunWithProgress(g_owner, progress,
                                             [](dialogs::Progress&) { WaitForSingleObject(g_letGo, 60000); }));
        ASSERT_TRUE(g_seen.bar) << "the dialog showed, with its bar";
        EXPECT_EQ(g_seen.marquee, c.marquee);
        if (c.count.empty()) EXPECT_EQ(g_seen.texts.find(L" of "), std::wstring::npos) << ToUtf8(g_seen.texts);
        else EXPECT_NE(g_seen.texts.find(c.count), std::wstring::npos) << ToUtf8(g_seen.texts);
        EXPECT_NE(g_seen.texts.find(L"Sorting..."), std::wstring::npos) << ToUtf8(g_seen.texts);
    }
    dialogs::SetProgressLookHookForTests(nullptr);
    dialogs::SetProgressClockForTests(nullptr);
    CloseHandle(g_letGo);
    DestroyWindow(g_owner);
    held::CarryOut([](MSG&) {});
}

}  // namespace
