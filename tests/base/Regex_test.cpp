#include "base/Regex.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/Json.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

using regex::Engine;
using regex::Matcher;
using regex::Options;
using regex::Pattern;
using regex::Result;

// Runs the body once with the automatic engine choice (machine code where it works) and once with the
// interpreter alone; the choice goes back to automatic afterwards.
template <typename Body>
void OnBothEngines(Body&& body) {
    for (Engine engine : {Engine::Automatic, Engine::Interpreter}) {
        SCOPED_TRACE(engine == Engine::Automatic ? "automatic engine" : "interpreter");
        regex::SetEngineForTests(engine);
        body(engine);
    }
    regex::SetEngineForTests(Engine::Automatic);
}

struct MatchCase {
    const char* name;
    const char* pattern;  // UTF-8
    Options options;
    const char* subject;  // UTF-8
    size_t from;          // in code points (the same in both widths for these subjects)
    size_t to;            // npos: the subject's end
    int start;            // -1: no match
    int end;
};

constexpr size_t kEnd = std::string_view::npos;

const MatchCase kMatchCases[] = {
    {"literal", "b", {}, "abc", 0, kEnd, 1, 2},
    {"case differs", "ärger", {}, "ÄRGER", 0, kEnd, -1, -1},
    {"Unicode folding", "ärger", {.ignoreCase = true}, "viel ÄRGER", 0, kEnd, 5, 10},
    {"Greek folding", "σοφία", {.ignoreCase = true}, "ΣΟΦΊΑ", 0, kEnd, 0, 5},
    {"Cyrillic folding", "ПРИВЕТ", {.ignoreCase = true}, "ну привет", 3, kEnd, 3, 9},
    {"Unicode word boundary", "\\bärger\\b", {}, "der ärger.", 0, kEnd, 4, 9},
    {"Unicode word class", "\\w+", {}, "·straße·", 0, kEnd, 1, 7},
    {"whole word", "cat", {.wholeWord = true}, "concat cat", 0, kEnd, 7, 10},
    {"whole word inside a word", "cat", {.wholeWord = true}, "concatenate", 0, kEnd, -1, -1},
    {"whole word around alternatives", "a|b", {.wholeWord = true}, "ab b", 0, kEnd, 3, 4},
    {"\\u escape", "caf\\u00e9", {}, "café", 0, kEnd, 0, 4},
    {"\\u{} escape", "\\u{e9}", {}, "é", 0, kEnd, 0, 1},
    {"[^] takes a line break", "a[^]b", {}, "a\nb", 0, kEnd, 0, 3},
    {"[] never matches", "a[]", {}, "a]", 0, kEnd, -1, -1},
    {"unset back-reference is empty", "(x)?\\1b", {}, "b", 0, kEnd, 0, 1},
    {"$ only at the very end", "a$", {}, "a\n", 0, kEnd, -1, -1},
    {"multiline $", "a$", {.multiline = true}, "a\r\nb", 0, kEnd, 0, 1},
    {"multiline ^ after CR", "^b", {.multiline = true}, "a\rb", 0, kEnd, 2, 3},
    {"dot stops at CR", "a.b", {}, "a\rb", 0, kEnd, -1, -1},
    {"open \\Q quotes the rest", "\\Qa.b", {}, "axb a.b", 0, kEnd, 4, 7},
    {"leading verb", "(*UTF)ab", {}, "cab", 0, kEnd, 1, 3},
    // Windows inside a longer subject: the text around the window is context.
    {"window start sees the word before", "\\bbar", {}, "foobar", 3, kEnd, -1, -1},
    {"window start is not a line start", "^bar", {}, "foobar", 3, kEnd, -1, -1},
    {"lookbehind into the context", "(?<=foo )bar", {}, "foo bar", 4, kEnd, 4, 7},
    {"window end is not the subject end", "bar$", {}, "foo bar baz", 4, 7, -1, -1},
    {"window end sees the word after", "ba\\b", {}, "foo bar baz", 4, 6, -1, -1},
    {"word boundary at the window end", "bar\\b", {}, "foo bar baz", 4, 7, 4, 7},
    {"lookahead into the context", "bar(?= baz)", {}, "foo bar baz", 4, 7, 4, 7},
    {"greedy match kept inside the window", "ba\\w*", {}, "foo bar baz", 4, 6, 4, 6},
    {"match past the window is not taken", "bar", {}, "foo bar baz", 4, 6, -1, -1},
    {"empty match at the window end", "$", {}, "ab", 2, kEnd, 2, 2},
    {"leading verb cut at the window end", "(*UTF)b\\w*", {}, "abcd", 0, 3, 1, 3},
    {"window start after its end", "a", {}, "aaa", 2, 1, -1, -1},
};

