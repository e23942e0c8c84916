// The find options and the search in a view, on a real window's editing view.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "search/Search.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Regex.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/FindFlags.h"
#include "search/SearchWatch.h"
#include "shell/App.h"
#include "support/WindowTest.h"

namespace {

// ---- Options, escapes, histories and notes ----

TEST(SearchOptionsTest, DecodeExtended) {
    // The expected text is a std::string because one row needs a NUL byte inside it, where a char
    // pointer would end. The rows fix how many digits each escape takes: \x414 uses two and leaves
    // the 4, \o18 stops at the 8 since that is no octal digit, and \d12a stops at the a. An escape
    // without valid digits stays as typed. \xFF gives the UTF-8 form of U+00FF, two bytes, while
    // \b11111111 gives the single byte FF.
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {
        {"a\\tb", "a\tb"},
        {"\\n\\r\\\\", "\n\r\\"},
        {"\\x41\\x", "A\\x"},
        {"\\q", "\\q"},
        {"end\\", "end\\"},
        {"\\x414", "A4"},
        {"\\u00e9", "\xC3\xA9"},
        {"\\d233", "\xC3\xA9"},
        {"\\o101", "A"},
        {"\\o18", "\x01" "8"},
        {"\\b1000001", "A"},
        {"\\b2", "\\b2"},
        {"\\d999", "\xCF\xA7"},
        {"\\xFF", "\xC3\xBF"},
        {"\\xfF", "\xC3\xBF"},
        {"\\b11111111", "\xFF"},
        {"\\b111111111", "\xFF" "1"},
        {"\\d12a", "\x0C" "a"},
        {"\\u20AC!", "\xE2\x82\xAC!"},
        {"\\uD800", "\xED\xA0\x80"},  // no check for surrogates
        {"a\\0b", std::string("a\0b", 3)},
        {"\\X41", "\\X41"},  // escape letters are lower case only
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DecodeExtended(c.in), c.want);
    }
}

// One SearchOptions object is changed step by step, so each expectation builds on the fields set
// before it. Escapes are decoded in Extended mode alone: Normal hands over the backslash and the
// letter as two characters, and RegularExpression leaves them for the expression engine to read.
TEST(SearchOptionsTest, PatternReplacementAndFlags) {
    SearchOptions o;
    o.what = "a\\tb";
    o.with = "x\\ny";
    EXPECT_EQ(o.Pattern(), "a\\tb");  // Normal searches the text as typed
    // Ignoring case or finding whole words, the control's literal search runs through our hook.
    EXPECT_EQ(o.ControlFlags(), 0x200000 | kFindLiteralText);
    o.mode = SearchMode::Extended;
    EXPECT_EQ(o.Pattern(), "a\tb");
    EXPECT_EQ(o.ReplacementText(), "x\ny");
    o.matchCase = true;
    // Matching case without whole words leaves just the 4: neither the literal flag nor 0x200000
    // is set. Adding whole words brings both back, together with the 2.
    EXPECT_EQ(o.ControlFlags(), 4);
    o.wholeWord = true;
    EXPECT_EQ(o.ControlFlags(), 4 | 2 | 0x200000 | kFindLiteralText);
    o.mode = SearchMode::RegularExpression;
    o.matchCase = true;
    o.wholeWord = true;
    EXPECT_EQ(o.Pattern(), "a\\tb");
    EXPECT_EQ(o.ReplacementText(), "x\\ny");
    // In regular expression mode the literal flag is gone, though case and whole word still add
    // their 4 and 2 as before.
    EXPECT_EQ(o.ControlFlags(), 4 | 2 | 0xA00000);
}

// The two settings are given values opposite to the expected defaults, so a SearchOptions that
// read them while being built would fail here.
TEST(SearchOptionsTest, StartsWithWrapWhateverTheSettingSays) {
    ResetSettings();
    TheSettings.Wrap = false;
    TheSettings.MatchCase = true;
    const SearchOptions fresh;
    EXPECT_TRUE(fresh.wrap);
    EXPECT_FALSE(fresh.matchCase);
    EXPECT_EQ(FindFilters, L"*.*");
    // TheSettings is global, so the changed Wrap and MatchCase would otherwise carry over into
    // later tests.
    ResetSettings();
}

// The newest entry stands at the front. Pushing a text that is already there moves it instead of
// adding a second copy, so the list of three stays at three; an empty text is ignored.
TEST(SearchOptionsTest, PushHistory) {
    std::vector<std::wstring> h = {L"x", L"abc", L"y"};
    PushHistory(h, L"abc");
    EXPECT_EQ(h, (std::vector<std::wstring>{L"abc", L"x", L"y"}));
    PushHistory(h, L"ABC");  // another entry: the comparison keeps case
    EXPECT_EQ(h.front(), L"ABC");
    EXPECT_EQ(h.size(), 4u);
    PushHistory(h, L"");
    EXPECT_EQ(h.size(), 4u);

    std::vector<std::wstring> full;
    // Pushing 0 to 19 fills the list exactly to its limit with "19" in front and "0" at the back,
    // so the next push has to drop one entry.
    for (int i = 0; i < 20; ++i) PushHistory(full, std::to_wstring(i));
    EXPECT_EQ(full.size(), 20u);
    PushHistory(full, L"new");
    EXPECT_EQ(full.size(), 20u);
    EXPECT_EQ(full.front(), L"new");
    EXPECT_EQ(full.back(), L"1");  // the oldest, "0", went
}

TEST(SearchOptionsTest, StopNoteForms) {
    struct Case {
        const wchar_t* base;
        int64_t line;
        const wchar_t* name;
        int count;
        const wchar_t* want;
    } cases[] = {
        {L"3 matches.", -1, L"a.txt", 1, L"3 matches."},
        {L"", 119, L"", 1, L"Stopped at line 120: the regular expression is too complex for it."},
        {L"2 matches.", 0, L"", 7, L"2 matches. Stopped at line 1: the regular expression is too complex for it."},
        {L"", 4, L"a.txt", 1, L"Stopped at line 5 of a.txt: the regular expression is too complex for it."},
        {L"Replaced 9.", 4, L"a.txt", 3,
         L"Replaced 9. Stopped in 3 documents, first at line 5 of a.txt: the regular expression is too complex "
         L"for it."},
    };
    for (const Case& c : cases) EXPECT_EQ(StopNote(c.base, c.line, c.name, c.count), c.want);
}

// ---- Search in a view ----

