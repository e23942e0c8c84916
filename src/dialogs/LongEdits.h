// Cut, Paste, Delete, the inserts that replace the selection, and Append to Clipboard, whatever the size
// of the selection or of the clipboard's text: what goes out of the document or comes into it as a
// landing (dialogs/CopyEdit.h), the clipboard read and made by workers, the window answering throughout.
// The editor's keys and the Edit menu reach them through the view's edit actions. User-interface thread
// only.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

class EditorView;
struct ReloadSteps;

namespace dialogs {

// Cut: a selection of one stretch of more than a MiB is copied out a piece at a time, deleted as a
// landing and put on the clipboard as a long copy is; Esc, or a clipboard another program keeps, leaves
// the text and the clipboard as they were. Any other the control cuts (the caret's line with allowLine
// and nothing selected), as it always did.
void CutOfView(EditorView& view, bool allowLine);

// Paste: the clipboard is read by a worker while the window answers (a long copy of this program's, or
// another program's text, may take long to come); a text of more than a MiB, or a selection of one
// stretch of more than a MiB, goes in as a landing, with the line breaks and the caret the control's
// own Paste gives. A column or a whole line, several selections, and anything smaller the control
// pastes itself.
void PasteIntoView(EditorView& view);

// The selection replaced by text as the control's message replaces it (SCI_CLEAR and SCI_DELETEBACK
// with no text, SCI_REPLACESEL), when it is one stretch of more than a MiB: as a landing, the caret
// after the text. False, and nothing done, for any other selection.
bool ReplaceLongSelection(EditorView& view, std::string_view text, unsigned message);

// Append to Clipboard: the selection (or the word at the caret) added to the clipboard's text on a line
// of its own, the clipboard's text read by a worker; a result of more than a MiB goes on the clipboard
// as a long copy does (and whole stays empty), else whole as it is (owner taking the clipboard).
bool AppendOfView(EditorView& view, HWND owner, std::wstring& whole);

// Reload from Disk's long steps (document/Document.h): the file read and decoded on a worker with
// progress after a moment, and its text landed over the whole document, in the view that shows it where
// one does, as one step that Esc takes back; once it stands, the history is emptied as a reload's is.
ReloadSteps LongReloadSteps();

// The text of UTF-16 units as the control makes a pasted text of them: up to the first NUL, a unit of a
// surrogate pair's range taking the next unit with it whatever it is, the line breaks made
// the document's (eol "\r\n", "\r" or "\n") unless eol is empty. Any thread.
std::string PastedText(std::wstring_view units, std::string_view eol);
// The same of a long copy of this program's (dialogs/LongCopy.h) as it was copied, into out: what
// PastedText gives of the clipboard's text made of it (NULs spaces), without making it. False, out
// empty, when the copy is not all UTF-8 (which the clipboard's text would not keep byte for byte).
bool PastedOwnCopy(std::string_view copy, std::string_view eol, std::string& out);

}  // namespace dialogs
