// Find, replace, find in files and go to line, as the main window calls them: find again and find
// selection, the Find dialog (search/FindDialog.h), Go To Line and Go to Offset, Find All and the
// stepping through its results (search/FindAll.cpp), and Find in Files (search/FindInFiles.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Document;
class FindResultsPanel;
class WindowHost;
struct SearchOptions;

// The window's side of message 0x8002: a batch of Find in Files results (a FindBatch it takes over and
// destroys). Batches of an older run are dropped; the done batch closes the panel's search block with
// the totals, says them in a notice and the Find dialog's status line, and reloads the replaced files
// that are open without unsaved edits.
void ApplyFindBatch(WindowHost* window, LPARAM batch);
// The window's message 0x8002: the batch it carries, if any, then the batches waiting in the window's
// mailbox, for kBatchTurnMs at most a turn, a hit at a time (a batch of many hits is shown over several
// turns; FindBatchesTaken asks for the next turn).
void FindBatchesArrived(WindowHost* window, LPARAM batch);
constexpr uint64_t kBatchTurnMs = 30;
// Test seam: the clock (in milliseconds) that the turns are measured by; null restores GetTickCount64.
void SetFindTurnClockForTests(uint64_t (*nowMs)());
// Whether the window may close as far as Find in Files goes: its running search is stopped and
// waited for, and when a Replace in Files changed files whose summary the window has not shown yet,
// they are named in a question (Close, or Cancel to keep the window and see its results).
bool FindMayClose(WindowHost* window);
// Find Next (F3) and Find Previous (Shift+F3): the last search again in the active view, with the wrap
// notices; a failure says why in the status bar. With no find text the Find dialog opens instead.
bool FindAgain(WindowHost* window, bool backward);
// Find Selected Next and Previous (Ctrl+F3, Ctrl+Shift+F3): the selection, or the word at the caret,
// becomes the literal find text and is searched for, always wrapping. False when there was nothing to
// search for or it was not found.
bool FindSelection(WindowHost* window, bool backward);
// Go To Line (offset false; "line" or "line:column", negative lines count from the end) and Go to
// Offset (a byte offset, decimal or 0x hexadecimal), asked for in a prompt.
void GoToLineOrOffset(WindowHost* window, bool offset);
// F4 (direction 0) and Shift+F4 (1): the next or previous hit line of the Find Results panel after its
// caret line, wrapping around; the hit is opened and selected.
void StepFindResult(WindowHost* window, int direction);
// Find All: lists every match of TheSearchOptions in the documents, in order, in the window's Find
// Results panel (the first 5000 of a document, and a line that counts the rest), and writes its outcome
// into the Find dialog's status line. Each document's text is searched on a worker while the window
// answers, and its hits are listed in turns between which it answers too; Esc stops it, what was found
// before being listed.
void FindAll(WindowHost* window, const std::vector<Document*>& docs);
// Tests: called on Find All's worker each time it looks whether it was asked to stop (at its start, then
// every 4096 lines or matches and every MiB), with the bytes it went through, and on the window's thread
// after each turn of listing a document's hits, with the lines of the turn; null for none.
void SetFindAllHooksForTests(void (*looked)(int64_t bytes), void (*turn)(size_t lines));
// Tests: the bytes of the pieces Find All reads a document in (0: the program's own, 8 MiB).
void SetFindAllPieceBytesForTests(int64_t bytes);
// Find in Files (replace false) or Replace in Files over the folders, or over the files when that list
// is not empty, for the files the filter text lets through, on the worker thread; the results come
// back to the window as batches (ApplyFindBatch). A run stops the one before it.
void StartFindInFiles(WindowHost* window, const std::vector<std::wstring>& folders, const std::wstring& filter,
                      const SearchOptions& options, bool includeSubfolders, bool includeHidden, bool replace,
                      const std::vector<std::wstring>& files);

// The Find dialog, one for the process (search/FindDialog.cpp).
// Creates the dialog when needed, gives it to the window, switches to the tab (0 Find, 1 Replace,
// 2 Find in Files, 3 Mark; a window in Simple mode gets Replace for 2 and 3), fills the find box from
// the window's selection or the word at the caret and shows it with the focus in the find box.
void ShowFindDialog(WindowHost* window, int tab);
// Whether the dialog exists and is shown.
bool FindDialogShown();
// Reads the dialog's controls, shown or hidden, into TheSearchOptions, FindFolder and FindFilters, the
// Find settings and the histories; false when there is no dialog.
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
