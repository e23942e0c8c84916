/*
 * Counts a UTF-8 text and shows the figures as a plain-text report. Statistics takes a copy of the
 * selection or the document, runs CountStatistics on that copy under a progress dialog, and only
 * then has StatisticsReport lay out the result, mostly through StatisticsRow. The counting makes
 * two passes: one by lines for lines, paragraphs and the longest line, one by bytes for
 * characters, words and sentences. Stopping leaves the counting by an exception, so partial
 * figures are never reported.
 */
#include "text/Statistics.h"

#include <algorithm>
#include <unordered_map>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Progress.h"
#include "dialogs/TextDialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/Host.h"
#include "text/TextLines.h"

namespace ted {
namespace {

constexpr uint64_t kWordsPerMinute = 230;
constexpr size_t kMostFrequent = 15;
constexpr size_t kTableMinimum = 3;  // characters of a word that enters the word table

// Counting only these bytes counts code points: "é" is C3 A9, where C3 passes and A9 (A9 & C0 =
// 80) does not, so it is one character.
bool IsLead(unsigned char byte) { return (byte & 0xC0) != 0x80; }

bool IsWordByte(unsigned char byte) {
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '\'' || byte == '_';
}

bool IsWhite(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

TextStatistics CountStatistics(std::string_view utf8) {
    TextStatistics stats;
    stats.bytes = utf8.size();

    // The lines as the text commands cut them: a final line break ends the last line and starts no
    // other; an empty text is one empty line.
    bool previousBlank = true;
    text::ForEachLine(utf8, [&](std::string_view line, size_t) {
        ++stats.lines;
        const bool blank = IsBlankLine(line);
        if (blank) {
            ++stats.emptyLines;
        } else if (previousBlank) {
            // A paragraph is counted at its first line, the one after a blank line or at the start
            // of the text. "a\nb\n\nc" gives 4 lines, 1 empty and 2 paragraphs; a line of spaces
            // or tabs separates them just as well.
            ++stats.paragraphs;
        }
        previousBlank = blank;
        stats.longestLine = std::max<uint64_t>(stats.longestLine, text::CharacterCount(line));
    });

    std::unordered_map<std::string, uint32_t> table;
    std::string word;
    size_t wordLength = 0;  // in characters
    // Also runs at each non-word byte with no word open; the length is then 0 and nothing enters
    // the table. The length is in characters, so "né" (3 bytes, 2 characters) stays out.
    auto endWord = [&] {
        if (wordLength >= kTableMinimum) {
            // Only ASCII letters change, so "The" and "the" share an entry while "É" and "é" do
            // not. Bytes of a multibyte character are all 0x80 or above and are left intact.
            for (char& c : word)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            ++table[word];
        }
        word.clear();
        wordLength = 0;
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Asked once every 65,536 bytes, the first time at byte 0, to keep the check cheap.
        if ((i & 0xFFFF) == 0 && dialogs::StopAsked()) throw dialogs::WorkStopped{};
        const unsigned char byte = static_cast<unsigned char>(utf8[i]);
        const bool lead = IsLead(byte);
        if (lead && byte != '\r' && byte != '\n') ++stats.charactersNoBreaks;
        if (lead && !IsWhite(byte)) ++stats.charactersNoSpaces;
        // A word is a run of word bytes: punctuation ends one, so "3.14" is two words.
        if (IsWordByte(byte)) {
            // Tested before the byte is added, so a word counts once, at its first byte, whatever
            // its length.
            if (word.empty()) ++stats.words;
            word.push_back(static_cast<char>(byte));
            if (lead) {
                ++wordLength;
                ++stats.wordCharacters;
            }
        } else {
            endWord();
            // Only a mark before white space or the end counts: "Wait... what?" is two sentences,
            // and "3.14" ends none. Testing for the end first keeps the read of the next byte in
            // range.
            if ((byte == '.' || byte == '!' || byte == '?') &&
                (i + 1 == utf8.size() || IsWhite(static_cast<unsigned char>(utf8[i + 1]))))
                ++stats.sentences;
        }
    }
    // A text may end inside a word, which would otherwise be missing from the table.
    endWord();

    stats.frequent.assign(table.begin(), table.end());
    std::sort(stats.frequent.begin(), stats.frequent.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return stats;
}

void StatisticsRow(std::wstring& report, const wchar_t* label, uint64_t value) {
    report += Sprintf(L"%-32s %s\r\n", Tr(label), FormatNumber(static_cast<int64_t>(value)).c_str());
}

std::wstring StatisticsReport(const TextStatistics& stats, bool selection,
                              const std::optional<std::pair<std::wstring, uint64_t>>& savedAs) {
    std::wstring report = Tr(selection ? L"Statistics for the selection" : L"Statistics for the document");
    report += L"\r\n\r\n";
    StatisticsRow(report, L"Characters (without line breaks)", stats.charactersNoBreaks);
    StatisticsRow(report, L"Characters (without spaces)", stats.charactersNoSpaces);
    StatisticsRow(report, L"Words", stats.words);
    // Needs the full list; the cut to the most frequent is made only when they are printed below.
    StatisticsRow(report, L"Unique words (3+ letters)", stats.frequent.size());
    StatisticsRow(report, L"Sentences", stats.sentences);
    StatisticsRow(report, L"Paragraphs", stats.paragraphs);
    StatisticsRow(report, L"Lines", stats.lines);
    StatisticsRow(report, L"Empty lines", stats.emptyLines);
    StatisticsRow(report, L"Longest line (characters)", stats.longestLine);
    StatisticsRow(report, L"Bytes (UTF-8)", stats.bytes);
    if (savedAs) {
        report += Sprintf(L"%-32s %s\r\n", Format(L"Bytes as saved ({0})", savedAs->first).c_str(),
                          FormatNumber(static_cast<int64_t>(savedAs->second)).c_str());
    }
    // Without words the average would divide by zero, so both rows are left out.
    if (stats.words > 0) {
        report += Sprintf(L"%-32s %.1f\r\n", Tr(L"Average word length"),
                          static_cast<double>(stats.wordCharacters) / static_cast<double>(stats.words));
        // Rounded up: 230 words give 459 / 230 = 1 minute, 231 give 460 / 230 = 2.
        const int minutes = static_cast<int>((stats.words + kWordsPerMinute - 1) / kWordsPerMinute);
        report += Sprintf(L"%-32s %s\r\n", Tr(L"Reading time (230 wpm)"),
                          Sprintf(Tr(L"%d min"), minutes).c_str());
    }
    report += L"\r\n";
    report += Tr(L"Most frequent words");
    report += L"\r\n";
    for (size_t i = 0; i < stats.frequent.size() && i < kMostFrequent; ++i) {
        report += Sprintf(L"  %-24s %d\r\n", ToWide(stats.frequent[i].first).c_str(),
                          static_cast<int>(stats.frequent[i].second));
    }
    return report;
}

void Statistics(WindowHost* frame, EditorView& view) {
    const bool selection = !view.SelectionEmpty();
    // Counted on a thread of its own, the window answering meanwhile; Esc stops it without a report.
    const std::string text = selection ? view.SelText() : view.Text();
    TextStatistics stats;
    dialogs::Progress progress;
    progress.instruction = Tr(L"Counting...");
    if (!dialogs::RunWithProgress(frame ? frame->Window() : nullptr, progress,
                                  [&](dialogs::Progress&) { stats = CountStatistics(text); }))
        return;
    // The window answers during the count and may be closed meanwhile, so this comes before the
    // frame or the view is used again.
    if (frame && !host::Alive(frame)) return;
    std::optional<std::pair<std::wstring, uint64_t>> savedAs;
    if (!selection && view.doc) {
        std::string bytes;
        // When the text cannot be encoded, savedAs stays empty and the report has no such row.
        if (view.doc->EncodedText(bytes)) savedAs.emplace(EncodingShortName(view.doc->encoding), bytes.size());
    }
    dialogs::ShowText(frame ? frame->Window() : nullptr, Tr(L"Statistics"), StatisticsReport(stats, selection, savedAs));
}

}  // namespace ted
