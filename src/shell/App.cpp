#include "shell/App.h"

#include <scintilla/Scintilla.h>

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Thread.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Languages.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/Session.h"
#include "shell/Startup.h"

App TheApp;

namespace {

void BringToFront(Frame* frame) {
    if (!frame || !frame->hwnd) return;
    if (IsIconic(frame->hwnd)) ShowWindow(frame->hwnd, SW_RESTORE);
    SetForegroundWindow(frame->hwnd);
}

UiMode ClampMode(int mode) { return static_cast<UiMode>(std::clamp(mode, 0, kModeCount - 1)); }

// Whether a window may take documents now: not closing, and not disabled under a modal dialog of its
// own, which may hold pointers to its views and documents.
bool TakesDocuments(const Frame* frame) { return !frame->closing && IsWindowEnabled(frame->hwnd); }

}  // namespace

Document* KeptDoc::Get() const {
    return doc_ && doc_->StillOpen(id_) ? doc_ : nullptr;
}

Document* App::AddDoc(std::unique_ptr<Document> doc) {
    doc->id = nextDocId++;
    Document* raw = doc.get();
    OpenDocuments().push_back(std::move(doc));
    return raw;
}

int App::NextUntitledNumber() const {
    std::set<int> used;
    for (const auto& doc : OpenDocuments())
        if (doc->path.empty()) used.insert(doc->untitledNumber);
    int n = 1;
    while (used.count(n)) ++n;
    return n;
}

Document* App::NewUntitled() { return AddDoc(Document::NewUntitled(NextUntitledNumber())); }

Document* App::FindDoc(std::wstring_view path, const Document* other) const {
    if (path.empty()) return nullptr;
    bool anyFile = false;
    for (const auto& doc : OpenDocuments()) {
        if (doc.get() == other || doc->path.empty()) continue;
        if (EqualsNoCase(doc->path, path)) return doc.get();
        anyFile = true;
    }
    if (!anyFile) return nullptr;
    // Spelled otherwise: a short name, a link or a junction, a linked folder on the way. Each document
    // keeps the key of its path, so this opens the one path asked about (and, once, each document's).
    const FileKey key = KeyOf(path);
    for (const auto& doc : OpenDocuments()) {
        if (doc.get() == other || doc->path.empty() || !SameFile(doc->Key(), key)) continue;
        // The kept key may be older than the file: a file deleted or renamed since leaves its number
        // to the next file made on the volume. What the document's path names now decides.
        doc->keyKnown = false;
        if (SameFile(doc->Key(), key)) return doc.get();
    }
    return nullptr;
}

Document* App::OpenPath(const OpenRequest& request, std::wstring& error) {
    std::wstring full = FullPath(request.path);
    if (Document* open = FindDoc(full)) return open;
    if (FolderExists(full)) {
        error = Tr(L"This is a folder. Use File > Open Folder as Workspace to browse it.");
        return nullptr;
    }
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::wstring parent = ParentFolder(full);
        if (!FolderExists(parent)) {
            error = Format(L"The folder {0} does not exist.", parent);
            return nullptr;
        }
        auto doc = Document::NewUntitled(0);
        doc->path = full;
        doc->language = request.language ? request.language : Languages::ForFile(full, {});
        if (request.encodingGiven) doc->encoding = request.encoding;
        doc->preferredMode = PreferredModeFor(full, doc.get());
        return AddDoc(std::move(doc));
    }
    OpenOptions options;
    if (request.encodingGiven) options.encoding = request.encoding;
    options.language = request.language;
    options.readOnly = request.readOnly;
    options.noLargeFile = request.noLargeFile;
    auto doc = Document::Open(full, options, error);
    if (!doc) return nullptr;
    doc->preferredMode = PreferredModeFor(full, doc.get());
    return AddDoc(std::move(doc));
}

void App::ReleaseDoc(Document* doc) {
    if (!doc || doc->viewCount >= 1) return;
    for (Frame* frame : frames) {
        for (Frame::Pane& pane : frame->panes) {
            if (pane.view.doc != doc || !pane.view.hwnd) continue;
            pane.view.doc = nullptr;
            pane.view.Call(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
            pane.view.Call(SCI_SETVSCROLLBAR, 1);
            pane.view.Call(SCI_SETDOCPOINTER, 0, 0);
        }
    }
    if (!doc->snapshotFile.empty() && (!doc->modified || Discarded(doc))) DeleteBackup(doc->snapshotFile);
    std::erase(discardedDocs, doc->id);
    // A source that others keep too (a server file's binding) learns when its document has gone.
    const std::shared_ptr<DocumentSource> kept = doc->SharedSource();
    auto& docs = OpenDocuments();
    auto it = std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d.get() == doc; });
    if (it != docs.end()) docs.erase(it);
    if (kept) kept->Released();
}

