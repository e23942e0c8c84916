#include "lsp/Edits.h"

#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>

#include <scintilla/Scintilla.h>

#include "base/AnswerOutside.h"
#include "base/FileIdentity.h"
#include "base/HeldInput.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/TentativeEdit.h"
#include "large/LargeFile.h"
#include "lsp/Attach.h"
#include "lsp/Lsp.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "lsp/Worker.h"
#include "remote/RemoteFile.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

// The edits into the view, from the last to the first: earlier offsets stay valid, and insertions at one
// offset end up in the server's order.
void ReplaceEdits(const EditorView& view, const std::vector<ByteEdit>& edits) {
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(it->start), static_cast<sptr_t>(it->end));
        view.Call(SCI_REPLACETARGET, it->newText.size(), reinterpret_cast<sptr_t>(it->newText.data()));
    }
}

// Records the change of a document and sends its text to its server.
void NoteEdits(Document* doc) {
    TheApp.NoteEdit(doc);
    if (doc->lsp && doc->lsp->server && doc->lsp->server->state == State::Running && doc->lsp->opened &&
        doc->changeCount != doc->lsp->syncedChange)
        doc->lsp->server->SyncDoc(doc, false);
}

}  // namespace

void ApplyEdits(Document* doc, const std::vector<ByteEdit>& edits) {
    if (!doc || edits.empty() || doc->largeFile) return;
    {
        HostLease lease(*doc);
        EditorView& view = lease.View();
        view.Call(SCI_BEGINUNDOACTION);
        ReplaceEdits(view, edits);
        view.Call(SCI_ENDUNDOACTION);
    }
    NoteEdits(doc);
}

std::wstring ShortName(const Document* doc) {
    if (doc->isVirtual && !doc->title.empty()) return doc->title;
    if (doc->remote) return doc->remote->name;
    if (!doc->path.empty()) return FileName(doc->path);
    return Format(L"Untitled {0}", doc->untitledNumber);
}

std::wstring UnreadableEditText() {
    return Tr(L"The language server sent a change Orvane can't read, so nothing was changed.");
}

