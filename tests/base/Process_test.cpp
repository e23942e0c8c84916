#include "base/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "ProcessHelpers.h"
#include "base/Text.h"

using namespace proctest;

namespace {

std::vector<std::wstring> BlockEntries(const std::wstring& block) {
    std::vector<std::wstring> entries;
    for (size_t i = 0; i < block.size() && block[i]; i += wcslen(block.c_str() + i) + 1)
        entries.emplace_back(block.c_str() + i);
    return entries;
}

std::optional<std::wstring> ValueIn(const std::vector<std::wstring>& entries, std::wstring_view name) {
    for (const std::wstring& e : entries) {
        size_t eq = e.find(L'=', 1);
        if (eq != std::wstring::npos && EqualsNoCase(std::wstring_view(e).substr(0, eq), name))
            return e.substr(eq + 1);
    }
    return std::nullopt;
}

}  // namespace

TEST(Process, ExitAtOnceDeliversOutputThenExitCode) {
    Collector c;
    {
        proc::Process p;
        ASSERT_EQ(p.Start(SpecFor(L"streams", {L"70000", L"0", L"3"}), c.Handlers()), 0u);
        p.Wait();
        // Wait returns only after the exit callback ran.
        std::lock_guard<std::mutex> lock(c.mutex);
        ASSERT_TRUE(c.exitCode.has_value());
        EXPECT_EQ(*c.exitCode, 3u);
    }
    EXPECT_EQ(c.output, OutPattern(70000));
    EXPECT_FALSE(c.outputAfterExit);
}

TEST(Process, ChildFloodingBothStreamsIsReadWhole) {
    const size_t kSize = 5 * 1048576;
    // With a separate error pipe each stream arrives whole and in order.
    Collector separate;
    {
        proc::Process p;
        proc::Spec spec = SpecFor(L"streams", {std::to_wstring(kSize), std::to_wstring(kSize), L"0"});
        spec.separateErrors = true;
        ASSERT_EQ(p.Start(spec, separate.Handlers()), 0u);
        p.Wait();
    }
    EXPECT_EQ(separate.exitCode, 0u);
    EXPECT_TRUE(separate.output == OutPattern(kSize));
    EXPECT_TRUE(separate.errors == ErrPattern(kSize));

    // Without it both streams share the output pipe and the error callback is never used.
    Collector shared;
    {
        proc::Process p;
        ASSERT_EQ(p.Start(SpecFor(L"streams", {std::to_wstring(kSize), std::to_wstring(kSize), L"0"}),
                          shared.Handlers()),
                  0u);
        p.Wait();
    }
    EXPECT_EQ(shared.output.size(), 2 * kSize);
    EXPECT_TRUE(shared.errors.empty());
}

// One read takes at most the read size asked at the start (64 KiB when none is asked): a reader that paused finds
// the output gathered in the pipe and takes as much of it at once as that allows.
TEST(Process, OutputComesInReadsOfTheAskedSize) {
    const size_t kSize = 3 * 1048576;
    struct Case {
        uint32_t readSize;
        size_t most;  // the largest read there may be
    };
    for (const Case& c : {Case{0, 65536}, Case{1048576, 1048576}, Case{100000, 100000}}) {
        SCOPED_TRACE(c.readSize);
        std::string output;
        size_t largest = 0;
        proc::Handlers handlers;
        handlers.output = [&](std::string_view chunk) {
            // The first read waits, so that the writer fills the pipe meanwhile.
            if (output.empty()) Sleep(300);
            output.append(chunk);
            largest = std::max(largest, chunk.size());
        };
        proc::Process p;
        proc::Spec spec = SpecFor(L"streams", {std::to_wstring(kSize), L"0", L"0"});
        spec.readSize = c.readSize;
        ASSERT_EQ(p.Start(spec, std::move(handlers)), 0u);
        p.Wait();
        EXPECT_TRUE(output == OutPattern(kSize));
        EXPECT_LE(largest, c.most);
        EXPECT_GT(largest, c.most / 2);
    }
}

