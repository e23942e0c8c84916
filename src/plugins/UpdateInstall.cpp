/*
 * Downloads a setup program, checks it against the manifest's size and SHA-256, starts it and
 * waits until it signals or ends. Install drives the whole path: it prepares the folder,
 * downloads, gets every window's agreement to close, notes the attempt in the settings and runs
 * the setup. Both long steps go through RunWithProgress, which does the work on a worker thread
 * while the dialog runs on the calling one; the two talk through an UpdateProgress. The open
 * handle of the checked file passes from Download to Install and, on success, to g_keptSetup, so
 * the file can't be changed between the check and the run.
 */
#include "plugins/UpdateInstall.h"

#include <commctrl.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/Process.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "plugins/Manifest.h"
#include "plugins/PluginPackage.h"
#include "plugins/Plugins.h"
#include "plugins/Workers.h"
#include "remote/Remote.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace update {

// Set while a check, an update dialog or an install is under way. The functions that begin one of
// these return at once when it is set, since a modal dialog's message loop could otherwise let a
// second one in.
bool UpdateBusy = false;

namespace {

// The bar's range is passed as two 16-bit halves, so byte counts wouldn't fit and the position is
// scaled to this many steps.
constexpr int kBarSteps = 1000;
constexpr int64_t kMiB = 1048576;

ProgressPlayer g_player;
FileWriter g_writer;
FileFlusher g_flusher;
std::wstring g_tempFolder;
// The setup started last: open until the program ends, so that nothing replaces it while it runs.
HANDLE g_keptSetup = INVALID_HANDLE_VALUE;

std::wstring NotTheFile() {
    return Tr(L"The download isn't the file Orvane's website announced, so it wasn't used. Try again later.");
}

std::wstring CantSave(const std::wstring& path) {
    return plugins::FillMessage(Tr(L"The download can't be saved in {0}."), path);
}

std::wstring CantStart() { return Tr(L"Orvane's setup can't be started."); }

// A short write counts as a failure, so true means that all the bytes were accepted.
bool WriteAll(HANDLE file, const char* data, DWORD size) {
    if (g_writer) return g_writer(file, data, size);
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

void Flush(HANDLE file, int64_t written) {
    if (g_flusher) g_flusher(file, written);
    else FlushFileBuffers(file);
}

// Has the system write a download out while it comes, on a thread of its own, so that neither the
// writes nor the reading of the body wait for the disk: each time kDownloadFlushStep more bytes have
// been written, one flush of the file (a flush asked for while one runs follows it). Without a thread
// it does nothing, and the flush before the read-back does it all.
class BackgroundFlush {
public:
    // If no thread can be started, thread_ stays unjoinable, which is what Written and End test
    // for. The handle is borrowed: it must stay open until End has returned.
    explicit BackgroundFlush(HANDLE file) : file_(file) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    ~BackgroundFlush() { End(); }
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // The file holds this many bytes written.
    void Written(int64_t written) {
        // Measured from the last request, not from the last finished flush. With a step of 10,
        // totals of 4, 9, 12, 21 and 22 ask for a flush at 12 and at 22, as 21 is only 9 past 12.
        if (written - asked_ < kDownloadFlushStep || !thread_.joinable()) return;
        asked_ = written;
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = written;
        wake_.notify_one();
    }
    // Waits for a flush under way; no other starts. Before the file is closed.
    void End() {
        // May be called twice: after the join the thread is no longer joinable. Download calls it
        // before it closes the file, and the destructor covers a way out by exception.
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
            wake_.notify_one();
        }
        thread_.join();
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The condition also holds for a request that came during a flush, when nobody was
            // waiting for the notification. Several such requests merge: if wanted_ goes from 12
            // to 22 and 33 meanwhile, one more flush with 33 covers both.
            wake_.wait(lock, [&] { return ending_ || wanted_ > done_; });
            // Tested before the flush, so a request still open at the end is dropped. Download
            // flushes the whole file itself after End.
            if (ending_) return;
            const int64_t written = wanted_;
            // Released during the flush, or Written would wait for the disk on the lock.
            lock.unlock();
            Flush(file_, written);
            lock.lock();
            done_ = written;
        }
    }

