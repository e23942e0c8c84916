#include "document/LongLines.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <scintilla/Scintilla.h>

#include "base/WarmMemory.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/EditorView.h"

namespace longline {
namespace {

// The control keeps a line's layout in three arrays: the line's bytes and their styles, one more each
// than the line has, and their positions, a double each and two more.
constexpr size_t kLayoutPositionBytes = 8;
// The room a long line's layout is given beyond the line: this much at least, or this part of the line.
constexpr int64_t kLayoutRoomLeast = int64_t{64} << 10;
constexpr int64_t kLayoutRoomPart = 64;
// The changes to a long line between two paints laid out each at once.
constexpr int kLaidOutChanges = 2;

// The layout of the long line in the view given room to grow by typing, the memory made ready on a
// worker: the control lays the line out again in place after each change instead of allocating and
// clearing ten bytes a character anew. Nothing when its layout has room already.
void ReserveLayout(EditorView& view, int64_t line, int64_t length) {
    if (control::LineLayoutRoom(view, line) >= length) return;
    const int64_t room = length + std::max(kLayoutRoomLeast, length / kLayoutRoomPart);
    const auto chars = static_cast<size_t>(room) + 1;
    const bool warmed = warm::WarmBlocksAnswering({{chars, 2}, {(chars + 1) * kLayoutPositionBytes, 1}});
    control::ReserveLineLayout(view, line, room);
    if (warmed) warm::DropWarmBlocks();
}

uptr_t U(int64_t v) { return static_cast<uptr_t>(v); }

// A large document's text given room to grow by typing, in memory made ready on a worker, when it has
// little: a document read from a file has none, and the first letter typed into it would have the
// control allocate its buffers anew, copying all the text and clearing the new room at the first touch
// of fresh memory (at 100 MiB about a second).
void GiveRoomToType(EditorView& view) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    if (length < static_cast<int64_t>(warm::kWarmFrom)) return;
    const int64_t room = std::max(kLayoutRoomLeast, length / kLayoutRoomPart);
    if (control::TextRoom(view) >= room / 2) return;
    const auto size = static_cast<size_t>(length + room);
    const int buffers = (view.Call(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE) ? 1 : 2;
    const bool warmed = warm::WarmBlocksAnswering({{size, buffers}});
    view.Call(SCI_ALLOCATE, U(static_cast<int64_t>(size)));
    if (warmed) warm::DropWarmBlocks();
}

int64_t LineStart(const EditorView& view, int64_t line) { return view.Call(SCI_POSITIONFROMLINE, U(line)); }
int64_t LineOf(const EditorView& view, int64_t position) { return view.Call(SCI_LINEFROMPOSITION, U(position)); }
int64_t LineLength(const EditorView& view, int64_t line) { return view.Call(SCI_LINELENGTH, U(line)); }

// The other of the two styles of a long line's stretches.
int OtherStretchStyle(int style) { return style == kStretchStyle ? 0 : kStretchStyle; }

// Styles the characters [from, to) of the long line that starts at lineStart, styled up to from: in
// stretches that alternate between the default style of unlexed text and kStretchStyle. The styles the
// text has are kept (taken as one of the two) while their runs stay under kLongestRunBytes: a letter
// typed or taken out leaves the rest of the line as it was, so the control sees no change of style and
// neither looks over nor lays out the line again for it. A run that would grow longer, and new text
// (all of one style), is cut into stretches of kStretchBytes from there on.
void StyleLongLine(EditorView& view, int64_t lineStart, int64_t from, int64_t to) {
    constexpr int64_t kPiece = int64_t{1} << 20;
    // The run the styled text before from ends in.
    int prev = -1;
    int64_t run = 0;
    if (from > lineStart) {
        const int64_t back = std::min(from - lineStart, kLongestRunBytes);
        std::vector<unsigned char> before(static_cast<size_t>(back));
        control::StylesOf(view, from - back, from, before.data());
        prev = before.back() == kStretchStyle ? kStretchStyle : 0;
        for (auto it = before.rbegin(); it != before.rend() && (*it == kStretchStyle ? kStretchStyle : 0) == prev; ++it) ++run;
    }
    bool regular = false;
    // Each run of one style set in one step: the control sets one style over a range several times faster
    // than a list of them.
    auto put = [&view](int style, int64_t n) { view.Call(SCI_SETSTYLING, U(n), style); };
    int64_t pending = 0;  // bytes of the style prev not yet set
    std::vector<unsigned char> styles;
    for (int64_t at = from; at < to;) {
        const int64_t n = std::min(kPiece, to - at);
        styles.resize(static_cast<size_t>(n));
        control::StylesOf(view, at, at + n, styles.data());
        for (const unsigned char style : styles) {
            int s;
            if (regular) {
                s = run == kStretchBytes ? OtherStretchStyle(prev) : prev;
            } else {
                s = style == kStretchStyle ? kStretchStyle : 0;
                if (s == prev && run == kLongestRunBytes) {
                    regular = true;
                    s = OtherStretchStyle(prev);
                }
            }
            if (s == prev) {
                ++run;
            } else {
                if (pending) put(prev, pending);
                prev = s;
                run = 1;
                pending = 0;
            }
            ++pending;
        }
        at += n;
    }
    if (pending) put(prev, pending);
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

// The marks of the long line asked about last: (position, column), from its start on, and what they
// hold for (the document by its serial number, its change counter, the line's start and the tab width).
// A change of the text after a mark leaves it standing: the changes the views report (Modified) since
// the marks were made are known by their lowest position, and by the change counter they come to.
struct ColumnMarks {
    int document = 0;
    int64_t changes = -1;
    int64_t lineStart = -1;
    int64_t tabWidth = 0;
    std::vector<std::pair<int64_t, int64_t>> marks;
    int64_t lowestChange = INT64_MAX;  // of the changes reported since
    int64_t reportedTo = -1;           // the change counter that those changes bring the document to
};

ColumnMarks g_columnMarks;

void (*g_tellWrapHeld)(EditorView&) = nullptr;

// The layouts of documents' long lines held apart from the views (control::HeldLayout): the caret's
// long line of each document as a view last laid it out, the latest last. Showing the document in
// another view (Split View) or again (its tab) takes it instead of laying the line out anew. A layout no
// view holds is kept for kHiddenLayouts documents at the most (it takes ten bytes a character).
struct HeldLine {
    const Document* document;
    int64_t line;
    control::HeldLayout layout;
};
std::vector<HeldLine> g_held;
constexpr int kHiddenLayouts = 1;

// Held for the document: the view's layout of the line, when it has one laid out; else what was held
// for it is let go when no view holds it any more (the view made itself a new one).
void Hold(const EditorView& view, int64_t line) {
    control::HeldLayout layout = LineLength(view, line) >= kLongLineBytes ? control::LineLayoutOf(view, line) : nullptr;
    const auto held = std::find_if(g_held.begin(), g_held.end(), [&](const HeldLine& h) { return h.document == view.doc; });
    if (held != g_held.end() && layout == held->layout) return;
    if (held != g_held.end() && (layout || held->layout.use_count() == 1)) g_held.erase(held);
    if (layout) g_held.push_back({view.doc, line, std::move(layout)});
}

// The layouts no view holds beyond the latest kHiddenLayouts let go.
void LetGoOfHidden() {
    int hidden = 0;
    for (auto it = g_held.end(); it != g_held.begin();) {
        --it;
        if (it->layout.use_count() == 1 && ++hidden > kHiddenLayouts) it = g_held.erase(it);
    }
}

// The layout held for the line of the view's document taken by the view: true when it took it (and
// found it standing, or laid it out again in place).
bool TakeHeld(EditorView& view, int64_t line) {
    const auto held = std::find_if(g_held.begin(), g_held.end(), [&](const HeldLine& h) { return h.document == view.doc; });
    if (held == g_held.end() || held->line != line || !control::AdoptLineLayout(view, line, held->layout)) return false;
    control::CheckLineLayout(view, line);
    return control::LayOutPlainLine(view, line);
}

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
    if ((view.wrap && doc->longLines) != view.wrapHeld) view.ApplyWrap();
}

void BeforePaint(EditorView& view) {
    view.changesSincePaint = 0;
    Follow(view);
    const Document* doc = view.doc;
    if (!doc || !doc->longLines) return;
    if (!view.isMap) {
        // The caret's line, where the user types, laid out with room to grow.
        const int64_t line = LineOf(view, view.Call(SCI_GETCURRENTPOS));
        const int64_t length = LineLength(view, line);
        if (length >= kLongLineBytes) ReserveLayout(view, line, length);
    }
    // What is on screen styled before the control gets to it (its own styling marks every layout to be
    // looked over again), and its long lines looked over, when the control is to look them over again.
    const int64_t top = view.Call(SCI_GETFIRSTVISIBLELINE);
    const int64_t first = view.Call(SCI_DOCLINEFROMVISIBLE, U(top));
    const int64_t last = view.Call(SCI_DOCLINEFROMVISIBLE, U(top + view.Call(SCI_LINESONSCREEN)));
    StyleUnlexed(view, view.Call(SCI_GETLINEENDPOSITION, U(last)));
    for (int64_t line = first; line <= last; ++line) {
        const int64_t length = LineLength(view, line);
        if (length < kLongLineBytes) continue;
        // Its layout's memory made ready on a worker too, when it is not the caret's line (a line made
        // long by a command with the caret on the line after it): first touched by the layout, it holds
        // the window for as long again as the layout, several times over on a busy machine.
        if (!view.isMap) ReserveLayout(view, line, length);
        control::CheckLineLayout(view, line);
        control::LayOutPlainLine(view, line);
    }
    if (!view.isMap) Hold(view, LineOf(view, view.Call(SCI_GETCURRENTPOS)));
}

void Modified(EditorView& view, int64_t position, int64_t length) {
    const Document* doc = view.doc;
    if (!doc) return;
    if (g_columnMarks.document == doc->id) {
        ColumnMarks& known = g_columnMarks;
        // Reported before the change is counted: the counter will be one more.
        known.reportedTo = known.reportedTo == doc->changeCount || known.changes == doc->changeCount
                               ? doc->changeCount + 1
                               : -1;
        known.lowestChange = std::min(known.lowestChange, position);
    }
    if (doc->Paged() || !view.hwnd) return;
    const int64_t line = LineOf(view, position + length);
    if (LineLength(view, line) < kLongLineBytes) return;
    if (!doc->longLines) Follow(view);
    // The changed line laid out at once while the view is shown (a change put in or taken back in pieces
    // hides it), for the first few changes between two paints: the control lays it out next to show the
    // caret, a letter typed or taken back, which takes it several times as long. A run of many changes
    // (a script's) is laid out once, at the paint after.
    if (view.doc && view.doc->longLines && IsWindowVisible(view.hwnd) && ++view.changesSincePaint <= kLaidOutChanges)
        control::LayOutPlainLine(view, line);
}

void OnWrapHeld(void (*tell)(EditorView& view)) { g_tellWrapHeld = tell; }

void TellWrapHeld(EditorView& view) {
    if (g_tellWrapHeld) g_tellWrapHeld(view);
}

void Attached(EditorView& view) {
    Follow(view);
    Document* doc = view.doc;
    if (doc && !doc->Paged() && !view.isMap) GiveRoomToType(view);
    // A document map lays its lines out wrapped, when it is shown.
    if (!doc || !doc->longLines || view.isMap) return LetGoOfHidden();
    const int64_t line = LineOf(view, view.Call(SCI_GETCURRENTPOS));
    const int64_t length = LineLength(view, line);
    if (length < kLongLineBytes) return LetGoOfHidden();
    const int64_t start = LineStart(view, line);
    // Styled first: new styles would have it laid out again.
    StyleUnlexed(view, start + length);
    // The layout another view of the document holds, or this one held while the document was not shown.
    if (!TakeHeld(view, line)) {
        ReserveLayout(view, line, length);
        if (!control::LayOutPlainLine(view, line)) view.Call(SCI_POINTXFROMPOSITION, 0, start);
    }
    Hold(view, line);
    LetGoOfHidden();
}

void Forget(const Document& doc) {
    std::erase_if(g_held, [&](const HeldLine& held) { return held.document == &doc; });
}

void LayOutForScroll(EditorView& view, int64_t position) {
    const Document* doc = view.doc;
    if (!doc || !doc->longLines || doc->Paged() || view.isMap || !view.hwnd) return;
    const int64_t line = LineOf(view, position);
    const int64_t length = LineLength(view, line);
    if (length < kLongLineBytes) return;
    // Styled first: new styles would have it laid out again.
    StyleUnlexed(view, LineStart(view, line) + length);
    ReserveLayout(view, line, length);
    control::CheckLineLayout(view, line);
    control::LayOutPlainLine(view, line);
}

void StyleUnlexed(EditorView& view, int64_t upTo) {
    const int64_t styled = view.Call(SCI_GETENDSTYLED);
    const int64_t styledLine = LineOf(view, styled);
    int64_t at = LineStart(view, styledLine);
    // A long line goes on from where its styling ended: what is styled before it stays.
    if (LineLength(view, styledLine) >= kLongLineBytes) at = styled;
    if (upTo <= at) return;
    view.Call(SCI_STARTSTYLING, U(at));
    while (at < upTo) {
        const int64_t line = LineOf(view, at);
        const int64_t lineLength = LineLength(view, line);
        if (lineLength >= kLongLineBytes) {
            const int64_t start = LineStart(view, line);
            const int64_t end = std::min(start + lineLength, upTo);
            StyleLongLine(view, start, at, end);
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
    ColumnMarks& known = g_columnMarks;
    const int64_t start = LineStart(view, line);
    const int64_t tabWidth = view.Call(SCI_GETTABWIDTH);
    if (known.document == view.doc->id && known.changes != view.doc->changeCount &&
        known.reportedTo == view.doc->changeCount) {
        // Only changes after the line's start since: the marks before the lowest of them stand.
        known.changes = view.doc->changeCount;
        if (known.lowestChange < known.lineStart) known.lineStart = -1;
        while (known.marks.size() > 1 && known.marks.back().first >= known.lowestChange) known.marks.pop_back();
    }
    known.lowestChange = INT64_MAX;
    if (known.document != view.doc->id || known.changes != view.doc->changeCount || known.lineStart != start ||
        known.tabWidth != tabWidth)
        known = {view.doc->id, view.doc->changeCount, start, tabWidth, {{start, 0}}};
    auto mark = std::upper_bound(known.marks.begin(), known.marks.end(), std::make_pair(position, INT64_MAX)) - 1;
    auto [at, column] = *mark;
    // Marks on to the position, each at a character's start.
    while (position - at > kColumnMarkBytes && mark + 1 == known.marks.end()) {
        const int64_t next = view.Call(SCI_POSITIONBEFORE, U(at + kColumnMarkBytes + 1));
        column = control::ColumnAfter(view, at, next, column);
        at = next;
        known.marks.emplace_back(at, column);
        mark = known.marks.end() - 1;
    }
    return control::ColumnAfter(view, at, position, column);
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
