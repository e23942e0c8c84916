// The window's side of large-file mode: where large files are shown, their scroll bars beside the
// panes, the refill requests of the panes, and the refreshes of the windows.
#include "large/LargeFile.h"

#include <windows.h>

#include <algorithm>

#include "document/Document.h"
#include "large/LargeBar.h"
#include "shell/App.h"
#include "shell/Frame.h"

int LargeFile::BarWidth(Frame* frame, int pane) {
    if (!frame || pane < 0 || pane > 1 || (pane == 1 && !frame->split)) return 0;
    const Document* doc = frame->panes[pane].view.doc;
    if (!doc || !doc->largeFile) return 0;
    const int dpi = frame->hwnd ? static_cast<int>(GetDpiForWindow(frame->hwnd)) : 0;
    return GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi > 0 ? dpi : 96));
}

void LargeFile::Layout(Frame* frame) {
    if (!frame) return;
    for (int pane = 0; pane < 2; ++pane) {
        const int w = BarWidth(frame, pane);
        LargeBar* bar = LargeBar::For(frame, pane, w > 0);
        if (!bar || !bar->hwnd) continue;
        if (w == 0) {
            ShowWindow(bar->hwnd, SW_HIDE);
            continue;
        }
        const RECT& editor = frame->panes[pane].editorRect;
        MoveWindow(bar->hwnd, editor.right - w, editor.top, w, std::max(0, static_cast<int>(editor.bottom - editor.top)), TRUE);
        bar->Update();
        ShowWindow(bar->hwnd, SW_SHOWNA);
    }
}

void LargeFile::FrameClosed(Frame* frame) {
    auto& bars = LargeBars();
    for (auto it = bars.begin(); it != bars.end();) {
        LargeBar* bar = *it;
        if (bar->frame != frame) {
            ++it;
            continue;
        }
        if (bar->hwnd) {
            access::Detach(bar->hwnd);
            SetWindowLongPtrW(bar->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(bar->hwnd);
            bar->hwnd = nullptr;
        }
        it = bars.erase(it);
        delete bar;
    }
}

void LargeFile::RefreshBar(Frame* frame, int pane) {
    if (LargeBar* bar = LargeBar::For(frame, pane, false)) bar->Update();
}

std::vector<LargeFile::View> LargeFile::ViewsOf(const Document* doc) {
    std::vector<View> places;
    if (!doc) return places;
    for (Frame* frame : TheApp.frames)
        for (int pane = 0; pane < 2; ++pane)
            if (frame->panes[pane].view.hwnd && frame->panes[pane].view.doc == doc)
                places.push_back({frame, pane, &frame->panes[pane].view});
    return places;
}

EditorView* LargeFile::LargeView(Frame* frame, WPARAM pane) {
    if (!frame || pane >= 2 || !TheApp.HasFrame(frame)) return nullptr;
    EditorView& view = frame->panes[pane].view;
    return view.doc && view.doc->largeFile ? &view : nullptr;
}

void LargeFile::RefreshPlace(const View& place) {
    RefreshBar(place.frame, place.pane);
    if (place.frame->ActiveDoc() == place.view->doc) place.frame->UpdateStatus();
}

void LargeFile::RefreshWindows(Document* doc) {
    if (doc) TheApp.RefreshDoc(doc);
}
