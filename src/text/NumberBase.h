// The number base converter and the evaluation of an expression in place.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Convert.NumberBase (1243).
void NumberBaseConverter(Frame* frame, EditorView& view);
// Text.Evaluate (1216): the selection or the caret's line evaluated, the result put beside it.
void Evaluate(EditorView& view);
}  // namespace ted
