// The problems language servers publish: kept per document, drawn as squiggles and margin symbols on
// the document (through the worker host when no window shows it), noted after the caret's line, counted
// for the status bar, and stepped through with Next and Previous Problem.
#pragma once
#include <cstdint>
#include <string>

#include "document/Marks.h"

class Document;
class WindowHost;

namespace lsp {

constexpr unsigned kDiagnosticsDelayMs = 40;
constexpr unsigned kMarkerMaskDiagnostics = 0x380;  // markers 7 to 9

// What the client keeps per window: the caret line's note and the notice last shown for it.
struct FrameUi {
    EolNote note;        // timer: the id of the caret hook's debounce
    std::wstring notice;
};
// The window's state, its timer id given on first use; null for a window without the client's part.
FrameUi* FrameState(WindowHost* frame);
// The state as the client's part of the window keeps it (lsp/LspFeature.cpp), or null.
FrameUi* PartState(WindowHost* window);
// Forgets the window's state (its debounce, its note, its notice) and removes its note.
void ForgetFrameState(WindowHost* frame);
// Forgets every window's state.
void ForgetFrameStates();

// Applies the waiting messages of every document (worker timer 18).
void ApplyPendingDiagnostics();
// Applies the document's waiting message.
void ApplyDiagnostics(Document* doc);

// Shows or removes the note of the window's caret line, and its notice.
void UpdateCaretNote(WindowHost* frame);
// The same for every window whose active pane shows the document.
void RefreshCaretNotes(Document* doc);

// Next or Previous Problem from the caret, wrapping around.
void GoToProblem(WindowHost* frame, Document* doc, bool backwards);

}  // namespace lsp
