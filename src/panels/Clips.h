// Text clips and document templates, as the window's commands see them. Until the clips library
// exists no clip expands and there are no templates; the folders are made all the same, so that
// "Open Templates Folder" has a folder to show.
#pragma once
#include <string>
#include <vector>

class Frame;
class EditorView;

// When the selection is empty, the document is writable and the word before the caret names a clip
// of a library for the document's language: replaces the word with the expanded clip and returns
// true. Otherwise false, and nothing changes.
bool ExpandClipAtCaret(Frame* frame, EditorView& view);
// Makes the "clips" and "templates" folders of the data folder when they are missing.
void EnsureClipFolders();
// The templates, in the order of their command ids (6050 and up).
std::vector<std::wstring> ListTemplates();
// A new untitled document from the template at the index; an index past the list does nothing.
void NewFromTemplate(Frame* frame, int index);
