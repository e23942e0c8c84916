// The editing control's regular-expression searches, which run on the program's PCRE2 wrapper.
#include <gtest/gtest.h>
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <string>

#include "base/Regex.h"
#include "base/Text.h"
#include "support/TestSupport.h"


namespace {

// SCFIND_CXX11REGEX only modifies SCFIND_REGEXP and does nothing by itself, so the two are passed
// together. Cases that need more add SCFIND_MATCHCASE or SCFIND_WHOLEWORD to this value.
constexpr int kRegexFlags = SCFIND_REGEXP | SCFIND_CXX11REGEX;
constexpr int kWarnRegex = 1001;  // SC_STATUS_WARN_REGEX

class RegexSearchTest : public ::testing::Test {
protected:
    // CreateWindowExW in SetUp can only find the class "Scintilla" after this registration, which
    // lasts for the process, so once per suite is enough.
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::RegisterEditingControl()); }
    void SetUp() override {
        control = CreateWindowExW(0, L"Scintilla", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(control);
        // With UTF-8 every position and length counts bytes, not characters: in "é a" the é takes
        // 0 and 1, the space 2, and the a is found at 3.
        Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    }
    void TearDown() override {
        // The hook is not part of the control and would outlive it, so it is cleared here even
        // when a test stopped early at a failed assertion.
        regex::SetGiveUpHookForTests(nullptr);
        DestroyWindow(control);
    }

    sptr_t Send(unsigned message, uptr_t w = 0, sptr_t l = 0) const { return SendMessageW(control, message, w, l); }
    void SetText(const std::string& text) const { Send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str())); }
    std::string Text() const {
        std::string text(static_cast<size_t>(Send(SCI_GETLENGTH)), '\0');
        // The control ends the text with a zero. It lands on the string's own terminator, so no
        // spare byte has to be allocated.
        Send(SCI_GETTEXT, text.size() + 1, reinterpret_cast<sptr_t>(text.data()));
        return text;
    }

    struct Found {
        sptr_t pos;
        sptr_t start;  // the target after the search
        sptr_t end;
        sptr_t status;
    };
    // SCI_SEARCHINTARGET over (from, to); from after to searches backwards.
    Found Search(const std::string& pattern, sptr_t from, sptr_t to, int flags = kRegexFlags) const {
        Send(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(flags));
        Send(SCI_SETTARGETRANGE, static_cast<uptr_t>(from), to);
        // The status stays in the control until it is reset. Without this line the warning of an
        // earlier search would be read again after a later one that succeeded.
        Send(SCI_SETSTATUS, 0);
        const sptr_t pos = Send(SCI_SEARCHINTARGET, pattern.size(), reinterpret_cast<sptr_t>(pattern.c_str()));
        return {pos, Send(SCI_GETTARGETSTART), Send(SCI_GETTARGETEND), Send(SCI_GETSTATUS)};
    }

    HWND control = nullptr;
};