std::vector<unsigned> g_beeps;

// Each test gets a real frame with one untitled document and works on the view of its active pane.
// The commands under test read the global TheSearchOptions, and the beep and give-up hooks are
// global as well, so they are put back around every test to keep one test from steering the next.
class ViewSearchTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSearchOptions = SearchOptions{};
        g_beeps.clear();
        // Beeps are recorded instead of sounded, which lets a test check both that one came and of
        // which type. The lambda captures nothing, as g_beeps is at namespace scope.
        SetSearchBeepForTests([](unsigned type) { g_beeps.push_back(type); });
        frame = NewFrameWithUntitled(UiMode::Advanced);
        // A fatal failure in SetUp keeps the test body from running, so no test works with a null
        // frame or view.
        ASSERT_TRUE(frame);
        view = &frame->panes[frame->activePane].view;
    }
    void TearDown() override {
        SetSearchBeepForTests(nullptr);
        // Tests that install a give-up hook leave it in place and rely on this line to remove it,
        // also when they end early on a failed assertion.
        regex::SetGiveUpHookForTests(nullptr);
        TheSearchOptions = SearchOptions{};
        DestroyWindows();
        ForgetDocuments();
    }

    // The text is added with its length, so NUL bytes inside it survive. Emptying the undo buffer
    // makes this text the starting point: afterwards SCI_CANUNDO is true only if the command under
    // test changed something, and undoing everything leads back to exactly this text.
    void SetText(const std::string& text) const {
        view->Call(SCI_CLEARALL);
        view->Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
        view->Call(SCI_EMPTYUNDOBUFFER);
        view->SetSel(0, 0);
    }
    // Sets the global options that the count, mark and replace commands read. Match case and whole
    // word are left as they were, so a test that loops over rows with different flags must set
    // them itself after this call.
    void Options(const char* what, SearchMode mode = SearchMode::Normal, const char* with = "") const {
        TheSearchOptions.what = what;
        TheSearchOptions.with = with;
        TheSearchOptions.mode = mode;
    }
    // The start is the lower position whichever end the caret is on, so a backward selection
    // compares the same as a forward one. Positions are byte offsets.
    std::pair<int64_t, int64_t> Selection() const {
        return {view->Call(SCI_GETSELECTIONSTART), view->Call(SCI_GETSELECTIONEND)};
    }

    Frame* frame = nullptr;
    EditorView* view = nullptr;
};

constexpr auto kRegex = SearchMode::RegularExpression;
const wchar_t* const kWrappedStart = L"Search wrapped to the start.";
const wchar_t* const kWrappedEnd = L"Search wrapped to the end.";

