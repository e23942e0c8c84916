// Align by Separator: lines padded so that their separators stand in one column.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.Align (1214).
void AlignDialog(Frame* frame, EditorView& view);
}  // namespace ted
