// The editor's text commands, as the window calls them: the line, selection, brace, folding and
// spelling commands, and the rows that lead to the sorts, case, comments, whitespace, marks,
// bookmarks and statistics. Every other id goes on to the text tools.
#pragma once
#include "text/ColumnEditor.h"
#include "text/DocumentSummary.h"

class WindowHost;
class EditorView;

namespace text {
// Runs the text command of the id on the view; any other id goes to ted::Run, whose answer it
// returns (false: neither is the id's, the window's own commands come next).
bool Run(WindowHost* frame, EditorView& view, int id);
// Clears the smart-highlight marks and, with on, marks the occurrences of the selected whole word.
void HighlightWord(EditorView& view, bool on);
void MaybeCompleteWord(EditorView& view);
void ShowWordCompletion(EditorView& view);
// Removes spaces and tabs at line ends as one undoable step.
void TrimTrailing(EditorView& view, bool wholeDocument);
}  // namespace text
