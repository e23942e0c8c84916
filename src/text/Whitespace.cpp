#include "text/Whitespace.h"

#include "text/Transform.h"

namespace text {
void WhitespaceOp(EditorView&, int) { ted::NotAvailableYet(nullptr, L"Trimming and converting whitespace"); }
}  // namespace text
