/*
 * Finds the pipe table around a document line, copies it into an MdTable, and writes it back with
 * its columns lined up. SplitRow is the one place where a line is cut into cells: the table
 * search, the caret mapping and the cell lookup after a rewrite go through it and so agree on cell
 * numbers. The two commands run in the same order: note the caret's cell, rewrite the rows, then
 * look that cell up again in the new text, because the rewrite moves byte positions. Row 1 of an
 * MdTable is the delimiter row, which is measured, formatted and stepped over differently from the
 * others. Reads through the editor's character pointer hold only until the document changes, so
 * the table owns copies of its texts.
 */
#include "markdown/TableFormat.h"

#include <algorithm>

#include "base/Translate.h"
#include "document/EditorView.h"
#include "languages/DisplayWidth.h"
#include "shell/Host.h"

namespace mdedit {
namespace {

constexpr int kNoticeMilliseconds = 5000;

// Looks back one byte only, so a pipe after two backslashes counts as escaped as well.
bool UnescapedPipe(std::string_view line, size_t at) { return line[at] == '|' && (at == 0 || line[at - 1] != '\\'); }

// A negative start is read as 0, and a start at or past the end of the line gives false.
bool HasPipeFrom(std::string_view line, int64_t from) {
    for (size_t i = static_cast<size_t>(std::max<int64_t>(from, 0)); i < line.size(); ++i)
        if (UnescapedPipe(line, i)) return true;
    return false;
}

// Returns a copy, so the text stays valid while the document is edited, unlike a view from LineIn.
std::string LineTextOf(const EditorView& view, int64_t line) {
    return view.TextRange(LineStart(view, line), LineEnd(view, line));
}

int64_t LineCount(const EditorView& view) { return view.Call(SCI_GETLINECOUNT); }

// A line of the document read in place, from the text of SCI_GETCHARACTERPOINTER: a table of many
// thousand rows is read without a copy of each row.
std::string_view LineIn(const EditorView& view, const char* text, int64_t line) {
    // The view points into the editor's own buffer: use it before the next edit, and take the
    // pointer again after calls that may move the text.
    const int64_t start = LineStart(view, line);
    return {text + start, static_cast<size_t>(LineEnd(view, line) - start)};
}

// Scintilla closes the gap in its buffer to hand out one contiguous text, so the pointer lasts
// only until the buffer is next changed or rearranged.
const char* DocumentText(const EditorView& view) { return reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER)); }

bool IsDelimiterLine(std::string_view text) { return IsDelimiterRow(text, SplitRow(text, ParseLinePrefix(text).indentEnd)); }

// The quote depth has to equal the caret line's, so a table inside a quote ends where the quoting
// changes. The indentation may differ from row to row.
bool IsRowText(std::string_view text, const LinePrefix& caretPrefix) {
    const LinePrefix p = ParseLinePrefix(text);
    return p.quoteDepth == caretPrefix.quoteDepth && !p.blank && HasPipeFrom(text, p.indentEnd);
}

}  // namespace

// The result has at least one cell, even for an empty line, and callers index it on that basis.
// For "| a | b |" the pipes are at 0, 4 and 8; the outer two are dropped as borders, leaving cells
// 1 to 4 and 5 to 8 with contents 2 to 3 and 6 to 7.
std::vector<TableCell> SplitRow(std::string_view line, int64_t from) {
    const auto length = static_cast<int64_t>(line.size());
    from = std::clamp<int64_t>(from, 0, length);
    // Blanks at the end are cut first, otherwise a closing pipe followed by a space would not be
    // seen as the border and would add an empty cell.
    int64_t end = length;
    while (end > from && IsBlankByte(line[static_cast<size_t>(end - 1)])) --end;

    std::vector<int64_t> separators;
    for (int64_t i = from; i < end; ++i)
        if (UnescapedPipe(line, static_cast<size_t>(i))) separators.push_back(i);
    const bool leading = !separators.empty() && separators.front() == from;
    // A lone pipe counts as the leading border only. If it were the trailing one too, the single
    // cell would run from 1 back to 0.
    const bool trailing = !separators.empty() && separators.back() == end - 1 && !(leading && separators.size() == 1);

    std::vector<TableCell> cells;
    auto add = [&](int64_t start, int64_t stop) {
        TableCell cell{start, stop, start, stop};
        while (cell.contentStart < stop && IsBlankByte(line[static_cast<size_t>(cell.contentStart)])) ++cell.contentStart;
        while (cell.contentEnd > cell.contentStart && IsBlankByte(line[static_cast<size_t>(cell.contentEnd - 1)]))
            --cell.contentEnd;
        // A blank cell gets an empty content one byte after its pipe, where the text starts once
        // the row is formatted. For a cell from 1 to 4 that is 2; when the cell has no bytes at
        // all, stop keeps it from passing the next pipe.
        if (cell.contentStart == cell.contentEnd) cell.contentStart = cell.contentEnd = std::min(stop, start + 1);
        cells.push_back(cell);
    };
    const size_t innerFirst = leading ? 1 : 0;
    const size_t innerLast = separators.size() - (trailing ? 1 : 0);  // one past
    int64_t start = leading ? from + 1 : from;
    for (size_t s = innerFirst; s < innerLast; ++s) {
        add(start, separators[s]);
        start = separators[s] + 1;
    }
    add(start, trailing ? separators.back() : end);
    return cells;
}