namespace {

// A slice of opening and checking, or of changing the documents, takes about this long before the
// window gets its turn.
constexpr double kEditSliceMs = 40;
constexpr unsigned kProgressMs = 3000;
uint64_t (*g_clock)() = nullptr;

// Milliseconds on the edits' clock.
double NowMs() {
    if (g_clock) return static_cast<double>(g_clock());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Files the question names.
constexpr size_t kAskedNames = 8;
// Edits waiting behind the one under way; more are refused.
constexpr size_t kMaxWaitingEdits = 16;

// One document of a workspace edit: every spelling of its path gathered.
struct Entry {
    std::wstring path;            // full
    bool tentative = false;       // its changes can still be taken back whole
    Document* doc = nullptr;      // valid within a step; found again by docId in the next
    int docId = 0;
    int64_t changeCount = 0;      // of the document when it was checked
    bool openedHere = false;
    FileEdits file;               // the server's edits of the document, of all its spellings
    std::vector<ByteEdit> edits;  // resolved
    dialogs::ViewPlaces places;   // where the views that show the document stood before its changes
};

// The name that a refusal gives a path: its file name, or the whole path when it ends in a separator.
std::wstring RefusedName(std::wstring_view path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    const std::wstring name = FileName(path);
    return name.empty() ? std::wstring(path) : name;
}

// Why the entry's document can't take the edits, or empty.
std::wstring Check(Entry& entry, Units units, Server* server) {
    Document* doc = entry.doc;
    if (doc->readOnly || doc->readOnlyOnDisk || doc->largeFile || doc->binary)
        return Format(L"{0} can't be changed, so nothing was.", ShortName(doc));
    const bool inStep = doc->lsp && doc->lsp->opened && server && doc->lsp->server.get() == server;
    const std::wstring changed =
        Format(L"{0} has changed since the language server looked at it, so nothing was changed.", doc->DisplayName());
    if (entry.file.version && (!doc->lsp || doc->lsp->version != *entry.file.version)) return changed;
    if (!entry.openedHere && (inStep ? doc->changeCount != doc->lsp->syncedChange : doc->modified)) return changed;
    std::optional<std::vector<ByteEdit>> resolved =
        ResolveEdits(doc->Utf8Text(), entry.file.edits, units == Units::Utf16);
    if (!resolved) return Format(L"The changes don't fit {0}, so nothing was changed.", doc->DisplayName());
    entry.edits = std::move(*resolved);
    entry.docId = doc->id;
    entry.changeCount = doc->changeCount;
    return {};
}

// Whether the server may change the file: it lies in the server's folder (as resolved: a link in the
// folder that leads out of it does not make a file its own), or is a document it serves.
bool ServersOwn(const Server& server, const std::wstring& path) {
    if (ResolvesInside(path, server.workspace.folder)) return true;
    const Document* doc = TheApp.FindDoc(path);
    return doc && server.documents.count(doc->id) != 0;
}

// A workspace edit on its way: gathered, perhaps asked about, its documents opened and checked a slice
// at a time, then applied in one step.
struct EditJob {
    WindowHost* frame = nullptr;
    WorkspaceEdit edit;
    Units units = Units::Utf16;
    std::weak_ptr<Server> server;
    bool fromServer = false;  // the edit comes from a server, whose folder bounds it
    bool ask = false;
    EditDone done;
    std::vector<Entry> entries;
    size_t gathered = 0;      // files of the edit gathered into entries so far
    std::unordered_map<std::wstring, size_t> byPath;  // the entries by resolved path
    size_t checked = 0;       // entries opened and checked so far
    bool stopped = false;     // Esc
    bool applied = false;     // every change is made
    size_t shown = 0;         // entries shown as tabs and attached so far, once applied

    // Gathers the entries by file until all are or the time is up; why the edit is refused before
    // anything opens, or empty.
    std::wstring Gather(double untilMs);
    // Opens and checks entries until all are or the time is up; why the edit is refused, or empty.
    std::wstring OpenAndCheck(double untilMs);
    // The entries' documents as checked, then every change; why the edit is refused (or was stopped),
    // or empty.
    std::wstring Apply();
    // Shows the files opened here as tabs and brings the documents' attachment up to date until all
    // are or the time is up; true when all are.
    bool Show(double untilMs);
    // Releases the documents opened here.
    void Release();
    // The question before files are opened, when one is due: true to go on.
    bool Confirmed();
};

std::wstring EditJob::Gather(double untilMs) {
    if (edit.skipped)
        return Tr(L"The language server wanted to create, rename or delete a file, so nothing was changed.");
    if (edit.unreadable) return UnreadableEditText();
    std::shared_ptr<Server> owner = server.lock();
    if (fromServer && !owner) return Tr(L"The language server ended, so nothing was changed.");
    // The files by their resolved paths, before anything opens: two spellings of one file (letter case,
    // escapes, "dir/../", a short name, a link) are one document, their edits resolved together so that
    // they are checked for overlaps with each other. Resolving a path asks the file system: one file at
    // least a slice.
    for (const size_t first = gathered; gathered < edit.files.size(); ++gathered) {
        if (gathered > first && NowMs() >= untilMs) return {};
        const FileEdits& file = edit.files[gathered];
        const std::wstring path = ServerFilePath(file.uri, owner ? owner->workspace.folder : std::wstring());
        if (path.empty()) return Tr(L"The language server named a file Orvane can't open, so nothing was changed.");
        if (owner && !ServersOwn(*owner, path))
            return Format(L"{0} asked to change files outside its folder, so nothing was changed.", owner->spec.name);
        auto [found, added] = byPath.try_emplace(Lower(ResolvedPath(path)), entries.size());
        if (added) {
            if (entries.size() == kMaxEditFiles)
                return Format(L"The language server wanted to change more than {0} files at once, so nothing "
                              L"was changed.",
                              kMaxEditFiles);
            Entry entry;
            entry.path = path;
            entry.file.uri = file.uri;
            entries.push_back(std::move(entry));
        }
        FileEdits& gathered = entries[found->second].file;
        gathered.edits.insert(gathered.edits.end(), file.edits.begin(), file.edits.end());
        if (file.version && !gathered.version) gathered.version = file.version;
    }
    return {};
}

bool EditJob::Confirmed() {
    if (!ask) return true;
    size_t opening = 0;
    for (const Entry& entry : entries) opening += TheApp.FindDoc(entry.path) == nullptr;
    if (opening <= kAskAboveFiles) return true;
    if (!host::Alive(frame)) return false;
    std::shared_ptr<Server> owner = server.lock();
    const std::wstring folder = owner ? owner->workspace.folder : std::wstring();
    std::wstring content;
    // Named with their folders: within the server's folder from there, else in full.
    for (size_t i = 0; i < entries.size() && i < kAskedNames; ++i)
        content += (i ? L"\n" : L"") + (folder.empty() ? entries[i].path : WorkspaceName(entries[i].path, folder));
    if (entries.size() > kAskedNames) content += L"\n" + Format(L"and {0} more", entries.size() - kAskedNames);
    content += L"\n\n";
    content += Tr(L"Files that aren't open open as changed tabs. Nothing is saved until you save them.");
    return dialogs::Ask(frame->Window(), Format(L"The server wants to change {0} files. Apply?", entries.size()), content,
                        {Tr(L"&Apply")}) == 0;
}

std::wstring EditJob::OpenAndCheck(double untilMs) {
    std::shared_ptr<Server> owner = server.lock();
    // One entry at least a slice, however late the slice began.
    for (const size_t first = checked; checked < entries.size();) {
        if (checked > first && NowMs() >= untilMs) return {};
        Entry& entry = entries[checked];
        entry.doc = TheApp.FindDoc(entry.path);
        if (!entry.doc && FileExists(entry.path)) {
            OpenRequest request;
            request.path = entry.path;
            std::wstring ignored;
            entry.doc = TheApp.OpenPath(request, ignored);
            entry.openedHere = entry.doc != nullptr;
            if (entry.doc) entry.docId = entry.doc->id;
            // Stopped while the file opened (a close the window answered meanwhile): what opened goes.
            if (stopped) {
                if (entry.doc) TheApp.ReleaseDoc(entry.doc);
                entry.openedHere = false;
                return {};
            }
        }
        if (!entry.doc) return Format(L"Could not open {0}, so nothing was changed.", RefusedName(entry.path));
        if (std::wstring why = Check(entry, units, owner.get()); !why.empty()) return why;
        ++checked;
    }
    return {};
}

std::wstring EditJob::Apply() {
    // What was checked in earlier slices must still stand: the window ran in between.
    for (Entry& entry : entries) {
        entry.doc = FindDocument(entry.docId);
        if (!entry.doc) return Format(L"Could not open {0}, so nothing was changed.", RefusedName(entry.path));
        if (entry.doc->changeCount != entry.changeCount)
            return Format(L"{0} has changed since the language server looked at it, so nothing was changed.",
                          entry.doc->DisplayName());
    }
    // A file opened here needs a window to show it, or its changes would be lost with it.
    const bool haveFrame = frame && host::Alive(frame);
    for (const Entry& entry : entries)
        if (entry.openedHere && !haveFrame)
            return Format(L"Could not open {0}, so nothing was changed.", RefusedName(entry.path));
    // The changes go in a document at a time as one piece of long work, as a text command's result
    // does: between slices the window answers what other threads and programs ask, and what the user
    // gives is kept for after it. Esc or a close stops it, and the documents changed so far are taken
    // back, each as it was with nothing to redo; that is, while every one of them can be.
    held::Work work;
    bool stoppable = true;
    size_t changed = 0;
    double sliceStart = NowMs();
    auto nextSlice = [&] {
        if (NowMs() - sliceStart < kEditSliceMs) return;
        AnswerOutside();
        held::TakeWaiting();
        sliceStart = NowMs();
    };
    for (; changed < entries.size(); ++changed) {
        if (changed > 0) nextSlice();
        if (stoppable && work.StopAsked()) break;
        Entry& entry = entries[changed];
        entry.places = dialogs::ViewPlaces(nullptr, reinterpret_cast<sptr_t>(entry.doc->sciDoc));
        HostLease lease(*entry.doc);
        EditorView& view = lease.View();
        view.Call(SCI_BEGINUNDOACTION);
        entry.tentative = tentative::Begin(view);
        stoppable = stoppable && entry.tentative;
        ReplaceEdits(view, entry.edits);
        view.Call(SCI_ENDUNDOACTION);
    }
    if (changed < entries.size()) {
        // The window answers with no document lent to the worker's view: what it answers may borrow it.
        for (size_t i = changed; i-- > 0;) {
            for (bool back = false; !back;) {
                {
                    HostLease lease(*entries[i].doc);
                    back = tentative::TakeBack(lease.View(), [&] { return NowMs() - sliceStart < kEditSliceMs; });
                }
                if (!back) {
                    AnswerOutside();
                    held::TakeWaiting();
                    sliceStart = NowMs();
                }
            }
            entries[i].places.PutBack();
            nextSlice();
        }
        stopped = true;
        return Tr(L"Stopped, so nothing was changed.");
    }
    // Every change is in: kept, recorded and sent to the servers, the window still answering.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) nextSlice();
        Entry& entry = entries[i];
        if (entry.tentative) tentative::Keep(entry.doc->sciDoc);
        NoteEdits(entry.doc);
    }
    applied = true;
    return {};
}

bool EditJob::Show(double untilMs) {
    for (const size_t first = shown; shown < entries.size(); ++shown) {
        if (shown > first && NowMs() >= untilMs) return false;
        const Entry& entry = entries[shown];
        Document* doc = FindDocument(entry.docId);
        if (!doc) continue;
        // A file opened here shows as a changed tab behind the current one, so that it can be saved;
        // in another window when this one closed meanwhile.
        WindowHost* shownIn = host::Alive(frame) ? frame : host::Latest();
        if (entry.openedHere && shownIn && !doc->viewCount) shownIn->ShowDoc(doc, false, shownIn->ActivePane(), false);
        if (TheSettings.LspEnabled && (entry.openedHere || doc->lsp)) EnsureAttached(doc);
    }
    return true;
}

void EditJob::Release() {
    for (const Entry& entry : entries)
        if (entry.openedHere)
            if (Document* doc = FindDocument(entry.docId)) TheApp.ReleaseDoc(doc);
}

// The edit under way and those waiting behind it, in order.
std::deque<std::shared_ptr<EditJob>>& EditJobs() {
    static std::deque<std::shared_ptr<EditJob>> jobs;
    return jobs;
}

void RunNextJob();

// Ends the edit under way with its outcome and starts the next.
void Finish(const std::shared_ptr<EditJob>& job, std::wstring why) {
    std::deque<std::shared_ptr<EditJob>>& jobs = EditJobs();
    if (jobs.empty() || jobs.front() != job) return;  // forgotten or finished meanwhile
    if (!why.empty() || job->stopped) job->Release();
    jobs.pop_front();
    if (!jobs.empty()) Post(RunNextJob);
    if (job->done) job->done(why.empty() && !job->stopped, why);
}

void Step(const std::shared_ptr<EditJob>& job) {
    if (EditJobs().empty() || EditJobs().front() != job) return;  // forgotten meanwhile
    const double until = NowMs() + kEditSliceMs;
    if (!job->applied) {
        if (job->stopped) return Finish(job, Tr(L"Stopped, so nothing was changed."));
        if (std::wstring why = job->OpenAndCheck(until); !why.empty()) return Finish(job, std::move(why));
        // A close while a file opened ended the edit.
        if (EditJobs().empty() || EditJobs().front() != job) return;
        if (job->checked == job->entries.size()) {
            if (std::wstring why = job->Apply(); !why.empty()) return Finish(job, std::move(why));
        } else if (host::Alive(job->frame)) {
            ShowNotice(Format(L"Opening the files of the language server's change: {0} of {1} (Esc stops)",
                              job->checked, job->entries.size()),
                       kProgressMs, job->frame);
        }
        Post([job] { Step(job); });
        return;
    }
    // The changes are made: what is left can't fail, and goes on a slice at a time.
    if (!job->Show(until)) {
        if (host::Alive(job->frame))
            ShowNotice(Format(L"Showing the changed files: {0} of {1}", job->shown, job->entries.size()), kProgressMs,
                       job->frame);
        Post([job] { Step(job); });
        return;
    }
    Finish(job, {});
}

// Gathers the files a slice at a time, then asks when a question is due, and goes on with the steps.
void GatherStep(const std::shared_ptr<EditJob>& job) {
    if (EditJobs().empty() || EditJobs().front() != job) return;  // forgotten meanwhile
    if (job->stopped) return Finish(job, Tr(L"Stopped, so nothing was changed."));
    if (std::wstring why = job->Gather(NowMs() + kEditSliceMs); !why.empty()) return Finish(job, std::move(why));
    if (job->gathered < job->edit.files.size()) {
        Post([job] { GatherStep(job); });
        return;
    }
    if (!job->Confirmed()) {
        job->stopped = true;
        return Finish(job, {});
    }
    Post([job] { Step(job); });
}

void RunNextJob() {
    std::deque<std::shared_ptr<EditJob>>& jobs = EditJobs();
    if (jobs.empty()) return;
    // A copy: the job may finish, and leave the queue, within its first step.
    const std::shared_ptr<EditJob> job = jobs.front();
    GatherStep(job);
}

}  // namespace

