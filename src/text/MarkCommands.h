// The mark commands: painting every occurrence of the selection or of the caret's word in one of
// five styles, and clearing them.
#pragma once

class EditorView;
class Frame;

namespace text {
// Mark.Style1 ... Mark.Style5, Mark.Clear1 ... Mark.Clear5 and Mark.ClearAll (1112-1122).
void MarkCommand(Frame* frame, EditorView& view, int id);
}  // namespace text
