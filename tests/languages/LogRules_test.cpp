/*
 * Checks the log highlight rules from their settings text to the colour given to a line: parsing,
 * loading and saving, the literal picked out of an expression, matching, and the band colours. The
 * matching tests put a list into the shared RuleList, have CompileRules build the current RuleSet
 * from it, and ask MatchRules for the colour of the first rule that matches, or -1. The list, the
 * current set, SettingsFile, the search hook and the engine choice are process-wide, so the
 * fixture resets them around each test, and two of these tests must not run at once in one
 * process.
 */
#include "languages/LogRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "base/Regex.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "support/TestSupport.h"

using namespace logs;

namespace {

// Each test starts without rules and with an empty settings file, and leaves both as it found them.
class LogRulesTest : public ::testing::Test {
protected:
    // The settings are copied before Parse("") empties them. Forgetting the rules makes the next
    // LoadRules read the settings again; otherwise a test would go on with the rules of the one
    // before it.
    void SetUp() override {
        savedSettings_ = SettingsFile;
        SettingsFile.Parse("");
        ForgetRulesForTests();
    }
    // Runs after a failed ASSERT too, so a hook or engine set by a test that ended early does not
    // reach the next one.
    void TearDown() override {
        ForgetRulesForTests();
        SettingsFile = savedSettings_;
        regex::SetGiveUpHookForTests(nullptr);
        regex::SetEngineForTests(regex::Engine::Automatic);
    }

    // The rules compiled as the current set.
    static std::shared_ptr<const RuleSet> Compile(std::vector<RuleEntry> rules) {
        LoadRules();  // the settings are read first, so they do not overwrite these later
        RuleList() = std::move(rules);
        CompileRules();
        return CurrentRules();
    }
    // The temporary pointer from Compile lives until the whole expression ends, so the set stays
    // valid while MatchRules reads it. The result is the colour of the matching rule, not its
    // position in the list.
    static int Match(std::vector<RuleEntry> rules, std::string_view line) { return MatchRules(*Compile(std::move(rules)), line); }

private:
    IniFile savedSettings_;
};

// RuleEntry is filled in the order text, is it an expression, match case, colour. The helpers take
// the colour before matchCase, so the last two arguments swap places here.
RuleEntry Plain(const wchar_t* text, int colour = 0, bool matchCase = false) { return {text, false, matchCase, colour}; }
RuleEntry Regex(const wchar_t* text, int colour = 0, bool matchCase = false) { return {text, true, matchCase, colour}; }

}  // namespace

// ---- The "Rule" settings ----

