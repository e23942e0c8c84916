#include "base/RunCommand.h"

#include <gtest/gtest.h>

#include <thread>

#include "ProcessHelpers.h"
#include "base/Text.h"

using namespace proctest;

namespace {

std::vector<std::string> NulSeparated(const std::string& bytes) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            items.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

// Waits until the token has a running command registered.
bool WaitForRegistered(const proc::Cancel& token, size_t count) {
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> lock(token.state->mutex);
            if (token.state->processes.size() >= count) return true;
        }
        Sleep(5);
    }
    return false;
}

}  // namespace

TEST(QuoteArg, Cases) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"abc", L"abc"},
        {L"c:\\dir\\", L"c:\\dir\\"},
        {L"a b", L"\"a b\""},
        {L"", L"\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"c:\\my dir\\", L"\"c:\\my dir\\\\\""},
        {L"tab\there", L"\"tab\there\""},
        {L"line\nfeed", L"\"line\nfeed\""},
        {L"vt\vx", L"\"vt\vx\""},
        {L"\"", L"\"\\\"\""},
        {L"a\\\\b c", L"\"a\\\\b c\""},  // backslashes not before a quote stay single
    };
    for (const auto& [arg, quoted] : cases) EXPECT_EQ(proc::QuoteArg(arg), quoted) << ToUtf8(arg);
}

// The file a program word starts, as the system reads its spelling, and what that file is: trailing
// dots and spaces go, case does not count, a bare name without a dot gets ".exe".
TEST(ProgramFileName, SpellingsOfOneFileAreOneProgram) {
    struct Case {
        const wchar_t* program;
        const wchar_t* name;
        bool interpreter;
        bool batch;
    };
    const Case cases[] = {
        {L"cmd", L"cmd.exe", true, false},
        {L"CMD.EXE", L"CMD.EXE", true, false},
        {L"cmd.exe.", L"cmd.exe", true, false},
        {L"cmd.exe. ", L"cmd.exe", true, false},
        {L"cmd.exe . .", L"cmd.exe", true, false},
        {L"C:\\Windows\\System32\\cmd.exe.", L"cmd.exe", true, false},
        {L"C:/Windows/System32/Cmd.Exe", L"Cmd.Exe", true, false},
        {L"C:cmd.exe", L"cmd.exe", true, false},
        {L"C:\\Windows\\System32\\cmd.exe::$DATA", L"cmd.exe", true, false},
        {L"cmd.", L"cmd", false, false},  // the system looks for "cmd", which is no file
        {L"cmd.exe.exe", L"cmd.exe.exe", false, false},
        {L"mycmd.exe", L"mycmd.exe", false, false},
        {L"X.BAT.", L"X.BAT", false, true},
        {L"x.cmd.", L"x.cmd", false, true},
        {L"C:\\b\\run.Bat  ", L"run.Bat", false, true},
        {L"C:\\b.bat\\run", L"run.exe", false, false},
        {L"run.bat.exe", L"run.bat.exe", false, false},
        {L"", L"", false, false},
        {L"C:\\folder\\", L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.program));
        EXPECT_EQ(proc::ProgramFileName(c.program), c.name);
        EXPECT_EQ(proc::IsCommandInterpreter(c.program), c.interpreter);
        EXPECT_EQ(proc::IsBatchFile(c.program), c.batch);
    }
}

TEST(QuoteArg, RoundTripsThroughAChildsArgumentList) {
    const std::vector<std::wstring> args = {
        L"plain",
        L"",
        L"with space",
        L"  leading and trailing  ",
        L"say \"hi\"",
        L"\"",
        L"\"\"",
        L"trailing\\",
        L"trailing space\\",
        L"two\\\\",
        L"c:\\my dir\\",
        L"c:\\dir\\",
        L"back\\\"quote",
        L"\\\\server\\share\\",
        L"tab\tand\nnewline",
        L"\\",
        L"\\\"",
        L"ünïcødé ✓ 𝄞",
        L"%PATH%",
        L"a&b|c<d>e^f",
    };
    proc::Spec spec;
    spec.commandLine = Command(L"echoargs");
    for (const std::wstring& a : args) spec.commandLine += L" " + proc::QuoteArg(a);
    proc::Result r = proc::Run(spec, {}, 0, nullptr);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    std::vector<std::string> expected;
    for (const std::wstring& a : args) expected.push_back(ToUtf8(a));
    // The runtime library's split and the shell's split agree with the quoting.
    EXPECT_EQ(NulSeparated(r.output), expected);
    EXPECT_EQ(NulSeparated(r.errors), expected);
}

