/*
 * Turns table text into doubles and millisecond times, and refuses text that does not fit to its
 * end. ParseNumber peels off sign, currency and percent, decides which separator is the decimal
 * one, then rebuilds the digits as plain text for std::from_chars. ParseDate picks a date shape
 * from the first digits and the character after them, moves a DateCursor through it and hands a
 * following time to ParseTime. Where a number is ambiguous, DecimalSign settles it; the day order
 * comes in as an argument. The two locale answers and their overrides are the state that calls
 * share.
 */
#include "languages/CsvValues.h"

#include <windows.h>

#include <atomic>
#include <charconv>
#include <string>

#include "languages/LogLines.h"

namespace csv {
namespace {

// 0 here and -1 below mean that nothing is forced. They are atomic because readers may run on
// several threads.
std::atomic<char> decimalOverride{0};
std::atomic<int> dayFirstOverride{-1};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view TrimBlanks(std::string_view t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

// Whether the text begins with the lower-case word, ignoring ASCII letter case.
bool StartsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(text[i]) != word[i]) return false;
    return true;
}

// The length of the run of ASCII letters at the position.
size_t LetterRun(std::string_view text, size_t pos) {
    size_t end = pos;
    while (end < text.size() && IsLetter(text[end])) ++end;
    return end - pos;
}

// When the locale call fails it returns 0 and the answer is '.', as it is for a separator other
// than a comma.
char ReadDecimalSign() {
    wchar_t sign[9] = {};  // the separator has at most 8 characters
    return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sign, 9) > 0 && sign[0] == L',' ? ',' : '.';
}

bool ReadShortDateDayFirst() {
    wchar_t format[81] = {};
    int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, format, 81);
    if (n <= 0) return false;
    // The returned length counts the terminating null, hence n - 1.
    std::wstring_view f(format, static_cast<size_t>(n - 1));
    size_t day = f.find(L'd');
    if (day == f.npos) return false;
    size_t month = f.find(L'M');
    // "dd.MM.yyyy" has its day at 0 and its month at 3, so the day is first; "M/d/yyyy" has them
    // at 2 and 0, so it is not.
    return month == f.npos || day < month;
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie in 1 to 12, since it indexes the table unchecked.
int MonthLength(int64_t year, int month) {
    return month == 2 && IsLeapYear(year) ? 29 : DaysInMonth[month - 1];
}

// A year of two or four digits; two digits below 70 are 20xx, from 70 on 19xx.
bool ReadYear(DateCursor& c, int& year) {
    size_t start = c.pos;
    int value = c.Digits(2, 4);
    if (value < 0) return false;
    size_t length = c.pos - start;
    // Digits(2, 4) also lets three digits through, so they are refused here.
    if (length == 3) return false;
    // 24 becomes 2024, 69 becomes 2069 and 70 becomes 1970; four digits stand as written.
    year = length == 2 ? (value < 70 ? 2000 + value : 1900 + value) : value;
    return true;
}

bool IsDateSeparator(char c) { return c == '-' || c == '.' || c == '/'; }

