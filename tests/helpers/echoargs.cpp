// Test helper: writes its arguments (without the program name), each as UTF-8 followed by a NUL:
// the runtime library's split to standard output, CommandLineToArgvW's split to standard error.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/Text.h"

namespace {
void Put(HANDLE stream, const wchar_t* arg) {
    std::string bytes = ToUtf8(arg);
    bytes += '\0';  // the NUL ends the argument
    DWORD written;
    WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (int i = 1; i < argc; ++i) Put(out, argv[i]);
    int count = 0;
    if (wchar_t** shell = CommandLineToArgvW(GetCommandLineW(), &count)) {
        HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        for (int i = 1; i < count; ++i) Put(err, shell[i]);
        LocalFree(shell);
    }
    return 0;
}
