// Saving a window's documents (Save, Save As, Save a Copy As, Save All), the questions on the way,
// and whether a window may close.
#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"

namespace {

bool IsUtfCodePage(uint32_t cp) {
    return cp == kCpUtf8 || cp == kCpUtf16Le || cp == kCpUtf16Be || cp == kCpUtf32Le || cp == kCpUtf32Be;
}

// Runs on every way out of a save. The Save As dialog and the question about lost characters change
// the document's encoding (and binary flag) before anything is written: unless the document itself
// was saved, both go back to what its file holds (unless the document was closed meanwhile). A copy
// always leaves the document as it was.
class EncodingRestore {
public:
    EncodingRestore(Document* doc, bool copy)
        : doc_(doc), copy_(copy), encoding_(doc->encoding), binary_(doc->binary) {}
    ~EncodingRestore() {
        Document* doc = doc_.Get();
        if (kept_ || !doc) return;
        const bool changed = doc->encoding != encoding_ || doc->binary != binary_;
        doc->encoding = encoding_;
        doc->binary = binary_;
        if (copy_ || changed) TheApp.RefreshDoc(doc);
    }
    EncodingRestore(const EncodingRestore&) = delete;
    EncodingRestore& operator=(const EncodingRestore&) = delete;
    // The document was written in its current encoding: that one stays.
    void Keep() { kept_ = !copy_; }

private:
    KeptDoc doc_;
    bool copy_;
    Encoding encoding_;
    bool binary_;
    bool kept_ = false;
};

// The save of one document that Save All runs: its failure is gathered with the others, told once at
// the end, rather than told by a box of its own that would stop the walk.
struct SaveAllStep {
    const Frame* frame;
    const Document* doc;
    std::vector<std::pair<std::wstring, std::wstring>>* failures;  // the file's name and why
};
SaveAllStep* g_saveAllStep = nullptr;

}  // namespace

void SetSaveQuestionForTests(SaveQuestion question) {
    if (question) {
        savedlg::CurrentHooks().askSave = question;
    } else {
        savedlg::CurrentHooks().askSave = nullptr;
    }
}

bool TextLosesCharacters(std::string_view utf8, Encoding encoding, size_t piece) {
    return LosesCharacters(utf8, encoding, piece);
}

int Frame::AskSave(Document* doc) { return savedlg::AskSave(this, doc); }

bool ConfirmInvalidBytes(HWND owner, Document* doc) {
    if (!doc || !doc->invalidEncoding) return true;
    int64_t line = -1;
    bool marked = false;
    // UTF-8 keeps the bytes that are not UTF-8 as they are: saving writes them back unchanged.
    const bool keptAsTheyAre = doc->invalidEncoding->codePage == kCpUtf8;
    {
        HostLease lease(*doc);
        EditorView& view = lease.View();
        const int64_t length = view.Call(SCI_GETLENGTH);
        const char* bytes = reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER));
        const uint32_t met = doc->invalidEncoding->codePage;
        if (!doc->modified && doc->invalidPos >= 0 && doc->invalidPos < length) {
            line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(doc->invalidPos));
            marked = !keptAsTheyAre && bytes && length - doc->invalidPos >= 3 &&
                     std::memcmp(bytes + doc->invalidPos, "\xEF\xBF\xBD", 3) == 0;
        } else if (keptAsTheyAre && bytes) {
            bool bad = false;
            const size_t at = ValidUtf8Prefix(std::string_view(bytes, static_cast<size_t>(length)), true, bad);
            if (bad) line = view.Call(SCI_LINEFROMPOSITION, at);
        } else if (IsUtfCodePage(met) && length >= 3 && bytes) {
            const std::string_view text(bytes, static_cast<size_t>(length));
            const size_t at = text.find("\xEF\xBF\xBD");
            if (at != std::string_view::npos) {
                line = view.Call(SCI_LINEFROMPOSITION, at);
                marked = true;
            }
        }
    }
    std::wstring label;
    for (const EncodingChoice& choice : EncodingList()) {
        const Encoding& e = choice.encoding;
        const bool utf32 = e.codePage == kCpUtf32Le || e.codePage == kCpUtf32Be;
        if (e.codePage == doc->invalidEncoding->codePage && e.bom == (utf32 ? doc->invalidEncoding->bom : false)) {
            label = Tr(choice.label.c_str());
            break;
        }
    }
    if (label.empty()) label = CodePageName(doc->invalidEncoding->codePage);
    std::wstring content =
        keptAsTheyAre
            ? Tr(L"Orvane shows them as their byte values and keeps them as they are: saving writes them back "
                 L"unchanged.")
        : marked ? Tr(L"Orvane shows them as \uFFFD, and saving writes that in their place, so the file changes there.")
                 : Tr(L"Orvane can't show them as they are, and saving writes what it shows in their place, so the file "
                      L"changes there.");
    if (line >= 0) content += L" " + Format(L"The first is on line {0}.", FormatNumber(line + 1));
    const std::wstring instruction =
        Format(L"{0} has bytes that aren't valid {1}.", savedlg::QuestionName(doc), label);
    return savedlg::Ask(owner, instruction, content, {Tr(L"Save &anyway")}, 0) == 0;
}