void ApplyWorkspaceEdit(WindowHost* frame, WorkspaceEdit edit, Units units, Server* server, bool ask, EditDone done) {
    if (EditJobs().size() > kMaxWaitingEdits) {
        if (done) done(false, Tr(L"Orvane is still busy with earlier changes, so nothing was changed."));
        return;
    }
    auto job = std::make_shared<EditJob>();
    job->frame = frame;
    job->edit = std::move(edit);
    job->units = units;
    if (server) job->server = server->weak_from_this();
    job->fromServer = server != nullptr;
    job->ask = ask;
    job->done = std::move(done);
    EditJobs().push_back(job);
    if (!WorkerWindow()) EnsureWorker();
    // Never inside the caller's step: a question is a dialog, and dialogs wait for the next turn.
    if (EditJobs().size() == 1) Post(RunNextJob);
}

bool StopEdits(WindowHost* frame) {
    std::deque<std::shared_ptr<EditJob>>& jobs = EditJobs();
    if (jobs.empty() || jobs.front()->frame != frame || jobs.front()->stopped || jobs.front()->applied) return false;
    jobs.front()->stopped = true;
    return true;
}

void StopEditsOfClosingWindow(WindowHost* frame, bool willAsk) {
    std::deque<std::shared_ptr<EditJob>>& jobs = EditJobs();
    // Those waiting stop when their turn comes, before they gather anything.
    for (const std::shared_ptr<EditJob>& job : jobs)
        if (job->frame == frame && !job->applied) job->stopped = true;
    if (jobs.empty() || jobs.front()->frame != frame) return;
    const std::shared_ptr<EditJob> job = jobs.front();
    if (!job->applied) return Finish(job, Tr(L"Stopped, so nothing was changed."));
    if (!willAsk) return;
    // The changes are made: the files opened for them that no window shows yet are shown here now, so
    // that the close asks about them with the window's other documents. Being attached to their server
    // waits for the edit's next steps, should the close be cancelled.
    for (size_t i = job->shown; i < job->entries.size(); ++i) {
        const Entry& entry = job->entries[i];
        Document* doc = FindDocument(entry.docId);
        if (entry.openedHere && doc && !doc->viewCount) frame->ShowDoc(doc, false, frame->ActivePane(), false);
    }
}

void SetEditClockForTests(uint64_t (*nowMs)()) { g_clock = nowMs; }

void ForgetEdits() {
    std::deque<std::shared_ptr<EditJob>> jobs;
    jobs.swap(EditJobs());
    for (const std::shared_ptr<EditJob>& job : jobs) job->Release();
}

}  // namespace lsp
