// Numbers and dates as people write them in tables: the readers behind CSV header detection and
// sorting by column. They take UTF-8 views and return optional values.
//
// Every reader here is pure: no allocation (but for a number of more than 512 characters), no locale
// call, no shared state beyond the two locale answers below, which are read once per process under
// thread-safe initialisation. So the line filter's worker threads may call them on every line.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace csv {

// English month and weekday names, lower case; compared ignoring ASCII letter case.
inline constexpr std::string_view MonthNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                                    "july",    "august",   "september", "october", "november", "december"};
inline constexpr std::string_view WeekdayNames[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                                     "friday", "saturday", "sunday"};
// February has 29 days in leap years of the Gregorian calendar.
inline constexpr int DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The currency signs StripCurrency knows, tried in this order.
inline constexpr std::string_view CurrencySigns[4] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};

// ',' when the user's decimal separator starts with a comma, else '.'.
char DecimalSign();
// Whether the user's short date format puts the day before the month (it holds a 'd', and its first
// 'd' comes before its first 'M' or it has no 'M').
bool ShortDateDayFirst();
// Test seam: what the two answer instead of the user's locale. A decimal sign of 0 and a day order of
// -1 give the locale's answers back.
void OverrideLocaleForTests(char decimalSign, int shortDateDayFirst);

// A number: optional sign, currency sign before or after, a trailing '%' (kept as is, not divided),
// digit groups of three split by spaces, apostrophes, commas, dots, U+00A0 or U+202F, a decimal comma
// or point (decided by the digits, and by DecimalSign when a lone separator has three digits after
// it) and an exponent. Empty when the text is not such a number or is out of range for a double.
std::optional<double> ParseNumber(std::string_view text);

// Removes the first of CurrencySigns found at the start (atStart) or at the end of the text, then the
// blanks at both ends of what is left. False, and the text unchanged, when no sign is there.
bool StripCurrency(std::string_view& text, bool atStart);

// A date, a date and time, or a time alone, as milliseconds: since 1970-01-01 00:00 (proleptic
// Gregorian calendar, in universal time when a zone is written), or since midnight for a time alone.
// dayFirst decides how two numbers before the year are read (03/04/2024: 3 April when set).
std::optional<int64_t> ParseDate(std::string_view text, bool dayFirst);

// 1 when a date written nn/nn/yyyy can only be read day first, 2 when only month first, else 0.
int DayOrderHint(std::string_view text);

// The date reader's position in its text. Each step either reads and moves on, or fails and leaves
// the position where it was (ParseTime may move it on failure; its caller gives up then).
struct DateCursor {
    std::string_view text;
    size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // The byte at the position, or 0 at the end.
    char Peek() const { return pos < text.size() ? text[pos] : '\0'; }
    void SkipBlanks();
    // Reads minDigits to maxDigits digits; -1 when fewer were there or another digit follows.
    int Digits(int minDigits, int maxDigits);
    // A time of day with optional seconds, fraction, AM/PM and zone; ms receives the milliseconds
    // since midnight, in universal time when a zone offset was written.
    bool ParseTime(int64_t& ms);
    // An English month name or an abbreviation of at least three letters: 0 to 11, else -1.
    int MonthName();
};

}  // namespace csv
