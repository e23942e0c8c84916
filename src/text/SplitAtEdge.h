// Split Lines at Edge: the selected lines broken where they pass a width in pixels, at the places the
// editing control's own split (SCI_LINESSPLIT) breaks them, worked out on a copy of the text off the
// window's thread from the widths of its characters, which the control measures on the window's thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class EditorView;
class WindowHost;

namespace text {

// What the control lays a line out by.
struct EdgeLayout {
    int width = 0;                // the width to split at, in pixels
    double aveCharWidth = 0;      // of the default style
    double spaceWidth = 0;        // of a space of the default style
    double tabWidth = 0;          // between tab stops, in pixels
    int tabMinimum = 0;           // the least room a tab takes
    int wrapMode = 0;             // SC_WRAP_*: SC_WRAP_CHAR breaks anywhere, SC_WRAP_WHITESPACE not at style changes
    int wrapIndentMode = 0;       // SC_WRAPINDENT_*
    int wrapVisualFlags = 0;      // SC_WRAPVISUALFLAG_*
    int wrapStartIndent = 0;      // in average characters, for SC_WRAPINDENT_FIXED
    int indentSize = 0;           // in characters, for SC_WRAPINDENT_INDENT and DEEPINDENT
    bool viewEol = false;         // line breaks are shown, and laid out with the line
    bool utf8 = true;             // the text is UTF-8, else one byte a character
    int italicOffset = 0;         // added to the end of a line whose last text is italic
    const bool* italic = nullptr; // of each style (null: none)
    std::string eol = "\n";       // the document's line break, put in at each split
};

// The width in pixels of a character (its bytes) in a style, as the control lays it out: a control
// character or a byte that is no UTF-8 as its blob. Never asked of a tab or a line break that is not shown.
using CharacterWidth = std::function<double(int style, std::string_view character)>;

// The text of whole lines with the breaks the control's split puts in: each line laid out from its start,
// broken where a character passes the width (after the last blank before it, or at a change of style),
// and each new line laid out again as the control lays out the lines it made. styles: one per byte of
// text (null: all 0). Looks at the stop of the work it runs in once a line and tells it how far it got.
std::string SplitAtEdge(std::string_view text, const unsigned char* styles, const EdgeLayout& layout,
                        const CharacterWidth& width);

// Line.Split: the lines the selection touches split at the mode's edge column (at least 10 characters,
// measured as zeros of the default style), as one undo step; a span of much text on a copy off the
// window's thread, Esc leaving it as it was. Nothing for a read-only document.
void SplitSelectedLines(WindowHost* frame, EditorView& view);

}  // namespace text
