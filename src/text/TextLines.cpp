/*
 * Turns text into lines and back, and moves such text between a view and its callers. A caller
 * takes a range from LineRange, cuts its text, changes the lines, joins them with a line break of
 * its choice and hands the result to ReplaceRange. The flag a splitter reports for a final break
 * is what the joiners take as finalEol, so the round trip keeps that break. Positions and sizes
 * are in bytes throughout.
 */
#include "text/TextLines.h"

#include <algorithm>
#include <cstring>

#include "dialogs/Progress.h"
#include "document/EditorView.h"

namespace text {

std::vector<std::string> SplitLines(std::string_view text, bool* endsWithLineEnd) {
    std::vector<std::string> lines;
    size_t lineStart = 0;
    bool lastWasBreak = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            lastWasBreak = false;
            continue;
        }
        lines.emplace_back(text.substr(lineStart, i - lineStart));
        dialogs::StopPoint();
        // Skipping the LF makes CR LF one break: in "a\r\nb" the CR at 1 moves i to 2, so the next
        // line starts at 3 and no empty line appears between.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lineStart = i + 1;
        lastWasBreak = true;
    }
    // After "a\n" lineStart equals the size and a line exists, so nothing is added; the second
    // test is there for the empty text, which still gives one line.
    if (lineStart < text.size() || lines.empty()) lines.emplace_back(text.substr(lineStart));
    if (endsWithLineEnd) *endsWithLineEnd = lastWasBreak;
    return lines;
}

std::vector<std::string_view> SplitLineSpans(std::string_view text, bool* endsWithLineEnd) {
    std::vector<std::string_view> lines;
    // As many places as lines, counted first (a text's line feeds are counted at the speed memory is
    // read): the vector is neither grown nor copied as it fills.
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const bool ended = ForEachLine(text, [&](std::string_view line, size_t) {
        lines.push_back(line);
        dialogs::StopPoint();
    });
    if (endsWithLineEnd) *endsWithLineEnd = ended;
    return lines;
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    // Continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them: of the two
    // bytes C3 A9 just the first counts.
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string JoinLines(const std::vector<std::string>& lines, const char* eol, bool finalEol) {
    std::string joined;
    if (lines.empty()) return joined;
    const size_t eolLength = std::strlen(eol);
    size_t size = 0;
    // Two bytes more per line cover the longest usual break, CR LF, and the final one as well.
    for (const std::string& line : lines) size += line.size() + 2;
    joined.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) joined.append(eol, eolLength);
        joined += lines[i];
        dialogs::StopPoint();
    }
    if (finalEol) joined.append(eol, eolLength);
    return joined;
}

std::string JoinSpans(const std::vector<std::string_view>& lines, std::string_view eol, bool finalEol) {
    std::string joined;
    if (lines.empty()) return joined;
    // Each line is counted with a break, one too many, which the resize takes off: "ab" and "c"
    // with CR LF and a final break give 2 + 4 + 3 - 2 = 7 bytes.
    size_t size = finalEol ? eol.size() : 0;
    for (const std::string_view line : lines) size += line.size() + eol.size();
    // Made at its size and written in place.
    joined.resize(size - eol.size());
    char* to = joined.data();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) {
            std::memcpy(to, eol.data(), eol.size());
            to += eol.size();
        }
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!lines[i].empty()) std::memcpy(to, lines[i].data(), lines[i].size());
        to += lines[i].size();
        dialogs::StopPoint();
    }
    if (finalEol) std::memcpy(to, eol.data(), eol.size());
    return joined;
}

void LineRange(const EditorView& view, int64_t& start, int64_t& end, bool wholeIfEmpty) {
    if (wholeIfEmpty && view.SelectionEmpty()) {
        start = 0;
        end = view.Call(SCI_GETLENGTH);
        return;
    }
    const sptr_t selStart = view.Call(SCI_GETSELECTIONSTART);
    const sptr_t selEnd = view.Call(SCI_GETSELECTIONEND);
    const sptr_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(selStart));
    sptr_t lastLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(selEnd));
    if (lastLine > firstLine && selEnd == view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(lastLine))) --lastLine;
    start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(firstLine));
    end = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(lastLine));
}

void ReplaceRange(const EditorView& view, int64_t start, int64_t end, std::string_view text, bool selectNew) {
    if (view.ReadOnly()) return;
    // Only a range of the same length can hold the same text.
    if (end - start == static_cast<int64_t>(text.size()) && view.TextRange(start, end) == text) return;
    view.Call(SCI_BEGINUNDOACTION);
    view.ReplaceRange(start, end, text);
    view.Call(SCI_ENDUNDOACTION);
    view.SetSel(start, selectNew ? start + static_cast<int64_t>(text.size()) : start);
}

}  // namespace text
