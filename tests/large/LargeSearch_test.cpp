#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LargeFileHelpers.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "large/LargeRead.h"
#include "large/LargeSearch.h"
#include "search/LineMatcher.h"
#include "support/TestSupport.h"

namespace {

// The three ways the search thread looks for a text: the raw bytes of a UTF-8 file, the decoded text
// of a UTF-16 file, and a regular expression (the text in a group) over a UTF-8 file.
enum class Way { Literal, Wide, Regex };
const Way kWays[] = {Way::Literal, Way::Wide, Way::Regex};
const char* Name(Way way) { return way == Way::Literal ? "literal" : way == Way::Wide ? "UTF-16" : "regex"; }

struct Outcome {
    bool prepared = false;
    bool found = false;
    bool wrapped = false;
    bool badPattern = false;
    uint64_t start = 0, end = 0, count = 0;
};

class LargeSearchTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    uint64_t savedBlock = large::searchBlockBytes;
    int files = 0;

    void TearDown() override { large::searchBlockBytes = savedBlock; }

    struct File {
        std::wstring path;
        LargeFile::Format format;
        uint64_t size = 0;
    };

    File Write(const std::string& bytes, LargeFile::Format format) {
        File f;
        f.path = dir / (L"f" + std::to_wstring(files++) + L".txt");
        EXPECT_TRUE(WriteWholeFile(f.path, bytes));
        f.format = format;
        f.size = bytes.size();
        return f;
    }

    // ASCII or UTF-8 text as the way's file: UTF-16 LE with its byte-order mark for Wide.
    File WriteFor(Way way, const std::string& utf8) {
        if (way != Way::Wide) return Write(utf8, {});
        const std::wstring wide = ToWide(utf8);
        std::string bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        LargeFile::Format f;
        f.codePage = 1200;
        f.unit = 2;
        f.dataStart = 2;
        return Write(bytes, f);
    }
    // The file offset of a character index of ASCII text in the way's file.
    static uint64_t At(Way way, uint64_t index) { return way == Way::Wide ? 2 + 2 * index : index; }

    static SearchOptions Options(Way way, const std::string& text, bool matchCase = true, bool wholeWord = false) {
        SearchOptions o;
        o.matchCase = matchCase;
        o.wholeWord = wholeWord;
        if (way == Way::Regex) {
            o.mode = SearchMode::RegularExpression;
            o.what = "(?:" + text + ")";
        } else {
            o.what = text;
        }
        return o;
    }

    struct Request {
        bool backward = false;
        bool wrap = false;
        bool countAll = false;
        uint64_t start = 0;
        std::shared_ptr<const filter::Matcher> matcher;
        bool keepHeader = false;
        int64_t firstStamp = -1;
    };

    static Outcome Run(const File& file, const SearchOptions& options, const Request& r) {
        SearchRun run;
        run.path = file.path;
        run.format = file.format;
        run.dataEnd = file.size;
        run.options = options;
        run.backward = r.backward;
        run.wrap = r.wrap;
        run.countAll = r.countAll;
        run.start = r.start;
        run.matcher = r.matcher;
        run.keepHeader = r.keepHeader;
        run.firstStamp = r.firstStamp;
        Outcome out;
        Searcher searcher(run);
        out.prepared = searcher.Prepare();
        if (out.prepared) searcher.Run();
        out.found = run.found;
        out.wrapped = run.wrapped;
        out.badPattern = run.badPattern;
        out.start = run.matchStart;
        out.end = run.matchEnd;
        out.count = run.count;
        return out;
    }
    static uint64_t Count(const File& file, const SearchOptions& options,
                          std::shared_ptr<const filter::Matcher> matcher = nullptr, bool keepHeader = false,
                          int64_t firstStamp = -1) {
        Request r;
        r.countAll = true;
        r.matcher = std::move(matcher);
        r.keepHeader = keepHeader;
        r.firstStamp = firstStamp;
        return Run(file, options, r).count;
    }
};

uint64_t NaiveCount(const std::string& text, const std::string& needle) {
    uint64_t n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
    return n;
}

