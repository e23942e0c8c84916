// Esc pressed as the user presses it (through the system's input, to the window in front) while Find in
// Files floods the window with its results: the key goes through the program's own loop, every feature's
// key handling in its order and the Find dialog's, and stops the run. The window takes posted messages
// before input, so a run that posted each file's results as it found them kept Esc waiting until it
// had searched every file. The keys reach whichever window has the focus, so these cases run alone
// (tests/support/AddCases.cmake).
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>

#include <string>
#include <vector>

#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/FindInFilesWindow.h"
#include "support/WindowTest.h"

namespace {

using testsupport::GiveFocus;

// Runs the program's loop (a flood never leaves its queue empty) until the condition holds; false when it
// did not within the turns of some 20 ms each.
template <typename Condition>
bool RunUntil(Condition condition, int turns) {
    for (int turn = 0; turn < turns; ++turn) {
        const ULONGLONG start = GetTickCount64();
        MSG msg;
        do {
            CarryOutHeldInput();
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            HandleMessage(msg);
        } while (GetTickCount64() - start < 20);
        if (condition()) return true;
    }
    return false;
}

class FindInFilesKeys : public FindInFilesWindow {};

TEST_F(FindInFilesKeys, EscThroughTheLoopStopsARunThatFloodsTheWindow) {
    // One file searched again and again: every search finds its hits and sends them to the window.
    const std::wstring file = temp_ / L"hits.txt";
    ASSERT_TRUE(WriteWholeFile(file, "needle one\nneedle two\nneedle three\n"));
    constexpr size_t kFiles = 60'000;
    const std::vector<std::wstring> files(kFiles, file);
    const SearchOptions options = Options("needle");
    struct Case {
        const char* name;
        int where;  // 0 the Find dialog, 1 the editor, 2 the Find Results panel
    } cases[] = {{"the Find dialog", 0}, {"the editor", 1}, {"the Find Results panel", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel is there before the run, for the focus to be put in it.
        StartFindInFiles(frame_, {}, L"", options, false, false, false, {file});
        ASSERT_TRUE(RunUntil([&] { return !FindInFilesRunning() && Line(0).find("searching") == std::string::npos; }, 500));
        HWND top = frame_->hwnd, focus = frame_->panes[frame_->activePane].view.hwnd;
        if (c.where == 0) {
            ShowFindDialog(frame_, kFindTabFiles);
            top = FindDialogWindow();
            focus = GetDlgItem(top, kFindWhat);
            if (HWND edit = FindWindowExW(focus, nullptr, L"Edit", nullptr)) focus = edit;  // the combo box's edit
        } else if (c.where == 2) {
            focus = Panel()->view.hwnd;
        }
        ASSERT_EQ(GiveFocus(top, focus), focus);

        StartFindInFiles(frame_, {}, L"", options, false, false, false, files);
        // Some results are shown: the flood is under way.
        ASSERT_TRUE(RunUntil([&] { return Panel() && Panel()->view.Call(SCI_GETLINECOUNT) > 10; }, 1000));
        ASSERT_TRUE(FindInFilesRunning());
        INPUT esc[2] = {};
        esc[0].type = esc[1].type = INPUT_KEYBOARD;
        esc[0].ki.wVk = esc[1].ki.wVk = VK_ESCAPE;
        esc[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(2, esc, sizeof(INPUT)), 2u);
        EXPECT_TRUE(RunUntil([&] { return Line(0).find("searching") == std::string::npos; }, 1000)) << Line(0);
        const std::string header = Line(0);
        EXPECT_NE(header.find("Stopped before the end."), std::string::npos) << header;
        EXPECT_FALSE(FindInFilesRunning());
    }
}

}  // namespace
