// The Document Summary and the Statistics report: their counts on tables of cases and against wc,
// and each report as the text viewer gets it from its command on a real window.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/Text.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"
#include "text/DocumentSummary.h"
#include "text/Statistics.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

// The counts wc made of a fixture: words, then characters.
struct WcCounts {
    uint64_t words = 0;
    uint64_t characters = 0;
};
// The fixture holds two numbers parted by white space. If they cannot be read the counts stay 0,
// which is why callers first assert that there are more than 1000 words.
WcCounts ReadWc(const wchar_t* name) {
    std::istringstream in(testsupport::ReadBuiltFixture(L"texttools", name));
    WcCounts counts;
    in >> counts.words >> counts.characters;
    return counts;
}

// ---- Document Summary ----

TEST(DocumentSummary, CountsCharactersAndWords) {
    // Characters are code points, line breaks included: the first case is 3 + 1 + 1 + 3 = 8, and
    // the four bytes of the emoji are 1. A vertical tab does not part words, so standing between
    // two spaces it is a word of its own, the second of the three in the fourth case.
    struct Case {
        const char* name;
        // Literals are split after a hex escape where the next letter is a hex digit, since
        // "\x01d" would be read as one escape.
        const char* text;
        uint64_t characters;
        uint64_t words;
    } cases[] = {
        {"a newline and a tab between two words", "one\n\ttwo", 8, 2},
        {"only spaces", "   ", 3, 0},
        {"an emoji", "\xF0\x9F\x98\x80", 1, 1},
        {"punctuation and controls belong to words", "a.b,c\x01" "d \x0b e", 11, 3},
        {"CR LF", "a\r\nb\r\n", 6, 2},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        const text::SummaryCounts counts = text::CountSummary(c.text);
        EXPECT_EQ(counts.characters, c.characters) << c.name;
        EXPECT_EQ(counts.words, c.words) << c.name;
    }
}

TEST(DocumentSummary, CountsMatchWc) {
    for (const wchar_t* name : {L"words_input", L"summary_input"}) {
        const std::string bytes = testsupport::ReadBuiltFixture(L"texttools", std::wstring(name) + L".txt");
        const WcCounts wc = ReadWc((std::wstring(name) + L".wc").c_str());
        // Without this an empty fixture would pass, as counts of 0 agree with each other.
        ASSERT_GT(wc.words, 1000u) << ToUtf8(name);
        const text::SummaryCounts counts = text::CountSummary(bytes);
        EXPECT_EQ(counts.words, wc.words) << ToUtf8(name);
        EXPECT_EQ(counts.characters, wc.characters) << ToUtf8(name);
    }
}

class ReportsTest : public StandInTest {
protected:
    // Asks the frame on each call, so the result follows whichever document is active at that
    // moment.
    Document* Doc() { return frame->ActiveDoc(); }
};

TEST_F(ReportsTest, SummaryOfAnUntitledDocument) {
    // The text has 9 + 1 + 1 + 1 = 12 characters but 9 + 1 + 4 + 1 = 15 bytes, and the final break
    // opens a third line in the editing control's count.
    SetText(View(), "two words\n\xF0\x9F\x98\x80\n");
    Doc()->untitledNumber = 3;
    // A document with no language is reported as Normal Text.
    Doc()->language = nullptr;
    frame->RunCommand(cmd::ViewSummary);
    ASSERT_EQ(user.textShown, 1);
    EXPECT_EQ(user.textTitle, L"Document Summary");
    // The whole report is compared, so this also shows that an untitled document gets no path,
    // file times or size on disk.
    EXPECT_EQ(user.text, L"Name:           Untitled 3\r\n"
                         L"Encoding:       " + EncodingName(Doc()->encoding) + L"\r\n"
                         L"Line endings:   " + LineEndingName(Doc()->eolMode) + L"\r\n"
                         L"Language:       Normal Text\r\n"
                         L"Characters:     12\r\n"
                         L"Words:          3\r\n"
                         L"Lines:          3\r\n"
                         L"Bytes (UTF-8):  15\r\n");

    // Several selections: the main one is counted; the emoji is one character.
    View().SetSel(4, 9);
    View().Call(SCI_ADDSELECTION, 10, 14);
    View().Call(SCI_SETMAINSELECTION, 1);
    frame->RunCommand(cmd::ViewSummary);
    EXPECT_NE(user.text.find(L"\r\nSelected:       1 characters\r\n"), std::wstring::npos) << ToUtf8(user.text);
}