TEST_F(LargeSearchTest, CountsAndFindsAcrossBlockAndWindowEdges) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "l" + std::to_string(i) + (i % 4 == 0 ? " needleneedle" : i % 3 == 0 ? " x" : " needle");
        text += i % 2 ? "\r\n" : "\n";
    }
    const uint64_t expected = NaiveCount(text, "needle");
    const size_t first = text.find("needle"), last = text.rfind("needle");
    for (Way way : kWays) {
        const File file = WriteFor(way, text);
        // Lines stay shorter than a regular expression's window; the byte search takes any block.
        for (uint64_t block : {32ull, 37ull, 64ull, 8ull << 20}) {
            large::searchBlockBytes = block;
            const std::string what = Name(way) + std::string(" block ") + std::to_string(block);
            EXPECT_EQ(Count(file, Options(way, "needle")), expected) << what;
            Request forward;
            forward.start = At(way, first + 1);
            const Outcome next = Run(file, Options(way, "needle"), forward);
            EXPECT_TRUE(next.found) << what;
            EXPECT_EQ(next.start, At(way, text.find("needle", first + 1))) << what;
            EXPECT_EQ(next.end - next.start, At(way, 6) - At(way, 0)) << what;
            Request backward;
            backward.backward = true;
            backward.start = file.size;
            const Outcome prev = Run(file, Options(way, "needle"), backward);
            EXPECT_TRUE(prev.found) << what;
            EXPECT_EQ(prev.start, At(way, last)) << what;
        }
    }
}

TEST_F(LargeSearchTest, LineAnchorsHoldAtCrLfSplitByAWindowEdge) {
    std::string text;
    uint64_t starts = 0, ends = 0;
    for (int i = 0; i < 120; ++i) {
        const std::string line = i % 3 == 0 ? "foo bar" : i % 3 == 1 ? "bar foo" : "barfoo bar";
        starts += line.rfind("foo", 0) == 0;
        ends += line.size() >= 3 && line.compare(line.size() - 3, 3, "foo") == 0;
        text += line + "\r\n";
    }
    const File file = Write(text, {});
    for (uint64_t block : {16ull, 17ull, 23ull, 8ull << 20}) {
        large::searchBlockBytes = block;
        SearchOptions o = Options(Way::Regex, "x");
        o.what = "^foo";
        EXPECT_EQ(Count(file, o), starts) << block;
        o.what = "foo$";
        EXPECT_EQ(Count(file, o), ends) << block;
        o.what = "\\bfoo\\b";
        EXPECT_EQ(Count(file, o), starts + ends) << block;
    }
}

TEST_F(LargeSearchTest, AWindowCutInsideALongLineIsNoLineOrWordEdge) {
    // The first line is longer than a window: the first window ends right after a "foo", the second
    // begins with one. Neither cut is a line or word edge; only the last line's foo counts.
    const std::string text = std::string(61, 'x') + "foo" + "foo" + std::string(60, 'x') + "\nfoo\n";
    const File file = Write(text, {});
    large::searchBlockBytes = 64;
    SearchOptions o = Options(Way::Regex, "x");
    for (const char* pattern : {"^foo", "foo$", "\\bfoo\\b", "^foo$"}) {
        o.what = pattern;
        EXPECT_EQ(Count(file, o), 1u) << pattern;
    }
    o.what = "^foo";
    Request r;
    const Outcome found = Run(file, o, r);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.start, text.size() - 4);
}

TEST_F(LargeSearchTest, CountsNonOverlappingMatchesAndIgnoresEmptyOnes) {
    for (Way way : kWays) {
        const File file = WriteFor(way, "aaaa\naaa\n");
        EXPECT_EQ(Count(file, Options(way, "aa")), 2u + 1u) << Name(way);
        EXPECT_EQ(Count(file, Options(way, "AA", false)), 3u) << Name(way);
    }
    const File file = Write("abc\n\ndef\n", {});
    SearchOptions o = Options(Way::Regex, "x");
    for (const char* pattern : {"^", "$", "x*"}) {
        o.what = pattern;
        EXPECT_EQ(Count(file, o), 0u) << pattern;
        const Outcome found = Run(file, o, {});
        EXPECT_TRUE(found.prepared) << pattern;
        EXPECT_FALSE(found.found) << pattern;
    }
    // A longer match where an empty one starts is found and counted: "x*|a" is empty before each "a"
    // and "a" right after.
    const File as = Write("ab\naa\n\xF0\x9F\x98\x80" "a\n", {});
    for (const char* pattern : {"x*|a", "a*?"}) {
        o.what = pattern;
        EXPECT_EQ(Count(as, o), 4u) << pattern;
        const Outcome found = Run(as, o, {});
        EXPECT_TRUE(found.found) << pattern;
        EXPECT_EQ(found.start, 0u) << pattern;
        EXPECT_EQ(found.end, 1u) << pattern;
    }
}

