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

