// The Statistics report of the document or the selection.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.Statistics (1215).
void Statistics(Frame* frame, EditorView& view);
}  // namespace ted
