// The window's command runner and the checked and enabled states of its commands, for the commands
// the window carries out itself so far: documents and tabs, editing, modes, zoom, the split view,
// full screen and distraction-free mode, line endings, languages and the tabs of the window.
#include <scintilla/Scintilla.h>

#include "document/Document.h"
#include "document/Languages.h"
#include "large/HexView.h"
#include "markdown/Preview.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"

namespace {

constexpr int kLanguageFirst = 5100, kLanguageLast = 5499;
constexpr int kTabFirst = 6150, kTabLast = 6349;

}  // namespace

void Frame::RunCommand(int id) {
    if (!CommandAllowed(id, mode)) {
        const std::wstring notice = CommandRefusedNotice(id);
        if (!notice.empty()) Notify(notice, 5000);
        return;
    }
    Pane& pane = panes[activePane];
    EditorView& v = pane.view;
    Document* d = v.doc;
    const bool hasView = d && v.hwnd;

    if (id >= kLanguageFirst && id <= kLanguageLast) {
        const size_t index = static_cast<size_t>(id - kLanguageFirst);
        if (hasView && index < Languages::all.size()) {
            d->language = Languages::all[index].get();
            v.ApplyLanguage();
            v.Restyle(true);
            UpdateStatus();
            UpdateToolBar();
        }
        return;
    }
    if (id >= kTabFirst && id <= kTabLast) {
        const int k = id - kTabFirst;
        const int first = static_cast<int>(panes[0].tabs.size());
        if (k < first) {
            ActivateTab(0, k, true);
        } else if (k - first < static_cast<int>(panes[1].tabs.size())) {
            ActivateTab(1, k - first, true);
        }
        return;
    }

    switch (id) {
        case cmd::FileNew: ShowDoc(TheApp.NewUntitled(), true, -1, true); break;
        case cmd::FileNewWindow:
            if (Frame* frame = TheApp.NewFrame(mode)) frame->ShowDoc(TheApp.NewUntitled(), true, -1, true);
            break;
        case cmd::FileSave:
            if (d) SaveDoc(d);
            break;
        case cmd::FileClose:
            if (pane.activeTab >= 0) CloseTab(activePane, pane.activeTab, true);
            break;
        case cmd::FileCloseAll: CloseAllBut(nullptr); break;
        case cmd::FileCloseOthers: CloseAllBut(d); break;
        case cmd::FileExit: TheApp.CloseAll(); break;
        case cmd::EditUndo:
        case cmd::EditRedo:
        case cmd::EditCut:
        case cmd::EditCopy:
        case cmd::EditPaste:
        case cmd::EditDelete:
        case cmd::EditSelectAll: {
            if (!hasView) break;
            const unsigned message = id == cmd::EditUndo    ? SCI_UNDO
                                     : id == cmd::EditRedo  ? SCI_REDO
                                     : id == cmd::EditCut   ? SCI_CUT
                                     : id == cmd::EditCopy  ? SCI_COPY
                                     : id == cmd::EditPaste ? SCI_PASTE
                                     : id == cmd::EditDelete ? SCI_CLEAR
                                                             : SCI_SELECTALL;
            v.Call(message);
            UpdateToolBar();
            break;
        }
        case cmd::ModeSimple: SetMode(UiMode::Simple); break;
        case cmd::ModeAdvanced: SetMode(UiMode::Advanced); break;
        case cmd::ModeExpert: SetMode(UiMode::Expert); break;
        case cmd::ViewWordWrap: {
            ModeLayout& layout = TheSettings.Layouts[mode];
            layout.WordWrap = !layout.WordWrap;
            for (Frame* frame : TheApp.frames)
                if (frame->mode == mode) {
                    frame->ApplyModeLayout();
                    frame->UpdateToolBar();
                }
            break;
        }
        case cmd::ViewZoomIn:
        case cmd::ViewZoomOut:
        case cmd::ViewZoomReset:
            if (!v.hwnd) break;
            if (id == cmd::ViewZoomIn) v.Call(SCI_ZOOMIN);
            if (id == cmd::ViewZoomOut) v.Call(SCI_ZOOMOUT);
            if (id == cmd::ViewZoomReset) v.Call(SCI_SETZOOM, 0);
            UpdateStatus();
            break;
        case cmd::ViewFullScreen: SetFullScreen(!fullScreen); break;
        case cmd::ViewDistractionFree: SetDistractionFree(!distractionFree); break;
        case cmd::ViewSplit:
            if (split) {
                SetSplit(false);
            } else {
                MoveToOtherView(true);
            }
            break;
        case cmd::ViewSplitHorizontal:
            splitHorizontal = !splitHorizontal;
            Layout();
            break;
        case cmd::ViewMoveToOther: MoveToOtherView(false); break;
        case cmd::ViewCloneToOther: MoveToOtherView(true); break;
        case cmd::ViewFocusOther:
            if (split && panes[1 - activePane].CurrentTab()) {
                FocusPane(1 - activePane);
                SetFocus(panes[activePane].view.hwnd);
            }
            break;
        case cmd::EolCrLf:
        case cmd::EolLf:
        case cmd::EolCr: {
            if (!hasView) break;
            const int eol = id == cmd::EolCrLf ? SC_EOL_CRLF : id == cmd::EolLf ? SC_EOL_LF : SC_EOL_CR;
            v.Call(SCI_CONVERTEOLS, eol);
            v.Call(SCI_SETEOLMODE, eol);
            d->eolMode = eol;
            d->mixedEols = false;
            TheApp.RefreshDoc(d);
            UpdateStatus();
            break;
        }
        default: break;
    }
}

bool Frame::IsChecked(int id) {
    Document* d = panes[activePane].view.doc;
    switch (id) {
        case cmd::ModeSimple: return mode == UiMode::Simple;
        case cmd::ModeAdvanced: return mode == UiMode::Advanced;
        case cmd::ModeExpert: return mode == UiMode::Expert;
        case cmd::ViewWordWrap: return TheSettings.Layouts[mode].WordWrap;
        case cmd::ViewSplit: return split;
        case cmd::ViewSplitHorizontal: return splitHorizontal;
        case cmd::ViewFullScreen: return fullScreen;
        case cmd::ViewDistractionFree: return distractionFree;
        case cmd::ViewHex: return HexView::Shown(this);
        case cmd::ViewMarkdownPreview: return preview::Mode(this) == 1;
        case cmd::EolCrLf: return d && d->eolMode == SC_EOL_CRLF;
        case cmd::EolLf: return d && d->eolMode == SC_EOL_LF;
        case cmd::EolCr: return d && d->eolMode == SC_EOL_CR;
        default: break;
    }
    if (id >= kLanguageFirst && id <= kLanguageLast)
        return d && d->language && d->language->index == id - kLanguageFirst;
    return false;
}

bool Frame::IsEnabled(int id) {
    EditorView& v = panes[activePane].view;
    const bool hasView = v.doc && v.hwnd;
    switch (id) {
        case cmd::EditUndo: return hasView && v.Call(SCI_CANUNDO);
        case cmd::EditRedo: return hasView && v.Call(SCI_CANREDO);
        case cmd::ViewMoveToOther:
        case cmd::ViewCloneToOther: return panes[activePane].CurrentTab() != nullptr;
        case cmd::ViewFocusOther: return split;
        default: return true;
    }
}
