#include "text/Bookmarks.h"

#include "text/Transform.h"

namespace text {
void BookmarkCommand(Frame* frame, EditorView&, int) { ted::NotAvailableYet(frame, L"Bookmarking"); }
}  // namespace text