// Alignments are gathered apart and appended only when every cell passes, so a failed call leaves
// the caller's vector as it was. They are added after what the vector already holds, so pass an
// empty one.
bool IsDelimiterRow(std::string_view line, const std::vector<TableCell>& cells, std::vector<CellAlign>* alignments) {
    if (cells.empty()) return false;
    std::vector<CellAlign> found;
    for (const TableCell& cell : cells) {
        const std::string_view c =
            line.substr(static_cast<size_t>(cell.contentStart), static_cast<size_t>(cell.contentEnd - cell.contentStart));
        if (c.empty()) return false;
        const bool leading = c.front() == ':';
        // The length test keeps a single ":" from being counted at both ends, which would make the
        // length of the dashes below wrap around.
        const bool trailing = c.size() >= 2 && c.back() == ':';
        const std::string_view dashes = c.substr(leading ? 1 : 0, c.size() - (leading ? 1 : 0) - (trailing ? 1 : 0));
        // One dash is enough, and a cell made of colons only fails here because nothing is left
        // between them.
        if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos) return false;
        found.push_back(leading && trailing ? kAlignCenter : trailing ? kAlignRight : leading ? kAlignLeft : kAlignNone);
    }
    if (alignments) alignments->insert(alignments->end(), found.begin(), found.end());
    return true;
}

bool IsTableRowLine(const EditorView& view, const LinePrefix& caretPrefix, int64_t line) {
    return IsRowText(LineTextOf(view, line), caretPrefix);
}

bool FindTable(const EditorView& view, int64_t line, MdTable& table) {
    if (line < 0 || line >= LineCount(view)) return false;
    const char* document = DocumentText(view);
    if (!document) return false;
    const std::string_view caretText = LineIn(view, document, line);
    const LinePrefix caret = ParseLinePrefix(caretText);
    if (caret.blank || !HasPipeFrom(caretText, caret.indentEnd)) return false;

    int64_t top = line, bottom = line;
    while (top > 0 && IsRowText(LineIn(view, document, top - 1), caret)) --top;
    const int64_t last = LineCount(view) - 1;
    while (bottom < last && IsRowText(LineIn(view, document, bottom + 1), caret)) ++bottom;

    int64_t header = -1;
    for (int64_t h = top; h < bottom && h <= line; ++h) {
        if (IsDelimiterLine(LineIn(view, document, h + 1))) {
            header = h;
            break;
        }
    }
    if (header < 0) return false;
    // These checks come after the pipe and delimiter tests, so lines that are no table leave
    // without them.
    if (IsIndentedCode(view, line, caret) || InFencedCode(view, line)) return false;

    // Clears what an earlier search left, since both the rows and the alignments below are
    // appended.
    table = MdTable{};
    table.first = header;
    document = DocumentText(view);  // the code checks above may have moved the text
    table.rows.reserve(static_cast<size_t>(bottom - header + 1));
    for (int64_t n = header; n <= bottom; ++n) {
        const std::string_view text = LineIn(view, document, n);
        const LinePrefix p = ParseLinePrefix(text);
        TableRow row;
        row.prefix = text.substr(0, static_cast<size_t>(p.indentEnd));
        for (const TableCell& cell : SplitRow(text, p.indentEnd))
            row.texts.emplace_back(text.substr(static_cast<size_t>(cell.contentStart),
                                               static_cast<size_t>(cell.contentEnd - cell.contentStart)));
        // The longest row sets the column count; FormatRow fills shorter rows with blank cells.
        table.columnCount = std::max(table.columnCount, static_cast<int>(row.texts.size()));
        table.rows.push_back(std::move(row));
    }
    const std::string_view delimiter = LineIn(view, document, header + 1);
    // The result can be ignored: this line was chosen as the delimiter because it passed the same
    // test.
    IsDelimiterRow(delimiter, SplitRow(delimiter, ParseLinePrefix(delimiter).indentEnd), &table.alignments);
    table.alignments.resize(static_cast<size_t>(table.columnCount), kAlignNone);
    return true;
}

