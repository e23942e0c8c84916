// The window's side of large-file mode: where large files are shown, the refill requests of the panes,
// and the refreshes of the windows. The scroll bar, the status texts, the commands and going to a line
// are not done yet: no pane has a large-file scroll bar and the window's own behaviour stands.
#include "large/LargeFile.h"

#include <windows.h>

#include "shell/App.h"
#include "shell/Frame.h"

void LargeFile::Activated(Frame*) {}
int LargeFile::BarWidth(Frame*, int) { return 0; }
void LargeFile::Layout(Frame*) {}
void LargeFile::FrameClosed(Frame*) {}
bool LargeFile::StatusFields(Frame*, std::wstring&, std::wstring&) { return false; }
bool LargeFile::GoToLine(Frame*, long long, unsigned long long) { return false; }
bool LargeFile::Blocked(Frame*, int) { return false; }
bool LargeFile::Find(Frame*, const SearchOptions&, bool, bool) { return false; }
void LargeFile::GoTo(Frame*, EditorView&, LargeFile&, bool) {}
bool LargeFile::Command(Frame*, int) { return false; }
bool LargeFile::Reload(Frame*, Document*, std::optional<Encoding>) { return false; }
void LargeFile::RefreshBar(Frame*, int) {}
bool LargeFile::PreTranslate(const MSG&) { return false; }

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