bool Frame::SaveDoc(Document* doc, bool saveAs, bool copy, bool background) {
    if (!doc) return false;
    if (const DocumentSource* source = doc->Source()) {
        const std::wstring refused = source->SaveRefused();
        if (!refused.empty()) {
            Notify(refused, 5000);
            return false;
        }
    }
    std::wstring target = doc->path;
    // What the file was read in: a reload chosen below reads it so again.
    const Encoding fileEncoding = doc->encoding;
    const bool fileBinary = doc->binary;
    // The dialog and the questions below run message loops in which the document may be closed: it is
    // found again after each of them.
    const KeptDoc kept(doc);
    EncodingRestore restore(doc, copy);

    const bool remoteSave = doc->Source() && doc->Source()->SavesItself() && !saveAs && !copy;
    if (!remoteSave && (saveAs || copy || target.empty())) {
        target = savedlg::SaveDocumentAs(hwnd, doc, copy ? Tr(L"Save a Copy As") : Tr(L"Save As"));
        if (target.empty() || !(doc = kept.Get())) return false;
        // Two documents on one path would overwrite each other's saves: refuse to take the path of
        // another open document.
        // (However the path is spelled: a short name or a link of that file is the same file.)
        if (!copy && TheApp.FindDoc(FullPath(target), doc)) {
            savedlg::ShowError(hwnd, Format(L"Could not save {0}", FileName(target)),
                               Tr(L"This file is open in another tab. Close that tab first, or save under "
                                  L"another name."));
            return false;
        }
    }

    if (doc->invalidEncoding && !copy) {
        const bool samePath = !doc->path.empty() && SameFile(doc->path, target);
        if ((remoteSave || samePath) && !ConfirmInvalidBytes(hwnd, doc)) return false;
        if (!(doc = kept.Get())) return false;
    }

    EditorView* view = nullptr;
    for (Pane& pane : panes)
        if (pane.view.doc == doc && pane.view.hwnd) view = &pane.view;
    if (view && !copy) {
        EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kSaving, doc); });
        if (!host::Alive(this) || !(doc = kept.Get())) return false;
        if (TheSettings.FinalNewline) {
            const int64_t length = view->Call(SCI_GETLENGTH);
            if (length > 0) {
                const int last = static_cast<int>(view->Call(SCI_GETCHARAT, static_cast<uptr_t>(length - 1)));
                if (last != '\n' && last != '\r') view->InsertText(length, view->EolText());
            }
        }
    }

    if (!IsUtfCodePage(doc->encoding.codePage) && !doc->binary) {
        // Every text is checked, in pieces that stop at the first lost character.
        if (doc->LosesCharacters()) {
            // UTF-8 writes every other character beyond ASCII differently too: right when the file really
            // is in this encoding, ruinous when that was a wrong guess. Then it is said, and UTF-8 is not
            // what Enter chooses.
            const bool othersChange = doc->HasNonAsciiInEncoding();
            const std::wstring name = EncodingName(doc->encoding);
            const std::wstring content =
                othersChange ? std::wstring(Tr(L"They would be replaced with '?'.")) + L" " +
                                   Format(L"Saving as UTF-8 instead changes the bytes of every non-ASCII character in "
                                          L"the file: right if it really is {0}, wrong if it is not (File > Reopen "
                                          L"with Encoding reads it in another).",
                                          name)
                             : Tr(L"They would be replaced with '?'. Save the file as UTF-8 instead?");
            const int answer = savedlg::Ask(hwnd, Format(L"Some characters cannot be saved in {0}.", name), content,
                                            {Tr(L"Save as &UTF-8"), Tr(L"Save &anyway")},
                                            othersChange ? savedlg::kCancelDefault : 0);
            if (answer < 0 || !(doc = kept.Get())) return false;
            if (answer == 0) {
                doc->encoding = Encoding{kCpUtf8, false};
                TheApp.RefreshDoc(doc);
            }
        }
    }

    if (remoteSave) {
        const bool saved = doc->Source()->Save(*this, doc, background);
        if (saved) restore.Keep();
        return saved;
    }

    if (copy) {
        // A copy replaces its file as a save does, but with no backup copy, and leaves the document's
        // path, modified state and recent files alone.
        std::wstring error;
        if (!doc->WriteCopy(target, error)) {
            savedlg::ShowError(hwnd, Format(L"Could not save {0}", FileName(target)), error);
            return false;
        }
        Notify(Format(L"Saved a copy as {0}", target), 5000);
        return true;
    }

    const std::wstring oldPath = doc->path;
    std::wstring error;
    bool changedOnDisk = false;
    bool saved = doc->Save(target, error, false, &changedOnDisk);
    if (!saved && changedOnDisk) {
        // Another program wrote the file since the document read it: its text is not lost unasked.
        const int answer = savedlg::Ask(
            hwnd, Format(L"{0} was changed by another program since it was opened.", savedlg::QuestionName(doc)),
            Tr(L"Overwrite it with your version, or reload it and lose your unsaved changes?"),
            {Tr(L"&Overwrite"), Tr(L"&Reload")}, savedlg::kCancelDefault);
        if (!host::Alive(this) || !(doc = kept.Get())) return false;
        if (answer == 1) {
            doc->encoding = fileEncoding;
            doc->binary = fileBinary;
            ReloadDoc(doc, fileBinary ? std::nullopt : std::optional<Encoding>(fileEncoding), false);
            return false;
        }
        if (answer != 0) return false;
        error.clear();
        saved = doc->Save(target, error, true);
    }
    if (!saved) {
        if (g_saveAllStep && g_saveAllStep->frame == this && g_saveAllStep->doc == doc) {
            g_saveAllStep->failures->emplace_back(FileName(target), error);
            return false;
        }
        savedlg::ShowError(hwnd, Format(L"Could not save {0}", FileName(target)),
                           error + Tr(L"\n\nTry File > Save As to save it somewhere else."));
        return false;
    }
    restore.Keep();
    doc->forceModified = false;
    if (oldPath.empty() || !EqualsNoCase(oldPath, target)) {
        Language* normal = Languages::all.empty() ? nullptr : Languages::all[0].get();
        if (doc->language == normal || saveAs) {
            Language* found = Languages::ForFile(target, "");
            if (found && found != doc->language && !(found == normal && !oldPath.empty())) SetLanguage(doc, found);
        }
    }
    // The session stops naming the document's backup before the window shows it saved.
    TheApp.TakeSavedBackup(doc);
    AddRecentFile(doc->path);
    TheApp.RefreshDoc(doc);
    Notify(Format(L"Saved {0}", doc->DisplayName()), 5000);
    UpdateToolBar();
    if (host::Alive(this) && KeptDoc(doc).Get())
        EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kSaved, doc); });
    return true;
}

