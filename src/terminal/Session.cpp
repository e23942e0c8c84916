/*
 * Finds the program for a terminal shell and runs one shell per session. ResolveShell turns the
 * setting into a command line through the finders, which ask the system by way of the replaceable
 * g_system. StartLaunchThread runs Launch on a thread of its own; once the process is started, its
 * callbacks feed output to the screen and post wake-ups to the panel window. The mutex guards
 * started, pendingInput, name and error, while the flags shared between threads are atomic.
 * Sessions are let go through DropSession, which moves the wait for their threads off the caller.
 */
#include "terminal/Session.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "base/RunCommand.h"
#include "base/Text.h"
#include "base/Thread.h"
#include "base/Translate.h"
#include "git/GitRunner.h"

namespace term {
namespace {

DWORD RealAttributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

std::wstring RealVariable(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    // A buffer that is too small yields the size needed instead of the length, so a value of 260
    // or more characters counts as unset rather than being cut.
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(buffer, n);
}

std::wstring RealSystemFolder() {
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(buffer, n);
}

std::wstring RealFindGit(std::wstring_view setting) { return git::FindGit(setting); }

ShellSystem g_system{RealAttributes, RealVariable, RealSystemFolder, proc::FindProgram, RealFindGit};

// The part before the last separator; empty when there is none.
std::wstring ParentOf(const std::wstring& path) {
    const auto at = LastSeparator(path);
    return at ? path.substr(0, *at) : std::wstring();
}

class RealShellProcess final : public ShellProcess {
public:
    uint32_t Start(const proc::Spec& spec, proc::Handlers handlers) override {
        return process_.Start(spec, std::move(handlers));
    }
    void Write(std::string bytes) override { process_.Write(std::move(bytes)); }
    void Kill() override { process_.Kill(); }
    void Resize(int16_t columns, int16_t rows) override { process_.Resize(columns, rows); }
    uint64_t PendingInput() const override { return process_.PendingInput(); }
    std::vector<std::wstring> ChildNames() override { return process_.ChildNames(); }

private:
    proc::Process process_;
};

ShellProcessFactory g_processFactory = nullptr;

// The profile folder, created when missing; empty when the system does not say.
std::wstring ProfileFolder() {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_CREATE, nullptr, &path)) && path) result = path;
    // The buffer has to be freed even when the call fails.
    if (path) CoTaskMemFree(path);
    return result;
}

}  // namespace

ShellSystem SetShellSystemForTests(const ShellSystem& system) {
    // Copied before the members change, so handing the returned set back in restores it.
    const ShellSystem previous = g_system;
    g_system.attributes = system.attributes ? system.attributes : RealAttributes;
    g_system.variable = system.variable ? system.variable : RealVariable;
    g_system.systemFolder = system.systemFolder ? system.systemFolder : RealSystemFolder;
    g_system.findProgram = system.findProgram ? system.findProgram : proc::FindProgram;
    g_system.findGit = system.findGit ? system.findGit : RealFindGit;
    return previous;
}

// Row order matters: with an empty setting ResolveShell tries the first three rows, so a row
// inserted among them changes the automatic choice. Ids are compared with the stored setting;
// after a rename, the old id would be run as a typed command line.
const std::array<ShellEntry, 5>& ShellTable() {
    static const std::array<ShellEntry, 5> table = {{
        {L"pwsh", L"PowerShell 7", FindPowerShell7, L" -NoLogo"},
        {L"powershell", L"Windows PowerShell", FindWindowsPowerShell, L" -NoLogo"},
        {L"cmd", L"Command Prompt", FindCommandPrompt, L""},
        {L"gitbash", L"Git Bash", FindGitBash, L" --login -i"},
        {L"wsl", L"WSL", FindWsl, L""},
    }};
    return table;
}

std::wstring SystemProgram(std::wstring_view name) {
    const std::wstring folder = g_system.systemFolder();
    return folder.empty() ? std::wstring() : JoinPath(folder, name);
}

std::wstring ExistingFile(const std::wstring& path) {
    if (path.empty()) return {};
    const DWORD attributes = g_system.attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return path;
}

