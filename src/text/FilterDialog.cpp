#include "text/FilterDialog.h"

#include "text/Transform.h"

namespace ted {
void FilterDialog(Frame* frame, EditorView&) { NotAvailableYet(frame, L"The Filter Lines dialog"); }
}  // namespace ted