    HANDLE file_;
    int64_t asked_ = 0;  // the writing thread's own
    std::mutex mutex_;
    std::condition_variable wake_;
    int64_t wanted_ = 0, done_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

// Marks the open file for deletion and closes it; the name is deleted too should the mark not take.
void DiscardFile(HANDLE file, const std::wstring& path) {
    // Marking needs a handle opened with DELETE access, as Download's is.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
    CloseHandle(file);
    DeleteFileW(path.c_str());
}

// Whether the entry is a link of some kind: removed as it is, never followed.
bool IsLinkEntry(const std::wstring& path, DWORD attributes) { return plugins::IsLink(path, attributes); }

// Deletes what is in the folder but leaves the folder itself. Failures are passed over: a file in
// use stays, and so do the folders above it, because RemoveDirectoryW takes only empty ones. The
// caller checks first that the folder itself isn't a link.
void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(JoinPath(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = JoinPath(folder, name);
        const DWORD attributes = found.dwFileAttributes;
        // Comes before the recursion, which would otherwise empty the folder a junction points at.
        if (IsLinkEntry(path, attributes)) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path.c_str());
            else DeleteFileW(path.c_str());
            continue;
        }
        // DeleteFileW refuses read-only files.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// False as well for a path that doesn't exist or can't be read.
bool IsRealFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !IsLinkEntry(path, attributes);
}

// ---- The progress dialog ----

std::wstring CountText(const UpdateProgress& progress) {
    const std::wstring count =
        Format(L"{0} of {1}", FormatSize(static_cast<uint64_t>(progress.done.load())), FormatSize(progress.total));
    return progress.content.empty() ? count : progress.content + L"\n\n" + count;
}

// What the dialog's callback works on. It lives on ShowProgressDialog's stack, which is enough
// because the dialog is modal.
struct Shown {
    UpdateProgress* progress = nullptr;
    std::wstring content;
};

// Runs on the dialog's thread and learns of the work only by polling: each timer tick reads the
// atomics the worker sets. The worker never touches the dialog.
HRESULT CALLBACK ProgressDialogProc(HWND dialog, UINT note, WPARAM wParam, LPARAM, LONG_PTR data) {
    Shown& shown = *reinterpret_cast<Shown*>(data);
    UpdateProgress& progress = *shown.progress;
    switch (note) {
        case TDN_CREATED:
            if (progress.total <= 0) SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, TRUE, 0);
            else SendMessageW(dialog, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(0, kBarSteps));
            return S_OK;
        case TDN_BUTTON_CLICKED:
            // Cancel stops the work and waits, greyed, for it to return; the dialog closes after that.
            if (progress.finished.load() || wParam != IDCANCEL) return S_OK;
            // Both are needed: the flag is polled by work that waits or reports progress, while
            // Abort is for a network call in progress.
            progress.cancelled = true;
            progress.cancel.Abort();
            SendMessageW(dialog, TDM_ENABLE_BUTTON, IDCANCEL, FALSE);
            // S_FALSE keeps the dialog open until the worker has finished.
            return S_FALSE;
        case TDN_TIMER: {
            if (progress.finished.load()) {
                // The simulated click comes back as TDN_BUTTON_CLICKED; with finished set by then,
                // that case returns S_OK, which lets the dialog close.
                SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
                return S_OK;
            }
            if (progress.total <= 0) return S_OK;
            const int64_t done = std::min(progress.done.load(), progress.total);
            // Multiplied before dividing, as done / total alone would be 0 until the end: 30 MiB
            // of 120 MiB gives 30 * 1000 / 120 = 250 steps.
            SendMessageW(dialog, TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(done * kBarSteps / progress.total), 0);
            // The timer ticks several times a second; the text is set anew only when the count of
            // whole MiB has changed.
            if (done / kMiB != progress.lastMib) {
                progress.lastMib = done / kMiB;
                shown.content = CountText(progress);
                SendMessageW(dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT, reinterpret_cast<LPARAM>(shown.content.c_str()));
            }
            return S_OK;
        }
        default: return S_OK;
    }
}

