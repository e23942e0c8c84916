// What a window does with its editors' notifications, files dropped on it and changes on disk: the
// least that keeps the tabs, the title and the status bar true to the documents.
#include <windows.h>
#include <shellapi.h>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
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

void Frame::ReloadDoc(Document* doc) {
    std::wstring error;
    if (!doc || !doc->Reload(std::nullopt, error)) return;
    TheApp.RefreshDoc(doc);
}

void Frame::OnDropFiles(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(path);
    }
    DragFinish(drop);
    for (const std::wstring& path : paths) {
        OpenRequest request;
        request.path = path;
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        if (!doc) {
            Notify(Format(L"Could not open {0}", FileName(path)) + L": " + error, 5000);
            continue;
        }
        ShowDoc(doc, true, -1, true);
    }
}

void Frame::ShowEditorMenu(HWND, POINT) {}
