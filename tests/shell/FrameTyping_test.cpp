// Typing into a real window's editor under Wine: indentation of new lines, closing brackets, quotes
// and markup tags, and what the window does with its editor's notifications (modified state, change
// counter, bookmark clicks, status texts).
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "document/LongLines.h"
#include "large/LargeFile.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/FrameStatus.h"
#include "shell/FrameTyping.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

struct TypingCase {
    const char* language;
    const char* before;  // "|" marks the caret
    const char* keys;
    const char* after;
};

void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.language << " \"" << c.before << "\" + \"" << c.keys << "\"";
}

class FrameTypingTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        TheSettings.UseTabs = false;
        TheSettings.TabWidth = 4;
        for (ModeLayout& layout : TheSettings.Layouts) {
            layout.AutoCloseBrackets = true;
            layout.AutoCloseTags = true;
            layout.AutoComplete = false;
        }
        LastAutoClosePosition() = -1;
    }

    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
    }

    Frame* NewFrame(UiMode mode) {
        Frame* frame = TheApp.NewFrame(mode);
        EXPECT_NE(frame, nullptr);
        return frame;
    }

    // A new untitled document in the window with the language (by id) and LF line ends, holding the
    // text; "|" in it marks the caret.
    Document* Show(Frame* frame, const char* language, const std::string& marked) {
        return ShowMarked(frame, language, marked);
    }

    static EditorView& View(Frame* frame) { return frame->panes[frame->activePane].view; }

    // Types the keys: "\n" is Enter, anything else a character.
    static void Type(Frame* frame, const std::string& keys) {
        HWND editor = View(frame).hwnd;
        for (char c : keys) {
            if (c == '\n')
                SendMessageW(editor, SCI_NEWLINE, 0, 0);
            else
                SendMessageW(editor, WM_CHAR, static_cast<unsigned char>(c), 0);
        }
        Pump();
    }

    // The text with "|" at the caret.
    static std::string Marked(Frame* frame) { return MarkedText(frame); }

    // Shows the case's text with the caret at its mark, types the keys and compares the outcome.
    void ExpectTyped(Frame* frame, const TypingCase& c) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Show(frame, c.language, c.before);
        Type(frame, c.keys);
        EXPECT_EQ(Marked(frame), c.after);
    }
};

TEST_F(FrameTypingTest, BracketsAndQuotesCloseOnlyWhereTheyShould) {
    const TypingCase cases[] = {
        // Pairs close before the end, blanks and closing punctuation, not before a word.
        {"cpp", "|", "(", "(|)"},
        {"cpp", "| x", "(", "(|) x"},
        {"cpp", "|;", "[", "[|];"},
        {"cpp", "|)", "{", "{|})"},
        {"cpp", "|x", "(", "(|x"},
        // Typing the closing character right after it was added steps over it.
        {"cpp", "|", "()", "()|"},
        {"cpp", "|", "[]", "[]|"},
        {"cpp", "|", "\"\"", "\"\"|"},
        // ...but only right after: a closing character typed later goes in.
        {"cpp", "|", "(a)", "(a)|)"},
        {"cpp", "|)", ")", ")|)"},
        // Quotes: not after a word character or a backslash, not before a word character.
        {"cpp", "|", "\"", "\"|\""},
        {"cpp", "a|", "\"", "a\"|"},
        {"cpp", "\\|", "\"", "\\\"|"},
        {"cpp", "|a", "\"", "\"|a"},
        {"cpp", "x = |", "'", "x = '|'"},
        {"cpp", "don|", "'", "don'|"},
        // Single quotes never close in Normal Text or Markdown; backticks only in some languages.
        {"text", "|", "'", "'|"},
        {"markdown", "|", "'", "'|"},
        {"text", "|", "`", "`|"},
        {"cpp", "|", "`", "`|"},
        {"javascript", "|", "`", "`|`"},
        {"go", "|", "`", "`|`"},
        {"markdown", "|", "`", "`|`"},
        {"text", "|", "(", "(|)"},
    };
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    for (const TypingCase& c : cases) {
        LastAutoClosePosition() = -1;
        ExpectTyped(frame, c);
    }
    // A document without any language closes single quotes (only Normal Text and Markdown do not).
    Document* doc = Show(frame, "text", "|");
    doc->language = nullptr;
    Type(frame, "'");
    EXPECT_EQ(Marked(frame), "'|'");
}