TEST(Regex, MatchesOnBothWidthsAndEngines) {
    OnBothEngines([](Engine) {
        for (const MatchCase& c : kMatchCases) {
            SCOPED_TRACE(c.name);
            auto narrow = Pattern::Compile(std::string_view(c.pattern), c.options);
            auto wide = Pattern::Compile(ToWide(c.pattern), c.options);
            ASSERT_TRUE(narrow && wide);
            // The byte offsets of the UTF-8 subject for the code point offsets of the case.
            const std::string subject = c.subject;
            const std::wstring wideSubject = ToWide(subject);
            auto byteOffset = [&](size_t units) {
                if (units == kEnd) return kEnd;
                return ToUtf8(std::wstring_view(wideSubject).substr(0, units)).size();
            };
            Matcher m8(narrow);
            const Result r8 = m8.Find(subject, byteOffset(c.from), byteOffset(c.to));
            Matcher m16(wide);
            const Result r16 = m16.Find(wideSubject, c.from, c.to);
            const Result want = c.start < 0 ? Result::NoMatch : Result::Match;
            EXPECT_EQ(r8, want);
            EXPECT_EQ(r16, want);
            if (want != Result::Match) continue;
            EXPECT_EQ(m16.Group(0).start, c.start);
            EXPECT_EQ(m16.Group(0).end, c.end);
            EXPECT_EQ(m8.Group(0).start, static_cast<ptrdiff_t>(byteOffset(c.start)));
            EXPECT_EQ(m8.Group(0).end, static_cast<ptrdiff_t>(byteOffset(c.end)));
        }
    });
}

// What a search finds, written as regex_reference.js writes node's answer: "error", "none", or each
// group's "start,end" in UTF-16 units ("-" when it took no part).
template <typename Char>
std::string Answer(std::basic_string_view<Char> pattern, const Options& options, std::basic_string_view<Char> subject,
                   size_t from) {
    auto compiled = Pattern::Compile(pattern, options);
    if (!compiled) return "error";
    Matcher m(compiled);
    if (m.Find(subject, from) != Result::Match) return "none";
    auto units = [&](ptrdiff_t at) {
        if constexpr (sizeof(Char) == 1) return ToWide(subject.substr(0, static_cast<size_t>(at))).size();
        else return static_cast<size_t>(at);
    };
    std::string out;
    for (int n = 0; n <= m.GroupCount(); ++n) {
        const regex::Span span = m.Group(n);
        if (n) out += ' ';
        out += span.Matched() ? std::to_string(units(span.start)) + "," + std::to_string(units(span.end)) : "-";
    }
    return out;
}

// The dialect table (tests/data/base/regex_dialect.json) against what node's RegExp with the "u" flag
// found for it when the tests ran (fixture regex_reference). A case marked "departs" must still
// differ: Regex.h lists each such difference, and the list must stay true.
TEST(Regex, DialectAgreesWithNodeExceptTheListedDepartures) {
    std::string tableText, reference;
    ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(L"base\\regex_dialect.json"), tableText));
    ASSERT_TRUE(ReadWholeFile(testsupport::TestBinFolder() + L"\\regex_reference.txt", reference))
        << "regex_reference.txt is missing: run the tests through ctest, whose fixture fills it with node";
    std::map<std::string, std::string> node;
    for (const std::string& line : Split(reference, '\n', true)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        node[line.substr(0, tab)] = line.substr(tab + 1);
    }
    const auto table = json::Parser(tableText).Parse();
    ASSERT_TRUE(table);
    const json::Value& cases = table->Get("cases");
    ASSERT_GT(cases.Size(), 40u);
    OnBothEngines([&](Engine) {
        for (size_t i = 0; i < cases.Size(); ++i) {
            const json::Value& c = cases.At(i);
            const std::string& name = c.Get("name").text;
            SCOPED_TRACE(name);
            ASSERT_EQ(node.count(name), 1u);
            const std::string& flags = c.Get("flags").text;
            const Options options{.ignoreCase = flags.find('i') != std::string::npos,
                                  .multiline = flags.find('m') != std::string::npos};
            const std::string& pattern = c.Get("pattern").text;
            const std::string& subject = c.Get("subject").text;
            const size_t from = static_cast<size_t>(c.Get("from").integer);
            const std::wstring wideSubject = ToWide(subject);
            const std::string wide = Answer<wchar_t>(ToWide(pattern), options, wideSubject, from);
            const std::string narrow = Answer<char>(pattern, options, subject, ToUtf8(wideSubject.substr(0, from)).size());
            EXPECT_EQ(narrow, wide) << "UTF-8 and UTF-16 differ";
            if (c.Has("departs"))
                EXPECT_NE(wide, node[name]) << "listed as a departure (" << c.Get("departs").text << ") but agrees";
            else
                EXPECT_EQ(wide, node[name]) << "pattern " << pattern;
        }
    });
}

