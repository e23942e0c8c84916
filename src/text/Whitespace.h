// The whitespace commands: trimming, line breaks to spaces, tabs and spaces, squeezing.
#pragma once

class EditorView;

namespace text {
// Blank.TrimTrailing ... Blank.Squeeze (1079-1086).
void WhitespaceOp(EditorView& view, int id);
}  // namespace text