void App::RefreshDoc(Document* doc) {
    for (Frame* frame : std::vector<Frame*>(frames))
        if (frame->HasDoc(doc)) frame->RefreshDoc(doc);
}

void App::NoteEdit(Document* doc) {
    if (!doc) return;
    for (Frame* frame : frames)
        for (Frame::Pane& pane : frame->panes)
            if (pane.view.doc == doc) return;
    doc->changeCount += 1;
    doc->modified = !doc->isVirtual;
    RefreshDoc(doc);
    for (Feature* feature : Features().All()) feature->DocumentEdited(doc);
}

Frame* App::WindowFor(UiMode mode, Frame* preferred) {
    if (preferred && HasFrame(preferred) && TakesDocuments(preferred) && preferred->mode != UiMode::Simple)
        return preferred;
    Frame* chosen = nullptr;
    for (Frame* frame : frames) {
        if (!TakesDocuments(frame) || frame->mode == UiMode::Simple) continue;
        if (!chosen || frame->lastActivation > chosen->lastActivation) chosen = frame;
    }
    if (!chosen && !sessionLoaded && !noSession && TheSettings.RestoreSession && LoadSession()) {
        for (Frame* frame : frames) {
            if (!TakesDocuments(frame) || frame->mode == UiMode::Simple) continue;
            if (!chosen || frame->lastActivation >= chosen->lastActivation) chosen = frame;
        }
    }
    if (!chosen) return NewFrame(mode);
    if (chosen->mode < mode) chosen->SetMode(mode);
    return chosen;
}

void App::Open(const LaunchArgs& args, Frame* preferred) {
    if (args.noSession) noSession = true;

    if (args.requests.empty()) {
        if (!frames.empty() && !args.newWindow) {
            BringToFront(LatestFrame());
            return;
        }
        const UiMode mode = ClampMode(args.modeGiven ? args.mode
                                      : TheSettings.StartupMode >= 0 ? TheSettings.StartupMode
                                                                     : TheSettings.LastMode);
        if (mode != UiMode::Simple && !sessionLoaded && !noSession && TheSettings.RestoreSession && frames.empty() &&
            LoadSession())
            return;
        if (Frame* frame = NewFrame(mode)) frame->ShowDoc(NewUntitled(), true, -1, true);
        return;
    }

    Frame* last = nullptr;
    // A window shows the documents as they come and activates the last of them at the end: activating
    // each of a thousand documents in turn would attach, style and report every one of them for nothing.
    std::vector<std::pair<Frame*, KeptDoc>> toActivate;
    auto activatedNow = [&](Frame* window) {
        std::erase_if(toActivate, [&](const auto& entry) { return entry.first == window; });
    };
    for (const OpenRequest& request : args.requests) {
        // A folder or a project file goes to its feature, in a window of at least the mode it wants (or
        // the mode the command line asks for, when higher).
        if (const PathOpenerRow* opener = PathOpenerFor(request.path)) {
            const UiMode mode = std::max(opener->window, args.modeGiven ? ClampMode(args.mode) : UiMode::Simple);
            Frame* window = WindowFor(mode, preferred);
            if (!window) continue;
            if (window->mode >= opener->lowest) opener->open(*window, request.path);
            if (!HasFrame(window)) continue;
            // A window never shows an editor without a document: one made for the path alone gets its
            // untitled document, so what is typed there is saved or asked about like anything else.
            if (window->TabCount() == 0) window->ShowDoc(NewUntitled(), true, -1, true);
            last = window;
            continue;
        }

        Frame* window = nullptr;
        Document* doc = FindDoc(FullPath(request.path));
        if (doc) {
            // A window under a modal dialog is left as it is: the document is shown in another.
            for (Frame* frame : frames)
                if (frame->HasDoc(doc) && TakesDocuments(frame)) window = frame;
            if (window) {
                window->ActivateDoc(doc);
                activatedNow(window);
            }
        } else {
            std::wstring error;
            doc = OpenPath(request, error);
            if (!doc) {
                Frame* owner = LatestFrame();
                dialogs::ShowError(owner ? owner->hwnd : nullptr, Format(L"Could not open {0}", FileName(request.path)),
                                   error);
                continue;
            }
        }

        if (!window) {
            const int mode = request.modeGiven ? request.mode : args.modeGiven ? args.mode : doc->preferredMode;
            const UiMode g = ClampMode(mode);
            if (args.newWindow || request.newWindow || !TheSettings.SingleInstance) {
                window = NewFrame(g);
            } else if (g != UiMode::Simple) {
                window = WindowFor(g, preferred);
            } else if (!TheSettings.SimpleOwnWindow) {
                window = LatestFrame(true);
                if (!window) window = NewFrame(UiMode::Simple);
            } else {
                for (Frame* frame : frames) {
                    if (!TakesDocuments(frame) || frame->mode != UiMode::Simple || frame->TabCount() != 1) continue;
                    Document* active = frame->ActiveDoc();
                    if (active && active->IsPristine()) window = frame;
                }
                if (!window) window = NewFrame(UiMode::Simple);
            }
            if (!window) {
                // Nothing shows it: a document read for nothing is not kept.
                ReleaseDoc(doc);
                continue;
            }
            // A line to go to needs the document in the view at once.
            const bool now = request.line > 0;
            window->ShowDoc(doc, now, -1, true);
            activatedNow(window);
            if (!now) toActivate.emplace_back(window, KeptDoc(doc));
            AddRecentFile(doc->path);
        }

        DocumentSource* source = request.line > 0 && window->ActiveDoc() ? window->ActiveDoc()->Source() : nullptr;
        if (request.line > 0 &&
            !(source && source->GoToLine(*window, request.line, request.column > 0 ? request.column : 0))) {
            EditorView& view = window->panes[window->activePane].view;
            if (view.hwnd) {
                view.GoToLine(request.line - 1);
                if (request.column > 0) {
                    const sptr_t position = view.Call(SCI_FINDCOLUMN, static_cast<uptr_t>(request.line - 1),
                                                      static_cast<sptr_t>(request.column - 1));
                    view.SetSel(position, position);
                }
            }
        }
        last = window;
    }
    for (const auto& [window, kept] : toActivate)
        if (Document* doc = kept.Get(); doc && HasFrame(window)) window->ActivateDoc(doc);
    if (last && HasFrame(last)) BringToFront(last);
}

