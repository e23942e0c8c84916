// The screen's frame: construction, feeding, resizing, the history and the panel's snapshots.
#include "terminal/Screen.h"

#include <algorithm>

#include "base/Text.h"

namespace term {

namespace {
// With at least one row and column, `rows - 1` and `columns - 1` stay valid indexes, and the upper
// bound keeps a column within Mark's 16 bits.
int ClampSize(int value) { return std::clamp(value, 1, Screen::kMaxSize); }

// A space in a non-default style is not blank, so a coloured run at the end of a line survives
// trimming.
bool BlankCell(uint32_t cell) {
    const uint32_t cp = cell & kCodeMask;
    return !(cell & kRightHalf) && (cp == 0 || cp == 0x20) && (cell & kStyleMask) == 0;
}

// The cells LineText shows: all of a wrapped line, else up to the last that is not a default blank.
size_t TextCells(const Line& line) {
    size_t n = line.cells.size();
    if (!line.wrapped)
        while (n > 0 && BlankCell(line.cells[n - 1])) --n;
    return n;
}

// Appends the text of the first `n` cells with their marks, and, when `styles` is given, one style
// byte per text byte.
void AppendCells(const Line& line, size_t n, std::string& text, std::string* styles) {
    // The marks in column order, arrival order kept within a column.
    std::vector<const Mark*> marks;
    marks.reserve(line.marks.size());
    for (const Mark& m : line.marks) marks.push_back(&m);
    // Marks arrive in any column order, while the loop below walks the columns once with a single
    // index. Stability keeps two marks on one cell in the order they were received.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark* a, const Mark* b) { return a->column < b->column; });
    size_t next = 0;
    auto append = [&](uint32_t cp, uint32_t cell) {
        const size_t before = text.size();
        AppendUtf8(text, cp);
        // One style byte for each UTF-8 byte, not for each character: an "e" with U+0301 on it
        // adds three bytes to the text and three to the styles.
        if (styles) styles->append(text.size() - before, static_cast<char>(cell >> kStyleShift));
    };
    for (size_t j = 0; j < n; ++j) {
        const uint32_t cell = line.cells[j];
        while (next < marks.size() && marks[next]->column < j) ++next;
        if (cell & kRightHalf) continue;
        const uint32_t cp = cell & kCodeMask;
        append(cp ? cp : 0x20, cell);
        for (; next < marks.size() && marks[next]->column == j; ++next) append(marks[next]->codePoint, cell);
    }
}
}  // namespace

// Members initialise in declaration order, so `lines` and `bottom` see the clamped `rows`. The
// palette starts with one default Style, which makes index 0 the default style that empty cells
// rely on.
Screen::Screen(int columns_, int rows_, int historyLimit_)
    : columns(ClampSize(columns_)), rows(ClampSize(rows_)), historyLimit(std::max(historyLimit_, 0)),
      lines(static_cast<size_t>(rows)), bottom(rows - 1), styles(1) {
    ResetTabStops();
}

std::string Screen::Feed(std::string_view& bytes, int generation_) {
    std::string result;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, kPieceBytes);
        bytes.remove_prefix(piece.size());
        // Locking each piece separately gives the reading thread a chance in between. Restart can
        // run there too, so the generation is compared again under each lock.
        std::lock_guard<std::mutex> lock(mutex);
        if (generation_ != 0 && generation_ != generation) {
            bytes = {};  // output of a shell that was replaced: none of it counts
            break;
        }
        for (char c : piece) Put(static_cast<uint8_t>(c));
        if (pieceParsed) pieceParsed(*this, piece.size());
        // Other threads read the modes from this atomic without taking the mutex, so a mode change
        // reaches them at the end of its piece.
        publishedModes.exchange(modes);
        result += replies;
        replies.clear();
    }
    return result;
}

// Moves the start of the search back, but not before the oldest stored line: with `firstDirty` 120
// and `dropped` 100, number 90 gives 100.
void Screen::LowerFirstDirty(uint64_t number) { firstDirty = std::max(std::min(firstDirty, number), dropped); }

