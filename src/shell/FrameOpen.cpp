// Getting documents into a window: the open dialog, lists of paths from drops and panels, and the
// operations that change how an open document is read or written (language, encoding, line endings),
// with the panels that the commands show.
#include <windows.h>
#include <shellapi.h>

#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/DroppedFiles.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

// The part of a path after its last "\" or "/" (the whole path when there is none).
std::wstring NameForMessage(const std::wstring& path) {
    const auto separator = LastSeparator(path);
    return separator ? path.substr(*separator + 1) : path;
}

}  // namespace

void ShowOpenError(HWND owner, const std::wstring& path, const std::wstring& error) {
    dialogs::ShowError(owner, Format(L"Could not open {0}", NameForMessage(path)), error);
}

std::wstring OpenDialogFolder(std::wstring_view docPath) {
    if (docPath.empty()) return {};
    const auto separator = LastSeparator(docPath);
    if (!separator) return {};
    if (*separator == 2 && docPath.size() > 2 && docPath[1] == L':') return std::wstring(docPath.substr(0, 3));
    return std::wstring(docPath.substr(0, *separator));
}

void Frame::OpenDialog() {
    Document* active = ActiveDoc();
    const std::wstring folder = OpenDialogFolder(active ? std::wstring_view(active->path) : std::wstring_view());
    std::optional<Encoding> encoding;
    const std::vector<std::wstring> paths = dialogs::OpenFiles(hwnd, folder, true, &encoding);
    for (const std::wstring& path : paths) {
        OpenRequest request;
        request.path = path;
        if (encoding) {
            request.encoding = *encoding;
            request.encodingGiven = true;
        }
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        if (!doc) {
            ShowOpenError(hwnd, path, error);
            continue;
        }
        const KeptDoc kept(doc);
        ShowDoc(doc, true, activePane, true);
        if (kept.Get()) AddRecentFile(doc->path);
    }
}

void Frame::OpenPaths(const std::vector<std::wstring>& paths, bool activate, std::vector<OpenFailure>* failures) {
    Frame* foreground = this;
    for (const std::wstring& path : paths) {
        // Folders and project files go to the features that open them.
        if (const PathOpenerRow* opener = PathOpenerFor(path)) {
            if (mode < opener->lowest) continue;
            opener->open(*this, path);
            if (!TheApp.HasFrame(this)) return;
            continue;
        }
        if (Document* open = TheApp.FindDoc(FullPath(path))) {
            if (open->Paged()) {
                // A large file is shown in one window only: its tab there is activated.
                Frame* other = nullptr;
                for (Frame* frame : TheApp.frames)
                    if (frame != this && frame->HasDoc(open)) other = frame;
                if (HasDoc(open)) {
                    ActivateDoc(open);
                } else if (other) {
                    other->ActivateDoc(open);
                    foreground = other;
                } else {
                    ShowDoc(open, activate, -1, true);
                }
            } else if (HasDoc(open)) {
                ActivateDoc(open);
            } else {
                ShowDoc(open, activate, -1, true);
            }
            continue;
        }
        OpenRequest request;
        request.path = path;
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        if (!doc) {
            if (failures) failures->push_back({path, error});
            else ShowOpenError(hwnd, path, error);
            continue;
        }
        // Scripts hear of the opening inside ShowDoc, and one of them may close the document.
        const KeptDoc kept(doc);
        ShowDoc(doc, activate, -1, true);
        if (kept.Get()) AddRecentFile(doc->path);
    }
    if (foreground && foreground->hwnd) SetForegroundWindow(foreground->hwnd);
}

void Frame::OnDropFiles(HDROP drop) {
    const std::vector<std::wstring> paths = DroppedPaths(drop);
    DragFinish(drop);
    OpenPaths(paths, true);
}

void Frame::SetLanguage(Document* doc, const Language* language) {
    if (!doc || !language) return;
    doc->language = language;
    bool first = true;
    for (Frame* frame : TheApp.frames) {
        for (Pane& pane : frame->panes) {
            if (pane.view.doc != doc || !pane.view.hwnd) continue;
            // The lexer lives in the shared control document: one installation serves every view.
            if (first) pane.view.ApplyLanguage();
            first = false;
            pane.view.Restyle(true);
        }
    }
    if (first) doc->lexedLanguage = nullptr;
    EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kLanguageSet, doc); });
    if (panelHost) panelHost->ActiveDocumentChanged(doc);
    TheApp.RefreshDoc(doc);
}

void Frame::ReopenWithEncoding(Document* doc, Encoding encoding, bool reopen) {
    if (!doc) return;
    if (reopen) {
        if (!doc->path.empty()) ReloadDoc(doc, encoding, true);
        else Notify(Tr(L"Save the document first - Reopen reads the file from disk."), 5000);
        return;
    }
    if (doc->encoding == encoding && !doc->binary) return;
    doc->encoding = encoding;
    doc->binary = false;
    doc->modified = true;
    doc->forceModified = true;
    TheApp.RefreshDoc(doc);
    Notify(Format(L"The file will be saved as {0}.", EncodingName(encoding)), 5000);
}

void Frame::SetEol(Document* doc, int eolMode) {
    if (!doc) return;
    EditorView* view = nullptr;
    for (Pane& pane : panes)
        if (pane.view.doc == doc && pane.view.hwnd) view = &pane.view;
    if (!view) return;
    // Taken before converting: the conversion's own edit already marks the document modified, and a
    // change of mode must still count as a change after that edit is undone.
    const bool wasModified = doc->modified;
    view->Call(SCI_CONVERTEOLS, static_cast<uptr_t>(eolMode));
    view->Call(SCI_SETEOLMODE, static_cast<uptr_t>(eolMode));
    if (eolMode != doc->eolMode) {
        doc->eolMode = eolMode;
        doc->mixedEols = false;
        if (!wasModified) {
            doc->modified = true;
            doc->forceModified = true;
        }
    }
    TheApp.RefreshDoc(doc);
}

void Frame::ShowPanel(PanelKind kind, bool show) {
    if (!panelHost) return;
    if (show) {
        const UiMode lowest = PanelLowestMode(kind);
        if (mode < lowest) SetMode(lowest);
    }
    panelHost->Show(kind, show);
    Layout();
    UpdateToolBar();
}

Panel* Frame::GetBottomPanel(PanelKind kind, bool show) {
    if (!panelHost) return nullptr;
    if (show && !panelHost->IsShown(kind)) {
        if (mode == UiMode::Simple) SetMode(UiMode::Advanced);
        panelHost->Show(kind, true);
        Layout();
        UpdateToolBar();
    }
    return panelHost->Get(kind, show);
}
