#include <winsock2.h>

#include <cwchar>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "remote/Remote.h"
#include "remote/RemoteDocs.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

std::wstring SavingText(const Document* doc) { return Format(L"Saving {0}...", doc->DisplayName()); }

}  // namespace

namespace ext {

bool RemoteSave(Frame* frame, Document* doc, bool background) {
    if (!frame || !doc || !doc->remote) return false;
    if (background) {
        if (doc->remote->savingCount > 0) doc->remote->saveAgain = true;
        else remote::SaveInBackground(frame->hwnd, doc, false);
        return true;
    }
    if (!RemoteMayClose(frame, doc)) return false;
    const KeptDoc kept(doc);
    bool overwrite = false;
    for (;;) {
        if (!(doc = kept.Get()) || !doc->remote || !TheApp.HasFrame(frame)) return false;
        const std::shared_ptr<remote::SaveState> state = remote::StartSave(doc, overwrite, nullptr);
        const remote::ServerKey server(*doc->remote);
        const std::wstring text = SavingText(doc);
        auto finished = [state] { return state->finished; };
        if (!remote::WaitWithPump(frame->hwnd, text, finished)) {
            if (remote::Link* link = remote::FindLink(server)) link->connection->Cancel();
            if (!remote::WaitWithPump(TheApp.HasFrame(frame) ? frame->hwnd : nullptr, text, finished)) return false;
        }
        if (state->ok) return true;
        // The waits ran messages: the document and the window are found again before the question.
        if (!(doc = kept.Get()) || !doc->remote || !TheApp.HasFrame(frame)) return false;
        const int answer = remote::AskAfterSaveFailure(frame, doc, state->error);
        if (answer == 0) return false;
        overwrite = answer == 2;
    }
}

bool RemoteMayClose(Frame* frame, Document* doc) {
    if (!frame) return true;
    std::vector<KeptDoc> docs;
    if (doc) docs.emplace_back(doc);
    else
        for (Document* d : frame->OpenDocs()) docs.emplace_back(d);
    for (const KeptDoc& kept : docs) {
        Document* d = kept.Get();
        if (!d || !d->remote || d->remote->savingCount == 0) continue;
        const int id = d->id;
        auto done = [id] {
            Document* found = remote::FindDocument(id);
            return !found || !found->remote || found->remote->savingCount == 0;
        };
        if (!remote::WaitWithPump(TheApp.HasFrame(frame) ? frame->hwnd : nullptr, SavingText(d), done)) return false;
    }
    return true;
}

std::wstring RemoteStatus(Frame* frame) {
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    if (!doc || !doc->remote) return {};
    const RemoteFile& file = *doc->remote;
    if (file.savingCount > 0) return Tr(L"Saving...");
    if (file.connected) return remote::Label(file);
    return Tr(L"Not connected");
}

std::wstring RemoteSessionText(Document* doc) {
    if (!doc || !doc->remote) return {};
    const RemoteFile& file = *doc->remote;
    std::string line = sftp::PercentEncode(file.user) + ":" + sftp::PercentEncode(file.host) + ":" +
                       std::to_string(file.port) + ":" + sftp::PercentEncode(file.path) + ":";
    if (file.statKnown) line += std::to_string(file.attrs.size) + ":" + std::to_string(file.attrs.mtime);
    else line += ":";
    return ToWide(line);
}

void RemoteSessionRestore(Document* doc, const std::wstring& text) {
    if (!doc) return;
    const std::vector<std::wstring> parts = Split(text, L':');
    if (parts.size() < 6) return;
    const std::string user = sftp::PercentDecode(ToUtf8(parts[0]));
    const std::string host = sftp::PercentDecode(ToUtf8(parts[1]));
    const std::string path = sftp::PercentDecode(ToUtf8(parts[3]));
    const int port = _wtoi(parts[2].c_str());
    if (user.empty() || host.empty() || path.empty() || port < 1 || port > 65535) return;
    std::shared_ptr<RemoteFile> binding = remote::MakeRemoteFile(remote::ServerKey(user, host, port), path);
    if (!parts[4].empty()) {
        binding->attrs.size = wcstoull(parts[4].c_str(), nullptr, 10);
        binding->attrs.mtime = wcstoull(parts[5].c_str(), nullptr, 10);
        binding->statKnown = true;
    } else {
        // Nothing says what the server held: the first save must ask before it writes over it.
        binding->unverified = true;
    }
    doc->remote = binding;
    doc->path.clear();
    doc->untitledNumber = 0;
}

}  // namespace ext
