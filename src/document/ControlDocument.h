// Things done on the editing control's own document behind a view, where its messages take a call per
// character or per range or, at the sizes users open, hold the window for seconds in one call: counting
// the characters of a range, filling an indicator over many ranges, and copying a range out. Each gives
// what the messages give. User-interface thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EditorView;

namespace control {

// The characters in [start, end) as SCI_COUNTCHARACTERS counts them (the ends moved out of a character
// first, a byte that is no valid UTF-8 counted as one), read a run of ASCII at a time.
int64_t CountCharacters(const EditorView& view, int64_t start, int64_t end);

// The column of position `to` (SCI_GETCOLUMN: characters, a tab to the next tab stop) counted on from
// position `from` of the same line, which has the column `column`: read in place, eight bytes at a time
// where they are ASCII and no tab.
int64_t ColumnAfter(const EditorView& view, int64_t from, int64_t to, int64_t column);

// The bytes the control's text can grow by before the control allocates its buffers anew (copying all
// the text, and clearing the new room, at the first touch of fresh memory).
int64_t TextRoom(const EditorView& view);

// The style bytes of [from, to) into styles, which holds that many.
void StylesOf(const EditorView& view, int64_t from, int64_t to, unsigned char* styles);

// Has the control's layout cache of the view keep, for the line, an entry with room for `room` bytes: the
// one it holds when it has that room, else a new one (to be laid out when next asked, the old layout
// gone). The control lays a line out again in its entry as long as the line fits in it, and otherwise
// makes a new entry of the line's own length: a line of 100 MiB that grows by a typed letter has it
// allocate and clear about 1 GiB anew. Returns the entry's room (-1 when there is none).
int64_t ReserveLineLayout(const EditorView& view, int64_t line, int64_t room);
// The room of the control's entry for the line (a new, empty one when it has none).
int64_t LineLayoutRoom(const EditorView& view, int64_t line);

// When the control's layout of the line waits to be looked over against the text and its styles (after
// any change of either anywhere, the control marks every layout so), looks it over as the control would
// but a block at a time, and marks it as the control then would: standing when nothing in the line
// changed, else to be laid out anew. The control compares a character at a time, which on a line of
// 100 MiB holds the window for about half a second before each paint that follows such a change.
void CheckLineLayout(const EditorView& view, int64_t line);

// Lays the line out in the control's layout cache of the view as the control would, when it is text the
// control places by arithmetic alone: unwrapped, printable ASCII only, in styles whose characters all
// have one width (the styles of a long line shown without colouring). The control cuts the line into
// pieces to measure and runs over each character several times, about half a second for a line of
// 100 MiB; this runs over it once. False, with nothing laid out, for any other line.
bool LayOutPlainLine(const EditorView& view, int64_t line);

// A line's layout taken out of the control's cache of a view, held apart from it: a view's layout of a
// long line kept while its document is not shown, or shared by two views of the same document (a split
// view), so that showing the document again or in the other view does not lay the line out anew (about
// ten bytes a character, made and filled).
using HeldLayout = std::shared_ptr<void>;
// The layout the view's control holds for the line, when it is laid out whole as one row; null else.
HeldLayout LineLayoutOf(const EditorView& view, int64_t line);
// Puts the layout into the view's control's cache as its layout of the line, marked to be looked over
// against the text and styles (CheckLineLayout) before it is used. False, with nothing changed, when it is
// not of that line, has no room for it, or is not what the view would lay out (placed by other measures:
// another zoom or font; or the view lays lines out otherwise than as one row of plain characters).
bool AdoptLineLayout(const EditorView& view, int64_t line, const HeldLayout& layout);

// The control's reading of UTF-8: the bytes of the character that begins the n bytes at text, with
// kUtf8Invalid added when they begin none (the width then says how many bytes it takes as one).
constexpr int kUtf8Invalid = 8;
int Utf8Classify(const unsigned char* text, size_t n);
// Whether the control's word search counts the character beyond ASCII (of a UTF-8 text) as part of a
// word: letters, digits and marks, by its Unicode category.
bool WordCharacterBeyondAscii(int character);

// Makes the view's selections these (anchor, caret) pairs, which must not overlap, the last the main
// one, as SCI_SETSELECTION and SCI_ADDSELECTION would make them, but at once: the control runs over all
// the selections it has at each one added, which for ten thousand holds the window.
void SetSelections(const EditorView& view, const std::vector<std::pair<int64_t, int64_t>>& selections);

// What the control lays a line out by, besides the widths of its characters, as its view style holds it.
struct LayoutFacts {
    double aveCharWidth = 0;      // of the default style
    double controlCharWidth = 0;  // of the symbol shown for control characters; 0: their blobs
    int ctrlCharPadding = 0;      // added to a blob's text
    int italicOffset = 0;         // added to the end of a line whose last text is italic
    bool italic[256] = {};        // of each style
    // Some style changes the case of its text or hides it: the widths of the characters alone do not
    // place such text as the control does.
    bool unusualStyles = false;
};
LayoutFacts LayoutFactsOf(const EditorView& view);

// The length in UTF-16 code units of the window text (document/WindowText.h) of the control's document
// that SCI_GETDOCPOINTER gave: counted whole at the first ask, then kept as the document changes, each
// change counted over its own bytes and the few around it, so that a reader asking again and again costs
// what changed since, not the document.
size_t WindowTextLength(void* documentPointer);

// SCI_INDICATORFILLRANGE of each [start, end) of ranges with the indicator and the current indicator
// value, the views of the document told once for them all: told for each range, a view asks the system
// to redraw its part each time, which under Wine goes to the display server every time.
void FillIndicator(const EditorView& view, int indicator, const std::vector<std::pair<int64_t, int64_t>>& ranges);

// Copies out this much at a time, the window answering between the pieces.
constexpr int64_t kCopyPieceBytes = int64_t{8} << 20;

// The document's text [start, end) into text, copied a piece at a time, with between called after each
// piece (without one, the messages sent to the window are answered there); false when between answered
// false (the copy stopped there). The pieces end at the control's gap, where it has one inside the span:
// a piece across it would have the control move its whole text to close it. The copy's memory is made
// ready on a worker first, the window answering meanwhile.
bool CopyOut(const EditorView& view, int64_t start, int64_t end, std::string& text,
             const std::function<bool()>& between = nullptr);
// Its two halves, for a copy whose view is lent a piece at a time: room for size bytes made ready in
// text (false when between stopped it), and one piece from at (before end) appended, giving its length.
bool ReserveCopy(std::string& text, size_t size, const std::function<bool()>& between = nullptr);
int64_t CopyPiece(const EditorView& view, int64_t at, int64_t end, std::string& text);

// The clipboard's text of a UTF-8 text as the control makes it when it copies (its NULs made spaces
// first): the bytes read as the control reads them (a byte that is no valid UTF-8 included), in UTF-16
// units ending in one NUL. room is asked for the units' memory once they are counted; the text is read and the units
// written a piece at a time, with goOn asked between the pieces. False when goOn said to stop or room
// gave none. Any thread.
bool ClipboardUnits(std::string_view text, const std::function<wchar_t*(size_t units)>& room,
                    const std::function<bool()>& goOn);

}  // namespace control