// Going forward, the search starts after the selection: with 0 to 3 selected in "abc abc" the next
// match is 4 to 7. A lone match that is already selected is found again by wrapping, with the
// notice. An empty match at the caret must not be returned again, or repeated searches would never
// move: "^" at 0 goes on to 3, while "x*|a" at 0 takes the longer match 0 to 1 at the same place.
TEST_F(ViewSearchTest, FindNextAndPrevious) {
    struct Case {
        const char* name;
        std::string text;
        const char* what;
        SearchMode mode;
        int flags;  // 1 match case, 2 whole word
        int64_t anchor, caret;
        bool backward;
        bool wrap;
        bool found;
        // Offsets count UTF-8 bytes, not characters. In "ä1 ÄRGER2" the first letter takes two
        // bytes, so the second word begins at 4, and its seven bytes end at 11. Where nothing is
        // found, these are the positions set before the search, since a failed search leaves the
        // selection alone.
        int64_t start, end;  // the selection afterwards
        const wchar_t* notice;
        const wchar_t* message;
    } cases[] = {
        {"next", "abc abc", "abc", SearchMode::Normal, 0, 0, 3, false, true, true, 4, 7, L"", L""},
        {"next wraps", "abc abc", "abc", SearchMode::Normal, 0, 4, 7, false, true, true, 0, 3, kWrappedStart, L""},
        {"previous", "abc abc", "abc", SearchMode::Normal, 0, 4, 7, true, true, true, 0, 3, L"", L""},
        {"previous wraps", "abc abc", "abc", SearchMode::Normal, 0, 0, 3, true, true, true, 4, 7, kWrappedEnd, L""},
        {"only match, next", "xx abc", "abc", SearchMode::Normal, 0, 3, 6, false, true, true, 3, 6, kWrappedStart, L""},
        {"only match, previous", "xx abc", "abc", SearchMode::Normal, 0, 3, 6, true, true, true, 3, 6,
         kWrappedEnd, L""},
        {"no wrap, nothing after", "abc x", "abc", SearchMode::Normal, 0, 5, 5, false, false, false, 5, 5, L"", L""},
        {"empty match steps on", "ab\ncd\n", "^", kRegex, 0, 0, 0, false, false, true, 3, 3, L"", L""},
        {"empty match steps on to a longer one there", "ab", "x*|a", kRegex, 0, 0, 0, false, false, true, 0, 1,
         L"", L""},
        {"empty match at 0 backwards", "ab\ncd\n", "^", kRegex, 0, 0, 0, true, false, false, 0, 0, L"", L""},
        {"empty match at 0 backwards wraps", "ab\ncd\n", "^", kRegex, 0, 0, 0, true, true, true, 6, 6,
         kWrappedEnd, L""},
        {"empty match backwards steps back", "ab\ncd", "^", kRegex, 0, 3, 3, true, false, true, 0, 0, L"", L""},
        {"invalid expression", "abc", "a(", kRegex, 0, 0, 0, false, true, false, 0, 0,
         L"", L"Invalid regular expression."},
        {"Extended escapes", "a\\tb a\tb", "a\\tb", SearchMode::Extended, 0, 0, 0, false, false, true, 5, 8, L"", L""},
        {"Normal is literal", "a\tb a\\tb", "a\\tb", SearchMode::Normal, 0, 0, 0, false, false, true, 4, 8, L"", L""},
        {"NUL byte", std::string("a\0b", 3), "\\0", SearchMode::Extended, 0, 0, 0, false, false, true, 1, 2, L"", L""},
        {"match case and whole word", "Cat concat cat", "cat", SearchMode::Normal, 3, 0, 0, false, false, true, 11, 14,
         L"", L""},
        {"regex groups in a UTF-8 text", "ä1 ÄRGER2", "ärger(\\d)", kRegex, 0, 0, 0, false, false, true, 4, 11,
         L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        view->SetSel(c.anchor, c.caret);
        // The notice and the beeps are cleared for each row, so that what an earlier row left
        // behind can't satisfy the checks below.
        frame->noticeText.clear();
        g_beeps.clear();
        // A fresh SearchOptions has wrap on, yet the rows without wrapping don't wrap: the
        // argument of FindNextInView decides, not the field in the options.
        SearchOptions options;
        options.what = c.what;
        options.mode = c.mode;
        options.matchCase = c.flags & 1;
        options.wholeWord = c.flags & 2;
        // The marker text proves that a failed search writes the message even when it has nothing
        // to say: the row with nothing after the caret expects an empty string, not the marker.
        std::wstring message = L"unset";
        EXPECT_EQ(FindNextInView(*view, options, c.backward, c.wrap, false, &message), c.found);
        EXPECT_EQ(Selection(), std::make_pair(c.start, c.end));
        EXPECT_EQ(frame->noticeText, c.notice);
        if (!c.found) {
            EXPECT_EQ(message, c.message);
            // One information beep comes with each failure, for an invalid expression just as for
            // a missing match.
            EXPECT_EQ(g_beeps, std::vector<unsigned>{MB_ICONINFORMATION});
        } else {
            EXPECT_TRUE(g_beeps.empty());
        }
    }
}

// An empty pattern counts as nothing to do, not as a failed search: there is no beep and no
// message, and the counts are 0 rather than the -1 of an invalid expression. TheSearchOptions is
// still as SetUp left it, so the three commands below run with the defaults.
TEST_F(ViewSearchTest, EmptyPatternDoesNothing) {
    SetText("abc");
    SearchOptions options;
    std::wstring message;
    EXPECT_FALSE(FindNextInView(*view, options, false, true, false, &message));
    EXPECT_TRUE(g_beeps.empty());
    EXPECT_TRUE(message.empty());
    int64_t stop = -1;
    EXPECT_EQ(CountInView(*view, false, stop), 0);
    EXPECT_EQ(ReplaceAllInView(*view, false, stop), 0);
    EXPECT_EQ(MarkAllInView(*view, true, false, stop), 0);
    EXPECT_FALSE(view->Call(SCI_CANUNDO));
}

// 500 lines; the engine gives up on the lines named STUCK.
std::string StuckText(std::vector<int> stuck) {
    std::string text;
    for (int i = 0; i < 500; ++i) {
        const bool isStuck = std::find(stuck.begin(), stuck.end(), i) != stuck.end();
        text += (isStuck ? "STUCK " : "line ") + std::to_string(i) + "\n";
    }
    return text;
}

// Installed as the engine's give-up hook, it gets the text of the line being searched; returning
// true makes the engine give up on that line. This gives the tests a stop at a known line without
// an expression that is truly too costly.
bool GiveUpOnStuck(std::string_view line, std::wstring_view) { return line.starts_with("STUCK"); }

TEST_F(ViewSearchTest, StopLineFoundByBisection) {
    regex::SetGiveUpHookForTests(&GiveUpOnStuck);
    // SearchRange is called directly here, without a command that would turn the options into
    // search flags, so the view has to be put into expression mode by hand.
    view->Call(SCI_SETSEARCHFLAGS, SCFIND_REGEXP | SCFIND_CXX11REGEX);
    auto lineStart = [&](int64_t line) { return view->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)); };
    struct Case {
        std::vector<int> stuck;
        // Both are turned into the position where the line starts. A toLine below fromLine makes
        // the range run backwards, which is how a backward search is asked for.
        int64_t fromLine, toLine;  // toLine -1: the end of the text
        int64_t stopLine;
    } cases[] = {
        {{119}, 10, -1, 119}, {{119, 300}, 10, -1, 119}, {{119, 300}, 499, 0, 300}, {{0}, 0, -1, 0},
        {{499}, 0, -1, 499},  {{119}, 400, 0, 119},      {{5, 6, 7}, 0, -1, 5},
        {{250}, 250, 250, -1},  // an empty range only asks whether the expression compiles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stuck.front());
        SetText(StuckText(c.stuck));
        const int64_t to = c.toLine < 0 ? view->Call(SCI_GETLENGTH) : lineStart(c.toLine);
        int64_t stop = -1;
        // "zzz" occurs nowhere in the text, so the result is -1 in every row and the stop line
        // carries the whole answer.
        EXPECT_EQ(SearchRange(*view, "zzz", lineStart(c.fromLine), to, stop), -1);
        EXPECT_EQ(stop, c.stopLine);
    }
    // An invalid expression is told apart from one given up on, also where the first line is stuck.
    int64_t stop = -1;
    EXPECT_EQ(SearchRange(*view, "zz(", 0, 100, stop), -2);
    EXPECT_EQ(stop, -1);
}

TEST_F(ViewSearchTest, StoppedOperationsKeepWhatCameBefore) {
    regex::SetGiveUpHookForTests(&GiveUpOnStuck);
    SetText(StuckText({119}));
    Options("^line", kRegex, "L");

    // Find next from line 10: no match (there is none after the stop), the stopped note, no wrap.
    view->SetSel(view->Call(SCI_POSITIONFROMLINE, 10) + 2, view->Call(SCI_POSITIONFROMLINE, 10) + 2);
    frame->noticeText.clear();
    TheSearchOptions.what = "^line 4\\d\\d";
    std::wstring message;
    EXPECT_FALSE(FindNextInView(*view, TheSearchOptions, false, true, true, &message));
    EXPECT_EQ(message, L"Stopped at line 120: the regular expression is too complex for it.");
    EXPECT_TRUE(frame->noticeText.empty());
    EXPECT_TRUE(g_beeps.empty());  // quiet

    TheSearchOptions.what = "^line";
    int64_t stop = -1;
    EXPECT_EQ(CountInView(*view, false, stop), 119);
    EXPECT_EQ(stop, 119);
    stop = -1;
    EXPECT_EQ(MarkAllInView(*view, true, false, stop), 119);
    EXPECT_EQ(stop, 119);
    // Looks for a bookmark from the stuck line to the end; -1 says there is none, so marking
    // didn't go on after the stop.
    EXPECT_EQ(view->Call(SCI_MARKERNEXT, 119, 1 << kBookmarkMarker), -1);
    stop = -1;
    EXPECT_EQ(ReplaceAllInView(*view, false, stop), 119);
    EXPECT_EQ(stop, 119);
    EXPECT_EQ(view->LineText(118), "L 118");
    EXPECT_EQ(view->LineText(120), "line 120");
}