TEST_F(FrameTypingTest, NewLinesTakeTheIndentationAndOneStepMoreAfterAnOpener) {
    const TypingCase cases[] = {
        {"cpp", "    x;|", "\n", "    x;\n    |"},
        {"cpp", "int f() {|", "\n", "int f() {\n    |"},
        {"cpp", "  call(|", "\n", "  call(\n      |"},
        {"cpp", "a = [  |", "\n", "a = [  \n    |"},
        // Between an opening and a closing bracket the closer moves to a line of its own.
        {"cpp", "  f() {|}", "\n", "  f() {\n      |\n  }"},
        {"cpp", "x = [|]", "\n", "x = [\n    |\n]"},
        // A colon opens a block only in Python, GDScript and YAML.
        {"python", "if x:|", "\n", "if x:\n    |"},
        {"gdscript", "func f():|", "\n", "func f():\n    |"},
        {"yaml", "key:|", "\n", "key:\n    |"},
        {"cpp", "label:|", "\n", "label:\n|"},
        // Lisp's parentheses do not.
        {"lisp", "(defun f (|", "\n", "(defun f (\n|"},
        {"lisp", "(let [|", "\n", "(let [\n    |"},
        // The first line and blank lines give nothing to follow.
        {"cpp", "|", "\n", "\n|"},
        {"cpp", "  {\n|", "\n", "  {\n\n|"},
    };
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    for (const TypingCase& c : cases) ExpectTyped(frame, c);
}

TEST_F(FrameTypingTest, IndentationFollowsTheLineEndModeAndTheSettings) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    // CR LF: the split of a bracket pair uses the document's line end.
    Show(frame, "cpp", "f() {|}");
    View(frame).Call(SCI_SETEOLMODE, SC_EOL_CRLF);
    Type(frame, "\n");
    EXPECT_EQ(Marked(frame), "f() {\r\n    |\r\n}");
    // CR only: the CR completes the line break.
    Show(frame, "cpp", "  {|");
    View(frame).Call(SCI_SETEOLMODE, SC_EOL_CR);
    Type(frame, "\n");
    EXPECT_EQ(Marked(frame), "  {\r      |");

    // Tabs when the document indents with tabs.
    TheSettings.UseTabs = true;
    Show(frame, "cpp", "\t{|");
    View(frame).Call(SCI_SETUSETABS, 1);
    Type(frame, "\n");
    EXPECT_EQ(Marked(frame), "\t{\n\t\t|");
    TheSettings.UseTabs = false;

    // Without automatic indentation a new line starts at column 0.
    TheSettings.AutoIndent = false;
    Show(frame, "cpp", "    f() {|");
    Type(frame, "\n");
    EXPECT_EQ(Marked(frame), "    f() {\n|");
}

