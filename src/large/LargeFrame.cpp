// The window's side of large-file mode: where large files are shown, their scroll bars beside the
// panes, the refill requests of the panes, and the refreshes of the windows.
#include "large/LargeFile.h"

#include <windows.h>

#include <algorithm>

#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeBar.h"
#include "shell/App.h"
#include "shell/Host.h"

// Zero means that the pane needs no bar: it does not exist, or its document is not a large file.
// Layout hides the bar on zero.
int LargeFile::BarWidth(WindowHost* frame, int pane) {
    if (!frame || pane < 0 || pane > 1 || (pane == 1 && !frame->Split())) return 0;
    const Document* doc = frame->View(pane).doc;
    if (!doc || !doc->largeFile) return 0;
    // Without a window or a usable DPI value, the width is that for 96 DPI.
    const int dpi = frame->Window() ? static_cast<int>(GetDpiForWindow(frame->Window())) : 0;
    return GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi > 0 ? dpi : 96));
}

void LargeFile::Layout(WindowHost* frame) {
    if (!frame) return;
    for (int pane = 0; pane < 2; ++pane) {
        const int w = BarWidth(frame, pane);
        LargeBar* bar = LargeBar::For(frame, pane, w > 0);
        if (!bar || !bar->hwnd) continue;
        if (w == 0) {
            ShowWindow(bar->hwnd, SW_HIDE);
            continue;
        }
        const RECT editor = frame->EditorRect(pane);
        // The bar takes the right edge of the editor's rectangle: with right at 800 and a width of
        // 17 it starts at 783. A negative height becomes 0.
        MoveWindow(bar->hwnd, editor.right - w, editor.top, w, std::max(0, static_cast<int>(editor.bottom - editor.top)), TRUE);
        bar->Update();
        // Shown without being activated, so the focus stays where it was.
        ShowWindow(bar->hwnd, SW_SHOWNA);
    }
}

void LargeFile::ViewUpdated(WindowHost* frame, int pane, int updated) {
    EditorView& view = frame->View(pane);
    Document* doc = view.doc;
    if (!doc || !doc->largeFile) return;
    RefreshBar(frame, pane);
    LargeFile& model = *doc->largeFile;
    const bool caretTextOrScroll = (updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION | SC_UPDATE_V_SCROLL)) != 0;
    // One request is enough until the host window handles it and clears the mark; nothing is asked
    // for while the text is being loaded.
    if (model.loading || model.refillPosted || !caretTextOrScroll || !NearEdge(view)) return;
    // Marked pending only when there is a host to clear the mark again.
    if (HWND host = HostWindow()) {
        model.refillPosted = true;
        // Posted, so the refill runs after this update has returned. The window may close before
        // then; LargeView checks the pointer on arrival.
        PostMessageW(host, kMsgRefill, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(frame));
    }
}

void LargeFile::RefreshBar(WindowHost* frame, int pane) {
    if (LargeBar* bar = LargeBar::For(frame, pane, false)) bar->Update();
}

// A document shown in both panes is listed twice, pane 0 first. SearchDone relies on the order
// when it takes the last place.
std::vector<LargeFile::View> LargeFile::ViewsOf(const Document* doc) {
    std::vector<View> places;
    if (!doc) return places;
    for (WindowHost* window : host::Windows())
        for (int pane = 0; pane < 2; ++pane)
            if (window->View(pane).hwnd && window->View(pane).doc == doc)
                places.push_back({window, pane, &window->View(pane)});
    return places;
}

EditorView* LargeFile::LargeView(WindowHost* frame, WPARAM pane) {
    // Both values come out of a posted message, so the window must be found alive before its pane
    // is touched.
    if (!frame || pane >= 2 || !host::Alive(frame)) return nullptr;
    EditorView& view = frame->View(static_cast<int>(pane));
    return view.doc && view.doc->largeFile ? &view : nullptr;
}

void LargeFile::RefreshPlace(const View& place) {
    RefreshBar(place.frame, place.pane);
    // The status line belongs to the active document; a change in the other pane's document leaves
    // it alone.
    if (place.frame->ActiveDoc() == place.view->doc) place.frame->UpdateStatus();
}

void LargeFile::RefreshWindows(Document* doc) {
    if (doc) TheApp.RefreshDoc(doc);
}