// Bytes that are not UTF-8 and lone surrogates match nothing, not even ".", and the search goes on.
TEST(Regex, InvalidUnitsAreSkipped) {
    OnBothEngines([](Engine) {
        Matcher m8(Pattern::Compile(std::string_view("a.b|x.y"), {}));
        EXPECT_EQ(m8.Find(std::string_view("a\xFF" "b x\xC3\xA9y")), Result::Match);
        EXPECT_EQ(m8.Group(0).start, 4);
        Matcher m16(Pattern::Compile(std::wstring_view(L"a.b|x.y"), {}));
        const wchar_t subject[] = {L'a', 0xD800, L'b', L' ', L'x', 0xE9, L'y'};
        EXPECT_EQ(m16.Find(std::wstring_view(subject, 7)), Result::Match);
        EXPECT_EQ(m16.Group(0).start, 4);
    });
}

TEST(Regex, CompileErrorsNameTheCause) {
    struct Case {
        const char* pattern;
        bool wholeWord;
    } cases[] = {
        {"(", false}, {"a)(b", false}, {"a)(b", true}, {"abc\\", false}, {"[a", false}, {"a{2,1}", false},
        {"\\C", false},  // a single code unit would cut a character in two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        regex::CompileError error;
        EXPECT_EQ(Pattern::Compile(std::string_view(c.pattern), {.wholeWord = c.wholeWord}, &error), nullptr);
        EXPECT_FALSE(error.message.empty());
        regex::CompileError wideError;
        EXPECT_EQ(Pattern::Compile(ToWide(c.pattern), {.wholeWord = c.wholeWord}, &wideError), nullptr);
        EXPECT_EQ(wideError.message, error.message);
    }
    regex::CompileError error;
    Pattern::Compile(std::string_view("ab(c"), {}, &error);
    EXPECT_EQ(error.offset, 4u);
}

TEST(Regex, GroupsOfTheLastMatch) {
    OnBothEngines([](Engine) {
        auto pattern = Pattern::Compile(std::wstring_view(L"(\\d+)-(x)?(\\d+)"), {});
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->GroupCount(), 3);
        Matcher m(pattern);
        ASSERT_EQ(m.Find(std::wstring_view(L"ab 12-345")), Result::Match);
        EXPECT_EQ(m.Group(1).start, 3);
        EXPECT_EQ(m.Group(1).end, 5);
        EXPECT_FALSE(m.Group(2).Matched());
        EXPECT_EQ(m.Group(3).start, 6);
        EXPECT_FALSE(m.Group(4).Matched());
        EXPECT_EQ(m.Find(std::wstring_view(L"none")), Result::NoMatch);
        EXPECT_FALSE(m.Group(0).Matched());

        auto many = Pattern::Compile(std::string_view("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"), {});
        Matcher mm(many);
        ASSERT_EQ(mm.Find(std::string_view("abcdefghijkl")), Result::Match);
        EXPECT_EQ(mm.Group(12).start, 11);
        EXPECT_EQ(mm.Group(10).end, 10);
    });
}

// Every match of a subject, as a loop over them takes them: after an empty match the next search must
// not be empty at the same place. Spans in UTF-16 units, "start-end" joined by spaces.
template <typename Char>
std::string EveryMatch(Matcher& m, std::basic_string_view<Char> subject, size_t to) {
    std::string spans;
    bool afterEmpty = false;
    for (size_t from = 0; from <= subject.size();) {
        const Result r = afterEmpty ? m.FindNotEmptyAt(subject, from, to) : m.Find(subject, from, to);
        if (r != Result::Match) break;
        const size_t start = static_cast<size_t>(m.Group(0).start), end = static_cast<size_t>(m.Group(0).end);
        auto units = [&](size_t at) {
            if constexpr (sizeof(Char) == 1) return ToWide(std::string(subject.substr(0, at))).size();
            else return at;
        };
        spans += (spans.empty() ? "" : " ") + std::to_string(units(start)) + "-" + std::to_string(units(end));
        afterEmpty = start == end;
        from = end;
    }
    return spans;
}