TEST(Run, CollectsBothStreamsAndExitCode) {
    // No cap: everything, 3 MiB of output and 2 MiB of errors, each stream on its own.
    proc::Result r = proc::Run(SpecFor(L"streams", {L"3145728", L"2097152", L"5"}), {}, 0, nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.error, 0u);
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.exitCode, 5u);
    EXPECT_TRUE(r.output == OutPattern(3145728));
    EXPECT_TRUE(r.errors == ErrPattern(2097152));
}

TEST(Run, CapCutsEachStreamAndKillsTheCommand) {
    const uint64_t kCap = 1048576;
    struct Case {
        const wchar_t* out;
        const wchar_t* err;
        size_t outKept, errKept;
        bool truncated;
        uint32_t exitCode;
    };
    const Case cases[] = {
        {L"3145728", L"0", kCap, 0, true, 1},        // output over the cap
        {L"0", L"3145728", 0, kCap, true, 1},        // errors over the cap
        {L"1048576", L"1048576", kCap, kCap, false, 9},  // exactly the cap on both: all kept
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(ToUtf8(k.out) + " " + ToUtf8(k.err));
        proc::Result r = proc::Run(SpecFor(L"streams", {k.out, k.err, L"9"}), {}, kCap, nullptr);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.truncated, k.truncated);
        // A killed command does not reach its own end (it would exit with 9).
        EXPECT_EQ(r.exitCode, k.exitCode);
        EXPECT_TRUE(r.output == OutPattern(k.outKept)) << r.output.size();
        EXPECT_TRUE(r.errors == ErrPattern(k.errKept)) << r.errors.size();
    }
}

TEST(Run, InputIsWrittenAndClosed) {
    // No input: the child's input is at its end at once.
    proc::Result empty = proc::Run(SpecFor(L"probe", {L"stdin"}), {}, 0, nullptr);
    EXPECT_EQ(empty.output, "0 cbf29ce484222325");
    const std::string input("hello\r\n\0world\0", 14);
    proc::Result some = proc::Run(SpecFor(L"probe", {L"stdin"}), input, 0, nullptr);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char ch : input) {
        hash ^= ch;
        hash *= 0x100000001b3ull;
    }
    char expected[64];
    snprintf(expected, sizeof expected, "%zu %016llx", input.size(), static_cast<unsigned long long>(hash));
    EXPECT_EQ(some.output, expected);
}

TEST(Run, StartFailureIsReported) {
    proc::Spec spec;
    spec.commandLine = proc::QuoteArg(testsupport::TestBinFolder() + L"\\no-such-helper.exe");
    proc::Result r = proc::Run(spec, "input", 0, nullptr);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.exitCode, 0u);
}

TEST(Cancel, CancelledTokenStartsNothing) {
    proc::Cancel token;
    EXPECT_FALSE(token.Cancelled());
    token.Abort();
    proc::Cancel copy = token;
    EXPECT_TRUE(copy.Cancelled());
    proc::Result r = proc::Run(SpecFor(L"streams", {L"10", L"0", L"0"}), {}, 0, &copy);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, 1223u);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.output.empty());
}

TEST(Cancel, AbortStopsEveryRunningCommandOfTheJob) {
    proc::Cancel token;
    proc::Result results[2];
    ULONGLONG began = GetTickCount64();
    std::thread workers[2];
    for (int i = 0; i < 2; ++i)
        workers[i] = std::thread([&, i] {
            proc::Cancel mine = token;  // a copy cancels the same job
            results[i] = proc::Run(SpecFor(L"sleeper", {L"60000"}), {}, 0, &mine);
        });
    ASSERT_TRUE(WaitForRegistered(token, 2));
    // Give the children time to say they are ready, so that output arrived before the abort.
    Sleep(300);
    std::thread([token]() mutable { token.Abort(); }).join();
    for (std::thread& w : workers) w.join();
    EXPECT_LT(GetTickCount64() - began, 10000u);
    for (const proc::Result& r : results) {
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.exitCode, 1u);
    }
    // The token stays cancelled and the list is empty again.
    EXPECT_TRUE(token.Cancelled());
    EXPECT_TRUE(token.state->processes.empty());
}

