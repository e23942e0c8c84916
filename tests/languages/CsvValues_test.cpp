// Numbers and dates as CSV cells write them, with the user's decimal sign put in place by the test;
// dates also against Python's datetime over generated dates, times, fractions and zone offsets.
#include "languages/CsvValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "languages/CsvTestSupport.h"

namespace {

// ParseDate answers in milliseconds from 1970-01-01 00:00 UTC, so the expected values are sums of
// these units. 10:30 in the morning is 10 * 3,600,000 + 30 * 60,000 = 37,800,000, and a moment
// before 1970 is negative.
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kMinute = 60'000;

// Every test leaves the user's locale in place again.
class CsvValuesTest : public ::testing::Test {
protected:
    // The replaced locale answers stay in force until they are reset, beyond the test that set
    // them. 0 and -1 withdraw both, and gtest calls TearDown even after a failed ASSERT has left
    // the test body early.
    void TearDown() override { csv::OverrideLocaleForTests(0, -1); }
};

// The table fixes how separators are told apart. "1,234" has two readings, 1234 with '.' as the
// user's sign and 1.234 with ',', while "1,23" can only be 1.23 because a group needs three
// digits. With both kinds present the last one decides, so "1.234,56" is 1234.56 whatever the
// locale.
TEST_F(CsvValuesTest, NumbersInEitherLocale) {
    const std::optional<double> none;
    struct Case {
        const char* text;
        char sign;  // the user's decimal sign; 0: the same answer for both
        std::optional<double> want;
    } cases[] = {
        // a lone separator with three digits after it follows the locale
        {"1,234", '.', 1234},
        {"1,234", ',', 1.234},
        {"1.234", ',', 1234},
        {"1.234", '.', 1.234},
        {"1,23", 0, 1.23},
        {"1.5", 0, 1.5},
        {"5.", 0, 5},
        {",5", 0, 0.5},
        // both kinds: the last one is the decimal separator and occurs once
        {"1.234,56", 0, 1234.56},
        {"1,234.56", 0, 1234.56},
        {"12.345.678,9", 0, 12345678.9},
        {"1,234.5.6", 0, none},
        {"1.234,5,6", 0, none},
        {"1.2,3", 0, none},
        // groups of three only
        {"1,234,567", 0, 1234567},
        {"1.234.567", 0, 1234567},
        {"1,2,3", 0, none},
        {"1,23,456", 0, none},
        {"1234,567,890", 0, none},
        {",123,456", 0, none},
        {"12 345,6", 0, 12345.6},
        {"12'345.6", 0, 12345.6},
        {"12\xC2\xA0" "345,6", 0, 12345.6},
        {"12\xE2\x80\xAF" "345.6", 0, 12345.6},
        {"1'234'567", 0, 1234567},
        {"1 234", 0, 1234},
        {"1 23", 0, none},
        {"1  234", 0, none},
        // signs, currencies, percent
        {"\xE2\x88\x92" "5", 0, none},
        {"(5)", 0, none},
        {"5%", 0, 5},
        {"5 %", 0, 5},
        {"\xE2\x82\xAC 12,50", 0, 12.5},
        {"12.50 $", 0, 12.5},
        {"\xC2\xA3" "1,000", '.', 1000},
        {"\xC2\xA5" "5", 0, 5},
        {"-$5", 0, -5},
        {"$-5", 0, -5},
        {"-$-5", 0, none},
        {"$$5", 0, none},
        {"  +7  ", 0, 7},
        {"- 5", 0, none},
        // exponents
        {"1e3", 0, 1000},
        {"1E+3", 0, 1000},
        {"1,5e-3", 0, 0.0015},
        {"1e", 0, none},
        {"e5", 0, none},
        {"1e+", 0, none},
        {"1e3.5", 0, none},
        {"1e400", 0, none},
        // nothing to read
        {"", 0, none},
        {"-", 0, none},
        {"%", 0, none},
        {"abc", 0, none},
        {"1/2", 0, none},
    };
    for (const auto& c : cases) {
        for (char sign : {'.', ','}) {
            // A row without a sign runs under both locales and must give the same answer twice; a
            // row with one runs only under that locale.
            if (c.sign && c.sign != sign) continue;
            csv::OverrideLocaleForTests(sign, -1);
            auto got = csv::ParseNumber(c.text);
            // Stops the test when only one side holds a value, so that *got below is never read
            // from an empty optional.
            ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text << " with " << sign;
            if (c.want) {
                // Allows a difference of a few units in the last place, as a value such as 0.0015
                // has no exact double.
                EXPECT_DOUBLE_EQ(*got, *c.want) << c.text << " with " << sign;
            }
        }
    }
}

// These comparisons are exact, unlike those of the table above: the result must be the very double
// that the compiler makes of the literal.
TEST_F(CsvValuesTest, LongNumbersAreReadWhole) {
    EXPECT_EQ(csv::ParseNumber("1" + std::string(150, '0')), 1e150);
    // The 1 is the 121st digit after the point, hence 1e-121. A reader that dropped the tail of a
    // long text would answer 0 here.
    EXPECT_EQ(csv::ParseNumber("0." + std::string(120, '0') + "1"), 1e-121);
    // Longer than the reader's own buffer.
    EXPECT_EQ(csv::ParseNumber("1" + std::string(300, '0') + "." + std::string(300, '0')), 1e300);
    EXPECT_EQ(csv::ParseNumber(std::string(400, '9')), std::nullopt);  // beyond a double
}

// StripCurrency shortens the view it is given and says whether it did. One call takes one symbol
// from the chosen end, with the spaces between it and the number: of two yen signs one is left,
// and "5$" asked at the start stays as it is.
TEST_F(CsvValuesTest, StripCurrency) {
    struct Case {
        const char* text;
        bool atStart;
        bool removed;
        const char* rest;
    } cases[] = {
        {"$5", true, true, "5"},
        {"\xE2\x82\xAC  12,50", true, true, "12,50"},
        {"12.50 \xC2\xA3", false, true, "12.50"},
        {"5$", true, false, "5$"},
        {"$5", false, false, "$5"},
        {"$", true, true, ""},
        {"\xC2\xA5\xC2\xA5", false, true, "\xC2\xA5"},
    };
    for (const auto& c : cases) {
        // A new view for each row, because the call moves the view's own bounds; the characters in
        // the table are not touched.
        std::string_view text = c.text;
        EXPECT_EQ(csv::StripCurrency(text, c.atStart), c.removed) << c.text;
        // Checked for refused rows too: where nothing is removed the view must be unchanged.
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST_F(CsvValuesTest, DatesAndTimes) {
    // Reads the plain ISO dates that many expected values in the table are built from. The three
    // ASSERTs after it check it against fixed numbers first, since an error here would move both
    // sides of a comparison alike and go unseen.
    auto date = [](const char* iso) { return csv::ParseDate(iso, false); };
    ASSERT_EQ(date("1970-01-01"), 0);
    // From 1970 to 2024 there are 54 years of 365 days and 13 leap days, 19,723 days; January 5 is
    // four days later, 19,727.
    ASSERT_EQ(date("2024-01-05"), 19727 * kDay);
    ASSERT_EQ(date("1969-12-31"), -kDay);
    const std::optional<int64_t> none;
    const int64_t jan5 = 19727 * kDay;
    // dayFirst matters only where two numbers stand before the year: "03/04/2024" is April 3 with
    // it and March 4 without. It is no mere preference, as "13/04/2024" without it is refused and
    // not turned round. Two-digit years up to 69 fall in the 2000s and from 70 in the 1900s, as
    // the rows at that border show.
    struct Case {
        const char* text;
        bool dayFirst;
        // The moment in UTC: a zone offset is subtracted, so 12:30 at +02:00 is 10:30. A time
        // alone counts from 1970-01-01, which makes "00:30 +01:00" minus 30 minutes. Digits of a
        // fraction beyond the milliseconds are cut, not rounded: .1239 gives 123.
        std::optional<int64_t> want;
    } cases[] = {
        {"2024-02-29", false, date("2024-03-01").value() - kDay},
        {"2023-02-29", false, none},
        {"2100-02-29", false, none},
        {"2000-02-29", false, date("2000-03-01").value() - kDay},
        {"2024-04-31", false, none},
        {"2024-13-01", false, none},
        {"2024-00-10", false, none},
        {"2024/1/5", false, jan5},
        {"2024.01.05", false, jan5},
        {"2024-01/05", false, none},
        {"2024-123-05", false, none},
        {"  2024-01-05  ", false, jan5},
        {"2024-01-05,", false, jan5},
        // two numbers before the year
        {"03/04/2024", true, date("2024-04-03")},
        {"03/04/2024", false, date("2024-03-04")},
        {"13/04/2024", false, none},
        {"13/04/2024", true, date("2024-04-13")},
        {"3-4/2024", true, none},
        // month names
        {"05-Jan-2024", false, jan5},
        {"5 Jan 2024", false, jan5},
        {"5 Jan. 2024", false, jan5},
        {"5 January, 2024", false, jan5},
        {"Jan 5, 2024", false, jan5},
        {"January 5 2024", false, jan5},
        {"Jan. 5 2024", false, jan5},
        {"JANUARY 5, 2024", true, jan5},
        {"Friday, 5 January 2024", false, jan5},
        {"Mon 5 Jan 2024", false, jan5},
        {"Sunny 5 Jan 2024", false, none},
        {"Sep 5 2024", false, date("2024-09-05")},
        {"sept 5 2024", false, date("2024-09-05")},
        {"SEPTEMBER 5 2024", false, date("2024-09-05")},
        {"Septembre 5 2024", false, none},
        {"Ma 5 2024", false, none},
        {"5 January", false, none},
        // years
        {"1/2/69", false, date("2069-01-02")},
        {"1/2/70", false, date("1970-01-02")},
        {"1/2/5", false, none},
        {"1/2/123", false, none},
        {"1/2/20245", false, none},
        {"20240105", false, none},
        {"202-01-05", false, none},
        // a time after the date, and zones
        {"2024-01-05T10:30:00Z", false, jan5 + 10 * kHour + 30 * kMinute},
        {"2024-01-05 12:30:00+02:00", false, jan5 + 10 * kHour + 30 * kMinute},
        {"2024-01-05 12:30:00 +0200", false, jan5 + 10 * kHour + 30 * kMinute},
        {"2024-01-05 08:30 -02", false, jan5 + 10 * kHour + 30 * kMinute},
        {"2024-01-05t10:30 UTC", false, jan5 + 10 * kHour + 30 * kMinute},
        {"2024-01-05 11:30 gmt+01:00", false, jan5 + 10 * kHour + 30 * kMinute},
        {"2024-01-05 10:30 +2", false, none},
        {"2024-01-05 10:30:00.5", false, jan5 + 10 * kHour + 30 * kMinute + 500},
        {"2024-01-05 10:30:00,25", false, jan5 + 10 * kHour + 30 * kMinute + 250},
        {"2024-01-05 10:30:00.1239", false, jan5 + 10 * kHour + 30 * kMinute + 123},
        {"2024-01-05 10:30.5", false, none},
        {"2024-01-05 hello", false, none},
        {"2024-01-05 10:30 later", false, none},
        {"2024-01-05x", false, none},
        // times alone
        {"10:30", false, 10 * kHour + 30 * kMinute},
        {"10:30:15", false, 10 * kHour + 30 * kMinute + 15'000},
        {"9:05 pm", false, 21 * kHour + 5 * kMinute},
        {"9:05P.M.", false, 21 * kHour + 5 * kMinute},
        {"12:00 AM", false, 0},
        {"12:00 pm", false, 12 * kHour},
        {"00:30Z", false, 30 * kMinute},
        {"00:30 +01:00", false, -30 * kMinute},
        {"23:59:60", false, 24 * kHour},
        {"13:00 pm", false, none},
        {"0:30 am", false, none},
        {"24:00", false, none},
        {"10:60", false, none},
        {"10:5", false, none},
        {"10:30:61", false, none},
        {"123:30", false, none},
        {"", false, none},
        {"   ", false, none},
    };
    // An empty optional equals only another empty one, so a refusal cannot be mistaken for 0 or
    // for a negative time, which are both valid answers.
    for (const auto& c : cases) EXPECT_EQ(csv::ParseDate(c.text, c.dayFirst), c.want) << c.text;
}

// The cursor is a text and a position. MonthName and Digits move the position past what they took,
// or return -1 and leave it where it was, so a caller can try another reading from the same place.
TEST_F(CsvValuesTest, DateCursorSteps) {
    // Months count from 0, so September is 8. The whole run of letters must be a known name:
    // "sept" is taken to position 4, but "Septembre" is refused although it begins with "Sept".
    struct MonthCase {
        const char* text;
        int month;
        size_t pos;
    } months[] = {
        {"Sep 5", 8, 3}, {"sept", 8, 4}, {"SEPTEMBER", 8, 9}, {"Septembre", -1, 0}, {"Ma", -1, 0},
        {"mar", 2, 3},   {"May.", 4, 3}, {"Ju", -1, 0},       {"jun", 5, 3},        {"julY", 6, 4},
    };
    for (const auto& c : months) {
        csv::DateCursor cursor{c.text, 0};
        EXPECT_EQ(cursor.MonthName(), c.month) << c.text;
        EXPECT_EQ(cursor.pos, c.pos) << c.text;
    }
    // min and max limit the length of the whole run of digits. "123" with at most two is refused
    // and not read as 12, and "1" is too short where two are needed.
    struct DigitsCase {
        const char* text;
        int min, max;
        int value;
        size_t pos;
    } digits[] = {
        {"12a", 1, 2, 12, 2}, {"123", 1, 2, -1, 0}, {"1", 2, 2, -1, 0}, {"7:", 1, 2, 7, 1}, {"x", 1, 2, -1, 0},
    };
    for (const auto& c : digits) {
        csv::DateCursor cursor{c.text, 0};
        EXPECT_EQ(cursor.Digits(c.min, c.max), c.value) << c.text;
        EXPECT_EQ(cursor.pos, c.pos) << c.text;
    }
    // A time stops before what is not its own; a zone word is taken even when nothing follows it.
    csv::DateCursor cursor{"10:30 pmx", 0};
    int64_t ms = 0;
    ASSERT_TRUE(cursor.ParseTime(ms));
    EXPECT_EQ(ms, 22 * kHour + 30 * kMinute);
    // Five characters of time, a space and "pm" make 8; the x is left for the caller.
    EXPECT_EQ(cursor.pos, 8u);
    cursor = {"10:30 later", 0};
    ASSERT_TRUE(cursor.ParseTime(ms));
    // The space before "later" is not taken either. ParseTime succeeds here, so it is up to the
    // caller to look at what remains.
    EXPECT_EQ(cursor.pos, 5u);
    cursor = {"10:30 Z", 0};
    ASSERT_TRUE(cursor.ParseTime(ms));
    EXPECT_EQ(cursor.pos, 7u);
}

// The answer is 1 for day first, 2 for month first and 0 when the text does not tell. 25/12 can
// only be day first, since there is no month 25; 05/06 fits both orders and 25/13 fits neither, so
// both give 0. Differing separators or a year of three or five digits also give 0.
TEST_F(CsvValuesTest, DayOrderHint) {
    struct Case {
        const char* text;
        int want;
    } cases[] = {
        {"25/12/2024", 1}, {"12/25/2024", 2},   {"05/06/2024", 0}, {"25/13/2024", 0},   {" 25.12.24 ", 1},
        {"1-31-99", 2},    {"25/12/202", 0},    {"25-12/2024", 0}, {"2024-12-25", 0},   {"25/12/2024 10:30", 1},
        {"125/12/2024", 0}, {"25/12/20245", 0}, {"", 0},           {"Dec 25, 2024", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(csv::DayOrderHint(c.text), c.want) << c.text;
}

TEST_F(CsvValuesTest, LocaleAnswersCanBeReplacedAndComeBack) {
    // The real answers are read before anything is replaced, so the test works with whatever
    // settings the machine has.
    const char userSign = csv::DecimalSign();
    const bool userDayFirst = csv::ShortDateDayFirst();
    EXPECT_TRUE(userSign == '.' || userSign == ',');
    // Each answer is replaced by its opposite, since a fixed value could equal the user's own and
    // hide a replacement that does nothing. For the day order 1 means day first, 0 month first and
    // -1 the user's setting.
    csv::OverrideLocaleForTests(userSign == '.' ? ',' : '.', userDayFirst ? 0 : 1);
    EXPECT_NE(csv::DecimalSign(), userSign);
    EXPECT_NE(csv::ShortDateDayFirst(), userDayFirst);
    csv::OverrideLocaleForTests(0, -1);
    EXPECT_EQ(csv::DecimalSign(), userSign);
    EXPECT_EQ(csv::ShortDateDayFirst(), userDayFirst);
}

// Python's datetime is the judge of the calendar, the clock and the zone arithmetic.
TEST_F(CsvValuesTest, DatesAgreeWithPythonDatetime) {
    // Each line holds the text, the day-first flag and Python's answer, with tabs between them.
    std::istringstream lines(csvtest::ReadFixture(L"dates.txt"));
    std::string line;
    int cases = 0, refused = 0, wrong = 0;
    while (std::getline(lines, line)) {
        auto tab1 = line.find('\t'), tab2 = line.rfind('\t');
        // The first and the last tab are the same one if the line has a single tab, and both are
        // npos if it has none; either way the fields cannot be cut.
        ASSERT_NE(tab1, tab2) << line;
        std::string text = line.substr(0, tab1);
        bool dayFirst = line[tab1 + 1] == '1';
        std::string want = line.substr(tab2 + 1);
        auto got = csv::ParseDate(text, dayFirst);
        // A refusal is written "-" as in the fixture, so both kinds of answer compare as text.
        std::string gotText = got ? std::to_string(*got) : "-";
        ++cases;
        refused += want == "-";
        // The right side runs only for a mismatch, so wrong counts them all while just the first
        // 20 are printed.
        if (gotText != want && ++wrong <= 20)
            ADD_FAILURE() << '"' << text << "\" day first " << dayFirst << ": " << gotText << ", Python " << want;
    }
    EXPECT_EQ(wrong, 0);
    // A missing or short fixture would leave little or nothing to compare and no mismatch; the two
    // lower limits make that fail.
    EXPECT_GT(cases, 1000);
    EXPECT_GT(refused, 50);  // the generated set holds refused dates too
}

}  // namespace