// A regular expression with a run of text that all its matches hold looks for that text in the raw bytes
// and decodes and matches only the lines that hold it (only those where it ends the line, when every
// match ends so). The same pattern in a group has no such run and takes every line: both must answer
// alike, at window edges too, and patterns whose lines are not decided by their own text ((?i) inside,
// \A) must not skip lines.
TEST_F(LargeSearchTest, LinesWithoutTheRequiredTextAreSkippedWithTheSameAnswers) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "took " + std::to_string(i * 37) + " ms\n";
        text += i % 3 ? "idle 1234 msx ms\r\n" : "\xC3\xA9t\xC3\xA9 " + std::to_string(i * 101) + " ms\r\n";
        text += i % 5 ? "FOO bar\n" : "foo 42 ms foo\n\n";
        if (i % 17 == 3) text += std::string(70, 'x') + " 999 ms" + std::string(50, 'y') + " 12 ms\n";
    }
    const File file = Write(text, {});
    const struct {
        const char* pattern;
        bool matchCase;
        bool skips;      // the required text is used
        bool atLineEnd;  // only where it ends the line
    } cases[] = {
        {"\\d{3,} ms$", true, true, true},  {"^took", true, true, false},  {"\\bms\\b", true, true, false},
        {"foo \\d+", false, true, false},   {"\xC3\xA9t\xC3\xA9 \\d+ ms", true, true, false},
        {"(?i)foo", true, false, false},    {"\\Afoo", true, false, false}, {"x ms|y", true, false, false},
        {"\\w FOO$", false, true, true},    {"\\d ms\\$", true, true, false}, {"y+ \\d+ ms$", true, true, true},
        {"ms$", true, true, true},
    };
    for (uint64_t block : {16ull, 23ull, 64ull, 8ull << 20}) {
        large::searchBlockBytes = block;
        for (const auto& c : cases) {
            const std::string what = std::string(c.pattern) + " block " + std::to_string(block);
            SearchOptions direct = Options(Way::Regex, "x", c.matchCase), grouped = direct;
            direct.what = c.pattern;
            grouped.what = std::string("(?:") + c.pattern + ")";
            {
                SearchRun run;
                run.path = file.path;
                run.format = file.format;
                run.dataEnd = file.size;
                run.options = direct;
                Searcher searcher(run);
                ASSERT_TRUE(searcher.Prepare()) << what;
                EXPECT_EQ(searcher.UsesRequiredText(), c.skips) << what;
                EXPECT_EQ(searcher.UsesRequiredTextAtLineEnd(), c.atLineEnd) << what;
            }
            EXPECT_EQ(Count(file, direct), Count(file, grouped)) << what;
            for (uint64_t start : {uint64_t{0}, uint64_t{7}, file.size / 3, file.size / 2 + 5}) {
                for (bool backward : {false, true}) {
                    Request r;
                    r.start = start;
                    r.backward = backward;
                    r.wrap = true;
                    const Outcome a = Run(file, direct, r), b = Run(file, grouped, r);
                    EXPECT_EQ(a.found, b.found) << what << " from " << start << " backward " << backward;
                    EXPECT_EQ(a.start, b.start) << what << " from " << start << " backward " << backward;
                    EXPECT_EQ(a.end, b.end) << what << " from " << start << " backward " << backward;
                }
            }
        }
    }
    large::searchBlockBytes = 8ull << 20;
    SearchOptions o = Options(Way::Regex, "x");
    o.what = "\\d{3,} ms$";
    EXPECT_EQ(Count(file, o), 50u);  // 37 "took" lines from 37 * 3 up, 13 accented lines from 101 * 3 up
    o.what = "(?i)foo";
    EXPECT_EQ(Count(file, o), 48u);  // 32 "FOO" lines and 8 lines with two "foo"
}

TEST_F(LargeSearchTest, WholeWordRejectsNeighboursOfEveryKind) {
    // "é" before a word (bytes of 0x80 and above in UTF-8), a letter, an underscore: not whole words.
    const std::string text = "\xC3\xA9" "cat cat cats _cat (cat).\n";
    for (Way way : kWays) {
        const File file = WriteFor(way, text);
        EXPECT_EQ(Count(file, Options(way, "cat", true, true)), 2u) << Name(way);
        EXPECT_EQ(Count(file, Options(way, "cat", true, false)), 5u) << Name(way);
    }
    // A regular expression typed as plain text is the byte search, whole word included.
    const File file = Write("error 42, error 420\n", {});
    SearchOptions o;
    o.mode = SearchMode::RegularExpression;
    o.what = "error 42";
    o.wholeWord = true;
    SearchRun run;
    run.options = o;
    Searcher searcher(run);
    ASSERT_TRUE(searcher.Prepare());
    EXPECT_TRUE(searcher.UsesLiteral());
    EXPECT_EQ(Count(file, o), 1u);
}

