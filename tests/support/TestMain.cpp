#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "base/Translate.h"
#include "base/Text.h"
#include "panels/Clips.h"
#include "scripting/LuaEvaluate.h"
#include "shell/Session.h"
#include "support/TestSupport.h"

namespace {

// Every test leaves the process as it found it, so that the tests of one program can run in one
// process in any order. A test that leaves a translation loaded fails, and English is put back.
class LeftoverCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        if (!TranslationLoaded()) return;
        ADD_FAILURE() << "The test left a translation loaded; load it in a testsupport::TranslationScope.";
        LoadTranslations(L"en");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A test program stands in for the editor as the child that evaluates expressions.
    if (argc == 2 && ToWide(argv[1]) == kEvaluateSwitch) return EvaluateChildMain();
    // Tests must never stop on a modal error box of the system.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LeftoverCheck);
    int result = 0;
    {
        // Each test program keeps its session file and backups to itself.
        testsupport::TempDir session;
        SetSessionFolderForTests(session.Path());
        // ... and its clip libraries and templates, written afresh on first use.
        SetClipDataFolderForTests(session.Path());
        result = RUN_ALL_TESTS();
    }
    // The verdict is in: the program ends here, without waiting on the exit steps of the libraries it
    // loaded.
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
