// Shared helpers of the Git runner's tests.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Process.h"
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

// Runs a job that starts the fake git (tests/helpers/fake_git.cpp) until the fake ran every time the job
// started it, three runs at most. On a loaded machine Wine now and then cannot run a program it started:
// the process ends at once with an error, having run nothing of it, and the job sees a git that failed
// without a word, which says nothing of the job. The fake notes each of its starts in the file that
// ORVANE_FAKE_GIT_STARTS names, and the starts the job made are counted at the system's call; a run
// where every start of the fake ran is the answer at once, whatever its outcome.
inline std::atomic<int> g_fakeStarts{0};
inline BOOL WINAPI CountedStart(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
    const BOOL started = CreateProcessW(application, commandLine, processAttributes, threadAttributes, inheritHandles,
                                        flags, environment, folder, startup, info);
    if (started) ++g_fakeStarts;
    return started;
}
inline void UntilTheFakeRan(const std::function<void()>& job) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring notes =
        std::wstring(temp) + L"orvane-fake-git-starts-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    ScopedVariable noted(L"ORVANE_FAKE_GIT_STARTS", notes);
    const proc::ProcessCreator previous = proc::ReplaceProcessCreatorForTests(&CountedStart);
    for (int run = 1; run <= 3; ++run) {
        DeleteFileW(notes.c_str());
        g_fakeStarts = 0;
        job();
        std::string lines;
        ReadWholeFile(notes, lines);
        const int ran = static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        if (ran == g_fakeStarts.load()) break;
        std::printf("[fake git] started %d times and ran %d: the run is made again\n", g_fakeStarts.load(), ran);
    }
    proc::ReplaceProcessCreatorForTests(previous);
    DeleteFileW(notes.c_str());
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

// Runs git through the relay copy `shim` in the folder, with fixed names and dates and no
// configuration of the machine; the output, or a failure of the test.
inline std::string RunGit(const std::wstring& shim, const std::wstring& folder, const std::vector<std::wstring>& args) {
    proc::Spec spec;
    spec.commandLine = proc::QuoteArg(shim);
    for (const std::wstring& arg : args) spec.commandLine += L" " + proc::QuoteArg(arg);
    spec.folder = folder;
    spec.environment = {{L"GIT_AUTHOR_NAME", L"Orvane Test"},
                        {L"GIT_AUTHOR_EMAIL", L"test@example.org"},
                        {L"GIT_AUTHOR_DATE", L"2024-01-02T03:04:05Z"},
                        {L"GIT_COMMITTER_NAME", L"Orvane Test"},
                        {L"GIT_COMMITTER_EMAIL", L"test@example.org"},
                        {L"GIT_COMMITTER_DATE", L"2024-01-02T03:04:05Z"},
                        {L"GIT_CONFIG_GLOBAL", L"/dev/null"},
                        {L"GIT_CONFIG_NOSYSTEM", L"1"},
                        {L"GIT_DIR", L""},
                        {L"GIT_WORK_TREE", L""},
                        {L"ORVANE_RELAY_RECORD", L""}};
    proc::Result run = proc::Run(spec, {}, 0, nullptr);
    EXPECT_TRUE(run.started && run.exitCode == 0)
        << "git " << ToUtf8(Join(args, L" ")) << " in " << ToUtf8(folder) << ": " << run.exitCode << "\n"
        << run.errors;
    return run.output;
}

// A folder on drive Z: (which the relay translates) with a copy of relay.exe named git.exe, removed
// at the end of the scope; the relay's port file is named for the copy meanwhile.
class RelayFolder {
public:
    explicit RelayFolder(const wchar_t* name)
        : root_(testsupport::TestBinFolder() + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId())),
          port_(L"ORVANE_RELAY_PORT_FILE", testsupport::TestBinFolder() + L"\\relay.port") {
        testsupport::TempDir::RemoveTree(root_);
        EXPECT_TRUE(EnsureFolder(root_ + L"\\bin"));
        git_ = root_ + L"\\bin\\git.exe";
        EXPECT_TRUE(CopyFileW((testsupport::TestBinFolder() + L"\\relay.exe").c_str(), git_.c_str(), FALSE));
    }
    ~RelayFolder() { testsupport::TempDir::RemoveTree(root_); }
    RelayFolder(const RelayFolder&) = delete;
    RelayFolder& operator=(const RelayFolder&) = delete;

    const std::wstring& Root() const { return root_; }
    const std::wstring& Git() const { return git_; }
    std::wstring Path(const std::wstring& name) const { return root_ + L"\\" + name; }
    std::string Run(const std::wstring& folder, const std::vector<std::wstring>& args) const {
        return RunGit(git_, folder, args);
    }
    // A repository with the files committed (none: no commit).
    void MakeRepository(const std::wstring& folder, const std::vector<std::pair<std::wstring, std::string>>& files,
                        const std::vector<std::wstring>& initOptions = {}) const {
        ASSERT_TRUE(EnsureFolder(folder));
        std::vector<std::wstring> init = {L"init", L"-q", L"--initial-branch=main"};
        init.insert(init.end(), initOptions.begin(), initOptions.end());
        Run(folder, init);
        for (const auto& [name, bytes] : files) {
            ASSERT_TRUE(EnsureFolder(ParentFolder(folder + L"\\" + name)));
            ASSERT_TRUE(WriteBytes(folder + L"\\" + name, bytes));
        }
        if (files.empty()) return;
        Run(folder, {L"add", L"-A"});
        Run(folder, {L"commit", L"-q", L"-m", L"First"});
    }

private:
    std::wstring root_;
    std::wstring git_;
    ScopedVariable port_;
};

}  // namespace gittest
