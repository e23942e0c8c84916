// Lines of a mebibyte and more, and braces far apart. The editing control styles and lays out a line
// whole, on the window's thread, whenever it shows it anew: a lexer colours all of it (from its start,
// however little is on screen), the layout measures every character and keeps eight bytes a character
// of positions, and each paint walks the line from its start to the first change of style. On a one-line
// document of tens of MB each of those holds the window for seconds. So a document with such a line is
// shown without a lexer (as a document above the highlighting limit is), and its long lines are styled in
// stretches that change style every kStretchBytes (two styles that look alike), so a paint walks no
// further than one stretch and what is on screen. The views call Follow before every paint and when a
// document is attached, so a long line that an edit, an undo or a command's take-back brings back is met
// before the control styles or draws it. The control's own brace match walks as far as the partner is,
// the whole document for the first bracket of a JSON text: the partner of a brace at the caret is
// looked for within kBraceReachBytes instead. And the control counts a column from its line's start,
// a character at a time: the column of a position on a long line is counted from the nearest of marks
// kept every kColumnMarkBytes along it.
// User-interface thread only.
#pragma once
#include <cstdint>

class Document;
class EditorView;

namespace longline {

// From this many bytes on (its line break included) a line is long.
constexpr int64_t kLongLineBytes = int64_t{1} << 20;
// The style of a long line changes this often in text styled anew, and at least every kLongestRunBytes
// in text styled before and changed since (a letter typed into a stretch leaves the stretches after it
// as they were): short of the 300 bytes from which the control cuts a run of one style into pieces of
// about 100 to measure, so its layout measures a stretch at a time, in fewer pieces than a longer run's
// (about half the layout's time).
constexpr int64_t kStretchBytes = 256;
constexpr int64_t kLongestRunBytes = 299;
// The second style of the stretches: the default style, which every style without a lexer looks like.
constexpr int kStretchStyle = 32;
// A long line's column is counted on from a mark this far back at the most.
constexpr int64_t kColumnMarkBytes = int64_t{1} << 20;
// How far from a brace its partner is looked for.
constexpr int64_t kBraceReachBytes = int64_t{1} << 20;

// The start of the first line of at least `bytes` bytes that starts in [from, to), from being a line
// start; -1 when there is none. It takes about (to - from) / bytes steps of the control's line index.
int64_t NextLongLine(const EditorView& view, int64_t from, int64_t to, int64_t bytes = kLongLineBytes);

// Brings the view's document and styles in line with its lines: colouring and wrapping off from the
// moment a long line is there, back on once none is; the text styled anew by whichever styles it then.
// Cheap when nothing changed (a few steps of the line index per long line's worth of text).
void Follow(EditorView& view);

// Before each paint of the view: Follow; the caret's line, when long, given a layout with room to grow by
// typing (the control otherwise allocates and clears ten bytes a character of the line anew for each
// letter typed into it), its memory made ready on a worker; and with long lines, what is on screen
// styled (StyleUnlexed) and the layouts of its long lines looked over (control::CheckLineLayout), before
// the control would do either itself: its own styling marks every layout to be looked over, and its look
// over a long line takes a character at a time.
void BeforePaint(EditorView& view);

// After a change of the view's document at position (length bytes put in, or taken out): Follow at once
// when the change made the line there long, before the control gets to draw or wrap it (a wrapped long
// line costs seconds). A few steps of the control's line index.
void Modified(EditorView& view, int64_t position, int64_t length);

// Who tells the user that a view does not wrap the lines of its document as asked, as it has a long
// line (EditorView::SetWrap); TellWrapHeld tells it, when someone was given.
void OnWrapHeld(void (*tell)(EditorView& view));
void TellWrapHeld(EditorView& view);

// Follow for a document just attached to the view, and then, when the caret's line is long, that line
// styled and laid out at once, with room to grow as BeforePaint gives it, the memory of its layout made
// ready on a worker first (the control keeps ten bytes a character of it, whose first touch would hold
// the window as long again as the layout itself): what showing the document asks of the control next
// finds it done. The layout of the caret's long line is held for the document (control::HeldLayout,
// also as BeforePaint lays it out anew): another view that shows the document (Split View), or this one
// showing it again (its tab), takes that layout, looked over, rather than lay the line out anew. A layout
// that no view holds is kept for the latest document only.
void Attached(EditorView& view);

// The layouts held for the document (Attached) let go, as it closes.
void Forget(const Document& doc);

// Before the control scrolls to show position (SCI_SETSEL, SCI_SCROLLCARET): its line, when long,
// styled and laid out as a paint lays it out (BeforePaint), with room to grow as the caret's line: to find
// where the position is, the control would otherwise lay the whole line out its own way, which takes
// several times as long, and the paint after would look it over and style it again.
void LayOutForScroll(EditorView& view, int64_t position);

// Styles a document without a lexer from where its styling ended up to upTo, as the control asks
// (SCN_STYLENEEDED): the default style, in stretches on long lines.
void StyleUnlexed(EditorView& view, int64_t upTo);

// The partner of the brace at position brace as the control's own match finds it (the nearest of the
// brace's style at the same depth, any style past where the styling ended; without a lexer, any
// style), looked for within reach bytes: -1 when the text ends first (the brace has no partner), -2 when
// the reach does.
constexpr int64_t kBeyondReach = -2;
int64_t MatchBrace(const EditorView& view, int64_t brace, int64_t reach = kBraceReachBytes);

// Highlights the brace at position brace with its partner (MatchBrace), with the indentation guide of
// the nearer column unless one of them is on a long line; a brace without a partner is lit as bad, and
// one whose partner is beyond the reach is left unlit.
void HighlightBrace(EditorView& view, int64_t brace);

// The column of the position as the control gives it (SCI_GETCOLUMN: characters from the line's start,
// a tab to the next tab stop). On a long line it is counted on from the nearest mark before it, the marks
// made as far as the position the first time, and again once the text changed (the document's change
// counter), the tab width changed or another line is asked about.
int64_t Column(const EditorView& view, int64_t position);

}  // namespace longline
