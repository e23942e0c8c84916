// Copy of a view's selection, whatever its size, with the window answering: Edit > Copy and the
// editor's keys for it. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

class EditorView;

namespace dialogs {

// A selection of one stretch of more than a MiB is copied out of the editor a piece at a time, the window
// answering meanwhile and keeping what the user gives for after it, and put on the clipboard as a text
// (UTF-16, as the control makes it); Esc or a close while it is copied out leaves the clipboard as it
// was. Any other selection, and the caret's line with allowLine and nothing selected, the control
// copies, as it always did.
// The clipboard's text of such a copy is made when a program asks for it (the system's delayed
// rendering), by a thread of the program's own; KeepCopiedText, as the program ends, has it made then if
// it is still owed, so that the clipboard keeps it after the program (and ends that thread; a later
// copy starts another).
void CopyOfView(EditorView& view, bool allowLine);
void KeepCopiedText();

// A selection copied that way is longer than this.
constexpr int64_t kLongCopyBytes = int64_t{1} << 20;
// Whether the view has one selection of one stretch of more than kLongCopyBytes.
bool LongStretchSelected(const EditorView& view);
// A long text (UTF-8, moved from) put on the clipboard for the system to ask for, as a long copy's is,
// the window answering meanwhile and view's window owning the progress: false when the clipboard
// could not be had.
bool PutLongText(EditorView& view, std::string& text);

}  // namespace dialogs
