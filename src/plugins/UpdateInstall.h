// Downloading and installing a new version: the update folder, the checked download of the setup, the
// start of the setup with its named event, the progress dialog that runs such work on a thread, and the
// whole installation. UpdateBusy keeps the update operations from overlapping.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Http.h"
#include "plugins/Update.h"

class WindowHost;

namespace update {

// Set while an update dialog, a manual check or an installation is under way (user-interface thread).
extern bool UpdateBusy;

// The text in double quotes.
std::wstring Quote(std::wstring_view text);

// "Orvane update" in the user's temporary folder.
std::wstring UpdateFolder();
// Empties the update folder wholly: files, and sub-folders with everything in them; a link inside is
// removed itself, never followed. Failures are ignored.
void CleanUpdateFolder();
// Makes the update folder a real, empty folder: a link, junction or file at its place is removed (its
// target left alone) and the folder made anew, then emptied. False when no real folder stands there.
bool PrepareUpdateFolder();

// A download goes to disk in writes of this size and is read back in reads of this size.
constexpr DWORD kDownloadWriteBlock = 1u << 20;
constexpr DWORD kDownloadReadBlock = 1u << 20;
// While a download comes, a thread of its own has the system write it out each time this much more has
// been written, so that the flush before the read-back finds little left to do.
constexpr int64_t kDownloadFlushStep = 16 * 1048576;

// Called with the bytes written so far; false stops the download.
using DownloadProgress = std::function<bool(int64_t written)>;

// Downloads the package to the path, hashing while it writes, then reads the file back and hashes it
// again. On success `out` is a handle of the file open for reading that no one may write or delete while
// it is open; the caller closes it. On failure nothing is left on disk, and `error` is empty when the
// download was stopped (by the progress callback or the cancel token).
bool Download(const Package& package, const std::wstring& path, const http::Cancel* cancel,
              const DownloadProgress& progress, HANDLE& out, std::wstring& error);

// The named event the setup signals when it starts updating: "Local\Orvane-update-<process id>".
std::wstring SetupEventName(DWORD processId);
// The setup's command line.
std::wstring SetupCommandLine(const std::wstring& setupPath, const InstallInfo& info, DWORD processId,
                              const std::wstring& logPath);
// Starts the setup and waits, 100 ms at a time while keepWaiting agrees, for its event or its end. True
// when it signalled; otherwise the setup has ended (ended with code 1 when waiting stopped) and `error`
// says why (empty when waiting was stopped).
bool RunSetup(const std::wstring& setupPath, const InstallInfo& info, DWORD processId, const std::wstring& logPath,
              const std::function<bool()>& keepWaiting, std::wstring& error);

// What a progress dialog and its worker thread share.
struct UpdateProgress {
    std::atomic<int64_t> done{0};
    int64_t total = 0;  // 0 or less: no size, the bar only moves
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    http::Cancel cancel;
    std::wstring instruction;
    std::wstring content;
    int64_t lastMib = -1;
};

// Runs the work on a new thread while a modal progress dialog is shown; returns once the thread has ended.
// False, with the system's reason in `error`, when no thread could be started (the work did not run).
bool RunWithProgress(HWND owner, UpdateProgress& progress, const std::function<void()>& work, std::wstring& error);

// Disables every other enabled window, in window-list order, and returns them; ReenableWindows enables
// those that still exist.
std::vector<HWND> DisableOtherWindows(WindowHost* keep);
void ReenableWindows(const std::vector<HWND>& windows);

// The whole installation of the manifest's version, started from the window.
void Install(WindowHost* window, const Manifest& manifest);

// ---- Test seams ----

// Stands in for the progress dialog while the work runs: it returns once progress.finished is set,
// after setting cancelled and aborting the cancel token when it plays Cancel.
using ProgressPlayer = std::function<void(HWND owner, UpdateProgress& progress)>;
void SetProgressPlayerForTests(ProgressPlayer player);
// Writes of the download go through this while set (a test makes one fail).
using FileWriter = std::function<bool(HANDLE file, const char* data, DWORD size)>;
void SetFileWriterForTests(FileWriter writer);
// Flushes of the download go through this while set, each with the bytes written when it was asked for;
// those while the download comes are called on a thread of their own.
using FileFlusher = std::function<void(HANDLE file, int64_t written)>;
void SetFileFlusherForTests(FileFlusher flusher);
// The folder the update folder is made in, in place of the user's temporary folder (empty: that one).
void SetTempFolderForTests(std::wstring folder);
// Closes the handle of the setup started last, which the program keeps open until it ends.
void ReleaseSetupForTests();

}  // namespace update
