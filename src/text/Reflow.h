// Paragraph reflow: Wrap Lines at Width and Join Paragraph Lines.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.Wrap (1212): asks for the column, then reflows.
void WrapLinesDialog(Frame* frame, EditorView& view);
// Each paragraph of the selected lines (or of all) wrapped at the column, or with join made one line
// (Text.Unwrap, 1213).
void Reflow(EditorView& view, int column, bool join);
}  // namespace ted
