// Shared helpers of the Git runner's tests.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <thread>

#include "base/Text.h"
#include "git/GitRunner.h"
#include "support/TestSupport.h"

namespace gittest {

// Sets (or with nullopt removes) an environment variable of this process until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(std::wstring name, std::optional<std::wstring> value) : name_(std::move(name)) {
        wchar_t buffer[32768];
        DWORD n = GetEnvironmentVariableW(name_.c_str(), buffer, 32768);
        if (n > 0 && n < 32768) old_ = std::wstring(buffer, n);
        SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

inline bool WriteBytes(const std::wstring& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        DWORD chunk = bytes.size() > 1048576 ? 1048576 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) && written > 0;
        bytes.remove_prefix(written);
    }
    CloseHandle(file);
    return ok;
}

inline git::Request HeadRequest(const std::wstring& path, const std::wstring& program, Encoding encoding = {},
                                std::string knownBlob = {}) {
    git::Request request;
    request.kind = git::kHeadJob;
    request.docId = 7;
    request.path = path;
    request.program = program;
    request.encoding = encoding;
    request.knownBlob = std::move(knownBlob);
    return request;
}

// Runs the job on a thread of its own and aborts its token once the named event (set by a fake git
// that hangs) is set: a run that never ends must still come back.
template <typename Job>
void RunAndAbortWhenHung(const wchar_t* eventName, Job job) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName);
    ASSERT_NE(event, nullptr);
    proc::Cancel cancel;
    std::thread worker([&] { job(&cancel); });
    const DWORD waited = WaitForSingleObject(event, 120000);
    cancel.Abort();
    worker.join();
    CloseHandle(event);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the fake git never hung";
}

}  // namespace gittest
