// The fixture that tests with real windows share: the editing control's window classes and the
// languages once per program, the default settings in the light theme before each test, and every
// window and document gone after it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <vector>

#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"

namespace testsupport {

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(Scintilla_RegisterClasses(GetModuleHandleW(nullptr)));
        Languages::Load();
    }

    // Default settings, the light theme, and no checks of the disk in the background.
    void SetUp() override {
        ResetSettings();
        SetThemeName(L"Light");
        TheSettings.DetectChanges = false;
    }

    // Destroys every window (no question is asked) and runs the messages that follow.
    static void DestroyWindows() {
        for (Frame* frame : std::vector<Frame*>(TheApp.frames)) DestroyWindow(frame->hwnd);
        Pump();
    }

    // Forgets every document and starts the numbering of documents again.
    static void ForgetDocuments() {
        OpenDocuments().clear();
        TheApp.nextDocId = 1;
    }
};

}  // namespace testsupport
