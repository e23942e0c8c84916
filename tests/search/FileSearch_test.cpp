// The search of one file's text: literal and regular-expression hits, lines and their offsets, the
// limits on records and matches per line, the replaced text, and the vectorised needle scan.
#include <gtest/gtest.h>

#include "search/FileSearch.h"

#include <string>
#include <vector>

#include "base/Text.h"

namespace {

// The outcome of one search. The count and the number of hits can differ, as hits stop being
// recorded at a limit while counting goes on. A count of -1 means the expression gave up on the
// text. The replaced text stays empty unless a replacement was asked for and something matched.
struct Searched {
    int64_t count = 0;
    std::vector<FindHit> hits;
    std::wstring replaced;
};

// Runs SearchFileText as a run would, the needle and expression prepared from the options.
Searched Search(const SearchOptions& options, const std::wstring& text, bool replace = false) {
    FindJob job;
    job.options = options;
    // The run keeps only a pointer to the job, so the job has to outlive it. Both live here until
    // the search has returned.
    FileSearchRun run;
    run.job = &job;
    std::shared_ptr<const regex::Pattern> pattern;
    EXPECT_TRUE(PrepareFileSearch(run, pattern));
    std::unique_ptr<regex::Matcher> matcher;
    // Without a pattern there is nothing to match with, and the search is given a null matcher and
    // the prepared needle.
    if (pattern) matcher = std::make_unique<regex::Matcher>(pattern);
    Searched out;
    // A null replacement target asks for the search alone. The needle and replacement come from
    // the run, after preparation, and not from the raw options.
    out.count = SearchFileText(job, text, out.hits, replace ? &out.replaced : nullptr, matcher.get(), run.needle,
                               run.replacement);
    return out;
}

// The defaults give a case-sensitive literal search for any part of a word, so a case names only
// what it changes.
SearchOptions Options(const char* what, SearchMode mode = SearchMode::Normal, bool matchCase = true,
                      bool wholeWord = false, const char* with = "") {
    SearchOptions o;
    o.what = what;
    o.with = with;
    o.mode = mode;
    o.matchCase = matchCase;
    o.wholeWord = wholeWord;
    return o;
}

constexpr auto kNormal = SearchMode::Normal;
constexpr auto kExtended = SearchMode::Extended;
constexpr auto kRegex = SearchMode::RegularExpression;

TEST(FileSearchText, CountsLinesAndOffsets) {
    struct Hit {
        int64_t line, start, end;
    };
    struct Case {
        const char* name;
        SearchOptions options;
        std::wstring text;
        int64_t count;
        std::vector<Hit> hits;
    } cases[] = {
        {"plain, two lines", Options("ab"), L"xab\nab ab", 3, {{0, 1, 3}, {1, 0, 2}, {1, 3, 5}}},
        {"matches do not overlap", Options("aa"), L"aaaaa", 2, {{0, 0, 2}, {0, 2, 4}}},
        {"offsets are UTF-8 bytes of the whole line", Options("x"), L"\u00e9\u2603\U0001F600x", 1, {{0, 9, 10}}},
        {"case folded when match case is off", Options("\xc3\x84RGER", kNormal, false), L"\u00e4rger \u00c4rger",
         2, {{0, 0, 6}, {0, 7, 13}}},
        {"case kept when it is on", Options("Ab"), L"ab Ab AB", 1, {{0, 3, 5}}},
        {"an extended line break finds nothing", Options("a\\nb", kExtended), L"a\nb a\r\nb", 0, {}},
        {"an extended tab is found", Options("a\\tb", kExtended), L"a\tb", 1, {{0, 0, 3}}},
        {"an extended CR is a line break and finds nothing", Options("x\\r", kExtended), L"x\r\nx\rx", 0, {}},
        // Lines are counted as the editor counts them, for the hits to open where they are.
        {"a lone CR ends a line", Options("b"), L"a\rb\rb", 2, {{1, 0, 1}, {2, 0, 1}}},
        {"CR, LF and CR LF each end one line", Options("b"), L"b\r\nb\rb\nb\n\rb", 5,
         {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {5, 0, 1}}},
        {"whole word", Options("cat", kNormal, true, true), L"cat cats concat cat_id cat.\ncat", 3,
         {{0, 0, 3}, {0, 23, 26}, {1, 0, 3}}},
        {"whole word tries one character further", Options("aa", kNormal, true, true), L"aaa aa", 1, {{0, 4, 6}}},
        {"an empty needle finds nothing", Options(""), L"abc", 0, {}},
        {"regex caret at every line", Options("^a", kRegex), L"ab\r\nab\nba", 2, {{0, 0, 1}, {1, 0, 1}}},
        {"regex ending in CR never matches: the CR ends the line", Options("b\\r", kRegex), L"ab\r\nab\rc", 0, {}},
        {"regex lines end at a lone CR too", Options("^c|b$", kRegex), L"ab\r\nab\rc", 3, {{0, 1, 2}, {1, 1, 2}, {2, 0, 1}}},
        {"regex dollar at each line end", Options("b$", kRegex), L"ab\r\nab\nab", 3,
         {{0, 1, 2}, {1, 1, 2}, {2, 1, 2}}},
        {"regex empty matches step one character", Options("x*", kRegex), L"ab", 3,
         {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}}},
        {"regex after an empty match a longer one at the same place", Options("x*|a", kRegex), L"a\n\U0001F600", 5,
         {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {1, 4, 4}}},
        {"regex whole word", Options("ca.", kRegex, true, true), L"cat cats cat", 2, {{0, 0, 3}, {0, 9, 12}}},
        {"regex ignoring case", Options("\xc3\xa4rger", kRegex, false), L"\u00c4RGER", 1, {{0, 0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Searched s = Search(c.options, c.text);
        EXPECT_EQ(s.count, c.count);
        // The sizes must agree before the loop indexes both lists; a mismatch ends the test here,
        // and the later cases do not run.
        ASSERT_EQ(s.hits.size(), c.hits.size());
        for (size_t i = 0; i < c.hits.size(); ++i) {
            EXPECT_EQ(s.hits[i].line, c.hits[i].line) << i;
            EXPECT_EQ(s.hits[i].start, c.hits[i].start) << i;
            EXPECT_EQ(s.hits[i].end, c.hits[i].end) << i;
        }
    }
}

TEST(FileSearchText, HitTextsAndLimits) {
    // Each hit carries its line's text without the line end.
    Searched s = Search(Options("b"), L"a b b\r\nc b\n");
    ASSERT_EQ(s.hits.size(), 3u);
    EXPECT_EQ(s.hits[0].text, "a b b");
    EXPECT_EQ(s.hits[1].text, "a b b");
    EXPECT_EQ(s.hits[2].text, "c b");

    // A line of 30000 units: its text is cut to 20000 units, a hit beyond keeps its real offsets.
    std::wstring longLine(30000, L'.');
    // The line is all ASCII, so unit 25000 is also byte 25000 and the expected start needs no
    // conversion.
    longLine[25000] = L'z';
    s = Search(Options("z"), longLine);
    ASSERT_EQ(s.hits.size(), 1u);
    EXPECT_EQ(s.hits[0].text.size(), 20000u);
    EXPECT_EQ(s.hits[0].start, 25000);
    // The cut never leaves half a surrogate pair.
    std::wstring pairs(19999, L'.');
    // The pair takes units 19999 and 20000, so a cut at 20000 units would split it. The text
    // therefore ends one unit earlier, with the dots alone.
    pairs += L"\U0001F600 z";
    s = Search(Options("z"), pairs);
    ASSERT_EQ(s.hits.size(), 1u);
    EXPECT_EQ(s.hits[0].text, std::string(19999, '.'));

    // 6000 hits: all counted, 5000 recorded.
    std::wstring many;
    for (int i = 0; i < 6000; ++i) many += L"k\n";
    s = Search(Options("k"), many);
    EXPECT_EQ(s.count, 6000);
    EXPECT_EQ(s.hits.size(), kMaxFileHits);
    EXPECT_EQ(s.hits.back().line, 4999);

    // A line with 20000 matches of an expression counts 10001 of them.
    s = Search(Options("a", kRegex), std::wstring(20000, L'a'));
    EXPECT_EQ(s.count, kMaxLineMatches + 1);

    // Lines ended by lone CRs, LFs and CR LFs in turn, long enough for the scans that take eight units at
    // a time: every hit is on its own line, as the editor numbers them, with its line's text.
    std::wstring mixed;
    const wchar_t* breaks[] = {L"\r", L"\n", L"\r\n"};
    // Zero to ten dots against three kinds of break: 11 and 3 share no factor, so each pairing
    // comes up within the first 33 lines, and the breaks fall at shifting places within the
    // eight-unit blocks.
    for (int i = 0; i < 60; ++i) mixed += std::wstring(static_cast<size_t>(i % 11), L'.') + L"q" + breaks[i % 3];
    // The literal, the expression and the case-folded search must all number the lines alike, so
    // each runs over the same text.
    for (const SearchOptions& options : {Options("q"), Options("q", kRegex), Options("Q", kNormal, false)}) {
        s = Search(options, mixed);
        ASSERT_EQ(s.hits.size(), 60u);
        for (size_t i = 0; i < s.hits.size(); ++i) {
            EXPECT_EQ(s.hits[i].line, static_cast<int64_t>(i));
            EXPECT_EQ(s.hits[i].text, std::string(i % 11, '.') + "q") << i;
        }
    }
}

TEST(FileSearchText, ReplacedText) {
    struct Case {
        const char* name;
        SearchOptions options;
        // For x*|a on "a", the empty match at 0, the a itself and the empty match at 1 each become
        // a dash, giving three. Units outside a match are copied, so "ba" gives "-b---". In a
        // replacement, \9 without such a group adds nothing, while the unknown escape \q stays as
        // written.
        std::wstring text, replaced;
    } cases[] = {
        {"plain, line ends kept", Options("ab", kNormal, true, false, "X"), L"ab\r\nzab\rab\n", L"X\r\nzX\rX\n"},
        {"case folded", Options("AB", kNormal, false, false, "x"), L"Ab aB", L"x x"},
        {"extended replacement", Options("a", kExtended, true, false, "\\t"), L"bab", L"b\tb"},
        {"regex groups", Options("(a)b", kRegex, true, false, "\\1-\\0"), L"ab\r\ncab", L"a-ab\r\nca-ab"},
        {"regex escapes and unknown groups", Options("b", kRegex, true, false, "\\\\\\n\\9\\q"), L"abc",
         L"a\\\n\\qc"},
        {"regex empty matches", Options("x*", kRegex, true, false, "-"), L"ab\nc", L"-a-b-\n-c-"},
        {"regex empty then longer at one place", Options("x*|a", kRegex, true, false, "-"), L"a\nba", L"---\n-b---"},
        {"regex lazy", Options("a*?", kRegex, true, false, "-"), L"aa", L"-----"},
        {"whole word only", Options("cat", kNormal, true, true, "dog"), L"cat cats", L"dog cats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf8(Search(c.options, c.text, true).replaced), ToUtf8(c.replaced));
    }
    // No match: no replaced text, so nothing is written.
    EXPECT_TRUE(Search(Options("zz", kNormal, true, false, "y"), L"abc", true).replaced.empty());
}

TEST(FileSearchText, ExpandRegexReplacementOfOneMatch) {
    // The second group is optional and takes no part in matching "ab", which lets a case below
    // refer to a group that is unset.
    auto pattern = regex::Pattern::Compile(std::wstring_view(L"(a)(x)?b"), {});
    ASSERT_TRUE(pattern);
    regex::Matcher matcher(pattern);
    const std::wstring subject = L"zab";
    // The expansion reads the groups from the matcher, so a successful Find has to come first, on
    // the same subject that is passed later.
    ASSERT_EQ(matcher.Find(std::wstring_view(subject)), regex::Result::Match);
    struct Case {
        const wchar_t* replacement;
        const wchar_t* out;
    } cases[] = {
        {L"\\1-\\0", L"<a-ab"}, {L"[\\2]", L"<[]"}, {L"\\a\\b\\f\\v", L"<\a\b\f\v"}, {L"end\\", L"<end\\"},
    };
    for (const Case& c : cases) {
        // The output starts with a character of its own, to show that the expansion appends and
        // leaves what was there. The unset group in [\2] adds nothing, and a lone backslash at the
        // end is kept.
        std::wstring out = L"<";
        ExpandRegexReplacement(out, c.replacement, subject, matcher);
        EXPECT_EQ(out, c.out) << ToUtf8(c.replacement);
    }
}

TEST(FileSearchText, NeedleScanAgreesWithAPlainSearch) {
    // Needles of one to 20 units at every offset around the 8-unit blocks, with near misses.
    std::wstring text;
    // The letters repeat as a, c, e, b, d, so every needle occurs again five units further on, as
    // long as the text lasts.
    for (int i = 0; i < 200; ++i) text += static_cast<wchar_t>(L'a' + (i * 7) % 5);
    for (size_t length = 1; length <= 20; ++length) {
        // Steps of 3 share no factor with 8, so the needles start at every position within a
        // block.
        for (size_t at = 0; at + length <= text.size(); at += 3) {
            const std::wstring needle = text.substr(at, length);
            // Starting at 0 finds the first copy, at finds the needle where it was taken, and at +
            // 1 must pass over that one. For a needle taken at 6 the answers are 1, 6 and 11, or
            // no match where the text ends first.
            for (size_t from : {size_t{0}, at, at + 1}) {
                EXPECT_EQ(FindNeedle(text, from, needle), text.find(needle, from)) << length << " " << at << " " << from;
            }
        }
    }
    // A needle longer than the text, and a start beyond its end, must both report no match.
    EXPECT_EQ(FindNeedle(L"abc", 0, L"abcd"), std::wstring_view::npos);
    EXPECT_EQ(FindNeedle(L"abc", 4, L"c"), std::wstring_view::npos);
}

TEST(FileSearchText, GivingUpSkipsTheFile) {
    // The hook compares with the line alone, without its line end, because an expression is
    // matched one line at a time.
    regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view wide) { return wide == L"bad line"; });
    const Searched s = Search(Options("line", kRegex), L"good line\nbad line\n");
    // The hook stays in force until it is cleared, and would otherwise reach the expressions of
    // later tests.
    regex::SetGiveUpHookForTests(nullptr);
    // The first line does match, yet the result is -1 and not 1: giving up on one line discards
    // the count for the whole text.
    EXPECT_EQ(s.count, -1);
}

}  // namespace
