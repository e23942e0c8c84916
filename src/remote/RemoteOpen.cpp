/*
 * Reads files and folder listings over a server's connection and brings the results to the
 * user-interface thread. ReadAndOpen passes the file's bytes to Decode on the worker and posts the
 * result to FinishOpen, which builds the document, binds it and shows it. Browse posts its answer
 * the same way but drops it when the asking window is gone. The decoding replacement is the one
 * state both threads touch, so decodeLock guards it.
 */
#include <winsock2.h>

#include "remote/RemoteDocs.h"

#include <mutex>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "remote/Remote.h"
#include "remote/Saved.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace remote {
namespace {

using DecodeFunction = std::function<bool(std::string&&, DecodedFile&, std::wstring&)>;

// Read on the worker while a test may replace it on the user-interface thread.
std::mutex decodeLock;
// Callers hold decodeLock. The function is allocated once and not deleted, so a worker that is
// still decoding while the program ends does not meet a destroyed object.
DecodeFunction& DecodeForTests() {
    static DecodeFunction* decode = new DecodeFunction;
    return *decode;
}

bool Decode(std::string&& bytes, DecodedFile& out, std::wstring& error) {
    DecodeFunction replacement;
    {
        // Only the copy is made under the lock. The decoding runs outside it, so a long one does
        // not hold up SetDecodeForTests.
        std::lock_guard<std::mutex> hold(decodeLock);
        replacement = DecodeForTests();
    }
    if (replacement) return replacement(std::move(bytes), out, error);
    return DecodeFile(std::move(bytes), std::nullopt, DefaultEncoding(), out, error);
}

}  // namespace

void SetDecodeForTests(DecodeFunction decode) {
    std::lock_guard<std::mutex> hold(decodeLock);
    DecodeForTests() = std::move(decode);
}

std::shared_ptr<RemoteFile> MakeRemoteFile(const ServerKey& server, const std::string& path) {
    auto file = std::make_shared<RemoteFile>();
    file->user = server.user;
    file->host = server.host;
    file->port = server.port;
    // The path and host stay exactly as given, because requests and comparisons use them; only the
    // three texts below are altered for display.
    file->path = path;
    file->name = ServerText(sftp::RemoteName(path));
    file->hostText = SafeText(server.host, 100);
    file->fullText = Label(server) + L":" + ServerText(path);
    return file;
}

void ReadAndOpen(HWND window, Saved server, std::string path, uint64_t limit) {
    Link* link = GetLink(server);
    const ServerKey key(server);
    const std::wstring name = ServerText(sftp::RemoteName(path));
    // The callbacks run after this function has returned, so they capture copies of the key, path
    // and name, not the link.
    link->connection->Read(
        path, limit,
        [window, key, path, name](std::string&& bytes, const sftp::Attrs& attrs) {
            // Shared, so that the decoded text crosses to the other thread without being copied.
            auto decoded = std::make_shared<DecodedFile>();
            std::wstring error;
            if (Decode(std::move(bytes), *decoded, error)) {
                Post([window, key, path, decoded, attrs] { FinishOpen(window, key, path, decoded, attrs); });
            } else {
                Post([name, error] { dialogs::ShowError(OwnerWindow(), Format(L"Could not open {0}", name), error); });
            }
        },
        [window, name](const sftp::Error& error) {
            Post([window, name, error] { ShowRemoteError(window, Format(L"Could not open {0}", name), error); });
        });
}

