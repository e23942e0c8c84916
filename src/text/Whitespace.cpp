#include "text/Whitespace.h"

#include <cstdint>
#include <vector>

#include "base/Text.h"
#include "document/EditorView.h"
#include "shell/CommandTable.h"
#include "text/TextCommands.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace text {
namespace {

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool Blank(char c) { return c == ' ' || c == '\t'; }
// Continuation bytes of UTF-8 take no column of their own.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t IndentEnd(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && Blank(line[end])) ++end;
    return end;
}

// The leading spaces and tabs stay; after them every run of spaces and tabs becomes one space.
// A line of nothing else stays as it is.
void Squeeze(std::string& line) {
    const size_t indent = IndentEnd(line);
    if (indent == line.size()) return;
    std::string squeezed(line, 0, indent);
    for (size_t i = indent; i < line.size(); ++i) {
        if (!Blank(line[i])) {
            squeezed += line[i];
        } else if (!Blank(line[i - 1])) {
            squeezed += ' ';
        }
    }
    line = std::move(squeezed);
}

void ApplyLineRule(std::string& line, int id, int w) {
    switch (id) {
    case cmd::BlankTrimLeading:
        line.erase(0, IndentEnd(line));
        break;
    case cmd::BlankTrimBoth:
        line = Trim(line);
        break;
    case cmd::BlankTabToSpace:
        line = TabsToSpaces(line, w);
        break;
    case cmd::BlankSpaceToTabLeading:
        line = LeadingSpacesToTabs(line, w);
        break;
    case cmd::BlankSpaceToTabAll:
        line = SpacesToTabs(line, w);
        break;
    case cmd::BlankSqueeze:
        Squeeze(line);
        break;
    default:
        break;
    }
}

// The selected lines (or the document) joined into one, each further line without its indentation
// and after one space.
void LineBreaksToSpaces(EditorView& view) {
    if (view.ReadOnly()) return;
    const bool selected = !view.SelectionEmpty();
    int64_t start = 0;
    int64_t end = 0;
    LineRange(view, start, end, true);
    const std::vector<std::string> lines = SplitLines(view.TextRange(start, end));
    std::string joined = lines.front();
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = std::string_view(lines[i]).substr(IndentEnd(lines[i]));
        if (!joined.empty() && joined.back() != ' ') joined += ' ';
        joined += line;
    }
    ReplaceRange(view, start, end, joined, selected);
}

}  // namespace

std::string TabsToSpaces(std::string_view line, int w) {
    std::string out;
    out.reserve(line.size());
    int64_t column = 0;
    for (const char c : line) {
        if (c == '\t') {
            const int64_t spaces = w - column % w;
            out.append(static_cast<size_t>(spaces), ' ');
            column += spaces;
        } else {
            out += c;
            if (StartsCharacter(c)) ++column;
        }
    }
    return out;
}

std::string LeadingSpacesToTabs(std::string_view line, int w) {
    const size_t indent = IndentEnd(line);
    int64_t column = 0;
    for (size_t i = 0; i < indent; ++i) column = line[i] == '\t' ? column + w - column % w : column + 1;
    std::string out(static_cast<size_t>(column / w), '\t');
    out.append(static_cast<size_t>(column % w), ' ');
    out += line.substr(indent);
    return out;
}

std::string SpacesToTabs(std::string_view line, int w) {
    const std::string expanded = TabsToSpaces(line, w);
    std::string out;
    out.reserve(expanded.size());
    int64_t column = 0;
    for (size_t i = 0; i < expanded.size();) {
        if (expanded[i] != ' ') {
            if (StartsCharacter(expanded[i])) ++column;
            out += expanded[i++];
            continue;
        }
        size_t runEnd = i;
        while (runEnd < expanded.size() && expanded[runEnd] == ' ') ++runEnd;
        const int64_t end = column + static_cast<int64_t>(runEnd - i);
        for (int64_t stop = column + w - column % w; stop <= end && stop - column >= 2;
             stop = column + w - column % w) {
            out += '\t';
            column = stop;
        }
        out.append(static_cast<size_t>(end - column), ' ');
        column = end;
        i = runEnd;
    }
    return out;
}

void TrimTrailing(EditorView& view, bool wholeDocument) {
    if (view.ReadOnly()) return;
    int64_t first = 0;
    int64_t last = view.Call(SCI_GETLINECOUNT) - 1;
    if (!wholeDocument) {
        first = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONSTART)));
        last = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONEND)));
    }
    // From the last line up, so that the lines still to come keep their positions; the group opens
    // with the first deletion, so that clean lines leave no undo step.
    bool grouped = false;
    for (int64_t line = last; line >= first; --line) {
        const int64_t start = view.Call(SCI_POSITIONFROMLINE, U(line));
        const int64_t end = view.Call(SCI_GETLINEENDPOSITION, U(line));
        int64_t from = end;
        while (from > start && Blank(static_cast<char>(view.Call(SCI_GETCHARAT, U(from - 1))))) --from;
        if (from == end) continue;
        if (!grouped) view.Call(SCI_BEGINUNDOACTION);
        grouped = true;
        view.Call(SCI_DELETERANGE, U(from), end - from);
    }
    if (grouped) view.Call(SCI_ENDUNDOACTION);
}

void WhitespaceOp(EditorView& view, int id) {
    const sptr_t tabWidth = view.Call(SCI_GETTABWIDTH);
    const int w = tabWidth < 2 ? 1 : static_cast<int>(tabWidth);
    switch (id) {
    case cmd::BlankTrimTrailing:
        TrimTrailing(view, view.SelectionEmpty());
        break;
    case cmd::BlankEolToSpace:
        LineBreaksToSpaces(view);
        break;
    default:
        ted::TransformLines(view, [id, w](std::vector<std::string>& lines) {
            for (std::string& line : lines) ApplyLineRule(line, id, w);
        });
        break;
    }
}

}  // namespace text