TEST_F(LargeSearchTest, WrapsAroundBothWays) {
    const std::string text = "one cat\ntwo cat\nthree\n";
    const uint64_t firstCat = 4, lastCat = 12;
    for (Way way : kWays) {
        const File file = WriteFor(way, text);
        const struct {
            const char* name;
            bool backward, wrap;
            uint64_t start;  // character index
            bool found, wrapped;
            uint64_t at;
        } cases[] = {
            {"forward from the end, wrapping", false, true, text.size(), true, true, firstCat},
            {"forward from the end, not wrapping", false, false, text.size(), false, false, 0},
            {"backward from the start, wrapping", true, true, 0, true, true, lastCat},
            {"backward from the start, not wrapping", true, false, 0, false, false, 0},
            {"backward from the second", true, false, lastCat, true, false, firstCat},
            {"forward from inside the first", false, false, firstCat + 1, true, false, lastCat},
        };
        for (const auto& c : cases) {
            Request r;
            r.backward = c.backward;
            r.wrap = c.wrap;
            r.start = At(way, c.start);
            const Outcome out = Run(file, Options(way, "cat"), r);
            const std::string what = std::string(Name(way)) + ": " + c.name;
            EXPECT_EQ(out.found, c.found) << what;
            EXPECT_EQ(out.wrapped, c.wrapped) << what;
            if (c.found) { EXPECT_EQ(out.start, At(way, c.at)) << what; }
        }
    }
}

TEST_F(LargeSearchTest, DecodesUtf16OfEitherByteOrder) {
    const std::wstring text = L"abc \x00DCn\x00EF" L"code\r\nx \x00FCn\x00EF" L"code\n";
    for (bool big : {false, true}) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (wchar_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        LargeFile::Format f;
        f.codePage = big ? 1201 : 1200;
        f.unit = 2;
        f.bigEndian = big;
        f.dataStart = 2;
        const File file = Write(bytes, f);
        SearchOptions o;
        o.what = "\xC3\xBCn\xC3\xAF" "code";  // "ünïcode", matched without case
        EXPECT_EQ(Count(file, o), 2u) << big;
        Request r;
        r.start = 2 + 2 * 5;
        const Outcome next = Run(file, o, r);
        EXPECT_TRUE(next.found) << big;
        EXPECT_EQ(next.start, 2 + 2 * text.find(L"\x00FCn")) << big;
        EXPECT_EQ(next.end, next.start + 14) << big;
        o.mode = SearchMode::RegularExpression;
        o.what = "^\\w+$";
        EXPECT_EQ(Count(file, o), 0u) << big;
        o.what = "\\b\xC3\x9Cn.code$";
        EXPECT_EQ(Count(file, o), 2u) << big;
    }
}