TEST(Process, QueuedInputIsWrittenWholeThenEndOfFile) {
    std::string input(5 * 1048576, '\0');
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
        hash ^= static_cast<unsigned char>(input[i]);
        hash *= 0x100000001b3ull;
    }
    Collector c;
    proc::Process p;
    ASSERT_EQ(p.Start(SpecFor(L"probe", {L"stdin"}), c.Handlers()), 0u);
    p.Write(input.substr(0, 1000));
    p.Write("");  // ignored
    p.Write(input.substr(1000));
    p.CloseInput();
    p.Write("late");  // ignored: input is closed
    p.Wait();
    char expected[64];
    snprintf(expected, sizeof expected, "%zu %016llx", input.size(), static_cast<unsigned long long>(hash));
    EXPECT_EQ(c.Output(), expected);
    EXPECT_EQ(p.PendingInput(), 0u);
}

TEST(Process, CloseInputWithoutWritesEndsInputAtOnce) {
    Collector c;
    proc::Process p;
    ASSERT_EQ(p.Start(SpecFor(L"probe", {L"stdin"}), c.Handlers()), 0u);
    p.CloseInput();
    ASSERT_TRUE(c.WaitForExit(5000));
    EXPECT_EQ(c.Output(), "0 cbf29ce484222325");
    EXPECT_EQ(*c.exitCode, 0u);
}

TEST(Process, KillEndsChildAndItsTree) {
    Collector c;
    proc::Process p;
    ASSERT_EQ(p.Start(SpecFor(L"sleeper", {L"60000", L"spawn"}), c.Handlers()), 0u);
    ASSERT_TRUE(c.WaitForOutput("ready"));
    DWORD grandchildId = static_cast<DWORD>(std::stoul(c.Output()));
    HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, grandchildId);
    ASSERT_NE(grandchild, nullptr);

    // The job lists the grandchild, not the child itself (the system may add a console host).
    std::vector<std::wstring> names = p.ChildNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), L"sleeper.exe"), 1);
    for (const std::wstring& n : names) EXPECT_TRUE(n == L"sleeper.exe" || n == L"conhost.exe") << ToUtf8(n);

    ULONGLONG killed = GetTickCount64();
    p.Kill();
    p.Kill();  // repeatable
    ASSERT_TRUE(c.WaitForExit(5000));
    EXPECT_EQ(*c.exitCode, 1u);
    EXPECT_LT(c.exitTick - killed, 1500u);
    EXPECT_EQ(WaitForSingleObject(grandchild, 5000), WAIT_OBJECT_0);
    CloseHandle(grandchild);
    p.Wait();
}

TEST(Process, ReadingStopsTwoSecondsAfterKillWhenThePipeStaysOpen) {
    // The child hands a copy of its output handle to this test process, outside its job: the
    // pipe stays open after the kill, so only the stop deadline ends the reading.
    Collector c;
    HANDLE leaked = nullptr;
    ULONGLONG killed = 0;
    {
        proc::Process p;
        ASSERT_EQ(p.Start(SpecFor(L"sleeper", {L"60000", L"leak", std::to_wstring(GetCurrentProcessId())}),
                          c.Handlers()),
                  0u);
        ASSERT_TRUE(c.WaitForOutput("ready"));
        leaked = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::stoull(c.Output())));
        killed = GetTickCount64();
        p.Kill();
    }  // the destructor returns once the deadline has passed
    ULONGLONG ended = GetTickCount64();
    ASSERT_TRUE(c.exitCode.has_value());
    EXPECT_EQ(*c.exitCode, 1u);
    EXPECT_GE(c.exitTick - killed, 1900u);
    EXPECT_LT(ended - killed, 4000u);
    CloseHandle(leaked);
}

