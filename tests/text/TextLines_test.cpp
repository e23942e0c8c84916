// Cutting text into lines and joining it, the whole lines under a selection, and one-step range
// replacement on a hidden editing control.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/TextLines.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/Progress.h"

#include "text/TextTestSupport.h"

namespace {

using Lines = std::vector<std::string>;
using namespace texttest;

// A break closes its line, so a break at the very end starts no further line and shows only in the
// flag: an empty text and a lone LF both give one empty line, and the flag alone tells them apart.
TEST(SplitLines, BreaksAndTheFinalBreak) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
        bool endsWithBreak;
    } cases[] = {
        {"empty text", "", {""}, false},
        {"one line", "abc", {"abc"}, false},
        {"CR LF is one break", "a\r\n\r\nb", {"a", "", "b"}, false},
        {"final LF adds no line", "a\n", {"a"}, true},
        {"lone LF", "\n", {""}, true},
        {"only breaks", "\n\n", {"", ""}, true},
        {"lone CR at the end", "a\r", {"a"}, true},
        {"CR CR is two breaks", "\r\r", {"", ""}, true},
        {"LF CR is two breaks", "\n\r", {"", ""}, true},
        {"mixed breaks", "a\rb\nc\r\nd", {"a", "b", "c", "d"}, false},
        {"bytes pass unchecked", std::string("a\0b\xff\nc", 6), {std::string("a\0b\xff", 4), "c"}, false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of what is expected, so a call that never writes it
        // fails the check in either case.
        bool ended = !c.endsWithBreak;
        EXPECT_EQ(text::SplitLines(c.text, &ended), c.lines) << c.name;
        EXPECT_EQ(ended, c.endsWithBreak) << c.name;
        EXPECT_EQ(text::SplitLines(c.text), c.lines) << c.name << " (no flag asked)";
    }
}

// With finalEol the break follows the last line, so it needs a line to follow: no lines give an
// empty text, while one empty line gives a lone break.
TEST(JoinLines, BreaksBetweenAndAtTheEnd) {
    struct Case {
        Lines lines;
        const char* eol;
        bool finalEol;
        std::string joined;
    } cases[] = {
        {{}, "\n", true, ""},
        {{""}, "\n", true, "\n"},
        {{""}, "\n", false, ""},
        {{"a", "b"}, "\r\n", false, "a\r\nb"},
        {{"a", "", "b"}, "\r", true, "a\r\rb\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::JoinLines(c.lines, c.eol, c.finalEol), c.joined) << c.joined;
}

TEST(JoinLines, SplittingAndJoiningNormalisesTheBreaks) {
    bool ended = false;
    // The flag carries what the lines cannot: ended becomes true here, and passing it on as
    // finalEol puts the last break back after z.
    const Lines lines = text::SplitLines("x\r\ny\rz\r\n", &ended);
    EXPECT_EQ(text::JoinLines(lines, "\n", ended), "x\ny\nz\n");
}

class TextLinesTest : public texttest::HiddenViewTest {};

// Run as the work of a long command, each cutting and joining looks at the stop between the lines: Esc
// ends a sort of 130 MB within a moment, not once the five million lines have been cut or joined.
TEST(SplitLines, EachStepOfALongCommandStopsWhenAsked) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "line " + std::to_string(i) + "\n";
    const Lines lines = text::SplitLines(text);
    // The spans point into the strings of lines, which must stay alive and unchanged while
    // JoinSpans reads them.
    const std::vector<std::string_view> spans(lines.begin(), lines.end());
    struct Case {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"SplitLines", [&] { text::SplitLines(text); }},
        {"SplitLineSpans", [&] { text::SplitLineSpans(text); }},
        {"JoinLines", [&] { text::JoinLines(lines, "\n", true); }},
        {"JoinSpans", [&] { text::JoinSpans(spans, "\n", true); }},
    };
    // The progress clock stands at 0 for every case. It is set outside a fixture, so the nullptr
    // call at the end has to undo it before other tests run.
    dialogs::SetProgressClockForTests([]() -> uint64_t { return 0; });
    for (const Case& c : cases) {
        bool stopped = false;
        // Each case needs its own Progress, because cancelled stays true in the one just used.
        dialogs::Progress progress;
        dialogs::RunWithProgress(nullptr, progress, [&](dialogs::Progress& p) {
            p.cancelled = true;  // as Esc leaves it
            // The stop is caught inside the work, around the step alone, so stopped shows that the
            // step itself threw and did not run through to its end.
            try {
                c.step();
            } catch (const dialogs::WorkStopped&) {
                stopped = true;
            }
        });
        EXPECT_TRUE(stopped) << c.name;
    }
    dialogs::SetProgressClockForTests(nullptr);
}

