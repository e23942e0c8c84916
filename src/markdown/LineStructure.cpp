/*
 * Reads the Markdown structure of lines: quote markers, indentation, list markers, task boxes and
 * fenced code. ParseLinePrefix looks at one line alone; the other questions combine its results,
 * walking upward to find the list item that holds a line. That walk is shared by two kinds of
 * reader, one fetching lines through the view and one stepping through the control's buffer.
 * Columns count from the end of the quote markers with tab stops every four, while starts and ends
 * are byte offsets.
 */
#include "markdown/LineStructure.h"

#include <algorithm>

#include "document/EditorView.h"

namespace mdedit {
namespace {

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A tab goes to the next multiple of four: from column 1 to 4, and from 4 to 8.
int64_t NextColumn(int64_t column, char c) { return c == '\t' ? (column / 4 + 1) * 4 : column + 1; }

// ParentItemLine over any reader of lines (the view's lines, or lines already split from the
// control's buffer): readLine(n) gives line n's text for 0 <= n < the line asked about.
template <typename ReadLine>
int64_t ParentItemIn(ReadLine&& readLine, int64_t line, const LinePrefix& prefix) {
    // The largest content column an item may have and still hold the line. At 0 the search can
    // stop, because the content of an item starts further right than that.
    int64_t limit = prefix.indentColumn;
    for (int64_t n = line - 1; n >= 0 && limit > 0; --n) {
        const LinePrefix above = ParseLinePrefix(readLine(n), prefix.quoteDepth);
        // Parsing stops at the line's own quote depth, so a difference means a shallower line,
        // where the quote and any item in it ended.
        if (above.quoteDepth != prefix.quoteDepth) return -1;
        if (above.blank) continue;
        if (above.Item() && above.contentColumn <= limit) return n;
        // A less indented line in between closes deeper items. For a line at column 4 below "
        // text", the limit falls to 2, which "- a" with its content at column 2 still meets.
        limit = std::min(limit, above.indentColumn);
    }
    return -1;
}

// The content column of the item that holds the line, 0 without one.
template <typename ReadLine>
int64_t ParentContentColumn(ReadLine&& readLine, int64_t line, const LinePrefix& prefix) {
    // The second read asks for the line at which the search stopped, so a reader that moves only
    // upward can serve it.
    const int64_t parent = ParentItemIn(readLine, line, prefix);
    return parent < 0 ? 0 : ParseLinePrefix(readLine(parent), prefix.quoteDepth).contentColumn;
}

// Lines of a text in place, read from one line upward (each asked line at or above the last one):
// the parent search of InFencedCode, which must neither copy the text nor keep a table of its lines.
struct BufferLinesUp {
    const char* text;
    int64_t line, start, end;  // the line last read and its bounds

