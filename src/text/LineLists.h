// The line sorts and the line-list commands (reverse, shuffle, remove duplicate, empty or blank
// lines) of the editor's text commands.
#pragma once

class EditorView;
class Frame;

namespace text {
// Line.SortAsc ... Line.RemoveBlank (1053-1065) on the selected lines, or on all lines.
void LineListCommand(Frame* frame, EditorView& view, int id);
}  // namespace text