void Screen::AppendLine() {
    lines.emplace_back();
    LowerFirstDirty(dropped + lines.size() - 1);
    TrimScrollback();
}

// Counting each removed line in `dropped` keeps the absolute numbers of the remaining lines. With
// a limit of 1000 and 24 rows, the 1025th line pushes out the oldest.
void Screen::TrimScrollback() {
    const size_t keep = static_cast<size_t>(std::max(historyLimit, 0)) + static_cast<size_t>(rows);
    while (lines.size() > keep) {
        lines.pop_front();
        ++dropped;
    }
    firstDirty = std::max(firstDirty, dropped);
}

void Screen::ClearHistory() {
    const size_t above = lines.size() - static_cast<size_t>(rows);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(above));
    dropped += above;
    firstDirty = std::max(firstDirty, dropped);
    ++historyEpoch;
}

void Screen::Resize(int newColumns, int newRows) {
    std::lock_guard<std::mutex> lock(mutex);
    newColumns = ClampSize(newColumns);
    newRows = ClampSize(newRows);
    if (newColumns == columns && newRows == rows) return;

    const size_t base = lines.size() - static_cast<size_t>(rows);
    // `h` follows the main screen's cursor row through the resize. While the alternate screen is
    // active, that row is the one in `saved[0]`.
    int h = row;
    if (altActive) {
        // These numbers were last reported with the alternate screen's text. A main line that
        // slides into the scrollback below must be sent again with its own.
        for (size_t i = base; i < lines.size(); ++i) lines[i].dirty = true;
        LowerFirstDirty(dropped + base);
        h = std::clamp(saved[0].row, 0, rows - 1);
    }
    if (newRows < rows) {
        const int d = rows - newRows;
        // `s` rows leave at the top for the scrollback and `d - s` are cut at the bottom, so the
        // cursor's row stays visible. From 24 to 10 rows with the cursor on 20, `d` is 14 and `s`
        // is 11: three rows are cut and the cursor lands on 9.
        const int s = std::clamp(h - newRows + 1, 0, d);
        lines.resize(lines.size() - static_cast<size_t>(d - s));  // the rows below the cursor go first
        h -= s;
    } else {
        for (int i = rows; i < newRows; ++i) lines.emplace_back();
    }
    rows = newRows;
    columns = newColumns;
    if (!altLines.empty()) altLines.resize(static_cast<size_t>(rows));
    // Must follow the change of `rows`, which is part of the number of lines kept.
    TrimScrollback();
    LowerFirstDirty(RowNumber(0));

    if (altActive) {
        saved[0].row = h;
        row = std::min(row, rows - 1);
    } else {
        row = h;
    }
    column = std::min(column, columns - 1);
    for (SavedCursor& s : saved) s.column = std::min(s.column, columns - 1);
    saved[1].row = std::min(saved[1].row, rows - 1);
    pendingWrap = false;
    top = 0;
    bottom = rows - 1;
    ResetTabStops();

    auto fit = [&](Line& line) {
        if (line.cells.size() > static_cast<size_t>(columns)) {
            line.cells.resize(static_cast<size_t>(columns));
            RemoveMarks(line, columns, kMaxSize + 1);  // the marks of the cells cut off go with them
        }
        line.wrapped = false;
        line.dirty = true;
    };
    for (size_t i = lines.size() - static_cast<size_t>(rows); i < lines.size(); ++i) fit(lines[i]);
    for (Line& line : altLines) fit(line);
}