void FinishOpen(HWND window, const ServerKey& server, const std::string& path, std::shared_ptr<DecodedFile> decoded,
                const sftp::Attrs& attrs) {
    // The window may have closed during the read, so the handle is looked up again here.
    WindowHost* target = LiveWindow(window);
    if (!target) target = host::Latest();
    if (!target || !decoded) return;

    // A file already open stays as it is: the text just read is dropped.
    if (Document* open = FindRemoteDocument(server, path)) {
        target->ShowDoc(open, true, -1, true);
        return;
    }

    std::shared_ptr<RemoteFile> binding = MakeRemoteFile(server, path);
    const Language* language = nullptr;
    if (decoded->binary) {
        language = Languages::all.empty() ? nullptr : Languages::all[0].get();
    } else {
        const std::string_view text = decoded->text;
        // Without a line break find gives npos, so the minimum is 512, and substr stops at the end
        // of a shorter text. "#!/bin/sh\nls" gives the first 9 bytes.
        std::string_view firstLine = text.substr(0, std::min<size_t>(text.find('\n'), 512));
        language = Languages::ForFile(binding->name, firstLine);
    }
    std::unique_ptr<Document> made = Document::FromBytes(decoded->text, language);
    // Frees the buffer, which clear() need not do. The views text and firstLine point into it, so
    // this has to come after the language is chosen.
    std::string().swap(decoded->text);
    made->encoding = decoded->encoding;
    made->binary = decoded->binary;
    // A negative value means the decoding settled on no line ending, and the document keeps the
    // one it was made with.
    if (decoded->eol >= 0) made->eolMode = decoded->eol;
    made->mixedEols = decoded->mixedEols;
    if (decoded->invalidPos != -1) {
        made->invalidEncoding = decoded->encoding;
        made->invalidPos = decoded->invalidPos;
    }

    binding->attrs = attrs;
    binding->statKnown = true;
    // The link may have been dropped since the read, so it is looked up by key and may be null.
    const Link* link = FindLink(server);
    binding->connected = link && link->connected;
    made->remote = binding;

    // Permissions 0: the server did not say, and the file is taken as writable.
    made->readOnlyOnDisk = attrs.permissions != 0 && (attrs.permissions & 0222) == 0;
    // One write bit for anyone is enough: 0444 & 0222 is 0, read-only, while 0644 & 0222 leaves
    // 0200, writable. A binary file is read-only either way.
    made->readOnly = made->readOnlyOnDisk || made->binary;
    made->preferredMode = static_cast<int>(UiMode::Advanced);

    // The binding is set before this, so the document already has its server name when it is first
    // shown. AddDoc takes over the pointer; only doc is used from here on.
    Document* doc = TheApp.AddDoc(std::move(made));
    target->ShowDoc(doc, true, -1, true);
    target->Notify(Format(L"Opened {0}", binding->fullText), 5000);
    AddRecent(SavedFor(server), path);
    UpdateLinkUse();
    RefreshPanels();
}

void ShowRemoteError(HWND window, const std::wstring& instruction, const sftp::Error& error) {
    if (error.kind == 1) return;
    HWND owner = LiveWindow(window) ? window : OwnerWindow();
    dialogs::ShowError(owner, instruction, ErrorText(error));
}

void Browse(HWND window, const Saved& server, const std::string& folder,
            std::function<void(sftp::Listing&&, std::string&&)> done,
            std::function<void(const std::wstring&, bool)> failed) {
    Link* link = GetLink(server);
    auto sharedDone = std::make_shared<std::function<void(sftp::Listing&&, std::string&&)>>(std::move(done));
    auto sharedFailed = std::make_shared<std::function<void(const std::wstring&, bool)>>(std::move(failed));
    link->connection->List(
        folder,
        [window, sharedDone](sftp::Listing&& listing, std::string&& realFolder) {
            auto kept = std::make_shared<sftp::Listing>(std::move(listing));
            Post([window, sharedDone, kept, realFolder = std::move(realFolder)]() mutable {
                // Checked when the posted call runs, not when it is queued, since the window can
                // be destroyed in between.
                if (IsWindow(window) && *sharedDone) (*sharedDone)(std::move(*kept), std::move(realFolder));
            });
        },
        [window, sharedFailed](const sftp::Error& error) {
            Post([window, sharedFailed, error] {
                if (IsWindow(window) && *sharedFailed) (*sharedFailed)(ErrorText(error), error.kind == 1);
            });
        });
}

}  // namespace remote
