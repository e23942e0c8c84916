// The Filter Lines dialog: lines that contain a text or match an expression kept or removed.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.Filter (1207).
void FilterDialog(Frame* frame, EditorView& view);
}  // namespace ted
