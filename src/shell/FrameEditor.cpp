// What a window does with its editors' notifications, files dropped on it and changes on disk: the
// least that keeps the tabs, the title and the status bar true to the documents.
#include <windows.h>
#include <shellapi.h>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "remote/Remote.h"
#include "shell/App.h"
#include "shell/Frame.h"

int Frame::PaneOfView(HWND view) {
    if (!view) return -1;
    for (int i = 0; i < 2; ++i)
        if (panes[i].view.hwnd == view) return i;
    return -1;
}

void Frame::OnEditorNotify(int pane, SCNotification* n) {
    Pane& p = panes[pane];
    Document* doc = p.view.doc;
    switch (n->nmhdr.code) {
        case SCN_FOCUSIN: FocusPane(pane); break;
        case SCN_UPDATEUI:
        case SCN_ZOOM:
            if (pane == activePane) {
                UpdateStatus();
                UpdateToolBar();
            }
            break;
        case SCN_MODIFIED:
            if (doc && (n->modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) ++doc->changeCount;
            break;
        case SCN_SAVEPOINTLEFT:
        case SCN_SAVEPOINTREACHED:
            if (doc) {
                const bool modified = n->nmhdr.code == SCN_SAVEPOINTLEFT;
                if (doc->modified != modified) {
                    doc->modified = modified;
                    TheApp.RefreshDoc(doc);
                }
            }
            break;
        default: break;
    }
}

void Frame::CheckDisk(Document*) {}

bool Frame::ReloadDoc(Document* doc, std::optional<Encoding> forced, bool ask) {
    if (!doc || (doc->path.empty() && !doc->remote) || doc->largeFile) return false;
    if (ask && doc->modified) {
        const std::wstring text = Format(L"Reload {0} from disk?", doc->DisplayName()) + L"\n\n" +
                                  Tr(L"Your unsaved changes will be lost.");
        if (MessageBoxW(hwnd, text.c_str(), L"Orvane", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return false;
    }
    if (doc->remote) return ext::RemoteReload(this, doc, forced);

    // Every view that shows the document keeps its place.
    std::vector<std::pair<EditorView*, ViewState>> views;
    for (Frame* frame : TheApp.frames)
        for (Pane& pane : frame->panes)
            if (pane.view.doc == doc && pane.view.hwnd) {
                views.emplace_back(&pane.view, ViewState{});
                pane.view.SaveViewState(views.back().second);
            }
    std::wstring error;
    if (!doc->Reload(forced, error)) {
        std::wstring text = Format(L"Could not reload {0}", doc->DisplayName());
        if (!error.empty()) text += L"\n\n" + error;
        MessageBoxW(hwnd, text.c_str(), L"Orvane", MB_OK | MB_ICONERROR);
        return false;
    }
    doc->forceModified = false;
    for (auto& [view, state] : views) {
        view->Call(SCI_SETEOLMODE, doc->eolMode);
        view->RestoreViewState(state);
        if (doc->monitoring) view->Call(SCI_DOCUMENTEND);
    }
    TheApp.RefreshDoc(doc);
    return true;
}

