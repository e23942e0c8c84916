#include <gtest/gtest.h>
#include <windows.h>

int main(int argc, char** argv) {
    // Tests must never stop on a modal error box of the system.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
