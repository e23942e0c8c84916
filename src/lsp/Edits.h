// Changes that language servers ask for: byte edits applied to one document as one undo step, and a
// workspace edit applied to every document it names or to none.
#pragma once
#include <string>
#include <vector>

#include "lsp/Positions.h"
#include "lsp/ServerCaps.h"

class Document;
class Frame;

namespace lsp {

class Server;

// The most files one workspace edit may change: opening and checking them runs on the window's thread.
constexpr size_t kMaxEditFiles = 500;

// Applies edits sorted by start and not overlapping (as ResolveEdits gives them) from the last to the
// first, as one undo step; records the change and sends the text to the document's server.
void ApplyEdits(Document* doc, const std::vector<ByteEdit>& edits);

// Checks every document the edit names before it changes any: true when all were changed; false with
// the reason in `error` when none was (documents opened for the check are released again). Files
// that were not open open as changed tabs behind the window's current one. Nothing is saved. The
// files are found by what their paths resolve to (one document however many ways the server spells
// it: letter case, short names, links); with a server, they must lie in its folder once links are
// followed, or be documents it serves.
bool ApplyWorkspaceEdit(Frame* frame, const WorkspaceEdit& edit, Units units, Server* server, std::wstring& error);

// The refusal of a list of edits that holds one that can't be read.
std::wstring UnreadableEditText();

// A document's name in a refusal: a virtual document's title, the remote file's name, the file name of
// its path, else "Untitled N".
std::wstring ShortName(const Document* doc);

}  // namespace lsp
