#include "text/Align.h"

#include "text/Transform.h"

namespace ted {
void AlignDialog(Frame* frame, EditorView&) { NotAvailableYet(frame, L"Aligning by a separator"); }
}  // namespace ted
