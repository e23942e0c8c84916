// Test helper, a program that is not Orvane: hands a raw pointer to a folder workspace panel the way
// only the panel's own window may, and exits with what happened.
//   workspace_sender WINDOW-HEX POINTER-HEX send|post
// Exit code: the receiver's answer for send, 0 after a post, 98 for bad arguments, 99 when the
// message could not be delivered.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 98;
    HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(wcstoull(argv[1], nullptr, 16)));
    const LPARAM pointer = static_cast<LPARAM>(wcstoull(argv[2], nullptr, 16));
    const UINT message = WM_APP + 4;
    if (!wcscmp(argv[3], L"post")) return PostMessageW(target, message, 0, pointer) ? 0 : 99;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(target, message, 0, pointer, SMTO_ABORTIFHUNG, 10000, &answer)) return 99;
    return static_cast<int>(answer);
}
