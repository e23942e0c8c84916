// The editor's text commands, as the window calls them. Until the text tools exist they handle
// nothing.
#pragma once

class Frame;
class EditorView;

namespace text {
// Runs an editor text command; false when the id is not one.
bool Run(Frame* frame, EditorView& view, int id);
void ColumnEditor(Frame* frame, EditorView& view);
void DocumentSummary(Frame* frame, EditorView& view);
// Clears the smart-highlight marks and, with on, marks the occurrences of the selected whole word.
void HighlightWord(EditorView& view, bool on);
void MaybeCompleteWord(EditorView& view);
void ShowWordCompletion(EditorView& view);
// Removes spaces and tabs at line ends as one undoable step.
void TrimTrailing(EditorView& view, bool wholeDocument);
}  // namespace text
