#include <winsock2.h>

#include <algorithm>
#include <mutex>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "panels/Panel.h"
#include "panels/PanelHost.h"
#include "remote/ConnectDialog.h"
#include "remote/Remote.h"
#include "remote/RemoteDocs.h"
#include "remote/RemotePending.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace remote {
namespace {

constexpr int kServerFilesPanel = 11;
constexpr uint64_t kAskAboveBytes = 33554432;

// What Save to Server keeps until its save step: the document's identity before the command.
struct SaveTarget {
    HWND window = nullptr;
    int id = 0;
    std::shared_ptr<RemoteFile> binding;
    std::shared_ptr<RemoteFile> before;
    std::wstring pathBefore;
};

void SaveStep(const std::shared_ptr<SaveTarget>& target) {
    Document* doc = FindDocument(target->id);
    if (!doc || !LiveWindow(target->window)) return;
    // The document changes its identity only now, and gets the old one back when the save fails.
    doc->remote = target->binding;
    doc->path.clear();
    StartSave(doc, true, [target](const std::shared_ptr<SaveState>& state) {
        Document* found = FindDocument(target->id);
        if (!found) return;
        if (!state->ok) {
            found->remote = target->before;
            found->path = target->pathBefore;
            if (LiveWindow(target->window))
                ShowRemoteError(target->window, Format(L"Could not save {0}", found->DisplayName()), state->error);
            if (!(found = FindDocument(target->id))) return;
        }
        TheApp.RefreshDoc(found);
        UpdateLinkUse();
        if (WindowHost* window = LiveWindow(target->window)) window->NoteContextChanged();
    });
}

std::vector<Saved>& Pending() {
    static std::vector<Saved>* pending = new std::vector<Saved>;
    return *pending;
}

}  // namespace

uint64_t OpenLimit() { return static_cast<uint64_t>(std::max(TheSettings.LargeFileMB, 1)) * 1048576u; }

void AddPendingSelection(const Saved& conn) { Pending().push_back(conn); }

std::vector<Saved> TakePendingSelections() {
    std::vector<Saved> taken;
    taken.swap(Pending());
    return taken;
}

std::wstring ProposedPath(const Saved& conn, const std::wstring& displayName) {
    std::string path = conn.folder.empty() ? std::string(".") : conn.folder;
    if (path.back() != '/') path += '/';
    return ToWide(path) + displayName;
}

bool AskServerPath(HWND owner, const Saved& conn, std::wstring& path) {
    dialogs::Form form(Tr(L"Save to Server"), 420);
    form.AddText(Label(conn));
    form.AddEdit(Tr(L"&Path on the server"), &path);
    form.okCaption = Tr(L"Save");
    return form.Run(owner);
}

void OpenFile(WindowHost* target, const Saved& server, const std::string& path, std::function<void()> whenFolder) {
    if (!target) return;
    if (Document* open = FindRemoteDocument(server, path)) {
        target->ShowDoc(open, true, -1, true);
        return;
    }
    Link* link = GetLink(server);
    const std::wstring name = ServerText(sftp::RemoteName(path));
    const HWND window = target->Window();
    link->connection->Stat(
        path,
        [window, server, path, name, whenFolder = std::move(whenFolder)](const sftp::Attrs& attrs, bool) {
            Post([window, server, path, name, attrs, whenFolder] {
                if (sftp::IsFolder(attrs)) {
                    if (whenFolder) whenFolder();
                    return;
                }
                const uint64_t limit = OpenLimit();
                if (attrs.size > limit) {
                    dialogs::ShowError(OwnerWindow(), Format(L"Could not open {0}", name),
                                       Tr(L"The file is too large to open from a server."));
                    return;
                }
                if (attrs.size > kAskAboveBytes &&
                    dialogs::Ask(OwnerWindow(), Format(L"{0} is {1}.", name, FormatSize(attrs.size)),
                                 Tr(L"It will take a while to read from the server."), {Tr(L"&Open")}) != 0)
                    return;
                ReadAndOpen(window, server, path, limit);
            });
        },
        [window, name](const sftp::Error& error) {
            Post([window, name, error] { ShowRemoteError(window, Format(L"Could not open {0}", name), error); });
        },
        false);
}

}  // namespace remote

