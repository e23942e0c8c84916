/*
 * Tests the reading of log lines from the bottom up: calendar arithmetic, clocks and zones, whole
 * stamps, the places a stamp may stand, level words, and then complete lines. Tables put the
 * expected result beside each input text, and offsets are checked along with values, so a parser
 * that reads the right time but stops at the wrong byte still fails. Tests of entries feed their
 * lines in order, because LevelOf takes the result of the line before. The last part runs fixture
 * files through ParseLine and LevelOf together and compares every line with a row of expected
 * fields.
 */
#include "languages/LogLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/Text.h"
#include "support/TestSupport.h"

using namespace logs;

namespace {

// Milliseconds since midnight, without range checks, so a case may ask for second 60: TimeMs(14,
// 30, 60) is 52,260,000, the same as 14:31:00. The 60LL makes the whole product 64-bit.
int64_t TimeMs(int h, int mi, int s, int ms = 0) { return ((h * 60LL + mi) * 60 + s) * 1000 + ms; }
// Days times kMsPerDay plus the time of day, the same scale as the ms of a dated stamp. Cases for
// dates without a year pass 1904 here, because that is the year such stamps are expected to be
// placed in.
int64_t DateMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DaysFromCivil(y, mo, d) * kMsPerDay + TimeMs(h, mi, s, ms);
}

// The text of a span of a line.
std::string SpanText(std::string_view line, size_t start, size_t end) {
    // An end at or before the start gives an empty string instead of a huge unsigned length, so a
    // line without a level compares equal to "". The start must still lie within the line, as
    // substr throws beyond its end.
    return std::string(line.substr(start, end > start ? end - start : 0));
}

// Splits a fixture at line feeds. A carriage return before the line feed stays on the line, and a
// line feed at the very end of the file adds no empty last line, so the count matches the rows of
// the expected table.
std::vector<std::string> FileLines(const std::wstring& name) {
    std::string bytes;
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After a
    // failed read the function goes on with whatever bytes it has, and the line count check in
    // CheckFile stops the test.
    EXPECT_TRUE(ReadWholeFile(testsupport::FixturePath(L"languages\\logs\\" + name), bytes)) << ToUtf8(name);
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// ---- Calendar ----

// Python's datetime as the reference, from year 1 to 9999, and days past a month's end.
TEST(LogCalendar, AgreesWithPythonDatetime) {
    // Each line of the fixture is a word and four numbers. After "day" come the day number and
    // then year, month and day; after the other word come year, month, day and then the day
    // number.
    const std::string text = testsupport::ReadBuiltFixture(L"logs", L"calendar.txt");
    std::istringstream in(text);
    int days = 0, overs = 0, negative = 0;
    for (std::string line; std::getline(in, line);) {
        char kind[8] = {};
        long long a = 0, b = 0, c = 0, d = 0;
        // %7s leaves room for the terminating null in the eight bytes of kind. All five fields
        // must be read, so a damaged line fails here and is not compared as zeros.
        ASSERT_EQ(sscanf(line.c_str(), "%7s %lld %lld %lld %lld", kind, &a, &b, &c, &d), 5) << line;
        if (std::string(kind) == "day") {
            ++days;
            // Counts the dates before day 0, where a division that truncates toward zero would go
            // wrong; the total is checked after the loop.
            negative += a < 0;
            ASSERT_EQ(DaysFromCivil(b, static_cast<int>(c), static_cast<int>(d)), a) << line;
            // The way back is checked for real dates alone. A day past its month's end has no
            // round trip, since its day number belongs to a date in a later month.
            ASSERT_EQ(CivilFromDays(a), (CivilDate{b, static_cast<int>(c), static_cast<int>(d)})) << line;
        } else {
            ++overs;
            ASSERT_EQ(DaysFromCivil(a, static_cast<int>(b), static_cast<int>(c)), d) << line;
        }
    }
    // These minimums keep the test from passing on an empty or shortened fixture, when the loop
    // would compare little or nothing.
    EXPECT_GT(days, 100000);
    EXPECT_GT(negative, 20000);
    EXPECT_GT(overs, 100);
}

// Plain integer division in C++ truncates toward zero and would put -1 ms in day 0. Here the last
// millisecond before day 0 belongs to day -1, exactly one day before is still day -1, and one
// millisecond earlier is day -2.
TEST(LogCalendar, DayOfRoundsTowardMinusInfinity) {
    EXPECT_EQ(DayOf(0), 0);
    EXPECT_EQ(DayOf(kMsPerDay - 1), 0);
    EXPECT_EQ(DayOf(-1), -1);
    EXPECT_EQ(DayOf(-kMsPerDay), -1);
    EXPECT_EQ(DayOf(-kMsPerDay - 1), -2);
}

// ---- ParseClock and SkipZone ----

TEST(LogClock, Forms) {
    // The fraction is cut, not rounded, to milliseconds: ",123456" gives 123 but all its digits
    // are consumed, and ".5" gives 500. After a colon exactly three digits count, so
    // "12:30:45:1234" ends at 8 with the fraction left unread. An AM or PM marker needs one space
    // before it, an hour from 1 to 12 and no letter after it; otherwise the clock is still
    // accepted as it stands and the marker is left, as in "13:30:45 PM", which also ends at 8.
    struct Case {
        const char* text;
        size_t pos;
        // Either flag lets an hour of one digit through: "9:30" passes with the first and
        // "9:30:05" with the second. Leave to omit the seconds is no leave to get them wrong, so
        // "14:30:5" fails even with allowNoSeconds and is not read as 14:30.
        bool allowNoSeconds, oneDigitHour;
        bool ok;
        int64_t ms;
        // The offset just past the clock, counted from the start of the text and not from pos: "at
        // 14:30:05 x" read from 3 ends at 11. It is unused in cases that fail.
        size_t end;
    } cases[] = {
        {"14:30:05", 0, false, false, true, TimeMs(14, 30, 5), 8},
        {"at 14:30:05 x", 3, false, false, true, TimeMs(14, 30, 5), 11},
        {"14:30:05.5", 0, false, false, true, TimeMs(14, 30, 5, 500), 10},
        {"14:30:05,123456 x", 0, false, false, true, TimeMs(14, 30, 5, 123), 15},
        {"12:30:45:123", 0, false, false, true, TimeMs(12, 30, 45, 123), 12},
        {"12:30:45:1234", 0, false, false, true, TimeMs(12, 30, 45), 8},
        {"14:30:05.", 0, false, false, true, TimeMs(14, 30, 5), 8},
        {"14:30:60", 0, false, false, true, TimeMs(14, 30, 60), 8},
        {"14:30:61", 0, false, false, false, 0, 0},
        {"24:00:00", 0, false, false, false, 0, 0},
        {"14:60:00", 0, false, false, false, 0, 0},
        {"123:30:05", 0, false, false, false, 0, 0},
        {"14:3:05", 0, false, false, false, 0, 0},
        {"14:305:00", 0, false, false, false, 0, 0},
        {"14:30:5", 0, false, false, false, 0, 0},
        {"14:30:055", 0, false, false, false, 0, 0},
        {"14:30", 0, false, false, false, 0, 0},
        {"14:30", 0, true, false, true, TimeMs(14, 30, 0), 5},
        {"14:30:5", 0, true, false, false, 0, 0},
        {"9:30:05", 0, false, false, false, 0, 0},
        {"9:30:05", 0, false, true, true, TimeMs(9, 30, 5), 7},
        {"9:30", 0, true, false, true, TimeMs(9, 30, 0), 4},
        {"12:30:45 PM", 0, false, false, true, TimeMs(12, 30, 45), 11},
        {"12:30:45 AM", 0, false, false, true, TimeMs(0, 30, 45), 11},
        {"1:05:00 pm x", 0, false, true, true, TimeMs(13, 5, 0), 10},
        {"13:30:45 PM", 0, false, false, true, TimeMs(13, 30, 45), 8},
        {"00:30:45 AM", 0, false, false, true, TimeMs(0, 30, 45), 8},
        {"11:30:45 PMX", 0, false, false, true, TimeMs(11, 30, 45), 8},
        {"11:30:45 pm.", 0, false, false, true, TimeMs(23, 30, 45), 11},
        {"11:30 am", 0, true, false, true, TimeMs(11, 30, 0), 8},
        {"11:30:45  PM", 0, false, false, true, TimeMs(11, 30, 45), 8},
    };
    for (const Case& c : cases) {
        size_t pos = c.pos;
        // No case expects -1, so a success that leaves ms unwritten shows up in the comparison.
        int64_t ms = -1;
        const bool ok = ParseClock(c.text, pos, c.allowNoSeconds, ms, c.oneDigitHour);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
            EXPECT_EQ(pos, c.end) << c.text;
        } else {
            // A caller can try another form from the same place after a refusal, so pos must come
            // back unchanged.
            EXPECT_EQ(pos, c.pos) << c.text << ": nothing is consumed on failure";
        }
    }
}

