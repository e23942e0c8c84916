// The operations the control functions perform on the screen's cells: printing, wrapping, scrolling,
// erasing, inserting and deleting, tab stops, the alternate screen, saved cursors and resets. Each
// runs with `mutex` held and keeps the dirty flags and `firstDirty` up to date.
#include <algorithm>

#include "terminal/Screen.h"

namespace term {

namespace {
uint32_t StyleWord(int style) { return static_cast<uint32_t>(style) << kStyleShift; }
}  // namespace

// Call this before cells are changed or moved at the boundary left of `at`. A wide character in
// columns 4 and 5 is blanked, with its style kept, when `at` is 5; with 4 or 6 the boundary does
// not cut it.
void Screen::SplitWide(Line& line, int at) {
    if (at <= 0 || static_cast<size_t>(at) >= line.cells.size()) return;
    uint32_t& right = line.cells[static_cast<size_t>(at)];
    if (!(right & kRightHalf)) return;
    right &= kStyleMask;
    line.cells[static_cast<size_t>(at) - 1] &= kStyleMask;
    // The character is gone from both halves, and so are the marks on it.
    if (!line.marks.empty()) RemoveMarks(line, at - 1, at);
}

void Screen::RemoveMarks(Line& line, int from, int to) {
    std::erase_if(line.marks, [&](const Mark& m) { return m.column >= from && m.column < to; });
}

void Screen::Print(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return;
    if ((activeSet == 0 ? g0Graphics : g1Graphics)) cp = GraphicsChar(cp);
    int w = CellWidth(cp);

    if (w == 0) {  // a combining mark joins the character before the cursor
        // While a wrap is pending, the cursor still stands on the character just printed;
        // otherwise that character is one column to the left.
        int target = pendingWrap ? column : column - 1;
        if (target < 0) return;
        Line& line = LineAt(row);
        // The line may store fewer cells than the cursor's column, so the mark goes to the last
        // stored cell. An empty line gives -1 and the mark is dropped.
        target = std::min(target, static_cast<int>(line.cells.size()) - 1);
        if (target < 0 || line.marks.size() >= 2 * static_cast<size_t>(columns)) return;
        if ((line.cells[static_cast<size_t>(target)] & kRightHalf) && target > 0) --target;
        line.marks.push_back(Mark{static_cast<uint16_t>(target), cp});
        MarkDirty(row);
        return;
    }

    lastPrinted = cp;
    // A one-column screen has no room for a right half, so the character is stored as a single
    // cell.
    if (columns < 2) w = 1;
    // A wide character does not fit in the last column and wraps early; without autowrap it is not
    // printed.
    if (pendingWrap || (w == 2 && column == columns - 1)) {
        if (!autowrap) return;
        // Set before LineFeed, which may move `row` to another line.
        LineAt(row).wrapped = true;
        MarkDirty(row);
        column = 0;
        LineFeed();
    }
    if (insertMode) InsertChars(w);

    // Looked up after the wrap, since `row` may name a different line by now.
    Line& line = LineAt(row);
    const size_t end = static_cast<size_t>(column + w);
    if (line.cells.size() < end) line.cells.resize(end, 0);
    // Splitting at both ends clears the remaining half of any wide character the new one partly
    // covers.
    SplitWide(line, column);
    SplitWide(line, column + w);
    if (!line.marks.empty()) RemoveMarks(line, column, column + w);
    // The palette is consulted when something is printed after a pen change, so a run of colour
    // changes without text adds no entries here.
    if (penChanged) {
        penStyle = Intern(pen);
        penChanged = false;
    }
    line.cells[static_cast<size_t>(column)] = StyleWord(penStyle) | cp;
    if (w == 2) line.cells[static_cast<size_t>(column) + 1] = StyleWord(penStyle) | kRightHalf;
    MarkDirty(row);

    column += w;
    if (column >= columns) {
        // The cursor waits on the last column. On an 80-column screen, a character printed at 79
        // leaves it there with the wrap pending, and the next one goes to the line below.
        column = columns - 1;
        pendingWrap = autowrap;
    }
}

// Scrolling happens at the bottom margin alone. A cursor below the margin moves down to the last
// row and then stays there.
void Screen::LineFeed() {
    pendingWrap = false;
    if (row == bottom) ScrollUp(top, bottom, 1);
    else if (row < rows - 1) ++row;
}

void Screen::ScrollUp(int regionTop, int regionBottom, int count) {
    count = std::min(count, regionBottom - regionTop + 1);
    if (count <= 0) return;
    if (!altActive && regionTop == 0 && regionBottom == rows - 1) {
        // The whole main screen: its top lines become scrollback where they are.
        const int s = EraseStyle();
        // Appending shifts the screen down over `lines`, so the old top rows keep their numbers
        // and need no new update. Other regions go through ScrollRegion, which discards the rows
        // scrolled out.
        for (int i = 0; i < count; ++i) {
            AppendLine();
            if (s != 0) EraseCells(lines.back(), 0, columns);
        }
        return;
    }
    ScrollRegion(regionTop, regionBottom, count, true);
}

void Screen::ScrollRegion(int regionTop, int regionBottom, int count, bool up) {
    regionTop = std::max(regionTop, 0);
    regionBottom = std::min(regionBottom, rows - 1);
    count = std::min(count, regionBottom - regionTop + 1);
    if (count <= 0) return;
    auto rotate = [&](auto first) {
        auto last = first + (regionBottom - regionTop + 1);
        // Rotating moves whole lines, and those pushed out return at the other end to be erased.
        // Scrolling rows 0 to 4 up by 2 puts rows 2 to 4 at 0 to 2, and `from` is 3, so rows 3 and
        // 4 are cleared.
        std::rotate(first, up ? first + count : last - count, last);
    };
    if (altActive) rotate(altLines.begin() + regionTop);
    else rotate(lines.end() - rows + regionTop);
    const int from = up ? regionBottom - count + 1 : regionTop;
    for (int r = from; r < from + count; ++r) {
        Line& line = LineAt(r);
        line.wrapped = false;
        EraseCells(line, 0, columns);
        line.dirty = true;
    }
    // Lines changed places under fixed row numbers, so the entire region has to be sent again.
    MarkRowsDirty(regionTop, regionBottom);
}

// Erases columns from `from` up to but not including `to`. The dirty flag and `wrapped` are left
// to the caller.
void Screen::EraseCells(Line& line, int from, int to) {
    from = std::max(from, 0);
    if (to <= from) return;
    SplitWide(line, from);
    SplitWide(line, to);
    if (!line.marks.empty()) RemoveMarks(line, from, to);
    const int s = EraseStyle();
    auto& cells = line.cells;
    // A coloured background needs real cells, so a short line grows to `to`. With the default
    // style, an erase that reaches the end shortens the line instead: 10 cells erased from 4 to 80
    // leave 4.
    if (s != 0) {
        if (cells.size() < static_cast<size_t>(to)) cells.resize(static_cast<size_t>(to), 0);
        std::fill(cells.begin() + from, cells.begin() + to, StyleWord(s));
    } else if (static_cast<size_t>(to) < cells.size()) {
        std::fill(cells.begin() + from, cells.begin() + to, 0u);
    } else {
        cells.resize(std::min(cells.size(), static_cast<size_t>(from)));
    }
}

void Screen::EraseInLine(int mode) {
    pendingWrap = false;
    Line& line = LineAt(row);
    switch (mode) {
    case 0:
        EraseCells(line, column, columns);
        line.wrapped = false;
        break;
    // The cursor's own cell is included. The right end of the line remains, so `wrapped` is kept.
    case 1: EraseCells(line, 0, column + 1); break;
    case 2:
        EraseCells(line, 0, columns);
        line.wrapped = false;
        break;
    default: break;
    }
    MarkDirty(row);
}

void Screen::EraseInDisplay(int mode) {
    pendingWrap = false;
    // Sets the flag but not `firstDirty`; the MarkRowsDirty call in each case completes that.
    auto eraseRow = [&](int r) {
        Line& line = LineAt(r);
        line.wrapped = false;
        EraseCells(line, 0, columns);
        line.dirty = true;
    };
    switch (mode) {
    case 0: {
        Line& line = LineAt(row);
        EraseCells(line, column, columns);
        line.wrapped = false;
        for (int r = row + 1; r < rows; ++r) eraseRow(r);
        MarkRowsDirty(row, rows - 1);
        break;
    }
    case 1:
        for (int r = 0; r < row; ++r) eraseRow(r);
        EraseCells(LineAt(row), 0, column + 1);
        MarkRowsDirty(0, row);
        break;
    case 2:
        for (int r = 0; r < rows; ++r) eraseRow(r);
        MarkRowsDirty(0, rows - 1);
        break;
    case 3: ClearHistory(); break;
    default: break;
    }
}

void Screen::InsertChars(int count) {
    Line& line = LineAt(row);
    // No cells are stored from the cursor on, so there is nothing to shift.
    if (static_cast<size_t>(column) >= line.cells.size()) return;
    SplitWide(line, column);
    // Marks hold column numbers that the shift would make wrong; the line gives up all of them
    // rather than renumbering.
    line.marks.clear();
    const int n = std::min(columns - column, count);
    if (n > 0) line.cells.insert(line.cells.begin() + column, static_cast<size_t>(n), StyleWord(EraseStyle()));
    if (line.cells.size() > static_cast<size_t>(columns)) {
        line.cells.resize(static_cast<size_t>(columns));
        uint32_t& last = line.cells.back();
        if (!(last & kRightHalf) && CellWidth(last & kCodeMask) == 2) last = 0;  // its right half fell off
    }
    MarkDirty(row);
}

void Screen::DeleteChars(int count) {
    Line& line = LineAt(row);
    const int size = static_cast<int>(line.cells.size());
    if (column >= size) return;
    const int n = std::clamp(count, 0, size - column);
    SplitWide(line, column);
    SplitWide(line, column + n);
    line.marks.clear();
    // With 10 cells, the cursor at 4 and a count of 3, cells 7 to 9 move to 4 to 6 and 7 cells
    // remain. A coloured background then refills the line to the full width.
    line.cells.erase(line.cells.begin() + column, line.cells.begin() + column + n);
    const int s = EraseStyle();
    if (s != 0) line.cells.resize(static_cast<size_t>(columns), StyleWord(s));
    MarkDirty(row);
}

// `r` counts from the top of the screen even in origin mode, which limits it to the margins but
// adds no offset.
void Screen::MoveTo(int c, int r) {
    column = std::clamp(c, 0, columns - 1);
    row = originMode ? std::clamp(r, top, bottom) : std::clamp(r, 0, rows - 1);
    pendingWrap = false;
}

void Screen::ResetTabStops() {
    tabStops.assign(static_cast<size_t>(columns), false);
    for (int c = 8; c < columns; c += 8) tabStops[static_cast<size_t>(c)] = true;
}

void Screen::Tab() {
    pendingWrap = false;
    // Stepping first lets a cursor already on a stop move on. With the default stops in 80
    // columns, 3 goes to 8 and 72 goes to 79, the last column.
    ++column;
    while (column < columns - 1 && !tabStops[static_cast<size_t>(column)]) ++column;
    column = std::min(column, columns - 1);
}

void Screen::ForwardTabs(int count) {
    for (int i = 0; i < count && column < columns - 1; ++i) Tab();
}

void Screen::BackwardTabs(int count) {
    pendingWrap = false;
    for (int i = 0; i < count && column >= 1; ++i) {
        --column;
        while (column > 0 && !tabStops[static_cast<size_t>(column)]) --column;
    }
}

void Screen::SetTabStop() { tabStops[static_cast<size_t>(column)] = true; }

void Screen::ClearTabStops(int mode) {
    if (mode <= 0) tabStops[static_cast<size_t>(column)] = false;
    else if (mode == 3) std::fill(tabStops.begin(), tabStops.end(), false);
}

// Leaves the main screen's lines in place under the alternate ones. The cursor is clamped here but
// neither saved nor restored, which is up to the caller.
void Screen::SwitchScreen(bool alternate) {
    if (altActive == alternate) return;
    if (alternate) {
        altLines.assign(static_cast<size_t>(rows), Line{});  // the alternate screen always starts blank
        saved[1] = SavedCursor{};
    }
    altActive = alternate;
    modes = alternate ? (modes | AltScreen) : (modes & ~uint32_t{AltScreen});
    top = 0;
    bottom = rows - 1;
    column = std::min(column, columns - 1);
    row = std::min(row, rows - 1);
    pendingWrap = false;
    // The same row numbers now stand for the other screen's text.
    MarkRowsDirty(0, rows - 1);
}

void Screen::SaveCursor() {
    SavedCursor& s = saved[altActive ? 1 : 0];
    s.column = column;
    s.row = row;
    s.fg = pen.fg;
    s.bg = pen.bg;
    s.flags = pen.flags;
    s.pendingWrap = pendingWrap;
    s.originMode = originMode;
    s.g0Graphics = g0Graphics;
    s.g1Graphics = g1Graphics;
    s.activeSet = activeSet;
}

void Screen::RestoreCursor() {
    const SavedCursor& s = saved[altActive ? 1 : 0];
    // The screen may have shrunk since the save, so the position is limited to the current size.
    column = std::min(s.column, columns - 1);
    row = std::min(s.row, rows - 1);
    pen = Style{s.fg, s.bg, s.flags};
    penChanged = true;
    pendingWrap = s.pendingWrap;
    originMode = s.originMode;
    g0Graphics = s.g0Graphics;
    g1Graphics = s.g1Graphics;
    activeSet = s.activeSet;
}

// Leaves the text, the cursor's position, the tab stops and the saved cursors alone.
void Screen::SoftReset() {
    pen = Style{};
    penChanged = true;
    originMode = false;
    insertMode = false;
    autowrap = true;
    cursorVisible = true;
    pendingWrap = false;
    top = 0;
    bottom = rows - 1;
    g0Graphics = false;
    g1Graphics = false;
    activeSet = 0;
    modes &= ~uint32_t{AppCursorKeys};
}

void Screen::FullReset() {
    SwitchScreen(false);
    // Comes before the erasing, which would otherwise fill the rows with the old pen's background.
    // The scrollback is kept.
    SoftReset();
    ResetTabStops();
    pendingWrap = false;
    for (int r = 0; r < rows; ++r) {
        Line& line = LineAt(r);
        line.wrapped = false;
        EraseCells(line, 0, columns);
        line.dirty = true;
    }
    MarkRowsDirty(0, rows - 1);
    column = 0;
    row = 0;
    modes = 0;
}

}  // namespace term
