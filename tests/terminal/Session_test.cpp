// Shell sessions: which shell a setting starts (with the file system and environment injected, since
// Wine has no pwsh, WSL or Git Bash), and a session's life through the fake process: what it is
// started with, input typed before the start, output of a replaced shell, and its release.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "base/Text.h"
#include "terminal/Session.h"
#include "terminal/FakeShell.h"
#include "terminal/TerminalTestSupport.h"

namespace {

using termtest::Log;
using termtest::Script;

// The injected system: these files and folders exist, PATH holds these programs.
std::set<std::wstring> g_files, g_folders;
std::map<std::wstring, std::wstring> g_path, g_variables;
std::wstring g_git;

// A path counts as a file first, then as a folder. One in neither set answers
// INVALID_FILE_ATTRIBUTES, as GetFileAttributesW does for a missing path, so a test must list each
// path it wants found.
DWORD Attributes(const std::wstring& path) {
    if (g_files.count(path)) return FILE_ATTRIBUTE_NORMAL;
    if (g_folders.count(path)) return FILE_ATTRIBUTE_DIRECTORY;
    return INVALID_FILE_ATTRIBUTES;
}
// An unset variable and one set to nothing look alike to the caller: both come back empty.
std::wstring Variable(const wchar_t* name) {
    auto it = g_variables.find(name);
    return it == g_variables.end() ? std::wstring() : it->second;
}
std::wstring SystemFolder() { return L"C:\\Windows\\System32"; }
// The match is exact, with case and extension, so g_path must be keyed by the very name asked for,
// such as pwsh.exe.
std::wstring FindOnPath(std::wstring_view name) {
    auto it = g_path.find(std::wstring(name));
    return it == g_path.end() ? std::wstring() : it->second;
}
// The argument is ignored. An empty g_git stands for a system without git.
std::wstring FindGit(std::wstring_view) { return g_git; }

// Puts the injected system in place for one test and the earlier one back afterwards. The
// functions above read globals, so SetUp empties these first; otherwise the files of one test
// would be found by the next.
class ShellFinders : public ::testing::Test {
protected:
    void SetUp() override {
        g_files.clear();
        g_folders.clear();
        g_path.clear();
        g_variables.clear();
        g_git.clear();
        // The functions are matched to the members by position. FindOnPath and FindGit have the
        // same signature, so swapping them would still compile.
        previous_ = term::SetShellSystemForTests({Attributes, Variable, SystemFolder, FindOnPath, FindGit});
    }
    void TearDown() override { term::SetShellSystemForTests(previous_); }
    term::ShellSystem previous_;
};

TEST_F(ShellFinders, SettingsResolveToTheirShell) {
    const std::wstring pwshPath = L"C:\\Tools\\pwsh.exe";
    const std::wstring pwshProgramFiles = L"C:\\Program Files\\PowerShell\\7\\pwsh.exe";
    const std::wstring windowsPowerShell = L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::wstring cmd = L"C:\\Windows\\System32\\cmd.exe";
    const std::wstring wsl = L"C:\\Windows\\System32\\wsl.exe";
    // The flags say what is installed, the last two fields what must come out. Only a path with a
    // space is expected in quotes: pwsh under Program Files gets them, C:\Tools\pwsh.exe does not.
    struct Case {
        const char* what;
        std::wstring setting;
        bool pwshOnPath, pwshInProgramFiles, powershell, cmdExists, wslExists;
        std::wstring name, commandLine;
    } cases[] = {
        {"automatic: PATH's pwsh before Program Files'", L"", true, true, true, true, false, L"PowerShell 7",
         pwshPath + L" -NoLogo"},
        {"automatic: pwsh under ProgramW6432", L"", false, true, true, true, false, L"PowerShell 7",
         L"\"" + pwshProgramFiles + L"\" -NoLogo"},
        {"automatic: Windows PowerShell next", L"", false, false, true, true, true, L"Windows PowerShell",
         windowsPowerShell + L" -NoLogo"},
        {"automatic: Command Prompt last", L"", false, false, false, true, true, L"Command Prompt", cmd},
        {"automatic never picks WSL", L"", false, false, false, false, true, L"", L""},
        {"a named row", L"wsl", true, true, true, true, true, L"WSL", wsl},
        {"a named row not installed keeps its name", L"wsl", true, true, true, true, false, L"WSL", L""},
        {"ids are exact: PWSH is a command line", L"PWSH", true, true, true, true, true, L"PWSH", L"PWSH"},
        {"a typed command line", L"C:\\x\\my shell.exe -q", false, false, false, false, false,
         L"C:\\x\\my shell.exe -q", L"C:\\x\\my shell.exe -q"},
    };
    for (const Case& c : cases) {
        g_files.clear();
        g_path.clear();
        // ProgramW6432 is set in each row, so the file alone decides whether pwsh is found there.
        g_variables = {{L"ProgramW6432", L"C:\\Program Files"}};
        if (c.pwshOnPath) g_path[L"pwsh.exe"] = pwshPath;
        if (c.pwshInProgramFiles) g_files.insert(pwshProgramFiles);
        if (c.powershell) g_files.insert(windowsPowerShell);
        if (c.cmdExists) g_files.insert(cmd);
        if (c.wslExists) g_files.insert(wsl);
        const term::ResolvedShell shell = term::ResolveShell(c.setting, L"");
        EXPECT_EQ(shell.name, c.name) << c.what;
        EXPECT_EQ(shell.commandLine, c.commandLine) << c.what;
        EXPECT_TRUE(shell.environment.empty()) << c.what;
    }
    // A folder of the name is no program.
    g_files.clear();
    g_folders = {cmd};
    EXPECT_EQ(term::FindCommandPrompt(L""), L"");
}

TEST_F(ShellFinders, GitBashIsLookedForBesideGitAndUpToTwoFoldersAbove) {
    // There is one bash.exe, and the rows move git around it. From C:\Git\mingw64\bin\git.exe the
    // search goes through C:\Git\mingw64\bin and C:\Git\mingw64 to C:\Git, where usr\bin\bash.exe
    // fits. From C:\Git\a\b\c it would need a fourth folder, so it finds nothing.
    g_files = {L"C:\\Git\\usr\\bin\\bash.exe"};
    struct Case {
        std::wstring git;
        std::wstring bash;
    } cases[] = {
        {L"C:\\Git\\git.exe", L"C:\\Git\\usr\\bin\\bash.exe"},                // git's own folder
        {L"C:\\Git\\cmd\\git.exe", L"C:\\Git\\usr\\bin\\bash.exe"},           // its parent
        {L"C:\\Git\\mingw64\\bin\\git.exe", L"C:\\Git\\usr\\bin\\bash.exe"},  // its grandparent
        {L"C:\\Git\\a\\b\\c\\git.exe", L""},                                  // three folders below: none
        {L"", L""},                                                           // no git
        {L"git.exe", L""},                                                    // no folder part
    };
    for (const Case& c : cases) {
        g_git = c.git;
        EXPECT_EQ(term::FindGitBash(L""), c.bash) << ToUtf8(c.git);
    }
    // Its row brings the environment a login shell of Git for Windows wants; the others none.
    g_git = L"C:\\Git\\cmd\\git.exe";
    const term::ResolvedShell bash = term::ResolveShell(L"gitbash", L"");
    EXPECT_EQ(bash.name, L"Git Bash");
    EXPECT_EQ(bash.commandLine, L"C:\\Git\\usr\\bin\\bash.exe --login -i");
    // Vectors compare element by element, so the order of the variables counts as well as their
    // values.
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"MSYSTEM", L"MINGW64"}, {L"CHERE_INVOKING", L"1"}, {L"TERM", L"xterm-256color"}};
    EXPECT_EQ(bash.environment, expected);
}

