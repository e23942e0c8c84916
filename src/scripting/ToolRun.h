// Running an external tool: in a console window of its own, or captured, one run at a time, with the
// selection or the document on its standard input and its output read on the process's thread and
// handed to the "OrvaneToolWorker" window, which shows it in the Output panel, a new document or in
// place of the input.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Process.h"

class WindowHost;
class Document;

// One read of a tool's output: a program that writes much at once is read in few round trips.
constexpr uint32_t kToolReadSize = 1u << 20;

// The most decoded output the inbox holds before the reader waits for the window to take it; a
// program that writes faster then blocks on its full pipe.
constexpr size_t kToolInboxRoom = 16u * 1024 * 1024;

// The hand-over between the process's callbacks and the user-interface thread, shared so that it
// outlives whichever side ends last.
struct Inbox {
    std::string carry;    // bytes of an unfinished UTF-8 sequence; the callback thread's alone
    std::string decoded;  // the callback thread's own buffer of a chunk's text
    HWND window = nullptr;

    std::mutex lock;  // guards the fields below
    std::condition_variable room;
    std::string pending;  // UTF-8 text not yet taken
    uint32_t exitCode = 0;
    bool finished = false;
    bool posted = false;     // a kMsgToolOutput is waiting for this inbox
    bool abandoned = false;  // the run is gone: the reader stops waiting for room
    // For tests: the most text pending at once, and how often the reader waited for room.
    size_t peakPending = 0;
    uint64_t roomWaits = 0;
};

// Output kept until a run ends. The first kCapturedInMemory bytes stay in memory, in pieces of up to
// kCapturedPiece bytes filled in turn, so that the text is never copied into a larger buffer as it
// grows; the rest goes to a temporary file, so that the document made at the end is the one copy of a
// large output the program holds. Text the file could not take stays in memory after it.
constexpr size_t kCapturedPiece = 8u * 1024 * 1024;
constexpr size_t kCapturedInMemory = 16u * 1024 * 1024;
struct CapturedText {
    // A part is text in memory or, for the one part with a fileLength, the whole file.
    struct Part {
        std::string text;
        uint64_t fileLength = 0;
    };
    std::vector<Part> parts;
    size_t size = 0;         // bytes in all
    HANDLE file = nullptr;   // deleted when closed
    bool fileFailed = false;  // the file could not be made or written: the rest stays in memory

    CapturedText() = default;
    ~CapturedText();
    CapturedText(const CapturedText&) = delete;
    CapturedText& operator=(const CapturedText&) = delete;

    void Add(std::string_view text);
    // Hands the text over in order, in blocks of at most kCapturedPiece bytes; false when `take`
    // refused a block or the file could not be read.
    bool Each(const std::function<bool(std::string_view)>& take) const;
    std::string Joined() const;
};

// The captured run in progress.
struct ToolRun {
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    proc::Process process;
    WindowHost* frame = nullptr;  // the window that receives the results
    int output = 0;
    CapturedText captured;  // output kept for every mode but the Output panel
    std::string drained;    // the text taken from the inbox last, kept for its room
    std::wstring name;
    uint64_t start = 0;
    int64_t selectionStart = 0;
    int64_t selectionEnd = 0;
    Document* document = nullptr;  // found again by its id before use
    int documentId = 0;
    int64_t changeCount = 0;
    bool stopped = false;

    ToolRun() = default;
    // Releases a reader waiting for room, then ends the program (the process's own destructor kills
    // it and joins its threads).
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;
};

// The run in progress; a run exists exactly when it is not null.
extern std::unique_ptr<ToolRun> CurrentToolRun;

// The worker window's message: output or the end is waiting in the inbox. Its timer drains the inbox
// in case a post was lost.
constexpr UINT kMsgToolOutput = WM_APP + 1;
constexpr UINT_PTR kTimerToolDrain = 1;
constexpr UINT kToolDrainMs = 250;

// Starts a tool for the window with texts whose variables are already expanded, by the command line
// given (built and checked by ExpandToolTexts) or else by ToolCommandLine of the texts. True when the
// program was started (or opened by the shell); every refusal and failure is a notice in the window.
bool Start(WindowHost* frame, const std::wstring& command, const std::wstring& arguments, const std::wstring& folder,
           int input, int output, const std::wstring& name, const std::wstring& line = {});
// Tools > Stop Running Tool: marks the run stopped and ends its program (exit code 1).
void StopTool();
// At program exit: a run that still exists is destroyed, which ends its program.
void EndToolRun();

// The command as the first word of a command line: quoted when it holds a space or a tab and does not
// begin with a double quote.
std::wstring QuoteIfNeeded(const std::wstring& command);
// Decodes one chunk of output: the bytes of a UTF-8 sequence that the chunk leaves unfinished are kept
// in the carry for the next one; of the rest, valid UTF-8 stays as it is and each run of bytes that are
// not part of a valid sequence is read in the OEM code page. With `last`, the carry is decoded too.
std::string DecodeToolOutput(std::string& carry, std::string_view chunk, bool last = false);
// The same, appending the text to out.
void AppendToolOutput(std::string& out, std::string& carry, std::string_view chunk, bool last = false);
// Bytes in the OEM code page as UTF-8.
std::string OemToUtf8(std::string_view bytes);

// The worker window (made on first use, kept until the process ends) and its procedure.
HWND ToolWorkerWindow();
LRESULT CALLBACK ToolWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes what the inbox holds to the run's window; reports the end once the program ended.
void DrainInbox();
// The end of a captured run: the run is taken out of CurrentToolRun and destroyed; the outcome goes
// to the window (the most recently activated one when the starting window has closed).
void ReportToolEnd(WindowHost* frame, uint32_t exitCode);
// A new untitled document holding the text, in the window's active pane; modified when not empty.
void ShowOutputDocument(WindowHost* frame, const CapturedText& text, bool activate);

// Tests replace the clock of the run's duration (null: GetTickCount64).
void SetToolClockForTests(uint64_t (*clock)());
