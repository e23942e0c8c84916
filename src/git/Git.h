// The Git integration, as the main window and the documents see it. Until it exists no document
// has Git state and the hooks do nothing.
#pragma once
#include <windows.h>

#include <optional>

#include "document/Encoding.h"

class Frame;
class Document;
struct EolNote;

// A document's Git state (held by the document through a shared pointer).
struct GitState {
    bool hasHead = false;        // holds a HEAD text to compare with
    Encoding headEncoding{};     // the encoding recorded with the HEAD text
    long long diffChangeCount = -1;  // the change counter its last diff was made for
};

namespace ext {
bool GitCommand(Frame* frame, int id);
std::optional<bool> GitCommandState(Frame* frame, int id);
std::optional<bool> GitToggleState(Frame* frame, int id);
void GitFrameClosed(Frame* frame);
void GitOnUpdateUI(Frame* frame);
void GitUpdate(Frame* frame);
// Applies the settings Git Marks and Git Blame to every document and window.
void GitApplySettings();
}  // namespace ext

namespace git {
// Queues a refresh of the document's HEAD comparison.
void RequestDiff(Document* doc, bool now);
// The Git worker's message-only window; null while Git has not started.
HWND WorkerWindow();
// The window's slot for the caret line's last-change note.
EolNote& LastChangeNote(Frame* frame);
}  // namespace git