bool Frame::ShownElsewhere(Document* doc, bool exiting) {
    // When the program ends every window closes: a document in several windows is asked about once, in
    // the first window that shows it. Otherwise a document that another window keeps showing stays open
    // there and is not asked about.
    for (Frame* other : TheApp.frames) {
        if (exiting && other == this) return false;
        if (other != this && (exiting || !other->closing) && other->HasDoc(doc)) return true;
    }
    return false;
}

bool Frame::SaveAll() {
    std::vector<KeptDoc> docs;
    for (Document* doc : OpenDocs()) docs.emplace_back(doc);
    // Every document is tried: one that cannot be saved (a full disk, say) leaves the others to be saved,
    // and every one that was not is named once at the end.
    std::vector<std::pair<std::wstring, std::wstring>> failures;
    bool all = true;
    for (const KeptDoc& kept : docs) {
        Document* doc = kept.Get();
        if (!doc || !doc->modified) continue;
        SaveAllStep step{this, doc, &failures};
        SaveAllStep* const outer = std::exchange(g_saveAllStep, &step);
        const bool saved = SaveDoc(doc);
        g_saveAllStep = outer;
        if (!host::Alive(this)) return false;
        if (!saved && kept.Get()) all = false;
    }
    if (failures.size() == 1) {
        savedlg::ShowError(hwnd, Format(L"Could not save {0}", failures[0].first),
                           failures[0].second + Tr(L"\n\nTry File > Save As to save it somewhere else."));
    } else if (!failures.empty()) {
        std::wstring names, reasons;
        for (const auto& [name, reason] : failures) {
            names += (names.empty() ? L"" : L", ") + name;
            reasons += (reasons.empty() ? L"" : L"\n\n") + name + L": " + reason;
        }
        savedlg::ShowError(hwnd, Format(L"Could not save {0}", names),
                           reasons + Tr(L"\n\nTry File > Save As to save them somewhere else."));
    }
    return all;
}

