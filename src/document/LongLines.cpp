#include "document/LongLines.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <scintilla/Scintilla.h>

#include "base/WarmMemory.h"
#include "document/Document.h"
#include "document/EditorView.h"

namespace longline {
namespace {

// The control keeps a line's layout in three arrays: the line's bytes and their styles, one more each
// than the line has, and their positions, a double each and two more.
constexpr size_t kLayoutPositionBytes = 8;

uptr_t U(int64_t v) { return static_cast<uptr_t>(v); }

int64_t LineStart(const EditorView& view, int64_t line) { return view.Call(SCI_POSITIONFROMLINE, U(line)); }
int64_t LineOf(const EditorView& view, int64_t position) { return view.Call(SCI_LINEFROMPOSITION, U(position)); }
int64_t LineLength(const EditorView& view, int64_t line) { return view.Call(SCI_LINELENGTH, U(line)); }

// Styles the characters [from, to) of the long line that starts at lineStart, from a stretch's start:
// the stretches alternate between the default style of unlexed text and kStretchStyle. A stretch a
// call: the control sets one style over a range several times faster than a list of them.
void StyleStretches(EditorView& view, int64_t lineStart, int64_t from, int64_t to) {
    for (int64_t at = from; at < to;) {
        const int64_t odd = ((at - lineStart) / kStretchBytes) % 2;
        const int64_t n = std::min(kStretchBytes, to - at);
        view.Call(SCI_SETSTYLING, U(n), odd ? kStretchStyle : 0);
        at += n;
    }
}

char PartnerOf(char c) {
    switch (c) {
        case '(': return ')';
        case ')': return '(';
        case '[': return ']';
        case ']': return '[';
        case '{': return '}';
        case '}': return '{';
        case '<': return '>';
        case '>': return '<';
        default: return 0;
    }
}

// The column at position to, counted on from position from at column: tabs to the next stop, the
// characters between them counted by the control, as its own column does.
int64_t ColumnOn(const EditorView& view, int64_t from, int64_t to, int64_t column) {
    const int64_t tab = std::max<int64_t>(1, view.Call(SCI_GETTABWIDTH));
    const std::string text = view.TextRange(from, to);
    for (size_t at = 0;;) {
        const size_t stop = std::min(text.find('\t', at), text.size());
        column += view.Call(SCI_COUNTCHARACTERS, U(from + static_cast<int64_t>(at)), from + static_cast<int64_t>(stop));
        if (stop == text.size()) return column;
        column = (column / tab + 1) * tab;
        at = stop + 1;
    }
}

// The marks of the long line asked about last: (position, column), from its start on, and what they
// hold for (the document by its serial number, its change counter, the line and the tab width).
struct ColumnMarks {
    int document = 0;
    int64_t changes = -1;
    int64_t lineStart = -1;
    int64_t lineLength = -1;
    int64_t tabWidth = 0;
    std::vector<std::pair<int64_t, int64_t>> marks;
};

// The brace match reads the text with its styles this much at a time, so a near partner costs little.
constexpr int64_t kBracePiece = 64 << 10;

}  // namespace

int64_t NextLongLine(const EditorView& view, int64_t from, int64_t to, int64_t bytes) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    to = std::min(to, length);
    for (int64_t start = from; start < to && length - start >= bytes;) {
        if (LineLength(view, LineOf(view, start)) >= bytes) return start;
        // This line ends before start + bytes, and so does every line between it and the one that holds
        // that position: none of them is long.
        start = LineStart(view, LineOf(view, start + bytes));
    }
    return -1;
}

void Follow(EditorView& view) {
    Document* doc = view.doc;
    if (!doc || !view.hwnd || doc->Paged()) return;
    const bool longLines = NextLongLine(view, 0, view.Call(SCI_GETLENGTH)) >= 0;
    if (longLines != doc->longLines) {
        doc->longLines = longLines;
        view.ApplyLanguage();
        // What the lexer before styled, or the stretches, goes: the text is styled anew as it is shown.
        view.Call(SCI_STARTSTYLING, 0);
    }
    if (view.styledPlain != (doc->noStyling || doc->longLines)) view.Restyle(false);
}

void Attached(EditorView& view) {
    Follow(view);
    Document* doc = view.doc;
    // A document map lays its lines out wrapped, when it is shown.
    if (!doc || !doc->longLines || view.isMap) return;
    const int64_t line = LineOf(view, view.Call(SCI_GETCURRENTPOS));
    const int64_t length = LineLength(view, line);
    if (length < kLongLineBytes) return;
    const int64_t start = LineStart(view, line);
    // Styled first: new styles would have it laid out again.
    StyleUnlexed(view, start + length);
    const auto chars = static_cast<size_t>(length) + 1;
    const bool warmed = warm::WarmBlocksAnswering({{chars, 2}, {(chars + 1) * kLayoutPositionBytes, 1}});
    view.Call(SCI_POINTXFROMPOSITION, 0, start);
    if (warmed) warm::DropWarmBlocks();
}

