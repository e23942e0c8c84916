#include "text/LineLists.h"

#include "text/Transform.h"

namespace text {
void LineListCommand(Frame* frame, EditorView&, int) { ted::NotAvailableYet(frame, L"Sorting lines"); }
}  // namespace text
