// Find, find previous and count of a large-file document: the search runs on a thread of its own (the
// Searcher of LargeSearch.cpp) while the window stays responsive; its end message comes to the host
// window and is reported here. Esc stops it, through the main loop's key hook of large-file mode.
#include <windows.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "large/LargeSearch.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "shell/Host.h"

namespace {

constexpr int kReportMs = 4000;
constexpr int kFoundMs = 2500;
constexpr int kStoppedMs = 2500;
constexpr int kProgressMs = 1000;
constexpr int kSelectAllCommand = 1035;

// Raised before each run, so the first run gets 1. A run is known by this number alone in its end
// message.
uint64_t searchCounter = 0;  // user-interface thread only

// The flag makes the size a reservation of address space, not memory committed at the start. A
// null return is reported by StartSearch.
HANDLE StartWithCreateThread(LPTHREAD_START_ROUTINE procedure, void* parameter) {
    return CreateThread(nullptr, LargeFile::kSearchStackBytes, procedure, parameter, STACK_SIZE_PARAM_IS_A_RESERVATION,
                        nullptr);
}

uint64_t SystemTicks() { return GetTickCount64(); }

// Takes ownership of a heap-allocated shared pointer, runs the search and posts the end message.
// The message carries the sequence number, not a pointer, so one that arrives after its run was
// replaced matches nothing and is dropped.
DWORD WINAPI SearchThread(void* parameter) {
    // The thread holds the run too: a stopped search that is still inside a match frees it itself.
    std::unique_ptr<std::shared_ptr<SearchRun>> holder(static_cast<std::shared_ptr<SearchRun>*>(parameter));
    const std::shared_ptr<SearchRun> run = *holder;
    holder.reset();
    // An exception that left a thread procedure would end the whole process; here it becomes a
    // flag that SearchDone reports.
    try {
        Searcher searcher(*run);
        if (searcher.Prepare()) searcher.Run();
    } catch (...) {
        run->failed = true;
    }
    // Stored after all results and before the post: the release pairs with the acquire load in
    // SearchDone, which reads the results only once this is set.
    run->finished.store(true, std::memory_order_release);
    PostMessageW(run->host, LargeFile::kMsgSearchDone, 0, static_cast<LPARAM>(run->sequence));
    return 0;
}

// The window may have been closed while the search ran, so a kept pointer goes through here before
// it is used.
WindowHost* LiveFrame(WindowHost* frame) { return frame && host::Alive(frame) ? frame : nullptr; }

// A text in the Find dialog's status line and, when there is a window, a notice in it.
void Report(WindowHost* window, const std::wstring& text, int ms, bool beep) {
    SetFindStatus(text);
    if (window) window->Notify(text, ms);
    if (beep) MessageBeep(MB_ICONINFORMATION);
}

// Waits a little for a thread and lets go of its handle; the thread goes on by itself when it must.
void ReleaseThread(SearchRun& run) {
    if (!run.thread) return;
    // The wait is bounded so that a long match cannot hold up the window; closing the handle does
    // not end the thread.
    WaitForSingleObject(run.thread, LargeFile::kSearchStopWaitMs);
    CloseHandle(run.thread);
    run.thread = nullptr;
}

}  // namespace

LargeFile::ThreadStarter LargeFile::startSearchThread = StartWithCreateThread;
LargeFile::TickSource LargeFile::searchTicks = SystemTicks;

// True means that the active view shows a large file, even when an empty pattern starts nothing.
bool LargeFile::Find(WindowHost* frame, const SearchOptions& options, bool backward, bool count) {
    if (!frame) return false;
    EditorView& view = frame->ActiveView();
    if (!view.hwnd || !view.doc || !view.doc->largeFile) return false;
    if (!options.Pattern().empty()) view.doc->largeFile->StartSearch(frame, view, options, backward, count);
    return true;
}

void LargeFile::StartSearch(WindowHost* window, EditorView& view, const SearchOptions& options, bool backward,
                            bool countAll) {
    // A file has one run at a time. The old one's end message may still be queued, but its number
    // no longer fits.
    StopSearch();
    auto run = std::make_shared<SearchRun>();
    run->path = path;
    run->format = format;
    // The end is fixed here; PollDisk takes in growth only after the search is over.
    run->dataEnd = size;
    run->options = options;
    run->backward = backward;
    run->countAll = countAll;
    run->wrap = options.wrap;
    // A count covers the data from its first byte. A find starts at the edge of the selection that
    // lies in its direction: with bytes 100 to 105 selected, forward starts at 105 and backward at
    // 100, so the selected match is not found again.
    if (countAll)
        run->start = format.dataStart;
    else
        run->start = OffsetOf(view, view.Call(backward ? SCI_GETSELECTIONSTART : SCI_GETSELECTIONEND));
    run->sequence = ++searchCounter;
    run->host = HostWindow();
    // A filtered document is searched in its shown lines only.
    run->matcher = filter;
    run->keepHeader = filter && CsvHeader();
    run->firstStamp = FilterStamp();
    // A second reference, for the thread to free. If no thread starts, nobody else would, hence
    // the delete below.
    auto* holder = new std::shared_ptr<SearchRun>(run);
    run->thread = startSearchThread(SearchThread, holder);
    if (!run->thread) {
        delete holder;
        Report(LiveFrame(window), Tr(L"The search could not be started."), kReportMs, true);
        return;
    }
    // Set only once the thread exists, so a failed start leaves no search behind. The end message
    // is posted and waits for the message loop, so it cannot be handled before these fields are
    // set.
    search = std::move(run);
    searchFrame = window;
    searchStart = searchTicks();
}

