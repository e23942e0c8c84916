#include <gtest/gtest.h>
#include <windows.h>

#include "shell/Session.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    // Tests must never stop on a modal error box of the system.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    // Each test program keeps its session file and backups to itself.
    testsupport::TempDir session;
    SetSessionFolderForTests(session.Path());
    return RUN_ALL_TESTS();
}