TEST_F(ReportsTest, SummaryOfAFileWithMixedLineEndings) {
    testsupport::TempDir dir;
    const std::wstring path = dir / L"notes.txt";
    // The three short lines take 7 bytes each and the last 2000, which gives the 2,021 expected
    // below. Two breaks are CR LF and one is LF, so the line endings are mixed.
    ASSERT_TRUE(WriteWholeFile(path, std::string("first\r\nsecond\nthird\r\n") + std::string(2000, 'x')));
    // A known modification time, read back in local time through another conversion than the report's.
    SYSTEMTIME when{2021, 3, 0, 4, 5, 6, 7, 0};
    FILETIME written{};
    ASSERT_TRUE(SystemTimeToFileTime(&when, &written));
    // The right to write attributes is enough for SetFileTime. The handle shares nothing, so it
    // has to be closed before the document is opened from the same path.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    FILETIME localFile{};
    SYSTEMTIME local{};
    FileTimeToLocalFileTime(&written, &localFile);
    FileTimeToSystemTime(&localFile, &local);

    std::wstring error;
    std::unique_ptr<Document> opened = Document::Open(path, OpenOptions{}, error);
    ASSERT_TRUE(opened) << ToUtf8(error);
    // The document is handed over to the application here; opened must not be used afterwards,
    // only the pointer that comes back.
    Document* doc = TheApp.AddDoc(std::move(opened));
    frame->ShowDoc(doc, true, -1, true);
    frame->RunCommand(cmd::ViewSummary);
    ASSERT_EQ(user.textShown, 1);
    // This is a reference, not a copy: the next report shown replaces what it reads.
    const std::wstring& report = user.text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // It ends at the Created label, whose value is not checked.
    EXPECT_EQ(report.rfind(L"Name:           notes.txt\r\nPath:           " + path + L"\r\nCreated:        ", 0), 0u)
        << ToUtf8(report);
    EXPECT_NE(report.find(Sprintf(L"\r\nModified:       %04d-%02d-%02d %02d:%02d:%02d\r\n", local.wYear, local.wMonth,
                                  local.wDay, local.wHour, local.wMinute, local.wSecond)),
              std::wstring::npos)
        << ToUtf8(report);
    EXPECT_NE(report.find(L"\r\nSize on disk:   " + FormatSize(2021) + L" (2,021 bytes)\r\n"), std::wstring::npos)
        << ToUtf8(report);
    EXPECT_NE(report.find(L"\r\nLine endings:   Windows (CR LF) (mixed)\r\n"), std::wstring::npos) << ToUtf8(report);
    // The text is plain ASCII, so characters equal bytes and each CR LF counts as two. The long
    // run of x is the fourth word and, with no break after it, the fourth line.
    EXPECT_NE(report.find(L"\r\nCharacters:     2,021\r\nWords:          4\r\nLines:          4\r\n"),
              std::wstring::npos)
        << ToUtf8(report);

    // Once the file is gone its three lines are left out, and nothing else is said.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    // The document stays open, so the report can still be made from its text. Path is then
    // followed directly by Encoding, which shows that no gap is left where the file's lines were.
    frame->RunCommand(cmd::ViewSummary);
    EXPECT_EQ(user.text.find(L"Created:"), std::wstring::npos);
    EXPECT_EQ(user.text.find(L"Size on disk:"), std::wstring::npos);
    EXPECT_NE(user.text.find(L"\r\nPath:           " + path + L"\r\nEncoding:"), std::wstring::npos);
}

// ---- Statistics ----

