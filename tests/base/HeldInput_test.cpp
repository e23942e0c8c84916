#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "base/HeldInput.h"

namespace {

std::vector<unsigned> g_beeps;
std::vector<MSG> g_run;

// What was kept is carried out in its order, each message as it came; a key whose window went before the
// work ended cannot be typed anywhere: it is dropped with the warning beep, never handed to another
// window as another key. Nothing is carried out while work still runs.
TEST(HeldInput, WhatCannotBeCarriedOutIsDroppedWithTheBeep) {
    held::SetBeepForTests([](unsigned type) { g_beeps.push_back(type); });
    const HWND kept = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(kept && gone);
    g_beeps.clear();
    g_run.clear();
    {
        held::Work work;
        for (const auto& [window, key] : {std::pair{kept, 'A'}, std::pair{gone, 'B'}, std::pair{kept, 'C'}}) {
            MSG msg{};
            msg.hwnd = window;
            msg.message = WM_KEYDOWN;
            msg.wParam = static_cast<WPARAM>(key);
            EXPECT_EQ(held::Take(msg), held::Taken::Kept);
        }
        held::CarryOut([](MSG& msg) { g_run.push_back(msg); });
        EXPECT_TRUE(g_run.empty()) << "carried out while the work ran";
    }
    DestroyWindow(gone);
    held::CarryOut([](MSG& msg) { g_run.push_back(msg); });
    ASSERT_EQ(g_run.size(), 2u);
    EXPECT_EQ(g_run[0].wParam, WPARAM{'A'});
    EXPECT_EQ(g_run[1].wParam, WPARAM{'C'});
    EXPECT_EQ(g_beeps, std::vector<unsigned>{MB_ICONWARNING});
    EXPECT_FALSE(held::Any());
    DestroyWindow(kept);
    held::SetBeepForTests(nullptr);
}

}  // namespace