void ShowProgressDialog(HWND owner, UpdateProgress& progress) {
    Shown shown;
    shown.progress = &progress;
    // The content line exists from the start when counts are shown: a line added later would not appear.
    shown.content = progress.total > 0 ? CountText(progress) : progress.content;
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_SHOW_PROGRESS_BAR | TDF_CALLBACK_TIMER | TDF_ALLOW_DIALOG_CANCELLATION |
                     (progress.total <= 0 ? TDF_SHOW_MARQUEE_PROGRESS_BAR : 0) |
                     (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = progress.instruction.c_str();
    config.pszContent = shown.content.empty() ? nullptr : shown.content.c_str();
    config.pfCallback = ProgressDialogProc;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    if (FAILED(dialogs::ShowTaskDialog(config))) {
        // Without a dialog nobody could cancel, so the work is stopped and the join in
        // RunWithProgress doesn't wait for a whole download.
        progress.cancelled = true;
        progress.cancel.Abort();
    }
}

// An exception that left a thread's function would end the program, so all are caught here.
void ProgressWorkerMain(UpdateProgress* progress, const std::function<void()>* work) {
    try {
        (*work)();
    } catch (...) {
        // Work that could not complete (out of memory, say) ends like cancelled work.
        progress->cancelled = true;
    }
    // Set last and on both ways out: the dialog closes only once it sees this.
    progress->finished = true;
}

std::wstring VersionFileName(const std::wstring& version, const wchar_t* suffix) {
    return L"Orvane-" + version + suffix;
}

// Resets the variable, so a second call on the same one does nothing.
void CloseKept(HANDLE& file) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
}

HWND OwnerOf(WindowHost* window) { return host::Alive(window) ? window->Window() : nullptr; }

}  // namespace

std::wstring Quote(std::wstring_view text) { return L"\"" + std::wstring(text) + L"\""; }

std::wstring UpdateFolder() {
    if (!g_tempFolder.empty()) return JoinPath(g_tempFolder, L"Orvane update");
    wchar_t buffer[261] = {};
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so the
    // buffer is used only for lengths from 1 to 260.
    const DWORD length = GetTempPathW(261, buffer);
    return JoinPath(length > 0 && length < 261 ? std::wstring(buffer, length) : std::wstring(), L"Orvane update");
}

// Does nothing if the folder is missing or a link stands in its place.
void CleanUpdateFolder() {
    const std::wstring folder = UpdateFolder();
    if (IsRealFolder(folder)) EmptyFolder(folder);
}

bool PrepareUpdateFolder() {
    const std::wstring folder = UpdateFolder();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !IsRealFolder(folder)) {
        // A link, a junction or a file where the folder should be: removed itself, not what it points at.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveDirectoryW(folder.c_str());
        } else {
            SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(folder.c_str());
        }
    }
    EnsureFolder(folder);
    // Tested again because the removal above may have failed: a link still standing there would
    // have EmptyFolder delete files somewhere else.
    if (!IsRealFolder(folder)) return false;
    EmptyFolder(folder);
    return true;
}