TEST_F(RegexSearchTest, FindsLineByLineInBothDirections) {
    struct Case {
        const char* name;
        const char* text;
        const char* pattern;
        int flags;
        // A negative start also stands for the length of the text, which is how a backwards case
        // begins at the end.
        sptr_t from;
        sptr_t to;  // -1: the end of the text
        sptr_t start;
        sptr_t end;
    } cases[] = {
        {"forwards", "abc\ndef abc", "abc", kRegexFlags, 1, -1, 8, 11},
        {"backwards finds the last", "abc\ndef abc x", "abc", kRegexFlags, -1, 0, 8, 11},
        {"backwards, the match that starts last", "aaa", "aa", kRegexFlags, 3, 0, 1, 3},
        {"backwards, within the range", "abc abc", "abc", kRegexFlags, 6, 0, 0, 3},
        {"^ at each line start", "one\r\ntwo\r\n", "^t", kRegexFlags, 0, -1, 5, 6},
        {"$ at each line end", "one\r\ntwo\r\n", "o$", kRegexFlags, 0, -1, 7, 8},
        {"$ on the last empty line", "a\n", "^$", kRegexFlags, 1, -1, 2, 2},
        {"no match across a line break", "a\nb", "a[^x]b", kRegexFlags, 0, -1, -1, -1},
        {"range starting inside a line is no line start", "ab", "^b", kRegexFlags, 1, -1, -1, -1},
        {"range starting inside a word sees it", "ab b", "\\bb", kRegexFlags, 1, -1, 3, 4},
        {"range ending inside a line is no line end", "ab", "a$", kRegexFlags, 0, 1, -1, -1},
        {"positions are bytes", "é a", "a", kRegexFlags, 0, -1, 3, 4},
        {"Unicode case folding", "viel ärger", "ÄRGER", kRegexFlags, 0, -1, 5, 11},
        {"match case", "viel ärger", "ÄRGER", kRegexFlags | SCFIND_MATCHCASE, 0, -1, -1, -1},
        {"whole word", "concat cat", "cat", kRegexFlags | SCFIND_WHOLEWORD, 0, -1, 7, 10},
        {"empty match", "xy", "^", kRegexFlags, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        const sptr_t length = Send(SCI_GETLENGTH);
        const Found f = Search(c.pattern, c.from < 0 ? length : c.from, c.to < 0 ? length : c.to, c.flags);
        // A search that merely finds nothing is no error, so the status must be 0 for the cases
        // with -1 as well.
        EXPECT_EQ(f.status, 0);
        EXPECT_EQ(f.pos, c.start);
        // After a miss there is no match for the target to describe, so only the position is
        // compared.
        if (c.start < 0) continue;
        EXPECT_EQ(f.start, c.start);
        EXPECT_EQ(f.end, c.end);
    }
}

// An invalid expression and one that the engine gives up on both end with the regex warning; the
// caller tells them apart by searching the empty range at the start, where only the invalid one fails,
// also when the engine would give up on the first line.
TEST_F(RegexSearchTest, InvalidAndGivenUpExpressionsWarn) {
    SetText("abc\nabc\n");
    Found f = Search("a(b", 0, 8);
    EXPECT_EQ(f.pos, -1);
    EXPECT_EQ(f.status, kWarnRegex);
    EXPECT_EQ(Search("a(b", 0, 0).status, kWarnRegex);

    // Lines reach the hook without their line ends, so the comparison holds for both lines of the
    // text and the engine gives up before it sees the c at position 2.
    regex::SetGiveUpHookForTests([](std::string_view line, std::wstring_view) { return line == "abc"; });
    f = Search("c", 0, 8);
    EXPECT_EQ(f.pos, -1);
    EXPECT_EQ(f.status, kWarnRegex);
    EXPECT_EQ(Search("c", 0, 0).status, 0);
    regex::SetGiveUpHookForTests(nullptr);
    std::string line;
    // The expression does have a match, the final c with no repetitions before it. But each
    // earlier start runs through the remaining letters and then fails at the "!", so the engine
    // gives up long before it gets there.
    for (int i = 0; i < 1'000'000; ++i) line += "ab";
    SetText(line + "!c");
    EXPECT_EQ(Search("(a|b)*c", 0, 2'000'002).status, kWarnRegex);
    EXPECT_EQ(Search("(a|b)*c", 0, 0).status, 0);
    SetText("abc\nabc\n");
    regex::SetGiveUpHookForTests(nullptr);
    // Neither the earlier warnings nor the hook may leave anything behind that disturbs an
    // ordinary search.
    EXPECT_EQ(Search("c", 0, 8).pos, 2);
}

// A catastrophic expression on a line of two million characters ends in the warning, not in a crash
// or a frozen control; a plain search of that line still works.
TEST_F(RegexSearchTest, CatastrophicExpressionOnALongLine) {
    std::string line;
    for (int i = 0; i < 1'000'000; ++i) line += "ab";
    SetText("first\n" + line + "!c\nlast");
    const sptr_t length = Send(SCI_GETLENGTH);
    Found f = Search("(a|b)*c", 0, length);
    EXPECT_EQ(f.pos, -1);
    EXPECT_EQ(f.status, kWarnRegex);
    f = Search("b!", 0, length);
    // "first" and its line break take 6 bytes, and the last b of the two million letters is at
    // offset 1,999,999 of its line.
    EXPECT_EQ(f.pos, 6 + 1'999'999);
    f = Search("^l", 0, length);
    EXPECT_EQ(f.pos, length - 4);
}

TEST_F(RegexSearchTest, ReplaceTargetFillsInGroups) {
    struct Case {
        const char* replacement;
        const char* want;
    } cases[] = {
        {"\\2 at \\1", "mail example at joe now"},
        {"<\\0>", "mail <joe@example> now"},
        {"\\3\\t", "mail \t now"},
        {"\\\\1", "mail \\1 now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        SetText("mail joe@example now");
        // The replacement uses the target and the groups of the latest search, so each case sets
        // the text and searches again. The optional third group takes no part in this match and
        // must be filled in as nothing.
        ASSERT_EQ(Search("(\\w+)@(\\w+)(x)?", 0, 20).pos, 5);
        const std::string replacement = c.replacement;
        const sptr_t n = Send(SCI_REPLACETARGETRE, replacement.size(), reinterpret_cast<sptr_t>(replacement.c_str()));
        EXPECT_EQ(Text(), c.want);
        // The message returns the length of the replacement alone. The match covers 11 of the 20
        // bytes, so 9 stay around it: the first case gives 23 - 9 = 14, the length of "example at
        // joe".
        EXPECT_EQ(n, static_cast<sptr_t>(std::string(c.want).size()) - 9);
    }
}

// The other regular-expression messages of the control run on the same engine.
TEST_F(RegexSearchTest, FindTextUsesTheSameEngine) {
    SetText("x ärger y");
    // This needs word boundaries that count ä as a letter, since an ASCII-only \b would see no
    // boundary between the space and the ä.
    std::string pattern = "\\bÄRGER\\b";
    Sci_TextToFindFull find{{0, 12}, pattern.c_str(), {0, 0}};
    // The message returns the start of the match and writes its range into chrgText. The ä takes
    // two bytes, so the word runs from 2 to 8.
    EXPECT_EQ(Send(SCI_FINDTEXTFULL, kRegexFlags, reinterpret_cast<sptr_t>(&find)), 2);
    EXPECT_EQ(find.chrgText.cpMax, 8);
}

}  // namespace
