// Copy of a view's selection, whatever its size, with the window answering: Edit > Copy and the
// editor's keys for it. User-interface thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
// Whether the clipboard holds such a copy whose text is still to be made.
bool CopiedTextOwed();
// The program's own Paste of such a copy (on any thread): while the clipboard holds it and its text is
// still to be made, take is given the copy itself (UTF-8, as copied out of the editor) and its answer
// is returned; false, take not called, otherwise. Making the clipboard's text of many MiB has the
// system move hundreds of MiB, which under Wine holds every thread of the program that waits for it,
// the window's too; the copy is read in its place, and the clipboard's text is still made when another
// program asks for it.
bool ReadOwnCopy(const std::function<bool(std::string_view text)>& take);

// A selection copied that way is longer than this.
constexpr int64_t kLongCopyBytes = int64_t{1} << 20;
// Whether the view has one selection of one stretch of more than kLongCopyBytes.
bool LongStretchSelected(const EditorView& view);
// A long text (UTF-8, moved from) put on the clipboard for the system to ask for, as a long copy's is,
// the window answering meanwhile and view's window owning the progress: false when the clipboard
// could not be had.
bool PutLongText(EditorView& view, std::string& text);

}  // namespace dialogs
