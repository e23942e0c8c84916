#include "text/Statistics.h"

#include "text/Transform.h"

namespace ted {
void Statistics(Frame* frame, EditorView&) { NotAvailableYet(frame, L"The Statistics report"); }
}  // namespace ted