TEST_F(LogRulesTest, RuleSettingsAreReadAndWritten) {
    // A setting is a colour counted from 1, the flags "r" and "c", and the text, which runs from
    // the second comma to the end and may hold commas itself. The stored colour counts from 0 and
    // is kept within 0 to 5: "7" gives 5, while "x", "-3" and a number too big to hold give 0.
    // Unknown flag letters are skipped. One pair of quotes around the text is taken off, but a
    // single quote character stays. A missing second comma or an empty text gives no rule.
    struct Read {
        const wchar_t* value;
        std::optional<RuleEntry> rule;
    } reads[] = {
        {L"7,rc,x", RuleEntry{L"x", true, true, 5}},
        {L"0,,x", RuleEntry{L"x", false, false, 0}},
        {L"3,r,fo+bar", RuleEntry{L"fo+bar", true, false, 2}},
        {L"2,cr,a,b,c", RuleEntry{L"a,b,c", true, true, 1}},
        {L"4,xcz,y", RuleEntry{L"y", false, true, 3}},
        {L"2, r ,x", RuleEntry{L"x", true, false, 1}},
        {L" 4 ,,x", RuleEntry{L"x", false, false, 3}},
        {L"x,,abc", RuleEntry{L"abc", false, false, 0}},
        {L",,abc", RuleEntry{L"abc", false, false, 0}},
        {L"-3,,abc", RuleEntry{L"abc", false, false, 0}},
        {L"99999999999,,abc", RuleEntry{L"abc", false, false, 0}},
        {L"1,,\" padded \"", RuleEntry{L" padded ", false, false, 0}},
        {L"1,,\"\"quoted\"\"", RuleEntry{L"\"quoted\"", false, false, 0}},
        {L"1,,\"", RuleEntry{L"\"", false, false, 0}},
        {L"1,,say \"hi\"", RuleEntry{L"say \"hi\"", false, false, 0}},
        {L"1,,\"\"", std::nullopt},
        {L"1,,", std::nullopt},
        {L"1,abc", std::nullopt},
        {L"abc", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Read& r : reads) EXPECT_EQ(ParseRuleSetting(r.value), r.rule) << ToUtf8(r.value);

    // Quotes are added where reading back would otherwise lose something: a space or tab at an
    // edge, or a text that already starts and ends with a quote, since parsing takes one pair off.
    // The text say "hi" only ends with one and is written as it is.
    struct Write {
        RuleEntry rule;
        const wchar_t* value;
    } writes[] = {
        {{L"x", true, true, 5}, L"6,rc,x"},
        {{L"x", false, true, 0}, L"1,c,x"},
        {{L"x", true, false, 9}, L"6,r,x"},
        {{L"x", false, false, -2}, L"1,,x"},
        {{L"a,b", false, false, 2}, L"3,,a,b"},
        {{L" lead", false, false, 0}, L"1,,\" lead\""},
        {{L"trail\t", false, false, 0}, L"1,,\"trail\t\""},
        {{L"\"q\"", false, false, 0}, L"1,,\"\"q\"\""},
        {{L"mid space", false, false, 0}, L"1,,mid space"},
        {{L"say \"hi\"", false, false, 0}, L"1,,say \"hi\""},
    };
    for (const Write& w : writes) {
        EXPECT_EQ(FormatRuleSetting(w.rule), w.value) << ToUtf8(w.rule.text);
        RuleEntry back = w.rule;
        // Writing limits the colour to 0 to 5, so a rule with colour 9 comes back with 5. The
        // expected rule is limited in the same way before the two are compared.
        back.colour = std::clamp(back.colour, 0, 5);
        EXPECT_EQ(ParseRuleSetting(FormatRuleSetting(w.rule)), back) << ToUtf8(w.rule.text);
    }
}

TEST_F(LogRulesTest, LoadReadsTheNumberedKeysOnce) {
    // Rule1 has no commas and is skipped without ending the list. The missing Rule3 does end it,
    // so Rule4 is not read, and two rules remain.
    SettingsFile.Parse("[LogHighlights]\nRule0=1,,timeout\nRule1=broken\nRule2=3,rc,fo+bar\nRule4=2,,after a gap\n");
    LoadRules();
    EXPECT_EQ(RuleList(), (std::vector<RuleEntry>{{L"timeout", false, false, 0}, {L"fo+bar", true, true, 2}}));
    const uint32_t generation = RulesGeneration();
    ASSERT_TRUE(CurrentRules());
    EXPECT_EQ(CurrentRules()->size(), 2u);

    SettingsFile.Parse("[LogHighlights]\nRule0=1,,other\n");
    LoadRules();
    EXPECT_EQ(RuleList().size(), 2u) << "the settings are read on the first use only";
    // An unchanged generation shows that the second LoadRules did not compile a new set either.
    EXPECT_EQ(RulesGeneration(), generation);
}

// SaveRules writes the settings file: the test keeps the real one and puts it back.
TEST_F(LogRulesTest, SaveStoresCompilesAndSurvivesTheSettingsFile) {
    const std::wstring path = DataPath(L"Orvane.ini");
    std::string before;
    // Keeps a file that was absent apart from one that was empty: the first is deleted again at
    // the end, the second written back.
    const bool existed = ReadWholeFile(path, before);

    SettingsFile.Parse("[LogHighlights]\nRule0=1,,old0\nRule1=1,,old1\nRule2=1,,old2\n");
    const uint32_t generation = RulesGeneration();
    // The rule with the empty text is dropped and the other two are numbered without a gap. Three
    // old keys stand against two new ones, so a leftover Rule2 would show up as a third entry in
    // the list read below.
    SaveRules({{L" spaced ", false, false, 1}, {L"", true, false, 2}, {L"a,b \"c\"", true, true, 4}});
    EXPECT_GT(RulesGeneration(), generation);
    EXPECT_EQ(CurrentRules()->size(), 2u);
    EXPECT_EQ(SettingsFile.GetList(L"LogHighlights", L"Rule"),
              (std::vector<std::wstring>{L"2,,\" spaced \"", L"5,rc,a,b \"c\""}));

    std::string written;
    // EXPECT and not ASSERT: a failure here must not leave the test before the real file is put
    // back.
    EXPECT_TRUE(ReadWholeFile(path, written));
    if (existed) WriteWholeFile(path, before);
    else DeleteFileW(path.c_str());

    // Read back from the file's text: the spaces at the edges survive.
    SettingsFile.Parse(written);
    // Without this, LoadRules could keep the rules it already has, and the comparison below would
    // say nothing about the text in the file.
    ForgetRulesForTests();
    LoadRules();
    EXPECT_EQ(RuleList(), (std::vector<RuleEntry>{{L" spaced ", false, false, 1}, {L"a,b \"c\"", true, true, 4}}));
}

// ---- The required literal ----

TEST_F(LogRulesTest, RequiredLiteralTable) {
    // The literal is the longest run of ASCII text that every match must contain, or empty when no
    // run has two characters: "a.b.c" has only single ones. A character with a quantifier that
    // allows zero is left out, so "colou?r" gives "colo". Of two equally long runs the first wins:
    // "error " and " times" both have six characters. A bracket inside a class neither ends the
    // group around it nor counts as text. A literal that is too short only costs speed, but one
    // that is too long would make matching lines disappear.
    struct Case {
        const wchar_t* pattern;
        const char* literal;
    } cases[] = {
        {L"fo+bar", "bar"},
        {L"a|b", ""},
        {L"timeout", "timeout"},
        {L"colou?r", "colo"},
        {L"ab*c", ""},
        {L"\\.log$", ".log"},
        {L"^ERROR: ", "ERROR: "},
        {L"error \\d+ times", "error "},
        {L"(foo)barbaz", "barbaz"},
        {L"(?:a|b)x", ""},
        {L"[abc]def", "def"},
        {L"[^]x]yz", "yz"},
        {L"[\\]x]yz", "yz"},
        {L"x{2,3}yz", "yz"},
        {L"ab{2}cd", "cd"},
        {L"a\\(b\\)c", "a(b)c"},
        {L"a\\-b\\/c", "a-b/c"},
        {L"a.b.c", ""},
        {L"\\bword\\b", "word"},
        {L"\u65e5\u672c\u8a9eabc", "abc"},
        {L"caf\u00e9s", "caf"},
        {L"(a[)]b)cd", "cd"},
        // the digits and names of an escape are no literal text
        {L"\\u0041BC", "BC"},
        {L"\\x41BCD", "BCD"},
        {L"\\u{41}BC", "BC"},
        {L"\\cJxy", "xy"},
        {L"\\p{Lu}xy", "xy"},
        {L"(a)\\1bc", "bc"},
        {L"ab\\", "ab"},
        {L"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RequiredLiteral(c.pattern), c.literal) << ToUtf8(c.pattern);
}

// node's RegExp as the reference: whenever an expression matches a line, its required literal is in
// the line, and a rule of that expression matches exactly the lines node matches.
TEST_F(LogRulesTest, RequiredLiteralAgainstNodeRegExp) {
    const std::string text = testsupport::ReadBuiltFixture(L"logs", L"literals.tsv");
    std::istringstream in(text);
    // Holds one compiled set per expression, so rows that repeat an expression do not compile it
    // again. The stored pointers keep earlier sets alive after CompileRules has replaced the
    // current one.
    std::map<std::string, std::shared_ptr<const RuleSet>> compiled;
    int cases = 0, matched = 0, withLiteral = 0, compared = 0;
    for (std::string row; std::getline(in, row);) {
        // A row is the expression, the line and "1" for a match. Taking the first and the last tab
        // lets the line contain tabs of its own; the expression cannot.
        const size_t tab1 = row.find('\t'), tab2 = row.rfind('\t');
        ASSERT_TRUE(tab1 != std::string::npos && tab2 > tab1) << row;
        const std::string pattern = row.substr(0, tab1);
        const std::string line = row.substr(tab1 + 1, tab2 - tab1 - 1);
        const bool nodeMatches = row.substr(tab2 + 1) == "1";
        ++cases;
        const std::string literal = RequiredLiteral(ToWide(pattern));
        if (nodeMatches) {
            ++matched;
            // An empty literal is found in any line, so the check below proves nothing for it.
            // This count makes sure that enough rows had a real literal to test.
            withLiteral += !literal.empty();
            EXPECT_NE(line.find(literal), std::string::npos)
                << "pattern " << pattern << " literal \"" << literal << "\" line " << line;
        }
        // Word characters and boundaries follow Unicode in our engine and ASCII in node's RegExp
        // without the "u" flag: those expressions are compared by their literal only.
        if (pattern.find("\\b") != std::string::npos || pattern.find("\\B") != std::string::npos ||
            pattern.find("\\w") != std::string::npos || pattern.find("\\W") != std::string::npos)
            continue;
        ++compared;
        auto& rules = compiled[pattern];
        if (!rules) {
            // Match case is on because the reference expressions are compared with case. The
            // colour is 0, so a result of 0 below means a match and -1 means none.
            RuleList() = {{ToWide(pattern), true, true, 0}};
            CompileRules();
            rules = CurrentRules();
        }
        EXPECT_EQ(MatchRules(*rules, line) == 0, nodeMatches) << "pattern " << pattern << " line " << line;
    }
    // These lower limits make the test fail when the fixture is empty or nearly so; the loop alone
    // would pass without checking a single row.
    EXPECT_GT(cases, 10000);
    EXPECT_GT(matched, cases / 2);
    EXPECT_GT(withLiteral, 1000);
    EXPECT_GT(compared, cases / 2);
}

// ---- Matching ----

TEST_F(LogRulesTest, MatchRulesTable) {
    // "bar" starts at byte 4,101, past the 4,096 bytes that an expression gets to see. A plain
    // rule searches the whole line and finds it; an expression does not.
    const std::string longLine = std::string(4100, 'x') + " bar";
    // 4,095 ASCII bytes, then "é" across the 4,096th byte: the head ends before it.
    const std::string splitLine = std::string(4095, 'x') + "\xC3\xA9" + "z";
    // An expression that does not compile is passed over, and the next rule gets its turn. In the
    // Kelvin sign and long s cases the line lacks the plain ASCII letter, so the literal test must
    // not turn it away when case is ignored. The string is split before "elvin" because a hex
    // escape takes in every hex digit that follows, and "e" is one.
    struct Case {
        const char* name;
        std::vector<RuleEntry> rules;
        std::string line;
        int colour;
    } cases[] = {
        {"plain, any case", {Plain(L"ERROR", 2)}, "an error here", 2},
        {"plain, any case, capitals", {Plain(L"error", 2)}, "an Error here", 2},
        {"plain, match case", {Plain(L"ERROR", 2, true)}, "an error here", -1},
        {"plain, match case, same case", {Plain(L"ERROR", 2, true)}, "an ERROR here", 2},
        {"plain, Unicode folding", {Plain(L"\u00c4RGER", 1)}, "viel \xC3\xA4rger heute", 1},
        {"plain, Unicode, match case", {Plain(L"\u00c4RGER", 1, true)}, "viel \xC3\xA4rger heute", -1},
        {"plain, beyond the regex head", {Plain(L"bar", 3)}, longLine, 3},
        {"first of two matching rules", {Plain(L"disk", 4), Plain(L"full", 1)}, "disk full", 4},
        {"second rule when the first misses", {Plain(L"cpu", 4), Plain(L"full", 1)}, "disk full", 1},
        {"no rules", {}, "anything", -1},
        {"regex", {Regex(L"fo+bar", 5)}, "a fooobar b", 5},
        {"regex without its literal", {Regex(L"fo+bar", 5)}, "a fooo b", -1},
        {"regex, any case", {Regex(L"fo+bar", 5)}, "a FOOBAR b", 5},
        {"regex, match case", {Regex(L"fo+bar", 5, true)}, "a FOOBAR b", -1},
        {"regex, Unicode folding", {Regex(L"\u00c4RGER", 0)}, "viel \xC3\xA4rger", 0},
        {"regex without a literal", {Regex(L"a|b", 2)}, "xbx", 2},
        {"regex that does not compile", {Regex(L"(", 1), Plain(L"(", 3)}, "a ( b", 3},
        {"regex beyond the head", {Regex(L"ba+r", 1)}, longLine, -1},
        {"regex head cut before a split character", {Regex(L"\u00e9", 1)}, splitLine, -1},
        {"regex with an escaped letter", {Regex(L"\\x41BC", 1, true)}, "xABCx", 1},
        {"regex, Kelvin sign folds onto k", {Regex(L"kelvin", 2)}, "3 \xE2\x84\xAA" "elvin", 2},
        {"regex, long s folds onto s", {Regex(L"stop", 2)}, "\xC5\xBFtop", 2},
        {"regex, Kelvin sign with match case", {Regex(L"kelvin", 2, true)}, "3 \xE2\x84\xAA" "elvin", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Match(c.rules, c.line), c.colour) << c.name;
}

// The literal test stands in front of every expression: a line without it never reaches the engine.
TEST_F(LogRulesTest, TheRequiredLiteralIsTestedFirst) {
    // Static, so the lambda can count without capturing anything. The hook is called for each
    // search that reaches the engine, and returning false lets that search go on.
    static std::atomic<int> searches{0};
    regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view) {
        ++searches;
        return false;
    });
    auto rules = Compile({Regex(L"fo+bar", 1)});
    EXPECT_EQ(MatchRules(*rules, "no such thing here"), -1);
    EXPECT_EQ(searches.load(), 0);
    // The line contains "bar", so it passes the literal test and costs one search, which finds no
    // match. The counter is not reset, so the next expected value is 2.
    EXPECT_EQ(MatchRules(*rules, "bar but no f-o"), -1);
    EXPECT_EQ(searches.load(), 1);
    rules = Compile({Regex(L"a|b", 1)});
    EXPECT_EQ(MatchRules(*rules, "zzz"), -1);
    EXPECT_EQ(searches.load(), 2) << "an expression without a literal always runs";
}

// A search the engine gives up on counts as no match, and the next rule is tried.
TEST_F(LogRulesTest, ASearchGivenUpOnIsNoMatch) {
    regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view wide) { return wide.find(L"boom") != wide.npos; });
    // "bo+m" has no run of two fixed characters, so nothing stops it before the engine. It would
    // match and give 1 if the search were not given up. The hook does not affect the plain rule,
    // which still finds "boom" and gives 4.
    auto rules = Compile({Regex(L"bo+m", 1), Plain(L"boom", 4)});
    EXPECT_EQ(MatchRules(*rules, "a boom"), 4);
}

