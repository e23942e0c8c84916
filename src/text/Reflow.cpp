/*
 * Reflows paragraphs, wrapping their words at a column or joining their lines into one. ReflowInto
 * does the grouping for both uses: it takes lines from a callback and writes to a sink, either a
 * list of lines or one string with breaks. ReflowLines and Reflow only supply the source and the
 * sink. A sink must get NewLine before the first Append of each line.
 */
#include "text/Reflow.h"

#include <algorithm>
#include <string_view>

#include "base/Settings.h"
#include "base/Translate.h"
#include "dialogs/Progress.h"
#include "dialogs/Form.h"
#include "shell/Host.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The last column confirmed in the Wrap Lines dialog; 0 until one was.
int g_wrapColumn = 0;
// Shared by the dialog's lower limit and by ReflowInto, which raises smaller columns to it for
// callers that pass their own.
constexpr int kNarrowestColumn = 10;

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), IsBlankByte); }

// The result is a view into the caller's text, so it lasts only as long as that text.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Fills lines greedily, counting characters rather than bytes. With width 10 and an indentation of
// two spaces, "one two three" goes to 5, then 5 + 1 + 3 = 9 still fits, then 9 + 1 + 5 = 15 does
// not, which gives "  one two" and "  three".
std::vector<std::string> WrapWords(std::string_view text, size_t width, std::string_view indentation) {
    std::vector<std::string> result;
    std::string current(indentation);
    const size_t indentLength = text::CharacterCount(indentation);
    size_t length = indentLength;
    bool holdsWord = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string_view word = text.substr(i, end - i);
        const size_t wordLength = text::CharacterCount(word);
        // Without the holdsWord test, a word longer than the width would first push out a line of
        // bare indentation.
        if (holdsWord && length + 1 + wordLength > width) {
            result.push_back(std::move(current));
            // The string was just moved from, so it is assigned anew before anything is appended.
            current.assign(indentation);
            length = indentLength;
            holdsWord = false;
        }
        if (holdsWord) {
            current += ' ';
            ++length;
        }
        current.append(word);
        length += wordLength;
        holdsWord = true;
        i = end;
    }
    // Text without words still yields one line, the indentation alone.
    if (holdsWord || result.empty()) result.push_back(std::move(current));
    return result;
}

namespace {

// Where the reflowed lines go: a list of lines, or a text with a break between two lines.
struct LineList {
    std::vector<std::string>& lines;
    void NewLine() { lines.emplace_back(); }
    // Needs a line to append to, which NewLine has to have made.
    void Append(std::string_view piece) { lines.back().append(piece); }
};
struct LineText {
    std::string& out;
    std::string_view eol;
    bool first = true;
    void NewLine() {
        // The break goes in front of each line but the first, so the text never ends with one by
        // itself; Reflow adds a final one where needed.
        if (!first) out += eol;
        first = false;
    }
    void Append(std::string_view piece) { out += piece; }
};

// The paragraphs of the lines (each(line) is called with every line in order) reflowed into the sink.
// A joined paragraph is written as it comes, so a text of one long paragraph is never held twice.
template <typename ForEach, typename Sink>
void ReflowInto(ForEach&& forEach, int column, bool join, Sink& sink) {
    const size_t width = static_cast<size_t>(std::max(column, kNarrowestColumn));
    bool inParagraph = false;
    std::string indentation;
    std::string joined;  // wrapping: the paragraph's words so far
    // Closes the open paragraph, if there is one, so it may be called at each blank line and again
    // at the end. When joining, the words are already in the sink; when wrapping, they are laid
    // out only now.
    auto endParagraph = [&] {
        if (!inParagraph) return;
        inParagraph = false;
        if (join) return;
        for (const std::string& line : WrapWords(joined, width, indentation)) {
            sink.NewLine();
            sink.Append(line);
        }
        joined.clear();
    };
    forEach([&](std::string_view line) {
        if (IsBlankLine(line)) {
            // The paragraph has to be written out before the blank line, or its wrapped words
            // would land after it.
            endParagraph();
            sink.NewLine();
            sink.Append(line);
            return;
        }
        const std::string_view words = TrimBlanks(line);
        if (!inParagraph) {
            inParagraph = true;
            // The line is not blank, so the search finds a character. The indentation is copied
            // because it is needed after this line's view is gone; later lines lose their own when
            // trimmed.
            indentation.assign(line.substr(0, line.find_first_not_of(" \t")));
            if (join) {
                sink.NewLine();
                sink.Append(indentation);
                sink.Append(words);
            } else {
                joined.assign(words);
            }
            return;
        }
        if (join) {
            sink.Append(" ");
            sink.Append(words);
        } else {
            // Keeps the last word of one line apart from the first word of the next.
            joined += ' ';
            joined.append(words);
        }
    });
    // The last paragraph may have no blank line after it to close it.
    endParagraph();
}

}  // namespace

std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, int column, bool join) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    LineList sink{out};
    ReflowInto([&](auto&& line) { for (const std::string& l : lines) line(l); }, column, join, sink);
    return out;
}

void Reflow(EditorView& view, int column, bool join) {
    // Fetched beforehand, so the callback works on the text alone and does not use the view.
    const std::string eol = view.EolText();
    RecodeLines(view, [&](std::string_view text, std::string& out) {
        out.reserve(text.size());
        LineText sink{out, eol};
        bool endedWithBreak = false;
        ReflowInto(
            [&](auto&& line) {
                endedWithBreak = text::ForEachLine(text, [&](std::string_view l, size_t) {
                    line(l);
                    dialogs::StopPoint();
                });
            },
            column, join, sink);
        // The whole document keeps its final break; lines under a selection never end with one.
        if (endedWithBreak) out += eol;
        return true;
    });
}

void WrapLinesDialog(WindowHost* frame, EditorView& view) {
    // The column proposed is the last one used, else the edge column of the window's mode, else
    // the default layout's; a 0 at one step falls through to the next.
    if (g_wrapColumn == 0 && frame)
        g_wrapColumn = TheSettings.Layouts[static_cast<size_t>(frame->Mode())].EdgeColumn;
    if (g_wrapColumn == 0) g_wrapColumn = DefaultLayout(UiMode::Simple).EdgeColumn;
    dialogs::Form form(Tr(L"Wrap Lines"), 380);
    form.AddNumber(Tr(L"Wrap at column"), &g_wrapColumn, kNarrowestColumn, 10000);
    form.AddNote(Tr(L"Paragraphs (separated by blank lines) are re-flowed, keeping their indentation."));
    if (form.Run(frame ? frame->Window() : nullptr)) Reflow(view, g_wrapColumn, false);
}

}  // namespace ted
