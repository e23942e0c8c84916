/*
 * Checks how a filter's criteria become a Matcher and what it then says about lines given as UTF-8
 * bytes. Criteria are compiled into a kind (All, Literal, FoldedLiteral, Regex or Compare) at
 * construction. Scan then cuts a block into lines and gives one byte for each, and Resolve turns
 * these bytes, taken in line order with one running level state, into the final shown bit. Bit 0
 * of the byte means shown and bit 7 that the regular expression gave up; the bits between carry
 * log level information. The literal search is checked against slow, plain versions written here,
 * on random input from fixed seeds, so a failure repeats.
 */
#include "search/LineMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "support/TestSupport.h"

using namespace filter;

namespace {

// A column of -1 tests the whole line; columns count from 0. The level stays at its default, so
// tests of log levels set minLevel themselves.
Criteria Text(const wchar_t* text, bool regex = false, bool matchCase = false, int column = -1, bool hide = false) {
    Criteria c;
    c.text = text;
    c.regex = regex;
    c.matchCase = matchCase;
    c.column = column;
    c.hideMatching = hide;
    return c;
}

// Drops the give-up flag, so a line that the regular expression gave up on reads here as a plain
// mismatch. Tests that care about the difference call Matches or Scan directly.
bool Passes(const Matcher& m, std::string_view line) {
    bool tooComplex = false;
    return m.Matches(line, tooComplex);
}

std::vector<uint8_t> ScanBytes(const Matcher& m, std::string_view block) {
    std::vector<uint8_t> out;
    m.Scan(block, out);
    return out;
}

// The lines of a block as the filter cuts them: CR LF, CR and LF each end a line.
std::vector<std::string_view> CutLines(std::string_view block) {
    // A line end at the very end of the block adds no empty line after it: "a\n" gives one line
    // and "" gives none. Scan counts the same way, which lets the two results be compared byte by
    // byte.
    std::vector<std::string_view> lines;
    size_t p = 0;
    while (p < block.size()) {
        size_t e = block.find_first_of("\r\n", p);
        if (e == std::string_view::npos) e = block.size();
        lines.push_back(block.substr(p, e - p));
        // CR LF has to be stepped over as one end, or an empty line would appear between the two.
        // In "a\r\nb" e is 1, the step is 2 and the next line starts at 3. A CR as the last byte
        // of the block steps by 1, since the size is tested before the byte after it is read.
        if (e < block.size()) e += (block[e] == '\r' && e + 1 < block.size() && block[e + 1] == '\n') ? 2 : 1;
        p = e;
    }
    return lines;
}

// The kind depends on more than the regex flag. An expression without special characters becomes a
// Literal, and an operator counts as a comparison just when a column is set and regex is off.
// "use" without case needs FoldedLiteral although it is ASCII, as Unicode has a further letter,
// U+017F, that folds to s. A quote in a column's text leaves no required literal: CSV doubles
// quotes inside a cell, so the raw line holds a""b and not a"b.
TEST(LineMatcherTest, CompilesEachKind) {
    struct Case {
        const char* name;
        Criteria criteria;
        Kind kind;
        bool valid;
        bool prefilter;
        const char* required;
    } cases[] = {
        {"empty text", Text(L""), Kind::All, true, false, ""},
        {"literal under regex", Text(L"error 42", true), Kind::Literal, true, false, "error 42"},
        {"regex", Text(L"error.42", true), Kind::Regex, true, false, ""},
        {"invalid regex", Text(L"a(", true), Kind::All, false, false, ""},
        {"non-ASCII without case", Text(L"ÄRGER"), Kind::FoldedLiteral, true, false, "ÄRGER"},
        {"s without case", Text(L"use"), Kind::FoldedLiteral, true, false, "use"},
        {"non-ASCII with case", Text(L"ÄRGER", false, true), Kind::Literal, true, false, "ÄRGER"},
        {"column literal", Text(L"abc", false, false, 1), Kind::Literal, true, true, "abc"},
        {"column text with a quote", Text(L"a\"b", false, false, 1), Kind::Literal, true, false, ""},
        {"quote without a column", Text(L"a\"b"), Kind::Literal, true, false, "a\"b"},
        {"hide matching", Text(L"abc", false, false, -1, true), Kind::Literal, true, false, ""},
        {"hide matching in a column", Text(L"abc", false, false, 2, true), Kind::Literal, true, true, ""},
        {"operator alone", Text(L">=", false, false, 0), Kind::All, true, false, ""},
        {"compare", Text(L"  >= 10", false, false, 0), Kind::Compare, true, false, ""},
        {"operator without a column", Text(L">= 10"), Kind::Literal, true, false, ">= 10"},
        {"operator under regex", Text(L"=abc", true, false, 0), Kind::Literal, true, true, "=abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matcher m(c.criteria);
        EXPECT_EQ(m.kind(), c.kind);
        EXPECT_EQ(m.valid(), c.valid);
        EXPECT_EQ(m.compiled().prefilter, c.prefilter);
        EXPECT_EQ(m.compiled().requiredLiteral, c.required);
        // What a matching line contains, hidden or not.
        if (c.criteria.hideMatching) EXPECT_EQ(m.compiled().matchLiteral, "abc");
        else EXPECT_EQ(m.compiled().matchLiteral, c.required);
    }

    // Blanks around the operator and the operand are dropped, so "  >= 10" compares with "10",
    // which also parses as a number. Below, "=" and "<>" are accepted as spellings of equal and
    // not equal.
    const Matcher ge(Text(L"  >= 10", false, false, 0));
    EXPECT_EQ(ge.compiled().op, CompareOp::GreaterEqual);
    EXPECT_EQ(ge.compiled().operand, L"10");
    EXPECT_TRUE(ge.compiled().operandIsNumber);
    EXPECT_EQ(ge.compiled().operandNumber, 10);
    const Matcher eq(Text(L"=abc", false, false, 0));
    EXPECT_EQ(eq.kind(), Kind::Compare);
    EXPECT_EQ(eq.compiled().op, CompareOp::Equal);
    EXPECT_EQ(eq.compiled().operand, L"abc");
    EXPECT_FALSE(eq.compiled().operandIsNumber);
    const Matcher ne(Text(L"<> x ", false, false, 0));
    EXPECT_EQ(ne.compiled().op, CompareOp::NotEqual);
    EXPECT_EQ(ne.compiled().operand, L"x");
}

// In "column beyond the fields" the line does contain an a, so finding the text somewhere in the
// line is not enough; the field itself decides. A field that is missing compares as an empty cell,
// which is why "!= x" holds for column 2 of "a,b". Quotes are removed before a cell is read, so
// "1,234.5" in quotes is one cell worth 1234.5.
TEST(LineMatcherTest, MatchesLines) {
    struct Case {
        const char* name;
        Criteria criteria;
        const char* line;
        bool matches;
    } cases[] = {
        {"folded literal, upper", Text(L"Error"), "an ERROR here", true},
        {"folded literal, lower", Text(L"Error"), "error", true},
        {"folded literal, mixed", Text(L"Error"), "x eRRor", true},
        {"exact literal", Text(L"Error", false, true), "Error", true},
        {"exact literal, other case", Text(L"Error", false, true), "ERROR", false},
        {"folded literal beyond ASCII", Text(L"ÄRGER"), "so viel ärger", true},
        {"folded literal beyond ASCII, absent", Text(L"ÄRGER"), "arger", false},
        {"exact non-ASCII", Text(L"ärger", false, true), "ÄRGER", false},
        {"regex", Text(L"err(or)?\\s+\\d+", true), "an error 42", true},
        {"regex folds Unicode", Text(L"ä.GER", true), "ÄRGER", true},
        {"regex with case", Text(L"e.r", true, true), "ERR", false},
        {"needle longer than the line", Text(L"abcdef"), "abc", false},
        {"column literal", Text(L"b", false, false, 1), "aaa,bbb,ccc", true},
        {"column literal, other column", Text(L"a", false, false, 1), "aaa,bbb,ccc", false},
        {"column beyond the fields", Text(L"a", false, false, 5), "a,a", false},
        {"quoted column", Text(L"x,y", false, false, 1), "1,\"x,y\",2", true},
        {"compare numbers", Text(L">= 10", false, false, 1), "a, 12 ,b", true},
        {"compare numbers, less", Text(L">= 10", false, false, 1), "a,9,b", false},
        {"compare grouped number", Text(L"> 1000", false, false, 0), "\"1,234.5\"", true},
        {"compare text without case", Text(L"== abc", false, false, 0), "ABC", true},
        {"not equal to an empty cell", Text(L"!= x", false, false, 2), "a,b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matcher m(c.criteria);
        EXPECT_EQ(Passes(m, c.line), c.matches);
    }

    // Greater than 5: a number, a text that sorts after digits, and an empty cell.
    const Matcher gt(Text(L">5", false, false, 0));
    // Passes because both sides are numbers; as text, "10" would sort before "5".
    EXPECT_TRUE(gt.Compare("10"));
    EXPECT_TRUE(gt.Compare("abc"));
    EXPECT_FALSE(gt.Compare(""));
    EXPECT_FALSE(gt.Compare(" \t "));
    const Matcher equalEmpty(Text(L"== 0", false, false, 0));
    // An empty cell is not read as zero.
    EXPECT_FALSE(equalEmpty.Compare(""));
}

// FoldedLiteral, Regex and Compare see the first 4,194,304 bytes of a line; Literal sees all of it.
TEST(LineMatcherTest, LongLinesAreCutForConvertedKinds) {
    std::string line(5'000'000, 'a');
    // The text is 6 bytes in UTF-8, as Ä takes two, so replacing 6 bytes keeps the line's length.
    // Place 4,500,000 lies past the cut at 4,194,304, and 4,000,000 further down lies before it.
    line.replace(4'500'000, 6, "ÄRGER");  // beyond the cut
    EXPECT_TRUE(Passes(Matcher(Text(L"ÄRGER", false, true)), line));
    EXPECT_FALSE(Passes(Matcher(Text(L"ärger")), line));
    EXPECT_FALSE(Passes(Matcher(Text(L"ä?RGER", true)), line));
    line.replace(4'000'000, 6, "ÄRGER");  // before it
    EXPECT_TRUE(Passes(Matcher(Text(L"ärger")), line));
    EXPECT_TRUE(Passes(Matcher(Text(L"ä?RGER", true)), line));

    // The cell holds a's up to the cut and z's after it: whole, it sorts after a's and one b; cut, before.
    std::string cell(kLimitedBytes, 'a');
    cell.append(800'000, 'z');
    std::wstring operand(kLimitedBytes, L'a');
    // The operand is one character longer than the cut cell and must be compared whole. Were it
    // cut as well, both sides would be equal and "<" would fail.
    operand += L'b';
    EXPECT_TRUE(Matcher(Text((L"<" + operand).c_str(), false, false, 0)).Compare(cell));
}

// The anchors are the places of the two needle bytes with the lowest scores, the best first, so
// Anchor1 may lie after Anchor2, as in "ab" with 1 and 0. A needle of one byte has both at 0. The
// literal with \x84 is written in two pieces because a hex escape takes in every hex digit after
// it, B included.
TEST(LineMatcherTest, LiteralAnchorsFollowTheScoreTable) {
    struct Case {
        const char* needle;
        bool fold;
        size_t anchor1, anchor2;
        const char* stored;
    } cases[] = {
        {"zip", true, 0, 2, "zip"},          // z and p (60) beat i (80); the later of equal scores stays out
        {"a-b", true, 1, 2, "a-b"},          // the hyphen (45), then b (60)
        {"Hello", true, 0, 2, "hello"},      // folded: h and l (60)
        {"Hello", false, 0, 2, "Hello"},     // H (35), then the first l (60) beats the last place, o (80)
        {"\xC3\x84" "B", false, 0, 1, "\xC3\x84" "B"},  // bytes from 0x80 (5)
        {"x", true, 0, 0, "x"},
        {"ab", false, 1, 0, "ab"},           // b (60) beats a (80); the other is a
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        const Literal literal(c.needle, c.fold);
        EXPECT_EQ(literal.Anchor1(), c.anchor1);
        EXPECT_EQ(literal.Anchor2(), c.anchor2);
        EXPECT_EQ(literal.Needle(), c.stored);
    }
}

// Find against a plain search, on random buffers of every length, so that every tail length and every
// place of a hit relative to the 16-byte blocks is met.
TEST(LineMatcherTest, LiteralFindAgreesWithAPlainSearch) {
    std::mt19937 random(7);
    // Few characters, in both cases, make hits and near hits frequent. The two bytes of ä are
    // drawn separately, so needles with half a character occur too: the search compares bytes and
    // folds ASCII letters alone.
    const std::string alphabet = "abAB-\xC3\xA4 \n";
    auto plain = [](std::string_view text, std::string_view needle, bool fold) -> size_t {
        // Written as a sum because the sizes are unsigned: text.size() - needle.size() would wrap
        // round when the text is shorter than the needle.
        for (size_t p = 0; p + needle.size() <= text.size(); ++p) {
            bool same = true;
            for (size_t i = 0; i < needle.size() && same; ++i) {
                char t = text[p + i], n = needle[i];
                if (fold && t >= 'A' && t <= 'Z') t = static_cast<char>(t + 32);
                if (fold && n >= 'A' && n <= 'Z') n = static_cast<char>(n + 32);
                same = t == n;
            }
            if (same) return p;
        }
        return std::string::npos;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string needle;
        const int n = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < n; ++i) needle += alphabet[random() % alphabet.size()];
        const size_t length = random() % 90;
        std::string text;
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        for (bool fold : {false, true}) {
            const Literal literal(needle, fold);
            // Every start within the buffer, so the tail is tried at every length.
            for (size_t from = 0; from <= text.size(); ++from) {
                const std::string_view rest = std::string_view(text).substr(from);
                const char* hit = literal.Find(text.data() + from, text.data() + text.size());
                const size_t expected = plain(rest, needle, fold);
                // Turns the pointer into an offset within rest, as the plain search gives it: a
                // hit at byte 5 of the text with from at 3 is 2. Null becomes npos.
                ASSERT_EQ(hit ? static_cast<size_t>(hit - text.data() - from) : std::string::npos, expected)
                    << "needle '" << needle << "' text '" << text << "' from " << from << " fold " << fold;
            }
        }
    }
    // An empty needle gives the start; a null start or a short buffer gives nothing.
    const char* text = "abc";
    EXPECT_EQ(Literal("", false).Find(text, text + 3), text);
    EXPECT_EQ(Literal("abcd", false).Find(text, text + 3), nullptr);
    EXPECT_EQ(Literal("a", false).Find(nullptr, nullptr), nullptr);
}

TEST(LineMatcherTest, FindLineEndAtEveryPlace) {
    for (size_t length = 0; length <= 40; ++length) {
        // With at equal to length the text holds no line end, and the expected result is then the
        // end pointer, so one comparison serves both cases.
        for (size_t at = 0; at <= length; ++at) {
            for (char end : {'\r', '\n'}) {
                std::string text(length, 'x');
                if (at < length) text[at] = end;
                EXPECT_EQ(FindLineEnd(text.data(), text.data() + length) - text.data(), static_cast<ptrdiff_t>(at))
                    << length << " " << at;
            }
        }
    }
}

// The empty line after a final line end gets no byte, so "a\n" gives one and whoever needs that
// last line must add it. A last line without an end, such as the c below, does get its byte.
TEST(LineMatcherTest, ScanCutsLines) {
    const Matcher all(Text(L""));
    EXPECT_EQ(ScanBytes(all, "a\r\nb\rc\n").size(), 3u);
    EXPECT_EQ(ScanBytes(all, "a\n").size(), 1u);
    EXPECT_EQ(ScanBytes(all, "").size(), 0u);
    EXPECT_EQ(ScanBytes(all, "a").size(), 1u);
    EXPECT_EQ(ScanBytes(all, "\n\n").size(), 2u);
    EXPECT_EQ(ScanBytes(Matcher(Text(L"b")), "a\r\nb\rc\n"), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(ScanBytes(Matcher(Text(L"b", false, false, -1, true)), "a\r\nb\rc"), (std::vector<uint8_t>{1, 0, 1}));
}

// The literal fast path gives the bytes that testing each line gives, on random blocks with CR, LF and
// CR LF, with and without hiding and levels.
TEST(LineMatcherTest, FastPathEqualsTheGeneralPath) {
    std::mt19937 random(11);
    // A "\r" piece followed by a "\n" piece also forms a CR LF, which both sides must take as one
    // end.
    const char* pieces[] = {"ab", "AB", "b", "\r", "\n", "\r\n", " ", "at x", "ERROR", "2024-01-01 10:00:00 ", "x"};
    for (int round = 0; round < 400; ++round) {
        std::string block;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) block += pieces[random() % std::size(pieces)];
        // The three bits of variant choose the needle, case and hiding, so 0 to 7 covers each
        // combination; odd rounds add a minimum level.
        for (int variant = 0; variant < 8; ++variant) {
            Criteria c = Text(variant & 1 ? L"ab" : L"B", false, (variant & 2) != 0, -1, (variant & 4) != 0);
            c.minLevel = round % 2 ? 3 : 0;
            const Matcher m(c);
            // Guards the test's purpose: with another kind the comparison would no longer exercise
            // the literal path.
            ASSERT_EQ(m.kind(), Kind::Literal);
            std::vector<uint8_t> expected;
            for (std::string_view line : CutLines(block)) {
                bool tooComplex = false;
                // Matches ignores hideMatching, so the inversion is applied here. A matching line
                // under hiding gives true != true, which is 0.
                expected.push_back(static_cast<uint8_t>((m.Matches(line, tooComplex) != c.hideMatching ? 1 : 0) |
                                                        ClassifyLevel(c.minLevel != 0, line)));
            }
            ASSERT_EQ(ScanBytes(m, block), expected) << "block '" << block << "' variant " << variant;
        }
    }
}

// As the table shows, 2 marks a line that looks like a continuation, 4 one without a level, 8 one
// that starts with a time, and the level itself sits from bit 4 up. An ERROR line with a time is 8
// | 0x40, or 0x48. Bits 0 and 7 stay free for the test's result and the give-up mark.
TEST(LineMatcherTest, ClassifiesLevels) {
    struct Case {
        const char* line;
        uint8_t bits;
    } cases[] = {
        {"", 6},
        {"  indented", 6},
        {"\tindented", 6},
        {"at com.example.Main", 6},
        {"Caused by: x", 6},
        {"... 3 more", 6},
        {"Traceback (most recent call last):", 6},
        {"at", 4},  // "at " needs its space
        {"plain words", 4},
        {"2024-01-01 10:00:00 ERROR x", static_cast<uint8_t>(8 | (4 << 4))},
        {"WARN something", static_cast<uint8_t>(3 << 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ClassifyLevel(true, c.line), c.bits);
        EXPECT_EQ(ClassifyLevel(false, c.line), 0);
    }
}

TEST(LineMatcherTest, ResolvesLevelsWithContinuationLines) {
    Criteria c;
    c.minLevel = 3;
    const Matcher m(c);
    // The criteria have no text, so each line passes the text test and the level alone decides.
    // The state must start fresh for each list and see the lines in order, since a continuation
    // takes the outcome of the entry before it. Each string must be a non-empty line, as an empty
    // one gives no byte for at(0).
    auto shown = [&](const std::vector<std::string>& lines) {
        logs::LineLevel state;
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            const uint8_t r = m.Resolve(false, state, ScanBytes(m, lines[i]).at(0), static_cast<int64_t>(i));
            out += (r & 1) ? '1' : '0';
        }
        return out;
    };
    // "more" has no level and does not look like a continuation. It stays with its entry when that
    // entry began with a time, and is hidden in the next case, where the entry had none.
    EXPECT_EQ(shown({"2024-01-01 10:00:00 ERROR x", "  at y", "more"}), "111");
    EXPECT_EQ(shown({"ERROR x", "  at y", "more"}), "110");
    EXPECT_EQ(shown({"INFO x", "  at y", "ERROR z", "Caused by: q", "WARN w", "INFO v"}), "001110");
    // The header row of a CSV document shows whatever the tests say.
    logs::LineLevel state;
    EXPECT_EQ(Matcher(Text(L"zz")).Resolve(true, state, 0, 0), 1);
    EXPECT_EQ(Matcher(Text(L"zz")).Resolve(true, state, 0, 1), 0);
    EXPECT_EQ(Matcher(Text(L"zz")).Resolve(false, state, 0x81, 4), 0x81);
}

// The delimiter settles what a lone comma means: "-1,234" is -1234 in a comma file, where the
// comma can just group thousands, and -1.234 in a semicolon file, where it is the decimal sign.
// When both signs occur, the later one is the decimal sign, so "1,234.5" and "1.234,5" agree.
// Groups after the first need three digits, and 60 digits are accepted but 61 are not.
TEST(LineMatcherTest, ParsesNumbers) {
    struct Case {
        const char* text;
        char delimiter;
        bool ok;
        double value;
    } cases[] = {
        {"-1,234", ',', true, -1234},
        {"-1,234", ';', true, -1.234},
        {"1,5", ';', true, 1.5},
        {"1,5", ',', false, 0},
        {"1e-3", ',', true, 0.001},
        {"1e", ',', false, 0},
        {"1,234.5", ',', true, 1234.5},
        {"1.234,5", ',', true, 1234.5},
        {"1.234.567", ',', true, 1234567},
        {"12,5", ';', true, 12.5},
        {"1,23,456", ';', false, 0},
        {"1 234", ',', false, 0},
        {" +42\t", ',', true, 42},
        {"3.", ',', true, 3},
        {".5", ',', true, 0.5},
        {"1.2.3", ',', false, 0},  // two points group thousands: groups of 1 then 1 digit
        {"1,234.5,6", ',', false, 0},
        {"2E+2", ',', true, 200},
        {"12a", ',', false, 0},
        {"", ',', false, 0},
        {"-", ',', false, 0},
        {"1234567890123456789012345678901234567890123456789012345678901", ',', false, 0},  // 61 digits
        {"123456789012345678901234567890123456789012345678901234567890", ',', true, 1.2345678901234568e59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99;
        EXPECT_EQ(ParseNumber(c.text, c.delimiter, value), c.ok);
        if (c.ok) { EXPECT_DOUBLE_EQ(value, c.value); }
    }
}

// A line the regular expression gives up on passes with bit 7, also when matching lines are hidden.
TEST(LineMatcherTest, GivingUpKeepsTheLine) {
    // The hook simulates giving up on any text with "boom", without needing a costly expression.
    // "boom" has no x and would otherwise be a plain mismatch, so the 0x81 below comes from giving
    // up alone.
    regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view wide) { return wide.find(L"boom") != wide.npos; });
    const Matcher show(Text(L"o+m?x", true));
    const Matcher hide(Text(L"o+m?x", true, false, -1, true));
    EXPECT_EQ(ScanBytes(show, "boom\nox\nzz"), (std::vector<uint8_t>{0x81, 1, 0}));
    EXPECT_EQ(ScanBytes(hide, "boom\nox\nzz"), (std::vector<uint8_t>{0x81, 0, 1}));
    bool tooComplex = false;
    // Matches returns false when it gives up, so a caller has to look at the flag before treating
    // the line as not matching.
    EXPECT_FALSE(show.Matches("boom", tooComplex));
    EXPECT_TRUE(tooComplex);
    // The hook is global and would reach later tests if left set. The checks above are EXPECT and
    // not ASSERT, so a failing one still gets here.
    regex::SetGiveUpHookForTests(nullptr);
    logs::LineLevel state;
    EXPECT_EQ(show.Resolve(false, state, 0x81, 0), 0x81);
}

// A count of 1 names the line itself, while a larger count gives the number and the first such
// line. Line numbers are grouped by thousands.
TEST(LineMatcherTest, TooComplexMessage) {
    EXPECT_EQ(TooComplexMessage(L"5 of 9 lines", 1, 1234),
              L"5 of 9 lines, including line 1,234: the regular expression is too complex for it.");
    EXPECT_EQ(TooComplexMessage(L"5 of 9 lines", 3, 7),
              L"5 of 9 lines, including 3 from line 7 on: the regular expression is too complex for them.");
}

TEST(LineMatcherTest, ToWideLimited) {
    // The buffer is used again for each call and starts longer than the results, so leftovers of
    // earlier text would show. An invalid byte such as FF becomes U+FFFD instead of ending the
    // conversion.
    std::wstring buffer = L"old contents that are longer";
    EXPECT_EQ(ToWideLimited("\xC3\xA4x\xFF", buffer), L"\u00E4x\uFFFD");
    EXPECT_EQ(ToWideLimited("", buffer), L"");
    EXPECT_EQ(ToWideLimited(std::string(kLimitedBytes + 10, 'q'), buffer).size(), kLimitedBytes);
}

}  // namespace