// SkipZone reports through pos alone: it moves past a zone or stays where it was. One leading
// space is allowed, two are not. A zone must end cleanly, so "+02001", "Zulu" and " UTCx" move
// nothing, while "+02:0" is taken as far as "+02" and ends at 3. Names count in capitals only, as
// " utc" shows.
TEST(LogClock, ZonesAreSkippedNotApplied) {
    struct Case {
        const char* text;
        size_t end;
    } cases[] = {
        {"Z", 1},        {"Z rest", 1},    {"Zulu", 0},      {"Z1", 0},          {"+02", 3},      {"+0200", 5},
        {"+02:00 x", 6}, {"-07:00", 6},    {"+02:0", 3},     {"+020", 0},        {"+02001", 0},   {"+02:001", 0},
        {" +0200", 6},   {"  +0200", 0},   {" UTC", 4},      {"UTC", 3},         {" GMT+1", 4},   {" UTCx", 0},
        {" utc", 0},     {" ", 0},         {"+2", 0},        {"x", 0},           {"", 0},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        SkipZone(c.text, pos);
        EXPECT_EQ(pos, c.end) << '"' << c.text << '"';
    }
}

// ---- ParseStamp ----

TEST(LogStamp, Forms) {
    // Strict and lenient parsing are tested side by side, often on the same text. Lenient also
    // takes a clock without seconds, a date without a clock, dots between the numbers, one-digit
    // months and days, and full month names. It does not excuse a wrong shape: "2026-10-290
    // 14:30:05" and "Octx 29 14:30:05" fail in both modes or are listed as lenient failures.
    struct Case {
        const char* text;
        bool lenient;
        bool ok;
        // Time alone counts from midnight; a date without a year is placed in 1904, a leap year,
        // so Feb 29 has a day of its own. Zones are read but not applied: "14:30:05+02:00" keeps
        // 14:30:05. The day is checked against 31 and not against its month, so 2026-02-30 is
        // accepted and becomes March 2.
        int64_t ms;
        bool hasDate, hasYear, hasTime;
        // The zone counts as part of the stamp, so "2026-10-29T14:30:05+02:00" ends at 25, six
        // bytes after the clock. A number that is no zone or year stays outside: "10-29
        // 14:30:05.123 1200" ends at 18.
        size_t end;
    } cases[] = {
        // year first
        {"2026-10-29T14:30:05.250Z rest", false, true, DateMs(2026, 10, 29, 14, 30, 5, 250), true, true, true, 24},
        {"2026/10/29 14:30:05 x", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 19},
        {"2026-10-29_14:30:05", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 19},
        {"2026-10-29T9:30:05", false, true, DateMs(2026, 10, 29, 9, 30, 5), true, true, true, 18},
        {"2026-10-29T14:30:05+02:00", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 25},
        {"2026-10-29 14:30", false, false, 0, false, false, false, 0},
        {"2026-10-29", false, false, 0, false, false, false, 0},
        {"2026-10-29", true, true, DateMs(2026, 10, 29), true, true, false, 10},
        {"2026-10-29 14:30", true, true, DateMs(2026, 10, 29, 14, 30), true, true, true, 16},
        {"2026-10-29  14:30", true, true, DateMs(2026, 10, 29, 14, 30), true, true, true, 17},
        {"2026.10.29 14:30:05", false, false, 0, false, false, false, 0},
        {"2026.10.29 14:30:05", true, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 19},
        {"2026-1-29 14:30:05", false, false, 0, false, false, false, 0},
        {"2026-1-9 14:30:05", true, true, DateMs(2026, 1, 9, 14, 30, 5), true, true, true, 17},
        {"2026-10/29 14:30:05", false, false, 0, false, false, false, 0},
        {"2026-13-01 00:00:00", false, false, 0, false, false, false, 0},
        {"2026-10-32 00:00:00", false, false, 0, false, false, false, 0},
        {"2026-02-30 00:00:00", false, true, DateMs(2026, 3, 2), true, true, true, 19},
        {"2026-10-290 14:30:05", true, false, 0, false, false, false, 0},
        // time only
        {"14:30:05,123 [main]", false, true, TimeMs(14, 30, 5, 123), false, false, true, 12},
        {"14:30:05Z", false, true, TimeMs(14, 30, 5), false, false, true, 9},
        {"9:30:05", false, false, 0, false, false, false, 0},
        {"9:30:05", true, true, TimeMs(9, 30, 5), false, false, true, 7},
        {"14:30", false, false, 0, false, false, false, 0},
        {"14:30", true, true, TimeMs(14, 30, 0), false, false, true, 5},
        // day / month word / year
        {"10/Oct/2000:13:55:36 -0700]", false, true, DateMs(2000, 10, 10, 13, 55, 36), true, true, true, 26},
        {"10/Oct/2000 13:55:36", false, false, 0, false, false, false, 0},
        {"10/Oct/2000 13:55:36", true, true, DateMs(2000, 10, 10, 13, 55, 36), true, true, true, 20},
        {"10/October/2000:13:55:36", false, false, 0, false, false, false, 0},
        {"10/October/2000:13:55:36", true, true, DateMs(2000, 10, 10, 13, 55, 36), true, true, true, 24},
        {"10/Oct/20001:13:55:36", false, false, 0, false, false, false, 0},
        {"10/Mon/2000:13:55:36", false, false, 0, false, false, false, 0},
        // month-day without a year
        {"10-29 14:30:05.123 1200", false, true, DateMs(1904, 10, 29, 14, 30, 5, 123), true, false, true, 18},
        {"10-9 14:30:05", false, false, 0, false, false, false, 0},
        // day month year
        {"29 Oct 2026 14:30:05", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 20},
        {"5 Oct 2026 14:30:05", false, true, DateMs(2026, 10, 5, 14, 30, 5), true, true, true, 19},
        {"29 Oct 14:30:05", false, false, 0, false, false, false, 0},
        {"29 Oct 14:30:05", true, true, DateMs(1904, 10, 29, 14, 30, 5), true, false, true, 15},
        {"29 Oct 2026", true, true, DateMs(2026, 10, 29), true, true, false, 11},
        // month word first
        {"Oct 29 14:30:05 host", false, true, DateMs(1904, 10, 29, 14, 30, 5), true, false, true, 15},
        {"Oct  5 14:30:05", false, true, DateMs(1904, 10, 5, 14, 30, 5), true, false, true, 15},
        {"Oct 5 2026 14:30:05", false, true, DateMs(2026, 10, 5, 14, 30, 5), true, true, true, 19},
        {"Oct 29, 2026 2:30:05 PM", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 23},
        {"Oct 29 14:30:05 2026", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 20},
        {"Oct 29 14:30:05  2026", false, true, DateMs(1904, 10, 29, 14, 30, 5), true, false, true, 15},
        {"Oct 29 14:30:05 20261", false, true, DateMs(1904, 10, 29, 14, 30, 5), true, false, true, 15},
        {"Oct 29 2026", true, true, DateMs(2026, 10, 29), true, true, false, 11},
        {"oct 29 14:30:05", false, true, DateMs(1904, 10, 29, 14, 30, 5), true, false, true, 15},
        {"october 29 14:30:05", false, false, 0, false, false, false, 0},
        {"october 29 14:30:05", true, true, DateMs(1904, 10, 29, 14, 30, 5), true, false, true, 19},
        {"Sept 29 14:30", true, true, DateMs(1904, 9, 29, 14, 30), true, false, true, 13},
        {"Octx 29 14:30:05", true, false, 0, false, false, false, 0},
        {"Oct 32 14:30:05", false, false, 0, false, false, false, 0},
        {"Oct 123 14:30:05", false, false, 0, false, false, false, 0},
        {"Oct 29 14:30", false, false, 0, false, false, false, 0},
        // weekday first
        {"Thu Oct 29 14:30:05 2026", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 24},
        {"Thu, 29 Oct 2026 14:30:05 +0000", false, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 31},
        {"Thursday, 29 Oct 2026 14:30:05", false, false, 0, false, false, false, 0},
        {"Thursday, 29 Oct 2026 14:30:05", true, true, DateMs(2026, 10, 29, 14, 30, 5), true, true, true, 30},
        {"Thu,29 Oct 2026 14:30:05", false, false, 0, false, false, false, 0},
        {"Thu Mon 29 14:30:05", false, false, 0, false, false, false, 0},
        // neither
        {"123:00:00", false, false, 0, false, false, false, 0},
        {"20261-10-29 14:30:05", false, false, 0, false, false, false, 0},
        {"2026 10 29", true, false, 0, false, false, false, 0},
        {"x", true, false, 0, false, false, false, 0},
        {"", true, false, 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        StampParse out;
        const bool ok = ParseStamp(c.text, 0, c.lenient, out);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << "\" lenient " << c.lenient;
        // The fields are compared only when the parse succeeded and was meant to. A wrong verdict
        // has been reported by the line above, and its fields would add noise.
        if (!ok || !c.ok) continue;
        EXPECT_EQ(out.ms, c.ms) << c.text;
        EXPECT_EQ(out.hasDate, c.hasDate) << c.text;
        EXPECT_EQ(out.hasYear, c.hasYear) << c.text;
        EXPECT_EQ(out.hasTime, c.hasTime) << c.text;
        EXPECT_EQ(out.end, c.end) << c.text;
    }
}

// ParseStamp does not search. Position 3 is the first digit, position 2 is the space before it and
// fails, and position 8 is the end of the text, where nothing is left to read.
TEST(LogStamp, StartsExactlyAtThePosition) {
    StampParse out;
    EXPECT_TRUE(ParseStamp("at 14:30:05", 3, false, out));
    EXPECT_EQ(out.end, 11u);
    EXPECT_FALSE(ParseStamp("at 14:30:05", 2, false, out));
    EXPECT_FALSE(ParseStamp("14:30:05", 8, false, out));
}

// ---- FindStamp: every place a stamp may stand ----

TEST(LogStamp, FindStampForms) {
    // A stamp may stand at the line's start, inside an opening bracket, after a syslog priority of
    // one to three digits, as the value of a known time key, or in brackets after three or four
    // words as in web server logs. Parsing here is strict, so "2026-10-29 14:30 x" gives nothing.
    // Keys must match whole: "nots=" and "my_time=" are refused. A leading space or a bracketed
    // word such as "[main]" also hides the stamp.
    struct Case {
        const char* line;
        const char* stamp;  // the text of the stamp, null when none is found
    } cases[] = {
        {"2026-10-29 14:30:05 INFO x", "2026-10-29 14:30:05"},
        {"[2026-10-29 14:30:05] x", "2026-10-29 14:30:05"},
        {"[  2026-10-29 14:30:05 ] x", "2026-10-29 14:30:05"},
        {"(14:30:05) x", "14:30:05"},
        {"[main] 2026-10-29 14:30:05 x", nullptr},
        {"(x) 2026-10-29 14:30:05 a b c", nullptr},
        {"<34>Oct 11 22:14:15 mymachine su: x", "Oct 11 22:14:15"},
        {"<165>1 2003-10-11T22:14:15.003Z host", "2003-10-11T22:14:15.003Z"},
        {"<34>[2026-10-29 14:30:05] x", "2026-10-29 14:30:05"},
        {"<34>1 [ 2026-10-29 14:30:05] x", "2026-10-29 14:30:05"},
        {"<34 Oct 11 22:14:15", nullptr},
        {"<1234>Oct 11 22:14:15", nullptr},
        {"<>Oct 11 22:14:15", nullptr},
        {"I, [2026-10-29T14:30:05.123456 #1234]  INFO -- : x", "2026-10-29T14:30:05.123456"},
        {"{\"ts\":\"2026-10-29T14:30:05Z\",\"level\":\"warn\"}", "2026-10-29T14:30:05Z"},
        {"{\"timestamp\": \"2026-10-29 14:30:05\", \"msg\": \"x\"}", "2026-10-29 14:30:05"},
        {"{\"msg\":\"time=x\",\"time\":\"14:30:05\"}", "14:30:05"},
        {"{\"ts\": 1730212205}", nullptr},
        {"time=2026-10-29T14:30:05Z level=info msg=x", "2026-10-29T14:30:05Z"},
        {"level=info ts=2026-10-29T14:30:05Z msg=x", "2026-10-29T14:30:05Z"},
        {"level=info date='2026-10-29 14:30:05'", nullptr},
        {"nots=2026-10-29T14:30:05Z", nullptr},
        {"my_time=14:30:05 x", nullptr},
        {"Level=info time=14:30:05", nullptr},
        {"msg=x", nullptr},
        {"127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 2326",
         "10/Oct/2000:13:55:36 -0700"},
        {"a b c [10/Oct/2000:13:55:36 -0700]", "10/Oct/2000:13:55:36 -0700"},
        {"a b c d [10/Oct/2000:13:55:36 -0700]", "10/Oct/2000:13:55:36 -0700"},
        {"a b c d e [10/Oct/2000:13:55:36 -0700]", nullptr},
        {"ab [10/Oct/2000:13:55:36 -0700]", nullptr},
        {"a b c [1/Oct/2000:13:55:36 -0700]", nullptr},
        {"Oct 29 14:30:05 host", "Oct 29 14:30:05"},
        {"2026-10-29 14:30 x", nullptr},
        {"!2026-10-29 14:30:05", nullptr},
        {" 2026-10-29 14:30:05", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::string_view line = c.line;
        StampParse out;
        size_t start = 0;
        const bool found = FindStamp(line, out, start);
        EXPECT_EQ(found, c.stamp != nullptr) << c.line;
        // Both conditions are needed: comparing with or searching for a null pointer as text would
        // be undefined, so a stamp found where none was expected is reported above and goes no
        // further.
        if (found && c.stamp) {
            EXPECT_EQ(SpanText(line, start, out.end), c.stamp) << c.line;
            // The start leaves out brackets, padding and the priority. Searching for the first
            // occurrence works because the text of each expected stamp does not appear earlier in
            // its line.
            EXPECT_EQ(start, line.find(c.stamp)) << c.line;
        }
    }
}

// ---- Levels ----

TEST(LogLevel, ParseLineLevels) {
    // Levels rank 0 for none, 1 for debug, 2 for info, 3 for warnings and 4 for errors and worse.
    // How much evidence a word needs depends on its place: "error something" gives 0, but a colon
    // after the word or a stamp before it makes it 4. Two plain words in a row end the scan for
    // level words, while numbers do not, which is why eleven numbers may precede ERROR. Level keys
    // are then still looked for across the line, as in "a b level=error".
    struct Case {
        const char* line;
        uint8_t level;
        // The span is what the level was read from, not always the bare word: brackets and the
        // slash of "E/" belong to it, but a key and the quotes around its value do not.
        const char* span;  // the text that gave the level
    } cases[] = {
        // words: capitals, after a colon, after the stamp
        {"ERROR something", 4, "ERROR"},
        {"error something", 0, ""},
        {"error: something", 4, "error"},
        {"Warn| something", 3, "Warn"},
        {"2026-10-29 14:30:05 error something", 4, "error"},
        {"2026-10-29 14:30:05 warn, disk", 3, "warn"},
        {"2026-10-29 14:30:05 Info", 2, "Info"},
        {"2026-10-29 14:30:05 notice something", 0, ""},
        {"2026-10-29 14:30:05 NOTICE something", 2, "NOTICE"},
        {"2026-10-29 14:30:05 error5 x", 0, ""},
        {"2026-10-29 14:30:05 ERROR_CODE x", 0, ""},
        {"Starting the server now ERROR", 0, ""},
        {"2026-10-29 14:30:05,123 - myapp - ERROR - boom", 4, "ERROR"},
        {"2026-10-29 14:30:05 some words then ERROR", 0, ""},
        // brackets
        {"[main/INFO] Starting", 2, "[main/INFO]"},
        {"[INFO ] x", 2, "[INFO ]"},
        {"[Thread-1 ERROR] x", 4, "[Thread-1 ERROR]"},
        {"[warn] x", 3, "[warn]"},
        {"[main] x", 0, ""},
        {"[2026-10-29 14:30:05] [main/WARN] x", 3, "[main/WARN]"},
        {"[x.ERROR] y", 4, "[x.ERROR]"},
        {"[ERRORS] y", 0, ""},
        {"(fatal) y", 4, "(fatal)"},
        {"<debug> y", 1, "<debug>"},
        // the letter forms of Android's log
        {"E/Tag(1234): message", 4, "E/"},
        {"D/dalvikvm( 1234): GC", 1, "D/"},
        {"x E/Tag", 0, ""},
        {"10-29 14:30:05.123  1200  1201 E Tag: message", 4, "E"},
        {"10-29 14:30:05.123 E Tag: message", 0, ""},
        {"10-29 14:30:05.123 1200 W Tag: message", 3, "W"},
        // dotted names, level keys and values
        {"app.WARNING: disk low", 3, "WARNING"},
        {"[2026-10-29 14:30:05] app.ERROR: boom", 4, "ERROR"},
        {"root.Warning: x", 0, ""},
        {"WARNING:root:disk low", 3, "WARNING"},
        {"level=30 msg=x", 2, "30"},
        {"level=50", 4, "50"},
        {"level=45", 3, "45"},
        {"level=10", 1, "10"},
        {"level=5 msg=x", 0, ""},
        {"level=100", 0, ""},
        {"level=info2", 0, ""},
        {"loglevel=DEBUG x", 1, "DEBUG"},
        {"lvl=warn", 3, "warn"},
        {"Severity: high", 0, ""},
        {"severity: error", 4, "error"},
        {"{\"ts\":\"2026-10-29T14:30:05.123Z\",\"level\":\"warn\",\"msg\":\"disk\"}", 3, "warn"},
        {"{\"level\": 'error'}", 4, "error"},
        // the level keys of the whole line, when the scan found nothing
        {"a b level=error", 4, "error"},
        {"a b severity=\"warning\"", 3, "warning"},
        {"xlevel=error a b", 0, ""},
        // syslog priorities: severity = value mod 8
        {"<11>Oct 11 22:14:15 host app: x", 4, "<11>"},
        {"<12>x", 3, "<12>"},
        {"<13>x", 2, "<13>"},
        {"<14>x", 2, "<14>"},
        {"<15>x", 1, "<15>"},
        {"<191>x", 1, "<191>"},
        {"<192>x", 0, ""},
        // bounds: 12 tokens, 200 bytes, 47 bytes inside brackets
        {"1 2 3 4 5 6 7 8 9 10 11 ERROR", 4, "ERROR"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 ERROR", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string_view line = c.line;
        LineFields fields;
        ParseLine(line, fields);
        EXPECT_EQ(fields.level, c.level) << c.line;
        EXPECT_EQ(SpanText(line, fields.levelStart, fields.levelEnd), c.span) << c.line;
        // An empty text is found at 0 in any line, so the position says something only for a line
        // with a level. The expected span must be its first occurrence in the line.
        if (c.level) { EXPECT_EQ(fields.levelStart, line.find(c.span)) << c.line; }
    }

    // One long run of digits is a single token and no plain word, so neither the token limit nor
    // the plain-word rule can end the scan before the byte limit does.
    const std::string digits197(197, '7'), digits198(198, '7'), digits199(199, '7');
    const struct {
        std::string line;
        uint8_t level;
    } bounds[] = {
        {digits198 + " ERROR", 4},
        {digits199 + " ERROR", 0},
        {"2026-10-29 14:30:05 " + digits197 + " ERROR", 4},  // 200 bytes counted from the stamp's end
        {"2026-10-29 14:30:05 " + digits198 + " ERROR", 0},
        {"[" + std::string(40, 'x') + " error] msg", 4},
        {"[" + std::string(41, 'x') + " error] msg", 0},
    };
    for (const auto& b : bounds) {
        LineFields fields;
        ParseLine(b.line, fields);
        EXPECT_EQ(fields.level, b.level) << b.line;
    }
}

TEST(LogLevel, FindLevelStepsOverTheStampItIsGiven) {
    // Past the stamp a word of the after-stamp list counts in lower case, and the run of plain words
    // starts again.
    EXPECT_EQ(FindLevel("ERROR warn", false, 0, 0).level, 4);
    // The range 0 to 5 is no real stamp: FindLevel takes the caller's word for it and steps over
    // ERROR, so the lower-case "warn" at 6 is the first word after the stamp.
    const LevelSpan span = FindLevel("ERROR warn", true, 0, 5);
    EXPECT_EQ(span.level, 3);
    EXPECT_EQ(span.start, 6u);
    // Two plain words, "a" and "b", stand before ERROR and end the scan. In the next check the
    // given stamp covers "a ", which leaves one plain word, and ERROR is reached.
    EXPECT_EQ(FindLevel("a b ERROR", false, 0, 0).level, 0);
    EXPECT_EQ(FindLevel("a b ERROR", true, 0, 2).level, 4);
}

// Every line that ParseLine gives a level of some rank holds a sign of that rank in its first 256 bytes:
// lines of every form the parser knows, made at random from level words in every case, keys with words
// and numbers, brackets, dotted names, letters, syslog priorities and stamps, near misses among them.
TEST(LogLevel, EveryLineOfALevelHoldsItsSigns) {
    // ASCII letters only, independent of the locale. The bytes of an accented letter in UTF-8
    // separate runs here, and a negative char is no problem as it would be for isalpha.
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // States how LevelSigns are meant to be matched, apart from the parser: a line without a sign
    // of a rank cannot have that rank, so it could be passed over without parsing. The opposite is
    // not claimed; a line with a sign may still turn out to have no level.
    auto hasSign = [&](std::string_view line, const LevelSigns& signs) {
        line = line.substr(0, kLineHead);
        // A syslog priority gives its level by number, with no word to look for, so a leading '<'
        // counts as a sign of every rank.
        if (!line.empty() && line[0] == '<') return true;
        for (size_t i = 0; i < line.size();) {
            if (!isLetter(line[i])) {
                ++i;
                continue;
            }
            size_t e = i;
            // The run is lowered by setting bit 0x20, which is right for ASCII letters alone;
            // isLetter guarantees that. Whole runs are compared, so "errors" does not match
            // "error".
            std::string run;
            while (e < line.size() && isLetter(line[e])) run += static_cast<char>(line[e++] | 0x20);
            // Single letters are compared in their own case, so "E" is a sign and "e" is not.
            if (e - i == 1 && signs.letters.find(line[i]) != std::string::npos) return true;
            for (const std::string& word : signs.words)
                if (run == word) return true;
            // Continues after the whole run; starting again inside it would find "error" in
            // "xerror".
            i = e;
        }
        return false;
    };
    // Includes near misses such as "errors", "warned" and "xlevel=error", and two bytes of a UTF-8
    // letter, so that the signs are tried next to text that looks like them.
    const char* pieces[] = {"ERROR", "error:", "Error", "err", "FATAL", "Crit", "severe", "Emergency", "alert", "PANIC",
                            "fail|", "ftl", "WARN", "warning:", "Wrn", "INFO", "notice", "inf", "DEBUG", "trace",
                            "[main/ERROR]", "[x.WARN]", "(fatal)", "<debug>", "app.WARNING:", "level=50", "lvl=warn",
                            "severity: error", "loglevel=DEBUG", "\"level\":\"error\"", "level=45", "E/Tag:", "W",
                            "E", "F", "A", "I", "D", "V", "1200", "1201", "errors", "failed", "warned", "xlevel=error",
                            "2026-10-29 14:30:05", "10-29 14:30:05.123", "Oct 11 22:14:15", "host", "app:", "-", "|",
                            "msg", "disk", "low", "a", "b", "\xC3\xA9", "[2026-10-29 14:30:05]"};
    // Lines of known forms come first, then two at the edge of the head: after 250 letters and a
    // space, ERROR fills bytes 251 to 255, the last ones read, and after 254 spaces E stands at
    // byte 254.
    std::vector<std::string> lines = {"ERROR something", "error: something", "<11>Oct 11 22:14:15 host app: x",
                                      "10-29 14:30:05.123  1200  1201 E Tag: message", "E/Tag(1234): message",
                                      "a b level=error", "{\"level\": 'error'}", std::string(250, 'x') + " ERROR",
                                      std::string(254, ' ') + "E x"};
    // A fixed seed and a generator written out here give the same lines on every run and with
    // every standard library, so a failure can be repeated. Unsigned arithmetic wraps by
    // definition, which serves as the modulus.
    uint32_t state = 11;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        state = state * 1664525u + 1013904223u;
        // The top four bits give 1 to 16 pieces. The low bits of such a generator repeat after
        // short periods, so the choices below shift them away too.
        const int words = 1 + static_cast<int>(state >> 28);
        for (int w = 0; w < words; ++w) {
            state = state * 1664525u + 1013904223u;
            if (w) line += (state >> 8) % 3 ? " " : "  ";
            line += pieces[(state >> 12) % std::size(pieces)];
        }
        lines.push_back(line);
    }
    for (uint8_t level = 1; level <= 4; ++level) {
        const LevelSigns signs = SignsOfLevel(level);
        int reached = 0;
        for (const std::string& line : lines) {
            LineFields fields;
            ParseLine(line, fields);
            // A line counts for its own rank and for the ranks below it: an error line must hold a
            // sign in the sets for 1, 2, 3 and 4.
            if (fields.level < level) continue;
            ++reached;
            EXPECT_TRUE(hasSign(line, signs)) << int(level) << ": " << line;
        }
        // Without this minimum the test would also pass if the random lines hardly ever produced a
        // level.
        EXPECT_GT(reached, 500) << int(level);
    }
    // The words of a rank hold those of the ranks above it.
    EXPECT_LT(SignsOfLevel(4).words.size(), SignsOfLevel(3).words.size());
    // Compared as one string, so the order of the letters matters as well as the set.
    EXPECT_EQ(SignsOfLevel(4).letters, "AEF");
}

// ---- ParseLine: stamps after levels, spans, bounds ----

TEST(LogLine, StampAndSpans) {
    // Here the span of a stamp takes in its brackets, unlike the start that FindStamp reports, but
    // only when they are closed: the second case lacks the closing one and its span is the bare
    // stamp. A stamp may also follow a level that opens the line, as in "WARN - 2026-10-29
    // 14:30:05"; with another word before the level it is not looked for.
    struct Case {
        const char* line;
        const char* stampSpan;  // null: no stamp
        int64_t ms;
        uint8_t level;
        const char* levelSpan;
    } cases[] = {
        {"[2026-10-29 14:30:05] x", "[2026-10-29 14:30:05]", DateMs(2026, 10, 29, 14, 30, 5), 0, ""},
        {"[2026-10-29 14:30:05 x", "2026-10-29 14:30:05", DateMs(2026, 10, 29, 14, 30, 5), 0, ""},
        {"ERROR [2026-10-29 14:30:05] boom", "[2026-10-29 14:30:05]", DateMs(2026, 10, 29, 14, 30, 5), 4, "ERROR"},
        {"WARN - 2026-10-29 14:30:05 low disk", "2026-10-29 14:30:05", DateMs(2026, 10, 29, 14, 30, 5), 3, "WARN"},
        {"INFO | 14:30:05 up", "14:30:05", TimeMs(14, 30, 5), 2, "INFO"},
        {"x ERROR [2026-10-29 14:30:05] boom", nullptr, 0, 4, "ERROR"},
        {"[ERROR] 2026-10-29 14:30:05 boom", "2026-10-29 14:30:05", DateMs(2026, 10, 29, 14, 30, 5), 4, "[ERROR]"},
        {"<13>[2026-10-29 14:30:05] x", "[2026-10-29 14:30:05]", DateMs(2026, 10, 29, 14, 30, 5), 2, "<13>"},
        {"2026-10-29 14:30:05\r\n", "2026-10-29 14:30:05", DateMs(2026, 10, 29, 14, 30, 5), 0, ""},
    };
    for (const Case& c : cases) {
        const std::string_view line = c.line;
        LineFields fields;
        ParseLine(line, fields);
        EXPECT_EQ(fields.hasStamp, c.stampSpan != nullptr) << c.line;
        // As with FindStamp, a null text must not reach the comparison or the search.
        if (fields.hasStamp && c.stampSpan) {
            EXPECT_EQ(SpanText(line, fields.stampStart, fields.stampEnd), c.stampSpan) << c.line;
            EXPECT_EQ(fields.stampStart, line.find(c.stampSpan)) << c.line;
            EXPECT_EQ(fields.stamp.ms, c.ms) << c.line;
        }
        EXPECT_EQ(fields.level, c.level) << c.line;
        EXPECT_EQ(SpanText(line, fields.levelStart, fields.levelEnd), c.levelSpan) << c.line;
    }
}

TEST(LogLine, OnlyTheFirst256BytesAreRead) {
    // A JSON line whose "ts" value begins at `at`: its 20 bytes end at at + 20.
    auto line = [](size_t at) {
        // Head and tail are 8 bytes each, so at must be at least 16 or the unsigned length of the
        // filler wraps. For 236 the filler is 220 bytes.
        const std::string head = "{\"msg\":\"";
        const std::string tail = "\",\"ts\":\"";
        std::string s = head + std::string(at - head.size() - tail.size(), 'x') + tail;
        return s + "2026-10-29T14:30:05Z\",\"level\":\"error\"}";
    };
    // The same object serves three lines on purpose: the last checks show that ParseLine clears
    // what the line before left in it.
    LineFields fields;
    ParseLine(line(236), fields);
    EXPECT_TRUE(fields.hasStamp);
    EXPECT_EQ(fields.stampEnd, 256u);
    // The value now ends at 257, so the Z falls outside, but the clock ends at 256 and is whole.
    ParseLine(line(237), fields);
    EXPECT_TRUE(fields.hasStamp) << "only the zone is cut off";
    EXPECT_EQ(fields.stampEnd, 256u);
    // The last digit of the seconds is cut off, leaving "14:30:0", which is no clock. The level
    // key lies beyond the 256 bytes as well, so the line gives nothing.
    ParseLine(line(238), fields);
    EXPECT_FALSE(fields.hasStamp) << "the clock is cut short at the 256th byte";
    EXPECT_EQ(fields.level, 0);
    EXPECT_EQ(fields.stampStart, 0u);

    LineFields empty;
    ParseLine("", empty);
    EXPECT_FALSE(empty.hasStamp);
    EXPECT_EQ(empty.level, 0);
}

// ---- LevelOf: entries across lines ----

TEST(LogLevelOf, ContinuationLinesInheritTheirEntry) {
    // Each expected state follows from the line and the state before it, so the order of the rows
    // matters. Until a stamp has been seen, plain text is an entry of its own and does not take
    // over the ERROR above it. Afterwards a line with neither stamp nor level continues the entry
    // and inherits its level. A level without a stamp opens a new entry, and a stamp without a
    // level resets the level to 0.
    struct Step {
        const char* line;
        LineLevel want;
    } steps[] = {
        {"hello world", {0, false, false}},
        {"more text before any stamp", {0, false, false}},
        {"ERROR: no stamp yet", {4, false, false}},
        {"plain text", {0, false, false}},
        {"2026-10-29 14:30:05 ERROR boom", {4, true, false}},
        {"java.lang.IllegalStateException: boom", {4, true, true}},
        {"\tat com.example.Foo.bar(Foo.java:10)", {4, true, true}},
        {"at com.example.App.main(App.java:5)", {4, true, true}},
        {"Caused by: java.io.IOException: disk", {4, true, true}},
        {"    ... 2 more", {4, true, true}},
        {"...", {4, true, true}},
        {"", {4, true, true}},
        {"\r", {4, true, true}},
        {"Traceback (most recent call last):", {4, true, true}},
        {"ValueError: bad", {4, true, true}},
        {"WARN no stamp but a level", {3, true, false}},
        {"2026-10-29 14:30:06 all is well", {0, true, false}},
        {"a line of its entry", {0, true, true}},
        {"2026-10-29 14:30:07 INFO up", {2, true, false}},
        {"attention please", {2, true, true}},
    };
    LineLevel state;
    for (const Step& step : steps) {
        LineFields scratch;
        // No line has level 9, so the check below fails if LevelOf leaves the caller's fields
        // untouched on a continuation line. The inherited level belongs in the returned state,
        // while the fields describe the line itself.
        scratch.level = 9;
        state = LevelOf(step.line, state, scratch);
        EXPECT_EQ(state, step.want) << '"' << step.line << '"';
        if (state.continuation) { EXPECT_EQ(scratch.level, 0) << step.line; }
    }
}

// ---- Stamps compared, rolled and printed ----

TEST(LogStampValues, KindRollAndFormat) {
    // Stamps order by ms first; at equal ms the one without a date comes before the dated one.
    EXPECT_LT((Stamp{5, false}), (Stamp{5, true}));
    EXPECT_LT((Stamp{4, true}), (Stamp{5, false}));
    EXPECT_EQ((Stamp{5, true}), (Stamp{5, true}));

    // Kind 0 is a time of day, 1 a date without a year and 2 a full date. Kind 1 is told by the
    // value alone: it covers 1904, where such dates are placed, and 1905, which they reach when
    // rolled forward a year. The days on either side of these two years are already kind 2.
    struct Kind {
        Stamp stamp;
        int kind;
    } kinds[] = {
        {{TimeMs(14, 30, 5), false}, 0},       {{DateMs(1904, 10, 29), true}, 1}, {{DateMs(1905, 12, 31), true}, 1},
        {{DateMs(1903, 12, 31), true}, 2},     {{DateMs(1906, 1, 1), true}, 2},   {{DateMs(2026, 10, 29), true}, 2},
        {{DateMs(1960, 1, 1), true}, 2},
    };
    for (const Kind& k : kinds) EXPECT_EQ(StampKind(k.stamp), k.kind) << k.stamp.ms;

    // Carries a stamp past midnight or New Year when it is earlier than its reference: 00:00:01
    // after 23:59:59 becomes one day plus 1000 ms. Equal or later stamps stay, and full dates are
    // not moved. Feb 29 rolled into 1905 lands on March 1, as that year has no such day. Stamps of
    // different kinds cannot be compared, so the result is empty.
    struct Roll {
        Stamp stamp, reference;
        std::optional<Stamp> want;
    } rolls[] = {
        {{TimeMs(0, 0, 1), false}, {TimeMs(23, 59, 59), false}, Stamp{kMsPerDay + 1000, false}},
        {{TimeMs(23, 59, 59), false}, {TimeMs(0, 0, 1), false}, Stamp{TimeMs(23, 59, 59), false}},
        {{TimeMs(5, 0, 0), false}, {TimeMs(5, 0, 0), false}, Stamp{TimeMs(5, 0, 0), false}},
        {{DateMs(1904, 1, 1), true}, {DateMs(1904, 12, 31, 23, 59, 59), true}, Stamp{DateMs(1905, 1, 1), true}},
        {{DateMs(1904, 2, 29, 8), true}, {DateMs(1904, 3, 1), true}, Stamp{DateMs(1905, 3, 1, 8), true}},
        {{DateMs(2026, 1, 1), true}, {DateMs(2026, 12, 31), true}, Stamp{DateMs(2026, 1, 1), true}},
        {{TimeMs(0, 0, 1), false}, {DateMs(2026, 12, 31), true}, std::nullopt},
        {{DateMs(1904, 1, 1), true}, {DateMs(2026, 12, 31), true}, std::nullopt},
    };
    for (const Roll& r : rolls) EXPECT_EQ(RollForward(r.stamp, r.reference), r.want) << r.stamp.ms;

    struct Print {
        Stamp stamp;
        const wchar_t* text;
    } prints[] = {
        {{TimeMs(14, 30, 5), false}, L"14:30:05"},
        {{TimeMs(14, 30, 5, 250), false}, L"14:30:05.250"},
        {{kMsPerDay + 1000, false}, L"00:00:01"},
        {{DateMs(1904, 10, 29, 14, 30, 5), true}, L"Oct 29 14:30:05"},
        {{DateMs(1905, 1, 1), true}, L"Jan 1 00:00:00"},
        {{DateMs(2026, 10, 29, 14, 30, 5, 250), true}, L"2026-10-29 14:30:05.250"},
        {{DateMs(1969, 12, 31, 23, 59, 59, 999), true}, L"1969-12-31 23:59:59.999"},
    };
    for (const Print& p : prints) EXPECT_EQ(FormatStamp(p.stamp), p.text);

    // What ParseStamp reads, printed, reads back the same.
    StampParse parsed;
    ASSERT_TRUE(ParseStamp("Oct 29 14:30:05", 0, false, parsed));
    EXPECT_EQ(FormatStamp({parsed.ms, parsed.hasDate}), L"Oct 29 14:30:05");
    EXPECT_EQ(StampKind({parsed.ms, parsed.hasDate}), 1);
    EXPECT_EQ(StampOf("x"), std::nullopt);
    // The second member is false because the line has a time and no date; the brackets do not
    // matter to the value.
    EXPECT_EQ(StampOf("[14:30:05] x"), (Stamp{TimeMs(14, 30, 5), false}));
}

// ---- Real lines ----

namespace {

// One line of a fixture as ParseLine sees it alone, and in entry as LevelOf sees it after the
// lines before. The two differ on a continuation line, where level is 0 and entry holds the
// inherited one.
struct Expected {
    const char* stamp;      // FormatStamp of the line's stamp; null when it has none
    const char* stampSpan;  // the text of the stamp's span
    uint8_t level;
    const char* levelSpan;
    LineLevel entry;        // LevelOf, line after line from the file's start
};

// Checks every line twice: ParseLine for the line's own fields and spans, then LevelOf with the
// state carried from the line above. Comparing the printed stamp with text covers the value, the
// kind and the format in one step.
void CheckFile(const std::wstring& name, const std::vector<Expected>& expected) {
    const std::vector<std::string> lines = FileLines(name);
    // Must be fatal, as expected is indexed by line below. It ends CheckFile alone and marks the
    // test as failed.
    ASSERT_EQ(lines.size(), expected.size()) << ToUtf8(name);
    // Starts as it would at the top of a file, with no level and no stamp seen, and must be passed
    // through the lines in order.
    LineLevel state;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const Expected& e = expected[i];
        const std::string where = ToUtf8(name) + " line " + std::to_string(i + 1);
        LineFields fields;
        ParseLine(line, fields);
        EXPECT_EQ(fields.hasStamp, e.stamp != nullptr) << where;
        if (fields.hasStamp && e.stamp) {
            EXPECT_EQ(ToUtf8(FormatStamp({fields.stamp.ms, fields.stamp.hasDate})), e.stamp) << where;
            EXPECT_EQ(SpanText(line, fields.stampStart, fields.stampEnd), e.stampSpan) << where;
            EXPECT_EQ(fields.stampStart, line.find(e.stampSpan)) << where;
        }
        EXPECT_EQ(fields.level, e.level) << where;
        EXPECT_EQ(SpanText(line, fields.levelStart, fields.levelEnd), e.levelSpan) << where;
        if (e.level) { EXPECT_EQ(fields.levelStart, line.find(e.levelSpan)) << where; }
        LineFields scratch;
        state = LevelOf(line, state, scratch);
        EXPECT_EQ(state, e.entry) << where;
    }
}

// Own is a line that opens an entry and Continues one that belongs to the entry above. In both,
// stamped tells whether a stamp has been seen so far, not whether this line has one.
constexpr LineLevel Own(uint8_t level, bool stamped) { return {level, stamped, false}; }
constexpr LineLevel Continues(uint8_t level, bool stamped) { return {level, stamped, true}; }

}  // namespace

// The priority decides the level: 34 mod 8 is 2 and ranks as an error, while 13 and 165 both leave
// 5 and rank as info. The two spaces in "Feb  5" stay in the span but print as one. The last line
// has no stamp of its own, yet its entry is stamped because earlier lines were.
TEST(LogRealLines, Rfc3164Examples) {
    CheckFile(L"rfc3164.log", {
        {"Oct 11 22:14:15", "Oct 11 22:14:15", 4, "<34>", Own(4, true)},
        {"Feb 5 17:32:18", "Feb  5 17:32:18", 2, "<13>", Own(2, true)},
        {"Aug 24 05:34:00", "Aug 24 05:34:00", 2, "<165>", Own(2, true)},
        {nullptr, "", 4, "<0>", Own(4, true)},
    });
}

// The offset -07:00 is part of the span but does not shift the clock, which prints as 05:14:15.
// The fraction .000003 is below a millisecond, so it is cut to 0 and not printed.
TEST(LogRealLines, Rfc5424Examples) {
    CheckFile(L"rfc5424.log", {
        {"2003-10-11 22:14:15.003", "2003-10-11T22:14:15.003Z", 4, "<34>", Own(4, true)},
        {"2003-08-24 05:14:15", "2003-08-24T05:14:15.000003-07:00", 2, "<165>", Own(2, true)},
        {"2003-10-11 22:14:15.003", "2003-10-11T22:14:15.003Z", 2, "<165>", Own(2, true)},
        {"2003-10-11 22:14:15.003", "2003-10-11T22:14:15.003Z", 2, "<165>", Own(2, true)},
    });
}

// The span takes in the brackets and the zone. The printed time is the one written in the line,
// with neither -0700 nor +0100 applied.
TEST(LogRealLines, ApacheCommonLogFormat) {
    CheckFile(L"apache_clf.log", {
        {"2000-10-10 13:55:36", "[10/Oct/2000:13:55:36 -0700]", 0, "", Own(0, true)},
        {"2026-10-29 14:30:05", "[29/Oct/2026:14:30:05 +0100]", 0, "", Own(0, true)},
        {"2026-10-29 14:30:06", "[29/Oct/2026:14:30:06 +0100]", 0, "", Own(0, true)},
    });
}

// The first five lines have a level but no stamp, so each opens an entry with stamped still false.
// The last line brings the first stamp; its comma before the milliseconds prints as a dot.
TEST(LogRealLines, PythonLoggingDefaultOutput) {
    CheckFile(L"python_logging.log", {
        {nullptr, "", 3, "WARNING", Own(3, false)},
        {nullptr, "", 2, "INFO", Own(2, false)},
        {nullptr, "", 1, "DEBUG", Own(1, false)},
        {nullptr, "", 4, "ERROR", Own(4, false)},
        {nullptr, "", 4, "CRITICAL", Own(4, false)},
        {"2026-10-29 14:30:05.612", "2026-10-29 14:30:05,612", 3, "WARNING", Own(3, true)},
    });
}

// The six lines of the trace have no level of their own and inherit 4 from the ERROR line, until
// the stamped INFO line opens the next entry.
TEST(LogRealLines, JavaStackTrace) {
    CheckFile(L"java_trace.log", {
        {"14:30:05.123", "14:30:05.123", 4, "ERROR", Own(4, true)},
        {nullptr, "", 0, "", Continues(4, true)},
        {nullptr, "", 0, "", Continues(4, true)},
        {nullptr, "", 0, "", Continues(4, true)},
        {nullptr, "", 0, "", Continues(4, true)},
        {nullptr, "", 0, "", Continues(4, true)},
        {nullptr, "", 0, "", Continues(4, true)},
        {"14:30:06.001", "14:30:06.001", 2, "INFO", Own(2, true)},
    });
}

// A stamp is enough to open an entry, so every line is its own even when the time repeats and no
// level is given.
TEST(LogRealLines, DebianDpkgLog) {
    CheckFile(L"dpkg.log", {
        {"2025-06-24 14:36:25", "2025-06-24 14:36:25", 0, "", Own(0, true)},
        {"2025-06-24 14:36:25", "2025-06-24 14:36:25", 0, "", Own(0, true)},
        {"2025-06-24 14:36:25", "2025-06-24 14:36:25", 0, "", Own(0, true)},
        {"2026-10-15 21:36:36", "2026-10-15 21:36:36", 0, "", Own(0, true)},
        {"2026-10-15 21:36:39", "2026-10-15 21:36:39", 0, "", Own(0, true)},
        {"2026-10-15 21:36:39", "2026-10-15 21:36:39", 0, "", Own(0, true)},
        {"2026-10-15 21:36:39", "2026-10-15 21:36:39", 0, "", Own(0, true)},
        {"2026-10-15 21:36:39", "2026-10-15 21:36:39", 0, "", Own(0, true)},
        {"2026-12-13 14:17:25", "2026-12-13 14:17:25", 0, "", Own(0, true)},
        {"2026-12-13 14:17:25", "2026-12-13 14:17:25", 0, "", Own(0, true)},
        {"2026-12-13 14:17:25", "2026-12-13 14:17:25", 0, "", Own(0, true)},
    });
}

// The program name comes first: no stamp is found, so every line is an entry of its own.
TEST(LogRealLines, DebianAlternativesLog) {
    CheckFile(L"alternatives.log", {
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
    });
}

// "Start-Date: 2026-05-09  07:28:46": a date after a key that is no stamp key.
TEST(LogRealLines, DebianAptHistoryLog) {
    // The fifth line shows that a line can continue an entry even when no stamp has been seen; it
    // inherits level 0 and stamped stays false.
    CheckFile(L"apt_history.log", {
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Continues(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
        {nullptr, "", 0, "", Own(0, false)},
    });
}

// " UTC" counts as the zone and belongs to the span. The lines after ERROR and FATAL repeat their
// time but carry a stamp of their own, so they open new entries with level 0 and do not inherit
// the 4 above them.
TEST(LogRealLines, PostgreSqlServerLog) {
    CheckFile(L"postgresql.log", {
        {"2024-03-12 09:15:02.417", "2024-03-12 09:15:02.417 UTC", 0, "", Own(0, true)},
        {"2024-03-12 09:15:02.418", "2024-03-12 09:15:02.418 UTC", 0, "", Own(0, true)},
        {"2024-03-12 09:15:02.425", "2024-03-12 09:15:02.425 UTC", 0, "", Own(0, true)},
        {"2024-03-12 09:20:11.002", "2024-03-12 09:20:11.002 UTC", 3, "WARNING", Own(3, true)},
        {"2024-03-12 09:21:37.815", "2024-03-12 09:21:37.815 UTC", 4, "ERROR", Own(4, true)},
        {"2024-03-12 09:21:37.815", "2024-03-12 09:21:37.815 UTC", 0, "", Own(0, true)},
        {"2024-03-12 09:30:00.120", "2024-03-12 09:30:00.120 UTC", 4, "FATAL", Own(4, true)},
        {"2024-03-12 09:30:00.120", "2024-03-12 09:30:00.120 UTC", 0, "", Own(0, true)},
    });
}
