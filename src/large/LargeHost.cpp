// The message-only window that serves every large file: its timers drive the periodic work (merging the
// line counts, line numbers that became known, deferred refills, the look at the disk), and the main
// windows post their refill requests to it, so that all of it runs between other messages.
#include <algorithm>

#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"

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
        if (EditorView* view = LargeView(reinterpret_cast<Frame*>(lParam), wParam)) view->doc->largeFile->Refill(*view);
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void LargeFile::Tick() {
    const bool merged = AdvanceCounting();
    const std::vector<View> places = ViewsOf(doc);
    if (merged && firstLine == 0 && !entries.empty()) {
        // The count reached the window: its line numbers, in the shared document, whether or not a view
        // shows it now.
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
}

// Following the file on disk is not done yet: a large file is read as it was when opened.
void LargeFile::PollDisk() {}