// A catastrophic expression against a long line of "a" gives up within a bound instead of hanging
// the window or overflowing the stack, compiled to machine code or interpreted.
TEST_F(LogRulesTest, CatastrophicPatternEndsWithinABound) {
    for (regex::Engine engine : {regex::Engine::Automatic, regex::Engine::Interpreter}) {
        // The choice is in force while the set is compiled and goes back to Automatic before the
        // matching starts.
        regex::SetEngineForTests(engine);
        // The last two have no single character that every match needs, so the engine cannot refuse
        // the line before it starts backtracking.
        auto rules = Compile({Regex(L"(a|aa)*c", 1), Regex(L"(a|b)*c", 2), Regex(L"(a|aa)*[bc]", 3),
                              Regex(L"(a+)+(b|$)x", 4)});
        regex::SetEngineForTests(regex::Engine::Automatic);
        const std::string line(20000, 'a');
        // The limit covers one call that tries all four expressions in turn, as none of them
        // matches a line of nothing but "a". The steady clock is not moved by changes to the
        // system time.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MatchRules(*rules, line), -1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << static_cast<int>(engine);
        EXPECT_EQ(MatchRules(*rules, std::string(30, 'a') + "c"), 1) << "the same expressions still match";
        // Rules 1 and 2 need a "c" and fail on this line, so the third, which accepts "b" or "c",
        // gives the result.
        EXPECT_EQ(MatchRules(*rules, std::string(30, 'a') + "b"), 3);
    }
}

