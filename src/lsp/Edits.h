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

// Applies edits sorted by start and not overlapping (as ResolveEdits gives them) from the last to the
// first, as one undo step; records the change and sends the text to the document's server.
void ApplyEdits(Document* doc, const std::vector<ByteEdit>& edits);

// Checks every document the edit names before it changes any: true when all were changed; false with
// the reason in `error` when none was (documents opened for the check are released again). Files
// that were not open open as changed tabs behind the window's current one. Nothing is saved.
bool ApplyWorkspaceEdit(Frame* frame, const WorkspaceEdit& edit, Units units, Server* server, std::wstring& error);

// A document's name in a refusal: a virtual document's title, the remote file's name, the file name of
// its path, else "Untitled N".
std::wstring ShortName(const Document* doc);

}  // namespace lsp