Frame* App::NewFrame(UiMode mode) {
    Frame* frame = Frame::Create(mode);
    if (!frame) return nullptr;
    frames.push_back(frame);
    if (mode == UiMode::Expert) StartExpertServices();
    return frame;
}

void App::StartExpertServices() {
    if (!clipboardListener && ipcWindow) clipboardListener = AddClipboardFormatListener(ipcWindow) != FALSE;
    if (!expertStarted) {
        expertStarted = true;
        for (Feature* feature : Features().All()) feature->ExpertStarted();
    }
}

Frame* App::LatestFrame(bool takingDocuments) const {
    Frame* best = nullptr;
    for (Frame* frame : frames) {
        if (frame->closing || (takingDocuments && !TakesDocuments(frame))) continue;
        if (!best || frame->lastActivation > best->lastActivation) best = frame;
    }
    return best;
}

bool App::HasFrame(const Frame* frame) const {
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

void App::CloseAll() {
    closingAll = true;
    if (TheSettings.RestoreSession) SaveSession();
    for (Frame* frame : std::vector<Frame*>(frames)) {
        if (!HasFrame(frame)) continue;
        SendMessageW(frame->hwnd, WM_CLOSE, 0, 0);
        if (HasFrame(frame)) {
            CancelClose();
            break;
        }
    }
}

void App::CancelClose() {
    closingAll = false;
    for (Frame* frame : frames) frame->closeApproved = false;
    ForgetDiscarded();
}

bool App::Discarded(const Document* doc) const {
    return doc && std::find(discardedDocs.begin(), discardedDocs.end(), doc->id) != discardedDocs.end();
}

void App::ForgetDiscarded() {
    if (discardedDocs.empty()) return;
    discardedDocs.clear();
    if (TheSettings.RestoreSession) SaveSession();
}

void App::ApplyTheme() {
    SetThemeName(TheSettings.Theme);
    ApplyAppDarkMode(IsDarkTheme());
    for (Frame* frame : std::vector<Frame*>(frames)) frame->ApplyTheme();
}

void App::ApplySettings() {
    for (Frame* frame : std::vector<Frame*>(frames)) {
        frame->ApplyModeLayout();
        frame->RebuildMenu();
        frame->toolBar.SetCommands(ToolBarIds(frame->mode));
        frame->UpdateToolBar();
        for (Frame::Pane& pane : frame->panes) {
            EditorView& view = pane.view;
            if (view.doc && view.doc->language) view.styledLanguage = view.doc->language;
            else if (view.languageOverride) view.styledLanguage = view.languageOverride;
            else view.styledLanguage = Languages::all.empty() ? nullptr : Languages::all.front().get();
            view.styledThemeGen = ThemeGeneration();
            int dpi = static_cast<int>(view.hwnd ? GetDpiForWindow(view.hwnd) : GetDpiForSystem());
            if (dpi == 0) dpi = 96;
            view.dpi = view.styledDpi = dpi;
            if (view.hwnd) view.ApplyTheme(CurrentTheme());
        }
        frame->EachPart([](WindowPart& part) { part.SettingsChanged(); });
    }
    if (ipcWindow) {
        KillTimer(ipcWindow, kTimerBackup);
        SetTimer(ipcWindow, kTimerBackup, static_cast<UINT>(TheSettings.BackupInterval) * 1000u, nullptr);
    }
}

namespace {

// The paths waiting to be told to the shell's recent documents, and whether the thread that tells it
// runs. Never destroyed: that thread may still run while the program ends.
struct ShellRecent {
    std::mutex mutex;
    std::condition_variable added;
    std::deque<std::wstring> pending;
    ULONGLONG lastAdded = 0;  // tick count of the latest path
    bool telling = false;
};
ShellRecent& PendingShellRecent() {
    static ShellRecent* recent = new ShellRecent;
    return *recent;
}

// The shell writes a shortcut for each recent document, which can take a good part of a second (under
// Wine it does): it is told on a thread of its own, so opening a thousand files never waits for it. That
// thread waits until no path came for kShellRecentQuietMs, so it never slows a burst of openings down,
// and of a burst the shell hears the latest kShellRecentBacklog paths.
constexpr size_t kShellRecentBacklog = 30;
constexpr ULONGLONG kShellRecentQuietMs = 1000;

void TellShellLater(const std::wstring& path) {
    ShellRecent& recent = PendingShellRecent();
    std::lock_guard<std::mutex> lock(recent.mutex);
    auto& pending = recent.pending;
    std::erase_if(pending, [&](const std::wstring& p) { return EqualsNoCase(p, path); });
    pending.push_back(path);
    while (pending.size() > kShellRecentBacklog) pending.pop_front();
    recent.lastAdded = GetTickCount64();
    recent.added.notify_all();
    if (recent.telling) return;
    try {
        StartDetachedThread([&recent] {
            const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            for (;;) {
                std::wstring next;
                {
                    std::unique_lock<std::mutex> guard(recent.mutex);
                    for (;;) {
                        const ULONGLONG quiet = GetTickCount64() - recent.lastAdded;
                        if (quiet >= kShellRecentQuietMs) break;
                        recent.added.wait_for(guard, std::chrono::milliseconds(kShellRecentQuietMs - quiet));
                    }
                    if (recent.pending.empty()) {
                        recent.telling = false;
                        break;
                    }
                    next = std::move(recent.pending.front());
                    recent.pending.pop_front();
                }
                SHAddToRecentDocs(SHARD_PATHW, next.c_str());
            }
            if (SUCCEEDED(com)) CoUninitialize();
        });
        recent.telling = true;
    } catch (...) {
        pending.clear();  // no thread: the shell is not told
    }
}

}  // namespace

void AddRecentFile(const std::wstring& path) {
    if (path.empty() || TheSettings.RecentMax <= 0) return;
    auto& list = TheSettings.RecentFiles;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::wstring& p) { return EqualsNoCase(p, path); }),
               list.end());
    list.insert(list.begin(), path);
    if (list.size() > static_cast<size_t>(TheSettings.RecentMax)) list.resize(static_cast<size_t>(TheSettings.RecentMax));
    TellShellLater(path);
}