// Matches don't overlap, so "aa" is found twice in "aaaa". After an empty match a longer one at
// the same place still counts: "a*?" in "aa" gives an empty match at 0, then the a, an empty one
// at 1, the second a and an empty one at 2, five in all. "^" and "$" also match on the empty last
// line after a final line break. An invalid expression gives -1.
TEST_F(ViewSearchTest, CountInView) {
    struct Case {
        const char* text;
        const char* what;
        SearchMode mode;
        int64_t count;
    } cases[] = {
        {"a\nb\nc", "^", kRegex, 3},    {"aaa", "a", SearchMode::Normal, 3}, {"aaaa", "aa", SearchMode::Normal, 2},
        {"x\r\ny\r\n", "$", kRegex, 3}, {"abc", "z", SearchMode::Normal, 0}, {"abc", "(", kRegex, -1},
        {"été, Été", "été", kRegex, 2}, {"a-b a-b", "\\w-\\w", kRegex, 2},   {"", "^", kRegex, 1},
        {"a\nba", "x*|a", kRegex, 7},   {"aa", "a*?", kRegex, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" / ") + c.what);
        SetText(c.text);
        Options(c.what, c.mode);
        int64_t stop = -1;
        EXPECT_EQ(CountInView(*view, false, stop), c.count);
        // The stop line stays untouched for the invalid expression as well, so -1 as a count and a
        // stop are two separate answers.
        EXPECT_EQ(stop, -1);
    }
}

// Ranges are half open byte ranges. Asked for the selection while nothing is selected,
// SearchRanges gives the whole text, so a command limited to the selection doesn't silently do
// nothing.
TEST_F(ViewSearchTest, RangesInTheSelection) {
    SetText("ab ab ab ab");
    EXPECT_EQ(SearchRanges(*view, true), (SearchRangeList{{0, 11}}));  // nothing selected: all
    view->SetSel(3, 8);
    EXPECT_EQ(SearchRanges(*view, false), (SearchRangeList{{0, 11}}));
    EXPECT_EQ(SearchRanges(*view, true), (SearchRangeList{{3, 8}}));
    // Several selections, given out of order and with an empty one: sorted, the empty one left out.
    view->Call(SCI_SETSELECTION, 9, 11);
    view->Call(SCI_ADDSELECTION, 0, 2);
    view->Call(SCI_ADDSELECTION, 5, 5);
    EXPECT_EQ(SearchRanges(*view, true), (SearchRangeList{{0, 2}, {9, 11}}));
    Options("ab");
    int64_t stop = -1;
    // The text holds "ab" four times; only the two inside the ranges 0 to 2 and 9 to 11 are
    // counted.
    EXPECT_EQ(CountInView(*view, true, stop), 2);
}

