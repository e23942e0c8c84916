// The text tool framework on a hidden editing control: transforms over selections and over lines,
// and where a tool's refusal notice goes.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/Transform.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

bool Upper(std::string& text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return true;
}

class TransformTest : public texttest::HiddenViewTest {
protected:
    // Three selections: "alpha", "beta" and "gamma" of "alpha beta gamma".
    void SelectThreeWords() {
        SetText(view, "alpha beta gamma");
        view.Call(SCI_SETSELECTION, 5, 0);
        view.Call(SCI_ADDSELECTION, 10, 6);
        view.Call(SCI_ADDSELECTION, 16, 11);
        ASSERT_EQ(view.Call(SCI_GETSELECTIONS), 3);
    }
};

TEST_F(TransformTest, OneSelectionOrTheWholeDocument) {
    SetText(view, "abc def");
    view.SetSel(4, 7);
    ted::TransformSelections(view, Upper);
    EXPECT_EQ(TextOf(view), "abc DEF");
    EXPECT_EQ(Selection(view), Sel(4, 7));

    // Nothing selected: the whole document, the caret to its start.
    view.SetSel(2, 2);
    ted::TransformSelections(view, Upper);
    EXPECT_EQ(TextOf(view), "ABC DEF");
    EXPECT_EQ(Selection(view), Sel(0, 0));
    view.Call(SCI_UNDO);
    EXPECT_EQ(TextOf(view), "abc DEF");

    // An unchanged text changes nothing, not even the caret.
    SetText(view, "");
    std::vector<std::string> seen;
    ted::TransformSelections(view, [&](std::string& text) {
        seen.push_back(text);
        return true;
    });
    EXPECT_EQ(seen, std::vector<std::string>{""});
    SetText(view, "same");
    view.SetSel(3, 3);
    ted::TransformSelections(view, [](std::string&) { return true; });
    EXPECT_FALSE(view.Call(SCI_CANUNDO));
    EXPECT_EQ(Selection(view), Sel(3, 3));
}

TEST_F(TransformTest, SeveralSelectionsAreOneUndoStepWrittenBackToFront) {
    SelectThreeWords();
    // Longer texts move the later selections: written from the end they still land right.
    ted::TransformSelections(view, [](std::string& text) {
        text = "<" + text + ">";
        return true;
    });
    EXPECT_EQ(TextOf(view), "<alpha> <beta> <gamma>");
    view.Call(SCI_UNDO);
    EXPECT_EQ(TextOf(view), "alpha beta gamma");

    // Only what changed is written: unchanged texts of several selections leave no undo step.
    SelectThreeWords();
    ted::TransformSelections(view, [](std::string&) { return true; });
    EXPECT_FALSE(view.Call(SCI_GETMODIFY));
    EXPECT_FALSE(view.Call(SCI_CANUNDO));
}