TEST(Regex, NotEmptyAtTheStartTriesALongerMatchThere) {
    struct Case {
        const char* pattern;
        const char* subject;
        size_t to;            // UTF-8 bytes; npos: the end
        const char* matches;  // as perl's s///g takes them
    } cases[] = {
        {"x*|a", "a", kEnd, "0-0 0-1 1-1"},
        {"a*?", "aa", kEnd, "0-0 0-1 1-1 1-2 2-2"},
        {"x*", "abc", kEnd, "0-0 1-1 2-2 3-3"},
        {"(?=b)|b", "ab", kEnd, "1-1 1-2"},
        {"x*", "\xF0\x9F\x98\x80!", kEnd, "0-0 2-2 3-3"},  // never between the halves of a pair
        {"x*|a+", "aaa", 2, "0-0 0-2 2-2"},               // a window's end still holds
    };
    OnBothEngines([&](Engine) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pattern);
            Matcher m8(Pattern::Compile(std::string_view(c.pattern), {}));
            EXPECT_EQ(EveryMatch(m8, std::string_view(c.subject), c.to), c.matches);
            Matcher m16(Pattern::Compile(ToWide(c.pattern), {}));
            const size_t to16 = c.to == kEnd ? kEnd : ToWide(std::string(c.subject, c.to)).size();
            EXPECT_EQ(EveryMatch(m16, std::wstring_view(ToWide(c.subject)), to16), c.matches);
        }
    });
}

// The non-empty matches of a loop over every match (EveryMatch), found by FindNotEmpty in one search each.
TEST(Regex, NotEmptyFindsTheNonEmptyMatchesOfTheLoop) {
    const char* patterns[] = {"x*|a", "a*?", "x*", "(?=b)|b", "\\b", "a|", "(?:)|ab|a", "\\w*", "^|\\d+"};
    const char* subjects[] = {"a", "aa ab", "abc", "ab", "\xF0\x9F\x98\x80!a", "x1 22 ab3", ""};
    OnBothEngines([&](Engine) {
        for (const char* pattern : patterns) {
            Matcher every(Pattern::Compile(std::string_view(pattern), {})), notEmpty(Pattern::Compile(std::string_view(pattern), {}));
            for (const char* text : subjects) {
                SCOPED_TRACE(std::string(pattern) + " in \"" + text + "\"");
                const std::string_view subject(text);
                std::string all = EveryMatch(every, subject, kEnd), nonEmpty, found;
                for (size_t i = 0; i < all.size();) {  // the loop's spans without the empty ones
                    const size_t end = std::min(all.find(' ', i), all.size());
                    const std::string span = all.substr(i, end - i);
                    const size_t dash = span.find('-');
                    if (span.substr(0, dash) != span.substr(dash + 1)) nonEmpty += (nonEmpty.empty() ? "" : " ") + span;
                    i = end + 1;
                }
                for (size_t from = 0; notEmpty.FindNotEmpty(subject, from) == Result::Match;) {
                    const auto start = static_cast<size_t>(notEmpty.Group(0).start), end = static_cast<size_t>(notEmpty.Group(0).end);
                    ASSERT_LT(start, end);
                    found += (found.empty() ? "" : " ") + std::to_string(ToWide(std::string(subject.substr(0, start))).size()) +
                             "-" + std::to_string(ToWide(std::string(subject.substr(0, end))).size());
                    from = end;
                }
                EXPECT_EQ(found, nonEmpty);
            }
        }
    });
}

