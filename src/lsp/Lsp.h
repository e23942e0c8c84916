// The language-server client, as the main window and the documents see it. Until the client exists
// no document has a server: the hooks do nothing and the status text is empty.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "lsp/Messages.h"
#include "lsp/Server.h"

class Frame;
class Document;
class EditorView;
struct SCNotification;
struct Symbol;

namespace lsp {
struct PublishedDiagnostics;
class Server;

// Records the settings Lsp/Enabled and Lsp/Clangd in force as the ones the client applied.
void RememberAppliedSettings();

// A server's published problems. Until the diagnostics view exists they are not kept.
void TakeDiagnostics(Server& server, PublishedDiagnostics published);
// Removes a document's problems (its server stopped). Nothing is kept yet.
void ClearDiagnostics(Document* doc);

// Set once the client has set itself up in this process (its worker window exists).
extern bool ClientStarted;

// The document's symbols as its server last delivered them, or null when it has none (the client is
// off, the document has no server, or no list came yet). Asks the server again when the list is stale.
// The list stays valid until the next answer.
const std::vector<Symbol>* AskSymbols(Document* doc);
// Tests stand in for a server's symbol lists: while set, AskSymbols answers what it returns. Null
// restores the client's own answer.
using SymbolSource = const std::vector<Symbol>* (*)(Document* doc);
void SetSymbolSourceForTests(SymbolSource source);
}  // namespace lsp

// A document's language-server state, held by the document through a shared pointer and made only by
// lsp::Attach. Releasing it tells the server the document is closed.
struct LspDoc {
    LspDoc() = default;
    ~LspDoc();
    LspDoc(const LspDoc&) = delete;
    LspDoc& operator=(const LspDoc&) = delete;

    int docId = 0;
    std::wstring path;        // the document's path when it was attached
    std::string uri;          // that path as a file URI
    std::string languageId;   // the document's language when it was attached
    std::wstring serverName;  // the name of the table row it was attached for
    lsp::State status = lsp::State::None;  // None, NotInstalled or OffHere while it has no server
    std::shared_ptr<lsp::Server> server;
    std::wstring folder;      // the workspace folder found for it
    int64_t version = 0;      // sent with the last didOpen or didChange
    int64_t syncedChange = -1;  // the document's change counter at the last sync
    bool opened = false;      // synced since the server (re)started: only then does didClose go out

    // The server's state while it has one, else why it has none.
    lsp::State Shown() const { return server ? server->state : status; }
};
namespace ext {
void LspCaretMoved(Frame* frame);
bool LspCharAdded(Frame* frame, EditorView* view, unsigned ch);
bool LspCommand(Frame* frame, int id);
std::optional<bool> LspCommandState(Frame* frame, int id);
bool LspCompletionChosen(EditorView& view, const SCNotification& notification);
void LspDocModified(EditorView& view, Document* doc, const SCNotification& notification);
void LspFrameClosed(Frame* frame);
void LspOnUpdateUI(Frame* frame, int updated);
void LspShutdown();
std::wstring LspStatus(Frame* frame);
void LspSync(Frame* frame);
// Whether the window shows language-server marks: not in Simple mode, with the client on, outside
// distraction-free view, and not while it compares two documents.
bool LspActive(Frame* frame);
// Tells the client that the settings Lsp/Enabled or Lsp/Clangd changed; it restarts its servers by
// them and remembers them as applied.
void LspSettingsChanged();
// Whether the values differ from what the client applied last (the settings in force when it
// started, or at the last LspSettingsChanged); before the client applied any, whether they differ
// from the live settings.
bool LspSettingsDiffer(bool enabled, const std::wstring& clangd);
}  // namespace ext
