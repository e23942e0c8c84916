#include "text/NumberBase.h"

#include "text/Transform.h"

namespace ted {
void NumberBaseConverter(Frame* frame, EditorView&) { NotAvailableYet(frame, L"The number base converter"); }
void Evaluate(EditorView&) { NotAvailableYet(nullptr, L"Evaluating expressions"); }
}  // namespace ted