TEST(Statistics, CountsOfTheEdgeCases) {
    // A mark ends a sentence only before white space or the end of the text: "3.14" has none, and
    // in "a.b?c!" before a break only the last mark counts. A line of blanks counts as empty and
    // parts paragraphs, so the case with two such lines has three paragraphs.
    struct Case {
        const char* name;
        std::string text;
        // wordCharacters adds up the lengths of the words in characters, not bytes: "don't",
        // "snake_case", "3" and "14" give 5 + 10 + 1 + 2 = 18.
        uint64_t words, sentences, paragraphs, lines, emptyLines, wordCharacters;
        // Words are folded to lower case and sorted by falling count, then by bytes. Those of one
        // or two characters are left out, measured in characters: the first Greek word has four
        // bytes but two letters and is missing.
        std::vector<std::pair<std::string, uint32_t>> frequent;
    } cases[] = {
        {"empty", "", 0, 0, 0, 1, 1, 0, {}},
        {"two sentences, the last at the end", "One two. three.", 3, 2, 1, 1, 0, 11, {{"one", 1}, {"three", 1}, {"two", 1}}},
        {"apostrophe and underscore inside, a number", "don't snake_case 3.14", 4, 0, 1, 1, 0, 18,
         {{"don't", 1}, {"snake_case", 1}}},
        {"one word in three cases", "the The THE", 3, 0, 1, 1, 0, 9, {{"the", 3}}},
        {"Greek letters count as characters", "\xCE\xB1\xCE\xB2 \xCE\xB3\xCE\xB4\xCE\xB5", 2, 0, 1, 1, 0, 5,
         {{"\xCE\xB3\xCE\xB4\xCE\xB5", 1}}},
        {"equal counts in byte order", "bbb aaa ccc aaa ccc", 5, 0, 1, 1, 0, 15, {{"aaa", 2}, {"ccc", 2}, {"bbb", 1}}},
        {"paragraphs between blank lines", "a b\nc\n  \nd\n\t\ne!\n", 5, 1, 3, 6, 2, 5, {}},
        {"a mark not followed by white space", "a.b?c!\nd", 4, 1, 1, 2, 0, 4, {}},
    };
    for (const Case& c : cases) {
        const ted::TextStatistics stats = ted::CountStatistics(c.text);
        EXPECT_EQ(stats.words, c.words) << c.name;
        EXPECT_EQ(stats.sentences, c.sentences) << c.name;
        EXPECT_EQ(stats.paragraphs, c.paragraphs) << c.name;
        EXPECT_EQ(stats.lines, c.lines) << c.name;
        EXPECT_EQ(stats.emptyLines, c.emptyLines) << c.name;
        EXPECT_EQ(stats.wordCharacters, c.wordCharacters) << c.name;
        EXPECT_EQ(stats.frequent, c.frequent) << c.name;
        EXPECT_EQ(stats.bytes, c.text.size()) << c.name;
    }
}

