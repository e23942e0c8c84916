// Tab pressed on the real keyboard path (SendInput), through the program's own main loop: a clip's
// name expands without a tab after it, and without a clip the editor indents once. The keys go to
// whichever window has the focus, so this program runs alone (tests/CMakeLists.txt).
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <cstdio>
#include <string>

#include "base/Settings.h"
#include "panels/Clips.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

class TabKeyTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        TheSettings.SnippetTabExpand = true;
        TheSettings.UseTabs = false;
        TheSettings.TabWidth = 4;
        for (ModeLayout& layout : TheSettings.Layouts) layout.AutoComplete = false;
        previous_ = SetClipDataFolderForTests(folder_.Path());
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        SetClipDataFolderForTests(previous_);
        ClipLibraries().libraries.clear();
    }

    // The key pressed and released through the system's keyboard input while the editor has the
    // focus; the main loop (pre-translation, translation, dispatch) runs until the release has come
    // through. False when the keys never reached this thread.
    static bool PressKey(Frame* frame, HWND editor, WORD key) {
        for (int wait = 0; wait < 40 && (GetForegroundWindow() != frame->hwnd || GetFocus() != editor); ++wait) {
            SetForegroundWindow(frame->hwnd);
            Pump();
            SetFocus(editor);
            if (GetFocus() != editor) Sleep(25);
        }
        if (GetFocus() != editor) return false;
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = key;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        if (SendInput(2, keys, sizeof(INPUT)) != 2) return false;
        bool released = false;
        for (int wait = 0; wait < 400 && !released; ++wait) {
            MSG msg;
            // Posted messages (the character the key-down became) come before the next input.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                released = released || (msg.message == WM_KEYUP && msg.wParam == key);
                if (!PreTranslateMessage(TheApp, msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            if (!released) Sleep(5);
        }
        return released;
    }

    testsupport::TempDir folder_;
    std::wstring previous_;
};

TEST_F(TabKeyTest, AClipNameExpandsWithoutATabAndOtherWordsIndent) {
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof(date), "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    struct Case {
        const char* typed;
        std::string after;
    } cases[] = {{"say date|", std::string("say ") + date + "|"}, {"fox|", "fox |"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ShowMarked(frame, "text", c.typed);
        ASSERT_TRUE(PressKey(frame, ActiveView(frame).hwnd, VK_TAB));
        EXPECT_EQ(MarkedText(frame), c.after);
    }
}

}  // namespace