void StyleUnlexed(EditorView& view, int64_t upTo) {
    const int64_t styled = view.Call(SCI_GETENDSTYLED);
    int64_t at = LineStart(view, LineOf(view, styled));
    // A long line goes on from the stretch where its styling ended: the stretches before it stay.
    if (LineLength(view, LineOf(view, at)) >= kLongLineBytes) at += (styled - at) / kStretchBytes * kStretchBytes;
    if (upTo <= at) return;
    view.Call(SCI_STARTSTYLING, U(at));
    while (at < upTo) {
        const int64_t line = LineOf(view, at);
        const int64_t lineLength = LineLength(view, line);
        if (lineLength >= kLongLineBytes) {
            const int64_t start = LineStart(view, line);
            const int64_t end = std::min(start + lineLength, upTo);
            StyleStretches(view, start, at, end);
            at = end;
            continue;
        }
        // Up to the next long line, one style in one step.
        const int64_t next = NextLongLine(view, at, upTo);
        const int64_t end = next < 0 ? upTo : next;
        view.Call(SCI_SETSTYLING, U(end - at), 0);
        at = end;
    }
}

int64_t MatchBrace(const EditorView& view, int64_t brace, int64_t reach) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    if (brace < 0 || brace >= length) return -1;
    const char c = static_cast<char>(view.Call(SCI_GETCHARAT, U(brace)));
    const char seek = PartnerOf(c);
    if (!seek) return -1;
    // Without a lexer the styles mean nothing (a long line's stretches alternate two).
    const bool styled = !(view.doc && (view.doc->longLines || view.doc->noStyling));
    const int style = static_cast<int>(view.Call(SCI_GETSTYLEAT, U(brace)));
    const int64_t endStyled = view.Call(SCI_GETENDSTYLED);
    const int step = c == '(' || c == '[' || c == '{' || c == '<' ? 1 : -1;
    const int64_t limit = step > 0 ? std::min(length, brace + 1 + reach) : std::max<int64_t>(0, brace - reach);
    int depth = 1;
    std::string piece;
    for (int64_t at = brace + step; step > 0 ? at < limit : at >= limit;) {
        // [from, to): the next piece in the direction of the search, read as character and style pairs.
        const int64_t from = step > 0 ? at : std::max(limit, at + 1 - kBracePiece);
        const int64_t to = step > 0 ? std::min(limit, at + kBracePiece) : at + 1;
        piece.assign(static_cast<size_t>(2 * (to - from) + 2), '\0');
        Sci_TextRangeFull range{{static_cast<Sci_Position>(from), static_cast<Sci_Position>(to)}, piece.data()};
        view.Call(SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<sptr_t>(&range));
        for (int64_t i = at - from; i >= 0 && i < to - from; i += step) {
            const char ch = piece[static_cast<size_t>(2 * i)];
            if (ch != c && ch != seek) continue;
            const int64_t position = from + i;
            if (styled && position <= endStyled && static_cast<unsigned char>(piece[static_cast<size_t>(2 * i + 1)]) != style)
                continue;
            depth += ch == c ? 1 : -1;
            if (depth == 0) return position;
        }
        at = step > 0 ? to : from - 1;
    }
    return (step > 0 ? limit < length : limit > 0) ? kBeyondReach : -1;
}

int64_t Column(const EditorView& view, int64_t position) {
    const int64_t line = LineOf(view, position);
    if (!view.doc || LineLength(view, line) < kLongLineBytes) return view.Call(SCI_GETCOLUMN, U(position));
    static ColumnMarks known;
    const int64_t start = LineStart(view, line);
    const int64_t length = LineLength(view, line);
    const int64_t tabWidth = view.Call(SCI_GETTABWIDTH);
    if (known.document != view.doc->id || known.changes != view.doc->changeCount || known.lineStart != start ||
        known.lineLength != length || known.tabWidth != tabWidth)
        known = {view.doc->id, view.doc->changeCount, start, length, tabWidth, {{start, 0}}};
    auto mark = std::upper_bound(known.marks.begin(), known.marks.end(), std::make_pair(position, INT64_MAX)) - 1;
    auto [at, column] = *mark;
    // Marks on to the position, each at a character's start.
    while (position - at > kColumnMarkBytes && mark + 1 == known.marks.end()) {
        const int64_t next = view.Call(SCI_POSITIONBEFORE, U(at + kColumnMarkBytes + 1));
        column = ColumnOn(view, at, next, column);
        at = next;
        known.marks.emplace_back(at, column);
        mark = known.marks.end() - 1;
    }
    return ColumnOn(view, at, position, column);
}

void HighlightBrace(EditorView& view, int64_t brace) {
    const int64_t partner = MatchBrace(view, brace);
    if (partner < 0) {
        if (partner == kBeyondReach)
            view.Call(SCI_BRACEHIGHLIGHT, U(-1), -1);
        else
            view.Call(SCI_BRACEBADLIGHT, U(brace));
        view.Call(SCI_SETHIGHLIGHTGUIDE, 0);
        return;
    }
    view.Call(SCI_BRACEHIGHLIGHT, U(brace), partner);
    // The control counts a column from its line's start, a long line's characters one by one.
    const bool onLongLine = LineLength(view, LineOf(view, brace)) >= kLongLineBytes ||
                            LineLength(view, LineOf(view, partner)) >= kLongLineBytes;
    const int64_t column = onLongLine ? 0
                                      : std::min(view.Call(SCI_GETCOLUMN, U(brace)), view.Call(SCI_GETCOLUMN, U(partner)));
    view.Call(SCI_SETHIGHLIGHTGUIDE, U(column));
}

}  // namespace longline
