// Find, find previous and count over the whole of a large file, as the search thread runs them: the
// request and its result (SearchRun), and the Searcher that reads the file a block at a time and picks a
// way to search: the raw bytes for plain text the file's encoding can hold, decoded UTF-16 text
// otherwise, and regular expressions in the raw bytes of a UTF-8 file (whole runs of lines at once when
// the pattern keeps within lines), else line by line in decoded text. A filtered document counts only
// matches in the first 1 MiB of a line the filter shows. A count of an unfiltered file in raw bytes runs
// over its segments on as many threads as the line count uses.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Regex.h"
#include "large/LargeFile.h"
#include "large/LiteralPlan.h"
#include "languages/LogLines.h"
#include "search/Search.h"

namespace filter {
class Matcher;
}

namespace large {

// Bytes of one block of the raw-byte search and of one decoded window (8 MiB). Tests lower it.
extern uint64_t searchBlockBytes;
// The forward raw-byte search reads and searches a block this much at a time (1 MiB), so that the bytes
// are searched while the processor's cache still holds them from the read.
constexpr uint64_t kSearchPieceBytes = 1ull << 20;
// The part of a line that the filter tests and shows.
constexpr uint64_t kShownLineBytes = 1ull << 20;
// A count in raw bytes cuts the file into segments of this size (16 MiB), each counted by one of the
// threads, which read a window of countWindowBytes (2 MiB) at a time. Tests lower them.
extern uint64_t countSegmentBytes;
extern uint64_t countWindowBytes;

}  // namespace large

// A search of a large file: made by the user-interface thread, shared with the search thread. While the
// thread runs the user-interface thread writes only stop and reads only progress; the results are read
// once finished is set.
struct SearchRun {
    std::wstring path;
    LargeFile::Format format;
    uint64_t dataEnd = 0;  // the file size when the search started: nothing at or past it is read
    SearchOptions options;
    bool backward = false;
    bool wrap = false;
    bool countAll = false;
    uint64_t start = 0;     // file offset the search begins at
    uint64_t sequence = 0;  // unique in the process; the end message carries it
    HWND host = nullptr;
    std::shared_ptr<const filter::Matcher> matcher;  // null when the document is not filtered
    bool keepHeader = false;                         // the first line (a CSV header) always counts as shown
    int64_t firstStamp = -1;  // the first line with a time stamp in the first 4 MiB, when a level is filtered

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> progress{0};  // bytes searched so far

    bool found = false;
    bool wrapped = false;
    bool badPattern = false;
    bool failed = false;  // the regular expression gave up, or memory ran out
    uint64_t matchStart = 0;
    uint64_t matchEnd = 0;
    uint64_t count = 0;
    HANDLE thread = nullptr;
    std::atomic<bool> finished{false};  // the results are written (set by the thread before it posts)
};

// The level state of log lines (see logs::LevelOf) after the lines of the bytes, starting from state.
logs::LineLevel RollLevel(const char* bytes, uint64_t length, const LargeFile::Format& format, logs::LineLevel state,
                          std::string& scratch);
// The level state of the line that ends at the line start pos, found by looking back at most 1 MiB.
logs::LineLevel LevelBefore(HANDLE file, const LargeFile::Format& format, uint64_t pos, int64_t firstStamp,
                            std::string& buffer, std::string& scratch);
// The filter's verdict on one line (UTF-8) whose level state is state, looked at only when the filter has a
// lowest level. mayMatch false says the line holds no match of the filter's text, which is then not run.
// tooComplex is set when the filter's pattern gave up on the line, which then counts as shown. Throws nothing.
bool FilterShows(const filter::Matcher& matcher, std::string_view line, const logs::LineLevel& state, bool mayMatch,
                 bool& tooComplex);

