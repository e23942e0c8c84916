// The language-server client, as the main window and the documents see it. Until the client exists
// no document has a server: the hooks do nothing and the status text is empty.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "lsp/Messages.h"
#include "languages/Symbols.h"
#include "lsp/Server.h"

class WindowHost;
class Document;
class EditorView;
struct SCNotification;
struct Symbol;

namespace lsp {
class Server;

// One problem as a document keeps it.
struct DocDiagnostic {
    int32_t line = 0;      // the range's start line, capped at the last line, then moved by edits
    int32_t severity = 1;  // 1 error, 2 warning, 3 information, 4 hint
    Range range;           // as the server sent it, in its units
    std::wstring message;  // made fit for showing
    json::Value data;      // the object as sent, for code-action requests
};

// Records the settings Lsp/Enabled and Lsp/Clangd in force as the ones the client applied.
void RememberAppliedSettings();

// A server's published problems: kept for their document and drawn 40 ms after the last of a burst.
void TakeDiagnostics(Server& server, PublishedDiagnostics published);
// Forgets and undraws a document's problems.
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

    // Problems (lsp/Diagnostics.cpp).
    std::optional<lsp::PublishedDiagnostics> pending;  // received, not applied yet
    std::vector<lsp::DocDiagnostic> diagnostics;       // sorted by line, then severity, stable
    int32_t errors = 0;
    int32_t warnings = 0;
    std::vector<std::array<int32_t, 5>> fingerprint;   // range and severity of the last applied message
    bool drawn = false;                                // marks may be on the document
    int64_t appliedChange = -1;                        // the change counter at the last application

    // The server's outline (lsp/Hover.cpp).
    std::vector<Symbol> symbols;   // as last received
    int64_t symbolsRevision = -1;  // the change counter the request for them was made at
    bool haveSymbols = false;      // some list came (it may be older than the text)
    bool symbolsAsked = false;     // a request is outstanding

    // The problem to show for a line: the most severe of error, warning and information, the first
    // of equals; hints never. Null when none.
    const lsp::DocDiagnostic* DiagnosticAt(int64_t line) const;
    // Every message on the line, any severity, separated by blank lines.
    std::wstring MessagesAt(int64_t line) const;

    // The server's state while it has one, else why it has none.
    lsp::State Shown() const { return server ? server->state : status; }
};
namespace ext {
void LspCaretMoved(WindowHost* frame);
bool LspCharAdded(WindowHost* frame, EditorView* view, unsigned ch);
bool LspCommand(WindowHost* frame, int id);
// Esc in a window stops the language server's change that it is opening files for; true when it did.
bool LspPreTranslate(const MSG& msg);
std::optional<bool> LspCommandState(WindowHost* frame, int id);
bool LspCompletionChosen(EditorView& view, const SCNotification& notification);
void LspDocModified(EditorView& view, Document* doc, const SCNotification& notification);
void LspOnUpdateUI(WindowHost* frame, int updated);
void LspShutdown();
std::wstring LspStatus(WindowHost* frame);
void LspSync(WindowHost* frame);
// Whether the window shows language-server marks: not in Simple mode, with the client on, outside
// distraction-free view, and not while it compares two documents.
bool LspActive(WindowHost* frame);
// Tells the client that the settings Lsp/Enabled or Lsp/Clangd changed; it restarts its servers by
// them and remembers them as applied.
void LspSettingsChanged();
// Whether the values differ from what the client applied last (the settings in force when it
// started, or at the last LspSettingsChanged); before the client applied any, whether they differ
// from the live settings.
bool LspSettingsDiffer(bool enabled, const std::wstring& clangd);
}  // namespace ext