bool Frame::QueryClose(bool exiting) {
    const bool simple = mode == UiMode::Simple;
    bool lastMain = !simple;
    for (Frame* other : TheApp.frames)
        if (other != this && other->mode != UiMode::Simple && !other->closing) lastMain = false;
    const bool keepInSession = !simple && TheSettings.RestoreSession && TheSettings.RememberUnsaved &&
                               (exiting || lastMain) && !TheApp.SessionHasTabs();
    if (!simple && TheSettings.RestoreSession && lastMain && !exiting) TheApp.SaveSession();
    const bool leaveToSession = keepInSession && TheApp.sessionSaved;

    // Each question runs a message loop in which documents may close: they are found again after it.
    std::vector<KeptDoc> docs;
    for (Document* doc : OpenDocs()) docs.emplace_back(doc);
    bool answered = false;
    for (const KeptDoc& kept : docs) {
        Document* doc = kept.Get();
        if (!doc || !HasDoc(doc) || !doc->modified || TheApp.Discarded(doc)) continue;
        if (ShownElsewhere(doc, exiting)) continue;
        if (leaveToSession && !doc->noStyling && doc->snapshotCount == doc->changeCount && !doc->snapshotFile.empty())
            continue;
        ActivateDoc(doc);
        const int answer = AskSave(doc);
        if (answer == IDCANCEL) {
            TheApp.ForgetDiscarded();
            return false;
        }
        // Closed while the question was open: there is nothing left to save or to throw away.
        if (!(doc = kept.Get())) continue;
        if (answer == IDYES && !SaveDoc(doc) && kept.Get()) {
            TheApp.ForgetDiscarded();
            return false;
        }
        if (answer == IDNO) TheApp.discardedDocs.push_back(doc->id);
        answered = true;
    }
    // The session written before the questions may hold backups of what the user has just saved or
    // thrown away: written again, it no longer brings them back as unsaved at the next start.
    if (answered && !simple && TheSettings.RestoreSession && (lastMain || exiting)) TheApp.SaveSession();
    return true;
}
