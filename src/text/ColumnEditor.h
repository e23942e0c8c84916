// The Column Editor: a text or a running number inserted at one column on many lines at once (the
// lines of a column selection, of several carets, or from the caret's line to the end).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class EditorView;
class WindowHost;

namespace text {

// Edit.ColumnEditor (1093): the dialog, then the insertion as one undo step.
void ColumnEditor(WindowHost* frame, EditorView& view);

// The value's digits in base 2, 8, 10 or 16 (upper case, no prefix, no grouping), with "-" in front
// when it is negative.
std::string FormatInBase(int64_t value, int base);

// What the dialog asks to insert.
struct ColumnFill {
    bool numbers = false;
    std::string text;  // UTF-8, for text
    int64_t initial = 1;
    int64_t increase = 1;
    int64_t repeat = 1;  // each number stands on this many lines in a row
    bool zeros = false;  // numbers padded with zeros (after a minus sign) to the longest one's length
    int base = 10;
};
// The values of the first `count` targets, in order.
std::vector<std::string> ColumnValues(const ColumnFill& fill, size_t count);

// A place to insert at: a line and a column as the editing control counts columns.
struct ColumnTarget {
    int64_t line = 0;
    int64_t column = 0;
};
// The targets of the view's selection, sorted by line, then column: each selection's start (its
// virtual space counted) when there are several or a column selection; else the caret's column on
// every line from the caret's to the last.
std::vector<ColumnTarget> ColumnTargets(const EditorView& view);
// Inserts each value at its target in one undo group, a short line first padded with spaces up to
// the column.
void InsertAtColumns(const EditorView& view, const std::vector<ColumnTarget>& targets,
                     const std::vector<std::string>& values);

}  // namespace text