TEST_F(FrameTypingTest, SimpleModeKeepsIndentationButAddsNothingElse) {
    Frame* frame = NewFrame(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    Show(frame, "cpp", "    f() {|");
    Type(frame, "\n");
    EXPECT_EQ(Marked(frame), "    f() {\n    |");
    Show(frame, "cpp", "|");
    Type(frame, "(\"'[{");
    EXPECT_EQ(Marked(frame), "(\"'[{|");
    Show(frame, "html", "<div|");
    Type(frame, ">");
    EXPECT_EQ(Marked(frame), "<div>|");
}

TEST_F(FrameTypingTest, FinishedOpeningTagsGetTheirEndTag) {
    const TypingCase cases[] = {
        {"html", "<div class=\"a\"|", ">", "<div class=\"a\">|</div>"},
        {"html", "<p>text <span|", ">", "<p>text <span>|</span>"},
        {"html", "<my-el.x_1|", ">", "<my-el.x_1>|</my-el.x_1>"},
        {"html", "<\xC3\xA9lan|", ">", "<\xC3\xA9lan>|</\xC3\xA9lan>"},
        // Void elements in any case, self-closing tags, end tags, declarations and empty names.
        {"html", "<br|", ">", "<br>|"},
        {"html", "<IMG src=x|", ">", "<IMG src=x>|"},
        {"html", "<Wbr|", ">", "<Wbr>|"},
        {"html", "<div/|", ">", "<div/>|"},
        {"html", "</div|", ">", "</div>|"},
        {"html", "<!DOCTYPE html|", ">", "<!DOCTYPE html>|"},
        {"html", "<?php echo 1 ?|", ">", "<?php echo 1 ?>|"},
        {"html", "<|", ">", "<>|"},
        {"html", "< div|", ">", "< div>|"},
        {"html", "no tag|", ">", "no tag>|"},
        // Only the caret's line counts.
        {"html", "<div\nclass=\"a\"|", ">", "<div\nclass=\"a\">|"},
        // XML has no void elements; names keep their prefix.
        {"xml", "<br|", ">", "<br>|</br>"},
        {"xml", "<ns:item a='1'|", ">", "<ns:item a='1'>|</ns:item>"},
        {"xml", "<item/|", ">", "<item/>|"},
        // Other languages never close tags.
        {"cpp", "<div|", ">", "<div>|"},
        {"markdown", "<div|", ">", "<div>|"},
    };
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    for (const TypingCase& c : cases) ExpectTyped(frame, c);
    // Turned off, nothing is added.
    TheSettings.Layouts[UiMode::Advanced].AutoCloseTags = false;
    Show(frame, "html", "<div|");
    Type(frame, ">");
    EXPECT_EQ(Marked(frame), "<div>|");
    // Only the last 512 bytes before the caret are searched for the tag's start.
    TheSettings.Layouts[UiMode::Advanced].AutoCloseTags = true;
    Show(frame, "html", "<div " + std::string(600, 'a') + "|");
    Type(frame, ">");
    EXPECT_EQ(Marked(frame), "<div " + std::string(600, 'a') + ">|");
}

TEST_F(FrameTypingTest, TurnedOffOrWithSeveralSelectionsTypingAddsNothing) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TheSettings.Layouts[UiMode::Advanced].AutoCloseBrackets = false;
    Show(frame, "cpp", "|");
    Type(frame, "(\"");
    EXPECT_EQ(Marked(frame), "(\"|");
    TheSettings.Layouts[UiMode::Advanced].AutoCloseBrackets = true;

    // Two carets: the character goes in at both, with nothing closed and no indentation.
    Show(frame, "cpp", "  a {\n  b {");
    EditorView& view = View(frame);
    view.Call(SCI_SETSELECTION, 5, 5);
    view.Call(SCI_ADDSELECTION, 11, 11);
    Type(frame, "(");
    EXPECT_EQ(view.Text(), "  a {(\n  b {(");
    Type(frame, "\n");
    EXPECT_EQ(view.Text(), "  a {(\n\n  b {(\n");
}

TEST_F(FrameTypingTest, TabStillIndentsWhenNoClipExpands) {
    Frame* frame = NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    Show(frame, "cpp", "fox|");
    HWND editor = View(frame).hwnd;
    SendMessageW(editor, WM_KEYDOWN, VK_TAB, 0);
    SendMessageW(editor, WM_KEYUP, VK_TAB, 0);
    Pump();
    EXPECT_EQ(Marked(frame), "fox |");
}