namespace ext {

void SaveToServer(WindowHost* window, Document* doc) {
    if (!window || !doc) return;
    const KeptDoc kept(doc);
    std::vector<remote::Saved> list = remote::LoadSaved();
    remote::Saved conn;
    if (doc->remote) conn = remote::SavedFor(*doc->remote);
    else if (!list.empty()) conn = list.back();
    if (!remote::ConnectDialog(window->Window(), conn)) return;
    if (!(doc = kept.Get()) || !host::Alive(window)) return;
    std::wstring path = remote::ProposedPath(conn, doc->DisplayName());
    if (!remote::AskServerPath(window->Window(), conn, path) || path.empty()) return;
    if (!(doc = kept.Get()) || !host::Alive(window)) return;

    auto target = std::make_shared<remote::SaveTarget>();
    target->window = window->Window();
    target->id = doc->id;
    target->binding = remote::MakeRemoteFile(conn, ToUtf8(path));
    target->before = doc->remote;
    target->pathBefore = doc->path;
    remote::Link* link = remote::GetLink(conn);
    target->binding->connected = link->connected;
    link->connection->Stat(
        target->binding->path,
        [target](const sftp::Attrs&, bool) {
            remote::Post([target] {
                if (dialogs::Ask(remote::OwnerWindow(), Format(L"{0} is already on the server.", target->binding->name),
                                 target->binding->fullText, {Tr(L"&Replace")}) == 0)
                    remote::SaveStep(target);
            });
        },
        [target](const sftp::Error& error) {
            if (error.kind == 8) {
                remote::Post([target] { remote::SaveStep(target); });
                return;
            }
            remote::Post([target, error] { remote::ShowRemoteError(target->window, Tr(L"Save to Server"), error); });
        },
        false);
}

bool RemoteCommand(WindowHost* window, int id) {
    if (id < cmd::RemoteOpenFromServer || id > cmd::RemoteDisconnect) return false;
    if (!window) return true;
    if ((id == cmd::RemoteOpenFromServer || id == cmd::RemoteSaveToServer) &&
        (window->Mode() == UiMode::Simple || !TheSettings.RemoteEnabled))
        return true;
    Document* doc = window->ActiveDoc();
    switch (id) {
    case cmd::RemoteOpenFromServer: {
        std::vector<remote::Saved> list = remote::LoadSaved();
        remote::Saved conn = list.empty() ? remote::Saved{} : list.back();
        if (!remote::ConnectDialog(window->Window(), conn) || !host::Alive(window)) return true;
        if (PanelHost* panels = window->Panels()) {
            panels->Show(remote::kServerFilesPanel, true);
            window->Layout();
            window->UpdateToolBar();
        }
        remote::MakeSink();
        remote::GetLink(conn);
        // The panel takes the connection from the pending list; the message carries no pointer.
        remote::AddPendingSelection(conn);
        if (PanelHost* panels = window->Panels())
            if (Panel* panel = panels->Get(remote::kServerFilesPanel, false); panel && panel->hwnd)
                PostMessageW(panel->hwnd, WM_APP + 2, 1, 0);
        return true;
    }
    case cmd::RemoteSaveToServer:
        if (doc && (!doc->remote || doc->remote->savingCount == 0)) SaveToServer(window, doc);
        return true;
    case cmd::RemoteReconnect:
        if (doc && doc->remote) {
            const remote::Saved conn = remote::SavedFor(*doc->remote);
            const HWND owner = window->Window();
            const std::wstring name = doc->DisplayName();
            remote::GetLink(conn)->connection->Stat(
                doc->remote->path, [](const sftp::Attrs&, bool) {},
                [owner, name](const sftp::Error& error) {
                    if (error.kind == 8) return;  // the server was reached; only the file is gone
                    remote::Post([owner, name, error] {
                        remote::ShowRemoteError(owner, Format(L"Could not connect for {0}", name), error);
                    });
                },
                false);
        }
        return true;
    case cmd::RemoteDisconnect:
        if (doc && doc->remote) remote::DropLink(remote::ServerKey(*doc->remote));
        return true;
    default: return true;
    }
}

std::optional<bool> RemoteCommandState(WindowHost* window, int id) {
    Document* doc = window ? window->ActiveDoc() : nullptr;
    switch (id) {
    case cmd::FileReload:
        if (doc && doc->remote) return true;
        return std::nullopt;
    case cmd::RemoteSaveToServer:
        return doc && !doc->largeFile && (!doc->remote || doc->remote->savingCount == 0);
    case cmd::RemoteReconnect: return doc && doc->remote;
    case cmd::RemoteDisconnect: return doc && doc->remote && doc->remote->connected;
    default: return std::nullopt;
    }
}

}  // namespace ext
