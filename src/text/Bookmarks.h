// The bookmark commands on marker 20: toggle, step, clear, and cut, copy, remove or invert the
// bookmarked lines.
#pragma once

class EditorView;
class WindowHost;

namespace text {
// Bookmark.Toggle ... Bookmark.Invert (1123-1131).
void BookmarkCommand(WindowHost* frame, EditorView& view, int id);
}  // namespace text
