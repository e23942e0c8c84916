// What the long work of the window's thread keeps and cannot carry out afterwards: dropped with the
// warning beep, never handed to another window or program. The keys are given to the system's input, so
// these cases run alone (tests/support/AddCases.cmake).
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

#include "base/HeldInput.h"
#include "support/TestSupport.h"

namespace {

std::vector<unsigned> g_beeps;
std::vector<MSG> g_run;

void Record(MSG& msg) { g_run.push_back(msg); }

HWND MessageWindow() {
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

class HeldInput : public ::testing::Test {
protected:
    void SetUp() override {
        g_beeps.clear();
        g_run.clear();
        held::SetBeepForTests([](unsigned type) { g_beeps.push_back(type); });
    }
    void TearDown() override { held::SetBeepForTests(nullptr); }
};

// Commands posted to windows while work runs are carried out after it in their order; one whose window
// went meanwhile is dropped with the beep. Nothing is carried out while the work still runs.
TEST_F(HeldInput, ACommandWhoseWindowWentIsDroppedWithTheBeep) {
    const HWND kept = MessageWindow(), gone = MessageWindow();
    ASSERT_TRUE(kept && gone);
    {
        held::Work work;
        for (const auto& [window, id] : {std::pair{kept, 1}, std::pair{gone, 2}, std::pair{kept, 3}})
            PostMessageW(window, WM_COMMAND, id, 0);
        held::TakeWaiting();
        held::CarryOut(Record);
        EXPECT_TRUE(g_run.empty()) << "carried out while the work ran";
    }
    DestroyWindow(gone);
    held::CarryOut(Record);
    ASSERT_EQ(g_run.size(), 2u);
    EXPECT_EQ(g_run[0].wParam, WPARAM{1});
    EXPECT_EQ(g_run[1].wParam, WPARAM{3});
    EXPECT_EQ(g_beeps, std::vector<unsigned>{MB_ICONWARNING});
    EXPECT_FALSE(held::Any());
    DestroyWindow(kept);
}

// Keys typed while the work ran go back into the system's input only while a window of the thread is
// in front; when another program came in front meanwhile (here a window of another thread), they are
// dropped with the beep rather than typed into it.
TEST_F(HeldInput, KeysAreNeverTypedIntoAnotherProgramInFront) {
    const HWND ours = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_TRUE(ours);
    // In front once the display server has said so: a late word of it would make this window active
    // again after the other thread's came in front.
    ASSERT_TRUE(testsupport::BringForward(ours));
    SetFocus(ours);
    {
        held::Work work;
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = 'K';
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
        held::TakeWaiting();
        EXPECT_TRUE(held::Any());
    }
    // Another thread's window comes in front, with an edit box that has the focus.
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, nullptr), done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND other = nullptr;
    wchar_t otherText[16] = {};
    std::thread thread([&] {
        other = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 300, 100, nullptr, nullptr,
                                nullptr, nullptr);
        SetForegroundWindow(other);
        SetFocus(other);
        SetEvent(shown);
        MSG m;
        while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        GetWindowTextW(other, otherText, 16);
        DestroyWindow(other);
    });
    WaitForSingleObject(shown, INFINITE);
    for (int i = 0; i < 1000 && GetForegroundWindow() != other; ++i) Sleep(10);
    ASSERT_EQ(GetForegroundWindow(), other);
    held::CarryOut(Record);
    EXPECT_FALSE(held::Any());
    EXPECT_EQ(g_beeps, std::vector<unsigned>{MB_ICONWARNING});
    // What a wrong put-back would have typed waits in the other thread's queue: it drains it before it
    // reads its text.
    SetEvent(done);
    thread.join();
    EXPECT_EQ(std::wstring(otherText), L"");
    CloseHandle(shown);
    CloseHandle(done);
    DestroyWindow(ours);
}

}  // namespace
