#include "text/Comments.h"

#include "text/Transform.h"

namespace text {
void ToggleComment(EditorView&, bool) { ted::NotAvailableYet(nullptr, L"Comment toggling"); }
}  // namespace text