TEST(Process, KillBeforeStartLaunchesAndEndsTheChild) {
    Collector c;
    proc::Process p;
    p.Kill();
    ASSERT_EQ(p.Start(SpecFor(L"sleeper", {L"60000"}), c.Handlers()), 0u);
    ASSERT_TRUE(c.WaitForExit(5000));
    EXPECT_EQ(*c.exitCode, 1u);
}

TEST(Process, StartErrors) {
    {
        // Twice: the second start is refused and its handlers are dropped.
        Collector c, second;
        proc::Process p;
        ASSERT_EQ(p.Start(SpecFor(L"streams", {L"0", L"0", L"0"}), c.Handlers()), 0u);
        EXPECT_EQ(p.Start(SpecFor(L"streams", {L"0", L"0", L"0"}), second.Handlers()), 1247u);
        p.Wait();
        EXPECT_FALSE(second.exitCode.has_value());
    }
    {
        // A program that does not exist: an error, and the handle stays inert.
        Collector c;
        proc::Process p;
        proc::Spec spec;
        spec.commandLine = proc::QuoteArg(testsupport::TestBinFolder() + L"\\no-such-helper.exe");
        EXPECT_EQ(p.Start(spec, c.Handlers()), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
        p.Write("ignored");
        p.CloseInput();
        p.Wait();
        EXPECT_EQ(p.PendingInput(), 0u);
        EXPECT_FALSE(c.exitCode.has_value());
    }
    {
        // A folder that does not exist.
        Collector c;
        proc::Process p;
        proc::Spec spec = SpecFor(L"probe", {L"cwd"});
        spec.folder = testsupport::TestBinFolder() + L"\\no-such-folder";
        EXPECT_NE(p.Start(spec, c.Handlers()), 0u);
    }
}

namespace {

// A start that fails the first `failures` times with `error`, then starts for real. The real start's own
// ERROR_INTERNAL_ERROR under load is tried again here, so that the failures are the case's alone.
std::atomic<int> g_creates{0};
int g_failures = 0;
DWORD g_error = 0;
BOOL WINAPI FailingCreate(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
    if (g_creates++ < g_failures) {
        SetLastError(g_error);
        return FALSE;
    }
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags,
                           environment, folder, startup, info))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 10) return FALSE;
    }
}

}  // namespace

// A start the system reports as ended before it was done (ERROR_INTERNAL_ERROR, which Wine gives now
// and then under load) is tried again with the same pipes; other failures, and a third such one, are
// the answer.
TEST(Process, AStartThatEndedBeforeItWasDoneIsTriedAgain) {
    struct Case {
        const char* name;
        int failures;
        DWORD error;
        uint32_t started;  // what Start returns
        int creates;       // calls to the system
    };
    const Case cases[] = {
        {"once", 1, ERROR_INTERNAL_ERROR, 0, 2},
        {"twice", 2, ERROR_INTERNAL_ERROR, 0, 3},
        {"every time", 100, ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, 3},
        {"another error is not tried again", 1, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 1},
    };
    const proc::ProcessCreator previous = proc::ReplaceProcessCreatorForTests(&FailingCreate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_creates = 0;
        g_failures = c.failures;
        g_error = c.error;
        Collector collected;
        {
            proc::Process p;
            EXPECT_EQ(p.Start(SpecFor(L"streams", {L"5000", L"0", L"7"}), collected.Handlers()), c.started);
            p.Wait();
        }
        EXPECT_EQ(g_creates.load(), c.creates);
        if (c.started == 0) {
            EXPECT_EQ(collected.output, OutPattern(5000));
            EXPECT_EQ(collected.exitCode, 7u);
        } else {
            EXPECT_FALSE(collected.exitCode.has_value());
        }
    }
    proc::ReplaceProcessCreatorForTests(previous);
}