// Expressions are applied line by line, so neither "\s*" nor "\n" reaches across a line break, and
// a break is never replaced by accident. With "x*|a" on "a\nba" the seven matches are: empty, a
// and empty on the first line; empty before the b, then empty, a and empty on the second. That
// gives "---" and "-b---".
TEST_F(ViewSearchTest, ReplaceAll) {
    struct Case {
        const char* name;
        const char* text;
        const char* what;
        const char* with;
        SearchMode mode;
        int64_t count;
        const char* want;
        // The member comes last and has a default, so rows that need neither flag can leave it
        // out.
        int flags = 0;  // 1 match case, 2 whole word
    } cases[] = {
        {"prefix at each line start", "a\nb\nc", "^", "> ", kRegex, 3, "> a\n> b\n> c"},
        {"line starts after CR LF, a lone CR and the final line break", "a\r\nb\rc\n", "^", "> ", kRegex, 4,
         "> a\r\n> b\r> c\n> "},
        {"line ends before CR LF", "a\r\nb\n", "$", ";", kRegex, 3, "a;\r\nb;\n;"},
        {"no match across a line break", "a\nb", "a\\s*b|\\n", "x", kRegex, 0, "a\nb"},
        {"text in any case", "Été été ÉTÉ", "été", "e", SearchMode::Normal, 3, "e e e"},
        {"whole words in any case", "Cat concat cat.", "cat", "dog", SearchMode::Normal, 2, "dog concat dog.", 2},
        {"whole words of an expression", "ab abc ab", "ab", "x", kRegex, 2, "x abc x", 3},
        {"longer replacement", "aXa", "a", "bbb", SearchMode::Normal, 2, "bbbXbbb"},
        {"groups", "k=v, x=y", "(\\w)=(\\w)", "\\2=\\1", kRegex, 2, "v=k, y=x"},
        {"Extended line break", "a,b", ",", "\\r\\n", SearchMode::Extended, 1, "a\r\nb"},
        {"to nothing", "a b  c", " +", "", kRegex, 2, "abc"},
        {"invalid", "abc", "a(", "x", kRegex, -1, "abc"},
        {"empty matches between characters", "ab", "", "", kRegex, 0, "ab"},
        {"every empty spot", "ab", "x*", "-", kRegex, 3, "-a-b-"},
        {"a longer match where an empty one was", "a\nba", "x*|a", "-", kRegex, 7, "---\n-b---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        Options(c.what, c.mode, c.with);
        // Set for every row, since Options doesn't touch these two and the flags of the row before
        // would stay on.
        TheSearchOptions.matchCase = (c.flags & 1) != 0;
        TheSearchOptions.wholeWord = (c.flags & 2) != 0;
        int64_t stop = -1;
        EXPECT_EQ(ReplaceAllInView(*view, false, stop), c.count);
        EXPECT_EQ(view->Text(), c.want);
        // A row without replacements has left nothing to undo. Otherwise a single undo must bring
        // back the text, and an empty undo history after it shows that the replacements formed one
        // step.
        if (c.count > 0) {  // one undo step gives the text back
            view->Call(SCI_UNDO);
            EXPECT_EQ(view->Text(), c.text);
            EXPECT_FALSE(view->Call(SCI_CANUNDO));
        }
    }
}

// Replace All of many matches is one undo action: one undo gives the text back in a change or two,
// however many matches there were, and one redo puts the replacements back alike.
TEST_F(ViewSearchTest, ReplaceAllOfManyMatchesIsOneUndoAction) {
    std::string text;
    // Each line holds "ab" once, and the "an" before it starts like a match without being one, so
    // the count must be exactly the number of lines.
    for (int i = 0; i < 20000; ++i) text += "an ab line " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        SearchMode mode;
        bool matchCase;
        const char* what;
        const char* with;
    } cases[] = {
        {"text, case for case", SearchMode::Normal, true, "ab", "xyz"},
        {"text, any case", SearchMode::Normal, false, "ab", "xyz"},
        {"expression with a group", kRegex, false, "a(b)", "<\\1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(text);
        Options(c.what, c.mode, c.with);
        TheSearchOptions.matchCase = c.matchCase;
        int64_t stop = -1;
        ASSERT_EQ(ReplaceAllInView(*view, false, stop), 20000);
        const std::string replaced = view->Text();
        // Counting begins after the replacement, so the changes that Replace All itself made
        // aren't included; the count is set back to 0 before the redo for the same reason.
        testsupport::TextChangeCount steps(view->hwnd);
        view->Call(SCI_UNDO);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of several hundred
        // kilobytes, as EXPECT_EQ would.
        EXPECT_TRUE(view->Text() == text);
        EXPECT_FALSE(view->Call(SCI_CANUNDO));
        EXPECT_LE(steps.changes, 2);
        steps.changes = 0;
        view->Call(SCI_REDO);
        EXPECT_TRUE(view->Text() == replaced);
        EXPECT_LE(steps.changes, 2);
    }
}

// Working from the last range to the first keeps the offsets of the earlier ones valid. Here each
// replacement adds a byte, so doing 0 to 3 first would move the other range from 6 to 8, and its
// old offsets would point at the wrong text.
TEST_F(ViewSearchTest, ReplaceAllInSelections) {
    SetText("a a a a a");
    Options("a", SearchMode::Normal, "bb");
    // Two ranges: worked from the second back to the first; the selection is not restored.
    view->Call(SCI_SETSELECTION, 6, 9);
    view->Call(SCI_ADDSELECTION, 0, 3);
    int64_t stop = -1;
    EXPECT_EQ(ReplaceAllInView(*view, true, stop), 4);
    EXPECT_EQ(view->Text(), "bb bb a bb bb");
    // One range: selected again over the replaced text.
    SetText("a a a a a");
    view->SetSel(2, 7);
    EXPECT_EQ(ReplaceAllInView(*view, true, stop), 3);
    EXPECT_EQ(view->Text(), "a bb bb bb a");
    // The selection grows with the text: three replacements add a byte each, so the end goes from
    // 7 to 10 while the start stays at 2.
    EXPECT_EQ(Selection(), std::make_pair(int64_t{2}, int64_t{10}));
    // The rest of the line around the selection is context: the first a selected is no word's start.
    SetText("xab ab");
    view->SetSel(1, 6);
    Options("\\ba", kRegex, "X");
    EXPECT_EQ(ReplaceAllInView(*view, true, stop), 1);
    EXPECT_EQ(view->Text(), "xab Xb");
}

// A read-only text gives a count of 0, not the -1 kept for an invalid expression, and leaves no
// step in the undo history.
TEST_F(ViewSearchTest, ReplaceAllLeavesReadOnlyAlone) {
    SetText("aaa");
    view->Call(SCI_SETREADONLY, 1);
    Options("a", SearchMode::Normal, "b");
    int64_t stop = -1;
    EXPECT_EQ(ReplaceAllInView(*view, false, stop), 0);
    EXPECT_EQ(view->Text(), "aaa");
    EXPECT_FALSE(view->Call(SCI_CANUNDO));
    view->Call(SCI_SETREADONLY, 0);
}

// ReplaceInView replaces only when the selection is exactly a match, and then selects the next
// one. Its result says whether a next match was selected, not whether anything was replaced: the
// last call does replace and still returns false. Replacing "one" at 0 to 3 by "1" shortens the
// text by two, which moves the second "one" from 8 to 6.
TEST_F(ViewSearchTest, ReplaceStep) {
    SetText("one two one two");
    Options("one", SearchMode::Normal, "1");
    view->SetSel(0, 3);  // exactly the next match: replaced, then the next is selected
    std::wstring message;
    EXPECT_TRUE(ReplaceInView(*view, &message));
    EXPECT_EQ(view->Text(), "1 two one two");
    EXPECT_EQ(Selection(), std::make_pair(int64_t{6}, int64_t{9}));
    view->SetSel(2, 5);  // not a match: nothing replaced, the next match selected
    EXPECT_TRUE(ReplaceInView(*view, &message));
    EXPECT_EQ(view->Text(), "1 two one two");
    EXPECT_EQ(Selection(), std::make_pair(int64_t{6}, int64_t{9}));
    // The marker shows that the message is cleared when nothing is left to select, so no stale
    // text would be shown.
    message = L"unset";
    EXPECT_FALSE(ReplaceInView(*view, &message));  // the last one: replaced, and nothing is left to select
    EXPECT_EQ(view->Text(), "1 two 1 two");
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(g_beeps.empty());  // quiet
}

TEST_F(ViewSearchTest, MarkAllAndClear) {
    SetText("ab\nxab\n\nab");
    // The find mark is an indicator over bytes, so it is asked for position by position; bookmarks
    // belong to lines, and SCI_MARKERGET returns a bit mask of a line's markers, from which bit 20
    // is taken.
    auto marked = [&](int64_t position) { return view->Call(SCI_INDICATORVALUEAT, kFindMarkIndicator, position) != 0; };
    auto bookmarked = [&](int64_t line) { return (view->Call(SCI_MARKERGET, static_cast<uptr_t>(line)) >> 20) & 1; };
    Options("ab");
    int64_t stop = -1;
    // The third and fourth bytes of the text, a line break and the x, stay unmarked, so the marks
    // cover the matches and not whole lines. Without the bookmark argument no line gets a marker.
    EXPECT_EQ(MarkAllInView(*view, false, false, stop), 3);
    EXPECT_TRUE(marked(0) && marked(1) && marked(4) && marked(9));
    EXPECT_FALSE(marked(2) || marked(3));
    EXPECT_FALSE(bookmarked(0));

    // An empty match bookmarks its line but marks nothing.
    ClearFindMarks(*view);
    Options("^$", kRegex);
    EXPECT_EQ(MarkAllInView(*view, true, false, stop), 1);
    EXPECT_TRUE(bookmarked(2));
    for (int64_t p = 0; p < view->Call(SCI_GETLENGTH); ++p) EXPECT_FALSE(marked(p)) << p;

    Options("ab");
    EXPECT_EQ(MarkAllInView(*view, true, false, stop), 3);
    EXPECT_TRUE(bookmarked(0) && bookmarked(1) && bookmarked(3));
    ClearFindMarks(*view);
    EXPECT_FALSE(marked(0) || marked(9));
    EXPECT_TRUE(bookmarked(0) && bookmarked(2));
    Options("(", kRegex);
    EXPECT_EQ(MarkAllInView(*view, false, false, stop), -1);
}

// The plain document gives two replacements and the stuck one gives one before its second line,
// three in all. The stuck document counts as changed and as stopped, since what came before the
// stop is kept. The locked one is passed over without being counted as either.
TEST_F(ViewSearchTest, ReplaceAllInOpenDocuments) {
    testsupport::TempDir dir;
    regex::SetGiveUpHookForTests(&GiveUpOnStuck);
    Document* plain = WriteAndShow(frame, dir / L"plain.txt", "cat cat\n");
    Document* locked = WriteAndShow(frame, dir / L"locked.txt", "cat\n");
    Document* stuck = WriteAndShow(frame, dir / L"stuck.txt", "cat\nSTUCK cat\ncat\n");
    Document* none = WriteAndShow(frame, dir / L"none.txt", "dog\n");
    ASSERT_TRUE(plain && locked && stuck && none);
    locked->readOnly = true;
    // Showing another document first means the three with matches are changed while they are out
    // of view, the case in which the modified state has to be noted without a view's help.
    frame->ActivateDoc(none);
    Options("cat", kRegex, "dog");

    const ReplaceTotals totals = ReplaceAllInOpenDocs(frame);
    EXPECT_EQ(totals.replacements, 3);
    EXPECT_EQ(totals.changedDocs, 2);
    EXPECT_EQ(totals.stoppedDocs, 1);
    EXPECT_EQ(totals.firstStopLine, 1);
    EXPECT_EQ(totals.firstStopName, stuck->DisplayName());
    EXPECT_FALSE(totals.invalid);
    EXPECT_FALSE(totals.hitCap);
    EXPECT_EQ(plain->Utf8Text(), "dog dog\n");
    EXPECT_EQ(locked->Utf8Text(), "cat\n");
    EXPECT_EQ(stuck->Utf8Text(), "dog\nSTUCK cat\ncat\n");
    EXPECT_TRUE(plain->modified);  // noted though no view shows it
    EXPECT_FALSE(none->modified);

    Options("cat(", kRegex, "dog");
    // The invalid expression is reported by its own flag in the totals, as there is no negative
    // count here.
    EXPECT_TRUE(ReplaceAllInOpenDocs(frame).invalid);
}

// A line on which every place a search starts from costs the rest of the line (a lookahead that runs
// through it): the engine gives up on it within its bound, and every command stops there and says so,
// after what it found before, instead of reporting no match.
TEST_F(ViewSearchTest, CommandsStopAtALineWhoseWorkHasNoEnd) {
    std::string code;
    while (code.size() < 30'000) code += "if (value == other) { total += value; } ";
    // The costly line has index 2, with two plain lines before it and one after that would match
    // as well. That allows checking what was kept, where the stop was and that nothing beyond it
    // was touched.
    const std::string text = "first 1\nsecond 2\n" + code + "\nlast 3\n";
    auto lineStart = [&](int64_t line) { return view->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)); };
    const std::wstring note = L"Stopped at line 3: the regular expression is too complex for it.";
    // Matches a word if a digit follows somewhere on the line or ends it, so "first 1" gives two
    // matches, "first" and "1". The long line has no digit: from each place in a word the
    // lookahead reads to the end of the line and fails, so the work grows with the square of the
    // length.
    Options("(?=.*\\d)\\w+", kRegex, "X");

    SetText(text);
    int64_t stop = -1;
    EXPECT_EQ(CountInView(*view, false, stop), 4);
    EXPECT_EQ(StopNote(L"4 matches.", stop, L"", 1), L"4 matches. " + note);
    stop = -1;
    EXPECT_EQ(MarkAllInView(*view, false, false, stop), 4);
    EXPECT_EQ(stop, 2);
    stop = -1;
    EXPECT_EQ(ReplaceAllInView(*view, false, stop), 4);
    EXPECT_EQ(stop, 2);
    EXPECT_EQ(view->LineText(1), "X X");
    EXPECT_EQ(view->LineText(3), "last 3");

    // Replace All changed the first two lines, so the text is set anew before the searches.
    SetText(text);
    for (const bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "previous" : "next");
        // Both directions meet the costly line first: forward from its own start, backward from
        // the start of the line after it. Wrapping is on and matches exist elsewhere, but the
        // search ends with the note instead of going on to them.
        const int64_t from = lineStart(backward ? 3 : 2);
        view->SetSel(from, from);
        std::wstring message;
        EXPECT_FALSE(FindNextInView(*view, TheSearchOptions, backward, true, true, &message));
        EXPECT_EQ(message, note);
    }
}