// The notification as the editor would send it to its window.
void SendNotification(Frame* frame, int pane, unsigned code, int margin, Sci_Position position) {
    SCNotification n{};
    n.nmhdr.hwndFrom = frame->panes[pane].view.hwnd;
    n.nmhdr.idFrom = static_cast<UINT_PTR>(100 + pane);
    n.nmhdr.code = code;
    n.margin = margin;
    n.position = position;
    SendMessageW(frame->hwnd, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

TEST_F(FrameTypingTest, ClicksInTheBookmarkMarginToggleTheBookmark) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Show(frame, "text", "one\ntwo\nthree");
    EditorView& view = View(frame);
    // Only the bookmark's bit: the change history marks the lines of the new text too.
    auto bookmarks = [&](int line) { return view.Call(SCI_MARKERGET, line) & (1 << 20); };
    const Sci_Position lineTwo = view.Call(SCI_POSITIONFROMLINE, 1) + 2;
    SendNotification(frame, 0, SCN_MARGINCLICK, EditorView::kMarginSymbols, lineTwo);
    EXPECT_EQ(bookmarks(1), 1 << 20);
    EXPECT_EQ(bookmarks(0), 0);
    // Another margin changes nothing; a second click removes it.
    SendNotification(frame, 0, SCN_MARGINCLICK, EditorView::kMarginFold, lineTwo);
    EXPECT_EQ(bookmarks(1), 1 << 20);
    SendNotification(frame, 0, SCN_MARGINCLICK, EditorView::kMarginSymbols, lineTwo);
    EXPECT_EQ(bookmarks(1), 0);
    // A notification from a window that is not one of the editors is not taken for one.
    SCNotification foreign{};
    foreign.nmhdr.hwndFrom = frame->statusBar.hwnd;
    foreign.nmhdr.code = SCN_MARGINCLICK;
    foreign.margin = EditorView::kMarginSymbols;
    SendMessageW(frame->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&foreign));
    EXPECT_EQ(bookmarks(0), 0);

    // A real click in the margin beside the third line.
    const int x = static_cast<int>(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers)) + 1;
    const int y = static_cast<int>(view.Call(SCI_POINTYFROMPOSITION, 0, view.Call(SCI_POSITIONFROMLINE, 2))) + 2;
    ASSERT_GT(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginSymbols), 1);
    SendMessageW(view.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(view.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    EXPECT_EQ(bookmarks(2), 1 << 20);
    EXPECT_EQ(bookmarks(1), 0);
}

std::wstring Title(Frame* frame) { return testsupport::WindowText(frame->hwnd); }

TEST_F(FrameTypingTest, TheModifiedStateFollowsTheSavePoint) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = Show(frame, "text", "abc|");
    EditorView& view = View(frame);
    view.Call(SCI_EMPTYUNDOBUFFER);
    view.Call(SCI_SETSAVEPOINT);
    Pump();
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(Title(frame).rfind(L"*", 0), std::wstring::npos);

    const int64_t changes = doc->changeCount;
    Type(frame, "de");
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(Title(frame).rfind(L"*", 0), 0u);
    EXPECT_EQ(doc->changeCount, changes + 2);

    // Undoing back to the save point clears it; undo counts as an edit too.
    view.Call(SCI_UNDO);
    Pump();
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(Title(frame).rfind(L"*", 0), std::wstring::npos);
    EXPECT_GT(doc->changeCount, changes + 2);

    // ...unless the document is forced modified.
    Type(frame, "x");
    doc->forceModified = true;
    view.Call(SCI_UNDO);
    Pump();
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(Title(frame).rfind(L"*", 0), 0u);
    doc->forceModified = false;

    // A virtual document is never modified.
    Document* shown = Show(frame, "text", "|");
    shown->isVirtual = true;
    View(frame).Call(SCI_SETSAVEPOINT);
    Type(frame, "q");
    EXPECT_FALSE(shown->modified);
}

TEST_F(FrameTypingTest, CaretMovesAndEditsRefreshTheStatusBar) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Show(frame, "text", "|");
    auto position = [&] {
        for (const StatusBar::Part& part : frame->statusBar.parts)
            if (part.kind == kStatusPosition) return part.text;
        return std::wstring();
    };
    const std::wstring start = position();
    Type(frame, "ab\ncd");
    const std::wstring typed = position();
    EXPECT_NE(typed, start);
    EXPECT_NE(typed.find(L"2"), std::wstring::npos) << std::string(typed.begin(), typed.end());
    View(frame).Call(SCI_GOTOPOS, 0);
    Pump();
    EXPECT_EQ(position(), start);
}

