#include "search/FindInFiles.h"

#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "base/AnswerOutside.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "search/FileSearch.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "shell/Host.h"
#include "panels/FindResults.h"

namespace {

constexpr SIZE_T kWorkerStack = SIZE_T{16} << 20;

// Touched only on the user-interface thread.
HANDLE g_thread = nullptr;
std::shared_ptr<std::atomic<bool>> g_cancel;
HWND g_window = nullptr;  // the window of the running search
uint64_t g_generation = 0;
FindThreadStarter g_starter = nullptr;

// The batches on their way to each window, and whether the window's message about them is on its way
// (it is posted only when none is, and the window takes all that came).
struct Mailbox {
    std::deque<std::unique_ptr<FindBatch>> batches;
    size_t hits = 0;  // the hits of the batches, those already shown left out
    bool rung = false;
};
// Batches, and hits, a run may have waiting for its window before it waits for the window to take
// them: what a stop leaves to show is shown within a moment.
constexpr size_t kMostWaitingBatches = 256;
constexpr size_t kMostWaitingHits = 20000;

size_t HitsLeft(const FindBatch& batch) { return batch.hits.size() - std::min(batch.shown, batch.hits.size()); }

std::mutex g_mailLock;
std::condition_variable g_mailRoom;
std::map<HWND, Mailbox> g_mail;
std::map<UINT_PTR, HWND> g_ringTimers;  // the user-interface thread's timers that post a window's message

// A window that no longer takes messages: its batches go with it.
void ForgetMail(HWND window) {
    std::lock_guard<std::mutex> lock(g_mailLock);
    g_mail.erase(window);
    g_mailRoom.notify_all();
}

void CALLBACK RingAfterInput(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const auto ring = g_ringTimers.find(timer);
    if (ring == g_ringTimers.end()) return;
    const HWND window = ring->second;
    g_ringTimers.erase(ring);
    if (!PostMessageW(window, kMsgFindBatch, 0, 0)) ForgetMail(window);
}

// The worker's regular-expression searches stop inside a long line once the run is cancelled.
bool RunCancelled(void* job) { return static_cast<const FindJob*>(job)->Cancelled(); }

bool MatchesAny(const std::vector<std::wstring>& patterns, std::wstring_view name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::wstring& pattern) { return WildcardMatch(pattern, name); });
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

void PostProgress(const FindJob& job, int64_t filesRead) {
    auto* batch = new FindBatch;
    batch->kind = FindBatch::kProgress;
    batch->filesRead = filesRead;
    PostFindBatch(job, batch);
}

