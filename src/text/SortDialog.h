// The Sort Lines dialog: lines sorted by a chosen key and comparison.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.Sort (1206).
void SortDialog(Frame* frame, EditorView& view);
}  // namespace ted
