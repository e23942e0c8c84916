#include "text/Reflow.h"

#include "text/Transform.h"

namespace ted {
void WrapLinesDialog(Frame* frame, EditorView&) { NotAvailableYet(frame, L"Wrapping lines"); }
void Reflow(EditorView&, int, bool) { NotAvailableYet(nullptr, L"Paragraph reflow"); }
}  // namespace ted
