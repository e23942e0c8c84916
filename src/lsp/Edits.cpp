#include "lsp/Edits.h"

#include <memory>
#include <unordered_map>

#include <scintilla/Scintilla.h>

#include "base/FileIdentity.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "lsp/Attach.h"
#include "lsp/Lsp.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "remote/RemoteFile.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"

namespace lsp {

void ApplyEdits(Document* doc, const std::vector<ByteEdit>& edits) {
    if (!doc || edits.empty() || doc->largeFile) return;
    {
        HostLease lease(*doc);
        EditorView& view = lease.View();
        view.Call(SCI_BEGINUNDOACTION);
        // From the last to the first: earlier offsets stay valid, and insertions at one offset end up
        // in the server's order.
        for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
            view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(it->start), static_cast<sptr_t>(it->end));
            view.Call(SCI_REPLACETARGET, it->newText.size(), reinterpret_cast<sptr_t>(it->newText.data()));
        }
        view.Call(SCI_ENDUNDOACTION);
    }
    TheApp.NoteEdit(doc);
    if (doc->lsp && doc->lsp->server && doc->lsp->server->state == State::Running && doc->lsp->opened &&
        doc->changeCount != doc->lsp->syncedChange)
        doc->lsp->server->SyncDoc(doc, false);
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

// One document of a workspace edit: every spelling of its path gathered.
struct Entry {
    std::wstring path;            // full
    Document* doc = nullptr;
    bool openedHere = false;
    FileEdits file;               // the server's edits of the document, of all its spellings
    std::vector<ByteEdit> edits;  // resolved
};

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
    return {};
}

// Whether the server may change the file: it lies in the server's folder (as resolved: a link in the
// folder that leads out of it does not make a file its own), or is a document it serves.
bool ServersOwn(const Server& server, const std::wstring& path) {
    if (ResolvesInside(path, server.workspace.folder)) return true;
    const Document* doc = TheApp.FindDoc(path);
    return doc && server.documents.count(doc->id) != 0;
}

}  // namespace

bool ApplyWorkspaceEdit(Frame* frame, const WorkspaceEdit& edit, Units units, Server* server, std::wstring& error) {
    error.clear();
    if (edit.skipped) {
        error = Tr(L"The language server wanted to create, rename or delete a file, so nothing was changed.");
        return false;
    }
    if (edit.unreadable) {
        error = UnreadableEditText();
        return false;
    }
    std::vector<Entry> entries;
    auto refuse = [&](std::wstring why) {
        for (const Entry& e : entries)
            if (e.openedHere) TheApp.ReleaseDoc(e.doc);
        error = std::move(why);
        return false;
    };
    // The files by their resolved paths, before anything opens: two spellings of one file (letter case,
    // escapes, "dir/../", a short name, a link) are one document, their edits resolved together so that
    // they are checked for overlaps with each other.
    std::unordered_map<std::wstring, size_t> byPath;
    for (const FileEdits& file : edit.files) {
        const std::wstring path = ServerFilePath(file.uri, server ? server->workspace.folder : std::wstring());
        if (path.empty())
            return refuse(Tr(L"The language server named a file Orvane can't open, so nothing was changed."));
        if (server && !ServersOwn(*server, path))
            return refuse(Format(L"{0} asked to change files outside its folder, so nothing was changed.", server->spec.name));
        auto [found, added] = byPath.try_emplace(Lower(ResolvedPath(path)), entries.size());
        if (added) {
            if (entries.size() == kMaxEditFiles)
                return refuse(Format(L"The language server wanted to change more than {0} files at once, so nothing "
                                     L"was changed.",
                                     kMaxEditFiles));
            Entry entry;
            entry.path = path;
            entry.file.uri = file.uri;
            entries.push_back(std::move(entry));
        }
        FileEdits& gathered = entries[found->second].file;
        gathered.edits.insert(gathered.edits.end(), file.edits.begin(), file.edits.end());
        if (file.version && !gathered.version) gathered.version = file.version;
    }
    for (Entry& entry : entries) {
        entry.doc = TheApp.FindDoc(entry.path);
        if (!entry.doc && FileExists(entry.path)) {
            OpenRequest request;
            request.path = entry.path;
            std::wstring ignored;
            entry.doc = TheApp.OpenPath(request, ignored);
            entry.openedHere = entry.doc != nullptr;
        }
        if (!entry.doc) return refuse(Format(L"Could not open {0}, so nothing was changed.", FileName(entry.path)));
        if (std::wstring why = Check(entry, units, server); !why.empty()) return refuse(why);
    }
    // A file opened here needs a window to show it, or its changes would be lost with it.
    const bool haveFrame = frame && TheApp.HasFrame(frame);
    for (const Entry& entry : entries)
        if (entry.openedHere && !haveFrame)
            return refuse(Format(L"Could not open {0}, so nothing was changed.", FileName(entry.path)));
    for (Entry& entry : entries) {
        ApplyEdits(entry.doc, entry.edits);
        // A file opened here shows as a changed tab behind the current one, so that it can be saved.
        if (entry.openedHere && haveFrame) frame->ShowDoc(entry.doc, false, frame->activePane, false);
        if (TheSettings.LspEnabled && (entry.openedHere || entry.doc->lsp)) EnsureAttached(entry.doc);
    }
    return true;
}

}  // namespace lsp