    std::string_view operator()(int64_t wanted) {
        while (line > wanted && start > 0) {
            // Start minus one is the line break before the current line; a CR LF pair takes one
            // step more. In "ab\r\ncd", going up from start 4 gives end 2 and start 0.
            end = start - 1;
            if (end > 0 && text[end] == '\n' && text[end - 1] == '\r') --end;
            start = end;
            while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
            --line;
        }
        return std::string_view(text + start, static_cast<size_t>(end - start));
    }
};

}  // namespace

LinePrefix ParseLinePrefix(std::string_view line, int maxQuoteDepth) {
    LinePrefix p;
    const int64_t length = static_cast<int64_t>(line.size());
    auto at = [&](int64_t i) { return line[static_cast<size_t>(i)]; };
    int64_t pos = 0;
    while (p.quoteDepth < maxQuoteDepth) {
        int64_t q = pos;
        while (q < length && at(q) == ' ') ++q;
        // Up to three spaces may precede a quote marker, and one space after it belongs to it. ">
        // > a" gives depth 2 with the rest starting at offset 4.
        if (q - pos > 3 || q >= length || at(q) != '>') break;
        p.lastQuoteStart = pos;
        ++p.quoteDepth;
        pos = q + 1;
        if (pos < length && at(pos) == ' ') ++pos;
    }
    p.afterQuotes = pos;
    int64_t column = 0;
    while (pos < length && IsBlankByte(at(pos))) column = NextColumn(column, at(pos++));
    // Without a marker these positions all coincide, so callers can use contentStart and textStart
    // on any line.
    p.indentEnd = p.markerEnd = p.contentStart = p.textStart = pos;
    p.indentColumn = p.contentColumn = column;
    p.blank = pos == length;
    if (p.blank) return p;

    // The marker: a bullet, or up to nine digits and '.' or ')'.
    const char first = at(pos);
    int64_t markerAt = pos;
    int number = 0;
    if (first != '-' && first != '*' && first != '+') {
        // Nine digits fit an int. A tenth is left unread, fails the test for '.' or ')' below, and
        // the line counts as no item.
        while (markerAt < length && markerAt - pos < 9 && IsDigit(at(markerAt)))
            number = number * 10 + (at(markerAt++) - '0');
        if (markerAt == pos || markerAt >= length || (at(markerAt) != '.' && at(markerAt) != ')')) return p;
    }
    const int64_t markerEnd = markerAt + 1;
    // A blank must follow the marker, which keeps "**bold**" and "1.5" from being items.
    if (markerEnd >= length || !IsBlankByte(at(markerEnd))) return p;

    // A thematic break ("***", "- - -") is no item; plus signs never make one.
    if (first != '+') {
        int count = 0;
        int64_t i = pos;
        while (i < length && (at(i) == first || IsBlankByte(at(i)))) count += at(i++) == first;
        if (i == length && count >= 3) return p;
    }

    p.marker = at(markerAt);
    p.markerEnd = markerEnd;
    p.number = number;
    const int64_t afterMarker = column + (markerEnd - pos);
    // The gap is measured in columns, not bytes: in "-\tx" the single tab reaches from column 1 to
    // 4, so the content column is 4.
    int64_t walk = markerEnd, walkColumn = afterMarker;
    while (walk < length && IsBlankByte(at(walk))) walkColumn = NextColumn(walkColumn, at(walk++));
    // Five columns or more after the marker are one space plus indented code: "-     x" has its
    // content at column 2, while "-   x" has it at column 4.
    if (walk == length || walkColumn - afterMarker > 4) {
        // Content indented as code, or no content yet: the content starts after one space.
        p.contentStart = markerEnd + 1;
        p.contentColumn = afterMarker + 1;
    } else {
        p.contentStart = walk;
        p.contentColumn = walkColumn;
    }
    p.textStart = p.contentStart;

    const int64_t box = p.contentStart;
    if (length - box >= 3 && at(box) == '[' && (at(box + 1) == ' ' || at(box + 1) == 'x' || at(box + 1) == 'X') &&
        at(box + 2) == ']' && (box + 3 == length || IsBlankByte(at(box + 3)))) {
        p.task = true;
        // Skips the box and the blank after it: in "- [x] done" the text starts at offset 6. The
        // minimum covers a box that ends the line.
        p.textStart = std::min(length, box + 4);
    }
    return p;
}

int64_t LineStart(const EditorView& view, int64_t line) { return view.Call(SCI_POSITIONFROMLINE, U(line)); }
int64_t LineEnd(const EditorView& view, int64_t line) { return view.Call(SCI_GETLINEENDPOSITION, U(line)); }
int64_t LineOf(const EditorView& view, int64_t position) { return view.Call(SCI_LINEFROMPOSITION, U(position)); }

LinePrefix LinePrefixOf(const EditorView& view, int64_t line, int maxQuoteDepth) {
    return ParseLinePrefix(view.LineText(line), maxQuoteDepth);
}

int64_t ParentItemLine(const EditorView& view, int64_t line, const LinePrefix& prefix) {
    return ParentItemIn([&](int64_t n) { return view.LineText(n); }, line, prefix);
}

bool IsIndentedCode(const EditorView& view, int64_t line, const LinePrefix& prefix) {
    if (prefix.indentColumn < 4) return false;
    const int64_t parent = ParentItemLine(view, line, prefix);
    if (parent < 0) return true;
    // Inside an item the indentation counts from the item's content. Below "- a", whose content is
    // at column 2, column 6 is code and column 5 is not.
    return prefix.indentColumn - LinePrefixOf(view, parent, prefix.quoteDepth).contentColumn > 3;
}

// Replays the fences from the first line down to the asked one, since a fence far above can decide
// the answer. Opening and closing fence lines count as inside; a line beyond the end gives false.
bool InFencedCode(const EditorView& view, int64_t line) {
    // The pointer holds only until the document changes, so nothing in the scan may edit the text.
    const char* text = reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER));
    const int64_t length = view.Call(SCI_GETLENGTH);
    if (!text || line < 0) return false;
    bool inside = false;
    char fenceChar = 0;
    int64_t fenceLength = 0;
    int fenceDepth = 0;
    int64_t pos = 0;
    for (int64_t n = 0;; ++n) {
        int64_t end = pos;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string_view lineText(text + pos, static_cast<size_t>(end - pos));
        const int64_t size = end - pos;
        const LinePrefix p = ParseLinePrefix(lineText);
        // Leaving the quote in which the block was opened ends it without a closing fence; this
        // same line may then open a new one.
        if (inside && p.quoteDepth < fenceDepth) inside = false;
        // A fence can open right after a list marker, as in "- ```", but inside a block a marker
        // is plain code, so a closing fence is looked for only after the indentation.
        const int64_t candidate = inside ? p.indentEnd : p.contentStart;
        const char c = candidate < size ? lineText[static_cast<size_t>(candidate)] : 0;
        int64_t runEnd = candidate;
        if (c == '`' || c == '~')
            while (runEnd < size && lineText[static_cast<size_t>(runEnd)] == c) ++runEnd;
        const int64_t run = runEnd - candidate;
        // How far an indented fence line lies inside its item decides whether it is code instead.
        auto withinItem = [&] {
            // Climbs from the current line through the buffer, and is called only for fences
            // indented four columns or more, so ordinary lines do not pay for the search.
            BufferLinesUp above{text, n, pos, end};
            return p.indentColumn - ParentContentColumn(above, n, p) <= 3;
        };
        bool lineInside;
        if (inside) {
            lineInside = true;
            // A closing fence repeats the opening character at least as often, at the same quote
            // depth, with only blanks after it: three backticks do not close a block opened with
            // four.
            bool closes = run > 0 && c == fenceChar && run >= fenceLength && p.quoteDepth == fenceDepth &&
                          std::all_of(lineText.begin() + runEnd, lineText.end(), IsBlankByte);
            if (closes && p.indentColumn >= 4) closes = withinItem();
            if (closes) inside = false;
        } else {
            // Backticks later in the line make it inline code, as in "```a```"; a tilde fence has
            // no such limit.
            bool opens = run >= 3 && (c == '~' || runEnd == size ||
                                      lineText.find('`', static_cast<size_t>(runEnd)) == std::string_view::npos);
            if (opens && p.indentColumn > 3) opens = withinItem();
            if (opens) {
                inside = true;
                fenceChar = c;
                fenceLength = run;
                fenceDepth = p.quoteDepth;
            }
            lineInside = opens;
        }
        if (n == line) return lineInside;
        if (end >= length) return false;
        // CR LF is one line break and a lone CR or LF is one too, which keeps n in step with the
        // line numbers asked for.
        pos = end + ((text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1);
    }
}

void RevealCaret(const EditorView& view) {
    view.Call(SCI_SCROLLCARET);
    // Makes the caret's present column the one that later moves up and down aim for.
    view.Call(SCI_CHOOSECARETX);
}

}  // namespace mdedit
