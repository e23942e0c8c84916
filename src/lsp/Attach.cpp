/*
 * Ties open documents to language servers and unties them again. LspSync queues a window and sets
 * a timer; RunPendingSync then goes through the panes of the queued windows and attaches or
 * detaches what they show. Attach puts a state on the document and searches in the background, and
 * AttachDone joins the document to a server if the result still fits. Dropping the state takes the
 * document off its server through ~LspDoc. The queue, the set of shown notices and the server list
 * are shared by all windows.
 */
#include "lsp/Attach.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "large/HexView.h"
#include "lsp/Commands.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

std::set<std::wstring> ShownNotices;
std::vector<WindowHost*> PendingSyncFrames;

// Background work carries the id instead of a pointer, because the document may be closed before
// the result arrives.
Document* FindDocument(int id) {
    for (const std::unique_ptr<Document>& doc : OpenDocuments())
        if (doc->id == id) return doc.get();
    return nullptr;
}

namespace {

constexpr int kMarginWidth = 12;  // at 96 DPI
constexpr size_t kMaxFolderLevels = 64;
// One limit for all servers together, tested between rounds, so the last round may run a little
// past it.
constexpr unsigned kShutdownWaitMs = 200;
constexpr unsigned kShutdownPollMs = 5;

std::string LanguageIdOf(const Document* doc) { return doc && doc->language ? doc->language->id : std::string(); }

// Whether the window may serve documents at all (a comparison or distraction-free view still keeps
// its documents attached; only their marks are hidden).
bool ServesDocuments(const WindowHost* frame) { return frame->Mode() != UiMode::Simple && TheSettings.LspEnabled; }

// Lets LspSync leave the worker unmade while nothing on screen has a use for it.
bool PaneWantsServer(WindowHost* frame, int pane) {
    const EditorView& view = frame->View(pane);
    return view.doc && Eligible(view) && SpecFor(LanguageIdOf(view.doc)) != nullptr;
}

// Whether a window other than this one serves documents and shows the document in a pane.
bool ShownElsewhere(const WindowHost* frame, const Document* doc) {
    // An attachment belongs to the document, not to a window, so one window must not drop it while
    // another still needs it. The second pane counts only while the window is split.
    for (WindowHost* other : host::Windows()) {
        if (other == frame || other->Closing() || !ServesDocuments(other)) continue;
        if (other->View(0).doc == doc || (other->Split() && other->View(1).doc == doc)) return true;
    }
    return false;
}

// Compares whole paths without regard to case: allowing "C:\Work" also allows "c:\work", but not
// "C:\Work\Sub".
bool FolderAllowed(const std::vector<std::wstring>& folders, const std::wstring& folder) {
    for (const std::wstring& allowed : folders)
        if (CompareStringOrdinal(allowed.c_str(), static_cast<int>(allowed.size()), folder.c_str(),
                                 static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

// One server is shared by the documents with the same row name and workspace folder. A server that
// is stopping is passed over, so a new one can start beside it.
std::shared_ptr<Server> ServerForRow(const ServerSpec& row, const std::wstring& program, const Workspace& workspace) {
    std::shared_ptr<Server> found;
    for (const std::shared_ptr<Server>& server : ServerList)
        if (server->spec.name == row.name && !server->stopping &&
            CompareStringOrdinal(server->workspace.folder.c_str(), static_cast<int>(server->workspace.folder.size()),
                                 workspace.folder.c_str(), static_cast<int>(workspace.folder.size()),
                                 TRUE) == CSTR_EQUAL)
            found = server;
    if (found) return found;
    found = std::make_shared<Server>(row, program, workspace);
    AddServer(found);
    found->Start();
    return found;
}

PauseFn g_pause = nullptr;

void Pause(unsigned ms) {
    if (g_pause) g_pause(ms);
    else Sleep(ms);
}

}  // namespace

void SetPauseForTests(PauseFn pause) { g_pause = pause; }

bool HexShown(WindowHost* frame, int pane) { return HexView::WindowOf(frame, pane) != nullptr; }

bool Eligible(const EditorView& view) {
    const Document* doc = view.doc;
    if (!doc || doc->path.empty() || doc->isVirtual || doc->largeFile || doc->binary) return false;
    // The limit is in bytes and inclusive: 8,388,608 still passes.
    return view.Call(SCI_GETLENGTH) <= kMaxServedBytes;
}

void RunPendingSync() {
    std::vector<WindowHost*> frames;
    // The queue is emptied before the work starts, so a window that asks during the pass waits for
    // the next one and doesn't change the list being walked.
    frames.swap(PendingSyncFrames);
    for (WindowHost* frame : frames) {
        // A window may have gone during the delay, so its pointer is checked with the host before
        // it is used.
        if (!host::Alive(frame) || frame->Closing()) continue;
        for (int pane = 0; pane < (frame->Split() ? 2 : 1); ++pane) {
            Document* doc = frame->View(pane).doc;
            if (!doc) continue;
            const bool hex = HexShown(frame, pane);
            if (ServesDocuments(frame) && Eligible(frame->View(pane)) && !hex) {
                EnsureAttached(doc);
                UpdateMargin(frame, pane);
                continue;
            }
            // A pane in hex view is left as it is: it doesn't attach its document, nor does it
            // drop a server the document already has.
            if (doc->lsp && !hex && !ShownElsewhere(frame, doc)) Detach(doc);
            UpdateMargin(frame, pane);
        }
    }
    UpdateAllStatus();
}

void EnsureAttached(Document* doc) {
    if (!doc) return;
    const std::string languageId = LanguageIdOf(doc);
    if (doc->lsp) {
        // The state holds the path and language it was made for. Saving under another name or
        // choosing another language makes them differ, and the old attachment is dropped before a
        // new one is tried.
        if (doc->lsp->path == doc->path && doc->lsp->languageId == languageId) return;
        Detach(doc);
    }
    if (const ServerSpec* row = SpecFor(languageId)) Attach(doc, *row);
}

void Attach(Document* doc, const ServerSpec& row) {
    auto state = std::make_shared<LspDoc>();
    state->docId = doc->id;
    state->path = doc->path;
    state->uri = PathToUri(doc->path);
    state->languageId = LanguageIdOf(doc);
    state->serverName = row.name;
    // Set before the search begins, so that a sync in the meantime finds a matching state and
    // doesn't start a second search.
    doc->lsp = std::move(state);

    // The background task gets copies only, as the document and the row may change or go while it
    // runs.
    const int id = doc->id;
    const std::wstring path = doc->path;
    const std::wstring program = row.program;
    const bool fromFile = row.fromFile;
    RunInBackground([id, path, program, fromFile]() -> std::function<void()> {
        std::wstring found = fromFile ? ServerProgram(program) : ClangdProgram(program);
        Workspace workspace = FindWorkspace(path);
        return [id, path, found, workspace] { AttachDone(id, path, found, workspace); };
    });
}

void AttachDone(int docId, const std::wstring& path, const std::wstring& program, const Workspace& workspace) {
    Document* doc = FindDocument(docId);
    // The result is dropped if the document was closed, detached or given another path, or if it
    // already has a server from an earlier search.
    if (!doc || !doc->lsp || doc->lsp->path != path || doc->lsp->server) return;
    // The table or the document's language may have changed while the search ran.
    const ServerSpec* row = SpecFor(LanguageIdOf(doc));
    if (!row || row->name != doc->lsp->serverName) return;
    LspDoc& state = *doc->lsp;
    state.folder = workspace.folder;
    if (program.empty()) {
        state.status = State::NotInstalled;
        // insert reports true only the first time, so many files of one language bring one notice,
        // not one each.
        if (ShownNotices.insert(row->name).second) {
            const std::wstring language = doc->language ? doc->language->displayName : Tr(L"Normal Text");
            NoticeFor(doc, Format(L"{0} isn't installed, or Orvane can't find it, so {1} has no language server. "
                                  L"Preferences > Language Servers can say where it is.",
                                  row->name, language));
        }
    } else if (row->fromFile && !FolderAllowed(row->folders, workspace.folder)) {
        // A server of the user's table may run the project's own code: it starts only where allowed.
        state.status = State::OffHere;
        // The folder is part of the key, so each folder where the server is off gets its own
        // notice, once.
        if (ShownNotices.insert(row->name + L"|" + workspace.folder).second)
            NoticeFor(doc, Format(L"{0} is off in this folder, because a language server can run a project's code. "
                                  L"Tools > Language Server > Start Here turns it on.",
                                  row->name));
    } else {
        std::shared_ptr<Server> server = ServerForRow(*row, program, workspace);
        state.server = server;
        server->documents.insert(docId);
        // Zero takes back the idle time that ~LspDoc sets when a server's last document leaves.
        server->idleSince = 0;
        // A server that isn't running yet is sent nothing here; the document's id is already in
        // its set.
        if (server->state == State::Running) server->SyncDoc(doc, true);
    }
    UpdateMargins(doc);
    UpdateAllStatus();
}

void Detach(Document* doc) {
    if (!doc) return;
    ClearDiagnostics(doc);
    // When this was the last owner of the state, ~LspDoc runs here. The margins come after it
    // because UpdateMargin turns the marks off on finding no state.
    doc->lsp.reset();
    UpdateMargins(doc);
}

Workspace FindWorkspace(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    std::wstring folder;
    // A file in a drive's root keeps the backslash: "C:\a.cpp" gives "C:\", since "C:" alone means
    // the current folder of that drive. "C:\p\a.cpp" gives "C:\p".
    if (separator != std::wstring::npos)
        folder = separator == 2 && path[1] == L':' ? path.substr(0, 3) : path.substr(0, separator);
    std::wstring dir = folder;
    for (size_t level = 0; level < kMaxFolderLevels && !dir.empty(); ++level) {
        const std::wstring build = JoinPath(dir, L"build");
        std::wstring commands;
        // The order decides at each level: the folder itself, then build, then the newest
        // subfolder of build. All three come before ".git", so a repository's root with a build
        // keeps its compile commands.
        if (FileExists(JoinPath(dir, L"compile_commands.json"))) commands = dir;
        else if (FileExists(JoinPath(build, L"compile_commands.json"))) commands = build;
        else commands = NewestBuildFolder(build);
        if (!commands.empty()) return Workspace{dir, commands};
        // Either a file or a folder of this name will do, as Git uses a file in linked worktrees.
        // The walk ends here even if a folder further up has compile commands.
        if (GetFileAttributesW(JoinPath(dir, L".git").c_str()) != INVALID_FILE_ATTRIBUTES) return Workspace{dir, {}};
        std::wstring parent = ParentFolder(dir);
        // A root that is its own parent ends the walk.
        if (parent == dir) break;
        dir = std::move(parent);
    }
    return Workspace{folder, {}};
}

std::wstring NewestBuildFolder(const std::wstring& base) {
    WIN32_FIND_DATAW data;
    // Limiting the search to directories is only a hint that a file system may ignore, so the loop
    // tests the attributes itself.
    HANDLE find = FindFirstFileExW(JoinPath(base, L"*").c_str(), FindExInfoBasic, &data, FindExSearchLimitToDirectories,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return {};
    std::wstring newest;
    FILETIME newestTime{};
    do {
        const std::wstring name = data.cFileName;
        // Links and junctions are skipped along with plain files and the two dot entries.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            name == L"." || name == L"..")
            continue;
        const std::wstring sub = JoinPath(base, name);
        WIN32_FILE_ATTRIBUTE_DATA file;
        if (!GetFileAttributesExW(JoinPath(sub, L"compile_commands.json").c_str(), GetFileExInfoStandard, &file) ||
            (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // Only a later time replaces the choice, so of two equal times the one listed first stays.
        if (newest.empty() || CompareFileTime(&file.ftLastWriteTime, &newestTime) > 0) {
            newest = sub;
            newestTime = file.ftLastWriteTime;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return newest;
}

void UpdateMargin(WindowHost* frame, int pane) {
    EditorView& view = frame->View(pane);
    const Document* doc = view.doc;
    // This relies on the order of the State values: the marks show only for states that come after
    // OffHere.
    const bool on = doc && doc->lsp && ext::LspActive(frame) && doc->lsp->Shown() > State::OffHere;
    if (on != view.diagnosticMarks) {
        view.diagnosticMarks = on;
        // The width follows the view's DPI: 12 at 96 becomes 18 at 144.
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginDiagnostics, on ? MulDiv(kMarginWidth, view.dpi, 96) : 0);
        view.DefineDiagnosticMarks();
    }
    // The mask has a bit for each feature that shows notes. Only this client's bit changes here,
    // and the notes are hidden once no bit is left.
    view.noteMask = on ? (view.noteMask | EditorView::kFeatureLsp) : (view.noteMask & ~EditorView::kFeatureLsp);
    view.Call(SCI_EOLANNOTATIONSETVISIBLE, view.noteMask ? EOLANNOTATION_STANDARD : EOLANNOTATION_HIDDEN);
    view.WantDwell(EditorView::kFeatureLsp, on);
}

void UpdateMargins(Document* doc) {
    for (WindowHost* frame : host::Windows())
        for (int pane = 0; pane < 2; ++pane)
            if (frame->View(pane).doc == doc) UpdateMargin(frame, pane);
}

void StartHere(Document* doc) {
    if (!doc || !doc->lsp || doc->lsp->status != State::OffHere) return;
    // Copied because the state they come from is dropped further down, where this document is
    // among those waiting.
    const std::wstring name = doc->lsp->serverName;
    const std::wstring folder = doc->lsp->folder;
    LoadServers();
    for (ServerSpec& row : Servers.rows)
        if (row.name == name) row.folders.push_back(folder);
    // The folder is allowed for this session even when the file can't be written; the failure is said.
    if (DWORD error = SaveServers())
        NoticeFor(doc, Format(L"Could not save {0}: {1}", ServersPath(), SaveServersProblem(error)));
    // Takes the waiting documents of this row from every folder. Those in folders still not
    // allowed end up off again, without a second notice, as their key is still in ShownNotices.
    std::vector<Document*> waiting;
    for (const std::unique_ptr<Document>& open : OpenDocuments())
        if (open->lsp && open->lsp->status == State::OffHere && open->lsp->serverName == name) waiting.push_back(open.get());
    for (Document* each : waiting) {
        // EnsureAttached would keep a state whose path and language match, so the old one has to
        // go first.
        each->lsp.reset();
        EnsureAttached(each);
    }
}

void Restart(Document* doc) {
    if (!doc || !doc->lsp) return;
    if (std::shared_ptr<Server> server = doc->lsp->server) {
        // This restarts the server for all the documents it serves, not just this one.
        server->Restart();
        return;
    }
    // Forgetting the name lets the "isn't installed" notice appear again if the new search fails
    // too.
    ShownNotices.erase(doc->lsp->serverName);
    doc->lsp.reset();
    EnsureAttached(doc);
}

void NoticeFor(Document* doc, const std::wstring& text) {
    WindowHost* latest = host::Latest();
    WindowHost* target = nullptr;
    if (latest && latest->HasDoc(doc)) {
        target = latest;
    } else {
        for (WindowHost* frame : host::Windows())
            if (!frame->Closing() && frame->HasDoc(doc)) {
                target = frame;
                break;
            }
        // When no window holds the document, the latest one gets the notice; without any window it
        // is dropped.
        if (!target) target = latest;
    }
    if (target) ShowNotice(text, kServerNoticeMs, target);
}

}  // namespace lsp

LspDoc::~LspDoc() {
    // The timer is keyed by the document's id and must not outlive the state it was set for.
    lsp::CancelDebounce(lsp::kDocTimerBase + static_cast<uint64_t>(docId));
    if (!server) return;
    server->documents.erase(docId);
    // The server isn't stopped here; it is only marked as idle from now on.
    if (server->documents.empty()) server->idleSince = lsp::Now();
    // After "shutdown" a server takes nothing but "exit".
    if (opened && server->state == lsp::State::Running && server->capabilities.openClose && !server->stopping)
        server->Notify("textDocument/didClose", lsp::DocParams(uri));
}

namespace ext {

void LspSync(WindowHost* frame) {
    if (!frame || frame->Closing()) return;
    // Without a worker nothing can be attached, so a window with nothing to serve can leave. Once
    // there is one, every call goes on, because documents may also have to be detached.
    if (!lsp::WorkerWindow()) {
        if (frame->Mode() == UiMode::Simple || !TheSettings.LspEnabled) return;
        if (!lsp::PaneWantsServer(frame, 0) && !(frame->Split() && lsp::PaneWantsServer(frame, 1))) return;
        lsp::EnsureWorker();
        if (!lsp::WorkerWindow()) return;
    }
    // Done at once and not after the delay, since a pane may already show another document than
    // the one its marks were set for.
    lsp::UpdateMargin(frame, 0);
    lsp::UpdateMargin(frame, 1);
    // A window waits in the queue once, however often it asks.
    if (std::find(lsp::PendingSyncFrames.begin(), lsp::PendingSyncFrames.end(), frame) == lsp::PendingSyncFrames.end())
        lsp::PendingSyncFrames.push_back(frame);
    lsp::Debounce(lsp::kTimerAttach, lsp::kSyncDelayMs, lsp::RunPendingSync);
}

void LspSettingsChanged() {
    lsp::RememberAppliedSettings();
    if (lsp::WorkerWindow()) {
        // Documents leave before the servers shut down, while didClose can still be sent.
        for (const std::unique_ptr<Document>& doc : OpenDocuments())
            if (doc->lsp) lsp::Detach(doc.get());
        // A copy, so that the loop holds even if a shutdown changes the list.
        std::vector<std::shared_ptr<lsp::Server>> servers = lsp::ServerList;
        for (const std::shared_ptr<lsp::Server>& server : servers) server->Shutdown();
    }
    // Cleared before the windows sync, so that notices can show again under the new settings.
    lsp::ShownNotices.clear();
    for (WindowHost* frame : host::Windows()) LspSync(frame);
}

void LspShutdown() {
    lsp::ResetUi();
    std::vector<std::shared_ptr<lsp::Server>> servers = lsp::ServerList;
    for (const std::shared_ptr<lsp::Server>& server : servers) server->Shutdown();
    // The servers' answers to "shutdown" are taken in while waiting, so that "exit" goes out and the
    // ends are seen; what still runs after the wait is ended with the list.
    const uint64_t deadline = lsp::Now() + lsp::kShutdownWaitMs;
    for (;;) {
        bool running = false;
        for (const std::shared_ptr<lsp::Server>& server : servers) {
            server->Pump(lsp::Now() + lsp::kShutdownPollMs);
            if (server->ProcessRunning()) running = true;
        }
        if (!running || lsp::Now() >= deadline) break;
        lsp::Pause(lsp::kShutdownPollMs);
    }
    // Documents' states, the local copy and the list each own servers, so all three must let go
    // before a server can be destroyed. The worker is closed last, after the states have cancelled
    // their timers.
    for (const std::unique_ptr<Document>& doc : OpenDocuments()) doc->lsp.reset();
    servers.clear();
    lsp::ServerList.clear();
    lsp::PendingSyncFrames.clear();
    lsp::CloseWorker();
}

}  // namespace ext
