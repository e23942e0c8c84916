// Repeat Selection: the selected text repeated a chosen number of times.
#pragma once

class EditorView;
class Frame;

namespace ted {
// Text.Repeat (1218).
void RepeatSelection(Frame* frame, EditorView& view);
}  // namespace ted
