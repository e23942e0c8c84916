#include "text/Hashes.h"

#include "text/Transform.h"

namespace ted {
void HashDialog(Frame* frame, EditorView&, int) { NotAvailableYet(frame, L"Hashing"); }
void HashFiles(Frame* frame) { NotAvailableYet(frame, L"Hashing files"); }
}  // namespace ted