// Statistics and Document Summary count the same text by their own rules, each from its command on
// the window: Statistics takes a word for a run of letters, digits, apostrophes, underscores and
// non-ASCII characters, and lines as the text commands cut them (a final break starts no line);
// Document Summary counts wc's words (runs of anything but blanks) and the editing control's lines.
TEST_F(ReportsTest, StatisticsAndDocumentSummaryCountWordsAndLinesEachByItsOwnRules) {
    struct Case {
        const char* name;
        const char* text;
        // The full stop and the hyphen part words here, so "e.g. x-ray" gives e, g, x and ray. An
        // empty text still has one line, and that line is empty.
        uint64_t words, lines, emptyLines, paragraphs;  // Statistics
        // By blanks alone "e.g. x-ray" is two words. A final break adds a line: "one two", "three"
        // and the empty line after them make 3, where Statistics has 2.
        uint64_t summaryWords, summaryLines;            // Document Summary
    } cases[] = {
        {"a number with a decimal point", "3.14", 2, 1, 0, 1, 1, 1},
        {"abbreviations and hyphens", "e.g. x-ray", 4, 1, 0, 1, 2, 1},
        {"apostrophes inside words", "don't rock'n'roll 'quoted'", 3, 1, 0, 1, 3, 1},
        {"underscores join, other marks part", "snake_case_name a_b-c", 3, 1, 0, 1, 2, 1},
        {"punctuation and a control byte", "a.b,c\x01" "d", 4, 1, 0, 1, 1, 1},
        {"non-ASCII letters", "\xC3\xA9lan,\xC3\xBC" "ber \xCE\xB1\xCE\xB2", 3, 1, 0, 1, 2, 1},
        {"a non-ASCII dash is a word character", "caf\xC3\xA9\xE2\x80\x94na\xC3\xAFve", 1, 1, 0, 1, 1, 1},
        {"a final line break", "one two\nthree\n", 3, 2, 0, 1, 3, 3},
        {"CR LF and a blank line at the end", "a\r\nb\r\n\r\n", 2, 3, 1, 1, 2, 4},
        {"only a line break", "\n", 0, 1, 1, 0, 0, 2},
        {"empty", "", 0, 1, 1, 0, 0, 1},
        {"tabs, a comma and a line of spaces", "tab\tseparated, words!\n  \n", 3, 2, 1, 1, 3, 3},
    };
    // Builds a row as the report lays it out. The padded label before the number and the break
    // after it keep a 3 from matching the start of 31.
    auto row = [](const wchar_t* label, uint64_t value) {
        return Sprintf(L"%-32s %s\r\n", label, FormatNumber(static_cast<int64_t>(value)).c_str());
    };
    for (const Case& c : cases) {
        SetText(View(), c.text);
        ASSERT_TRUE(text::Run(frame, View(), cmd::TextStatistics)) << c.name;
        // A copy is needed, because the summary command below puts its own report in user.text.
        const std::wstring statistics = user.text;
        EXPECT_NE(statistics.find(row(L"Words", c.words)), std::wstring::npos) << c.name << "\n" << ToUtf8(statistics);
        // The three rows are searched for as one string, so their order and their standing next to
        // each other are checked too.
        EXPECT_NE(statistics.find(row(L"Paragraphs", c.paragraphs) + row(L"Lines", c.lines) +
                                  row(L"Empty lines", c.emptyLines)),
                  std::wstring::npos)
            << c.name << "\n" << ToUtf8(statistics);

        frame->RunCommand(cmd::ViewSummary);
        const std::wstring summary = user.text;
        EXPECT_NE(summary.find(L"\r\nWords:          " + std::to_wstring(c.summaryWords) + L"\r\nLines:          " +
                               std::to_wstring(c.summaryLines) + L"\r\n"),
                  std::wstring::npos)
            << c.name << "\n" << ToUtf8(summary);
    }
}

TEST(Statistics, CharactersAndLongestLine) {
    // "é" and the emoji are one character each; the tab and the spaces count without line breaks only.
    const ted::TextStatistics stats = ted::CountStatistics("\xC3\xA9 \t\xF0\x9F\x98\x80\r\nabcdef\n\x0b\x0cx");
    // The terms are the three lines: é, space, tab and emoji; the six letters; then vertical tab,
    // form feed and x. Those two controls break no line.
    EXPECT_EQ(stats.charactersNoBreaks, 4u + 6u + 3u);
    // Vertical tab and form feed count as white space here, which leaves only x of the last line.
    EXPECT_EQ(stats.charactersNoSpaces, 2u + 6u + 1u);
    EXPECT_EQ(stats.longestLine, 6u);
    EXPECT_EQ(stats.lines, 3u);
}

TEST(Statistics, WordsAndCharactersMatchWc) {
    // Only word characters between blanks, so wc's words are the report's; LF is the only break.
    const std::string bytes = testsupport::ReadBuiltFixture(L"texttools", L"words_input.txt");
    const WcCounts wc = ReadWc(L"words_input.wc");
    ASSERT_GT(wc.words, 1000u);
    const ted::TextStatistics stats = ted::CountStatistics(bytes);
    EXPECT_EQ(stats.words, wc.words);
    const auto breaks = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // wc counts breaks and blanks as characters, so they are taken off its total: the breaks for
    // the first figure, the breaks and the blanks for the second.
    const auto blanks = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), ' ') +
                                              std::count(bytes.begin(), bytes.end(), '\t'));
    EXPECT_EQ(stats.charactersNoBreaks, wc.characters - breaks);
    EXPECT_EQ(stats.charactersNoSpaces, wc.characters - breaks - blanks);
}

