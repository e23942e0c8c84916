// Shared helpers of the terminal's tests: feeding text and reading rows back.
#pragma once
#include <string>
#include <string_view>

#include "terminal/Screen.h"

namespace termtest {

// Feeds bytes as the panel's own text (generation 0) and returns the replies.
inline std::string Feed(term::Screen& screen, std::string_view text, int generation = 0) {
    return screen.Feed(text, generation);
}

// Prints each code point through the screen's printing operation.
inline void PrintText(term::Screen& screen, std::u32string_view text) {
    for (char32_t c : text) screen.Print(static_cast<uint32_t>(c));
}

// The text of a screen row as the panel would get it.
inline std::string Row(term::Screen& screen, int row) { return term::Screen::LineString(screen.LineAt(row)); }

// The code point in a cell of a row, 0 beyond the line's end.
inline uint32_t CodeAt(term::Screen& screen, int row, int column) {
    const auto& cells = screen.LineAt(row).cells;
    return static_cast<size_t>(column) < cells.size() ? (cells[static_cast<size_t>(column)] & term::kCodeMask) : 0;
}

// The style index of a cell, 0 beyond the line's end.
inline int StyleAt(term::Screen& screen, int row, int column) {
    const auto& cells = screen.LineAt(row).cells;
    return static_cast<size_t>(column) < cells.size() ? static_cast<int>(cells[static_cast<size_t>(column)] >> term::kStyleShift)
                                                      : 0;
}

// Takes every pending change, over as many looks as it needs.
inline term::Update TakeAll(term::Screen& screen) {
    term::Update all;
    term::Update u;
    do {
        while (!screen.Changes(u)) {
        }
        all.first = u.first;
        all.end = u.end;
        all.cursorLine = u.cursorLine;
        all.cursorByte = u.cursorByte;
        all.cursorBeyond = u.cursorBeyond;
        all.historyEpoch = u.historyEpoch;
        all.cursorVisible = u.cursorVisible;
        all.altActive = u.altActive;
        for (auto& line : u.lines) all.lines.push_back(std::move(line));
    } while (!u.complete);
    all.complete = true;
    return all;
}

}  // namespace termtest
