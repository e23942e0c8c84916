// Shared by the process tests: the helper programs and a collector of a child's callbacks.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "base/Process.h"
#include "base/RunCommand.h"
#include "support/TestSupport.h"

namespace proctest {

inline std::wstring Helper(const std::wstring& name) { return testsupport::TestBinFolder() + L"\\" + name + L".exe"; }

// A command line starting a helper by its full path with the given arguments.
inline std::wstring Command(const std::wstring& helper, std::initializer_list<std::wstring> args = {}) {
    std::wstring line = proc::QuoteArg(Helper(helper));
    for (const std::wstring& a : args) line += L" " + proc::QuoteArg(a);
    return line;
}

inline proc::Spec SpecFor(const std::wstring& helper, std::initializer_list<std::wstring> args = {}) {
    proc::Spec spec;
    spec.commandLine = Command(helper, args);
    return spec;
}

// The bytes "streams" writes: byte i is (i * mul + add) mod 256.
inline std::string Pattern(size_t size, unsigned mul, unsigned add) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * mul + add) & 0xFF);
    return s;
}
inline std::string OutPattern(size_t size) { return Pattern(size, 7, 3); }
inline std::string ErrPattern(size_t size) { return Pattern(size, 13, 5); }

// Collects what a child's callbacks deliver; waits are bounded so that a fault fails the test
// instead of hanging it.
struct Collector {
    std::mutex mutex;
    std::condition_variable changed;
    std::string output;
    std::string errors;
    std::optional<uint32_t> exitCode;
    bool outputAfterExit = false;
    ULONGLONG exitTick = 0;

    proc::Handlers Handlers() {
        proc::Handlers h;
        h.output = [this](std::string_view chunk) {
            std::lock_guard<std::mutex> lock(mutex);
            if (exitCode) outputAfterExit = true;
            output.append(chunk);
            changed.notify_all();
        };
        h.errors = [this](std::string_view chunk) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.append(chunk);
            changed.notify_all();
        };
        h.exit = [this](uint32_t code) {
            std::lock_guard<std::mutex> lock(mutex);
            exitCode = code;
            exitTick = GetTickCount64();
            changed.notify_all();
        };
        return h;
    }

    // Waits until the output holds the text (or the time is up); true when it does.
    bool WaitForOutput(const std::string& text, int ms = 10000) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return output.find(text) != std::string::npos; });
    }
    bool WaitForExit(int ms = 10000) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return exitCode.has_value(); });
    }
    std::string Output() {
        std::lock_guard<std::mutex> lock(mutex);
        return output;
    }
};

// Sets an environment variable for the scope and restores it afterwards.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t buffer[32768];
        DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
        if (n) old_ = std::wstring(buffer, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

// Makes a folder the current folder for the scope.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::wstring& folder) {
        wchar_t buffer[MAX_PATH];
        old_ = std::wstring(buffer, GetCurrentDirectoryW(MAX_PATH, buffer));
        SetCurrentDirectoryW(folder.c_str());
    }
    ~ScopedCurrentFolder() { SetCurrentDirectoryW(old_.c_str()); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::wstring old_;
};

}  // namespace proctest