// On a long line the status bar's column is counted from the nearest mark along the line, not by the
// control from the line's start (130 MB of characters at every caret move at the end of a line of JSON).
TEST_F(FrameTypingTest, TheColumnOnALongLineIsCountedFromAMark) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    std::string line;
    while (line.size() < 2 * longline::kLongLineBytes) line += "\tx = \"\xC3\xA9t\xC3\xA9\";";
    Show(frame, "text", "first\n" + line + "|\nlast");
    EditorView& view = View(frame);
    testsupport::CallRecorder calls(view);
    view.Call(SCI_CHARLEFT);
    Pump();
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    EXPECT_TRUE(calls.Of(SCI_GETCOLUMN).empty());
    std::wstring shown;
    for (const StatusBar::Part& part : frame->statusBar.parts)
        if (part.kind == kStatusPosition) shown = part.text;
    EXPECT_EQ(shown, PositionText(1, view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(caret))));
}

TEST_F(FrameTypingTest, BracesNextToTheCaretAreMatched) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Show(frame, "cpp", "if (x) {\n    y;\n    }|");
    EditorView& view = View(frame);
    view.Call(SCI_SETINDENTATIONGUIDES, SC_IV_LOOKBOTH);
    // After the closing brace: its partner sits in column 7, the brace itself in column 4.
    Type(frame, " ");
    view.Call(SCI_GOTOPOS, view.Call(SCI_GETLENGTH) - 1);
    Pump();
    EXPECT_EQ(view.Call(SCI_GETHIGHLIGHTGUIDE), 4);
    view.Call(SCI_GOTOPOS, 0);
    Pump();
    EXPECT_EQ(view.Call(SCI_GETHIGHLIGHTGUIDE), 0);
}

// Text without a lexer whose lines are too long to style in one paint: the control styles the rest in
// idle time, asking the window each time; once marked styled it rests instead of asking for ever.
TEST_F(FrameTypingTest, UnstyledLongLinesLetTheControlRest) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    std::string marked;
    for (int i = 0; i < 60; ++i) marked += std::string(20000, 'x') + "\n";
    Show(frame, "text", marked + "|");
    EditorView& view = View(frame);
    view.Call(SCI_SETFIRSTVISIBLELINE, 0);
    InvalidateRect(view.hwnd, nullptr, FALSE);
    UpdateWindow(view.hwnd);
    // The control styles in idle time by a timer, in slices that a loaded machine makes short: an empty
    // queue while the first 30 lines are not styled yet is waited out (10 s at most).
    MSG msg;
    int handled = 0;
    for (int waits = 0; handled < 20000;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            ++handled;
        } else if (view.Call(SCI_GETENDSTYLED) >= view.Call(SCI_POSITIONFROMLINE, 30) || ++waits > 200) {
            break;
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    EXPECT_LT(handled, 20000) << "the control never came to rest";
    EXPECT_GE(view.Call(SCI_GETENDSTYLED), view.Call(SCI_POSITIONFROMLINE, 30));
}

// A line of a mebibyte and more is not coloured, whatever the language, and is styled in stretches of
// two styles that look alike: a paint walks the line from the last change of style before what is on
// screen, where one style all along has it walk from the line's start, tens of MB for each blink of
// the caret. The lines around it keep the one default style.
TEST_F(FrameTypingTest, ALongLineIsStyledInShortStretches) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    std::string line = "[";
    while (line.size() < longline::kLongLineBytes + 1000) line += "{\"a\": 1}, ";
    line.back() = ']';
    for (const char* language : {"text", "json"}) {
        SCOPED_TRACE(language);
        Show(frame, language, "before\n" + line + "\nafter|");
        EditorView& view = View(frame);
        view.Call(SCI_COLOURISE, 0, -1);
        char lexer[32] = "";
        view.Call(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(lexer));
        EXPECT_STREQ(lexer, "");
        const int64_t length = view.Call(SCI_GETLENGTH);
        std::string styled(static_cast<size_t>(2 * length + 2), '\0');
        Sci_TextRangeFull range{{0, static_cast<Sci_Position>(length)}, styled.data()};
        view.Call(SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<sptr_t>(&range));
        const int64_t lineStart = view.Call(SCI_POSITIONFROMLINE, 1);
        const int64_t lineEnd = view.Call(SCI_POSITIONFROMLINE, 2);
        int64_t run = 0, longestRun = 0;
        for (int64_t i = 0; i < length; ++i) {
            const auto style = static_cast<unsigned char>(styled[static_cast<size_t>(2 * i + 1)]);
            if (i < lineStart || i >= lineEnd) {
                ASSERT_EQ(style, 0) << "outside the long line at " << i;
                continue;
            }
            ASSERT_TRUE(style == 0 || style == longline::kStretchStyle) << int(style) << " at " << i;
            run = i > lineStart && style == static_cast<unsigned char>(styled[static_cast<size_t>(2 * i - 1)]) ? run + 1 : 1;
            longestRun = std::max(longestRun, run);
        }
        EXPECT_LE(longestRun, longline::kLongestRunBytes);
        EXPECT_EQ(view.Call(SCI_STYLEGETFORE, longline::kStretchStyle), view.Call(SCI_STYLEGETFORE, 0));
        EXPECT_EQ(view.Call(SCI_STYLEGETBACK, longline::kStretchStyle), view.Call(SCI_STYLEGETBACK, 0));
    }
}