// The search thread's working state for one run.
class Searcher {
public:
    explicit Searcher(SearchRun& run);
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Chooses and builds the way to search; false when there is nothing to run (badPattern says why
    // when set). Throws nothing.
    bool Prepare();
    // Opens the file and carries out the request into the run. A regular expression that gives up
    // throws (the thread turns it into failed).
    void Run();

    // Which way Prepare chose, for tests.
    bool UsesLiteral() const { return literal; }
    bool UsesRequiredText() const { return requiredReady; }
    bool UsesRequiredTextAtLineEnd() const { return requiredEndsLine; }
    bool UsesPretest() const { return pretestReady; }
    // A regular expression matched in the raw bytes of a UTF-8 file, and in whole runs of lines at once.
    bool UsesRawText() const { return raw8; }
    bool UsesWholeRuns() const { return raw8 && pattern8->WithinLines(); }

private:
    // The count of the whole file over its segments on several threads, each with a Searcher of its own;
    // false when this search does not count so (the serial count then runs).
    bool CountInParallel();
    // The first line start at or after pos (the end of the file when none).
    uint64_t LineStartFrom(uint64_t pos);
    bool Forward(uint64_t a, uint64_t b, uint64_t& start, uint64_t& end);
    bool ScanLiteral(uint64_t from, uint64_t to, bool backward, uint64_t& start, uint64_t& end);
    bool FindLast(uint64_t from, uint64_t to, uint64_t& start, uint64_t& end);
    bool ScanText(uint64_t start, bool startsLine, uint64_t from, uint64_t to, bool keepLast, uint64_t& matchStart,
                  uint64_t& matchEnd);
    uint64_t LineStart(uint64_t pos);
    uint64_t Load(uint64_t from, uint64_t to);
    bool Shown(uint64_t pos);
    bool ShownWide(uint64_t index);
    // Regular-expression matches of one line of text [ls, le); on gives each match (index, length) and
    // answers false to end the window.
    template <typename On>
    bool LineMatches(size_t ls, size_t le, bool first, bool last, On&& on);
    // The regular expression over the lines of the window's bytes [0, l) that hold the required text,
    // each decoded alone into text; on gives each match (line start byte, line bytes, index in the
    // line, length) and answers false to end the window. tb and ub bound the match starts, in bytes.
    template <typename On>
    void RequiredLines(const char* bytes, uint64_t l, uint64_t tb, uint64_t ub, bool endsLine, On&& on);
    // The decoded literal's matches in a window of wb bytes whose starts lie in [tb, ub), in order, found
    // through the pretest: only the stretches around its hits are decoded. on(start, end) gives each
    // match in window bytes and answers false to end the window.
    template <typename On>
    void PretestedMatches(const char* bytes, uint64_t wb, uint64_t tb, uint64_t ub, On&& on);
    // The regular expression's matches in a window of l bytes of a UTF-8 file that start in [tb, ub), in
    // order: whole lines in the raw bytes (hit-driven with the required text, in whole runs of lines when
    // the pattern keeps within them, else a line at a time), a line with an invalid byte and a line cut at
    // the window's edge decoded. on(start, end) in window bytes answers false to end the window.
    template <typename On>
    bool RawMatches(const char* bytes, uint64_t l, uint64_t tb, uint64_t ub, bool endsLine, On&& on);
    // The matches of the whole line [ls, le) of the window, the line searched alone.
    template <typename On>
    bool RawLine(const char* bytes, uint64_t ls, uint64_t le, uint64_t tb, uint64_t ub, On&& on);
    // The matches of the line [ls, le) decoded; first and last: it is cut at the window's start or end.
    template <typename On>
    bool DecodedLine(const char* bytes, uint64_t ls, uint64_t le, bool first, bool last, uint64_t tb, uint64_t ub,
                     On&& on);
    // The decoded literal in text from index `from`: its index and length.
    bool FindInText(size_t from, size_t& at, size_t& length);
    // The start of the character of the window's bytes that holds byte x, and the end of the one that
    // starts at x, as DecodeToWide reads them from the window's start.
    uint64_t CharStartAt(const char* bytes, uint64_t size, uint64_t x) const;
    uint64_t CharEndFrom(const char* bytes, uint64_t size, uint64_t x) const;
    // Whether the n bytes at `at` of the literal plan's text stand as a whole word among the bytes.
    bool StandsAlone(const char* bytes, uint64_t size, uint64_t at, uint64_t n) const;
    uint64_t AlignUp(uint64_t pos) const;

    uint64_t AlignDown(uint64_t pos) const;

    SearchRun* run;
    // The stop flag and the progress this searcher follows and adds to: the run's own, or, for a thread of
    // a count in parallel, those of the run it counts for.
    const std::atomic<bool>* stop_;
    std::atomic<uint64_t>* progress_;
    uint64_t block;    // bytes of one block or decoded window (searchBlockBytes)
    uint64_t readEnd;  // the decoded search reads no further: the end of the file, or a line start where a
                       // count's segment ends
    // Of a count of a literal: where its first counted match starts and its last ends (UINT64_MAX and 0
    // while none is counted).
    uint64_t countedFirst = UINT64_MAX, countedEnd = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool literal = false;
    LiteralPlan plan;
    std::wstring wideNeedle;
    std::shared_ptr<const regex::Pattern> pattern;
    std::unique_ptr<regex::Matcher> regex;
    bool regexReady = false;
    // The pattern for the raw bytes of a UTF-8 file, kept within lines where it allows it.
    std::shared_ptr<const regex::Pattern> pattern8;
    std::unique_ptr<regex::Matcher> regex8;
    bool raw8 = false;
    // Unfiltered regular expressions with a run of text that every match contains: the raw-byte search
    // for it, so that only the lines that hold it are decoded and matched.
    LiteralPlan required;
    bool requiredReady = false;
    bool requiredEndsLine = false;  // and every match ends with it at a line's end ("\d{3,} ms$")
    std::unique_ptr<regex::Matcher> quoted;  // the needle's own pattern, when folding case or whole words
    // The decoded literal without a filter: the needle's longest run of ASCII that every match holds as
    // the same bytes (folded when ignoring case, so neither "s" nor "k", which characters beyond ASCII
    // fold to), looked for in the raw bytes; a match lies within the given bytes before and after it.
    LiteralPlan pretest;
    bool pretestReady = false;
    uint64_t pretestBefore = 0, pretestAfter = 0;
    bool wordBytes[256] = {};                // single-byte code pages: the bytes that are word characters
    bool counting = false;
    std::string buffer;
    uint64_t bufferStart = 0;
    uint64_t bufferBytes = 0;  // bytes read into buffer
    std::wstring text;
    std::wstring edge;  // a line cut at a window's edge with its stand-in neighbours
    uint64_t lineFrom = UINT64_MAX, lineTo = 0;
    uint64_t wideLineFrom = UINT64_MAX, wideLineTo = 0, wideLimit = UINT64_MAX;
    uint64_t windowStart = 0;
    bool windowStartsLine = true;
    uint64_t windowBytes = 0;
    uint64_t memoUnits = 0, memoBytes = 0;
    bool lineShown = false;
    uint64_t levelAt = UINT64_MAX;
    uint64_t wideLevelAt = UINT64_MAX, wideLevelBytes = 0;
    logs::LineLevel level, wideLevel;
    std::string backBuffer;
    std::string lineText;
    std::string levelText;
};
