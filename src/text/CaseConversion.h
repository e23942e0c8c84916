// Case conversion of the selections: upper, lower, title, sentence, inverted and random case.
#pragma once

class EditorView;

namespace text {
// Case.Upper ... Case.Random (1069-1074).
void ChangeCase(EditorView& view, int id);
}  // namespace text