// Worker threads share one set; each keeps its own copies and matchers.
TEST_F(LogRulesTest, ThreadsShareOneSet) {
    // The rules cover a plain text outside ASCII, an expression and a plain ASCII text. "TIMEOUT 7
    // disk" fits the last two, and the earlier one in the list decides, which gives 1.
    auto rules = Compile({Plain(L"\u00c4RGER", 0), Regex(L"time(out)? \\d+", 1), Plain(L"disk", 2)});
    const std::vector<std::string> lines = {"viel \xC3\xA4rger", "timeout 30", "time 5", "disk full", "nothing",
                                            "TIMEOUT 7 disk"};
    // Worked out on one thread and checked before the others start, so the threads compare against
    // known results and only read this vector.
    std::vector<int> expected;
    for (const auto& line : lines) expected.push_back(MatchRules(*rules, line));
    EXPECT_EQ(expected, (std::vector<int>{0, 1, 1, 2, -1, 1}));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads times 500 rounds times six lines make 12,000 matches on the one set.
            // The threads use the local variables by reference, so they must be joined before the
            // test returns.
            for (int round = 0; round < 500; ++round)
                for (size_t i = 0; i < lines.size(); ++i)
                    if (MatchRules(*rules, lines[i]) != expected[i]) ++wrong;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A set stays alive and unchanged for whoever holds it when a new one becomes current.
TEST_F(LogRulesTest, ANewSetLeavesTheOldOneAlone) {
    auto old = Compile({Plain(L"alpha", 1)});
    // Taken between the two Compile calls. The second one finds the settings already read, so its
    // LoadRules compiles nothing and the generation rises by exactly one.
    const uint32_t generation = RulesGeneration();
    auto current = Compile({Plain(L"beta", 2)});
    EXPECT_EQ(RulesGeneration(), generation + 1);
    EXPECT_EQ(MatchRules(*old, "alpha beta"), 1);
    EXPECT_EQ(MatchRules(*current, "alpha beta"), 2);
}

// ---- Bands ----

TEST_F(LogRulesTest, BandBackgrounds) {
    // The sum of red, green and blue, weighted to a total of 1,000, decides between light and
    // dark: grey 128 gives 128,000 and counts as light, grey 127 gives 127,000 and counts as dark.
    // A light background keeps 80 % of its own value and a dark one 78 %, so 128 brings 102.4 into
    // the band and 127 brings 99.06, before the share of the band colour is added.
    Theme light;
    light.EditorBack = RGB(255, 255, 255);
    Theme dark;
    dark.EditorBack = RGB(30, 30, 30);
    Theme middle;
    middle.EditorBack = RGB(128, 128, 128);
    Theme below;
    below.EditorBack = RGB(127, 127, 127);
    struct Case {
        const Theme* theme;
        int colour;
        COLORREF want;
    } cases[] = {
        {&light, 0, RGB(249, 215, 214)},   // white 80 %, red 20 %
        {&light, -3, RGB(249, 215, 214)},  // below 0 counts as 0
        {&light, 5, RGB(232, 211, 238)},
        {&light, 9, RGB(232, 211, 238)},   // above 5 counts as 5
        {&dark, 0, RGB(73, 35, 35)},       // dark: 22 %
        {&middle, 0, RGB(148, 113, 113)},  // 128,000 is not below the limit: light
        {&below, 0, RGB(149, 111, 110)},
    };
    for (const Case& c : cases) EXPECT_EQ(BandBackground(*c.theme, c.colour), c.want) << c.colour;

    // The numbers fit two ranges. With 0 as the first argument the style is 10 plus the colour, so
    // 10 to 15. Otherwise it is 40, plus 8 times the colour, plus the first argument: 40 + 0 + 1 =
    // 41 and 40 + 40 + 7 = 87. Steps of 8 keep the styles of two colours apart as long as the
    // first argument stays below 8.
    EXPECT_EQ(BandStyle(0, 0), 10);
    EXPECT_EQ(BandStyle(0, 5), 15);
    EXPECT_EQ(BandStyle(1, 0), 41);
    EXPECT_EQ(BandStyle(7, 5), 87);
}
