// The message-only window that serves every large file: its timers drive the periodic work (merging the
// line counts, line numbers that became known, deferred refills, the look at the disk), and the main
// windows post their refill requests to it, so that all of it runs between other messages.
#include <algorithm>

#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"
#include "shell/Host.h"

HWND LargeFile::HostWindow() {
    static const HWND host = [] {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = instance;
        wc.lpszClassName = L"OrvaneLargeFileHost";
        RegisterClassW(&wc);
        return CreateWindowExW(0, L"OrvaneLargeFileHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    }();
    return host;
}

LRESULT CALLBACK LargeFile::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER: {
        // The work may open or close documents, and so change the list, while the loop runs.
        const std::vector<LargeFile*> files = LargeFiles();
        for (LargeFile* lf : files) {
            if (!Live(lf)) continue;
            if (wParam == kTimerTick)
                lf->Tick();
            else if (wParam == kTimerDisk)
                lf->PollDisk();
        }
        return 0;
    }
    case kMsgRefill:
        for (LargeFile* lf : LargeFiles()) lf->refillPosted = false;
        if (EditorView* view = LargeView(reinterpret_cast<WindowHost*>(lParam), wParam)) view->doc->largeFile->Refill(*view);
        return 0;
    case kMsgFilterProgress: {
        const std::vector<LargeFile*> files = LargeFiles();
        for (LargeFile* lf : files)
            if (Live(lf)) lf->OnFilterProgress();
        return 0;
    }
    case kMsgSearchDone: {
        const std::vector<LargeFile*> files = LargeFiles();
        for (LargeFile* lf : files)
            if (Live(lf)) lf->SearchDone(static_cast<uint64_t>(lParam));
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void LargeFile::Tick() {
    OnFilterProgress();
    const bool merged = AdvanceCounting();
    const std::vector<View> places = ViewsOf(doc);
    if (merged && !filter && firstLine == 0 && !entries.empty()) {
        // The count reached the window: its line numbers, in the shared document, whether or not a view
        // shows it now. (A filtered window has its numbers from the filter.)
        if (const uint64_t line = LineAt(entries.front().offset)) {
            firstLine = line;
            if (!places.empty()) {
                NumberLines(*places.front().view);
            } else if (doc && doc->sciDoc) {
                HostLease lease(*doc);
                NumberLines(lease.View());
            }
        }
    }
    for (const View& place : places) {
        if (merged) place.view->UpdateLineNumberWidth();
        if (refillDeferred && GetCapture() != place.view->hwnd) {
            refillDeferred = false;
            Refill(*place.view);
        }
        if (merged) RefreshPlace(place);
    }
    // A line asked for before the count reached it is gone to once it does, in the window whose
    // active document this is; one counted from the end once the whole file is counted.
    const bool lineReached =
        !filter && pendingLine != 0 && (KnownLineCount() >= static_cast<int64_t>(pendingLine) || CountingComplete());
    if (merged && (lineReached || (pendingFromEnd != 0 && CountingComplete()))) {
        for (const View& place : places) {
            if (place.frame->ActiveDoc() != doc) continue;
            GoToLineNumber(place.frame, *place.view, *this, pendingFromEnd != 0 ? LineFromEnd(pendingFromEnd) : pendingLine,
                           pendingColumn);
            break;
        }
    }
    SearchProgress();
}

void LargeFile::PollDisk() {
    if (!doc || !Live(this)) return;
    // A search reads the file up to its size when it began: what changed meanwhile is taken in after
    // it ends. Only a rewrite is acted on at once, since the search would go on in another text.
    const bool searching = search != nullptr;
    if (!searching && (doc->path.size() != path.size() || _wcsicmp(doc->path.c_str(), path.c_str()) != 0)) {
        // Renamed: the counting threads open the file by its path.
        StopCounting();
        path = doc->path;
        StartCounting(UINT64_MAX);
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        if (!searching && !doc->goneNoticed) {
            doc->goneNoticed = true;
            RefreshWindows(doc);
        }
        return;
    }
    if (!searching && doc->goneNoticed) {
        doc->goneNoticed = false;
        RefreshWindows(doc);
    }
    const uint64_t newSize = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (newSize == size && CompareFileTime(&data.ftLastWriteTime, &lastWrite) == 0) return;

    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return;  // the next poll tries again
    // An append leaves the first bytes and the bytes before the old end as they were; a short read (the
    // file held by another program) compares only what came.
    auto same = [&](uint64_t offset, const std::string& before) {
        std::string now(static_cast<size_t>(std::min<uint64_t>(before.size(), newSize - std::min(newSize, offset))), '\0');
        now.resize(large::ReadAt(opened, offset, now.data(), now.size()));
        return before.compare(0, now.size(), now) == 0;
    };
    const bool rewritten = newSize < size || !same(0, head) || !same(size - std::min(size, kEdgeBytes), tail);
    if (rewritten) {
        CloseHandle(opened);
        std::wstring error;
        Reopen(encoding, error);  // stops a running search, and says so
        return;
    }
    if (searching) {
        CloseHandle(opened);
        return;
    }

    // Grown: count (and show) only from the segment that held the old end.
    const std::vector<View> places = ViewsOf(doc);
    const uint64_t old = size;
    auto windowEnd = [&] { return entries.empty() ? format.dataStart : entries.back().offset + entries.back().length; };
    bool atEnd = false;
    // The window reaches the end as it was: the old size, or in a filtered view the last shown line so far.
    const bool reachesEnd = filter ? !entries.empty() && entryRanks.size() == entries.size() &&
                                         entryRanks.back() + 1 >= shownLines
                                   : !entries.empty() && windowEnd() >= old;
    if (reachesEnd) {
        for (const View& place : places) {
            EditorView& view = *place.view;
            const auto top = view.Call(SCI_DOCLINEFROMVISIBLE, view.Call(SCI_GETFIRSTVISIBLELINE));
            if (top + view.Call(SCI_LINESONSCREEN) >= static_cast<sptr_t>(entries.size()) - 1) atEnd = true;
        }
    }
    // What the run finished before the growth is kept; the new run (StartFilter below) takes its place.
    if (filter && MergeFilter()) refreshDeferred = true;
    StopCounting();
    CloseHandle(file);
    file = opened;
    lastWrite = data.ftLastWriteTime;
    doc->diskTime = lastWrite;
    doc->diskSize = newSize;
    size = newSize;
    ReadTail();
    const uint64_t base = format.dataStart;
    StartCounting(old > base ? (old - base - 1) / kSegmentBytes : 0);
    // Growth is filtered from the segment that held the old end; a window that reaches into it is reloaded.
    if (filter) {
        const uint64_t k = old > base ? (old - base - 1) / large::filterSegmentBytes : 0;
        reloadFiltered = reloadFiltered ||
                         (!entries.empty() && windowEnd() >= base + std::min(mergedFilterSegments, k) * large::filterSegmentBytes);
        stickToEnd = stickToEnd || doc->monitoring || atEnd;
        StartFilter(k);
    }

    const bool reachedOldEnd = windowEnd() >= old;
    for (const View& place : places) {
        EditorView& view = *place.view;
        if (filter)
            ;  // a filtered view follows through the filter's own progress
        else if (doc->monitoring || atEnd)
            GoEnd(view);
        else if (reachedOldEnd)
            Fill(view, entries.empty() ? base : entries[FirstVisibleEntry(view)].offset, true, kSideLines, kSideLines);
        RefreshBar(place.frame, place.pane);
        if (place.frame->ActiveDoc() == doc) place.frame->UpdateStatus();
    }
    if (places.empty() && reachedOldEnd) stale = true;
}