// The delimiter row is left out because its dashes are stretched to the column; counting them
// would keep a column from shrinking after its longest text is removed.
std::vector<int> ColumnWidths(const MdTable& table) {
    std::vector<int> widths(static_cast<size_t>(table.columnCount), kMinColumnWidth);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        if (r == 1) continue;
        const std::vector<std::string>& texts = table.rows[r].texts;
        for (size_t i = 0; i < texts.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], csv::DisplayWidth(texts[i]));
    }
    return widths;
}

// Each column takes its width plus a space on both sides and a pipe. A centred text of width 2 in
// a column of 5 has 3 to spare: 1 goes to the left and 2 to the right.
std::string FormatRow(const MdTable& table, const TableRow& row, const std::vector<int>& widths, bool delimiter) {
    std::string out;
    out.reserve(row.prefix.size() + 1 + static_cast<size_t>(table.columnCount) * 6);
    out += row.prefix;
    out += '|';
    for (size_t i = 0; i < static_cast<size_t>(table.columnCount); ++i) {
        out += ' ';
        const int width = i < widths.size() ? widths[i] : kMinColumnWidth;
        if (delimiter) {
            const CellAlign a = i < table.alignments.size() ? table.alignments[i] : kAlignNone;
            const bool left = a == kAlignLeft || a == kAlignCenter;
            const bool right = a == kAlignCenter || a == kAlignRight;
            if (left) out += ':';
            // The colons count towards the width, so a centred column of 5 becomes a colon, three
            // dashes and a colon.
            out.append(static_cast<size_t>(std::max(0, width - (left ? 1 : 0) - (right ? 1 : 0))), '-');
            if (right) out += ':';
        } else {
            const std::string_view text = i < row.texts.size() ? std::string_view(row.texts[i]) : std::string_view();
            // Measured in display columns and not bytes, so wide or multi-byte characters still
            // line up.
            const int pad = width - csv::DisplayWidth(text);
            const CellAlign a = i < table.alignments.size() ? table.alignments[i] : kAlignNone;
            const int left = a == kAlignRight ? pad : a == kAlignCenter ? pad / 2 : 0;
            out.append(static_cast<size_t>(std::max(0, left)), ' ');
            out += text;
            out.append(static_cast<size_t>(std::max(0, pad - left)), ' ');
        }
        out += " |";
    }
    return out;
}

namespace {

// Gives lines [first, first + lineCount) the texts of rows (their line ends kept) and appends the rows
// beyond them, each after the document's line end, all in one replacement that runs from the first row
// that changes to the last: unchanged rows around it leave no trace in the undo history, and the
// editor's change handling runs once however many rows change.
void ReplaceRows(const EditorView& view, int64_t first, size_t lineCount, const std::vector<std::string>& rows) {
    if (rows.empty() || lineCount == 0) return;
    const int64_t base = LineStart(view, first);
    const char* document = DocumentText(view);
    if (!document) return;
    const std::string_view old(document + base,
                               static_cast<size_t>(LineEnd(view, first + static_cast<int64_t>(lineCount) - 1) - base));
    std::vector<size_t> starts(lineCount), ends(lineCount);
    for (size_t i = 0; i < lineCount; ++i) {
        const int64_t line = first + static_cast<int64_t>(i);
        starts[i] = static_cast<size_t>(LineStart(view, line) - base);
        ends[i] = static_cast<size_t>(LineEnd(view, line) - base);
    }
    // Rows beyond the old lines have nothing to compare with and count as changed, which keeps
    // them inside the replaced range.
    const auto changed = [&](size_t i) {
        return i >= lineCount || old.substr(starts[i], ends[i] - starts[i]) != rows[i];
    };
    size_t from = 0;
    while (from < rows.size() && !changed(from)) ++from;
    if (from == rows.size()) return;
    size_t to = rows.size() - 1;
    while (to > from && !changed(to)) --to;

    std::string text;
    // When only added rows differ, this is the last old line, the loop below does not run, and the
    // replacement becomes an insertion at that line's end.
    const size_t lastOld = std::min(to, lineCount - 1);
    for (size_t i = from; i <= lastOld; ++i) {
        text += rows[i];
        // The line ends between old rows are copied from the document, so mixed line ends stay as
        // they are.
        if (i < lastOld) text += old.substr(ends[i], starts[i + 1] - ends[i]);
    }
    for (size_t i = std::max(from, lineCount); i <= to; ++i) {
        text += view.EolText();
        text += rows[i];
    }
    const size_t start = from < lineCount ? starts[from] : ends[lineCount - 1];
    view.ReplaceRange(base + static_cast<int64_t>(start), base + static_cast<int64_t>(ends[lastOld]), text);
}

// The table's rows formatted, the first lineCount of them over the table's lines and the rest added
// after them.
void WriteTable(const EditorView& view, const MdTable& table, size_t lineCount) {
    const std::vector<int> widths = ColumnWidths(table);
    std::vector<std::string> rows;
    rows.reserve(table.rows.size());
    for (size_t i = 0; i < table.rows.size(); ++i) rows.push_back(FormatRow(table, table.rows[i], widths, i == 1));
    ReplaceRows(view, table.first, lineCount, rows);
}

}  // namespace

