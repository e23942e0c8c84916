// Test helper that holds a file open the way another program can, with no sharing at all:
//   filelock FILE SIGNAL    opens FILE, creates SIGNAL and keeps the file until SIGNAL is deleted,
//                           or for 60 seconds at most
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 99;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    HANDLE signal = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                0, nullptr);
    if (signal == INVALID_HANDLE_VALUE) return 3;
    CloseHandle(signal);
    for (int i = 0; i < 600 && GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    CloseHandle(file);
    return 0;
}
