// Cutting UTF-8 text into lines and joining it again, the whole lines under a view's selection, and
// replacing a range of a view as one undo step: the common ground of the text commands and tools.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EditorView;

namespace text {

// The lines of the text without their breaks (CR, LF, or CR LF as one break). Bytes are not
// checked. An empty text gives one empty line; a final break adds no empty line after it.
// endsWithLineEnd, when given, tells whether the text is not empty and ends with a break.
std::vector<std::string> SplitLines(std::string_view text, bool* endsWithLineEnd = nullptr);

// The same lines as views into the text, which must outlive them: no line is copied.
std::vector<std::string_view> SplitLineSpans(std::string_view text, bool* endsWithLineEnd = nullptr);
// Calls line(view of the line, index from 0) for each line of the text as SplitLines cuts it; the
// result tells whether the text ended with a break.
template <typename Line>
bool ForEachLine(std::string_view text, Line&& line) {
    size_t start = 0, index = 0;
    bool lastWasBreak = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        line(text.substr(start, i - start), index++);
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
        lastWasBreak = i + 1 == n;
    }
    if (start < n || index == 0) line(text.substr(start), index);
    return lastWasBreak;
}

// The length of UTF-8 text in characters, as the text tools measure it for the user: one per code
// point (every byte but a continuation byte), a tab counting once.
size_t CharacterCount(std::string_view text);

// The lines with eol between each two, and once more at the end with finalEol (an empty list
// gives an empty text).
std::string JoinLines(const std::vector<std::string>& lines, const char* eol, bool finalEol);
std::string JoinSpans(const std::vector<std::string_view>& lines, std::string_view eol, bool finalEol);

// The whole lines under the selection, from the first line's start to the last line's end without
// its break; a selection ending at the start of a later line leaves that line out. With
// wholeIfEmpty and nothing selected, the whole document (its final break included).
void LineRange(const EditorView& view, int64_t& start, int64_t& end, bool wholeIfEmpty);

// Writes the text over the range as one undo step, then selects it (selectNew) or puts the caret at
// the range's start. Nothing at all happens on a read-only document or when the text is unchanged.
void ReplaceRange(const EditorView& view, int64_t start, int64_t end, std::string_view text, bool selectNew);

}  // namespace text
