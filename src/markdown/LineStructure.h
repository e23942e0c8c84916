// How the Markdown editing commands read the start of a line (quote markers, indentation, list
// marker, task box), and what they ask with it: the item that holds a line, and whether a line is
// code. Emphasis, list editing and the Enter and Tab help all read lines through this.
#pragma once
#include <climits>
#include <cstdint>
#include <string_view>

class EditorView;

namespace mdedit {

// No limit on the quote markers read.
constexpr int kAnyQuoteDepth = INT_MAX;

// The start of one line. Offsets are bytes into the line's text (without its line end); columns
// count a space as 1 and advance a tab to the next multiple of 4, counted from afterQuotes.
struct LinePrefix {
    int quoteDepth = 0;          // blockquote markers read
    int64_t lastQuoteStart = 0;  // start of the last quote marker, spaces before its '>' included
    int64_t afterQuotes = 0;     // after the markers and the one space that may follow the last '>'
    int64_t indentEnd = 0;       // after the spaces and tabs that follow the quotes
    int64_t indentColumn = 0;
    int64_t markerEnd = 0;       // after the list marker; indentEnd when the line is no item
    int64_t contentStart = 0;    // where the item's content begins; indentEnd when no item
    int64_t contentColumn = 0;
    int64_t textStart = 0;       // after the task box when there is one, else contentStart
    char marker = 0;             // '-', '*', '+', '.', ')' or 0 when the line is no item
    int number = 0;              // an ordered item's number
    bool task = false;
    bool blank = false;          // only spaces and tabs follow the quote markers

    bool Item() const { return marker != 0; }
    bool Ordered() const { return marker == '.' || marker == ')'; }
};

// Reads at most maxQuoteDepth quote markers: callers comparing lines pass the depth of the line
// they compare with, so that a deeper '>' is read as content.
LinePrefix ParseLinePrefix(std::string_view line, int maxQuoteDepth = kAnyQuoteDepth);
LinePrefix LinePrefixOf(const EditorView& view, int64_t line, int maxQuoteDepth = kAnyQuoteDepth);

// The line of the list item that contains the line, or -1.
int64_t ParentItemLine(const EditorView& view, int64_t line, const LinePrefix& prefix);
bool IsIndentedCode(const EditorView& view, int64_t line, const LinePrefix& prefix);
// Scans the document from its top on each call: call it once per command, never in a loop.
bool InFencedCode(const EditorView& view, int64_t line);
// Every Markdown editing command ends with this.
void RevealCaret(const EditorView& view);

// Small helpers the editing modules share.
inline bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }
int64_t LineStart(const EditorView& view, int64_t line);
int64_t LineEnd(const EditorView& view, int64_t line);
int64_t LineOf(const EditorView& view, int64_t position);

}  // namespace mdedit
