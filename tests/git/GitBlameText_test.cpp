// The texts of blame: the age of a commit, its date in the user's formats and local time, and the
// tip and notice lines made of a commit.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "git/Git.h"

namespace {

TEST(GitBlameText, RelativeTime) {
    const int64_t now = 1704164645;  // 2024-01-02 03:04:05 UTC
    struct Case {
        int64_t age;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"just now"},
        {59, L"just now"},
        {-100, L"just now"},  // a commit time in the future
        {60, L"1 minute ago"},
        {90, L"1 minute ago"},
        {3599, L"59 minutes ago"},
        {3600, L"1 hour ago"},
        {86399, L"23 hours ago"},
        {86400, L"1 day ago"},
        {13 * 86400, L"13 days ago"},
        {14 * 86400, L"2 weeks ago"},
        {8 * 604800, L"8 weeks ago"},
        {5184000 - 1, L"8 weeks ago"},
        {5184000, L"2 months ago"},
        {31536000 - 1, L"12 months ago"},
        {400 * 86400, L"1 year ago"},
        {3 * 31536000, L"3 years ago"},
        {now, L"54 years ago"},  // a commit without author time counts from 1970
    };
    for (const Case& c : cases) EXPECT_EQ(git::RelativeTime(now - c.age, now), c.text) << c.age;
}

TEST(GitBlameText, AbsoluteTimeInTheGivenFormatsAndZone) {
    TIME_ZONE_INFORMATION plusTwo{};
    plusTwo.Bias = -120;  // two hours east of UTC, no daylight saving
    const git::TimeFormats formats{L"yyyy-MM-dd", L"HH:mm", &plusTwo};
    struct Case {
        int64_t time;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"1970-01-01 02:00"},
        {-5, L"1970-01-01 02:00"},  // before 1970 counts as 1970
        {1704164645, L"2024-01-02 05:04"},  // seconds dropped
        {1704238200, L"2024-01-03 01:30"},  // 23:30 UTC is the next day here
        {INT64_MAX, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(git::AbsoluteTime(c.time, formats), c.text) << c.time;

    // The user's own formats: a date and a time, without the seconds.
    const std::wstring own = git::AbsoluteTime(1704164645);
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(own.find(L":05"), std::wstring::npos) << ToUtf8(own);
}

TEST(GitBlameText, TipAndNoticeOfACommit) {
    git::Commit commit;
    commit.id = "0123456789abcdef0123456789abcdef01234567";
    commit.author = L"Ann Example";
    commit.summary = L"Fix the sum";
    commit.time = 1704164645;
    const std::wstring date = git::AbsoluteTime(commit.time);
    EXPECT_EQ(git::BlameTip(commit), L"0123456  Ann Example  " + date + L"\nFix the sum");
    EXPECT_EQ(git::BlameLineText(commit), L"0123456  Ann Example  " + date + L"  Fix the sum");

    // Without an author time the tip shows 1970's date.
    commit.time = 0;
    EXPECT_EQ(git::BlameTip(commit), L"0123456  Ann Example  " + git::AbsoluteTime(0) + L"\nFix the sum");
    EXPECT_NE(git::AbsoluteTime(0).find(L"1970"), std::wstring::npos);
    // A short id is shown whole.
    commit.id = "abc";
    EXPECT_EQ(git::BlameLineText(commit).substr(0, 5), L"abc  ");
}

}  // namespace