TEST(Statistics, ReportOfAnEmptyTextAndTheReadingTime) {
    // Without words the report has no rows for reading time and average word length, and with
    // nullopt no row for the bytes as saved. The comparison of the whole text below depends on all
    // three being absent.
    const std::wstring empty = ted::StatisticsReport(ted::CountStatistics(""), false, std::nullopt);
    std::wstring expected = L"Statistics for the document\r\n\r\n";
    for (const wchar_t* row :
         {L"Characters (without line breaks)", L"Characters (without spaces)", L"Words", L"Unique words (3+ letters)",
          L"Sentences", L"Paragraphs", L"Lines", L"Empty lines", L"Longest line (characters)", L"Bytes (UTF-8)"}) {
        // Even an empty text is one line, and an empty one, so these two rows show 1 among the
        // zeros.
        const bool one = std::wstring(row) == L"Lines" || std::wstring(row) == L"Empty lines";
        expected += Sprintf(L"%-32s %s\r\n", row, one ? L"1" : L"0");
    }
    // The heading stays even when there are no words to list under it.
    expected += L"\r\nMost frequent words\r\n";
    EXPECT_EQ(empty, expected);

    struct Case {
        // Minutes are rounded up: 230 words fill exactly one, 231 start a second, and 461 = 2 *
        // 230 + 1 start a third.
        int words;
        const wchar_t* minutes;
    } cases[] = {{1, L"1 min"}, {230, L"1 min"}, {231, L"2 min"}, {461, L"3 min"}};
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.words; ++i) text += "ab ";
        // The true here selects the heading for a selection. Each word is "ab", so the average
        // length is 2.0 for any number of words.
        const std::wstring report = ted::StatisticsReport(ted::CountStatistics(text), true, std::nullopt);
        EXPECT_EQ(report.rfind(L"Statistics for the selection\r\n", 0), 0u);
        EXPECT_NE(report.find(Sprintf(L"%-32s %s\r\n", L"Reading time (230 wpm)", c.minutes)), std::wstring::npos)
            << c.words;
        EXPECT_NE(report.find(Sprintf(L"%-32s %s\r\n", L"Average word length", L"2.0")), std::wstring::npos);
    }
}

TEST_F(ReportsTest, StatisticsOfTheDocumentOrTheSelection) {
    SetText(View(), "Hello hello world. Again!\n\nfin\n");
    ASSERT_TRUE(text::Run(frame, View(), cmd::TextStatistics));
    ASSERT_EQ(user.textShown, 1);
    EXPECT_EQ(user.textTitle, L"Statistics");
    const std::wstring& whole = user.text;
    EXPECT_EQ(whole.rfind(L"Statistics for the document\r\n", 0), 0u);
    EXPECT_NE(whole.find(Sprintf(L"%-32s %s\r\n", L"Words", L"5")), std::wstring::npos) << ToUtf8(whole);
    EXPECT_NE(whole.find(Sprintf(L"%-32s %s\r\n", L"Paragraphs", L"2")), std::wstring::npos) << ToUtf8(whole);
    // The label names the document's encoding, so it is built from the document. The 31 bytes are
    // 25 up to the exclamation mark, 2 breaks, 3 for "fin" and the last break.
    const std::wstring savedAs = Format(L"Bytes as saved ({0})", EncodingShortName(Doc()->encoding));
    EXPECT_NE(whole.find(Sprintf(L"%-32s %s\r\n", savedAs.c_str(), L"31")), std::wstring::npos) << ToUtf8(whole);
    // "Hello" and "hello" are counted together. The other words occur once each, so "again" comes
    // next by byte order.
    EXPECT_NE(whole.find(L"\r\nMost frequent words\r\n" + Sprintf(L"  %-24s %d\r\n", L"hello", 2) +
                         Sprintf(L"  %-24s %d\r\n", L"again", 1)),
              std::wstring::npos)
        << ToUtf8(whole);

    // The first 11 bytes are "Hello hello", one unique word once case is ignored. The bytes as
    // saved are given for the whole document only, so that row has to be missing.
    View().SetSel(0, 11);
    ASSERT_TRUE(text::Run(frame, View(), cmd::TextStatistics));
    EXPECT_EQ(user.text.rfind(L"Statistics for the selection\r\n", 0), 0u);
    EXPECT_EQ(user.text.find(L"Bytes as saved"), std::wstring::npos);
    EXPECT_NE(user.text.find(Sprintf(L"%-32s %s\r\n", L"Unique words (3+ letters)", L"1")), std::wstring::npos);
}

}  // namespace