// Within lines: a text of many lines searched at once gives the matches of its lines searched one at a
// time (each alone, as a subject of its own), whatever the line ends; patterns that read a text otherwise
// than a line at a time are compiled as they are and say so.
TEST(Regex, WithinLinesATextOfLinesFindsWhatItsLinesFindAlone) {
    const struct {
        const char* pattern;
        bool ignoreCase;
        bool within;
    } cases[] = {
        {"latency=[0-9]{4}ms", false, true}, {"\\s+\\w", false, true},   {"a\\Sb|\\W+", false, true},
        {"[^x]+y", false, true},             {"[^]b", false, true},         {"\\D\\d", false, true},
        {"\\P{L}+", false, true},          {"\\p{Cc}\\w", false, true}, {"[\\x00-\\x7f]{3}", false, true},
        {"[\\s\\S]x", false, true},      {"[^\\S]x", false, true},    {"a\\x0a?b", false, true},
        {"\\Ra", false, true},             {"[\\n]|z$", false, true},   {"^|b$", false, true},
        {"(?<![^a])b", false, true},         {"b(?![^\\n])", false, true}, {"\\bA\\b", true, true},
        {"(?i)end[[:^alpha:]]", false, true}, {"(\\w)\\1", false, true}, {"\\H{2}", false, true},
        {"\\Aa", false, false},            {"b\\z", false, false},      {"(?s)a.b", false, false},
        {"(*CR)a$", false, false},           {"(?m)x", false, false},       {"a\\Gb", false, false},
    };
    const std::string text = "ab\r\na\nb\n\nx\rcat  aab\t\xC3\xA9x y\r\n\r\nA  a.b latency=1234ms\nend\x01z\n\x0b a\nz";
    std::vector<std::string_view> lines;  // the text between line ends (CR LF, lone CR, LF)
    for (size_t i = 0;;) {
        const size_t b = text.find_first_of("\r\n", i);
        lines.push_back(std::string_view(text).substr(i, (b == text.npos ? text.size() : b) - i));
        if (b == text.npos) break;
        i = b + (text.compare(b, 2, "\r\n") == 0 ? 2 : 1);
    }
    OnBothEngines([&](Engine) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pattern);
            const Options lineOptions{.ignoreCase = c.ignoreCase, .multiline = true};
            Options wholeOptions = lineOptions;
            wholeOptions.withinLines = true;
            for (bool wide : {false, true}) {
                SCOPED_TRACE(wide ? "UTF-16" : "UTF-8");
                auto whole = wide ? Pattern::Compile(ToWide(c.pattern), wholeOptions)
                                  : Pattern::Compile(std::string_view(c.pattern), wholeOptions);
                auto alone = wide ? Pattern::Compile(ToWide(c.pattern), lineOptions)
                                  : Pattern::Compile(std::string_view(c.pattern), lineOptions);
                ASSERT_TRUE(whole && alone);
                EXPECT_EQ(whole->WithinLines(), c.within);
                EXPECT_FALSE(alone->WithinLines());
                if (!c.within) continue;
                // Each line alone: its non-empty matches, as offsets in the text.
                std::vector<std::pair<size_t, size_t>> expected, found;
                Matcher lineMatcher(alone), textMatcher(whole);
                for (std::string_view line : lines) {
                    const size_t at = static_cast<size_t>(line.data() - text.data());
                    const std::wstring wideLine = ToWide(std::string(line));
                    for (size_t from = 0;;) {
                        const Result r = wide ? lineMatcher.FindNotEmpty(std::wstring_view(wideLine), from)
                                              : lineMatcher.FindNotEmpty(line, from);
                        if (r != Result::Match) break;
                        size_t start = static_cast<size_t>(lineMatcher.Group(0).start);
                        size_t end = static_cast<size_t>(lineMatcher.Group(0).end);
                        from = end;
                        if (wide) {
                            start = ToUtf8(std::wstring_view(wideLine).substr(0, start)).size();
                            end = ToUtf8(std::wstring_view(wideLine).substr(0, end)).size();
                        }
                        expected.push_back({at + start, at + end});
                    }
                }
                const std::wstring wideText = ToWide(text);
                for (size_t from = 0;;) {
                    const Result r = wide ? textMatcher.FindNotEmpty(std::wstring_view(wideText), from)
                                          : textMatcher.FindNotEmpty(std::string_view(text), from);
                    if (r != Result::Match) break;
                    size_t start = static_cast<size_t>(textMatcher.Group(0).start);
                    size_t end = static_cast<size_t>(textMatcher.Group(0).end);
                    from = end;
                    if (wide) {
                        start = ToUtf8(std::wstring_view(wideText).substr(0, start)).size();
                        end = ToUtf8(std::wstring_view(wideText).substr(0, end)).size();
                    }
                    found.push_back({start, end});
                }
                EXPECT_EQ(found, expected);
            }
        }
    });
}

TEST(Regex, WrongWidthNeverMatches) {
    auto narrow = Pattern::Compile(std::string_view("a"), {});
    Matcher m(narrow);
    EXPECT_EQ(m.Find(std::wstring_view(L"a")), Result::NoMatch);
    EXPECT_EQ(m.Find(std::string_view("a")), Result::Match);
}