std::wstring FindPowerShell7(std::wstring_view) {
    std::wstring found = g_system.findProgram(L"pwsh.exe");
    if (!found.empty()) return found;
    // ProgramW6432 names the 64-bit program folder even when the process is 32-bit.
    const std::wstring programs = g_system.variable(L"ProgramW6432");
    if (programs.empty()) return {};
    return ExistingFile(JoinPath(programs, L"PowerShell\\7\\pwsh.exe"));
}

std::wstring FindWindowsPowerShell(std::wstring_view) {
    return ExistingFile(SystemProgram(L"WindowsPowerShell\\v1.0\\powershell.exe"));
}

std::wstring FindCommandPrompt(std::wstring_view) { return ExistingFile(SystemProgram(L"cmd.exe")); }

std::wstring FindWsl(std::wstring_view) { return ExistingFile(SystemProgram(L"wsl.exe")); }

std::wstring FindGitBash(std::wstring_view gitSetting) {
    std::wstring folder = ParentOf(g_system.findGit(gitSetting));
    for (int i = 0; i < 3; ++i) {
        if (folder.empty()) return {};
        std::wstring bash = ExistingFile(JoinPath(folder, L"usr\\bin\\bash.exe"));
        if (!bash.empty()) return bash;
        folder = ParentOf(folder);
    }
    return {};
}

ResolvedShell MakeResolvedShell(const ShellEntry& entry, const std::wstring& path) {
    ResolvedShell shell;
    shell.name = Tr(entry.name);
    shell.commandLine = proc::QuoteArg(path) + entry.extraArguments;
    // The view makes this a comparison of text; comparing the bare pointers would compare
    // addresses. CHERE_INVOKING keeps the login shell in the folder it was started in instead of
    // the home folder.
    if (std::wstring_view(entry.id) == L"gitbash")
        shell.environment = {{L"MSYSTEM", L"MINGW64"}, {L"CHERE_INVOKING", L"1"}, {L"TERM", L"xterm-256color"}};
    return shell;
}

ResolvedShell ResolveShell(const std::wstring& setting, std::wstring_view gitSetting) {
    const auto& table = ShellTable();
    if (setting.empty()) {
        for (size_t i = 0; i < 3; ++i) {
            const std::wstring path = table[i].finder(gitSetting);
            if (!path.empty()) return MakeResolvedShell(table[i], path);
        }
        return {};
    }
    for (const ShellEntry& entry : table) {
        if (setting != entry.id) continue;
        const std::wstring path = entry.finder(gitSetting);
        if (!path.empty()) return MakeResolvedShell(entry, path);
        // A known id whose program is missing does not fall back to another shell. The name
        // without a command line lets Launch report the failure under that shell's name.
        ResolvedShell missing;
        missing.name = Tr(entry.name);
        return missing;
    }
    ResolvedShell typed;
    typed.name = setting;
    typed.commandLine = setting;
    return typed;
}

void SetShellProcessFactoryForTests(ShellProcessFactory factory) { g_processFactory = factory; }

std::unique_ptr<ShellProcess> MakeShellProcess() {
    if (g_processFactory) return g_processFactory();
    return std::make_unique<RealShellProcess>();
}

// ---- Sessions ----

Session::Session(HWND panelWindow, std::shared_ptr<Screen> shared) : panel(panelWindow), screen(std::move(shared)) {
    {
        // Remembered for the session's whole life, so that Feed can tell this shell's output from
        // that of a later one.
        std::lock_guard<std::mutex> lock(screen->mutex);
        generation = screen->generation;
    }
    // Made here and not in Launch, so the panel can resize or kill through the pointer while the
    // launch thread is still working.
    process = MakeShellProcess();
}

// The order is essential. The launch thread uses process, so it is joined first; the process's
// threads call back into this object, so they must end while the other members still exist.
Session::~Session() {
    if (launchThread.joinable()) launchThread.join();
    process.reset();  // kills the shell, waits for its end and joins its threads
}

