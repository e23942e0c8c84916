// What a window does with its editors' notifications: the modified state and change counter of
// the documents, the refreshes after caret moves and edits, and the hand-over of edits, caret moves
// and mouse rests to the features that follow them. Also its checks of changes on disk.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/LongLines.h"
#include "document/Marks.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {
constexpr int kBookmarkMarker = 20;
}  // namespace

int Frame::PaneOfView(HWND view) {
    if (!view) return -1;
    for (int i = 0; i < 2; ++i)
        if (panes[i].view.hwnd == view) return i;
    return -1;
}

void Frame::OnEditorNotify(int pane, SCNotification* n) {
    if (pane < 0 || pane > 1 || !n) return;
    EditorView& view = panes[pane].view;
    Document* doc = view.doc;
    switch (n->nmhdr.code) {
        case SCN_CHARADDED: OnCharAdded(pane, n->ch); break;
        case SCN_SAVEPOINTREACHED:
        case SCN_SAVEPOINTLEFT:
            if (doc) {
                // Undoing back to the save point leaves a forced-modified document modified; a
                // virtual document never counts as modified.
                const bool modified =
                    (n->nmhdr.code == SCN_SAVEPOINTLEFT || doc->forceModified) && !doc->isVirtual;
                if (doc->modified != modified) {
                    doc->modified = modified;
                    // The text is the file's again (saved, or undone to the save): the session stops
                    // naming its backup before the window shows it unchanged.
                    if (!modified) TheApp.TakeSavedBackup(doc);
                    TheApp.RefreshDoc(doc);
                }
            }
            UpdateToolBar();
            break;
        case SCN_UPDATEUI: OnCaretOrScroll(pane, n->updated); break;
        case SCN_STYLENEEDED:
            // A document without a lexer is left in the default style. Marking it styled matters: the
            // control styles long lines in idle time, and would ask again for ever.
            longline::StyleUnlexed(view, n->position);
            break;
        case SCN_MODIFIED: OnTextModified(pane, *n); break;
        case SCN_MARGINCLICK:
            if (n->margin == EditorView::kMarginSymbols) {
                const auto line = static_cast<uptr_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(n->position)));
                if (view.Call(SCI_MARKERGET, line) & (1 << kBookmarkMarker))
                    view.Call(SCI_MARKERDELETE, line, kBookmarkMarker);
                else
                    view.Call(SCI_MARKERADD, line, kBookmarkMarker);
            }
            break;
        case SCN_DWELLSTART: marks::DwellStart(this, pane, n->x, n->y, n->position); break;
        case SCN_DWELLEND: marks::DwellEnd(&view); break;
        case SCN_ZOOM:
            view.UpdateLineNumberWidth();
            view.DefineGitMarkers();
            view.DefineDiagnosticMarks();
            UpdateStatus();
            if (pane == activePane) {
                EachPart([](WindowPart& part) { part.ViewsMoved(); });
            }
            break;
        case SCN_FOCUSIN: FocusPane(pane); break;
        default: break;
    }
    for (WindowPart* part : takers_[static_cast<int>(HotHook::kEditorNotified)])
        if (part->EditorNotified(pane, *n)) break;
}

void Frame::OnCaretOrScroll(int pane, int updated) {
    EachTaker(HotHook::kViewUpdated, [pane, updated](WindowPart& part) { part.ViewUpdated(pane, updated); });

    if (pane != activePane) return;
    UpdateStatus();
    OnViewUpdated(pane, updated);

    EachTaker(HotHook::kActiveViewUpdated, [updated](WindowPart& part) { part.ActiveViewUpdated(updated); });
}

void Frame::OnTextModified(int pane, const SCNotification& n) {
    EditorView& view = panes[pane].view;
    Document* doc = view.doc;
    if (doc && doc->Paged()) return;
    if (!(n.modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    longline::Modified(view, n.position, (n.modificationType & SC_MOD_INSERTTEXT) ? n.length : 0);
    if (doc) {
        ++doc->changeCount;
        if (pane == activePane && panelHost)
            panelHost->ForEachPanel([doc](Panel& panel) {
                if (panel.hwnd && IsWindowVisible(panel.hwnd)) panel.DocumentModified(doc);
            });
        EachTaker(HotHook::kDocumentModified,
                  [pane, doc, &n](WindowPart& part) { part.DocumentModified(pane, doc, n); });
    }
    if (n.linesAdded != 0) view.UpdateLineNumberWidth();
    if (pane == activePane) UpdateToolBar();
}