// On success out is an open handle the caller must close; on failure it is INVALID_HANDLE_VALUE. A
// false with an empty error means the download was cancelled, and Install then shows no message.
// The bytes are hashed twice, once as they arrive and once as read back from the file.
bool Download(const Package& package, const std::wstring& path, const http::Cancel* cancel,
              const DownloadProgress& progress, HANDLE& out, std::wstring& error) {
    out = INVALID_HANDLE_VALUE;
    error.clear();
    // DELETE access is for DiscardFile. Sharing only reads keeps others from writing to the file
    // while it comes in.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = CantSave(path);
        return false;
    }
    HashHolder hash;
    StartSha256(hash);
    // written counts the bytes received and hashed, onDisk those handed to the file; they differ
    // by what is still gathered.
    int64_t written = 0, onDisk = 0;
    bool tooBig = false, writeFailed = false, stoppedByCaller = false;
    BackgroundFlush flusher(file);
    const auto write = [&](std::string_view bytes) {
        if (!WriteAll(file, bytes.data(), static_cast<DWORD>(bytes.size()))) return false;
        onDisk += static_cast<int64_t>(bytes.size());
        flusher.Written(onDisk);
        return true;
    };
    // The pieces the client delivers are small: they go to disk gathered into large writes.
    std::string gathered;
    gathered.reserve(kDownloadWriteBlock);
    const auto writeGathered = [&] {
        if (!gathered.empty() && !write(gathered)) writeFailed = true;
        gathered.clear();
        return !writeFailed;
    };
    http::Request request;
    request.url = package.url;
    request.method = L"GET";
    request.bulkReads = true;
    const http::Response response = http::Send(request, cancel, [&](std::string_view piece) {
        // Compared with what is left, so the sum can't overflow, and the download stops before the
        // excess is written. With a size of 1000 and 900 received, a piece of 100 passes and one
        // of 101 is refused.
        if (static_cast<int64_t>(piece.size()) > package.size - written) {
            tooBig = true;
            return false;
        }
        // A large piece may skip the buffer only when the buffer is empty; otherwise it would land
        // in the file ahead of bytes that came before it.
        if (gathered.empty() && piece.size() >= kDownloadWriteBlock) {
            if (!write(piece)) {
                writeFailed = true;
                return false;
            }
        } else {
            gathered.append(piece);
            if (gathered.size() >= kDownloadWriteBlock && !writeGathered()) return false;
        }
        AddToHash(hash, piece);
        written += static_cast<int64_t>(piece.size());
        if (progress && !progress(written)) {
            stoppedByCaller = true;
            return false;
        }
        return true;
    });
    const std::string sha = FinishSha256(hash);
    // The last writes, once the whole file has come.
    if (!stoppedByCaller && !tooBig && !writeFailed && !response.stopped && response.status == 200 &&
        response.error.empty())
        writeGathered();
    flusher.End();

    std::wstring failure;
    bool failed = true;
    // The order of these cases picks the message. A stop by the caller leaves failure empty, as
    // does a stopped response when no write failed and the size wasn't exceeded. Size and hash are
    // compared only for a status of 200 without an error.
    if (stoppedByCaller) {
    } else if (response.stopped && !tooBig) {
        if (writeFailed) failure = CantSave(path);
    } else if (writeFailed) {
        failure = CantSave(path);
    } else if (tooBig) {
        failure = NotTheFile();
    } else if (response.status == 0) {
        failure = response.error;
    } else if (response.status != 200) {
        failure = plugins::FillMessage(Tr(L"Orvane's website answered with HTTP status {0}."),
                                       std::to_wstring(response.status));
    } else if (!response.error.empty()) {
        failure = response.error;
    } else if (written != package.size || sha.empty() || sha != package.sha256) {
        failure = NotTheFile();
    } else {
        failed = false;
    }
    if (failed) {
        DiscardFile(file, path);
        error = failure;
        return false;
    }

    // What is on disk now is what runs: read it back under a handle that lets no one write or delete it.
    Flush(file, onDisk);
    CloseHandle(file);
    // The writable handle is closed first because it would make this open fail: sharing only reads
    // is refused while another handle has write access. The file is unguarded for the moment
    // between the two, which is why it is hashed again.
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(path.c_str());
        error = NotTheFile();
        return false;
    }
    HashHolder again;
    StartSha256(again);
    std::unique_ptr<char[]> block(new char[kDownloadReadBlock]);
    int64_t total = 0;
    DWORD got = 0;
    // A read error ends the loop just like the end of the file; the comparison of total with the
    // size then catches it.
    while (ReadFile(file, block.get(), kDownloadReadBlock, &got, nullptr) && got > 0) {
        AddToHash(again, std::string_view(block.get(), got));
        total += got;
    }
    const std::string reread = FinishSha256(again);
    if (total != package.size || reread.empty() || reread != package.sha256) {
        // Closed before the deletion, because this handle doesn't share deletion and DeleteFileW
        // would fail.
        CloseHandle(file);
        DeleteFileW(path.c_str());
        error = NotTheFile();
        return false;
    }
    out = file;
    return true;
}

// Process 4312 gets Local\Orvane-update-4312. "Local" limits the name to the user's session, and
// the id keeps two running copies apart.
std::wstring SetupEventName(DWORD processId) { return L"Local\\Orvane-update-" + std::to_wstring(processId); }

std::wstring SetupCommandLine(const std::wstring& setupPath, const InstallInfo& info, DWORD processId,
                              const std::wstring& logPath) {
    // The setup gets the process id in /UPDATE, from which the event's name can be built. The
    // paths need their quotes: the update folder's own name contains a space.
    return Quote(setupPath) + L" /SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS " +
           (info.allUsers ? L"/ALLUSERS" : L"/CURRENTUSER") + L" /UPDATE=" + std::to_wstring(processId) +
           L" /LOG=" + Quote(logPath);
}