void RememberClosedFile(std::vector<std::wstring>& list, const std::wstring& path) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::wstring& p) { return EqualsNoCase(p, path); }),
               list.end());
    list.push_back(path);
    while (list.size() > kClosedFilesMax) list.erase(list.begin());
}

bool ExtensionInList(std::wstring_view ext, std::wstring_view list) {
    for (const std::wstring& raw : Split(list, L';', true)) {
        size_t b = 0, e = raw.size();
        while (b < e && iswspace(raw[b])) ++b;
        while (e > b && iswspace(raw[e - 1])) --e;
        std::wstring_view piece(raw.data() + b, e - b);
        if (!piece.empty() && piece.front() == L'.') piece.remove_prefix(1);
        if (!piece.empty() && EqualsNoCase(piece, ext)) return true;
    }
    return false;
}

UiMode PreferredModeFor(std::wstring_view path, const Document* doc) {
    std::wstring ext = FileExtension(path);
    if (!ext.empty() && ExtensionInList(ext, TheSettings.Expert)) return UiMode::Expert;
    if (doc && doc->binary && TheSettings.BinaryToExpert) return UiMode::Expert;
    if (!ext.empty() && ExtensionInList(ext, TheSettings.Simple)) return UiMode::Simple;
    const Language* language = doc ? doc->language : Languages::ForFile(path, {});
    if (language && !language->lexer.empty()) return UiMode::Advanced;
    return UiMode::Simple;
}
