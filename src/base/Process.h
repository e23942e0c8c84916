// Child processes: overlapped pipes or a pseudo console, a job object per child, output through
// callbacks on the process's own threads, queued input and bounded stops.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace proc {

// What child process to start and how.
struct Spec {
    // The whole command line, already quoted (QuoteArg). The program it starts is its first word, as
    // ProgramToStart finds it.
    std::wstring commandLine;
    // The working folder; empty = the parent's current folder.
    std::wstring folder;
    // Changes to the parent's environment: a pair sets the variable, an empty value removes it;
    // pairs with an empty name are ignored.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // Give the child a standard-error pipe of its own; otherwise standard error goes into the
    // standard-output pipe.
    bool separateErrors = false;
    // Pseudo-console size; with both 1 or more the child runs in a pseudo console.
    int16_t columns = 0;
    int16_t rows = 0;
    // The most bytes one read of standard output takes (0: 64 KiB). A child that writes much at once
    // is read in fewer round trips with a larger one; a callback never gets more than this at once.
    uint32_t readSize = 0;
};

// The three callbacks of a child process; each may be empty. Output is called on the watcher
// thread, errors on the error-reader thread, exit on the watcher thread as its last action.
//
// How long they can still come: after Kill (or a cancel of the job) output and errors may still
// arrive for up to 2 seconds (what the child wrote before it ended, read until the stop's grace
// time), then exit comes, last. Once Wait has returned, or the Process was destroyed, none of them
// runs any more. Whatever a callback uses must therefore live until then: hold it by a shared
// pointer, or wait before it goes (as Run does).
struct Handlers {
    std::function<void(std::string_view)> output;
    std::function<void(std::string_view)> errors;
    std::function<void(uint32_t)> exit;
    // On the watcher thread, once standard output has ended (the child closed it, ended, or was
    // stopped), before the watcher waits for the error stream and for the child's end: a child that
    // closes its output and goes on running is seen here, not at its exit.
    std::function<void()> outputEnded;
};

// The owning handle of one child process. Destroying it kills a child that still runs, waits for
// its end and joins every thread of it.
class Process {
public:
    struct Impl;

    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the child (once per process); 0 = launched, else the Windows error. The handlers
    // are consumed in every case.
    uint32_t Start(const Spec& spec, Handlers handlers);
    // Queues bytes for the child's standard input; ignored before the launch, after the input
    // was closed and for empty bytes.
    void Write(std::string bytes);
    // Ends the child's input once the queue is written (at once when nothing was queued).
    void CloseInput();
    // Terminates the child's whole job (exit code 1); safe at any time and repeatable.
    void Kill();
    // Waits until the watcher has finished, the exit callback included; returns at once when
    // the child was never launched. Never call it from a callback of this process.
    void Wait();
    // Input bytes queued and not yet written.
    uint64_t PendingInput() const;
    // New pseudo-console size (both 1 or more); applied by the console thread.
    void Resize(int16_t columns, int16_t rows);
    // Image names of the other processes in the child's job, in the job's order.
    std::vector<std::wstring> ChildNames();

private:
    std::unique_ptr<Impl> impl_;
};

// The pseudo-console entry points, looked up once at run time; each is null when the system
// lacks it.
struct PseudoConsoleFunctions {
    HRESULT(WINAPI* create)(COORD size, HANDLE input, HANDLE output, DWORD flags, void** console) = nullptr;
    HRESULT(WINAPI* resize)(void* console, COORD size) = nullptr;
    void(WINAPI* close)(void* console) = nullptr;
};
const PseudoConsoleFunctions& PseudoConsoleApi();
// Replaces the entry points and returns the previous ones; tests use it to watch the calls and to
// stand for a system without pseudo consoles. Only while no child process exists.
PseudoConsoleFunctions ReplacePseudoConsoleApi(const PseudoConsoleFunctions& api);

// One overlapped named-pipe pair: ours is the overlapped server end, theirs the child's
// synchronous end. The handles replace (and close) what ours and theirs held.
bool MakePipe(bool forInput, HANDLE& ours, HANDLE& theirs, bool inheritable);

// The child's environment block: the parent's environment with the changes applied, sorted by
// name without regard to case, each entry NUL-ended and one more NUL at the end.
std::wstring MergeEnvironment(const std::vector<std::pair<std::wstring, std::wstring>>& changes);

// The program that a command line starts: its first word, as CreateProcessW splits it.
std::wstring FirstWord(std::wstring_view commandLine);

// The program a command line starts, by the name given to CreateProcessW (0), or the error of a program
// that cannot be found. The system is never left to find it in the line: of an unquoted line it would try
// the words up to each space in turn, ".exe" added, and run the first it finds ("C:\Program.exe" for
// "C:\Program Files\x.exe", "C:\run dir\show args.exe" for an unquoted "C:\run dir\show args.exe -q"
// that names "C:\run"), and a bare name in the program's own folder and the current folder first, where a
// planted program would run. So the first word with a folder part is the program exactly as written,
// which must exist as written (a relative one taken against the current folder, as the system takes it);
// a bare one is looked up in the system folders and PATH (FindProgram, ".exe" added when it has no
// extension), never elsewhere.
uint32_t ProgramToStart(std::wstring_view commandLine, std::wstring& application);

// This program's own arguments, as CommandLineToArgvW splits its command line, without its name.
std::vector<std::wstring> ProgramArguments();

// CreateProcessW, asked again (at most three times in all) while it reports ERROR_INTERNAL_ERROR:
// the new process ended before its start was done, so none of the program ran. Wine does so now and
// then when a new process cannot set up its memory; a second start then goes through. Any other
// failure returns at once. Every child of Orvane is started through it.
using ProcessCreator = BOOL(WINAPI*)(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                     LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                     LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                                     LPPROCESS_INFORMATION info);
BOOL CreateChildProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                        LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                        LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);
// Replaces the call CreateChildProcess makes (null: CreateProcessW) and returns the previous one;
// tests use it to stand for a start that fails. Only while no child is being started.
ProcessCreator ReplaceProcessCreatorForTests(ProcessCreator creator);

}  // namespace proc
