// Test helper standing in for Orvane's setup program. It writes its whole command line to the file of
// /LOG="...", then acts by the last number of the version in its own file name "Orvane-<version>-setup.exe":
//   ...1  signals the event "Local\Orvane-update-<pid>" of /UPDATE=<pid> and ends with 0
//   ...3  ends with 3 without signalling
//   ...7  waits (at most a minute) without signalling, for the test to end it
// Anything else ends with 9.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The text after `switchName` up to the next space, or inside the quotes that follow it.
std::wstring SwitchValue(const std::wstring& line, const std::wstring& switchName) {
    const size_t at = line.find(switchName);
    if (at == std::wstring::npos) return {};
    size_t start = at + switchName.size();
    if (start < line.size() && line[start] == L'"') {
        const size_t end = line.find(L'"', start + 1);
        return end == std::wstring::npos ? std::wstring() : line.substr(start + 1, end - start - 1);
    }
    const size_t end = line.find(L' ', start);
    return line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

}  // namespace

int wmain(int, wchar_t**) {
    const std::wstring line = GetCommandLineW();
    const std::wstring log = SwitchValue(line, L"/LOG=");
    if (!log.empty()) {
        HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string text(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), bytes, nullptr, nullptr);
            text += "\n";
            DWORD written = 0;
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring name = self;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const size_t end = name.rfind(L"-setup");
    const wchar_t mode = end != std::wstring::npos && end > 0 ? name[end - 1] : L'?';
    switch (mode) {
        case L'1': {
            const std::wstring event = L"Local\\Orvane-update-" + SwitchValue(line, L"/UPDATE=");
            HANDLE handle = OpenEventW(EVENT_MODIFY_STATE, FALSE, event.c_str());
            if (!handle) return 8;
            SetEvent(handle);
            CloseHandle(handle);
            return 0;
        }
        case L'3': return 3;
        case L'7': Sleep(60000); return 0;
        default: return 9;
    }
}
