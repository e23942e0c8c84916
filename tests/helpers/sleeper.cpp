// Test helper that never reads its input: "sleeper MS [spawn | leak PID]" sleeps MS milliseconds.
// "spawn" first starts a second sleeper (same MS) and writes its process id; "leak PID" first
// gives a copy of its standard-output handle to process PID and writes the copy's value. Each
// then writes "ready" and a line end.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "base/Process.h"

namespace {
void Say(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    DWORD ms = static_cast<DWORD>(_wtoi(argv[1]));
    char line[64];
    if (argc >= 3 && wcscmp(argv[2], L"spawn") == 0) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" " + argv[1];
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!proc::CreateChildProcess(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi))
            return 98;
        snprintf(line, sizeof line, "%lu\n", pi.dwProcessId);
        Say(line);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else if (argc >= 4 && wcscmp(argv[2], L"leak") == 0) {
        HANDLE target = OpenProcess(PROCESS_DUP_HANDLE, FALSE, static_cast<DWORD>(_wtoi(argv[3])));
        HANDLE copy = nullptr;
        if (!target || !DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), target, &copy, 0,
                                        FALSE, DUPLICATE_SAME_ACCESS))
            return 97;
        snprintf(line, sizeof line, "%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(copy)));
        Say(line);
    }
    Say("ready\n");
    Sleep(ms);
    return 0;
}
