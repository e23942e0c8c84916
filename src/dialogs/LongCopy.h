// Copy of a view's selection, whatever its size, with the window answering: Edit > Copy and the
// editor's keys for it. User-interface thread only.
#pragma once

class EditorView;

namespace dialogs {

// A selection of one stretch of more than a MiB is copied out of the editor a piece at a time, and its
// clipboard text (UTF-16, as the control makes it) made and put on the clipboard on a worker, the window
// answering meanwhile and keeping what the user gives for after it, with progress after a moment; Esc or
// a close before the text is on the clipboard leaves the clipboard as it was. Any other selection, and
// the caret's line with allowLine and nothing selected, the control copies, as it always did.
void CopyOfView(EditorView& view, bool allowLine);

}  // namespace dialogs