void LargeFile::StopSearch() {
    if (!search) return;
    // The flag must be set before the wait, or the thread would have no reason to end during it.
    search->stop = true;
    ReleaseThread(*search);
    search.reset();
}

// False when nothing runs, which lets PreTranslate try the next file or pass Esc on.
bool LargeFile::CancelSearch() {
    if (!search) return false;
    WindowHost* window = LiveFrame(searchFrame);
    StopSearch();
    searchFrame = nullptr;
    SetFindStatus(Tr(L"Search stopped."));
    if (window) window->Notify(Tr(L"Search stopped."), kStoppedMs);
    return true;
}

void LargeFile::SearchDone(uint64_t sequence) {
    // The host window offers each end message to every live large file; only the one whose current
    // run has this number goes on.
    if (!search || search->sequence != sequence) return;
    // Moved out of the member first, so the file counts as not searching while the result is
    // shown; the local reference keeps the results alive.
    const std::shared_ptr<SearchRun> run = std::move(search);
    search.reset();
    ReleaseThread(*run);
    WindowHost* window = LiveFrame(searchFrame);
    searchFrame = nullptr;
    if (!run->finished.load(std::memory_order_acquire)) return;

    // Failures are tested before results: a run that broke off halfway may already hold a partial
    // count, which must not be shown as the total.
    if (run->badPattern) {
        Report(window, Tr(L"Invalid regular expression."), kReportMs, true);
    } else if (run->failed) {
        Report(window, Tr(L"The regular expression is too complex for a line in this file."), kReportMs, true);
    } else if (run->countAll) {
        Report(window, run->count == 1 ? std::wstring(Tr(L"1 match.")) : ::Format(L"{0} matches.", FormatNumber(static_cast<int64_t>(run->count))),
               kReportMs, false);
    } else if (run->found) {
        // The window's pane that shows the document (the second when both do), else the last place.
        EditorView* view = nullptr;
        WindowHost* shownIn = nullptr;
        if (window)
            for (int pane = 1; pane >= 0 && !view; --pane)
                if (window->View(pane).hwnd && window->View(pane).doc == doc) {
                    view = &window->View(pane);
                    shownIn = window;
                }
        // Reached when the starting window is gone or now shows another document. With no place
        // left that shows this one, the match is dropped.
        if (!view) {
            const std::vector<View> places = ViewsOf(doc);
            if (places.empty()) return;
            view = places.back().view;
            shownIn = places.back().frame;
        }
        Show(*view, run->matchStart, run->matchEnd, false);
        SetFindStatus(L"");
        std::wstring text;
        if (run->wrapped) {
            text = Tr(run->backward ? L"Search wrapped to the end." : L"Search wrapped to the start.");
        } else {
            // Zero stands for a line number that is not known yet; the notice then gives none.
            const uint64_t line = EntryLine(EntryAt(run->matchStart));
            text = line ? ::Format(L"Found on line {0}.", FormatNumber(static_cast<int64_t>(line))) : std::wstring(Tr(L"Found."));
        }
        shownIn->Notify(text, kFoundMs);
    } else {
        Report(window, ::Format(L"Can't find \"{0}\"", ToWide(run->options.what)), kReportMs, true);
    }
}

void LargeFile::SearchProgress() {
    if (!search) return;
    WindowHost* window = LiveFrame(searchFrame);
    // A search that ends within the delay shows no progress at all.
    if (!window || searchTicks() - searchStart <= kSearchNoticeDelayMs) return;
    // At least 1, so a file without data does not divide by zero; the inner minimum keeps the
    // unsigned subtraction from wrapping.
    const uint64_t span = std::max<uint64_t>(size - std::min(size, format.dataStart), 1);
    // With 512 bytes done of a span of 2048 this gives 25. The cap of 99 keeps a running search
    // from claiming to be complete.
    const int percent = static_cast<int>(std::min<uint64_t>(search->progress.load() * 100 / span, 99));
    const std::wstring text = Sprintf(Tr(search->countAll ? L"Counting matches... %d%% (Esc to stop)"
                                                          : L"Searching... %d%% (Esc to stop)"),
                                      percent);
    window->Notify(text, kProgressMs);
    SetFindStatus(text);
}

bool LargeFile::PreTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    if (msg.wParam == VK_ESCAPE) {
        // One key press stops one search: the loop ends at the first file that had one running.
        for (LargeFile* lf : LargeFiles())
            if (lf->CancelSearch()) return true;
        return false;
    }
    // A negative state means the key is down. Ctrl with Alt is passed on, since AltGr arrives as
    // that pair.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    for (WindowHost* window : host::Windows()) {
        if (window->Window() != root) continue;
        for (int pane = 0; pane < 2; ++pane) {
            EditorView& view = window->View(pane);
            // Only keys sent to the editor itself are taken, so other controls of the same window
            // keep theirs.
            if (view.hwnd != msg.hwnd || !view.doc || !view.doc->largeFile) continue;
            LargeFile& lf = *view.doc->largeFile;
            const bool shift = GetKeyState(VK_SHIFT) < 0;
            switch (msg.wParam) {
                case VK_END: lf.GoEnd(view); return true;
                case VK_HOME: lf.GoStart(view); return true;
                case 'C':
                case VK_INSERT:
                    if (shift) return false;
                    Copy(window, lf, view);
                    return true;
                case 'A': window->RunCommand(kSelectAllCommand); return true;
                default: return false;
            }
        }
    }
    return false;
}