// Ignoring case, a needle beyond what folding ASCII bytes decides (letters beyond ASCII, "s" and "k",
// which "ſ" and the Kelvin sign fold to, at another byte length) is looked for by a run of its ASCII in
// the raw bytes, and only the stretches around it are decoded. It must find what the needle's own
// pattern finds in the whole decoded text: the same count, the first match from a place, the last
// before it, in every encoding, at window edges, next to invalid bytes and next to word characters.
TEST_F(LargeSearchTest, IgnoringCaseThePretestFindsWhatTheNeedlesPatternFinds) {
    const std::string text =
        "2024-01-01 INFO [WORKER-07] start \xE2\x84\xAA" "elvin wor\xE2\x84\xAA" "er-07] s\xC3\xA9\xC3\xB1" "al\n"
        "[worker-07][Worker-07]worker-07] \xF0\x9F\x98\x80worker-07]\xF0\x9F\x98\x80 ZURICH Z\xC3\x9CRICH\r\n"
        "z\xC3\xBCrich \xC5\xBFTATUS OK status ok STATU\xC5\xBF O\xE2\x84\xAA Stra\xC3\x9F" "e STRA\xE1\xBA\x9E" "E\n"
        "\xC3\xA4rger \xC3\x84RGER _cask cask\xC3\xA9 \xF0\x9D\x94\x9E" "cask cask1 (CASK). ca\xC5\xBFk \xC3\xA9-x \xC3\x89-X\r"
        "bad \xE2\x84 worker-07] \xC5\xBF\x80TATUS \xFF\xC3\x84RGER\n";
    const struct {
        const char* needle;
        bool wholeWord;
        bool pretest;  // a run of ASCII to look for
    } needles[] = {
        {"worker-07]", false, true}, {"status ok", false, true}, {"z\xC3\xBCrich", false, true},
        {"stra\xC3\x9F" "e", false, true}, {"\xC3\x84RGER", false, true}, {"cask", true, true},
        {"\xC3\xA9-x", false, true}, {"ok", true, true}, {"\xE2\x84\xAA", false, false},
    };
    const struct {
        const char* name;
        uint32_t codePage;
        uint64_t unit;
        bool big;
    } forms[] = {{"UTF-8", 65001, 1, false}, {"UTF-16 LE", 1200, 2, false}, {"UTF-16 BE", 1201, 2, true},
                 {"UTF-32 LE", 12000, 4, false}};
    for (const auto& form : forms) {
        LargeFile::Format format;
        format.codePage = form.codePage;
        format.unit = form.unit;
        format.bigEndian = form.big;
        std::wstring wide;
        large::DecodeToWide(text.data(), text.size(), LargeFile::Format(), wide);
        std::string bytes;
        if (form.unit == 1) {
            bytes = text;  // invalid bytes and all
        } else {
            format.dataStart = form.unit;
            bytes.assign(form.unit, '\0');  // a stand-in for the byte-order mark
            for (size_t i = 0; i < wide.size(); ++i) {
                uint32_t v = wide[i];
                if (form.unit == 4 && IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size())
                    v = 0x10000 + ((v - 0xD800) << 10) + (wide[++i] - 0xDC00);
                for (uint64_t k = 0; k < form.unit; ++k)
                    bytes += static_cast<char>(v >> (8 * (form.big ? form.unit - 1 - k : k)));
            }
        }
        const File file = Write(bytes, format);
        const char* data = bytes.data() + format.dataStart;
        const uint64_t size = bytes.size() - format.dataStart;
        const auto offset = [&](size_t units) {
            return format.dataStart + large::BytesForUnits(data, size, format, units);
        };
        for (const auto& n : needles) {
            SearchOptions o;
            o.what = n.needle;
            o.matchCase = false;
            o.wholeWord = n.wholeWord;
            const std::string what = std::string(form.name) + ", " + n.needle;
            {
                SearchRun run;
                run.format = format;
                run.options = o;
                Searcher searcher(run);
                ASSERT_TRUE(searcher.Prepare()) << what;
                EXPECT_FALSE(searcher.UsesLiteral()) << what;
                EXPECT_EQ(searcher.UsesPretest(), n.pretest) << what;
            }
            // What the needle's pattern finds in the whole text: every place a match starts (a backward
            // search takes the last of them), and the count of matches that do not overlap.
            regex::Matcher m(regex::Pattern::Compile(std::wstring_view(regex::Quote(ToWide(n.needle))),
                                                     {.ignoreCase = true, .wholeWord = n.wholeWord}));
            std::vector<std::pair<uint64_t, uint64_t>> starts;
            for (size_t at = 0; m.Find(std::wstring_view(wide), at) == regex::Result::Match;) {
                starts.push_back({offset(m.Group(0).start), offset(m.Group(0).end)});
                at = static_cast<size_t>(m.Group(0).start) + 1;
            }
            uint64_t count = 0;
            for (uint64_t end = 0; const auto& [a, b] : starts)
                if (a >= end) ++count, end = b;
            ASSERT_GE(count, n.pretest ? 2u : 1u) << what;  // the text holds what the case is about
            // Whole words keep to windows that end at lines: the stand-in for a word beyond a window cut
            // inside a line is the decoded search's own rule.
            for (uint64_t block : {13ull, 29ull, 64ull, 8ull << 20}) {
                if (n.wholeWord && block < 96 * form.unit) continue;
                large::searchBlockBytes = block;
                const std::string where = what + " block " + std::to_string(block);
                EXPECT_EQ(Count(file, o), count) << where;
                for (uint64_t start : {format.dataStart, starts[1].first, starts[1].first + form.unit,
                                       file.size / 2 / form.unit * form.unit, file.size}) {
                    Request forward;
                    forward.start = start;
                    const Outcome next = Run(file, o, forward);
                    auto after = std::find_if(starts.begin(), starts.end(), [&](auto& s) { return s.first >= start; });
                    ASSERT_EQ(next.found, after != starts.end()) << where << " from " << start;
                    if (next.found) {
                        EXPECT_EQ(next.start, after->first) << where << " from " << start;
                        EXPECT_EQ(next.end, after->second) << where << " from " << start;
                    }
                    Request backward;
                    backward.backward = true;
                    backward.start = start;
                    const Outcome previous = Run(file, o, backward);
                    auto before = std::find_if(starts.rbegin(), starts.rend(), [&](auto& s) { return s.first < start; });
                    ASSERT_EQ(previous.found, before != starts.rend()) << where << " back from " << start;
                    if (previous.found) {
                        EXPECT_EQ(previous.start, before->first) << where << " back from " << start;
                        EXPECT_EQ(previous.end, before->second) << where << " back from " << start;
                    }
                }
            }
        }
    }
}

