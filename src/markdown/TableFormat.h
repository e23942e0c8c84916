// Markdown pipe tables: Format Table lines up the columns of the table at the caret (one width per
// column, measured in display columns, pipes on both ends, the delimiter row showing the alignments),
// and Tab and Shift+Tab walk its cells, formatting it on the way and adding a row after the last.
// Each row keeps its quote markers and indentation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/LineStructure.h"

class EditorView;
class WindowHost;

namespace mdedit {

// One cell of a row; byte offsets into the row's line. A cell of spaces only has its content start
// and end both at min(end, start + 1).
struct TableCell {
    int64_t start = 0;         // after the pipe before it, or the row's start
    int64_t end = 0;           // the pipe after it, or the row's end
    int64_t contentStart = 0;  // the cell trimmed of spaces and tabs
    int64_t contentEnd = 0;

    bool operator==(const TableCell&) const = default;
};

enum CellAlign : int { kAlignNone = 0, kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 3 };

struct TableRow {
    std::string prefix;              // the quote markers and indentation before the row
    std::vector<std::string> texts;  // the cells' trimmed texts
};

struct MdTable {
    int64_t first = 0;           // the header row's line
    std::vector<TableRow> rows;  // header, delimiter row, body rows
    std::vector<CellAlign> alignments;
    int columnCount = 0;
};

constexpr int kMinColumnWidth = 3;

// The cells of a row read from `from`: unescaped pipes separate them (also inside code spans);
// pipes at both ends are optional.
std::vector<TableCell> SplitRow(std::string_view line, int64_t from);
// Whether the cells make a delimiter row ("---", ":--", "-:", ":-:"); their alignments when asked.
bool IsDelimiterRow(std::string_view line, const std::vector<TableCell>& cells,
                    std::vector<CellAlign>* alignments = nullptr);
// Whether the line continues a table whose caret line has the prefix.
bool IsTableRowLine(const EditorView& view, const LinePrefix& caretPrefix, int64_t line);
// The table that holds the line: its header is the first line of the block of pipe lines that stands
// directly above a delimiter row, at or above the line.
bool FindTable(const EditorView& view, int64_t line, MdTable& table);

std::vector<int> ColumnWidths(const MdTable& table);
std::string FormatRow(const MdTable& table, const TableRow& row, const std::vector<int>& widths, bool delimiter);
// Replaces the lines from the first whose formatted row differs to the last one that does, in one
// replacement (without grouping); a table already formatted is left untouched.
void RewriteTable(const EditorView& view, const MdTable& table);

struct CellPlace {
    int64_t row = 0;
    int64_t cell = 0;
    int64_t offset = 0;  // within the cell's content: 0 before it, its length after it
};
CellPlace CaretCell(const EditorView& view, const MdTable& table, int64_t position);
// The document positions of the cell's content as the row's line reads now; the cell is limited to
// the row's last one.
std::pair<int64_t, int64_t> CellContentRange(const EditorView& view, const MdTable& table, int64_t row, int64_t cell);

// Format Table: one undo step; the caret stays in its cell. Without a table the window (which may be
// null) gets a notice.
void FormatTable(WindowHost* window, const EditorView& view);
// Tab (or Shift+Tab) in a table: formats it and selects the next (previous) cell's text, adding an
// empty row after the last; one undo step.
void TableTab(const EditorView& view, MdTable& table, bool backwards);

}  // namespace mdedit
