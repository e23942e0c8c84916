// One shell run of the Terminal panel: which program the shell is (the shell table and its finders),
// its start in a pseudo console on a launch thread of its own, its output fed straight into the
// panel's screen on the process's reader thread, and its release off the user-interface thread.
#pragma once
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/Process.h"
#include "terminal/Screen.h"

namespace term {

// The message a session posts to its panel when there is something new to draw or the shell ended.
constexpr UINT kWakeMessage = WM_APP + 1;

// One row of the shell table: the id kept in the setting Terminal/Shell, the English display name,
// the finder (given the Git program setting: the program's full path or empty) and the arguments
// appended to the quoted path (each begins with a blank).
struct ShellEntry {
    const wchar_t* id;
    const wchar_t* name;
    std::wstring (*finder)(std::wstring_view gitSetting);
    const wchar_t* extraArguments;
};
const std::array<ShellEntry, 5>& ShellTable();

// A shell ready to start; an empty command line means nothing can be started.
struct ResolvedShell {
    std::wstring name;
    std::wstring commandLine;
    std::vector<std::pair<std::wstring, std::wstring>> environment;
};

// What the finders ask of the system; tests put their own answers in.
struct ShellSystem {
    DWORD (*attributes)(const std::wstring& path) = nullptr;          // GetFileAttributesW
    std::wstring (*variable)(const wchar_t* name) = nullptr;          // an environment variable
    std::wstring (*systemFolder)() = nullptr;                         // GetSystemDirectoryW
    std::wstring (*findProgram)(std::wstring_view name) = nullptr;    // a search of PATH
    std::wstring (*findGit)(std::wstring_view setting) = nullptr;     // git::FindGit
};
// Replaces the system's answers (null members keep the real ones); returns the previous set.
ShellSystem SetShellSystemForTests(const ShellSystem& system);

// The system folder joined with the name; empty when the folder is not known. Not checked on disk.
std::wstring SystemProgram(std::wstring_view name);
// The path when it names an existing file (not a folder); else empty.
std::wstring ExistingFile(const std::wstring& path);

std::wstring FindPowerShell7(std::wstring_view gitSetting);
std::wstring FindWindowsPowerShell(std::wstring_view gitSetting);
std::wstring FindCommandPrompt(std::wstring_view gitSetting);
// bash.exe under usr\bin of git's folder, its parent or its grandparent.
std::wstring FindGitBash(std::wstring_view gitSetting);
std::wstring FindWsl(std::wstring_view gitSetting);

ResolvedShell MakeResolvedShell(const ShellEntry& entry, const std::wstring& path);
// Empty setting: the first installed of PowerShell 7, Windows PowerShell and Command Prompt. A table
// id (exact case): that row, found or not. Anything else: the setting is the command line.
ResolvedShell ResolveShell(const std::wstring& setting, std::wstring_view gitSetting);

// The process a session runs its shell in. The program's own is a proc::Process; tests replace it to
// replay recorded output, since Wine's pseudo console passes none.
class ShellProcess {
public:
    virtual ~ShellProcess() = default;
    virtual uint32_t Start(const proc::Spec& spec, proc::Handlers handlers) = 0;
    virtual void Write(std::string bytes) = 0;
    virtual void Kill() = 0;
    virtual void Resize(int16_t columns, int16_t rows) = 0;
    virtual uint64_t PendingInput() const = 0;
    virtual std::vector<std::wstring> ChildNames() = 0;
};
using ShellProcessFactory = std::unique_ptr<ShellProcess> (*)();
// While set, sessions take their process from the factory; null restores proc::Process.
void SetShellProcessFactoryForTests(ShellProcessFactory factory);
std::unique_ptr<ShellProcess> MakeShellProcess();

class Session {
public:
    Session(HWND panel, std::shared_ptr<Screen> screen);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The launch thread's work: resolve, start, flush what was typed meanwhile.
    void Launch(const std::wstring& shellSetting, const std::wstring& gitSetting, std::vector<std::wstring> folders,
                int columns, int rows);
    // Starts the launch thread; false when it could not be made.
    bool StartLaunchThread(std::wstring shellSetting, std::wstring gitSetting, std::vector<std::wstring> folders,
                           int columns, int rows);
    // Input from the user: written when the shell runs, kept until then before it started.
    void Write(std::string bytes);
    void OnOutput(std::string_view bytes);
    void OnExit(uint32_t code);
    // Posts one wake-up to the panel unless one is on its way or the panel let go.
    void Wake();

    const HWND panel;
    const std::shared_ptr<Screen> screen;
    int generation = 0;
    std::atomic<bool> postPending{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> ended{false};
    std::atomic<uint32_t> exitCode{0};
    std::mutex mutex;
    bool started = false;
    std::string pendingInput;
    std::wstring name;
    std::wstring error;
    std::thread launchThread;
    std::unique_ptr<ShellProcess> process;
};

// Lets go of a session: no more wake-ups, the shell killed, and the release (which waits for the
// shell's threads) done on a detached thread of its own.
void DropSession(std::shared_ptr<Session> session);

}  // namespace term
