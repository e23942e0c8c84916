// Markdown list items: indenting and outdenting them with their nested items, keeping ordered lists
// numbered, and the Enter help that continues a list or a quote and ends it on an empty item.
// Every command here is one undo step; the helpers below them edit without grouping.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/LineStructure.h"

class EditorView;
class WindowHost;

namespace mdedit {

// The first lines of every item of the item's list, in document order, the item's own line included.
std::vector<int64_t> ListSiblings(const EditorView& view, int64_t line, const LinePrefix& item);
// The last non-blank line of the item (its continuation lines and nested items), or the line itself.
int64_t ItemLastLine(const EditorView& view, int64_t line, const LinePrefix& item);
// Re-indents the non-blank lines first..last by delta columns, in spaces after the quote markers.
void ShiftIndent(const EditorView& view, int64_t first, int64_t last, int64_t delta, int quoteDepth);

// The digits of number n written where oldDigits stood: zero padding is kept ("07" then "08").
std::string NumberText(std::string_view oldDigits, int64_t n);
void RenumberItem(const EditorView& view, int64_t line, int64_t n);
void RenumberFrom(const EditorView& view, const std::vector<int64_t>& items, size_t index, int64_t n);
bool AllSameNumber(const EditorView& view, const std::vector<int64_t>& items);
// Numbers the ordered item at the line as the list it now stands in wants.
void FixItemNumber(const EditorView& view, int64_t line);

// Moves the item and its nested lines to the indentation column; the items that followed it in its
// old list are renumbered from `restart`.
void MoveItem(const EditorView& view, int64_t line, const LinePrefix& item, int64_t newIndent, int64_t restart);
// False when the item is not nested and already at column 0.
bool OutdentItem(const EditorView& view, int64_t line);
// Indent List Item (outdent false) and Outdent List Item on the items of the selection. The window,
// which may be null, gets the notice when nothing can be done.
void IndentItems(WindowHost* window, const EditorView& view, bool outdent);

// Replaces [start, end) on the item's line with a line break and the next item's prefix.
void ContinueList(const EditorView& view, int64_t line, std::string_view text, const LinePrefix& item, int64_t start,
                  int64_t end);
// Enter in a list item or a quoted line; false when Enter keeps its ordinary meaning.
bool ListEnter(const EditorView& view);

}  // namespace mdedit