// A pattern that backtracks exponentially, and one whose backtracking grows with the line, both give
// up instead of running on or overflowing a stack; an ordinary search of the same long line works.
TEST(Regex, GivesUpOnCatastrophicPatterns) {
    const std::string as = std::string(40, 'a') + "!b";
    std::string longLine;
    longLine.reserve(2'000'002);
    for (int i = 0; i < 1'000'000; ++i) longLine += "ab";
    longLine += "!c";
    const std::wstring wideLong = ToWide(longLine);
    OnBothEngines([&](Engine engine) {
        auto exponential = Pattern::Compile(std::string_view("(a+)+b"), {});
        ASSERT_TRUE(exponential);
        EXPECT_EQ(exponential->Jitted(), engine == Engine::Automatic && regex::JitAvailable());
        Matcher m1(exponential);
        EXPECT_EQ(m1.Find(as), Result::GaveUp);

        auto deep = Pattern::Compile(std::wstring_view(L"(a|b)*c"), {});
        Matcher m2(deep);
        EXPECT_EQ(m2.Find(wideLong), Result::GaveUp);
        // The same matcher goes on working after it gave up.
        EXPECT_EQ(m2.Find(std::wstring_view(L"xabc")), Result::Match);

        auto fine = Pattern::Compile(std::wstring_view(L"b[^a]"), {});
        Matcher m3(fine);
        EXPECT_EQ(m3.Find(wideLong), Result::Match);
        EXPECT_EQ(m3.Group(0).start, 1'999'999);
    });
}

TEST(Regex, TighterLimitsGiveUpSooner) {
    auto pattern = Pattern::Compile(std::string_view("(a+)+b"), {});
    const std::string subject = std::string(16, 'a') + "!b";
    Matcher generous(pattern);
    EXPECT_EQ(generous.Find(subject), Result::NoMatch);
    Matcher tight(pattern, {.steps = 1000});
    EXPECT_EQ(tight.Find(subject), Result::GaveUp);
}

// Lines on which every place a search starts from costs the rest of the line: a repeat inside a
// lookahead, a lookahead that backtracks through the line, and a back-reference after a group that
// takes the whole word (by number or by name), also in extended syntax. The engine's own limit is per
// starting place and never trips; the search's work over all places is bounded and it gives up.
TEST(Regex, WorkOverEveryStartingPlaceIsBounded) {
    constexpr size_t kLine = 100'000;
    const std::string as(kLine, 'a');
    std::string code;  // ordinary code without a digit
    while (code.size() < kLine) code += "if (value == other) { total += value; } else { count(left, right); } ";
    std::string word;  // one long word, as in a minified or encoded line
    for (size_t i = 0; word.size() < kLine; ++i) word.push_back("qwertyuiopasdfghjklzxcvbnm"[i * 7 % 26]);
    const struct {
        const char* pattern;
        const std::string& line;
    } cases[] = {
        {"(?=a*b)", as},
        {"(?=.*\\d)", code},
        {"(\\w+)\\s+\\1", word},
        {"(?<w>\\w+)\\s+\\k<w>", word},
        {"(?x) (?= a * b )", as},  // white space before a repeat
    };
    const regex::Limits limits;
    OnBothEngines([&](Engine) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pattern);
            // The allowance, and the last callout's units beyond it.
            const uint64_t bound = limits.steps + uint64_t{limits.unitsPerCodeUnit} * c.line.size() + c.line.size() + 1;
            Matcher m8(Pattern::Compile(std::string_view(c.pattern), {}));
            EXPECT_EQ(m8.Find(c.line), Result::GaveUp);
            EXPECT_LE(m8.Work(), bound);
            const std::wstring wide = ToWide(c.line);
            Matcher m16(Pattern::Compile(ToWide(c.pattern), {}));
            EXPECT_EQ(m16.Find(wide), Result::GaveUp);
            EXPECT_LE(m16.Work(), bound);
        }
    });
}