TEST(Process, BareProgramNameIsTakenFromPathNeverFromTheCurrentFolder) {
    // A program planted in the current folder under the name of one on PATH must not run.
    testsupport::TempDir planted, onPath;
    ASSERT_TRUE(CopyFileW(Helper(L"streams").c_str(), (planted / L"orvtool.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Helper(L"echoargs").c_str(), (onPath / L"orvtool.exe").c_str(), FALSE));
    ScopedCurrentFolder inPlanted(planted.Path());

    struct Case {
        const wchar_t* commandLine;
        bool onPath;
        uint32_t error;
    };
    const Case cases[] = {
        {L"orvtool.exe 0 0 7", true, 0},
        {L"orvtool 0 0 7", true, 0},  // ".exe" added as CreateProcessW would
        {L"\"orvtool.exe\" 0 0 7", true, 0},
        {L"orvtool.exe 0 0 7", false, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(ToUtf8(k.commandLine));
        wchar_t path[32768];
        DWORD n = GetEnvironmentVariableW(L"PATH", path, 32768);
        std::wstring newPath = std::wstring(path, n);
        if (k.onPath) newPath = onPath.Path() + L";" + newPath;
        ScopedVariable pathVariable(L"PATH", newPath);
        Collector c;
        proc::Process p;
        proc::Spec spec;
        spec.commandLine = k.commandLine;
        spec.separateErrors = true;
        ASSERT_EQ(p.Start(spec, c.Handlers()), k.error);
        p.Wait();
        if (k.error == 0) {
            EXPECT_EQ(c.exitCode, 0u);  // the planted one would exit with 7
            EXPECT_EQ(c.output, std::string("0\0" "0\0" "7\0", 6));
        }
    }

    // An explicit path, even a relative one, is used as given.
    Collector c;
    proc::Process p;
    proc::Spec spec;
    spec.commandLine = L".\\orvtool.exe 0 0 7";
    ASSERT_EQ(p.Start(spec, c.Handlers()), 0u);
    p.Wait();
    EXPECT_EQ(c.exitCode, 7u);
}

// A program named with its folder is started exactly as named. Left to the system, an unquoted line is
// read a space at a time, ".exe" added to each try: "<folder>\run dir\show args.exe -q" ran
// "run dir\show args.exe" with "-q" though it names "<folder>\run", and a "Program.exe" planted beside
// "Program Files" ran for an unquoted "<folder>\Program Files\x.exe".
TEST(Process, AProgramWithAFolderIsStartedExactlyAsNamed) {
    testsupport::TempDir folder;
    ASSERT_TRUE(CreateDirectoryW((folder / L"run dir").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder / L"Program Files").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(Helper(L"echoargs").c_str(), (folder / L"run dir\\show args.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Helper(L"echoargs").c_str(), (folder / L"Program Files\\x.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Helper(L"streams").c_str(), (folder / L"Program.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Helper(L"streams").c_str(), (folder / L"tool.exe").c_str(), FALSE));

    struct Case {
        const char* name;
        std::wstring commandLine;
        std::wstring program;  // what ProgramToStart names
        bool starts;
        std::string output;    // of the program that ran
    };
    const std::wstring run = folder / L"run";
    const Case cases[] = {
        {"unquoted, cut at its first space", run + L" dir\\show args.exe -q", run, false, ""},
        {"unquoted, beside a planted program", folder / L"Program Files\\x.exe 0 0 7", folder / L"Program", false, ""},
        {"quoted", L"\"" + run + L" dir\\show args.exe\" -q", run + L" dir\\show args.exe", true,
         std::string("-q\0", 3)},
        {"unquoted, without a space", folder / L"tool.exe 3 0 0", folder / L"tool.exe", true, OutPattern(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring program;
        const uint32_t found = proc::ProgramToStart(c.commandLine, program);
        EXPECT_EQ(found, c.starts ? 0u : static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(program, c.program);
        Collector collected;
        proc::Process p;
        proc::Spec spec;
        spec.commandLine = c.commandLine;
        spec.separateErrors = true;
        const uint32_t error = p.Start(spec, collected.Handlers());
        p.Wait();
        if (!c.starts) {
            EXPECT_EQ(error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
            EXPECT_FALSE(collected.exitCode.has_value()) << "ran, writing: " << collected.output;
            continue;
        }
        ASSERT_EQ(error, 0u);
        EXPECT_EQ(collected.exitCode, 0u);
        EXPECT_EQ(collected.output, c.output);
    }
}

TEST(Process, FirstWordOfCommandLine) {
    EXPECT_EQ(proc::FirstWord(L"git.exe status"), L"git.exe");
    EXPECT_EQ(proc::FirstWord(L"  \tgit.exe\tstatus"), L"git.exe");
    EXPECT_EQ(proc::FirstWord(L"\"C:\\Program Files\\x.exe\" a"), L"C:\\Program Files\\x.exe");
    EXPECT_EQ(proc::FirstWord(L"\"unclosed name"), L"unclosed name");
    EXPECT_EQ(proc::FirstWord(L""), L"");
}

TEST(Process, EnvironmentChangesAndFolder) {
    ScopedVariable existing(L"ORVANE_TEST_OLD", L"old");
    wchar_t path[32768];
    std::wstring parentPath(path, GetEnvironmentVariableW(L"PATH", path, 32768));

    std::vector<std::pair<std::wstring, std::wstring>> changes = {
        {L"Path", L"C:\\only"},           // replaces PATH whatever its case
        {L"orvane_test_old", L""},        // removes the variable
        {L"ORVANE_TEST_NEW", L"a=b c"},   // adds one
        {L"", L"ignored"},                // no name: ignored
    };
    std::vector<std::wstring> entries = BlockEntries(proc::MergeEnvironment(changes));
    EXPECT_EQ(ValueIn(entries, L"PATH"), L"C:\\only");
    int pathEntries = 0;
    for (const std::wstring& e : entries)
        if (EqualsNoCase(e.substr(0, 5), L"PATH=")) ++pathEntries;
    EXPECT_EQ(pathEntries, 1);
    EXPECT_FALSE(ValueIn(entries, L"ORVANE_TEST_OLD").has_value());
    EXPECT_EQ(ValueIn(entries, L"ORVANE_TEST_NEW"), L"a=b c");
    for (const std::wstring& e : entries) EXPECT_NE(e, L"=ignored");
    for (size_t i = 1; i < entries.size(); ++i) {
        auto name = [](const std::wstring& e) {
            size_t eq = e.find(L'=', 1);
            return e.substr(0, eq);
        };
        std::wstring a = name(entries[i - 1]), b = name(entries[i]);
        EXPECT_NE(CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE), CSTR_GREATER_THAN) << ToUtf8(a);
    }
    // The block ends in two NULs, and an empty list would be two NULs alone.
    std::wstring block = proc::MergeEnvironment({});
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block.substr(block.size() - 2), std::wstring(2, L'\0'));

    // A real child sees the changes and starts in the given folder.
    testsupport::TempDir folder;
    const std::pair<std::vector<std::wstring>, std::string> probes[] = {
        {{L"env", L"ORVANE_TEST_NEW"}, "a=b c"},
        {{L"env", L"ORVANE_TEST_OLD"}, "<unset>"},
        {{L"env", L"PATH"}, ToUtf8(parentPath)},
        {{L"cwd"}, ToUtf8(folder.Path())},
    };
    for (const auto& [args, expected] : probes) {
        Collector c;
        proc::Process p;
        proc::Spec spec;
        spec.commandLine = Command(L"probe");
        for (const std::wstring& a : args) spec.commandLine += L" " + proc::QuoteArg(a);
        spec.environment = {{L"ORVANE_TEST_NEW", L"a=b c"}, {L"ORVANE_TEST_OLD", L""}};
        spec.folder = folder.Path();
        ASSERT_EQ(p.Start(spec, c.Handlers()), 0u);
        p.Wait();
        EXPECT_TRUE(EqualsNoCase(ToWide(c.output), ToWide(expected))) << c.output << " / " << expected;
    }
}

TEST(Process, ZeroColumnsMeansPipes) {
    Collector c;
    proc::Process p;
    proc::Spec spec = SpecFor(L"streams", {L"100", L"0", L"4"});
    spec.rows = 25;  // no columns: no pseudo console
    ASSERT_EQ(p.Start(spec, c.Handlers()), 0u);
    p.Wait();
    EXPECT_EQ(c.output, OutPattern(100));
    EXPECT_EQ(c.exitCode, 4u);
}

namespace {
// Watches the resize calls of the console thread, passing them on to the system.
std::atomic<uint32_t> g_resizeCalls{0};
std::atomic<uint32_t> g_lastResize{0};
proc::PseudoConsoleFunctions g_systemApi;
HRESULT WINAPI RecordResize(void* console, COORD size) {
    g_lastResize = (static_cast<uint32_t>(size.X) << 16) | static_cast<uint16_t>(size.Y);
    ++g_resizeCalls;
    return g_systemApi.resize(console, size);
}

class ApiReplaced {
public:
    explicit ApiReplaced(const proc::PseudoConsoleFunctions& api) : previous_(proc::ReplacePseudoConsoleApi(api)) {}
    ~ApiReplaced() { proc::ReplacePseudoConsoleApi(previous_); }

private:
    proc::PseudoConsoleFunctions previous_;
};
}  // namespace

TEST(Process, PseudoConsoleChildStartsResizesAndEnds) {
    // Under Wine the pseudo console passes none of the child's output and does not resize, so
    // the child writes the size it sees into a file, and the resize call itself is watched.
    g_systemApi = proc::PseudoConsoleApi();
    ASSERT_NE(g_systemApi.create, nullptr);
    proc::PseudoConsoleFunctions watched = g_systemApi;
    watched.resize = RecordResize;
    ApiReplaced replaced(watched);

    testsupport::TempDir folder;
    std::wstring report = folder / L"console.txt";
    Collector c;
    {
        proc::Process p;
        proc::Spec spec = SpecFor(L"probe", {L"console", report, L"300"});
        spec.columns = 80;
        spec.rows = 25;
        spec.separateErrors = true;  // no error pipe in a pseudo console
        ASSERT_EQ(p.Start(spec, c.Handlers()), 0u);
        for (int i = 0; i < 200 && !FileExists(report); ++i) Sleep(10);
        p.Resize(120, 40);
        p.Resize(0, 40);  // ignored
        ASSERT_TRUE(c.WaitForExit(10000));
    }
    EXPECT_EQ(*c.exitCode, 0u);
    EXPECT_TRUE(c.errors.empty());
    EXPECT_EQ(g_resizeCalls.load(), 1u);
    EXPECT_EQ(g_lastResize.load(), (120u << 16) | 40u);
    std::string seen;
    ASSERT_TRUE(ReadWholeFile(report, seen));
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "80x25");
}

TEST(Process, WithoutPseudoConsolesOnlyPipesStart) {
    ApiReplaced replaced(proc::PseudoConsoleFunctions{});
    {
        Collector c;
        proc::Process p;
        proc::Spec spec = SpecFor(L"streams", {L"10", L"0", L"0"});
        spec.columns = 80;
        spec.rows = 25;
        EXPECT_EQ(p.Start(spec, c.Handlers()), static_cast<uint32_t>(ERROR_CALL_NOT_IMPLEMENTED));
    }
    Collector c;
    proc::Process p;
    proc::Spec spec = SpecFor(L"streams", {L"10", L"0", L"0"});
    spec.columns = 80;  // no rows: pipes
    ASSERT_EQ(p.Start(spec, c.Handlers()), 0u);
    p.Wait();
    EXPECT_EQ(c.output, OutPattern(10));
}