// The partner of a brace at the caret is looked for within a mebibyte: the control is never asked for
// its own match, which walks as far as the partner is (87 MB for the first bracket of a formatted JSON
// text, on every change and caret move). A near partner is lit with its guide, a brace without one as
// bad, and one whose partner is further than that is left unlit.
TEST_F(FrameTypingTest, ABracesPartnerIsLookedForNearby) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    std::string distant = "[\n";
    while (distant.size() < longline::kBraceReachBytes + 100) distant += "    1,\n";
    distant += "    1\n]";
    struct Case {
        const char* name;
        const char* language;
        std::string text;
        int64_t brace, partner;  // partner: -1 unlit, -2 lit as bad
        int64_t guide;
    } cases[] = {
        {"near", "text", "f(a, (b))", 1, 8, 1},
        {"nested", "json", "{\n    [1, 2]\n}", 0, 13, 0},
        {"none", "text", "f(a, (b)", 1, -2, 0},
        {"far", "json", distant, 0, -1, 0},
        {"far, from its end", "json", distant, static_cast<int64_t>(distant.size()) - 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(frame, c.language, c.text);
        EditorView& view = View(frame);
        view.Call(SCI_GOTOPOS, static_cast<uptr_t>(c.brace == 0 ? 1 : 0));
        Pump();
        testsupport::CallRecorder calls(view);
        view.Call(SCI_GOTOPOS, static_cast<uptr_t>(c.brace));
        Pump();
        EXPECT_TRUE(calls.Of(SCI_BRACEMATCH).empty());
        // The window may look at the caret more than once (a paint and the caret's move each tell it).
        const auto lit = calls.Of(SCI_BRACEHIGHLIGHT);
        const auto bad = calls.Of(SCI_BRACEBADLIGHT);
        if (c.partner == -2) {
            ASSERT_FALSE(bad.empty());
            EXPECT_EQ(static_cast<int64_t>(bad.back().w), c.brace);
        } else {
            ASSERT_FALSE(lit.empty());
            EXPECT_EQ(static_cast<int64_t>(lit.back().w), c.partner < 0 ? -1 : c.brace);
            EXPECT_EQ(static_cast<int64_t>(lit.back().l), c.partner);
        }
        EXPECT_EQ(view.Call(SCI_GETHIGHLIGHTGUIDE), c.guide);
    }
}

TEST_F(FrameTypingTest, ZoomWidensTheLineNumbersAndLargeFilesIgnoreEdits) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = Show(frame, "text", "one\ntwo|");
    EditorView& view = View(frame);
    const sptr_t width = view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers);
    view.Call(SCI_SETZOOM, 8);
    Pump();
    EXPECT_GT(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), width);
    view.Call(SCI_SETZOOM, 0);
    Pump();
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), width);

    // A document in large-file mode: its edits are not counted, and a try to change it while it is
    // read-only says why.
    doc->largeFile = std::make_unique<LargeFile>();
    const int64_t changes = doc->changeCount;
    Type(frame, "x");
    EXPECT_EQ(doc->changeCount, changes);
    view.Call(SCI_SETREADONLY, 1);
    Type(frame, "y");
    EXPECT_EQ(frame->noticeText,
              L"Large-file mode is read-only. File > Edit Whole File loads the file for editing.");
    view.Call(SCI_SETREADONLY, 0);
    doc->largeFile.reset();
}

}  // namespace
