#include "lsp/Edits.h"

#include <memory>

#include <scintilla/Scintilla.h>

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

namespace {

struct Entry {
    Document* doc = nullptr;
    bool openedHere = false;
    FileEdits file;              // the server's edits of the document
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

}  // namespace

bool ApplyWorkspaceEdit(Frame* frame, const WorkspaceEdit& edit, Units units, Server* server, std::wstring& error) {
    error.clear();
    if (edit.skipped) {
        error = Tr(L"The language server wanted to create, rename or delete a file, so nothing was changed.");
        return false;
    }
    std::vector<Entry> entries;
    auto refuse = [&](std::wstring why) {
        for (const Entry& e : entries)
            if (e.openedHere) TheApp.ReleaseDoc(e.doc);
        error = std::move(why);
        return false;
    };
    for (const FileEdits& file : edit.files) {
        const std::wstring named = UriToPath(file.uri);
        if (named.empty()) return refuse(Tr(L"The language server named a file Orvane can't open, so nothing was changed."));
        const std::wstring path = FullPath(named);
        Document* doc = TheApp.FindDoc(path);
        // Two URIs of one file (they differ in letter case or escapes): their edits are resolved
        // together against the one text, so that they are checked for overlaps with each other.
        Entry* same = nullptr;
        for (Entry& e : entries)
            if (doc && e.doc == doc) same = &e;
        if (same) {
            same->file.edits.insert(same->file.edits.end(), file.edits.begin(), file.edits.end());
            if (file.version && !same->file.version) same->file.version = file.version;
            if (std::wstring why = Check(*same, units, server); !why.empty()) return refuse(why);
            continue;
        }
        Entry entry;
        entry.doc = doc;
        entry.file = file;
        if (!entry.doc && FileExists(path)) {
            OpenRequest request;
            request.path = path;
            std::wstring ignored;
            entry.doc = TheApp.OpenPath(request, ignored);
            entry.openedHere = entry.doc != nullptr;
        }
        if (!entry.doc) return refuse(Format(L"Could not open {0}, so nothing was changed.", FileName(path)));
        const std::wstring why = Check(entry, units, server);
        entries.push_back(std::move(entry));
        if (!why.empty()) return refuse(why);
    }
    // A file opened here needs a window to show it, or its changes would be lost with it.
    const bool haveFrame = frame && TheApp.HasFrame(frame);
    for (const Entry& entry : entries)
        if (entry.openedHere && !haveFrame)
            return refuse(Format(L"Could not open {0}, so nothing was changed.", FileName(entry.doc->path)));
    for (Entry& entry : entries) {
        ApplyEdits(entry.doc, entry.edits);
        // A file opened here shows as a changed tab behind the current one, so that it can be saved.
        if (entry.openedHere && haveFrame) frame->ShowDoc(entry.doc, false, frame->activePane, false);
        if (TheSettings.LspEnabled && (entry.openedHere || entry.doc->lsp)) EnsureAttached(entry.doc);
    }
    return true;
}

}  // namespace lsp
