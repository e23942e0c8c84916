// Find in Files and Replace in Files: one worker thread per process walks a folder tree (or takes a
// list of files), hands each file to the file search (search/FileSearch.h) and sends the results to
// the asking window as FindBatch records, which wait in the window's mailbox: message 0x8002 tells the
// window they are there, and ApplyFindBatch (search/Find.h) turns each into lines of the Find Results
// panel. A new run stops the one before it; batches carry the
// run's generation so the window drops those of an older run. The user stops a run with Esc or a Stop
// (CancelFindInFiles): it ends before its next file and its done batch says so.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search/Search.h"

// One hit of a file: the 0-based line, the line's first 20000 UTF-16 units as UTF-8, and the match
// as UTF-8 byte offsets in the whole line (so they can lie past the end of `text`).
struct FindHit {
    int64_t line = 0;
    std::string text;
    int64_t start = 0;
    int64_t end = 0;
};

// The window's message that says batches wait for it (or carries one in lParam); the window's part of
// Find applies them.
constexpr UINT kMsgFindBatch = WM_APP + 2;

// A message from the worker to the window; the receiver owns it once taken.
struct FindBatch {
    enum Kind : int32_t { kHits = 0, kProgress = 1, kDone = 2 };
    int32_t kind = kHits;
    uint64_t generation = 0;
    std::wstring path;           // kHits: the file
    std::vector<FindHit> hits;   // kHits: the recorded hits, in text order (at most 5000)
    size_t shown = 0;            // kHits: the hits the window showed already (it shows them over turns)
    int64_t filesRead = 0;       // kProgress, kDone: files read so far, binary files included
    int64_t filesWithHits = 0;   // kDone
    int64_t hitCount = 0;        // kHits: the file's hits; kDone: the run's, recorded or not
    int64_t filesChanged = 0;    // kDone: files written with their replacements
    int64_t tooComplexCount = 0; // kDone: files skipped because the expression gave up on a line
    int64_t leftCount = 0;       // kDone: files left unwritten because of undecodable bytes
    int64_t lossyCount = 0;      // kDone: files left unwritten because their encoding cannot hold a replacement
    int64_t unwritableCount = 0; // kDone: files that could not be written (the target is as it was)
    int64_t temporaryLeftCount = 0;  // kDone: files whose new text stays in a temporary file beside them
    int64_t changedCount = 0;    // kDone: files left unwritten because another program changed them meanwhile
    int64_t tooLargeCount = 0;   // kDone: files above kMaxSearchedFile, not searched
    std::wstring error;          // kDone: the error that ended the run before any file
    std::wstring title;          // kDone: the run's title (empty in an error batch)
    std::wstring firstTooComplex, firstLeft, firstLossy, firstUnwritable, firstTemporaryLeft, firstTooLarge,
        firstChanged;
    std::wstring temporaryLeft;  // the temporary file of firstTemporaryLeft
    std::vector<std::wstring> changedPaths;  // kDone: the replaced files, in the order of writing
    bool cancelled = false;      // kDone: the run was stopped (by the user, or by a later run)
    bool replace = false;        // kDone: the run was a Replace in Files
};

// Everything one run needs, copied on the user-interface thread before the worker starts.
struct FindJob {
    std::vector<std::wstring> folders;
    std::vector<std::wstring> files;  // when not empty the folders are not walked
    std::vector<std::wstring> includePatterns;
    std::vector<std::wstring> excludeFilePatterns;
    std::vector<std::wstring> excludeFolderPatterns;
    SearchOptions options;
    bool includeSubfolders = false;
    bool includeHidden = false;
    bool replace = false;
    HWND frameWindow = nullptr;
    std::wstring title;
    uint64_t generation = 0;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // When set, the batches are handed to it on the worker, in order, instead of to the window.
    std::function<void(std::unique_ptr<FindBatch>)> take;

    bool Cancelled() const { return cancel->load(std::memory_order_relaxed); }
};

// Files above this size are not searched.
constexpr uint64_t kMaxSearchedFile = uint64_t{256} << 20;
// A progress batch goes out after every this many files read by the walk.
constexpr int64_t kProgressEvery = 250;
// How long a new run waits for the one it stops.
constexpr DWORD kStopWaitMs = 3000;

// The filter text of the Find in Files tab into the job's three pattern lists: tokens separated by
// ";", "," and spaces; "!name" excludes files, "!\name", "!name\" or "!\name\" excludes folders; "*" and
// "*.*" mean every file. The folders ".git", ".svn" and ".hg" are always excluded, after the user's.
void ParseFindFilter(const std::wstring& filter, FindJob& job);
// "  [Match case, Whole word, Extended]" or "  [Regex]" for the options that are on; empty for none.
std::wstring OptionsSuffix(const SearchOptions& options);
// Stamps the job's generation into the batch (taking it over) and hands it to the job's take, or puts
// it in the mailbox of the job's window, posting message 0x8002 there unless one is on its way; when the window cannot be posted to,
// its batches are destroyed. While many batches or hits wait for the window, the worker waits for room
// (or the run's stop) first.
void PostFindBatch(const FindJob& job, FindBatch* batch);
// The window's side: the next batch waiting for it, in the order they came (null: none).
std::unique_ptr<FindBatch> TakeFindBatch(HWND window);
// The window's side: a batch it took and showed part of goes back to the front, for its next turn.
void ReturnFindBatch(HWND window, std::unique_ptr<FindBatch> batch);
// The window's side, after taking batches at message 0x8002: the next message is posted when more
// waits, from a timer when input waits (so that the user's keys are taken first), else when the worker
// has more.
void FindBatchesTaken(HWND window);
// The whole run on the calling thread: prepares the search, walks the folders or takes the files,
// and posts the hits, progress and done batches. The worker thread's body; tests call it directly.
void RunFindJob(const FindJob& job);
// The generation of the latest run (0 before the first).
uint64_t FindGeneration();
// Closes the handle of the finished run's thread.
void ForgetFindThread();
// Stops the running search, if any, waiting for it up to kStopWaitMs.
void StopFindInFiles();
// Whether a search started by StartFindInFiles is going on and was not asked to stop.
bool FindInFilesRunning();
// The window is closing: the search running for it, if any, is stopped and waited for, the window
// answering other threads and programs meanwhile, so that no file is written after the window went.
// Its batches stay in the window's mailbox.
void StopFindInFilesFor(HWND window);
// A copy of the done batch waiting in the window's mailbox (not yet shown), or null.
std::unique_ptr<FindBatch> WaitingFindDone(HWND window);
// Asks the running search to stop, without waiting: it stops before the next file (within a line of
// the file it is searching, which it then leaves out, unwritten). Its done batch, which the window
// shows, says that it was stopped and which files it changed. Esc in the run's window or its Find
// dialog, the Stop link of the Find Results panel and the Stop button of the Find dialog come here.
void CancelFindInFiles();
// Esc pressed in the running search's window, its panels or its Find dialog: the search stops, and the
// key is taken (true). Any other message, or no search running: false.
bool CancelFindInFilesOnEsc(const MSG& message);

// Test seam: replaces CreateThread for the worker (null restores it).
using FindThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE routine, void* argument);
void SetFindThreadStarterForTests(FindThreadStarter starter);
