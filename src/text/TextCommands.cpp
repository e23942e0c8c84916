#include "text/TextCommands.h"

namespace text {
bool Run(Frame*, EditorView&, int) { return false; }
void ColumnEditor(Frame*, EditorView&) {}
void DocumentSummary(Frame*, EditorView&) {}
void HighlightWord(EditorView&, bool) {}
void MaybeCompleteWord(EditorView&) {}
void ShowWordCompletion(EditorView&) {}
void TrimTrailing(EditorView&, bool) {}
}  // namespace text
