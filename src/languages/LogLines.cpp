/*
 * Finds the time stamp and the level in the head of a log line, and does the calendar arithmetic
 * to compare and print stamps. ParseLine ties it together: the stamp is searched first, because
 * the level scan steps over it and judges the words right behind it more loosely; what is still
 * missing is then looked for after a leading level or in key=value fields. ParseStamp recognises
 * the written forms, strictly for log lines or leniently on request. LevelOf adds what the
 * previous line left behind, so lines have to be fed to it in order. Positions are byte offsets
 * into the line.
 */
#include "languages/LogLines.h"

#include <algorithm>

#include "base/Text.h"
#include "languages/CsvValues.h"

namespace logs {
namespace {

// ---- Characters (ASCII only, no locale) ----

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsAlnum(char c) { return IsLetter(c) || IsDigit(c); }
bool IsWordByte(char c) { return IsAlnum(c) || c == '_'; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The byte at i, or 0 past the end.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// The digits at pos, at most `most` of them counted.
size_t CountDigits(std::string_view s, size_t pos, size_t most) {
    size_t n = 0;
    while (n < most && pos + n < s.size() && IsDigit(s[pos + n])) ++n;
    return n;
}

// The caller must have counted the digits first: neither bounds nor overflow are checked here. The
// callers pass at most four digits.
int Number(std::string_view s, size_t pos, size_t count) {
    int value = 0;
    for (size_t i = 0; i < count; ++i) value = value * 10 + (s[pos + i] - '0');
    return value;
}

// Exactly `count` digits at pos, not followed by another digit; -1 otherwise.
int ExactDigits(std::string_view s, size_t pos, size_t count) {
    // Counting one digit more than wanted exposes a longer run: for "143" and count 2 the result
    // is 3, so the answer is -1 rather than 14.
    if (CountDigits(s, pos, count + 1) != count) return -1;
    return Number(s, pos, count);
}

// Only the first argument is folded, so the second must already be in lower case.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != lower[i]) return false;
    return true;
}

bool StartsWith(std::string_view s, size_t pos, std::string_view prefix) {
    return s.size() >= pos + prefix.size() && s.compare(pos, prefix.size(), prefix) == 0;
}

// ---- Tables ----

struct LevelWordRow {
    std::string_view word;
    uint8_t level;
    bool afterStamp;  // also counts in lower or mixed case directly after the stamp
};
// Levels run from 4 (error) over 3 (warning) and 2 (info) to 1 (debug); 0 means none. Words with
// false need capitals, a bracket, a key or a colon or bar behind them: in "14:30:05 fine so far"
// the word "fine" is message text, while "14:30:05 error ..." is an error.
constexpr LevelWordRow kLevelWords[] = {
    {"error", 4, true},    {"err", 4, true},      {"fatal", 4, true},    {"critical", 4, true},
    {"crit", 4, true},     {"severe", 4, false},  {"emerg", 4, false},   {"emergency", 4, false},
    {"alert", 4, false},   {"panic", 4, false},   {"fail", 4, false},    {"ftl", 4, false},
    {"warn", 3, true},     {"warning", 3, true},  {"wrn", 3, false},     {"info", 2, true},
    {"notice", 2, false},  {"inf", 2, false},     {"debug", 1, true},    {"trace", 1, true},
    {"verbose", 1, false}, {"fine", 1, false},    {"finer", 1, false},   {"finest", 1, false},
    {"dbg", 1, false},     {"dbug", 1, false},    {"trce", 1, false},    {"vrb", 1, false},
};

constexpr std::string_view kLevelKeys[] = {"level", "lvl", "severity", "loglevel"};
constexpr std::string_view kStampKeys[] = {"timestamp", "time", "datetime", "date", "ts"};
constexpr wchar_t kMonthAbbrevs[12][4] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                          L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

const LevelWordRow* LevelWord(std::string_view word) {
    // The shortest words in the table have 3 letters and the longest, "emergency", has 9. A
    // shorter or longer row would need these bounds changed too.
    if (word.size() < 3 || word.size() > 9) return nullptr;
    for (const LevelWordRow& row : kLevelWords)
        if (EqualsLower(word, row.word)) return &row;
    return nullptr;
}

// Single letters count in upper case only. Callers check the surroundings first, since a lone "A"
// or "I" is also an ordinary word.
uint8_t LetterLevel(char c) {
    switch (c) {
        case 'A': case 'E': case 'F': return 4;
        case 'W': return 3;
        case 'I': return 2;
        case 'D': case 'V': return 1;
        default: return 0;
    }
}

// ---- Month and weekday words ----

enum class WordKind { None, Month, Weekday };
struct NameWord {
    WordKind kind = WordKind::None;
    int index = 0;    // month 1-12, weekday 0-6
    size_t end = 0;
};

// The run of letters at pos as a month or weekday name: 3 to 10 letters (exactly 3 unless lenient),
// a prefix of a name, months first.
NameWord ReadNameWord(std::string_view s, size_t pos, bool lenient) {
    size_t n = 0;
    while (pos + n < s.size() && IsLetter(s[pos + n])) {
        // No name has more than 9 letters, so a longer run of letters can be given up early.
        if (++n > 10) return {};
    }
    // "Oct" passes in both modes, "October" and "Sept" only when lenient.
    if (n < 3 || (!lenient && n != 3)) return {};
    // Only the text is folded to lower case, so the name tables have to hold lower case names.
    auto isPrefix = [&](std::string_view name) {
        if (n > name.size()) return false;
        for (size_t i = 0; i < n; ++i)
            if (Lower(s[pos + i]) != name[i]) return false;
        return true;
    };
    for (int m = 0; m < 12; ++m)
        if (isPrefix(csv::MonthNames[m])) return {WordKind::Month, m + 1, pos + n};
    for (int d = 0; d < 7; ++d)
        if (isPrefix(csv::WeekdayNames[d])) return {WordKind::Weekday, d, pos + n};
    return {};
}

// ---- Stamps ----

// The date read so far turned into a stamp: the time after one of the separators, then the zone.
bool MakeDated(std::string_view s, size_t pos, int64_t year, int month, int day, bool hasYear,
               std::string_view separators, bool lenient, StampParse& out) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    int64_t time = 0;
    bool hasTime = false;
    size_t end = pos;
    // Without a separator at pos no time is tried. A strict caller then gets false, a lenient one
    // a stamp of the date alone that ends right behind the date.
    if (pos < s.size() && separators.find(s[pos]) != std::string_view::npos) {
        size_t p = pos + 1;
        if (lenient)
            while (p < s.size() && s[p] == ' ') ++p;
        // One-digit hours are accepted after a date even in strict mode, so "Oct 29, 2026 2:30:05
        // PM" is read. Without a date they need lenient mode.
        if (ParseClock(s, p, lenient, time, true)) {
            SkipZone(s, p);
            end = p;
            hasTime = true;
        }
    }
    if (!hasTime && !lenient) return false;
    out = {};
    // A missing year is replaced by the marker kYearUnwritten. StampKind and FormatStamp recognise
    // such stamps by it, so the value must not be mistaken for a written year.
    out.ms = DaysFromCivil(hasYear ? year : kYearUnwritten, month, day) * kMsPerDay + time;
    out.hasDate = true;
    out.hasYear = hasYear;
    out.hasTime = hasTime;
    out.end = end;
    return true;
}

// "Oct 29 14:30:05", "Oct 5 2026 14:30:05", "Oct 29, 2026 2:30:05 PM", "Oct 29 14:30:05 2026".
bool ParseMonthForm(std::string_view s, const NameWord& month, bool lenient, StampParse& out) {
    size_t p = month.end;
    if (At(s, p) != ' ') return false;
    ++p;
    // A second space is allowed for days padded to two columns: "Oct  5 14:30:05".
    if (At(s, p) == ' ') ++p;
    const size_t dayDigits = CountDigits(s, p, 3);
    if (dayDigits < 1 || dayDigits > 2) return false;
    const int day = Number(s, p, dayDigits);
    p += dayDigits;

    size_t q = p;
    if (At(s, q) == ',') ++q;
    while (At(s, q) == ' ') ++q;
    bool hasYear = false;
    int year = 0;
    // Four digits count as a year only before a space or the end. In "Oct 29 14:30:05" the run has
    // two digits, so p stays behind the day and the clock is read from there.
    if (q > p && CountDigits(s, q, 5) == 4 && (q + 4 == s.size() || s[q + 4] == ' ')) {
        year = Number(s, q, 4);
        hasYear = true;
        p = q + 4;
    }
    if (!MakeDated(s, p, year, month.index, day, hasYear, " ", lenient, out)) return false;
    // A year after the time: "Thu Oct 29 14:30:05 2026".
    if (!hasYear && out.hasTime && At(s, out.end) == ' ' && ExactDigits(s, out.end + 1, 4) >= 0) {
        const int late = Number(s, out.end + 1, 4);
        // The stamp was built with the marker year. Adding the distance between the same month and
        // day in both years moves it to the written year and leaves the time of day alone; leap
        // days are covered because both ends are computed.
        out.ms += (DaysFromCivil(late, month.index, day) - DaysFromCivil(kYearUnwritten, month.index, day)) * kMsPerDay;
        out.hasYear = true;
        out.end += 5;
    }
    return true;
}

bool IsLevelKey(std::string_view word) {
    for (std::string_view key : kLevelKeys)
        if (EqualsLower(word, key)) return true;
    return false;
}

// Where a key occurs as a word of its own: at the line's start or after a byte that is no letter,
// digit or "_".
template <typename Try>
bool ForEachKey(std::string_view line, std::string_view key, Try&& attempt) {
    // The search is case-sensitive and checks only the byte before the key; the byte after it is
    // left to the callback. "level" inside "loglevel" is skipped because of the "g" before it, and
    // "time" in "timestamp" fails in the callback, which wants a quote, ":" or "=" next.
    for (size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        if (at > 0 && IsWordByte(line[at - 1])) continue;
        if (attempt(at + key.size(), at)) return true;
    }
    return false;
}

// The value after a level key: "=warn", ": \"error\"", "=30".
LevelSpan KeyValueLevel(std::string_view line, size_t p) {
    // At this point a quote closes a JSON key, as in "level": "error". The quote before the value
    // is stepped over further down, so the returned span covers the value alone.
    if (At(line, p) == '"') ++p;
    while (At(line, p) == ' ') ++p;
    if (At(line, p) != '=' && At(line, p) != ':') return {};
    ++p;
    while (At(line, p) == ' ') ++p;
    if (At(line, p) == '"' || At(line, p) == '\'') ++p;
    if (IsLetter(At(line, p))) {
        size_t e = p;
        while (IsLetter(At(line, e))) ++e;
        // A word that runs into a digit, like "info2", is a different value and not a level.
        if (IsDigit(At(line, e))) return {};
        if (const LevelWordRow* row = LevelWord(line.substr(p, e - p))) return {row->level, p, e};
        return {};
    }
    const int number = ExactDigits(line, p, 2);
    // This rejects both -1 (not exactly two digits) and values such as 05.
    if (number < 10) return {};
    // Numeric levels go by tens: 30 to 39 is info, 40 to 49 warning, 50 and up error, 10 to 29
    // debug. So "level":30 gives 2.
    const uint8_t level = number >= 50 ? 4 : number >= 40 ? 3 : number >= 30 ? 2 : 1;
    return {level, p, p + 2};
}

// The inside of "[...]": "[INFO ]", "[main/INFO]", "[Thread-1 ERROR]".
uint8_t BracketLevel(std::string_view inside) {
    while (!inside.empty() && IsBlank(inside.front())) inside.remove_prefix(1);
    while (!inside.empty() && IsBlank(inside.back())) inside.remove_suffix(1);
    // The leading word is tried first, then the trailing one. "main/INFO" fails with "main" and
    // succeeds with "INFO"; in "Thread-1 ERROR" the "-" rules out the leading word. Case does not
    // matter inside brackets.
    size_t lead = 0;
    while (lead < inside.size() && IsLetter(inside[lead])) ++lead;
    if (lead > 0) {
        const char next = At(inside, lead);
        if (lead == inside.size() || next == ' ' || next == ':' || next == '/' || next == '|')
            if (const LevelWordRow* row = LevelWord(inside.substr(0, lead))) return row->level;
    }
    size_t trail = inside.size();
    while (trail > 0 && IsLetter(inside[trail - 1])) --trail;
    if (trail > 0 && trail < inside.size()) {
        const char before = inside[trail - 1];
        if (before == ' ' || before == ':' || before == '.' || before == '/' || before == '|')
            if (const LevelWordRow* row = LevelWord(inside.substr(trail))) return row->level;
    }
    return 0;
}

// A stamp in a "key=value" or JSON field: "ts": "2026-10-29T14:30:05Z", time=14:30:05.
bool FindStampField(std::string_view line, StampParse& out, size_t& start) {
    // Keys are tried in table order, not in line order, and a key whose value is no stamp lets the
    // search go on. start is set only on success.
    for (std::string_view key : kStampKeys) {
        const bool found = ForEachKey(line, key, [&](size_t p, size_t) {
            if (At(line, p) == '"') ++p;
            if (At(line, p) != ':' && At(line, p) != '=') return false;
            ++p;
            while (At(line, p) == ' ') ++p;
            if (At(line, p) == '"') ++p;
            if (!ParseStamp(line, p, false, out)) return false;
            start = p;
            return true;
        });
        if (found) return true;
    }
    return false;
}

// "host ident user [10/Oct/2000:13:55:36 -0700] ...".
bool FindAccessLogStamp(std::string_view line, StampParse& out, size_t& start) {
    const size_t walk = std::min<size_t>(line.size(), 120);
    int spaces = 0;
    for (size_t i = 0; i < walk; ++i) {
        if (line[i] != ' ') continue;
        if (++spaces == 5) return false;
        // The bracket follows the third space in the common format; the fourth admits one extra
        // field before it. The cheap test for two digits and "/" spares a full parse at other
        // brackets.
        if ((spaces == 3 || spaces == 4) && At(line, i + 1) == '[' && IsDigit(At(line, i + 2)) &&
            IsDigit(At(line, i + 3)) && At(line, i + 4) == '/' && ParseStamp(line, i + 2, false, out)) {
            start = i + 2;
            return true;
        }
    }
    return false;
}

// "<" 1-3 digits ">" not followed by a digit: the prefix's end and value, or 0.
size_t SyslogPriority(std::string_view line, int& value) {
    if (At(line, 0) != '<') return 0;
    // Up to four digits are counted so that "<1234>" is refused instead of being cut to three.
    // "<34>" gives value 34 and returns 4, the offset behind the ">".
    const size_t digits = CountDigits(line, 1, 4);
    if (digits < 1 || digits > 3 || At(line, 1 + digits) != '>') return 0;
    value = Number(line, 1, digits);
    return 2 + digits;
}

// The token's end: the next space, tab, double quote, "(", "<", "[" or "{", or the limit.
size_t TokenEnd(std::string_view line, size_t pos, size_t limit) {
    size_t e = pos;
    while (e < limit) {
        const char c = line[e];
        if (c == ' ' || c == '\t' || c == '"' || c == '(' || c == '<' || c == '[' || c == '{') break;
        ++e;
    }
    // At least one byte is consumed, so a scan that sets its position to the result moves on, and
    // the byte before the result belongs to the token.
    return std::max(e, pos + 1);
}

char Closer(char opener) {
    switch (opener) {
        case '[': return ']';
        case '(': return ')';
        case '<': return '>';
        default: return '}';
    }
}

// Skipped by the level scan without other effect.
bool IsFiller(char c) {
    // The colon is missing on purpose: FindLevel handles it separately, because it changes how the
    // next word is judged.
    switch (c) {
        case '\t': case ' ': case '"': case '\'': case ')': case '*': case ',': case '-':
        case '.': case ';': case '=': case '>': case '|': case '}': case ']':
            return true;
        default:
            return false;
    }
}

// The head of a line: at most its first 256 bytes, without a line end.
std::string_view Head(std::string_view line) {
    line = line.substr(0, kLineHead);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

// ---- Calendar ----

int64_t DayOf(int64_t ms) {
    // Division truncates toward zero, so times before 1970 need a step down: -1 ms divides to 0
    // but belongs to day -1. The time of day, ms minus the day's start, is then not negative.
    int64_t day = ms / kMsPerDay;
    if (ms % kMsPerDay < 0) --day;
    return day;
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last, and grouped in eras of 400 years or 146097 days. For 1970-01-01 the year becomes
// 1969, era 4, year of era 369, day of year 306, day of era 135080; 4 * 146097 + 135080 - 719468 =
// 0.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years. Day 0 becomes 719468:
// era 4, year of era 369, day of year 306, month 10 from March, which is January, so the year goes
// up by one to 1970.
CivilDate CivilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

// ---- Reading ----

bool ParseClock(std::string_view s, size_t& pos, bool allowNoSeconds, int64_t& ms, bool oneDigitHour) {
    // Work is done on a copy: pos and ms change only when the whole clock has been read, so a
    // caller can go on from the old position after a failure.
    size_t p = pos;
    const size_t hourDigits = CountDigits(s, p, 3);
    if (hourDigits == 0 || hourDigits == 3) return false;
    // A strict clock wants "09:05:00"; "9:05:00" needs lenient mode or a date in front of it.
    if (hourDigits == 1 && !allowNoSeconds && !oneDigitHour) return false;
    int hour = Number(s, p, hourDigits);
    p += hourDigits;
    if (hour > 23 || At(s, p) != ':') return false;
    ++p;
    const int minutes = ExactDigits(s, p, 2);
    if (minutes < 0 || minutes > 59) return false;
    p += 2;

    int seconds = 0, millis = 0;
    if (At(s, p) == ':' && IsDigit(At(s, p + 1))) {
        seconds = ExactDigits(s, p + 1, 2);
        // 60 is let through for leap seconds.
        if (seconds < 0 || seconds > 60) return false;
        p += 3;
        if ((At(s, p) == '.' || At(s, p) == ',') && IsDigit(At(s, p + 1))) {
            ++p;
            // The fraction is brought to milliseconds: ".5" gives 500 and ".123456" gives 123. The
            // loop below then steps over the remaining digits, so that pos ends behind the whole
            // number.
            for (int i = 0; i < 3; ++i) millis = millis * 10 + (IsDigit(At(s, p + i)) ? s[p + i] - '0' : 0);
            while (IsDigit(At(s, p))) ++p;
        } else if (At(s, p) == ':' && ExactDigits(s, p + 1, 3) >= 0) {
            millis = ExactDigits(s, p + 1, 3);
            p += 4;
        }
    } else if (!allowNoSeconds) {
        return false;
    }

    // Hour 0 and hours above 12 cannot be twelve-hour times. The remainder maps 12 AM to 0 and 12
    // PM to 12, and 2:30:05 PM becomes 14:30:05, or 52205000 ms. A letter or digit behind the "m"
    // means it is a word of the message.
    if (hour >= 1 && hour <= 12 && At(s, p) == ' ') {
        const char half = Lower(At(s, p + 1));
        if ((half == 'a' || half == 'p') && Lower(At(s, p + 2)) == 'm' && !IsAlnum(At(s, p + 3))) {
            hour = hour % 12 + (half == 'p' ? 12 : 0);
            p += 3;
        }
    }
    ms = ((static_cast<int64_t>(hour) * 60 + minutes) * 60 + seconds) * 1000 + millis;
    pos = p;
    return true;
}

// Moves pos past a zone and does not touch the time, which stays as written. Without a complete
// zone pos is unchanged: "+05", "+0530" and "+05:30" are taken, while " -100" is left alone
// because a digit remains after the first two.
void SkipZone(std::string_view s, size_t& pos) {
    if (At(s, pos) == 'Z') {
        if (!IsAlnum(At(s, pos + 1))) ++pos;
        return;
    }
    const size_t q = At(s, pos) == ' ' ? pos + 1 : pos;
    const char sign = At(s, q);
    if ((sign == '+' || sign == '-') && IsDigit(At(s, q + 1)) && IsDigit(At(s, q + 2))) {
        size_t e = q + 3;
        if (IsDigit(At(s, e)) && IsDigit(At(s, e + 1)))
            e += 2;
        else if (At(s, e) == ':' && IsDigit(At(s, e + 1)) && IsDigit(At(s, e + 2)))
            e += 3;
        if (!IsDigit(At(s, e))) pos = e;
        return;
    }
    if ((StartsWith(s, q, "UTC") || StartsWith(s, q, "GMT")) && !IsLetter(At(s, q + 3))) pos = q + 3;
}

// The count of leading digits and the byte after them select the form; each branch then either
// completes or fails, without trying another. Up to five digits are counted, so "20261-" is not
// taken for a year.
bool ParseStamp(std::string_view s, size_t pos, bool lenient, StampParse& out) {
    if (pos >= s.size()) return false;
    const size_t digits = CountDigits(s, pos, 5);
    const char next = At(s, pos + digits);

    if (digits == 4 && (next == '-' || next == '/' || (lenient && next == '.'))) {
        // 2026-10-29T14:30:05.250Z, 2026/10/29 14:30:05
        const int year = Number(s, pos, 4);
        size_t p = pos + 5;
        auto part = [&](int& value) {
            const size_t n = CountDigits(s, p, 3);
            // Strict dates need two digits per part, so "2026-1-5" is read only when lenient. The
            // separator between month and day must equal the one after the year.
            if (lenient ? (n < 1 || n > 2) : n != 2) return false;
            value = Number(s, p, n);
            p += n;
            return true;
        };
        int month = 0, day = 0;
        if (!part(month) || At(s, p) != next) return false;
        ++p;
        if (!part(day)) return false;
        return MakeDated(s, p, year, month, day, true, "T _", lenient, out);
    }
    if ((digits == 1 || digits == 2) && next == ':') {
        // 14:30:05,123
        size_t p = pos;
        int64_t ms = 0;
        // Strict mode wants a two-digit hour and seconds here, because a bare "9:05" is common in
        // message text.
        if (!ParseClock(s, p, lenient, ms, lenient)) return false;
        SkipZone(s, p);
        out = {};
        out.ms = ms;
        out.hasTime = true;
        out.end = p;
        return true;
    }
    if (digits == 2 && next == '/') {
        // 10/Oct/2000:13:55:36 -0700
        const int day = Number(s, pos, 2);
        const NameWord month = ReadNameWord(s, pos + 3, lenient);
        if (month.kind != WordKind::Month || At(s, month.end) != '/') return false;
        const int year = ExactDigits(s, month.end + 1, 4);
        if (year < 0) return false;
        return MakeDated(s, month.end + 5, year, month.index, day, true, lenient ? ": " : ":", lenient, out);
    }
    if (digits == 2 && next == '-') {
        // 10-29 14:30:05.123
        const int month = Number(s, pos, 2);
        const int day = ExactDigits(s, pos + 3, 2);
        if (day < 0) return false;
        // Two digits and "-" are read as month then day; the year 0 is ignored because hasYear is
        // false.
        return MakeDated(s, pos + 5, 0, month, day, false, " ", lenient, out);
    }
    if ((digits == 1 || digits == 2) && next == ' ') {
        // 29 Oct 2026 14:30:05
        const int day = Number(s, pos, digits);
        const NameWord month = ReadNameWord(s, pos + digits + 1, lenient);
        if (month.kind != WordKind::Month) return false;
        size_t p = month.end;
        bool hasYear = false;
        int year = 0;
        if (At(s, p) == ' ' && ExactDigits(s, p + 1, 4) >= 0) {
            year = Number(s, p + 1, 4);
            hasYear = true;
            p += 5;
        }
        // Without a year, "29 Oct 14:30:05" is accepted in lenient mode only.
        if (!hasYear && !lenient) return false;
        return MakeDated(s, p, year, month.index, day, hasYear, " ", lenient, out);
    }
    if (digits > 0) return false;

    const NameWord word = ReadNameWord(s, pos, lenient);
    if (word.kind == WordKind::Weekday) {
        // Thu, 29 Oct 2026 14:30:05 +0000; Thu Oct 29 14:30:05 2026
        size_t p = word.end;
        if (At(s, p) == ',') ++p;
        if (At(s, p) != ' ') return false;
        ++p;
        // The recursion is one level deep at most: a digit stands at p, and the digit branches
        // return before names are looked at. The weekday is not compared with the date.
        if (IsDigit(At(s, p))) return ParseStamp(s, p, lenient, out);
        const NameWord month = ReadNameWord(s, p, lenient);
        return month.kind == WordKind::Month && ParseMonthForm(s, month, lenient, out);
    }
    if (word.kind == WordKind::Month) return ParseMonthForm(s, word, lenient, out);
    return false;
}

bool FindStamp(std::string_view line, StampParse& out, size_t& start) {
    if (line.empty()) return false;
    char c = line[0];
    size_t p = 0;
    // Used for a bracket at the line's start and for one behind a syslog prefix.
    auto stepOverBracket = [&] {
        ++p;
        while (At(line, p) == ' ') ++p;
    };
    if (c == '[' || c == '(') {
        stepOverBracket();
    } else if (c == '<') {
        int priority = 0;
        p = SyslogPriority(line, priority);
        if (p == 0) return false;
        // For "<34>1 2026-10-29T14:30:05Z" the prefix ends at 4 and the stamp is tried at 6. In
        // "<34>Oct 11 22:14:15" no digit and space follow, so it is tried at 4.
        if (IsDigit(At(line, p)) && At(line, p + 1) == ' ') p += 2;  // "<34>1 ": the version
        c = At(line, p);
        if (c == '[' || c == '(') stepOverBracket();
    } else if (!IsAlnum(c) && c != '{') {
        return false;
    }
    if (IsUpper(At(line, p)) && At(line, p + 1) == ',' && At(line, p + 2) == ' ' && At(line, p + 3) == '[')
        p += 4;  // "I, [2026-10-29T14:30:05.123456 #1234]"
    if (ParseStamp(line, p, false, out)) {
        start = p;
        return true;
    }
    // Fields are searched only in lines that look like JSON or key=value, which spares ordinary
    // text the five key searches. The result is final: the access log form is not tried
    // afterwards.
    if (c == '{' || (IsLower(c) && line.find('=') != std::string_view::npos)) return FindStampField(line, out, start);
    if (c == '[' || c == '(') return false;
    return line.size() > 5 && FindAccessLogStamp(line, out, start);
}

LevelSpan FindLevel(std::string_view line, bool hasStamp, size_t stampStart, size_t stampEnd) {
    // The scan covers 200 bytes past the stamp, or the first 200 bytes without one, so a level
    // word deep in the message does not count.
    const size_t limit = std::min(line.size(), (hasStamp ? stampEnd : 0) + 200);
    // The line's start counts as after a colon, so "error: disk full" and "E/Tag: ..." are
    // recognised at the very beginning.
    bool afterColon = true, afterStamp = false;
    int numbersAfterStamp = 0, plainRun = 0, tokens = 0;
    size_t pos = 0;
    // What follows the stamp is judged afresh, with the counters of the words before it dropped.
    auto jumpOverStamp = [&] {
        pos = stampEnd;
        afterStamp = afterColon = true;
        numbersAfterStamp = plainRun = 0;
    };
    while (pos < limit) {
        if (tokens >= 12) return {};
        if (hasStamp && pos >= stampStart && pos < stampEnd) {
            jumpOverStamp();
            continue;
        }
        const char c = line[pos];
        if (c == ':') {
            afterColon = true;
            ++pos;
            continue;
        }
        if (IsFiller(c)) {
            ++pos;
            continue;
        }
        ++tokens;

        if (c == '[' || c == '(' || c == '<' || c == '{') {
            const char closer = Closer(c);
            size_t q = pos + 1;
            // The closer must come within 48 bytes and before another opener of the same kind.
            // Otherwise only the opener is skipped and its content is scanned as normal tokens.
            const size_t last = std::min(limit, pos + 48);
            while (q < last && line[q] != closer && line[q] != c) ++q;
            if (q >= last || line[q] != closer) {
                ++pos;
                continue;
            }
            // For "[2026-10-29 14:30:05] error" the scan resumes at the "]", a filler, with
            // afterStamp still set, so the lower case word counts. Skipping the bracket as a whole
            // would clear that flag.
            if (hasStamp && stampStart > pos && stampStart < q) {
                jumpOverStamp();
                continue;
            }
            if (const uint8_t level = BracketLevel(line.substr(pos + 1, q - pos - 1))) return {level, pos, q + 1};
            pos = q + 1;
            afterStamp = false;
            plainRun = 0;
            continue;
        }

        if (IsLetter(c)) {
            size_t wEnd = pos;
            while (wEnd < line.size() && IsLetter(line[wEnd])) ++wEnd;
            const std::string_view w = line.substr(pos, wEnd - pos);
            const char n = At(line, wEnd);
            if (w.size() == 1) {
                // "E/Tag: ...", and the letter after the numbers of "10-29 14:30:05.123 1200 1201 E Tag: ..."
                if (n == '/' && afterColon && IsWordByte(At(line, wEnd + 1)))
                    if (const uint8_t level = LetterLevel(c)) return {level, pos, wEnd + 1};
                // A number must stand between stamp and letter; otherwise "14:30:05 A file was
                // opened" would be an error line.
                if (afterStamp && numbersAfterStamp > 0 && IsBlank(n))
                    if (const uint8_t level = LetterLevel(c)) return {level, pos, wEnd};
            }
            // A digit or "_" right behind makes it part of an identifier, as in "error_count".
            if (const LevelWordRow* row = LevelWord(w); row && !IsDigit(n) && n != '_') {
                const bool capitals = std::all_of(w.begin(), w.end(), IsUpper);
                const bool afterColonWord = (n == ':' || n == '|') && afterColon;
                const bool afterStampWord = row->afterStamp && afterStamp && (n == '\0' || IsBlank(n) || n == ',');
                if (capitals || afterColonWord || afterStampWord) return {row->level, pos, wEnd};
            }
            if ((n == '"' || n == ':' || n == '=') && IsLevelKey(w))
                if (LevelSpan value = KeyValueLevel(line, wEnd); value.level) return value;

            const size_t te = TokenEnd(line, pos, limit);
            // The token goes on past the letters. For "app.WARNING:" the colon is dropped and the
            // capitals after the last dot are looked up, so the span covers "WARNING" alone.
            if (te > wEnd) {
                // "app.WARNING:"
                std::string_view rest = line.substr(pos, te - pos);
                if (rest.back() == ':') rest.remove_suffix(1);
                size_t run = rest.size();
                while (run > 0 && IsUpper(rest[run - 1])) --run;
                if (run > 0 && run < rest.size() && rest[run - 1] == '.')
                    if (const LevelWordRow* row = LevelWord(rest.substr(run)))
                        return {row->level, pos + run, pos + rest.size()};
                plainRun = 0;
            } else if (IsBlank(n)) {
                // Two plain words in a row end the scan: "Connection closed with ERROR" returns no
                // level at "closed".
                if (++plainRun >= 2) return {};  // the message text has begun
            } else {
                plainRun = 0;
            }
            // A token ending in a colon lets the next word qualify: in "main.cpp: error: ..." the
            // word "error" is taken.
            afterColon = line[te - 1] == ':';
            afterStamp = false;
            pos = te;
            continue;
        }

        const size_t te = TokenEnd(line, pos, limit);
        if (IsDigit(c)) {
            // Numbers leave afterStamp set, so a process id between the stamp and the level does
            // no harm.
            if (afterStamp) ++numbersAfterStamp;
            if (line[te - 1] == ':') afterColon = true;
            // Bytes from 0x80 up belong to non-ASCII text; each such token counts as a plain word.
            plainRun = 0;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            if (++plainRun >= 2) return {};
            afterColon = afterStamp = false;
        } else {
            afterColon = afterStamp = false;
            plainRun = 0;
        }
        pos = te;
    }
    return {};
}

void ParseLine(std::string_view line, LineFields& out) {
    out = {};
    line = Head(line);
    if (line.empty()) return;

    size_t start = 0;
    out.hasStamp = FindStamp(line, out.stamp, start);

    LevelSpan level;
    int priority = 0;
    // The largest valid priority is 23 * 8 + 7 = 191. The remainder by 8 is the severity: 34 % 8 =
    // 2 gives level 4. The level's span is then the whole prefix.
    if (const size_t prefix = SyslogPriority(line, priority); prefix > 0 && priority <= 191) {
        static constexpr uint8_t kSeverityLevel[8] = {4, 4, 4, 4, 3, 2, 2, 1};
        level = {kSeverityLevel[priority % 8], 0, prefix};
    } else {
        level = FindLevel(line, out.hasStamp, start, out.hasStamp ? out.stamp.end : 0);
    }

    // "ERROR [2026-10-29 14:30:05] ...", "WARN - 2026-10-29 14:30:05 ..."
    if (!out.hasStamp && level.level) {
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        // Only a level that opens the line may have its stamp behind it; a date later in the
        // message is not the entry's time.
        if (level.start == first) {
            size_t p = level.end;
            while (p < line.size() && (IsBlank(line[p]) || line[p] == '-' || line[p] == ':' || line[p] == '|')) ++p;
            if (At(line, p) == '[') ++p;
            if (ParseStamp(line, p, false, out.stamp)) {
                out.hasStamp = true;
                start = p;
            }
        }
    }

    // This catches what the scan gave up on. In msg="disk is almost full" level=warn it stops
    // after two plain words, but the key search still finds "warn", level 3.
    if (!level.level && (line.find('=') != std::string_view::npos || line.find('"') != std::string_view::npos)) {
        for (std::string_view key : {std::string_view("level"), std::string_view("lvl"), std::string_view("severity")}) {
            const bool found = ForEachKey(line, key, [&](size_t p, size_t) {
                level = KeyValueLevel(line, p);
                return level.level != 0;
            });
            if (found) break;
        }
        if (!level.level) level = {};
    }
    out.level = level.level;
    out.levelStart = level.start;
    out.levelEnd = level.end;

    if (out.hasStamp) {
        out.stampStart = start;
        out.stampEnd = out.stamp.end;
        // A stamp in square brackets is marked together with them: for "[2026-10-29 14:30:05]" the
        // span 1 to 20 becomes 0 to 21. It stays narrow if it would then overlap the level's span.
        // stamp.end itself is not widened.
        if (start > 0 && line[start - 1] == '[' && At(line, out.stamp.end) == ']') {
            const size_t wideStart = start - 1, wideEnd = out.stamp.end + 1;
            const bool overlaps = level.level && level.start < wideEnd && wideStart < level.end;
            if (!overlaps) {
                out.stampStart = wideStart;
                out.stampEnd = wideEnd;
            }
        }
    } else {
        out.stamp = {};
    }
}

// An empty line counts as a continuation too, so a blank line inside a stack trace does not break
// the entry.
bool StartsContinuation(std::string_view line) {
    const std::string_view head = Head(line);
    return head.empty() || IsBlank(head[0]) || StartsWith(head, 0, "at ") || StartsWith(head, 0, "Caused by") ||
           StartsWith(head, 0, "...") || StartsWith(head, 0, "Traceback (");
}

// Takes the same decisions as the loop in LogLexer::Lex, so a change to one has to be made in the
// other. Before the first stamp, an unmarked line gets level 0; after it, such a line inherits.
// scratch holds the parsed fields, or is empty for a line that starts as a continuation.
LineLevel LevelOf(std::string_view line, LineLevel previous, LineFields& scratch) {
    const std::string_view head = Head(line);
    if (StartsContinuation(head)) {
        scratch = {};
        return {previous.level, previous.stamped, true};
    }
    ParseLine(head, scratch);
    if (scratch.hasStamp || scratch.level || !previous.stamped)
        return {scratch.level, previous.stamped || scratch.hasStamp, false};
    return {previous.level, true, true};
}

LevelSigns SignsOfLevel(uint8_t level) {
    LevelSigns signs;
    for (const LevelWordRow& row : kLevelWords)
        if (row.level >= level) signs.words.emplace_back(row.word);
    // The keys are added for each level asked for, since a numeric value like "level":50 contains
    // no level word.
    for (std::string_view key : kLevelKeys) signs.words.emplace_back(key);
    // For level 3 the letters are A, E, F and W. The second test matters for level 0, where it
    // keeps out letters without a level.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (LetterLevel(c) >= level && LetterLevel(c) > 0) signs.letters += c;
    return signs;
}

std::optional<Stamp> StampOf(std::string_view line) {
    LineFields fields;
    ParseLine(line, fields);
    if (!fields.hasStamp) return std::nullopt;
    return Stamp{fields.stamp.ms, fields.stamp.hasDate};
}

// ---- Comparing and printing ----

int StampKind(const Stamp& stamp) {
    // 0 is a time alone, 1 a date without a year, 2 a full date. The year after the marker also
    // counts as unwritten, because RollForward moves such stamps there.
    if (!stamp.hasDate) return 0;
    const int64_t year = CivilFromDays(DayOf(stamp.ms)).year;
    return year == kYearUnwritten || year == kYearUnwritten + 1 ? 1 : 2;
}

// Puts a stamp at or after the reference where the written form leaves room for it. Different
// kinds cannot be compared and give nothing; a full date is returned unchanged even if it is
// earlier.
std::optional<Stamp> RollForward(const Stamp& stamp, const Stamp& reference) {
    const int kind = StampKind(stamp);
    if (kind != StampKind(reference)) return std::nullopt;
    if (stamp.ms >= reference.ms || kind == 2) return stamp;
    // 00:00:05 after 23:59:58 becomes 86405000 ms, which is past a day's length on purpose so that
    // it sorts later.
    if (kind == 0) return Stamp{stamp.ms + kMsPerDay, false};
    const int64_t day = DayOf(stamp.ms);
    const int64_t time = stamp.ms - day * kMsPerDay;
    const CivilDate date = CivilFromDays(day);
    // The year is raised rather than a fixed number of days added, so month and day stay as
    // written: Jan 1 after Dec 31 remains Jan 1.
    return Stamp{DaysFromCivil(date.year + 1, date.month, date.day) * kMsPerDay + time, true};
}

std::wstring FormatStamp(const Stamp& stamp) {
    const int64_t day = DayOf(stamp.ms);
    // Taking off the whole days lets a time rolled past midnight print as a normal clock: 86405000
    // ms gives "00:00:05".
    const int64_t time = stamp.ms - day * kMsPerDay;
    const int hours = static_cast<int>(time / 3600000), minutes = static_cast<int>(time / 60000 % 60),
              seconds = static_cast<int>(time / 1000 % 60), millis = static_cast<int>(time % 1000);
    std::wstring text = Sprintf(L"%02d:%02d:%02d", hours, minutes, seconds);
    if (millis != 0) text += Sprintf(L".%03d", millis);
    if (!stamp.hasDate) return text;
    const CivilDate date = CivilFromDays(day);
    // The marker year is not shown; the date prints as "Oct 29 " with the month's name instead.
    if (date.year == kYearUnwritten || date.year == kYearUnwritten + 1)
        return Sprintf(L"%s %d ", kMonthAbbrevs[date.month - 1], date.day) + text;
    return Sprintf(L"%04d-%02d-%02d ", static_cast<int>(date.year), date.month, date.day) + text;
}

}  // namespace logs
