// Text clips, as the editor sees them. Until the clip libraries exist no word is a clip's name and
// nothing expands.
#pragma once

class Frame;
class EditorView;

// When the selection is empty, the document is writable and the word before the caret names a clip
// of a library for the document's language: replaces the word with the expanded clip and returns
// true. Otherwise false, and nothing changes.
bool ExpandClipAtCaret(Frame* frame, EditorView& view);
