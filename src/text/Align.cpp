/*
 * Pads lines with spaces so that a chosen separator stands in one column. AlignDialog asks for the
 * options and passes AlignLines to TransformLines as the edit for the view's lines. AlignLines
 * makes two passes, since no line can be padded before all are measured: the first cuts lines into
 * cells and records each column's widest, the second rebuilds the lines.
 */
#include "text/Align.h"

#include <algorithm>

#include "base/Translate.h"
#include "dialogs/Form.h"
#include "shell/Host.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The dialog's last values, kept for the rest of the run.
std::wstring g_separator = L"=";
bool g_every = false;
bool g_keepSpace = true;

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimEnd(std::string_view text, bool lineBreaks) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || (lineBreaks && IsBlankByte(text.back()))))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimBoth(std::string_view text) {
    while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
    return TrimEnd(text, true);
}

}  // namespace

void AlignLines(std::vector<std::string>& lines, std::string_view separator, bool every, bool keepSpace) {
    if (separator.empty()) return;
    // Every row's cells, those before the last already trimmed as they will be written.
    std::vector<std::vector<std::string_view>> rows(lines.size());
    std::vector<size_t> widths;
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::string_view line = lines[r];
        std::vector<std::string_view>& cells = rows[r];
        size_t from = 0;
        // Without every, the search ends after one cell, so "a=b=c" gives "a" and "b=c" instead of
        // three cells.
        for (size_t at; (every || cells.empty()) && (at = line.find(separator, from)) != std::string_view::npos;
             from = at + separator.size())
            cells.push_back(line.substr(from, at - from));
        cells.push_back(line.substr(from));
        // The last cell is not measured, as no padding follows it. The first loses only trailing
        // blanks, which keeps the line's indentation.
        for (size_t c = 0; c + 1 < cells.size(); ++c) {
            cells[c] = c == 0 ? TrimEnd(cells[c], false) : TrimBoth(cells[c]);
            if (widths.size() <= c) widths.resize(c + 1, 0);
            widths[c] = std::max(widths[c], text::CharacterCount(cells[c]));
        }
    }
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::vector<std::string_view>& cells = rows[r];
        if (cells.size() < 2) continue;
        std::string line;
        for (size_t c = 0; c < cells.size(); ++c) {
            const bool last = c + 1 == cells.size();
            if (c > 0) line += ' ';
            line.append(last ? TrimBoth(cells[c]) : cells[c]);
            if (last) break;
            // The width is the maximum over these same counts, so the unsigned subtraction cannot
            // wrap. A cell of 2 in a column of 5 gets 3 spaces, or 4 with keepSpace.
            line.append(widths[c] - text::CharacterCount(cells[c]) + (keepSpace ? 1 : 0), ' ');
            line.append(separator);
        }
        // The cells are views into the old line, so it is replaced only once the new one is
        // complete.
        lines[r] = std::move(line);
    }
}

void AlignDialog(WindowHost* frame, EditorView& view) {
    dialogs::Form form(Tr(L"Align by Separator"), 420);
    form.AddEdit(Tr(L"Separator"), &g_separator);
    form.AddCheck(Tr(L"Align every occurrence (make columns)"), &g_every);
    form.AddCheck(Tr(L"Keep one space before the separator"), &g_keepSpace);
    if (!form.Run(frame ? frame->Window() : nullptr) || g_separator.empty()) return;
    const std::string separator = TypedText(g_separator);
    const bool every = g_every;
    const bool keepSpace = g_keepSpace;
    TransformLines(view, [&](std::vector<std::string>& lines) { AlignLines(lines, separator, every, keepSpace); });
}

}  // namespace ted
