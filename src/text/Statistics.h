// The Statistics report of the document or the selection: characters, words, sentences,
// paragraphs, lines and the most frequent words.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EditorView;
class WindowHost;

namespace ted {
// Text.Statistics (1215).
void Statistics(WindowHost* frame, EditorView& view);

// What the report counts in a UTF-8 text. A character is a code point (a byte that is not a
// continuation byte); a word is a longest run of word bytes (ASCII letters and digits, "'", "_", and
// every byte of a non-ASCII character), so "3.14" is two; the lines are those text::SplitLines cuts (a
// final line break starts no line).
struct TextStatistics {
    uint64_t charactersNoBreaks = 0;
    uint64_t charactersNoSpaces = 0;
    uint64_t words = 0;
    uint64_t wordCharacters = 0;
    uint64_t sentences = 0;
    uint64_t paragraphs = 0;
    uint64_t lines = 0;
    uint64_t emptyLines = 0;
    uint64_t longestLine = 0;
    uint64_t bytes = 0;
    // The words of 3 characters or more (ASCII capitals made small) with their counts, the most
    // frequent first, equal counts in byte order.
    std::vector<std::pair<std::string, uint32_t>> frequent;
};
TextStatistics CountStatistics(std::string_view utf8);

// Appends one row: the label, translated, left-aligned in 32 characters, a space, the value with
// thousands separators, CR LF.
void StatisticsRow(std::wstring& report, const wchar_t* label, uint64_t value);
// The whole report. savedAs, for the whole document only: the encoding's short name and the text's
// length in it.
std::wstring StatisticsReport(const TextStatistics& stats, bool selection,
                              const std::optional<std::pair<std::wstring, uint64_t>>& savedAs);
}  // namespace ted