TEST_F(TransformTest, ARefusalInTheSecondSelectionChangesNone) {
    SelectThreeWords();
    std::vector<std::string> seen;
    ted::TransformSelections(view, [&](std::string& text) {
        seen.push_back(text);
        if (text == "beta") return false;
        text = "changed";
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(TextOf(view), "alpha beta gamma");
    EXPECT_FALSE(view.Call(SCI_CANUNDO));
}

TEST_F(TransformTest, CaretsWithoutTextAreNeverTransformed) {
    SetText(view, "one\ntwo\n");
    view.Call(SCI_SETSELECTION, 1, 1);
    view.Call(SCI_ADDSELECTION, 5, 5);
    int calls = 0;
    ted::TransformSelections(view, [&](std::string&) {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TextOf(view), "one\ntwo\n");
}

TEST_F(TransformTest, ARectangularSelectionIsOnePieceALineAndOneUndoStep) {
    SetText(view, "ab1cd\nab2cd\nab3cd\nab4cd\nab5cd\n");
    view.Call(SCI_SETRECTANGULARSELECTIONANCHOR, 2);
    view.Call(SCI_SETRECTANGULARSELECTIONCARET, LineStart(view, 4) + 3);
    ASSERT_EQ(view.Call(SCI_GETSELECTIONS), 5);
    std::vector<std::string> seen;
    ted::TransformSelections(view, [&](std::string& text) {
        seen.push_back(text);
        text = "[" + text + "]";
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(TextOf(view), "ab[1]cd\nab[2]cd\nab[3]cd\nab[4]cd\nab[5]cd\n");
    view.Call(SCI_UNDO);
    EXPECT_EQ(TextOf(view), "ab1cd\nab2cd\nab3cd\nab4cd\nab5cd\n");
}

TEST_F(TransformTest, TransformLinesOverTheWholeDocumentOrTheSelectedLines) {
    auto reverse = [](std::vector<std::string>& lines) { std::reverse(lines.begin(), lines.end()); };
    struct Case {
        const char* name;
        std::string text;
        int eolMode;
        int64_t firstLine;  // -1: nothing selected
        int64_t anchorColumn;
        int64_t lastLine;
        int64_t caretColumn;  // -1: the end of the last line
        std::string result;
    } cases[] = {
        {"one final break kept", "a\nb\nc\n", SC_EOL_LF, -1, 0, 0, 0, "c\nb\na\n"},
        {"no final break added", "a\nb\nc", SC_EOL_LF, -1, 0, 0, 0, "c\nb\na"},
        {"lines 2-4 of 5", "1\n2\n3\n4\n5\n", SC_EOL_LF, 1, 0, 3, -1, "1\n4\n3\n2\n5\n"},
        {"ending at column 0 of line 6", "0\n1\n2\n3\n4\n5\n6\n", SC_EOL_LF, 3, 1, 6, 0, "0\n1\n2\n5\n4\n3\n6\n"},
        {"mixed breaks become CR LF", "a\rb\nc\r\n", SC_EOL_CRLF, -1, 0, 0, 0, "c\r\nb\r\na\r\n"},
    };
    for (const Case& c : cases) {
        SetText(view, c.text, c.eolMode);
        if (c.firstLine >= 0) {
            const int64_t caret = c.caretColumn < 0 ? LineEnd(view, c.lastLine) : LineStart(view, c.lastLine) + c.caretColumn;
            view.SetSel(LineStart(view, c.firstLine) + c.anchorColumn, caret);
        }
        ted::TransformLines(view, reverse);
        EXPECT_EQ(TextOf(view), c.result) << c.name;
        view.Call(SCI_UNDO);
        EXPECT_EQ(TextOf(view), c.text) << c.name;
    }

    // Mixed breaks come back as the document's even when the lines stay as they are.
    SetText(view, "a\r\nb\rc\n", SC_EOL_LF);
    ted::TransformLines(view, [](std::vector<std::string>&) {});
    EXPECT_EQ(TextOf(view), "a\nb\nc\n");

    // The new lines are selected when lines were; an empty list empties the range.
    SetText(view, "keep\ndrop\ndrop\nkeep", SC_EOL_LF);
    view.SetSel(LineStart(view, 1), LineEnd(view, 2));
    ted::TransformLines(view, [](std::vector<std::string>& lines) { lines = {"new"}; });
    EXPECT_EQ(TextOf(view), "keep\nnew\nkeep");
    EXPECT_EQ(Selection(view), Sel(5, 8));
    ted::TransformLines(view, [](std::vector<std::string>& lines) { lines.clear(); });
    EXPECT_EQ(TextOf(view), "keep\n\nkeep");
}

TEST_F(TransformTest, AReadOnlyDocumentIsNeverTransformed) {
    SetText(view, "text\n");
    view.Call(SCI_SETREADONLY, 1);
    int calls = 0;
    ted::TransformSelections(view, [&](std::string&) {
        ++calls;
        return true;
    });
    ted::TransformLines(view, [&](std::vector<std::string>&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TextOf(view), "text\n");
}

class ToolNoticeTest : public testsupport::WindowTest {
protected:
    void TearDown() override {
        for (Frame* frame : TheApp.frames) frame->closing = false;
        DestroyWindows();
        ForgetDocuments();
    }
};

TEST_F(ToolNoticeTest, TheNoticeGoesToTheWindowActivatedLast) {
    Frame* first = NewFrameWithUntitled(UiMode::Expert);
    Frame* second = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_TRUE(first && second);
    first->lastActivation = second->lastActivation + 10;
    ted::Notify(L"Refused.");
    EXPECT_EQ(first->noticeText, L"Refused.");
    EXPECT_EQ(second->noticeText, L"");

    // Every window closing: nobody is told (only the beep sounds).
    first->noticeText.clear();
    first->closing = true;
    second->closing = true;
    ted::Notify(L"Refused again.");
    EXPECT_EQ(first->noticeText, L"");
    EXPECT_EQ(second->noticeText, L"");
}

}  // namespace
