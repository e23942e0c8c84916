// Shared helpers of the test programs.
#pragma once
#include <windows.h>
#include <string>
#include <atomic>

namespace testsupport {

// The fixture folder tests/data, as a Windows path (the sources lie on Wine's Z: drive).
inline std::wstring FixturePath(const std::wstring& name = L"") {
    std::string unix = ORVANE_TEST_DATA;
    std::wstring w = L"Z:";
    for (char c : unix) w += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    if (!name.empty()) w += L"\\" + name;
    return w;
}

// A fresh folder under the temporary folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> counter{0};
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        wchar_t name[64];
        _snwprintf(name, 64, L"orvane-test-%lu-%u", GetCurrentProcessId(), counter++);
        path_ = std::wstring(base) + name;
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring n = fd.cFileName;
                if (n == L"." || n == L"..") continue;
                std::wstring p = dir + L"\\" + n;
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
                else DeleteFileW(p.c_str());
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(dir.c_str());
    }

private:
    std::wstring path_;
};

// The folder of the running test program (helper programs are built beside it).
inline std::wstring TestBinFolder() {
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    std::wstring p(buf, n);
    return p.substr(0, p.find_last_of(L"\\/"));
}

// Handles every message waiting in this thread's queue.
inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace testsupport