// Every command over a text that takes a while leaves the window answering: between its searches it
// answers a message another thread sends (whose handler here then types a key and Esc), the status bar
// says how far it got, the other key waits to be typed after it, and Esc stops it with what it did up
// to there.
std::atomic<uint64_t> g_ticks{0};
// Whatever the search does after a certain time falls due at once with this clock, so the progress
// notice appears without the test waiting for it.
uint64_t FastTicks() { return g_ticks += 1000; }  // a second passes at every reading
// True only while the command of a row runs. ProbeProc stores it with each answer, which separates
// a message answered by the command from one handled before or after it.
std::atomic<bool> g_running{false};
std::vector<std::pair<bool, std::wstring>> g_answers;  // running, the status bar's notice then
// A window procedure gets no context of the test, so the frame and the window to type into are
// passed through globals.
Frame* g_frame = nullptr;
HWND g_typeInto = nullptr;

// The keys are posted, so they wait in the queue until something takes them out. A comes before
// Esc on purpose: the command has to get past a key that isn't its own to see the Esc, and must
// not lose that key.
void TypeKeyThenEsc(HWND window) {
    PostMessageW(window, WM_KEYDOWN, 'A', 0);
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
}

// A message sent from another thread is handled only when the window's own thread looks for
// messages. An answer recorded during a command therefore shows that the command did so between
// its searches.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NULL) {
        g_answers.emplace_back(g_running.load(), g_frame ? g_frame->noticeText : L"");
        TypeKeyThenEsc(g_typeInto);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// In each round another thread sends WM_NULL to the probe window, and the command starts once that