// True once the event is signalled. False with an error means the setup couldn't be started or
// ended first; false with an empty error means the waiting was stopped.
bool RunSetup(const std::wstring& setupPath, const InstallInfo& info, DWORD processId, const std::wstring& logPath,
              const std::function<bool()>& keepWaiting, std::wstring& error) {
    error.clear();
    // Created before the process starts, so the event is there however early the setup looks for
    // it. It is manual-reset and starts unsignalled.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, SetupEventName(processId).c_str());
    if (!event) {
        error = CantStart();
        return false;
    }
    std::wstring commandLine = SetupCommandLine(setupPath, info, processId, logPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!proc::CreateChildProcess(setupPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process)) {
        CloseHandle(event);
        error = CantStart();
        return false;
    }
    CloseHandle(process.hThread);
    // The event comes first on purpose: when both are signalled, the lower index is reported, so a
    // setup that signals and ends at once still counts as started.
    const HANDLE waitFor[2] = {event, process.hProcess};
    bool signalled = false;
    for (;;) {
        // The 100 ms limit is how often keepWaiting gets asked, and so how soon a cancel takes
        // effect.
        const DWORD result = WaitForMultipleObjects(2, waitFor, FALSE, 100);
        if (result == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            const wchar_t* text =
                info.allUsers ? L"Orvane is installed for everyone on this computer, so updating it needs an "
                                L"administrator's permission, which wasn't given. (The setup ended with {0}; its log "
                                L"is {1}.)"
                              : L"Orvane's setup stopped before it started updating. (It ended with {0}; its log is {1}.)";
            error = plugins::FillMessage(Tr(text), std::to_wstring(code), logPath);
            break;
        }
        if (result == WAIT_TIMEOUT && (!keepWaiting || keepWaiting())) continue;
        // Waiting was stopped (or failed): the setup is ended before it changes anything.
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone, so its end is awaited, for 5
        // seconds at most.
        WaitForSingleObject(process.hProcess, 5000);
        break;
    }
    CloseHandle(process.hProcess);
    CloseHandle(event);
    return signalled;
}

// True says only that the work ran and is over, not that it succeeded; false means that no thread
// could be started and the work never ran. The work may use the caller's locals by reference,
// because the thread is joined before the return.
bool RunWithProgress(HWND owner, UpdateProgress& progress, const std::function<void()>& work, std::wstring& error) {
    error.clear();
    // Reset before the thread starts: done later, it could wipe out the worker's own setting and
    // the dialog would never close.
    progress.finished = false;
    std::thread worker;
    try {
        worker = std::thread(ProgressWorkerMain, &progress, &work);
    } catch (const std::system_error& failure) {
        error = ErrorText(static_cast<DWORD>(failure.code().value()));
        if (error.empty()) error = ToWide(failure.what());
        return false;
    }
    if (g_player) g_player(owner, progress);
    else ShowProgressDialog(owner, progress);
    worker.join();
    return true;
}

// Returns only the windows it disabled itself. One already disabled, say by its own dialog, is
// left out, so ReenableWindows won't enable it too early.
std::vector<HWND> DisableOtherWindows(WindowHost* keep) {
    std::vector<HWND> disabled;
    for (WindowHost* window : host::Windows()) {
        HWND hwnd = window->Window();
        if (window == keep || !hwnd || !IsWindowEnabled(hwnd)) continue;
        EnableWindow(hwnd, FALSE);
        disabled.push_back(hwnd);
    }
    return disabled;
}

void ReenableWindows(const std::vector<HWND>& windows) {
    for (HWND window : windows)
        if (IsWindow(window)) EnableWindow(window, TRUE);
}

