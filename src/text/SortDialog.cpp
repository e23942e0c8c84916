#include "text/SortDialog.h"

#include "text/Transform.h"

namespace ted {
void SortDialog(Frame* frame, EditorView&) { NotAvailableYet(frame, L"The Sort Lines dialog"); }
}  // namespace ted
