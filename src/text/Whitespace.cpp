/*
 * Rewrites the blanks of the selected lines, or of all lines when nothing is selected, by the
 * command id given to WhitespaceOp. Three paths leave from there: trimming line ends edits one
 * span through RunCopyEdit and then puts the selection back, joining lines makes the whole text
 * anew through RecodeLines, and the other ids go line by line through RewriteLines and WriteLine.
 * The tab conversions count columns from the start of the string they are given, so they need
 * whole lines.
 */
#include "text/Whitespace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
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

// Gives the offset of the first byte that is neither space nor tab. For a line of nothing else it
// is line.size(), so cutting the line there is still in range and leaves an empty rest.
size_t IndentEnd(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && Blank(line[end])) ++end;
    return end;
}

// The leading spaces and tabs stay; after them every run of spaces and tabs becomes one space.
// A line of nothing else stays as it is.
void Squeeze(std::string_view line, std::string& out) {
    const size_t indent = IndentEnd(line);
    if (indent == line.size()) {
        out += line;
        return;
    }
    out += line.substr(0, indent);
    for (size_t i = indent; i < line.size(); ++i) {
        if (!Blank(line[i])) {
            // The byte at indent is no blank and takes the branch above, so i - 1 cannot fall
            // before the line here. Only the first blank of a run writes a space; a run at the end
            // of the line leaves one as well.
            out += line[i];
        } else if (!Blank(line[i - 1])) {
            out += ' ';
        }
    }
}

// What Trim Leading and Trailing takes from both ends of a line.
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The line by the rule of the id, appended to out.
void WriteLine(std::string_view line, int id, int w, std::string& out) {
    switch (id) {
    case cmd::BlankTrimLeading:
        out += line.substr(IndentEnd(line));
        break;
    case cmd::BlankTrimBoth: {
        size_t b = 0, e = line.size();
        while (b < e && IsTrimmed(line[b])) ++b;
        while (e > b && IsTrimmed(line[e - 1])) --e;
        out += line.substr(b, e - b);
        break;
    }
    case cmd::BlankTabToSpace:
        out += TabsToSpaces(line, w);
        break;
    case cmd::BlankSpaceToTabLeading:
        out += LeadingSpacesToTabs(line, w);
        break;
    case cmd::BlankSpaceToTabAll:
        out += SpacesToTabs(line, w);
        break;
    case cmd::BlankSqueeze:
        Squeeze(line, out);
        break;
    default:
        out += line;
        break;
    }
}

// The selected lines (or the document) joined into one, each further line without its indentation
// and after one space.
void LineBreaksToSpaces(EditorView& view) {
    ted::RecodeLines(view, [](std::string_view text, std::string& joined) {
        joined.reserve(text.size());
        ForEachLine(text, [&](std::string_view line, size_t index) {
            if (index > 0) {
                line.remove_prefix(IndentEnd(line));
                // No second space follows one already there, so an empty line between two others
                // adds nothing: "a", "" and "  b" give "a b". Empty lines at the start leave no
                // space before the text.
                if (!joined.empty() && joined.back() != ' ') joined += ' ';
            }
            joined += line;
            dialogs::StopPoint();
        });
        return true;
    });
}

