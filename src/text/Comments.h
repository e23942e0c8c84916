// Commenting and uncommenting lines and selections with the language's comment markers.
#pragma once

class EditorView;

namespace text {
// Edit.ToggleComment (1075, line comments) and Edit.BlockComment (1076, block: true).
void ToggleComment(EditorView& view, bool block);
}  // namespace text
