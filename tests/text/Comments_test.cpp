// Comment toggling in the active view of a real window, with the markers of a C-like language, a
// language with block comments only, one with line comments only, and plain text.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/Comments.h"

#include <string>

#include "shell/CommandTable.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

// The toggles act on the selection and take their markers from the language of the active
// document. A test sets the language once, then puts in a text, selects and toggles, and compares
// the whole text.
class CommentsTest : public TextWindowTest {
protected:
    void UseLanguage(const char* id) { frame->SetLanguage(frame->ActiveDoc(), Languages::Find(id)); }
    // Selects from (line, column) to (line, column); a negative last column is the line's end.
    void Select(int64_t firstLine, int64_t firstColumn, int64_t lastLine, int64_t lastColumn) {
        const int64_t end = lastColumn < 0 ? LineEnd(View(), lastLine) : LineStart(View(), lastLine) + lastColumn;
        View().SetSel(LineStart(View(), firstLine) + firstColumn, end);
    }
};

struct ToggleCase {
    const char* name;
    const char* text;
    int64_t firstLine, firstColumn, lastLine, lastColumn;
    const char* result;
};

// Markers come off only if each line with text has one; a single bare line makes the toggle add a
// marker to them all. Added markers stand at the smallest indentation, so indents of 4 and 8 both
// get theirs at column 4.
TEST_F(CommentsTest, LineCommentsStandInOneColumnAndComeOffAgain) {
    UseLanguage("cpp");
    const ToggleCase cases[] = {
        {"indented by 4 and 8 around an empty line", "    a\n\n        b", 0, 0, 2, -1, "    // a\n\n    //     b"},
        {"one line of three not commented", "// a\nb\n// c", 0, 0, 2, -1, "// // a\n// b\n// // c"},
        {"all commented, marker before text", "//a\n  // b\n//  c", 0, 0, 2, -1, "a\n  b\n c"},
        {"to column 0 of line 5 takes lines 2 to 4", "0\n1\n2\n3\n4\n5", 2, 1, 5, 0, "0\n1\n// 2\n// 3\n// 4\n5"},
        {"the caret's line", "x\n\ty = 1;\nz", 1, 2, 1, 2, "x\n\t// y = 1;\nz"},
        {"a tab and spaces to the same column", "\ta\n    b", 0, 0, 1, -1, "\t// a\n    // b"},
        {"a tab that passes the smallest column", "\ta\n  b", 0, 0, 1, -1, "// \ta\n  // b"},
        {"CR LF lines", "a\r\n  b\r\nc", 0, 0, 1, -1, "// a\r\n//   b\r\nc"},
    };
    // The tab cases depend on this width: a tab reaches column 4, the same as four spaces. Beside
    // an indent of 2 the tab passes the smallest column, so the marker goes before the tab.
    View().Call(SCI_SETTABWIDTH, 4);
    for (const ToggleCase& c : cases) {
        SetText(View(), c.text);
        Select(c.firstLine, c.firstColumn, c.lastLine, c.lastColumn);
        text::ToggleComment(View(), false);
        EXPECT_EQ(TextOf(View()), c.result) << c.name;
        // The toggled lines stay selected, whole.
        const int64_t last = c.lastColumn == 0 && c.lastLine > c.firstLine ? c.lastLine - 1 : c.lastLine;
        EXPECT_EQ(Selection(View()), Sel(LineStart(View(), c.firstLine), LineEnd(View(), last))) << c.name;
        // A single undo must take back the markers of several lines, so a toggle has to be one
        // undo step.
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text) << c.name;
    }

    // The round trip gives the text back exactly.
    const std::string code = "int f() {\n    if (x)\n\n        return 1;\n  return 0;\n}\n";
    SetText(View(), code);
    Select(1, 0, 4, -1);
    text::ToggleComment(View(), false);
    EXPECT_EQ(TextOf(View()), "int f() {\n  //   if (x)\n\n  //       return 1;\n  // return 0;\n}\n");
    // Works on the selection the first toggle left, which is why that one must keep the whole
    // lines selected.
    text::ToggleComment(View(), false);
    EXPECT_EQ(TextOf(View()), code);

    // Only blank lines: nothing at all.
    SetText(View(), "a\n  \n\t\nb");
    Select(1, 0, 2, -1);
    text::ToggleComment(View(), false);
    EXPECT_EQ(TextOf(View()), "a\n  \n\t\nb");
    // Zero also shows that no empty undo step was recorded.
    EXPECT_EQ(View().Call(SCI_CANUNDO), 0);
}