// message is waiting. When the command looks for messages, the probe records the notice and posts
// A and Esc; the command then stops on the Esc. The last row sends no message and posts the keys
// beforehand.
TEST_F(ViewSearchTest, LongCommandsAnswerAndStopOnEsc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvaneSearchProbe";
    RegisterClassW(&wc);
    // A message-only window is never shown and takes no input, but it belongs to this thread, and
    // that is all the probe needs.
    const HWND probe = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe);
    g_frame = frame;
    g_typeInto = view->hwnd;
    SetSearchWatchClockForTests(FastTicks);
    std::string lines;  // 8 MB of lines, "x" on each
    for (int i = 0; lines.size() < 8'000'000; ++i) lines += "line " + std::to_string(i) + " x\n";
    // There is no b in it, so "(?=a*b)" reads to the end from each place and never matches. The
    // time is spent inside one call of the engine, not between many short ones.
    const std::string as(100'000, 'a');

    // How far a command gets before the Esc can vary, so the number of matches is reduced to some
    // or none, and the result can be compared as a fixed text.
    auto count = [](int64_t n, int64_t stop) { return StopNote(n > 0 ? L"some" : L"none", stop, L"", 1); };
    // A search that succeeds returns "found", which no row expects, so a match that shouldn't
    // exist fails the comparison.
    auto find = [&](bool backward) {
        std::wstring message;
        return FindNextInView(*view, TheSearchOptions, backward, true, false, &message) ? L"found" : message;
    };
    const std::wstring stopped = L"some Stopped with Esc before the end of the text.";

    const struct {
        const char* name;
        // A reference, so the 8 MB text isn't copied into each row; the strings outlive the table.
        const std::string& text;
        SearchMode mode;
        const char* what;
        std::function<std::wstring()> run;  // the command's result, as the Find dialog says it
        std::wstring want;
        // Null for a row in which no message is sent; this one field also decides how the keys are
        // posted and which checks run.
        const wchar_t* progress;  // how the status bar's notice begins while the message is answered
    } cases[] = {
        {"count", lines, SearchMode::Normal, "x",
         [&] {
             int64_t stop = -1;
             const int64_t n = CountInView(*view, false, stop);
             return count(n, stop);
         },
         stopped, L"Counting matches... 0% (Esc to stop)"},
        {"mark all", lines, SearchMode::Normal, "x",
         [&] {
             int64_t stop = -1;
             const int64_t n = MarkAllInView(*view, true, false, stop);
             return count(n, stop);
         },
         stopped, L"Marking matches... 0% (Esc to stop)"},
        {"replace all", lines, SearchMode::Normal, "x",
         [&] {
             int64_t stop = -1;
             const int64_t n = ReplaceAllInView(*view, false, stop);
             const std::wstring result = count(n, stop);
             EXPECT_EQ(view->LineText(0), "line 0 y");
             // An " x" left at the end of some line proves that the command stopped early, while
             // the first line shows that what it had done was kept.
             EXPECT_NE(view->Text().find(" x\n"), std::string::npos);
             view->Call(SCI_UNDO);  // one undo step
             EXPECT_EQ(view->Text(), lines);
             return result;
         },
         stopped, L"Replacing... 0% (Esc to stop)"},
        {"replace all in open documents", lines, SearchMode::Normal, "x",
         [&] {
             const ReplaceTotals totals = ReplaceAllInOpenDocs(frame);
             // The totals tell of the Esc by a flag, not by a stop line, so the flag is turned
             // into the value that StopNote words as stopped with Esc.
             return count(totals.replacements, totals.stopped ? kStoppedWithEsc : -1);
         },
         stopped, L"Replacing... 0% (Esc to stop)"},
        {"find next", lines, SearchMode::Normal, "zzz", [&] { return find(false); }, L"Search stopped.",
         L"Searching... "},
        {"find previous", lines, SearchMode::Normal, "zzz",
         [&] {
             // SetText puts the caret at 0, where a backward search would have no text before it;
             // from the end it has all of it to go through.
             view->SetSel(view->Call(SCI_GETLENGTH), view->Call(SCI_GETLENGTH));
             return find(true);
         },
         L"Search stopped.", L"Searching... "},
        // Inside one long search of the engine, Esc is seen too.
        {"find next in one long line", as, kRegex, "(?=a*b)", [&] { return find(false); }, L"Search stopped.",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        Options(c.what, c.mode, "y");
        TheSearchOptions.matchCase = true;
        g_answers.clear();
        frame->noticeText.clear();
        g_beeps.clear();
        // A message sent from another thread waits in the queue.
        std::atomic<bool> answered{!c.progress};
        // SendMessageW returns only after the probe has handled the message, so the flag is set
        // after the answer was recorded.
        std::thread sender([&] {
            if (answered) return;
            SendMessageW(probe, WM_NULL, 0, 0);
            answered = true;
        });
        // Waits until the message is in this thread's queue, for up to 10,000 short sleeps.
        // Neither GetQueueStatus nor Sleep hands out sent messages, so the probe can't answer
        // before the command starts, which would record it as not running.
        for (int i = 0; i < 10'000 && !answered && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i)
            Sleep(1);
        if (!c.progress) TypeKeyThenEsc(view->hwnd);

        g_running = true;
        const std::wstring result = c.run();
        g_running = false;
        MSG msg;
        // If the command never looked for messages, the sender would still be blocked and joining
        // it would hang. PeekMessageW lets the waiting message through; it is then recorded as not
        // running, and the check below fails instead of the test freezing.
        while (!answered) {
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            Sleep(1);
        }
        sender.join();

        EXPECT_EQ(result, c.want);
        if (c.progress) {
            // One message was sent, so there is one answer. The assertion is fatal because the
            // next lines read the first element.
            ASSERT_EQ(g_answers.size(), 1u);
            EXPECT_TRUE(g_answers[0].first);  // answered while the command ran
            EXPECT_TRUE(g_answers[0].second.starts_with(c.progress)) << g_answers[0].second;
            EXPECT_TRUE(g_answers[0].second.ends_with(L"% (Esc to stop)")) << g_answers[0].second;
        }
        EXPECT_TRUE(frame->noticeText.empty());  // the progress went with the command
        EXPECT_TRUE(g_beeps.empty());
        // The other key is typed afterwards; Esc was the command's.
        EXPECT_EQ(testsupport::KeysKeptForAfter(), std::vector<WPARAM>{'A'});
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    }
    // TearDown knows nothing of these, so the clock and the two pointers are reset here, before
    // the frame they refer to is destroyed.
    SetSearchWatchClockForTests(nullptr);
    g_frame = nullptr;
    g_typeInto = nullptr;
    DestroyWindow(probe);
}

// A window asked to close in the middle of a search of its thread stops the search and closes after it;
// asked whether the session may end, it answers not now, stops the search and, after it, closes its
// windows as Exit does.
TEST_F(ViewSearchTest, ACloseWaitsForTheSearchItStops) {
    for (const UINT message : {UINT{WM_CLOSE}, UINT{WM_QUERYENDSESSION}}) {
        SCOPED_TRACE(message == WM_CLOSE ? "close" : "end of the session");
        // The first round uses the frame from SetUp. That one has been closed by the second round,
        // which therefore makes its own, in the other mode.
        if (!frame) frame = NewFrameWithUntitled(UiMode::Expert);
        TheApp.closingAll = false;
        // The handle is copied because the frame can't be asked for it once its window has closed.
        const HWND window = frame->hwnd;
        {
            // The watch stands for a running search for as long as it lives, so the end of this
            // block is the end of the search, and the close that was put off may follow.
            SearchWatch watch(frame, SearchWatch::Activity::Replacing, 100);
            // For WM_QUERYENDSESSION the 0 is the refusal to end the session now; for WM_CLOSE it
            // just says that the message was handled.
            EXPECT_EQ(SendMessageW(window, message, 0, message == WM_CLOSE ? 0 : ENDSESSION_LOGOFF), 0);
            EXPECT_TRUE(watch.Stopped());
            EXPECT_FALSE(TheApp.closingAll);
            // Handles the waiting messages while the watch still exists, so a close that was
            // merely posted for later would show up here as a window gone too soon.
            testsupport::RunLikeTheMainLoop();
            EXPECT_TRUE(IsWindow(window)) << "not closed while the search runs";
        }
        testsupport::RunLikeTheMainLoop();
        EXPECT_FALSE(IsWindow(window)) << "closed after it";
        // The frame went with its window; null makes the next round create a new one rather than
        // use the old pointer.
        frame = nullptr;
    }
}

// ---- Against outside references ----
// The fixtures come from tests/search/make_search_fixtures.sh, run on the build machine.

std::wstring FixtureFile(const std::wstring& name) {
    // Generated texts and results lie next to the test binary, while the case files are found
    // through testsupport::FixturePath. The two are matched by position.
    return testsupport::TestBinFolder() + L"\\fixtures\\search\\" + name;
}

std::string ReadFixture(const std::wstring& path) {
    std::string bytes;
    // A file that can't be read fails the test but doesn't end it, so callers check sizes before
    // they index into what they got.
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << ToUtf8(path);
    return bytes;
}

// The lines of a case file, without comment lines.
std::vector<std::string> CaseLines(const std::wstring& name) {
    // The order of the file is kept, as the index of a case is what ties it to its expected
    // result.
    std::vector<std::string> lines;
    for (const std::string& line : Split(ReadFixture(testsupport::FixturePath(L"search\\" + name)), '\n'))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

TEST_F(ViewSearchTest, CountsAgreeWithGrep) {
    const std::string licence = ReadFixture(FixtureFile(L"licence.txt"));
    const std::vector<std::string> counts = Split(ReadFixture(FixtureFile(L"grep_counts.txt")), '\n', true);
    const std::vector<std::string> cases = CaseLines(L"grep_cases.tsv");
    ASSERT_EQ(cases.size(), counts.size());
    // Guards against a missing or cut-off text, which would make the counts below meaningless.
    ASSERT_GT(licence.size(), 30000u);
    SetText(licence);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::string> fields = Split(cases[i], '\t');
        ASSERT_EQ(fields.size(), 3u) << cases[i];
        SCOPED_TRACE(fields[2]);
        Options(fields[2].c_str(), fields[0] == "E" ? kRegex : SearchMode::Normal);
        // The second field holds option letters: i ignores case and w asks for whole words.
        // Matching case is therefore the default here, the reverse of a fresh SearchOptions.
        TheSearchOptions.matchCase = fields[1].find('i') == std::string::npos;
        TheSearchOptions.wholeWord = fields[1].find('w') != std::string::npos;
        int64_t stop = -1;
        EXPECT_EQ(CountInView(*view, false, stop), std::stoll(counts[i]));
    }
}

TEST_F(ViewSearchTest, ReplaceAllAgreesWithSed) {
    const std::string licence = ReadFixture(FixtureFile(L"licence.txt"));
    const std::vector<std::string> cases = CaseLines(L"sed_cases.tsv");
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::string> fields = Split(cases[i], '\t');
        ASSERT_EQ(fields.size(), 3u) << cases[i];
        SCOPED_TRACE(fields[0]);
        // Each case needs the unchanged text again, because the one before has replaced parts of
        // it.
        SetText(licence);
        Options(fields[0].c_str(), kRegex, fields[2].c_str());
        TheSearchOptions.matchCase = true;
        int64_t stop = -1;
        // A case that replaces nothing would compare two unchanged texts and prove little, so at
        // least one replacement is required.
        EXPECT_GT(ReplaceAllInView(*view, false, stop), 0);
        // The number in the file name is the index among the case lines after comments and empty
        // lines were dropped, so the first real case belongs to sed_0.txt.
        EXPECT_TRUE(view->Text() == ReadFixture(FixtureFile(L"sed_" + std::to_wstring(i) + L".txt")));
    }
}

TEST_F(ViewSearchTest, CaseFoldingAgreesWithPython) {
    SetText(ReadFixture(testsupport::FixturePath(L"search\\unicode_lines.txt")));
    const std::vector<std::string> patterns = CaseLines(L"python_cases.txt");
    const std::vector<std::string> counts = Split(ReadFixture(FixtureFile(L"python_counts.txt")), '\n', true);
    ASSERT_EQ(patterns.size(), counts.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(patterns[i]);
        // Match case is never turned on in this test, so every pattern is counted with case
        // ignored, which is what puts the folding of non-ASCII letters to the test.
        Options(patterns[i].c_str(), kRegex);
        int64_t stop = -1;
        EXPECT_EQ(CountInView(*view, false, stop), std::stoll(counts[i]));
    }
}

}  // namespace