TEST(FindProgram, SearchesAbsolutePathEntriesOnly) {
    testsupport::TempDir relative, quoted, other;
    ASSERT_TRUE(CreateDirectoryW((relative / L"x").c_str(), nullptr));
    for (const std::wstring& file : {relative / L"x\\git.exe", quoted / L"git.exe", other / L"git.exe"})
        ASSERT_TRUE(WriteWholeFile(file, "MZ"));
    ScopedCurrentFolder inRelative(relative.Path());

    // The relative entry x is skipped although x\git.exe exists from the current folder; the
    // quoted folder is found without its quotes.
    ScopedVariable path(L"PATH", L"x;\"" + quoted.Path() + L"\";" + other.Path());
    EXPECT_TRUE(EqualsNoCase(proc::FindProgram(L"git.exe"), quoted / L"git.exe"));
    // No extension is added, and a name with a folder part is not searched.
    EXPECT_EQ(proc::FindProgram(L"git"), L"");
    EXPECT_EQ(proc::FindProgram(L""), L"");
    for (const wchar_t* name : {L"x\\git.exe", L"x/git.exe", L"c:git.exe", L".\\git.exe"})
        EXPECT_EQ(proc::FindProgram(name), L"") << ToUtf8(name);

    // A semicolon inside quotes belongs to the folder name.
    testsupport::TempDir odd;
    std::wstring semicolon = odd / L"a;b";
    ASSERT_TRUE(CreateDirectoryW(semicolon.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(semicolon + L"\\tool.exe", "MZ"));
    ScopedVariable path2(L"PATH", L"\"" + semicolon + L"\"");
    EXPECT_TRUE(EqualsNoCase(proc::FindProgram(L"tool.exe"), semicolon + L"\\tool.exe"));

    // Not in PATH at all: nothing, even when the current folder has it.
    ASSERT_TRUE(WriteWholeFile(relative / L"here.exe", "MZ"));
    EXPECT_EQ(proc::FindProgram(L"here.exe"), L"");
}

// Bare names of system programs are found in the system folders first, the way Windows searches them,
// so that a program of that name planted in a folder of PATH (or in the current folder) never runs.
TEST(FindProgram, SystemFoldersComeBeforePath) {
    wchar_t buffer[MAX_PATH];
    const std::wstring system(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
    ASSERT_TRUE(FileExists(JoinPath(system, L"cmd.exe")));
    testsupport::TempDir planted;
    ASSERT_TRUE(WriteWholeFile(planted / L"cmd.exe", "MZ"));
    ScopedCurrentFolder inPlanted(planted.Path());
    for (const std::wstring& path : {planted.Path(), std::wstring()}) {
        ScopedVariable variable(L"PATH", path);
        EXPECT_TRUE(EqualsNoCase(proc::FindProgram(L"cmd.exe"), JoinPath(system, L"cmd.exe"))) << ToUtf8(path);
    }
    const std::vector<std::wstring> folders = proc::SystemProgramFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_TRUE(EqualsNoCase(folders[0], system));
    EXPECT_TRUE(EqualsNoCase(folders[1], JoinPath(folders[2], L"System")));
}

TEST(FindProgram, ProgramInTakesAbsoluteFoldersAndExistingFiles) {
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / L"tool.exe", "MZ"));
    ASSERT_TRUE(CreateDirectoryW((dir / L"folder.exe").c_str(), nullptr));
    std::wstring withSlash = dir.Path() + L"\\";
    std::wstring forward = ReplaceAll(dir.Path(), L"\\", L"/");
    EXPECT_TRUE(EqualsNoCase(proc::ProgramIn(dir.Path(), L"tool.exe"), dir / L"tool.exe"));
    EXPECT_TRUE(EqualsNoCase(proc::ProgramIn(withSlash, L"tool.exe"), dir / L"tool.exe"));
    // Slashes and ".." are normalised.
    EXPECT_TRUE(EqualsNoCase(proc::ProgramIn(forward + L"/../" + FileName(dir.Path()), L"tool.exe"),
                             dir / L"tool.exe"));
    EXPECT_EQ(proc::ProgramIn(dir.Path(), L"missing.exe"), L"");
    EXPECT_EQ(proc::ProgramIn(dir.Path(), L"folder.exe"), L"");  // a folder is not a program
    EXPECT_EQ(proc::ProgramIn(L"C:", L"tool.exe"), L"");
    EXPECT_EQ(proc::ProgramIn(L"tmp", L"tool.exe"), L"");
    EXPECT_EQ(proc::ProgramIn(L"\\tmp", L"tool.exe"), L"");
}