// US-ASCII reads the bytes from 0x80 on as ASCII too (0xC5 as "E"): its raw bytes are not its text, so it
// is searched in its text.
TEST_F(LargeSearchTest, ACodePageThatReadsOtherBytesAsAsciiIsSearchedInItsText) {
    const std::string bytes = "E\xC5 e\xE5 E\n";
    wchar_t read[16] = {};
    ASSERT_EQ(MultiByteToWideChar(20127, 0, bytes.data(), static_cast<int>(bytes.size()), read, 16),
              static_cast<int>(bytes.size()));
    ASSERT_EQ(std::wstring(read, bytes.size()), L"EE ee E\n");
    LargeFile::Format ascii;
    ascii.codePage = 20127;
    const File file = Write(bytes, ascii);
    for (bool matchCase : {true, false}) {
        SearchOptions o;
        o.what = "E";
        o.matchCase = matchCase;
        SearchRun run;
        run.format = ascii;
        run.options = o;
        Searcher searcher(run);
        ASSERT_TRUE(searcher.Prepare());
        EXPECT_FALSE(searcher.UsesLiteral()) << matchCase;
        EXPECT_EQ(Count(file, o), matchCase ? 3u : 5u) << matchCase;
    }
}

TEST_F(LargeSearchTest, ReportsWhyNothingWasSearched) {
    const File utf8 = Write("abc\n", {});
    SearchOptions bad;
    bad.mode = SearchMode::RegularExpression;
    bad.what = "(";
    const Outcome invalid = Run(utf8, bad, {});
    EXPECT_FALSE(invalid.prepared);
    EXPECT_TRUE(invalid.badPattern);

    LargeFile::Format latin1;
    latin1.codePage = 1252;
    const File ansi = Write("abc \x80\n", latin1);
    SearchOptions omega;
    omega.what = "\xCE\xA9";
    omega.matchCase = true;
    const Outcome cannot = Run(ansi, omega, {});
    EXPECT_FALSE(cannot.prepared);
    EXPECT_FALSE(cannot.badPattern);
    SearchOptions euro;
    euro.what = "\xE2\x82\xAC";
    euro.matchCase = true;
    EXPECT_EQ(Count(ansi, euro), 1u);

    SearchOptions empty;
    EXPECT_FALSE(Run(utf8, empty, {}).prepared);

    File gone = utf8;
    gone.path = dir / L"missing.txt";
    SearchOptions abc;
    abc.what = "abc";
    const Outcome missing = Run(gone, abc, {});
    EXPECT_TRUE(missing.prepared);
    EXPECT_FALSE(missing.found);
}

TEST_F(LargeSearchTest, ARegularExpressionThatGivesUpEndsTheSearch) {
    const File file = Write("aaaa\nbbbb\n", {});
    // The line as the search gives it to the engine: its raw bytes (UTF-8) or its decoded text.
    regex::SetGiveUpHookForTests([](std::string_view narrow, std::wstring_view wide) {
        return narrow.find("bbbb") != std::string_view::npos || wide.find(L"bbbb") != std::wstring_view::npos;
    });
    SearchRun run;
    run.path = file.path;
    run.dataEnd = file.size;
    run.countAll = true;
    run.options.mode = SearchMode::RegularExpression;
    run.options.what = "b+";
    Searcher searcher(run);
    ASSERT_TRUE(searcher.Prepare());
    EXPECT_ANY_THROW(searcher.Run());
    regex::SetGiveUpHookForTests(nullptr);
}

// ---- Counts in parallel, against grep and against each line counted alone ----

// Counting on two threads (as on a machine of four hardware threads) over segments and windows of the
// given sizes, for the life of the scope.
struct ParallelCount {
    largetest::HardwareThreads threads{4};
    uint64_t savedSegment = large::countSegmentBytes, savedWindow = large::countWindowBytes;
    ParallelCount(uint64_t segment, uint64_t window) {
        large::countSegmentBytes = segment;
        large::countWindowBytes = window;
    }
    ~ParallelCount() {
        large::countSegmentBytes = savedSegment;
        large::countWindowBytes = savedWindow;
    }
};

