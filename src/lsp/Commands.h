// The Code commands of Tools > Language Server and the client's hooks on the main window (declared
// for the window in lsp/Lsp.h); the handlers of the features, and what the hooks share.
#pragma once
#include <cstdint>

class Document;
class EditorView;
class WindowHost;
struct LspDoc;

namespace lsp {

// The features' commands, on the active document (null when the pane has no tab).
void GoToDefinition(WindowHost* frame, Document* doc);
void FindReferences(WindowHost* frame, Document* doc);
void StartRename(WindowHost* frame, Document* doc);
// (Not named Format: that would hide the text helper inside the namespace.)
void FormatDocument(WindowHost* frame, Document* doc);
void QuickFix(WindowHost* frame, Document* doc);
void ShowHover(WindowHost* frame, Document* doc);
// Shows a snapshot of the document's server log as a new read-only document.
void ShowLog(WindowHost* frame, Document* doc);
// The Configure Servers dialog.
void ConfigureServers(WindowHost* frame);

// Forgets every window's state of the client; its hooks do nothing from then on.
void ResetUi();
// A window is being destroyed (still listed): its state, its completion and its waiting sync go.
void WindowClosing(WindowHost* frame);

// How long after the last edit a document's text goes to its server.
int SendDelayMs(int64_t length);
// The view whose notifications move a document's problems along: the last window's that shows it,
// pane 0 before pane 1.
EditorView* ReportingView(const Document* doc);
// Moves the problems after a change that added (or, negative, removed) lines at the line.
void ShiftDiagnostics(LspDoc& state, int64_t line, int64_t added, bool atLineStart);

}  // namespace lsp