TEST_F(CommentsTest, BlockCommentsWrapOrUnwrapTheSelection) {
    UseLanguage("cpp");
    struct Case {
        const char* name;
        const char* text;
        int64_t anchor, caret;
        const char* result;
        const char* selected;
    } cases[] = {
        {"the caret line after its indentation", "    int x;\n", 6, 6, "    /* int x; */\n", "/* int x; */"},
        {"one comment comes off", "/* a */", 0, 7, "a", "a"},
        {"without the spaces", "x/*a*/y", 1, 6, "xay", "a"},
        {"nested comments are one", "/* a /* b */ c */", 0, 17, "a /* b */ c", "a /* b */ c"},
        {"two comments are wrapped in a third", "/* a */ b /* c */", 0, 17, "/* /* a */ b /* c */ */",
         "/* /* a */ b /* c */ */"},
        {"markers that overlap are no comment", "/*/", 0, 3, "/* /*/ */", "/* /*/ */"},
    };
    for (const Case& c : cases) {
        SetText(View(), c.text);
        View().SetSel(c.anchor, c.caret);
        EXPECT_TRUE(text::Run(frame, View(), cmd::EditBlockComment)) << c.name;
        EXPECT_EQ(TextOf(View()), c.result) << c.name;
        EXPECT_EQ(View().SelText(), c.selected) << c.name;
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text) << c.name;
    }
    // Wrapping and unwrapping gives the text back.
    SetText(View(), "keep  this ");
    // Takes in all 11 bytes. Unwrapping removes just the one space added at each end, so the
    // text's own trailing space survives.
    View().SetSel(0, 11);
    text::ToggleComment(View(), true);
    text::ToggleComment(View(), true);
    EXPECT_EQ(TextOf(View()), "keep  this ");
}

TEST_F(CommentsTest, EachKindFallsBackToTheOtherAndPlainTextHasNone) {
    struct Case {
        const char* language;
        bool block;
        const char* text;
        const char* result;
        const wchar_t* notice;
    } cases[] = {
        {"css", false, "  color: red;", "  /* color: red; */", L""},
        {"css", true, "  color: red;", "  /* color: red; */", L""},
        {"python", true, "  x = 1", "  # x = 1", L""},
        {"html", false, "<p>", "<!-- <p> -->", L""},
        {"text", false, "plain", "plain", L"This language has no comment syntax."},
        {"text", true, "plain", "plain", L"This language has no comment syntax."},
    };
    for (const Case& c : cases) {
        UseLanguage(c.language);
        SetText(View(), c.text);
        View().SetSel(3, 3);
        // Both plain text cases expect the same notice, so one left over from the first would let
        // the second pass unnoticed.
        frame->noticeText.clear();
        EXPECT_TRUE(text::Run(frame, View(), c.block ? cmd::EditBlockComment : cmd::EditToggleComment));
        EXPECT_EQ(TextOf(View()), c.result) << c.language << c.block;
        EXPECT_EQ(frame->noticeText, c.notice) << c.language << c.block;
    }
    // A read-only document stays as it is.
    UseLanguage("cpp");
    SetText(View(), "code");
    View().Call(SCI_SETREADONLY, 1);
    text::ToggleComment(View(), false);
    text::ToggleComment(View(), true);
    EXPECT_EQ(TextOf(View()), "code");
    View().Call(SCI_SETREADONLY, 0);
}

}  // namespace
