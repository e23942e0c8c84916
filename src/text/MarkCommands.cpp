#include "text/MarkCommands.h"

#include "text/Transform.h"

namespace text {
void MarkCommand(Frame* frame, EditorView&, int) { ted::NotAvailableYet(frame, L"Marking"); }
}  // namespace text
