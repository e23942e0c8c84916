// The time stamp and level of one log line, and arithmetic on stamps. The log lexer colours lines with
// them, the line filter and large-file mode filter by level, Go to Time and large-file mode's stamp
// search compare stamps.
//
// Every function here but FormatStamp is pure over a byte view of UTF-8 text: no allocation, no
// locale (letters are ASCII letters, lower-casing maps only 'A'-'Z'), no shared state, no Windows
// call, and bounded work (256 bytes of a line, 200 bytes past the stamp and 12 tokens for the level,
// 47 bytes for a bracketed token, 120 bytes for the access-log form). So the line filter's and
// large-file mode's worker threads call them on every line. Positions are byte offsets into the line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logs {

constexpr int64_t kMsPerDay = 86'400'000;
// A date written without a year is stored in this year.
constexpr int kYearUnwritten = 1904;
// Only this much of a line is read for its stamp and level.
constexpr size_t kLineHead = 256;

// The time stamp of a log line. With a date: milliseconds since 1970-01-01 00:00 (proleptic
// Gregorian calendar, no time zone). Without: milliseconds since midnight.
struct Stamp {
    int64_t ms = 0;
    bool hasDate = false;
    // By ms, then by hasDate (false first).
    auto operator<=>(const Stamp&) const = default;
};

// What ParseStamp read.
struct StampParse {
    int64_t ms = 0;
    bool hasDate = false;
    bool hasYear = false;  // the year was written
    bool hasTime = false;  // a time of day was written
    size_t end = 0;        // just after the stamp and any zone suffix
};

// Levels: 0 none, 1 debug (also trace, verbose), 2 info, 3 warning, 4 error (also fatal, critical).
enum Level : uint8_t { kLevelNone = 0, kLevelDebug = 1, kLevelInfo = 2, kLevelWarning = 3, kLevelError = 4 };

// A level with the span of the text that gave it; level 0 means none.
struct LevelSpan {
    uint8_t level = 0;
    size_t start = 0;
    size_t end = 0;
};

// The stamp and level of one line (all zero when nothing was found).
struct LineFields {
    bool hasStamp = false;
    StampParse stamp;
    size_t stampStart = 0;  // widened to take in an enclosing "[" and "]"
    size_t stampEnd = 0;
    uint8_t level = 0;
    size_t levelStart = 0;  // the word, the bracketed token with its brackets, the syslog priority
    size_t levelEnd = 0;    // prefix, or the value of a level key
};

// The level state of a line, carried from line to line.
struct LineLevel {
    uint8_t level = 0;          // of the line's entry
    bool stamped = false;       // a line with a stamp was seen at or before this line
    bool continuation = false;  // the line continues the entry above and inherits its level
    bool operator==(const LineLevel&) const = default;
};

struct CivilDate {
    int64_t year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    bool operator==(const CivilDate&) const = default;
};

// ---- Calendar ----

// floor(ms / one day), toward minus infinity.
int64_t DayOf(int64_t ms);
// Days since 1970-01-01 of a proleptic Gregorian date; days beyond the month's end run on into the
// next month (29 February of a common year is 1 March).
int64_t DaysFromCivil(int64_t year, int month, int day);
CivilDate CivilFromDays(int64_t days);

// ---- Reading ----

// A clock "h:mm[:ss[.fff]][ am|pm]" at pos; pos moves past it. The hour needs two digits unless
// allowNoSeconds or oneDigitHour; seconds are needed unless allowNoSeconds. Nothing is consumed on
// failure.
bool ParseClock(std::string_view text, size_t& pos, bool allowNoSeconds, int64_t& ms, bool oneDigitHour);
// Steps over a zone ("Z", "+02", "+0200", "+02:00", " UTC", " GMT", each also after one space); the
// zone is never applied.
void SkipZone(std::string_view text, size_t& pos);
// A stamp that begins exactly at pos. lenient is for what a user typed (Go to Time); log lines are
// read strictly, where a date only counts with a time that has seconds.
bool ParseStamp(std::string_view text, size_t pos, bool lenient, StampParse& out);
// Where a line's stamp stands and the stamp; start receives its first byte.
bool FindStamp(std::string_view line, StampParse& out, size_t& start);
// The level of a line from a scan over its first tokens; the stamp's span is stepped over.
LevelSpan FindLevel(std::string_view line, bool hasStamp, size_t stampStart, size_t stampEnd);
// The stamp and level of a line (only its first 256 bytes are read; a line end is ignored).
void ParseLine(std::string_view line, LineFields& out);
// Whether a line continues the entry above by its start alone: empty, indented with a space or tab, or
// beginning with "at ", "Caused by", "..." or "Traceback (" (stack traces).
bool StartsContinuation(std::string_view line);
// The level state of a line given the state of the line above. Continuation lines (empty, indented,
// "at ", "Caused by", "...", "Traceback (", or neither stamp nor level after stamped lines) keep the
// entry's level. scratch receives the line's fields (all zero when the line was not parsed).
LineLevel LevelOf(std::string_view line, LineLevel previous, LineFields& scratch);
// What a line's own text must hold for LevelOf to give it a level of `level` or above by that text
// rather than by its entry: one of the words (lower case here, in any case there) as a whole run of
// ASCII letters in its first kLineHead bytes, a capital of the letters as a run of one letter there, or
// a "<" as its first byte (a syslog priority). The words are the level words of that rank and above and
// the keys that a level value may follow. A line with none of them takes a lower level, or its entry's.
struct LevelSigns {
    std::vector<std::string> words;
    std::string letters;
};
LevelSigns SignsOfLevel(uint8_t level);
// The line's stamp, when ParseLine finds one.
std::optional<Stamp> StampOf(std::string_view line);

// ---- Comparing and printing ----

// 0 without a date; 1 for a date written without a year (year 1904, or 1905 once rolled); 2 otherwise.
int StampKind(const Stamp& stamp);
// A stamp earlier than the reference moved on by one day (time only) or one year (date without a
// year), once, so that a log running past midnight or New Year stays ascending; a full date is never
// moved. None when the two are of different kinds.
std::optional<Stamp> RollForward(const Stamp& stamp, const Stamp& reference);
// "14:30:05", "14:30:05.250", "Oct 29 14:30:05" (no year written) or "2026-10-29 14:30:05.250".
std::wstring FormatStamp(const Stamp& stamp);

}  // namespace logs
