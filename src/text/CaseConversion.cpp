#include "text/CaseConversion.h"

#include "text/Transform.h"

namespace text {
void ChangeCase(EditorView&, int) { ted::NotAvailableYet(nullptr, L"Case conversion"); }
}  // namespace text