// The ways a count runs: on the search thread alone (the file is one segment), and on two threads over
// segments that cut the long lines and windows that hold each whole, of odd sizes.
struct CountWay {
    const char* name;
    uint64_t segment, window;
};
const CountWay kCountWays[] = {{"one thread", 16ull << 20, 2ull << 20},
                               {"two threads", (32ull << 10) + 7, (48ull << 10) + 3}};

// GNU grep's counts of the fixture's lines (LF, CR LF, LF with CR LF and lone CR, no final line end), for
// literals and regular expressions: anchors, alternatives, case, whole words, classes that could take a
// line end, runs in lines of tens of kilobytes, and several matches a line.
TEST_F(LargeSearchTest, CountsAreGrepsWhateverTheLineEndsAndThreads) {
    const std::string table = testsupport::ReadBuiltFixture(L"largecount", L"cases.tsv");
    const wchar_t* files[] = {L"count-lf.log", L"count-crlf.log", L"count-mixed.log", L"count-open.log"};
    size_t cases = 0;
    for (size_t at = 0; at < table.size();) {
        const size_t end = std::min(table.find('\n', at), table.size());
        std::vector<std::string> fields;
        for (size_t f = at; f <= end;) {
            const size_t tab = std::min(table.find('\t', f), end);
            fields.push_back(table.substr(f, tab - f));
            f = tab + 1;
        }
        at = end + 1;
        ASSERT_EQ(fields.size(), 9u);
        ++cases;
        SearchOptions o;
        o.mode = fields[1] == "regex" ? SearchMode::RegularExpression : SearchMode::Normal;
        o.matchCase = fields[2] == "1";
        o.wholeWord = fields[3] == "1";
        o.what = fields[4];
        for (size_t k = 0; k < std::size(files); ++k) {
            File file;
            file.path = testsupport::TestBinFolder() + L"\\fixtures\\largecount\\" + files[k];
            WIN32_FILE_ATTRIBUTE_DATA data{};
            ASSERT_TRUE(GetFileAttributesExW(file.path.c_str(), GetFileExInfoStandard, &data));
            file.size = data.nFileSizeLow;
            for (const CountWay& way : kCountWays) {
                ParallelCount sizes(way.segment, way.window);
                EXPECT_EQ(Count(file, o), std::stoull(fields[5 + k]))
                    << fields[0] << " (" << fields[4] << ") in " << ToUtf8(files[k]) << ", " << way.name;
            }
        }
    }
    EXPECT_EQ(cases, 14u);
}