// Which patterns the work meter counts, and what that does. A plain pattern run as compiled code is not
// counted: on ordinary text it costs nothing beyond the engine's own search, and on a line made to run its
// one repeat from place after place the compiled code finds no match without reading the run again. Every
// other shape is counted at every repeat and gives up on a line made to run it away, within the
// allowance; so does a plain pattern in the interpreter, which reads the run again from each place.
TEST(Regex, TheMeterCountsWhereTheWorkCanRunAway) {
    // Each line holds what its pattern requires, so that the engine has to try it at every place.
    const std::string digits = std::string(200'000, '7') + "x. ms";
    const std::string as = std::string(100'000, 'a');
    const std::string asThenX = as + "x";
    const std::string asThenB = as + "!b";
    std::string abs;
    for (int i = 0; i < 20'000; ++i) abs += "ab";
    abs += "c";
    std::string word;  // one long word, as in a minified or encoded line
    for (size_t i = 0; word.size() < 100'000; ++i) word.push_back("qwertyuiopasdfghjklzxcvbnm"[i * 7 % 26]);
    const std::string wordThenX = word + "x";
    const struct Case {
        const char* name;
        const char* pattern;
        bool metered;          // as compiled code
        const char* ordinary;  // a line with a match
        int start, end;        // the first match in it
        const std::string* runaway;  // a line that runs the pattern away, or none
    } cases[] = {
        {"a log line's duration", "\\d{3,} ms$", false, "12:34:56.789 INFO took 123 ms", 23, 29, &digits},
        {"a greedy repeat between texts", "a.*x\\d", false, "a-b-x7", 0, 6, &asThenX},
        {"optional letters", "colou?rs?", false, "the colours", 4, 11, nullptr},
        {"a literal", "took", false, "INFO took 123 ms", 5, 9, nullptr},
        {"two repeats that trade characters", "a.*b.*c\\d", true, "xa-b-c7", 1, 7, &abs},
        {"a lazy repeat", "[a-z]{2,}?x\\d", true, "ab x7 abx7", 6, 10, &wordThenX},
        {"a bounded repeat", "a.{0,60000}x\\d", true, "a-x7", 0, 4, &asThenX},
        {"more optional letters", "a?a?a?a?aaaab", true, "aaaab", 0, 5, nullptr},
        {"a lookahead", "(?=a*b)", true, "xaab", 1, 1, &as},
        {"a back-reference", "(\\w+)\\s+\\1", true, "it is the the end", 6, 13, &word},
        {"a repeated group", "(a+)+b", true, "xaab", 1, 4, &asThenB},
        {"an optional group", "(?:ab)?c+x", true, "abccx", 0, 5, nullptr},
        {"extended syntax", "(?x) \\d +", true, "x 42", 2, 4, nullptr},
    };
    const regex::Limits limits;
    OnBothEngines([&](Engine) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto narrow = Pattern::Compile(std::string_view(c.pattern), {});
            auto wide = Pattern::Compile(ToWide(c.pattern), {});
            ASSERT_TRUE(narrow && wide);
            const bool metered = c.metered || !narrow->Jitted();
            EXPECT_EQ(narrow->Metered(), metered);
            EXPECT_EQ(wide->Metered(), metered);
            Matcher m8(narrow), m16(wide);
            ASSERT_EQ(m8.Find(std::string_view(c.ordinary)), Result::Match);
            ASSERT_EQ(m16.Find(ToWide(c.ordinary)), Result::Match);
            EXPECT_EQ(m8.Group(0).start, c.start);
            EXPECT_EQ(m8.Group(0).end, c.end);
            EXPECT_EQ(m16.Group(0).start, c.start);
            EXPECT_EQ(m16.Group(0).end, c.end);
            if (!metered) {
                EXPECT_EQ(m8.Work(), 0u);
                EXPECT_EQ(m16.Work(), 0u);
            }
            if (!c.runaway) continue;
            const std::string& line = *c.runaway;
            const uint64_t bound = limits.steps + uint64_t{limits.unitsPerCodeUnit} * line.size() + line.size() + 1;
            const Result expected = metered ? Result::GaveUp : Result::NoMatch;
            EXPECT_EQ(m8.Find(line), expected);
            EXPECT_LE(m8.Work(), bound);
            EXPECT_EQ(m16.Find(ToWide(line)), expected);
            EXPECT_LE(m16.Work(), bound);
        }
    });
}

// A loop over every match of one line shares one allowance, so that a pattern whose every match reads
// the rest of the line gives up instead of costing the square of the line; a loop of ordinary matches
// finishes, and a search begun again from the start has its allowance afresh.
TEST(Regex, SearchesGoingOnInOneSubjectShareTheAllowance) {
    const regex::Limits tight{.steps = 10'000, .unitsPerCodeUnit = 32};
    const std::string digitAtEnd = std::string(3000, 'x') + "7";
    std::string prose;
    while (prose.size() < 3000) prose += "the quick brown fox jumps over the lazy dog ";
    // Every match of the pattern in the line, as a count does; the last answer and the matches.
    auto every = [](Matcher& m, const std::string& line, int& matches) {
        matches = 0;
        bool afterEmpty = false;
        for (size_t at = 0; at <= line.size();) {
            const Result r = afterEmpty ? m.FindNotEmptyAt(line, at) : m.Find(line, at);
            if (r != Result::Match) return r;
            ++matches;
            afterEmpty = m.Group(0).Length() == 0;
            at = static_cast<size_t>(m.Group(0).end);
        }
        return Result::NoMatch;
    };
    OnBothEngines([&](Engine) {
        int matches = 0;
        Matcher lookahead(Pattern::Compile(std::string_view("(?=.*\\d)"), {}), tight);
        EXPECT_EQ(every(lookahead, digitAtEnd, matches), Result::GaveUp);
        EXPECT_LT(matches, 3001);
        EXPECT_EQ(lookahead.Find(digitAtEnd), Result::Match);

        Matcher words(Pattern::Compile(std::string_view("\\b\\w+\\b"), {}), tight);
        EXPECT_EQ(every(words, prose, matches), Result::NoMatch);
        EXPECT_EQ(matches, 9 * static_cast<int>(prose.size() / 44));
    });
}

// A thread's pulse is called while its searches work; answering true stops the search under way.
TEST(Regex, PulseOfTheThreadCanStopASearch) {
    const std::string as(100'000, 'a');
    auto pattern = Pattern::Compile(std::string_view("(?=a*b)"), {});
    static int calls = 0;
    static bool stop = false;
    regex::SetPulse([](void*) { return ++calls, stop; }, nullptr);
    Matcher m(pattern);
    EXPECT_EQ(m.Find(as), Result::GaveUp);
    const int goingOn = calls;
    EXPECT_GE(goingOn, 10);  // the allowance is more than ten pulses' worth
    calls = 0;
    stop = true;
    EXPECT_EQ(m.Find(as), Result::GaveUp);
    EXPECT_EQ(calls, 1);
    EXPECT_LT(m.Work(), 2 * (uint64_t{1} << 18) + as.size());
    // Another thread's searches do not see this thread's pulse: its search runs to its allowance.
    std::thread([&] {
        Matcher other(pattern);
        EXPECT_EQ(other.Find(as), Result::GaveUp);
        EXPECT_GT(other.Work(), uint64_t{10'000'000});
    }).join();
    regex::SetPulse(nullptr, nullptr);
    EXPECT_EQ(m.Find(std::string_view("aab")), Result::Match);
    EXPECT_EQ(calls, 1);
}

bool GiveUpOnStuck(std::string_view narrow, std::wstring_view wide) {
    return narrow.find("STUCK") != std::string_view::npos || wide.find(L"STUCK") != std::wstring_view::npos;
}

TEST(Regex, GiveUpHookPicksSubjects) {
    regex::SetGiveUpHookForTests(&GiveUpOnStuck);
    Matcher m8(Pattern::Compile(std::string_view("x"), {}));
    Matcher m16(Pattern::Compile(std::wstring_view(L"x"), {}));
    EXPECT_EQ(m8.Find(std::string_view("x STUCK")), Result::GaveUp);
    EXPECT_EQ(m16.Find(std::wstring_view(L"x STUCK")), Result::GaveUp);
    EXPECT_EQ(m8.Find(std::string_view("x")), Result::Match);
    regex::SetGiveUpHookForTests(nullptr);
    EXPECT_EQ(m8.Find(std::string_view("x STUCK")), Result::Match);
}

TEST(Regex, ExpandsReplacements) {
    auto pattern = Pattern::Compile(std::string_view("(\\w+)@(\\w+)(x)?"), {});
    Matcher m(pattern);
    const std::string subject = "mail: joe@example now";
    ASSERT_EQ(m.Find(subject), Result::Match);
    struct Case {
        const char* replacement;
        const char* want;
    } cases[] = {
        {"\\2 at \\1", "example at joe"},
        {"[\\0]", "[joe@example]"},
        {"\\3\\9", ""},  // took no part; no such group
        {"a\\\\b", "a\\b"},
        {"\\t\\n\\r\\a\\b\\f\\v", "\t\n\r\a\b\f\v"},
        {"\\q\\", "\\q\\"},
        {"\\\\1", "\\1"},
        {"\\", "\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        EXPECT_EQ(regex::ExpandReplacement(std::string_view(c.replacement), subject, m), c.want);
        EXPECT_EQ(regex::ExpandReplacement(ToWide(c.replacement), ToWide(subject), m), ToWide(c.want));
    }
}

// One compiled pattern, searched by several threads at once, each with its own matcher.
TEST(Regex, PatternIsSharedByThreads) {
    auto pattern = Pattern::Compile(std::wstring_view(L"\\b\\w+ing\\b"), {.ignoreCase = true});
    std::vector<std::wstring> lines;
    for (int i = 0; i < 2000; ++i) lines.push_back(i % 3 ? L"the KING is singing" : L"nothing here either");
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            Matcher m(pattern);
            int n = 0;
            for (const std::wstring& line : lines) {
                size_t at = 0;
                while (m.Find(line, at) == Result::Match) {
                    ++n;
                    at = static_cast<size_t>(m.Group(0).end);
                }
            }
            total += n;
        });
    }
    for (std::thread& t : threads) t.join();
    // Lines with KING and singing: 2 words each (1333 lines); the others: nothing (1) = 667 lines.
    EXPECT_EQ(total.load(), 4 * (1333 * 2 + 667));
}

}  // namespace