void RewriteTable(const EditorView& view, const MdTable& table) { WriteTable(view, table, table.rows.size()); }

// Expects a position on a line of the table. An offset of 0 stands for anywhere before the content
// and the content's length for anywhere after it, so padding spaces do not count.
CellPlace CaretCell(const EditorView& view, const MdTable& table, int64_t position) {
    const int64_t line = LineOf(view, position);
    const std::string text = LineTextOf(view, line);
    const std::vector<TableCell> cells = SplitRow(text, ParseLinePrefix(text).indentEnd);
    const int64_t at = position - LineStart(view, line);
    CellPlace place;
    place.row = line - table.first;
    size_t cell = cells.size() - 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        // The test includes the end, so a caret directly before a pipe belongs to the cell on its
        // left. In "| a | b |" position 4 gives cell 0 with offset 1.
        if (cells[i].end >= at) {
            cell = i;
            break;
        }
    }
    place.cell = static_cast<int64_t>(cell);
    place.offset = std::min(cells[cell].contentEnd, at) - std::min(cells[cell].contentStart, at);
    return place;
}

// Reads the line afresh, so after a rewrite it gives the new positions; only the table's first
// line is taken from the table.
std::pair<int64_t, int64_t> CellContentRange(const EditorView& view, const MdTable& table, int64_t row, int64_t cell) {
    const int64_t line = table.first + row;
    const std::string text = LineTextOf(view, line);
    const std::vector<TableCell> cells = SplitRow(text, ParseLinePrefix(text).indentEnd);
    const TableCell& c = cells[static_cast<size_t>(std::clamp<int64_t>(cell, 0, static_cast<int64_t>(cells.size()) - 1))];
    const int64_t start = LineStart(view, line);
    return {start + c.contentStart, start + c.contentEnd};
}

void FormatTable(WindowHost* window, const EditorView& view) {
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    MdTable table;
    if (!FindTable(view, LineOf(view, caret), table)) {
        if (window) window->Notify(Tr(L"The caret is not in a table."), kNoticeMilliseconds);
        return;
    }
    const CellPlace place = CaretCell(view, table, caret);
    view.Call(SCI_BEGINUNDOACTION);
    RewriteTable(view, table);
    view.Call(SCI_ENDUNDOACTION);
    const auto [start, end] = CellContentRange(view, table, place.row, place.cell);
    // Keeps the caret from passing the content, whatever offset was noted.
    const int64_t to = std::min(end, start + place.offset);
    view.SetSel(to, to);
    RevealCaret(view);
}

// Works out the target cell first, then formats, then selects the cell by its number in the new
// text. From the header's first cell Shift+Tab has nowhere to go, so the table is formatted and
// that cell selected.
void TableTab(const EditorView& view, MdTable& table, bool backwards) {
    const CellPlace place = CaretCell(view, table, view.Call(SCI_GETSELECTIONSTART));
    const int64_t last = table.columnCount - 1;
    int64_t row = place.row, cell = std::min(place.cell, last);
    if (backwards) {
        // From the delimiter row Shift+Tab goes to the header's last cell, and Tab below to the
        // first body cell; its own cells are not stops.
        if (row == 1) {
            row = 0;
            cell = last;
        } else if (cell > 0) {
            --cell;
        } else if (row > 0) {
            row = row == 2 ? 0 : row - 1;
            cell = last;
        }
    } else {
        if (row == 1) {
            row = 2;
            cell = 0;
        } else if (cell + 1 < table.columnCount) {
            ++cell;
        } else {
            // From the header's last cell the delimiter row is skipped. With only these two rows
            // in the table the target is row 2, which equals the row count and makes the code
            // below add a row.
            row = row == 0 ? 2 : row + 1;
            cell = 0;
        }
    }

    // A new last row has no cells and so no width of its own: the widths stay as they are.
    const size_t lineCount = table.rows.size();
    if (row == static_cast<int64_t>(lineCount)) {
        TableRow added;
        // The new row takes over the quote markers and indentation of the last one, so it stays
        // inside the same quote.
        added.prefix = table.rows.back().prefix;
        table.rows.push_back(added);
    }
    view.Call(SCI_BEGINUNDOACTION);
    // The old row count is passed, so an added row goes in after the existing lines and not over
    // the line below the table.
    WriteTable(view, table, lineCount);
    view.Call(SCI_ENDUNDOACTION);
    const auto [start, end] = CellContentRange(view, table, row, cell);
    view.SetSel(start, end);
    RevealCaret(view);
}

}  // namespace mdedit
