// The Markdown editing commands and keys as the main window reaches them: Bold, Italic, Indent and
// Outdent List Item and Format Table (recorded in macros as single steps), and the keys taken in the
// editor of a Markdown document only (Enter and Tab help, the paste keys, the commands' shortcuts).
#pragma once
#include <windows.h>

#include <optional>

class Document;
class EditorView;
class WindowHost;

// A document the Markdown editing commands act on: of the Markdown language and not in large-file mode.
bool IsMarkdownDocument(const Document* doc);

// The command runner's handler: true for the ids 1320 to 1324, even when nothing could be done.
bool MarkdownCommand(WindowHost* window, int id);
// Enabled exactly in a Markdown document whose view is not read-only; no value for other ids.
std::optional<bool> MarkdownCommandState(WindowHost* window, int id);
// The main loop's pre-translation: true when the key was consumed.
bool MarkdownKey(const MSG& msg);
// What Tab (or Shift+Tab) does in a Markdown document: indents list items or walks a table; false
// for an ordinary tab.
bool MarkdownTab(WindowHost* window, const EditorView& view, bool backwards);

// Whether the Markdown paste would take what the clipboard holds (an image, or image files).
bool MarkdownCanPaste(WindowHost* window);
// The Markdown paste of Edit.Paste and the paste keys: true when it handled the paste (also when it
// only showed a notice); false leaves the paste to the editing control.
bool MarkdownPaste(WindowHost* window);