// The text without the spaces and tabs that end its lines, its line breaks as they were; each place
// (an offset into the text) moves back by what went before it.
std::string TrimmedLines(std::string_view text, std::vector<int64_t>& places) {
    std::string out;
    out.reserve(text.size());
    std::vector<int64_t> removed(places.size(), 0);
    size_t lineStart = 0;
    const size_t n = text.size();
    // Runs one step past the last byte, so that a last line without a break is trimmed too.
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != '\r' && text[i] != '\n') continue;
        size_t keep = i;
        while (keep > lineStart && Blank(text[keep - 1])) --keep;
        out.append(text.substr(lineStart, keep - lineStart));
        // A place before the blanks loses nothing, one after them loses their full length, and one
        // among them falls back to where they began. In "ab  \ncd" the blanks lie from 2 to 4:
        // place 3 loses 1 and becomes 2, place 6 loses 2 and becomes 4.
        for (size_t k = 0; k < places.size(); ++k)
            removed[k] += std::clamp<int64_t>(places[k], static_cast<int64_t>(keep), static_cast<int64_t>(i)) -
                          static_cast<int64_t>(keep);
        if (i == n) break;
        const size_t next = text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? i + 2 : i + 1;
        out.append(text.substr(i, next - i));
        lineStart = next;
        i = next - 1;
        dialogs::StopPoint();
    }
    // Moved only now, because the loop compares the places with offsets into the old text.
    for (size_t k = 0; k < places.size(); ++k) places[k] -= removed[k];
    return out;
}

}  // namespace

std::string TabsToSpaces(std::string_view line, int w) {
    std::string out;
    out.reserve(line.size());
    int64_t column = 0;
    for (const char c : line) {
        if (c == '\t') {
            // From 1 to w spaces, up to the next tab stop: with w 4 a tab after "ab" becomes 2
            // spaces, one after "abcd" becomes 4. A w of 0 would divide by zero.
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
    // Measures the indentation in columns before writing it anew. With w 4, two spaces, a tab and
    // three spaces run 2, 4, 7, which gives one tab and three spaces.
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
        // Each turn writes a tab for the way to the next stop, if the run reaches that far and the
        // way is at least two columns. With w 4, seven spaces after "ab" go from column 2 to 9:
        // tabs to 4 and 8, then one space. With w 1 no stop is two columns away, so only spaces
        // are written.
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

// Works on one span, from the start of the first line to the end of the last one before its break.
// Anchor and caret are read before the edit, and the work on the copy turns their places into
// offsets in the new text.
void TrimTrailing(EditorView& view, bool wholeDocument) {
    if (view.ReadOnly()) return;
    int64_t first = 0;
    int64_t last = view.Call(SCI_GETLINECOUNT) - 1;
    if (!wholeDocument) {
        first = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONSTART)));
        last = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONEND)));
    }
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, U(first));
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, U(last));
    // One replacement of the lines that changed; the selection then moves as the deletions would have
    // moved it, back by the blanks before its ends.
    const bool single = view.Call(SCI_GETSELECTIONS) == 1 && !view.Call(SCI_SELECTIONISRECTANGLE);
    const int64_t anchor = view.Call(SCI_GETANCHOR);
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    std::vector<int64_t> places = {std::clamp(anchor, start, end) - start, std::clamp(caret, start, end) - start};
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Trimming trailing spaces...");
    edit.spans = {{start, end}};
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0] = TrimmedLines(in[0], places);
        return true;
    };
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    if (result.end != dialogs::EditEnd::Changed || !single) return;
    // Zero or negative, as trimming only removes bytes; it moves a position behind the span.
    const int64_t shift = result.lengths[0] - (end - start);
    auto moved = [&](int64_t position, int64_t place) {
        if (position < start) return position;
        return position > end ? position + shift : start + place;
    };
    // The anchor goes first and the caret second, so a selection made backwards stays backwards.
    view.SetSel(moved(anchor, places[0]), moved(caret, places[1]));
}

void WhitespaceOp(EditorView& view, int id) {
    const sptr_t tabWidth = view.Call(SCI_GETTABWIDTH);
    // Keeps w at 1 or more, which the column arithmetic divides by.
    const int w = tabWidth < 2 ? 1 : static_cast<int>(tabWidth);
    switch (id) {
    case cmd::BlankTrimTrailing:
        TrimTrailing(view, view.SelectionEmpty());
        break;
    case cmd::BlankEolToSpace:
        LineBreaksToSpaces(view);
        break;
    default:
        ted::RewriteLines(view, [id, w](std::string_view line, size_t, std::string& out) { WriteLine(line, id, w, out); });
        break;
    }
}

}  // namespace text