// Owns the setup's handle until the setup has signalled. Every way out before that closes it, and
// the refusals between the download and the start delete the file as well.
void Install(WindowHost* window, const Manifest& manifest) {
    if (UpdateBusy) return;
    UpdateBusy = true;
    // Clears the flag on each return below.
    struct Clear {
        ~Clear() { UpdateBusy = false; }
    } clear;

    InstallInfo info;
    if (InstallKind(&info) != kBySetup) return;
    const std::wstring& version = manifest.version;
    const std::wstring folder = UpdateFolder();
    const std::wstring setupPath = JoinPath(folder, VersionFileName(version, L"-setup.exe"));
    const std::wstring logPath = JoinPath(folder, VersionFileName(version, L"-setup.log"));
    const std::wstring notDownloaded = Format(L"Orvane {0} couldn't be downloaded", version);
    const std::wstring notInstalled = Format(L"Orvane {0} couldn't be installed", version);
    // Any program of the user may prepare a folder in the temporary folder: only a real folder of our
    // own making, emptied first, holds the setup.
    if (!PrepareUpdateFolder()) {
        dialogs::ShowError(OwnerOf(window), notDownloaded, CantSave(setupPath));
        return;
    }

    // Downloading.
    HANDLE setup = INVALID_HANDLE_VALUE;
    std::wstring error;
    {
        UpdateProgress progress;
        progress.instruction = Format(L"Downloading Orvane {0}", version);
        progress.total = manifest.setup.size;
        bool ok = false;
        std::wstring threadError;
        const bool ran = RunWithProgress(OwnerOf(window), progress, [&] {
            ok = Download(manifest.setup, setupPath, &progress.cancel, [&progress](int64_t written) {
                progress.done = written;
                // False makes Download stop, so a cancel takes effect with the next piece that
                // arrives.
                return !progress.cancelled.load();
            }, setup, error);
        }, threadError);
        if (!ran) error = threadError;
        if (!ran || !ok) {
            CloseKept(setup);
            if (!error.empty()) dialogs::ShowError(OwnerOf(window), notDownloaded, error);
            return;
        }
    }
    auto dropSetup = [&] {
        CloseKept(setup);
        DeleteFileW(setupPath.c_str());
    };

    // Another window waiting for an answer would be closed under its dialog.
    for (WindowHost* other : host::Windows())
        if (other->Window() && !IsWindowEnabled(other->Window())) {
            dropSetup();
            dialogs::ShowError(OwnerOf(window), notInstalled,
                               Tr(L"Another Orvane window is waiting for an answer. Answer it first."));
            return;
        }

    // Saves to servers still running end first: a window closed under one would lose what it sends.
    for (WindowHost* each : host::Windows())
        if (host::Alive(each) && !ext::RemoteMayClose(each, nullptr)) {
            dropSetup();
            return;
        }

    // Every window must agree to close; each is asked once.
    if (!host::AgreeToCloseAll()) {
        dropSetup();
        return;
    }

    // Saved before the setup starts, as this process may be closed before it could save again.
    // ReportInstall reads both at the next start; an attempt that fails here removes them below.
    SettingsFile.SetString(L"Update", L"Installing", version);
    SettingsFile.SetString(L"Update", L"Log", logPath);
    SaveSettings();

    // The windows have agreed to close, so no new work may begin in them while the setup starts.
    // The progress dialog disables its owner itself.
    const std::vector<HWND> disabled = DisableOtherWindows(host::Alive(window) ? window : nullptr);
    bool signalled = false;
    {
        UpdateProgress progress;
        progress.instruction = Tr(L"Starting Orvane's setup");
        progress.content = Format(L"Orvane closes now, and opens again when Orvane {0} is installed.", version);
        // No total, so the bar runs as a marquee without counts.
        progress.total = 0;
        std::wstring threadError;
        const bool ran = RunWithProgress(OwnerOf(window), progress, [&] {
            signalled = RunSetup(setupPath, info, GetCurrentProcessId(), logPath,
                                 [&progress] { return !progress.cancelled.load(); }, error);
        }, threadError);
        if (!ran) error = threadError;
    }
    ReenableWindows(disabled);

    // The signal outranks a cancel pressed at the same moment: once it has come, the program goes
    // on to close.
    if (signalled) {
        CloseKept(g_keptSetup);
        // The handle moves here without being closed, so the file stays protected after this
        // function returns.
        g_keptSetup = setup;
        if (UpdateWorkerWindow) PostMessageW(UpdateWorkerWindow, WM_APP + 3, 0, 0);
        return;
    }
    // Takes back the agreement to close from AgreeToCloseAll, since the program goes on running.
    TheApp.CancelClose();
    SettingsFile.RemoveKey(L"Update", L"Installing");
    SettingsFile.RemoveKey(L"Update", L"Log");
    SaveSettings();
    // The setup file and its log stay in the folder, because the message below may point to the
    // log; the next install empties the folder.
    CloseKept(setup);
    if (!error.empty()) dialogs::ShowError(OwnerOf(window), notInstalled, error);
}

// An empty argument to any of these setters brings the real behaviour back.
void SetProgressPlayerForTests(ProgressPlayer player) { g_player = std::move(player); }
void SetFileWriterForTests(FileWriter writer) { g_writer = std::move(writer); }
void SetFileFlusherForTests(FileFlusher flusher) { g_flusher = std::move(flusher); }
void SetTempFolderForTests(std::wstring folder) { g_tempFolder = std::move(folder); }
void ReleaseSetupForTests() { CloseKept(g_keptSetup); }

}  // namespace update