// ---- Sessions through the fake process ----

class Sessions : public ShellFinders {
protected:
    // The base runs first because it clears the globals that are filled here.
    void SetUp() override {
        ShellFinders::SetUp();
        g_files = {L"C:\\Windows\\System32\\cmd.exe", L"C:\\Git\\usr\\bin\\bash.exe"};
        g_git = L"C:\\Git\\cmd\\git.exe";
        // A message-only window is never shown but can receive posted messages, which is all the
        // wake-ups need. STATIC is a system class, so nothing has to be registered.
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        screen_ = std::make_shared<term::Screen>(80, 24, 1000);
    }
    void TearDown() override {
        DestroyWindow(window_);
        ShellFinders::TearDown();
    }
    // Wake-ups waiting in the queue for the window, taken out.
    int Wakes() {
        // The filter takes only the wake message of this window and leaves the rest queued. Since
        // PM_REMOVE empties the queue of them, a second call counts only those posted since the
        // first.
        int count = 0;
        MSG msg;
        while (PeekMessageW(&msg, window_, term::kWakeMessage, term::kWakeMessage, PM_REMOVE)) ++count;
        return count;
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
    // whole test.
    termtest::UseFakeShell fake_;
    HWND window_ = nullptr;
    std::shared_ptr<term::Screen> screen_;
};

TEST_F(Sessions, TheShellGetsItsEnvironmentFolderAndSizeAndInputTypedMeanwhileOnceInOrder) {
    struct Case {
        std::wstring setting;
        std::vector<std::wstring> folders;
        std::wstring folder;  // expected; empty: the profile folder
        bool gitBash;
    } cases[] = {
        {L"cmd", {L"", L"C:\\missing", L"C:\\", L"C:\\work"}, L"C:\\", false},
        {L"gitbash", {L"C:\\work"}, L"C:\\work", true},
        {L"", {L"C:\\missing"}, L"", false},
    };
    for (const Case& c : cases) {
        g_folders = {L"C:\\", L"C:\\work"};
        // The log outlives a session, so the bytes of the row before must go first.
        Log().written.clear();
        auto session = std::make_shared<term::Session>(window_, screen_);
        // Two writes come before the launch and one after it. The log must read abcd: the early
        // ones are held, sent once and sent ahead of the later one.
        session->Write("ab");
        session->Write("c");
        // The size differs from the screen's 80 by 24, which shows that the process gets the size
        // passed here.
        session->Launch(c.setting, L"", c.folders, 100, 30);
        session->Write("d");
        EXPECT_EQ(Log().written, "abcd") << ToUtf8(c.setting);
        const proc::Spec& spec = Log().spec;
        EXPECT_EQ(spec.columns, 100);
        EXPECT_EQ(spec.rows, 30);
        EXPECT_FALSE(spec.separateErrors);
        // The profile folder depends on the machine, so the fallback is only checked for being
        // there.
        if (c.folder.empty()) EXPECT_FALSE(spec.folder.empty());
        else EXPECT_EQ(spec.folder, c.folder);
        // The shell's own variables come first, then the two that each shell in the table gets.
        std::vector<std::pair<std::wstring, std::wstring>> env;
        if (c.gitBash) env = {{L"MSYSTEM", L"MINGW64"}, {L"CHERE_INVOKING", L"1"}, {L"TERM", L"xterm-256color"}};
        env.emplace_back(L"TERM_PROGRAM", L"Orvane");
        env.emplace_back(L"COLORTERM", L"truecolor");
        EXPECT_EQ(spec.environment, env) << ToUtf8(c.setting);
        term::DropSession(std::move(session));
    }
}

TEST_F(Sessions, OutputIsDrawnFromTheScreenRepliesGoBackAndOneWakeUpWaits) {
    // The middle chunk asks for the cursor position. After "hello" and its line break the cursor
    // is in row 2, column 1, hence the reply 2;1; "world" then lands in that same row.
    Script().chunks = {"hello\r\n", "\x1b[6n", "world"};
    auto session = std::make_shared<term::Session>(window_, screen_);
    session->Launch(L"cmd", L"", {}, 80, 24);
    // The screen and the log may be read only once the replay is over.
    ASSERT_EQ(WaitForSingleObject(termtest::ReplayDone(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(term::Screen::LineString(screen_->LineAt(0)), "hello");
    EXPECT_EQ(term::Screen::LineString(screen_->LineAt(1)), "world");
    EXPECT_EQ(Log().written, "\x1b[2;1R");  // the cursor report, written back
    EXPECT_EQ(Wakes(), 1);                   // three outputs, one message
    // While postPending is set, further output posts no message. Clearing it lets the next output
    // post one again.
    session->postPending = false;            // what the panel does as it draws
    session->OnOutput("!");
    EXPECT_EQ(Wakes(), 1);
    session->closing = true;  // let go: no more messages to a window that may be gone
    // Cleared so that the flag cannot be what holds the message back: with it clear, closing alone
    // must keep OnExit quiet. The exit is still recorded.
    session->postPending = false;
    session->OnExit(3);
    EXPECT_EQ(Wakes(), 0);
    EXPECT_TRUE(session->ended);
    EXPECT_EQ(session->exitCode, 3u);
    term::DropSession(std::move(session));
}

TEST_F(Sessions, FailedStartsEndTheSessionWithTheirReason) {
    struct Case {
        std::wstring setting;
        uint32_t startError;
        std::wstring name;
        DWORD code;
    } cases[] = {
        {L"wsl", 0, L"WSL", ERROR_FILE_NOT_FOUND},             // not installed
        {L"cmd", ERROR_ACCESS_DENIED, L"Command Prompt", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // The first row never gets as far as a start, since wsl.exe is not among the files, so its
        // start error stays 0. The second finds its program and is refused by the process.
        Script().startError = c.startError;
        auto session = std::make_shared<term::Session>(window_, screen_);
        session->Write("lost");
        session->Launch(c.setting, L"", {}, 80, 24);
        EXPECT_TRUE(session->ended);
        EXPECT_FALSE(session->started);
        EXPECT_EQ(session->name, c.name);
        EXPECT_EQ(session->error, ErrorText(c.code));
        // A failed start posts a wake-up too, so the window hears of it without any output.
        EXPECT_EQ(Wakes(), 1);
        session->Write("more");  // nothing piles up for a shell that will never run
        EXPECT_EQ(session->pendingInput, "lost");
        term::DropSession(std::move(session));
    }
}

TEST_F(Sessions, OutputOfAShellReplacedSinceIsDropped) {
    // The order matters: both sessions share one screen, and only their creation before or after
    // Restart tells them apart.
    auto old = std::make_shared<term::Session>(window_, screen_);
    screen_->Restart();  // a restart of the shell: the screen belongs to the next session
    auto next = std::make_shared<term::Session>(window_, screen_);
    old->OnOutput("late output");
    next->OnOutput("new");
    term::Update update = termtest::TakeAll(*screen_);
    std::string all;
    for (const auto& line : update.lines) all += line.text + "\n";
    EXPECT_EQ(all.find("late"), std::string::npos) << all;
    EXPECT_NE(all.find("new"), std::string::npos) << all;
    term::DropSession(std::move(old));
    term::DropSession(std::move(next));
}

TEST_F(Sessions, DroppingReleasesOffTheCallingThread) {
    // Never started: released at once; started with a reader still replaying: killed, then released.
    for (bool launch : {false, true}) {
        {
            // The counter is changed on another thread, so it is touched only under the log's
            // mutex.
            std::lock_guard<std::mutex> lock(Log().mutex);
            Log().destroyed = 0;
        }
        // Reset before the session exists. A signal left from the first pass would end the second
        // pass's wait too early.
        ResetEvent(termtest::Destroyed());
        // This much output keeps the reader busy while the session is dropped.
        Script().chunks.assign(1000, std::string(100, 'x'));
        auto session = std::make_shared<term::Session>(window_, screen_);
        if (launch) { ASSERT_TRUE(session->StartLaunchThread(L"cmd", L"", {}, 80, 24)); }
        // A weak pointer does not keep the session alive, so its expiry proves that the last owner
        // has let go.
        std::weak_ptr<term::Session> watch = session;
        term::DropSession(std::move(session));
        EXPECT_EQ(session, nullptr);
        // The release runs on the drop thread; bounded only to fail rather than hang.
        EXPECT_EQ(WaitForSingleObject(termtest::Destroyed(), 10000), WAIT_OBJECT_0) << launch;
        EXPECT_TRUE(watch.expired()) << launch;
        std::lock_guard<std::mutex> lock(Log().mutex);
        // Exactly one: the process is neither leaked nor released twice.
        EXPECT_EQ(Log().destroyed, 1) << launch;
    }
    // Takes out the wake-ups that the launched session may have left in the queue.
    Wakes();
}

}  // namespace
