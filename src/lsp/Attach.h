// Which documents a language server serves, and keeping the server's copy of each current: the
// windows ask for a sync whenever what they show may have changed, and 60 ms later the shown
// documents are attached or detached. Attaching finds the program and the workspace folder in the
// background, then makes or reuses a server for the row and the folder. Margin 5 marks a view that
// a server serves.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "lsp/ServerTable.h"

class Document;
class EditorView;
class WindowHost;

namespace lsp {

// Documents above this size never get a server.
constexpr long long kMaxServedBytes = 8 * 1024 * 1024;
constexpr unsigned kSyncDelayMs = 60;
constexpr unsigned kServerNoticeMs = 15000;

// Server names, and name + "|" + folder, whose attach notice was shown since the settings last changed.
extern std::set<std::wstring> ShownNotices;
// The windows waiting for the sync pass, in the order they asked.
extern std::vector<WindowHost*> PendingSyncFrames;

// Whether the view shows a document a server may serve: a file of its own (not untitled or virtual),
// not in large-file mode, not binary, and at most kMaxServedBytes long.
bool Eligible(const EditorView& view);
// Whether the pane of the window shows a hex view that is on screen.
bool HexShown(WindowHost* frame, int pane);
// The sync pass of the waiting windows (worker timer 16).
void RunPendingSync();
// Keeps the document's attachment when it still matches its path and language; else attaches anew.
void EnsureAttached(Document* doc);
// The open document of that id, or null.
Document* FindDocument(int id);
// Makes the document's state for the row and looks for the program and the folder in the background.
void Attach(Document* doc, const ServerSpec& row);
// The end of that search, on the user-interface thread.
void AttachDone(int docId, const std::wstring& path, const std::wstring& program, const Workspace& workspace);
// Drops the document's server (didClose when it was open) and hides its marks.
void Detach(Document* doc);

// The workspace of a file: the nearest folder up from it that holds compile_commands.json (itself,
// in build, or in a subfolder of build) or ".git", 64 levels at most; else the file's own folder.
Workspace FindWorkspace(const std::wstring& path);
// The subfolder of base whose compile_commands.json was written last; empty when none has one.
std::wstring NewestBuildFolder(const std::wstring& base);

// Shows or hides margin 5 and the client's marks, notes and dwell in the pane's view.
void UpdateMargin(WindowHost* frame, int pane);
// The same in every view that shows the document.
void UpdateMargins(Document* doc);

// Start Here: lets the document's row run in its folder (written to "lsp.ini") and attaches the
// documents that waited for it.
void StartHere(Document* doc);
// Restart: starts the document's server again, or looks for its program again.
void Restart(Document* doc);
// Tests replace the short sleeps of the shutdown wait (null: Sleep).
using PauseFn = void (*)(unsigned ms);
void SetPauseForTests(PauseFn pause);

// A 15 s notice about the document, in the window that shows it (preferring the latest one).
void NoticeFor(Document* doc, const std::wstring& text);

}  // namespace lsp
