// Long work on a thread of its own (dialogs::RunWithProgress) while the window's thread waits answering:
// the wait sees the end of the work and a stop however busy the queue keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "base/HeldInput.h"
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

}  // namespace
