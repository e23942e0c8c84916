// Reloading documents from disk and noticing when their files change or disappear: Reload from
// Disk, reopening with another encoding, the questions asked when another program changed or
// deleted a file, quiet reloads, followed files, and every view keeping its place across a reload.
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"

namespace {

// Holds a window's checking-disk flag for the length of one check. The window may be destroyed
// while one of the check's questions is open; its flag is then left alone.
class CheckingDisk {
public:
    explicit CheckingDisk(Frame* frame) : frame_(frame) { frame_->checkingDisk = true; }
    ~CheckingDisk() {
        if (TheApp.HasFrame(frame_)) frame_->checkingDisk = false;
    }
    CheckingDisk(const CheckingDisk&) = delete;
    CheckingDisk& operator=(const CheckingDisk&) = delete;

private:
    Frame* frame_;
};

// Whether the path names nothing any more, or a folder where the file was.
bool FileGone(const std::wstring& path) { return !FileExists(path); }

// Whether the document's file was never read or written: it has no disk stamps.
bool NeverOnDisk(const Document& doc) {
    return doc.diskTime.dwLowDateTime == 0 && doc.diskTime.dwHighDateTime == 0 && doc.diskSize == 0;
}

}  // namespace

bool Frame::ReloadDoc(Document* doc, std::optional<Encoding> forced, bool ask) {
    if (!doc || (doc->path.empty() && !doc->Source())) return false;
    // Read again, a document keeps its encoding, chosen or detected (a local file's own reading keeps it
    // too, Document::Reload); Reopen with Encoding is the way to change it.
    if (!forced && !doc->binary && doc->Source()) forced = doc->encoding;
    // A paged document reads again at once (nothing of it is edited); a server file after the question.
    if (DocumentSource* source = doc->Source(); source && source->Paged())
        if (const std::optional<bool> reloaded = source->Reload(*this, doc, forced)) return *reloaded;
    if (ask && doc->modified) {
        const KeptDoc kept(doc);
        const int chosen = savedlg::Ask(hwnd, Format(L"Reload {0} from disk?", doc->DisplayName()),
                                        Tr(L"Your unsaved changes will be lost."), {Tr(L"&Reload")});
        if (chosen != 0 || !(doc = kept.Get())) return false;
    }
    if (DocumentSource* source = doc->Source())
        if (const std::optional<bool> reloaded = source->Reload(*this, doc, forced)) return *reloaded;

    std::wstring error;
    bool stopped = false;
    if (KeepViews(doc, [&] { return doc->Reload(forced, error, &stopped); })) return true;
    // Stopped with Esc, the text and every view of it are as they were: nothing to tell.
    if (stopped) return false;
    savedlg::ShowError(hwnd, Format(L"Could not reload {0}", doc->DisplayName()), error);
    return false;
}

bool Frame::KeepViews(Document* doc, const std::function<bool()>& change) {
    std::vector<std::pair<EditorView*, ViewState>> saved;
    for (Frame* frame : TheApp.frames)
        for (Pane& pane : frame->panes)
            if (pane.view.hwnd && pane.view.doc == doc) {
                saved.emplace_back(&pane.view, ViewState{});
                pane.view.SaveViewState(saved.back().second);
            }
    if (!change()) return false;

    doc->forceModified = false;
    for (auto& [view, state] : saved) {
        view->Call(SCI_SETEOLMODE, static_cast<uptr_t>(doc->eolMode));
        view->RestoreViewState(state);
        if (doc->monitoring) view->Call(SCI_DOCUMENTEND);
    }
    EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kReloaded, doc); });
    TheApp.RefreshDoc(doc);
    return true;
}

void Frame::ApplyReloaded(Document* doc, DecodedFile& decoded) {
    if (!doc) return;
    KeepViews(doc, [&] { return doc->ApplyDecoded(decoded); });
}

void Frame::CheckDisk(Document* only) {
    if (checkingDisk || !TheSettings.DetectChanges) return;
    // The code around an open question (a save question, the Save As dialog) or a closing window still
    // holds its documents: a check now could close them under it. It runs once that is over.
    if (closing || savedlg::QuestionOpen()) {
        diskCheckWaiting = true;
        return;
    }
    for (Document* doc : OpenDocs())
        if (DocumentSource* source = doc->Source()) source->Check(*this, doc);
    if (!TheApp.HasFrame(this)) return;
    CheckingDisk guard(this);

    std::vector<KeptDoc> docs;
    if (only) docs.emplace_back(only);
    else
        for (Document* doc : OpenDocs()) docs.emplace_back(doc);

    for (const KeptDoc& kept : docs) {
        // An earlier question may have closed this window or this document.
        if (!TheApp.HasFrame(this)) return;
        Document* doc = kept.Get();
        if (!doc || !HasDoc(doc)) continue;
        if (doc->path.empty() || doc->Paged() || !doc->ChangedOnDisk()) continue;

        if (FileGone(doc->path)) {
            // A document whose file never existed (a new file named on the command line, not yet saved)
            // was not deleted: it has no disk stamps.
            if (doc->goneNoticed || NeverOnDisk(*doc)) continue;
            doc->goneNoticed = true;
            TheApp.RefreshDoc(doc);
            ActivateDoc(doc);
            const int chosen =
                savedlg::Ask(hwnd, Format(L"{0} was deleted or moved.", doc->DisplayName()),
                             Tr(L"Keep it open in Orvane? You can save it again to recreate the file."),
                             {Tr(L"&Keep"), Tr(L"&Close")});
            if (!TheApp.HasFrame(this)) return;
            if (!(doc = kept.Get())) continue;
            if (chosen == 1) {
                // Unsaved changes are not thrown away unasked: a modified document closes through the
                // save question.
                CloseDoc(doc, doc->modified);
            } else {
                doc->modified = true;
                doc->forceModified = true;
                TheApp.RefreshDoc(doc);
            }
            continue;
        }

        if (doc->monitoring && !doc->modified) {
            bool appended = false;
            EachPart([&](WindowPart& part) { appended = appended || part.FollowedFileGrew(doc); });
            if (appended) continue;
        }
        if (!doc->modified && (TheSettings.AutoReload || doc->monitoring)) {
            ReloadDoc(doc, doc->encoding, false);
            continue;
        }

        ActivateDoc(doc);
        const std::wstring content = doc->modified ? Tr(L"Reloading discards your unsaved changes.")
                                                   : Tr(L"The file has no unsaved changes in Orvane.");
        const int chosen =
            savedlg::Ask(hwnd, Format(L"{0} was changed by another program. Reload it?", savedlg::QuestionName(doc)),
                         content, {Tr(L"&Reload"), Tr(L"&Keep my version")});
        if (!TheApp.HasFrame(this)) return;
        if (!(doc = kept.Get())) continue;
        if (chosen == 0) ReloadDoc(doc, doc->encoding, false);
        else doc->RefreshDiskStamp();
    }
}