// The walk: each folder's files first, then its subfolders in logical order, depth first.
void WalkFolders(FileSearchRun& run) {
    const FindJob& job = *run.job;
    std::vector<std::wstring> stack(job.folders.rbegin(), job.folders.rend());
    std::vector<std::wstring> subfolders;
    while (!stack.empty() && !job.Cancelled()) {
        const std::wstring folder = std::move(stack.back());
        stack.pop_back();
        WIN32_FIND_DATAW entry;
        HANDLE listing = FindFirstFileExW(JoinPath(folder, L"*").c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (listing == INVALID_HANDLE_VALUE) continue;
        subfolders.clear();
        do {
            if (job.Cancelled()) break;
            if (IsDotEntry(entry.cFileName)) continue;
            if (!job.includeHidden && (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
                continue;
            const std::wstring_view name = entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (job.includeSubfolders && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    !MatchesAny(job.excludeFolderPatterns, name))
                    subfolders.push_back(JoinPath(folder, name));
                continue;
            }
            if (MatchesAny(job.excludeFilePatterns, name)) continue;
            if (!job.includePatterns.empty() && !MatchesAny(job.includePatterns, name)) continue;
            const uint64_t size = (uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
            SearchOneFile(run, JoinPath(folder, name), size);
            if (run.totals.filesRead % kProgressEvery == 0) PostProgress(job, run.totals.filesRead);
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
        std::sort(subfolders.begin(), subfolders.end(), [](const std::wstring& a, const std::wstring& b) {
            return StrCmpLogicalW(FileName(a).c_str(), FileName(b).c_str()) < 0;
        });
        stack.insert(stack.end(), std::make_move_iterator(subfolders.rbegin()),
                     std::make_move_iterator(subfolders.rend()));
    }
}

void SearchListedFiles(FileSearchRun& run) {
    const FindJob& job = *run.job;
    for (const std::wstring& path : job.files) {
        if (job.Cancelled()) break;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        SearchOneFile(run, path, (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
    }
}

DWORD WINAPI FindInFilesThread(void* argument) {
    std::unique_ptr<FindJob> job(static_cast<FindJob*>(argument));
    RunFindJob(*job);
    return 0;
}

}  // namespace

void ParseFindFilter(const std::wstring& filter, FindJob& job) {
    for (const std::wstring& part : Split(ReplaceAll(filter, L",", L";"), L';', true)) {
        for (const std::wstring& token : Split(Trim(part), L' ', true)) {
            if (token[0] == L'!') {
                std::wstring rest = token.substr(1);
                if (!rest.empty() && (rest.front() == L'\\' || rest.back() == L'\\')) {
                    rest.erase(std::remove(rest.begin(), rest.end(), L'\\'), rest.end());
                    job.excludeFolderPatterns.push_back(rest);
                } else {
                    job.excludeFilePatterns.push_back(rest);
                }
            } else if (token != L"*" && token != L"*.*") {
                job.includePatterns.push_back(token);
            }
        }
    }
    for (const wchar_t* folder : {L".git", L".svn", L".hg"}) job.excludeFolderPatterns.push_back(folder);
}

std::wstring OptionsSuffix(const SearchOptions& options) {
    std::vector<std::wstring> names;
    if (options.matchCase) names.push_back(Tr(L"Match case"));
    if (options.wholeWord) names.push_back(Tr(L"Whole word"));
    if (options.mode == SearchMode::Extended) names.push_back(Tr(L"Extended"));
    if (options.mode == SearchMode::RegularExpression) names.push_back(Tr(L"Regex"));
    if (names.empty()) return {};
    return L"  [" + Join(names, L", ") + L"]";
}

void PostFindBatch(const FindJob& job, FindBatch* raw) {
    std::unique_ptr<FindBatch> batch(raw);
    batch->generation = job.generation;
    if (job.take) {
        job.take(std::move(batch));
        return;
    }
    const HWND window = job.frameWindow;
    bool ring = false;
    {
        std::unique_lock<std::mutex> lock(g_mailLock);
        // A window that takes the batches slower than they come holds the run back: what waits for it
        // stays bounded, and a stop leaves little behind it to show.
        auto full = [&] {
            const Mailbox& box = g_mail[window];
            return box.batches.size() >= kMostWaitingBatches || box.hits >= kMostWaitingHits;
        };
        while (batch->kind != FindBatch::kDone && !job.Cancelled() && full())
            g_mailRoom.wait_for(lock, std::chrono::milliseconds(50));
        Mailbox& box = g_mail[window];
        box.hits += HitsLeft(*batch);
        box.batches.push_back(std::move(batch));
        ring = !std::exchange(box.rung, true);
    }
    if (ring && !PostMessageW(window, kMsgFindBatch, 0, 0)) ForgetMail(window);
}

std::unique_ptr<FindBatch> TakeFindBatch(HWND window) {
    std::lock_guard<std::mutex> lock(g_mailLock);
    const auto box = g_mail.find(window);
    if (box == g_mail.end() || box->second.batches.empty()) return nullptr;
    std::unique_ptr<FindBatch> batch = std::move(box->second.batches.front());
    box->second.batches.pop_front();
    box->second.hits -= std::min(box->second.hits, HitsLeft(*batch));
    g_mailRoom.notify_all();
    return batch;
}

void ReturnFindBatch(HWND window, std::unique_ptr<FindBatch> batch) {
    if (!batch) return;
    std::lock_guard<std::mutex> lock(g_mailLock);
    Mailbox& box = g_mail[window];
    box.hits += HitsLeft(*batch);
    box.batches.push_front(std::move(batch));
}

void FindBatchesTaken(HWND window) {
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(g_mailLock);
        const auto box = g_mail.find(window);
        if (box == g_mail.end()) return;
        more = !box->second.batches.empty();
        // Posted messages are taken before keys and clicks: while input waits, the next message comes
        // from a timer, which is taken after the input, so a run that finds without pause never keeps
        // the user's keys (Esc among them) waiting. An empty mailbox goes: the next batch rings again.
        if (!more && !HIWORD(GetQueueStatus(QS_INPUT))) {
            g_mail.erase(box);
            return;
        }
    }
    if (HIWORD(GetQueueStatus(QS_INPUT))) {
        if (const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, RingAfterInput)) {
            g_ringTimers[timer] = window;
            return;
        }
    }
    if (!PostMessageW(window, kMsgFindBatch, 0, 0)) ForgetMail(window);
}

void RunFindJob(const FindJob& job) {
    FileSearchRun run;
    run.job = &job;
    std::shared_ptr<const regex::Pattern> pattern;
    if (!PrepareFileSearch(run, pattern)) {
        auto* batch = new FindBatch;
        batch->kind = FindBatch::kDone;
        batch->error = Tr(L"Invalid regular expression.");
        PostFindBatch(job, batch);
        return;
    }
    std::unique_ptr<regex::Matcher> matcher;
    if (pattern) {
        matcher = std::make_unique<regex::Matcher>(pattern);
        run.matcher = matcher.get();
    }
    regex::SetPulse(RunCancelled, const_cast<FindJob*>(&job));
    if (job.files.empty()) WalkFolders(run);
    else SearchListedFiles(run);
    regex::SetPulse(nullptr, nullptr);
    auto* done = new FindBatch(std::move(run.totals));
    done->kind = FindBatch::kDone;
    done->title = job.title;
    done->cancelled = job.Cancelled();
    done->replace = job.replace;
    PostFindBatch(job, done);
}

uint64_t FindGeneration() { return g_generation; }

void ForgetFindThread() {
    if (g_thread) CloseHandle(g_thread);
    g_thread = nullptr;
    UpdateFindStopButton();
}

void StopFindInFiles() {
    if (g_cancel) g_cancel->exchange(true);
    if (g_thread) WaitForSingleObject(g_thread, kStopWaitMs);
    ForgetFindThread();
    g_cancel.reset();
}

bool FindInFilesRunning() { return g_thread && g_cancel && !g_cancel->load(); }

void StopFindInFilesFor(HWND window) {
    if (!g_thread || !window || g_window != window) return;
    if (g_cancel) g_cancel->exchange(true);
    // The worker stops before its next file, or within a line of the file it searches: not long, and
    // the window answers meanwhile. A window asked to close blocks nothing here, so a worker held
    // back by the window's full mailbox goes on at once, and ends.
    AnswerOutsideUntil(g_thread);
    ForgetFindThread();
    g_cancel.reset();
}

std::unique_ptr<FindBatch> WaitingFindDone(HWND window) {
    std::lock_guard<std::mutex> lock(g_mailLock);
    const auto box = g_mail.find(window);
    if (box == g_mail.end()) return nullptr;
    for (const std::unique_ptr<FindBatch>& batch : box->second.batches)
        if (batch->kind == FindBatch::kDone) return std::make_unique<FindBatch>(*batch);
    return nullptr;
}

void CancelFindInFiles() {
    if (!FindInFilesRunning()) return;
    g_cancel->exchange(true);
    SetFindStatus(Tr(L"Stopping the search..."));
    UpdateFindStopButton();
}

bool CancelFindInFilesOnEsc(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !FindInFilesRunning()) return false;
    // The window itself, a pane or panel in it, or a dialog it owns (the Find dialog).
    if (!message.hwnd || GetAncestor(message.hwnd, GA_ROOTOWNER) != g_window) return false;
    CancelFindInFiles();
    return true;
}

void SetFindThreadStarterForTests(FindThreadStarter starter) { g_starter = starter; }

void StartFindInFiles(WindowHost* window, const std::vector<std::wstring>& folders, const std::wstring& filter,
                      const SearchOptions& options, bool includeSubfolders, bool includeHidden, bool replace,
                      const std::vector<std::wstring>& files) {
    if (options.what.empty() || !window) return;
    StopFindInFiles();
    auto job = std::make_unique<FindJob>();
    job->folders = folders;
    job->files = files;
    ParseFindFilter(filter, *job);
    job->options = options;
    job->includeSubfolders = includeSubfolders;
    job->includeHidden = includeHidden;
    job->replace = replace;
    job->frameWindow = window->Window();
    const std::wstring place = !files.empty() ? std::wstring(Tr(L"project files"))
                               : !folders.empty() ? folders.front()
                                                  : std::wstring();
    job->title = Sprintf(Tr(replace ? L"Replace \"%s\" in %s" : L"Search \"%s\" in %s"), ToWide(options.what).c_str(),
                         place.c_str()) +
                 OptionsSuffix(options);
    FindResultsPanel* panel = FindResultsPanelOf(window, true);
    if (panel) panel->BeginSearch(job->title + L"  " + Tr(L"(searching...)"), CancelFindInFiles);
    job->generation = ++g_generation;
    g_cancel = job->cancel;
    // What an earlier run left for the window is of no use now (and its message may be lost with a
    // window that had the same handle).
    ForgetMail(job->frameWindow);
    const std::wstring title = job->title;
    FindJob* raw = job.release();
    HANDLE thread = g_starter ? g_starter(FindInFilesThread, raw)
                              : CreateThread(nullptr, kWorkerStack, FindInFilesThread, raw,
                                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        // Without a worker the run ends here: the block and the status say so instead of "searching".
        const DWORD code = GetLastError();
        delete raw;
        g_cancel.reset();
        const std::wstring text = Tr(L"Couldn't start the search:") + std::wstring(L" ") + ErrorText(code);
        if (panel) panel->EndSearch(title + L"  " + text);
        window->Notify(text, 5000);
        SetFindStatus(text);
        return;
    }
    g_thread = thread;
    g_window = window->Window();
    UpdateFindStopButton();
}
