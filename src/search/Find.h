// Find, replace, find in files and go to line, as the main window calls them: find again and find
// selection, and Go To Line and Go to Offset. The Find dialog, Find All and Find in Files do nothing
// yet.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string_view>

class Frame;

// The window's side of message 0x8002: a batch of Find in Files results.
void ApplyFindBatch(Frame* frame, LPARAM batch);
// Find Next (F3) and Find Previous (Shift+F3): the last search again in the active view, with the wrap
// notices; a failure says why in the status bar. With no find text the Find dialog opens instead.
bool FindAgain(Frame* frame, bool backward);
// Find Selected Next and Previous (Ctrl+F3, Ctrl+Shift+F3): the selection, or the word at the caret,
// becomes the literal find text and is searched for, always wrapping. False when there was nothing to
// search for or it was not found.
bool FindSelection(Frame* frame, bool backward);
// Go To Line (offset false; "line" or "line:column", negative lines count from the end) and Go to
// Offset (a byte offset, decimal or 0x hexadecimal), asked for in a prompt.
void GoToLineOrOffset(Frame* frame, bool offset);
// tab: 0 Find, 1 Replace, 2 Find in Files, 3 Mark.
void ShowFindDialog(Frame* frame, int tab);
// direction: 0 next, 1 previous.
void StepFindResult(Frame* frame, int direction);

// The Find dialog's side of find again; until the dialog exists there is none.
// Reads the shown dialog's controls into TheSearchOptions; false when no dialog is shown.
bool ReadFindDialog();
// Shows the text in the dialog's find box when the dialog exists.
void SetFindDialogText(std::wstring_view text);

// The Go To prompts' values, read by the rules of "%lld:%lld" and of a C integer with an optional
// 0x prefix, without the C runtime (whose white space and prefix rules depend on the runtime linked).
// "line" or "line:column": white space before each number, an optional sign, the colon right after
// the line; a missing or unreadable column is 0. False when not even the line can be read.
bool ParseLineColumn(std::wstring_view text, int64_t& line, int64_t& column);
// White space, an optional sign, then "0x"/"0X" and hexadecimal digits or decimal digits, up to the
// first character that does not fit; 0 when there is no number. Values beyond 64 bits saturate.
int64_t ParseOffset(std::wstring_view text);
