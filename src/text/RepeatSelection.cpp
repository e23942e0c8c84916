#include "text/RepeatSelection.h"

#include "text/Transform.h"

namespace ted {
void RepeatSelection(Frame* frame, EditorView&) { NotAvailableYet(frame, L"Repeat Selection"); }
}  // namespace ted