void Screen::Restart() {
    std::lock_guard<std::mutex> lock(mutex);
    // From here on, Feed drops output still tagged with the old shell's generation.
    ++generation;
    // Comes before the search for text below, because LineAt must read the main screen's rows.
    SwitchScreen(false);
    SoftReset();
    ResetTabStops();
    modes = 0;
    publishedModes.exchange(0);
    int k = 0;
    for (int r = rows - 1; r >= 0; --r) {
        if (!LineString(LineAt(r)).empty()) {
            k = r + 1;
            break;
        }
    }
    // Each appended line moves the screen down by one. If the last text is on row 2, `k` is 3 and
    // rows 0 to 2 become scrollback under their old numbers, so they need not be sent again.
    for (int i = 0; i < k; ++i) AppendLine();
    column = 0;
    row = 0;
    pendingWrap = false;
    ResetParser();
}

bool Screen::Changes(Update& out, size_t maxLines) {
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    maxLines = std::clamp<size_t>(maxLines, 1, kMaxUpdateLines);

    out.lines.clear();
    out.first = dropped;
    out.end = dropped + lines.size();
    out.historyEpoch = historyEpoch;
    out.rows = static_cast<uint32_t>(rows);

    const uint64_t screenStart = RowNumber(0);
    uint64_t i = std::max(firstDirty, dropped);
    for (; i < out.end && out.lines.size() < maxLines; ++i) {
        // Rows of the alternate screen go out under the numbers of the main rows they cover, whose
        // own dirty flags stay untouched.
        Line& line = altActive && i >= screenStart ? altLines[static_cast<size_t>(i - screenStart)]
                                                   : lines[static_cast<size_t>(i - dropped)];
        if (!line.dirty) continue;
        line.dirty = false;
        LineUpdate& u = out.lines.emplace_back();
        u.number = i;
        u.wrapped = line.wrapped;
        LineText(line, u);
    }
    // The next call resumes here. With 600 dirty lines and a maximum of 512, the first call
    // returns 512 with `complete` false and the second the other 88.
    firstDirty = i;
    out.complete = i >= out.end;

    out.firstNewStyle = static_cast<uint32_t>(stylesSent);
    // Sends just the palette's new tail: growth from 3 to 5 entries gives two styles with
    // `firstNewStyle` 3.
    out.newStyles.assign(styles.begin() + stylesSent, styles.end());
    stylesSent = static_cast<int32_t>(styles.size());

    out.cursorLine = RowNumber(row);
    const Line& line = LineAt(row);
    const size_t n = TextCells(line);
    std::string before;
    // The cursor may stand right of the trimmed text. At column 10 after four ASCII characters,
    // `cursorByte` is 4 and `cursorBeyond` 6.
    AppendCells(line, std::min(static_cast<size_t>(column), n), before, nullptr);
    out.cursorByte = before.size();
    out.cursorBeyond = static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(column) - static_cast<int64_t>(n)));
    out.cursorVisible = cursorVisible;
    out.altActive = altActive;
    return true;
}

void Screen::LineText(const Line& line, LineUpdate& out) {
    out.text.clear();
    out.styles.clear();
    AppendCells(line, TextCells(line), out.text, &out.styles);
}

std::string Screen::LineString(const Line& line) {
    std::string text;
    AppendCells(line, TextCells(line), text, nullptr);
    return text;
}

Line& Screen::LineAt(int r) {
    if (altActive) return altLines[static_cast<size_t>(r)];
    return lines[lines.size() - static_cast<size_t>(rows) + static_cast<size_t>(r)];
}

// Both screens share this numbering. With 100 lines dropped, 50 stored and 24 rows, row 0 is
// number 126.
uint64_t Screen::RowNumber(int r) const {
    return dropped + lines.size() - static_cast<uint64_t>(rows) + static_cast<uint64_t>(r);
}

// Both steps are needed: Changes starts at `firstDirty` and then skips lines without the flag.
void Screen::MarkDirty(int r) {
    LineAt(r).dirty = true;
    LowerFirstDirty(RowNumber(r));
}

void Screen::MarkRowsDirty(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    for (int r = first; r <= last; ++r) LineAt(r).dirty = true;
    if (first <= last) LowerFirstDirty(RowNumber(first));
}

}  // namespace term