// The no-break space U+00A0 and the narrow no-break space U+202F, the group separators of more
// than one byte: their length at the position, or 0.
size_t WideGroupSeparator(std::string_view t, size_t i) {
    if (t.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (t.compare(i, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
}

// Checks the digit grouping of an integer part and appends its digits. Every non-digit unit is a
// group separator; with separators, the first group has one to three digits and every later one three.
template <typename Out>
bool TakeGroupedDigits(std::string_view part, Out& out) {
    // group counts the digits since the last separator. "12 345" passes with groups of 2 and 3;
    // "1234 567" fails at the space because the first group has 4, and two separators in a row
    // fail because the group between them has 0. An empty part passes, which lets ".5" through.
    int group = 0;
    bool separated = false;
    for (size_t i = 0; i < part.size();) {
        if (IsDigit(part[i])) {
            out.push_back(part[i++]);
            ++group;
            continue;
        }
        size_t wide = WideGroupSeparator(part, i);
        if (separated ? group != 3 : (group < 1 || group > 3)) return false;
        separated = true;
        group = 0;
        // A wide separator is stepped over whole, so its later bytes are not taken for further
        // separators.
        i += wide ? wide : 1;
    }
    return !separated || group == 3;
}

// The normalised number, on the stack; only a number of more than 512 characters goes to the heap.
class NumberText {
public:
    void push_back(char c) {
        if (size_ < sizeof(small_)) small_[size_] = c;
        else {
            // The 513th character moves the full buffer to the heap; from then on large_ holds the
            // complete text and small_ is no longer read.
            if (size_ == sizeof(small_)) large_.assign(small_, sizeof(small_));
            large_.push_back(c);
        }
        ++size_;
    }
    // The text has no terminating null, so it must be read together with size(). A later push_back
    // may move it.
    const char* data() const { return size_ <= sizeof(small_) ? small_ : large_.data(); }
    size_t size() const { return size_; }

private:
    char small_[512];
    size_t size_ = 0;
    std::string large_;
};

}  // namespace

char DecimalSign() {
    // The override is looked at on each call, before the cached answer, so it still works after
    // the locale has been read.
    if (char sign = decimalOverride.load(std::memory_order_relaxed)) return sign;
    static const char sign = ReadDecimalSign();
    return sign;
}

bool ShortDateDayFirst() {
    int forced = dayFirstOverride.load(std::memory_order_relaxed);
    if (forced >= 0) return forced != 0;
    static const bool dayFirst = ReadShortDateDayFirst();
    return dayFirst;
}

void OverrideLocaleForTests(char decimalSign, int shortDateDayFirst) {
    decimalOverride.store(decimalSign);
    dayFirstOverride.store(shortDateDayFirst);
}

bool StripCurrency(std::string_view& text, bool atStart) {
    for (std::string_view sign : CurrencySigns) {
        if (atStart ? text.starts_with(sign) : text.ends_with(sign)) {
            text = atStart ? text.substr(sign.size()) : text.substr(0, text.size() - sign.size());
            text = TrimBlanks(text);
            return true;
        }
    }
    return false;
}

std::optional<double> ParseNumber(std::string_view t) {
    t = TrimBlanks(t);
    bool negative = false;
    // A sign may stand before or after the currency sign, but not on both sides: "-$5" and "$-5"
    // are read, while "-$-5" keeps its second minus, which the scan of the mantissa refuses.
    bool signSeen = false;
    auto takeSign = [&] {
        if (t.empty() || (t[0] != '-' && t[0] != '+')) return;
        negative = t[0] == '-';
        signSeen = true;
        t.remove_prefix(1);
    };
    takeSign();
    if (StripCurrency(t, true) && !signSeen) takeSign();
    // After a percent sign no trailing currency sign is removed, so "5 $%" is refused.
    if (t.ends_with('%')) {
        t.remove_suffix(1);
        t = TrimBlanks(t);
    } else {
        StripCurrency(t, false);
    }

    std::string_view mantissa = t;
    std::string_view exponent;
    bool hasExponent = false;
    if (size_t e = t.find_first_of("eE"); e != t.npos) {
        mantissa = t.substr(0, e);
        exponent = t.substr(e + 1);
        hasExponent = true;
        // An 'e' with nothing after it is no exponent.
        if (exponent.empty()) return std::nullopt;
    }

    // One pass counts the digits and separators and refuses foreign characters. TakeGroupedDigits
    // relies on this: it takes whatever is not a digit for a group separator.
    int digits = 0, commas = 0, dots = 0;
    size_t lastComma = mantissa.npos, lastDot = mantissa.npos;
    for (size_t i = 0; i < mantissa.size();) {
        char c = mantissa[i];
        if (IsDigit(c)) ++digits;
        else if (c == ',') ++commas, lastComma = i;
        else if (c == '.') ++dots, lastDot = i;
        else if (size_t wide = WideGroupSeparator(mantissa, i)) {
            i += wide;
            continue;
        } else if (c != ' ' && c != '\'') return std::nullopt;
        ++i;
    }
    if (digits == 0) return std::nullopt;

    // Digits right after a lone separator, up to the next non-digit.
    auto digitsAfter = [&](size_t at) {
        size_t n = 0;
        while (at + 1 + n < mantissa.size() && IsDigit(mantissa[at + 1 + n])) ++n;
        return n;
    };
    size_t decimal = mantissa.npos;
    // A lone comma is the decimal sign unless exactly three digits follow it and the locale uses a
    // point: "1,23" is 1.23 everywhere, "1,234" is 1234 with a decimal point and 1.234 with a
    // decimal comma. The lone dot below mirrors this.
    if (dots == 0 && commas == 1) {
        if (!(digitsAfter(lastComma) == 3 && DecimalSign() == '.')) decimal = lastComma;
    } else if (dots > 0 && commas > 0) {
        // With both kinds present the later one is the decimal sign and may occur once: "1.234,56"
        // is 1234.56, while "1.234,5,6" is refused. Several of one kind alone, as in "1,234,567",
        // leave decimal at npos, so they count as grouping.
        bool commaLast = lastComma > lastDot;
        if ((commaLast ? commas : dots) != 1) return std::nullopt;
        decimal = commaLast ? lastComma : lastDot;
    } else if (dots == 1 && commas == 0) {
        if (!(digitsAfter(lastDot) == 3 && DecimalSign() == ',')) decimal = lastDot;
    }

    NumberText normal;
    normal.push_back('0');  // so that a number without integer digits still starts with one
    // When no decimal sign was found, decimal is npos and substr takes the whole mantissa.
    if (!TakeGroupedDigits(mantissa.substr(0, decimal), normal)) return std::nullopt;
    if (decimal != mantissa.npos) {
        normal.push_back('.');
        for (char c : mantissa.substr(decimal + 1)) {
            // Grouping is not accepted after the decimal sign.
            if (!IsDigit(c)) return std::nullopt;
            normal.push_back(c);
        }
    }
    if (hasExponent) {
        normal.push_back('e');
        size_t i = 0;
        if (exponent[0] == '+' || exponent[0] == '-') normal.push_back(exponent[i++]);
        if (i == exponent.size()) return std::nullopt;
        for (; i < exponent.size(); ++i) {
            if (!IsDigit(exponent[i])) return std::nullopt;
            normal.push_back(exponent[i]);
        }
    }

    double value = 0;
    const char* end = normal.data() + normal.size();
    // from_chars ignores the locale, which is why the text was brought to a plain form first:
    // "1.234,5e2" arrives as "01234.5e2" and gives 123450. Out-of-range values come back as an
    // error and the result is empty.
    auto [ptr, error] = std::from_chars(normal.data(), end, value, std::chars_format::general);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return negative ? -value : value;
}

void DateCursor::SkipBlanks() {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

int DateCursor::Digits(int minDigits, int maxDigits) {
    // Works on a copy of the position, so a failure leaves the cursor in place and the caller can
    // try another reading there.
    size_t p = pos;
    int value = 0, count = 0;
    while (count < maxDigits && p < text.size() && IsDigit(text[p])) {
        value = value * 10 + (text[p++] - '0');
        ++count;
    }
    // Stopping at maxDigits is not enough: "123" read with a maximum of 2 would otherwise pass as
    // 12.
    if (count < minDigits || (p < text.size() && IsDigit(text[p]))) return -1;
    pos = p;
    return value;
}

int DateCursor::MonthName() {
    size_t length = LetterRun(text, pos);
    if (length < 3) return -1;
    std::string_view word = text.substr(pos, length);
    for (int i = 0; i < 12; ++i) {
        // The whole run of letters has to be a beginning of the name: "sept" matches, "septem1"
        // stops at the digit, and "marcha" fails on the size test, without which the clipped name
        // "march" would match it.
        if (MonthNames[i].size() >= length && StartsWithNoCase(word, MonthNames[i].substr(0, length))) {
            pos += length;
            return i;
        }
    }
    return -1;
}

bool DateCursor::ParseTime(int64_t& ms) {
    int hours = Digits(1, 2);
    if (hours < 0 || Peek() != ':') return false;
    ++pos;
    int minutes = Digits(2, 2);
    if (minutes < 0 || minutes > 59) return false;
    int seconds = 0, millis = 0;
    if (Peek() == ':') {
        ++pos;
        seconds = Digits(2, 2);
        // Second 60 admits a leap second; 23:59:60 comes out as the first millisecond count of the
        // next day.
        if (seconds < 0 || seconds > 60) return false;
        // A dot or comma starts a fraction when a digit follows; otherwise it stays unread for the
        // caller.
        if ((Peek() == '.' || Peek() == ',') && pos + 1 < text.size() && IsDigit(text[pos + 1])) {
            ++pos;
            int count = 0;
            for (; IsDigit(Peek()); ++pos, ++count)
                if (count < 3) millis = millis * 10 + (Peek() - '0');
            if (count == 1) millis *= 100;
            else if (count == 2) millis *= 10;
        }
    }

    // The end of the time proper. Blanks after it are given back when neither a marker nor a zone
    // follows.
    size_t afterTime = pos;
    SkipBlanks();
    int marker = 0;  // 1 morning, 2 afternoon
    static constexpr std::pair<std::string_view, int> kMarkers[] = {{"am", 1}, {"a.m.", 1}, {"pm", 2}, {"p.m.", 2}};
    for (const auto& [word, kind] : kMarkers) {
        if (StartsWithNoCase(text.substr(pos), word)) {
            marker = kind;
            pos += word.size();
            break;
        }
    }
    if (marker) {
        if (hours < 1 || hours > 12) return false;
        // 12 am becomes 0, 12 pm stays 12 and 3 pm becomes 15.
        hours = hours % 12 + (marker == 2 ? 12 : 0);
        afterTime = pos;
    } else {
        pos = afterTime;
    }
    // Checked after the marker, because Digits(1, 2) lets hours up to 99 through.
    if (hours > 23) return false;
    ms = ((static_cast<int64_t>(hours) * 60 + minutes) * 60 + seconds) * 1000 + millis;

    SkipBlanks();
    bool zoneWord = false;
    if (Peek() == 'Z') {
        ++pos;
        zoneWord = true;
    } else if (StartsWithNoCase(text.substr(pos), "utc") || StartsWithNoCase(text.substr(pos), "gmt")) {
        pos += 3;
        zoneWord = true;
    }
    if (Peek() == '+' || Peek() == '-') {
        int sign = Peek() == '-' ? -1 : 1;
        ++pos;
        // Exactly two digits, also when the minutes follow without a colon (+0530).
        if (pos + 1 >= text.size() || !IsDigit(text[pos]) || !IsDigit(text[pos + 1])) return false;
        int offsetHours = (text[pos] - '0') * 10 + (text[pos + 1] - '0');
        pos += 2;
        if (Peek() == ':') ++pos;
        int offsetMinutes = 0;
        if (IsDigit(Peek()) && (offsetMinutes = Digits(2, 2)) < 0) return false;
        // Local time minus offset is universal time. 01:00+02:00 gives minus one hour, which
        // ParseDate adds to the day's start and so lands on the day before.
        ms -= sign * (offsetHours * 60 + offsetMinutes) * int64_t{60'000};
        return true;
    }
    if (!zoneWord) pos = afterTime;
    return true;
}

std::optional<int64_t> ParseDate(std::string_view t, bool dayFirst) {
    t = TrimBlanks(t);
    if (t.empty()) return std::nullopt;
    DateCursor c{t, 0};

    // A weekday name is passed over; it is not compared with the date.
    if (size_t length = LetterRun(t, 0); length >= 3) {
        for (std::string_view name : WeekdayNames) {
            // "Mon, 4 March 2024" passes its weekday here. A word that is no weekday leaves the
            // cursor at 0, where the month name is tried.
            if (name.size() >= length && StartsWithNoCase(t.substr(0, length), name.substr(0, length))) {
                c.pos = length;
                if (c.Peek() == ',') ++c.pos;
                c.SkipBlanks();
                break;
            }
        }
    }

    int year = 0, month = 0, day = 0;
    if (IsDigit(c.Peek())) {
        // Looks ahead without moving the cursor: the number of digits and the character after them
        // choose the branch.
        size_t start = c.pos, p = c.pos;
        int x = 0;
        while (p < t.size() && p - start < 4 && IsDigit(t[p])) x = x * 10 + (t[p++] - '0');
        if (p < t.size() && IsDigit(t[p])) return std::nullopt;
        const size_t length = p - start;
        const char separator = p < t.size() ? t[p] : '\0';
        if (length == 4) {  // year first
            if (!IsDateSeparator(separator)) return std::nullopt;
            c.pos = p + 1;
            // Both separators must be the same, so "2024-03/04" is refused.
            if ((month = c.Digits(1, 2)) < 0 || c.Peek() != separator) return std::nullopt;
            ++c.pos;
            if ((day = c.Digits(1, 2)) < 0) return std::nullopt;
            year = x;
        } else if (length == 3) {
            return std::nullopt;
        } else if (separator == ':') {  // a time alone
            c.pos = start;
            int64_t ms = 0;
            if (!c.ParseTime(ms)) return std::nullopt;
            c.SkipBlanks();
            if (!c.AtEnd()) return std::nullopt;
            return ms;
        } else if (IsDateSeparator(separator)) {
            c.pos = p + 1;
            // A failed MonthName does not move the cursor, so the digits can be tried at the same
            // place. With a name, as in "3-Mar-2024", dayFirst has no say.
            if (int m = c.MonthName(); m >= 0) {
                month = m + 1;
                day = x;
            } else {
                int y = c.Digits(1, 2);
                if (y < 0) return std::nullopt;
                // The other order is not tried when this one fails: "13/04/2024" read month first
                // gives month 13 and is refused below.
                day = dayFirst ? x : y;
                month = dayFirst ? y : x;
            }
            if (c.Peek() != separator) return std::nullopt;
            ++c.pos;
            if (!ReadYear(c, year)) return std::nullopt;
        } else if (separator == ' ') {
            c.pos = p;
            c.SkipBlanks();
            int m = c.MonthName();
            if (m < 0) return std::nullopt;
            month = m + 1;
            day = x;
            if (c.Peek() == '.') ++c.pos;
            if (c.Peek() == ',') ++c.pos;
            c.SkipBlanks();
            if (!ReadYear(c, year)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    } else {
        int m = c.MonthName();
        if (m < 0) return std::nullopt;
        month = m + 1;
        if (c.Peek() == '.') ++c.pos;
        c.SkipBlanks();
        if ((day = c.Digits(1, 2)) < 0) return std::nullopt;
        if (c.Peek() == ',') ++c.pos;
        c.SkipBlanks();
        if (!ReadYear(c, year)) return std::nullopt;
    }

    // The month test stands first so that MonthLength gets a valid index. 29 February 2023 fails
    // here, since that month has 28 days.
    if (month < 1 || month > 12 || day < 1 || day > MonthLength(year, month)) return std::nullopt;

    int64_t ms = 0;
    if (!c.AtEnd()) {
        // One separator must stand between date and time; with nothing after it the result is
        // midnight.
        char b = c.Peek();
        if (b != ' ' && b != ',' && b != 'T' && b != 't') return std::nullopt;
        ++c.pos;
        c.SkipBlanks();
        if (!c.AtEnd()) {
            if (!c.ParseTime(ms)) return std::nullopt;
            c.SkipBlanks();
            if (!c.AtEnd()) return std::nullopt;
        }
    }
    return logs::DaysFromCivil(year, month, day) * logs::kMsPerDay + ms;
}

int DayOrderHint(std::string_view t) {
    DateCursor c{TrimBlanks(t), 0};
    int x = c.Digits(1, 2);
    char separator = c.Peek();
    if (x < 0 || !IsDateSeparator(separator)) return 0;
    ++c.pos;
    int y = c.Digits(1, 2);
    if (y < 0 || c.Peek() != separator) return 0;
    ++c.pos;
    size_t start = c.pos;
    // What follows the year is not looked at, so a date with a time still gives a hint.
    if (c.Digits(2, 4) < 0 || c.pos - start == 3) return 0;
    // "13/04/2024" gives 1, "04/13/2024" gives 2, and "03/04/2024" gives 0 because both orders
    // fit.
    if (x > 12) return y <= 12 ? 1 : 0;
    return y > 12 ? 2 : 0;
}

}  // namespace csv
