#include "text/NumberLines.h"

#include "text/Transform.h"

namespace ted {
void NumberLinesDialog(Frame* frame, EditorView&) { NotAvailableYet(frame, L"Numbering lines"); }
void PrefixSuffixDialog(Frame* frame, EditorView&) { NotAvailableYet(frame, L"Adding a prefix or suffix"); }
}  // namespace ted