// Each line decoded and searched alone, its non-empty matches counted: the reference of a count.
uint64_t LineByLineCount(const std::string& bytes, const std::string& pattern, bool matchCase) {
    auto compiled = regex::Pattern::Compile(std::wstring_view(ToWide(pattern)), {.ignoreCase = !matchCase, .multiline = true});
    regex::Matcher m(compiled);
    const std::vector<uint64_t> starts = largetest::LineStarts(bytes, {});
    uint64_t count = 0;
    std::wstring line;
    for (size_t i = 0; i < starts.size(); ++i) {
        uint64_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        while (end > starts[i] && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
        large::DecodeToWide(bytes.data() + starts[i], end - starts[i], {}, line);
        for (size_t from = 0; m.FindNotEmpty(std::wstring_view(line), from) == regex::Result::Match; ++count)
            from = static_cast<size_t>(m.Group(0).end);
    }
    return count;
}

// Lines with invalid UTF-8 (decoded as a U+FFFD a byte, which "." and classes take), lines the pattern
// cannot keep within (\A, (?s)), a CR LF and long runs cut by every segment edge: the same counts on one
// thread and on two as each line gives alone; a literal that overlaps itself across a segment edge counts
// as a search from the start of the file does.
TEST_F(LargeSearchTest, ParallelCountsAreThoseOfEachLineAlone) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "ab";
        text.append(i % 9, 'a');
        text += i % 5 == 0 ? "\xC3(b" : i % 7 == 0 ? "c\xFF\xFE" "b" : "\xC3\xA9" "b";
        text += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        if (i % 50 == 0) {
            text.append(3000, 'a');
            text += "b\n\n";
        }
    }
    const File file = Write(text, {});
    const struct {
        const char* pattern;
        bool matchCase;
        bool wholeRuns;  // searched in runs of lines at once, else a line at a time
    } patterns[] = {{".b", true, true},     {"[^a]+", true, true},     {"\\W", true, true}, {"A.B", false, true},
                    {"a{3}", true, true},   {"\\Aab", true, false},   {"(?s)a.", true, false}, {"b$", true, true},
                    {"^a+", true, true},    {"\\bab", true, true}};
    for (const auto& p : patterns) {
        const uint64_t expected = LineByLineCount(text, p.pattern, p.matchCase);
        SearchOptions o = Options(Way::Regex, "x", p.matchCase);
        o.what = p.pattern;
        SearchRun run;
        run.options = o;
        Searcher searcher(run);
        ASSERT_TRUE(searcher.Prepare()) << p.pattern;
        EXPECT_TRUE(searcher.UsesRawText()) << p.pattern;
        EXPECT_EQ(searcher.UsesWholeRuns(), p.wholeRuns) << p.pattern;
        for (uint64_t segment : {uint64_t{16} << 20, uint64_t{211}, uint64_t{4096}}) {
            ParallelCount sizes(segment, 4096);
            EXPECT_EQ(Count(file, o), expected) << p.pattern << ", segments of " << segment;
        }
    }
    std::string runs;
    for (int i = 0; i < 300; ++i) runs += std::string(1 + i % 13, 'a') + (i % 4 ? "ba" : "\r\n");
    const File many = Write(runs, {});
    for (const char* needle : {"aa", "aba", "aaa"}) {
        for (uint64_t segment : {uint64_t{17}, uint64_t{64}, uint64_t{1000}}) {
            ParallelCount sizes(segment, 64);
            EXPECT_EQ(Count(many, Options(Way::Literal, needle)), NaiveCount(runs, needle)) << needle << " " << segment;
            EXPECT_EQ(Count(many, Options(Way::Literal, needle, false, true)),
                      Count(many, Options(Way::Regex, needle, true, true))) << needle << " " << segment;
        }
    }
}

// ---- A filtered document: only matches in the shown part of a shown line count ----

std::shared_ptr<const filter::Matcher> Filter(const wchar_t* text, uint8_t minLevel = 0) {
    filter::Criteria c;
    c.text = text;
    c.minLevel = minLevel;
    return std::make_shared<const filter::Matcher>(c);
}

TEST_F(LargeSearchTest, FilteredDocumentsCountOnlyShownLines) {
    const std::string longLine = "keep " + std::string(2u << 20, 'x') + " alpha\n";
    const struct {
        const char* name;
        std::string text;
        uint64_t expected;
        bool keepHeader;
    } cases[] = {
        {"a hidden line is skipped", "keep alpha\nskip alpha\r\nkeep alpha alpha\n", 3, false},
        {"a match 2 MiB into a shown line is skipped", longLine + "keep alpha\n", 1, false},
        {"the CSV header counts though the filter hides it", "name,alpha\nkeep,alpha\nskip,alpha\n", 2, true},
    };
    for (const auto& c : cases) {
        for (Way way : kWays) {
            const File file = WriteFor(way, c.text);
            EXPECT_EQ(Count(file, Options(way, "alpha"), Filter(L"keep"), c.keepHeader), c.expected)
                << Name(way) << ": " << c.name;
        }
    }
}

TEST_F(LargeSearchTest, AStackTraceLineUnderAnErrorCountsWhenErrorsAreShown) {
    std::string log = "2024-01-01 10:00:00 INFO start\n2024-01-01 10:00:01 ERROR boom\n";
    while (log.size() < (200u << 10)) log += "    at com.example.Step.run(Step.java:1)\n";  // more than 64 KiB
    log += "    at com.example.alpha(Alpha.java:7)\n2024-01-01 10:00:02 INFO alpha done\n";
    for (Way way : kWays) {
        const File file = WriteFor(way, log);
        EXPECT_EQ(Count(file, Options(way, "alpha"), Filter(L"", 4), false, file.format.dataStart), 1u) << Name(way);
    }
    // The information line is hidden; the trace line inherits the error's level.
    const File file = Write(log, {});
    Request r;
    r.matcher = Filter(L"", 4);
    r.firstStamp = 0;
    const Outcome found = Run(file, Options(Way::Literal, "alpha"), r);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.start, log.find("alpha"));
    r.backward = true;
    r.start = file.size;
    const Outcome last = Run(file, Options(Way::Literal, "alpha"), r);
    EXPECT_EQ(last.start, log.find("alpha"));
}

}  // namespace
