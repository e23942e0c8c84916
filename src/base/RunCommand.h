// Running a command to its end with capped output, the cancel token of a job, and the building
// of command lines (argument quoting and program lookup).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Process.h"

namespace proc {

// The outcome of a command run to its end.
struct Result {
    bool started = false;
    uint32_t error = 0;       // 0, or the Windows error of the start (1223 when cancelled before)
    bool cancelled = false;   // the token was cancelled before the start or by the child's end
    bool truncated = false;   // a stream reached the cap and the child was killed
    uint32_t exitCode = 0;    // 1 when killed or past its stop deadline; 0 when it never ran
    std::string output;
    std::string errors;
};

// The cancel token shared by the commands of one job; copies cancel the same job.
class Cancel {
public:
    struct State {
        std::mutex mutex;
        std::vector<Process*> processes;  // registered by Run while it runs
        bool cancelled = false;
    };

    Cancel();
    // Cancels the job: every running command is terminated, later Run calls return at once.
    // Callable from any thread.
    void Abort();
    bool Cancelled() const;

    std::shared_ptr<State> state;
};

// Starts the command with separate output and error pipes, writes the input and closes it,
// collects each stream up to cap bytes (0 = no cap) and returns when the child has ended and
// its output was read. Called on worker threads. A cancel kills the child; Run still waits for
// its callbacks to end (at most the stop's grace of 2 seconds) before it returns, so nothing of
// the call is touched afterwards.
Result Run(const Spec& spec, std::string_view input, uint64_t cap, Cancel* cancel);

// One argument as it must appear in a command line, by the rules by which Windows programs
// split their command lines.
std::wstring QuoteArg(std::wstring_view arg);

// The name of the file a program word of a command line starts, as the system reads the spelling: the
// last part of the path, ".exe" added when that part has no dot at all, then without the trailing dots
// and spaces the system drops when it opens a file (and without the "::$DATA" that names a file's own
// contents). "cmd.exe. ", "CMD" and "C:\Windows\System32\cmd.exe." all start "cmd.exe" (case
// aside).
std::wstring ProgramFileName(std::wstring_view program);
// Whether the program word starts the command interpreter, cmd.exe, which reads its own command line
// with rules of its own; and whether it names a batch file, which Windows runs through that interpreter.
// Both go by ProgramFileName, case ignored, so every spelling of the same file gets the same answer.
bool IsCommandInterpreter(std::wstring_view program);
bool IsBatchFile(std::wstring_view program);

// The full path of a program file (extension included) in the system folders (SystemProgramFolders)
// and then the absolute folders of PATH, or empty. A name with a folder part is not searched, and the
// current folder and the program's own folder never are.
std::wstring FindProgram(std::wstring_view name);
// The folders Windows searches for a program before PATH, in its order: the system folder, the 16-bit
// system folder and the Windows folder.
std::vector<std::wstring> SystemProgramFolders();

// The full path of the file name in the absolute folder when it exists, else empty.
std::wstring ProgramIn(std::wstring_view folder, std::wstring_view name);

}  // namespace proc
