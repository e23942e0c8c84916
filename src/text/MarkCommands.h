// The mark commands: painting every occurrence of the selection or of the caret's word in one of
// five styles, and clearing them; smart highlighting (text::HighlightWord, declared with the text
// commands) paints with the same search.
#pragma once
#include <cstdint>
#include <string_view>

class EditorView;
class WindowHost;

namespace text {
// Mark.Style1 ... Mark.Style5, Mark.Clear1 ... Mark.Clear5 and Mark.ClearAll (1112-1122).
void MarkCommand(WindowHost* frame, EditorView& view, int id);

// Fills the indicator over every occurrence of the text between start and end, found by the control's
// literal search with the search flags; an occurrence starting at skip (-1: none) is left unpainted.
// Earlier marks of the indicator stay. At most 100,000 searches are made.
void MarkAll(EditorView& view, int indicator, std::string_view text, int flags, int64_t start, int64_t end,
             int64_t skip);
// Clears mark style 0 to 4 (indicators 10 to 14) over the whole document; -1 clears all five.
void ClearMarks(EditorView& view, int style);
}  // namespace text