TEST_F(TextLinesTest, LineRangeCoversTheWholeSelectedLines) {
    SetText(view, "l0\nl1\nl2\nline 3\nl4\nl5\nl6\n");
    struct Case {
        const char* name;
        int64_t anchor;
        int64_t caret;
        bool wholeIfEmpty;
        int64_t firstLine;
        int64_t lastLine;
    } cases[] = {
        {"middle of line 3 to column 0 of line 6", LineStart(view, 3) + 2, LineStart(view, 6), false, 3, 5},
        {"backwards, ending at column 0 of line 6", LineStart(view, 6), LineStart(view, 3) + 2, false, 3, 5},
        {"at column 0 of line 3 itself", LineStart(view, 3), LineStart(view, 3), false, 3, 3},
        {"inside one line", LineStart(view, 3) + 1, LineStart(view, 3) + 4, false, 3, 3},
        {"caret only, no whole document", LineStart(view, 4) + 1, LineStart(view, 4) + 1, false, 4, 4},
        {"to the end of line 4", LineStart(view, 1), LineEnd(view, 4), true, 1, 4},
    };
    for (const Case& c : cases) {
        view.SetSel(c.anchor, c.caret);
        int64_t start = -1;
        int64_t end = -1;
        text::LineRange(view, start, end, c.wholeIfEmpty);
        EXPECT_EQ(start, LineStart(view, c.firstLine)) << c.name;
        EXPECT_EQ(end, LineEnd(view, c.lastLine)) << c.name;
    }
    // Nothing selected, whole document asked: the final break is in the range.
    view.SetSel(5, 5);
    int64_t start = -1;
    int64_t end = -1;
    text::LineRange(view, start, end, true);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, view.Call(SCI_GETLENGTH));
}

TEST_F(TextLinesTest, ReplaceRangeIsOneUndoStepThatSelectsOrPlacesTheCaret) {
    for (const bool selectNew : {true, false}) {
        SetText(view, "one two three");
        view.SetSel(4, 7);
        text::ReplaceRange(view, 4, 7, "2, 2", selectNew);
        EXPECT_EQ(TextOf(view), "one 2, 2 three");
        // The new text is 4 bytes long, so selecting it gives 4 to 8; otherwise the caret lands
        // before it, at 4.
        EXPECT_EQ(Selection(view), selectNew ? Sel(4, 8) : Sel(4, 4));
        view.Call(SCI_UNDO);
        EXPECT_EQ(TextOf(view), "one two three");
        // One undo brought the old text back and nothing is left to undo, so the removal and the
        // insertion share one step.
        EXPECT_FALSE(view.Call(SCI_CANUNDO));
    }
    // The whole document, caret not asked to select: it goes to position 0.
    SetText(view, "abc");
    view.SetSel(2, 2);
    text::ReplaceRange(view, 0, 3, "xyz!", false);
    EXPECT_EQ(Selection(view), Sel(0, 0));
}

TEST_F(TextLinesTest, ReplaceRangeLeavesEqualTextAndReadOnlyDocumentsAlone) {
    SetText(view, "one two three");
    // The anchor lies after the caret, so the check below also notices a selection that was turned
    // round.
    view.SetSel(9, 5);
    text::ReplaceRange(view, 4, 7, "two", true);
    EXPECT_FALSE(view.Call(SCI_CANUNDO));
    EXPECT_FALSE(view.Call(SCI_GETMODIFY));
    EXPECT_EQ(Selection(view), Sel(9, 5));

    // The new text differs from the old here, so only the read-only state can hold the replacement
    // back; selectNew is true and still moves nothing.
    view.Call(SCI_SETREADONLY, 1);
    text::ReplaceRange(view, 4, 7, "2", true);
    EXPECT_EQ(TextOf(view), "one two three");
    EXPECT_EQ(Selection(view), Sel(9, 5));
}

}  // namespace
