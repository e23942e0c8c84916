// Changes that language servers ask for: byte edits applied to one document as one undo step, and a
// workspace edit applied to every document it names or to none.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lsp/Positions.h"
#include "lsp/ServerCaps.h"

class Document;
class WindowHost;

namespace lsp {

class Server;

// The most files one workspace edit may change.
constexpr size_t kMaxEditFiles = 500;
// An edit that would open more files than this asks first (unless its caller asked already).
constexpr size_t kAskAboveFiles = 3;

// Applies edits sorted by start and not overlapping (as ResolveEdits gives them) from the last to the
// first, as one undo step; records the change and sends the text to the document's server.
void ApplyEdits(Document* doc, const std::vector<ByteEdit>& edits);

// Whether every document of a workspace edit changed, and else why none did (empty when the user
// declined it).
using EditDone = std::function<void(bool applied, const std::wstring& error)>;
// Checks every document the edit names before it changes any, and then changes all of them or none
// (documents opened for the check are released again). Files that were not open open as changed tabs
// behind the window's current one; nothing is saved. The files are found by what their paths resolve to
// (one document however many ways the server spells it: letter case, short names, links); with a server,
// they must lie in its folder once links are followed, or be documents it serves. The window is never held for long: the work starts on the
// next turn and gathers the files a slice at a time; an edit that would open more than kAskAboveFiles
// files asks first when ask is set; the documents are opened and checked a slice at a time, with the
// progress on the status bar, and Esc stops it; the changes are then made a document at a time as
// one piece of long work, the window answering between the slices and the user's input kept for after
// (Esc or a close stops that too, and takes back what was changed). done runs once, on the window's thread. Edits run one after another
// in the order they came.
void ApplyWorkspaceEdit(WindowHost* frame, WorkspaceEdit edit, Units units, Server* server, bool ask, EditDone done);
// Esc in the window: stops the edit under way when it is that window's; true when one was stopped.
bool StopEdits(WindowHost* frame);
// The window is asked to close, or goes: its edits stop as Esc stops them, the one under way at once,
// refused with nothing changed, unless its changes are made already. Then, when the close will ask about
// the window's documents (willAsk), the files the edit opened that no window shows yet become tabs of
// this window, so that the close asks about them too; else they go to another window as they would.
void StopEditsOfClosingWindow(WindowHost* frame, bool willAsk);
// Drops every edit under way or waiting, unanswered (the client ends).
void ForgetEdits();
// Test seam: the clock (in milliseconds) that the slices of an edit are measured by; null restores the
// steady clock.
void SetEditClockForTests(uint64_t (*nowMs)());

// The refusal of a list of edits that holds one that can't be read.
std::wstring UnreadableEditText();

// A document's name in a refusal: a virtual document's title, the remote file's name, the file name of
// its path, else "Untitled N".
std::wstring ShortName(const Document* doc);

}  // namespace lsp
