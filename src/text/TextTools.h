// The text tools dispatcher: every text tool command id reaches its transform or dialog here.
#pragma once

class EditorView;
class WindowHost;

namespace ted {
// Runs the text tool of the id on the view (the frame owns its dialogs and notices); true when the
// id is a text tool's, whatever the tool's outcome, false for every other id.
bool Run(WindowHost* frame, EditorView& view, int id);
}  // namespace ted
