// The Column Editor: a text or a running number inserted at one column on many lines at once (the
// lines of a column selection, of several carets, or from the caret's line to the end).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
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
// Whether every number of the first `count` targets lies within signed 64 bits (always, for text).
bool ColumnNumbersFit(const ColumnFill& fill, size_t count);
// The values of the first `count` targets, in order; numbers that do not fit come out wrapped.
std::vector<std::string> ColumnValues(const ColumnFill& fill, size_t count);
// The value of the target at the index, before any padding with zeros.
std::string ColumnValue(const ColumnFill& fill, size_t index);

// A place to insert at: a line and a column as the editing control counts columns.
struct ColumnTarget {
    int64_t line = 0;
    int64_t column = 0;
};
// The targets of the view's selection, sorted by line, then column: each selection's start (its
// virtual space counted) when there are several or a column selection; else the caret's column on
// every line of text from the caret's to the last (the empty place after a final line break is none).
std::vector<ColumnTarget> ColumnTargets(const EditorView& view);
// Inserts each target's value at it as one undo step, a short line first padded with spaces up to the
// column; the lines are rewritten on a copy, off the window's thread (dialogs::RunCopyEdit). Numbers
// that would not fit in 64 bits are refused with a notice and nothing inserted.
void InsertAtColumns(EditorView& view, const std::vector<ColumnTarget>& targets, const ColumnFill& fill);

// Where a column falls in a line, as the editing control finds it: the offset of the first byte at or
// past the column (not past a tab that would pass it, nor past the line's end), and the column there.
struct ColumnPlace {
    size_t offset = 0;
    int64_t column = 0;
};
ColumnPlace FindColumnIn(std::string_view line, int64_t column, int tabWidth);
// The lines of text (the first being line firstLine, breaks kept) with each target's value inserted,
// its line padded with spaces up to the column first.
std::string InsertColumnValues(std::string_view text, int64_t firstLine, const std::vector<ColumnTarget>& targets,
                               const ColumnFill& fill, int tabWidth);

}  // namespace text