void Session::Launch(const std::wstring& shellSetting, const std::wstring& gitSetting,
                     std::vector<std::wstring> folders, int columns, int rows) {
    const ResolvedShell shell = ResolveShell(shellSetting, gitSetting);
    proc::Spec spec;
    spec.commandLine = shell.commandLine;
    spec.environment = shell.environment;
    spec.environment.emplace_back(L"TERM_PROGRAM", L"Orvane");
    spec.environment.emplace_back(L"COLORTERM", L"truecolor");
    spec.separateErrors = false;
    // Clamped before the narrowing cast: 0 becomes 1 and 40000 becomes 32767 instead of a negative
    // number.
    spec.columns = static_cast<int16_t>(std::clamp(columns, 1, 32767));
    spec.rows = static_cast<int16_t>(std::clamp(rows, 1, 32767));
    // The first entry that is an existing folder wins, so callers pass them in order of
    // preference.
    for (const std::wstring& folder : folders) {
        if (folder.empty()) continue;
        const DWORD attributes = g_system.attributes(folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            spec.folder = folder;
            break;
        }
    }
    if (spec.folder.empty()) spec.folder = ProfileFolder();

    // Stays the reported error when there is no command line or the session was dropped before the
    // start.
    uint32_t code = ERROR_FILE_NOT_FOUND;
    if (!spec.commandLine.empty() && !closing.load()) {
        proc::Handlers handlers;
        handlers.output = [this](std::string_view bytes) { OnOutput(bytes); };
        handlers.exit = [this](uint32_t exit) { OnExit(exit); };
        code = process->Start(spec, std::move(handlers));
    }
    {
        // Setting started and flushing the kept input happen under one lock, so a concurrent Write
        // lands either in the flushed text or after it, and typed order is kept.
        std::lock_guard<std::mutex> lock(mutex);
        name = shell.name;
        if (code == 0) {
            started = true;
            if (!pendingInput.empty()) process->Write(std::exchange(pendingInput, {}));
        } else {
            error = ErrorText(code);
        }
    }
    if (code != 0) {
        // Set after error is filled in, so whoever sees ended can already read the reason.
        ended = true;
        Wake();
    }
}

// Call at most once per session: assigning to a thread that is still joinable ends the program.
// The arguments are moved into the lambda, so the thread does not depend on the caller's strings.
bool Session::StartLaunchThread(std::wstring shellSetting, std::wstring gitSetting, std::vector<std::wstring> folders,
                                int columns, int rows) {
    try {
        launchThread = std::thread([this, shellSetting = std::move(shellSetting), gitSetting = std::move(gitSetting),
                                    folders = std::move(folders), columns, rows]() mutable {
            Launch(shellSetting, gitSetting, std::move(folders), columns, rows);
        });
        return true;
    } catch (...) {
        return false;
    }
}

void Session::Write(std::string bytes) {
    if (bytes.empty()) return;
    std::lock_guard<std::mutex> lock(mutex);
    // Once started is true it stays so, and bytes go to the process even after the shell's exit.
    // Input after a failed start is discarded.
    if (started) process->Write(std::move(bytes));
    else if (!ended.load()) pendingInput += bytes;
}

void Session::OnOutput(std::string_view bytes) {
    // Output of a shell whose screen was restarted since is dropped by the generation check.
    std::string replies = screen->Feed(bytes, generation);
    if (!replies.empty()) process->Write(std::move(replies));
    Wake();
}

void Session::OnExit(uint32_t code) {
    // Stored before ended, so a reader that sees ended gets the real code.
    exitCode = code;
    ended = true;
    Wake();
}

// The exchange lets one caller through: a hundred chunks of output arriving before the flag is
// cleared post a single message. A failed post clears the flag again, so the next event can retry.
void Session::Wake() {
    if (closing.load()) return;
    if (postPending.exchange(true)) return;
    if (!PostMessageW(panel, kWakeMessage, 0, 0)) postPending = false;
}

void DropSession(std::shared_ptr<Session> session) {
    if (!session) return;
    // Set before the kill, so the exit it causes posts nothing to a panel that may be going away.
    session->closing = true;
    session->process->Kill();
    // The thread gets a plain pointer to a heap-held reference, so no copy of the reference is
    // left behind to run the blocking destructor on the calling thread.
    auto* held = new std::shared_ptr<Session>(std::move(session));
    try {
        StartDetachedThread([held] { delete held; });
    } catch (...) {
        // Without a thread the reference is released here, and the caller may have to wait for the
        // shell to end.
        delete held;
    }
}

}  // namespace term
