#include "document/EditorView.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "large/LargeFile.h"
#include "support/HostedView.h"
#include "support/TestSupport.h"


namespace {

class EditorViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        LoadTranslations(L"en");
        Languages::Load();
    }
    void SetUp() override {
        ResetSettings();
        ASSERT_TRUE(hosted.Make());
    }
    std::unique_ptr<Document> Doc(const std::string& text) { return Document::FromBytes(text, nullptr); }

    testsupport::HostedView hosted;
    HWND& parent = hosted.parent;
    EditorView& view = hosted.view;
};

std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

}  // namespace

TEST_F(EditorViewTest, CreationSetUp) {
    EXPECT_EQ(view.Call(SCI_GETMARGINS), 6);
    EXPECT_EQ(view.Call(SCI_GETMARGINTYPEN, 0), SC_MARGIN_NUMBER);
    EXPECT_EQ(view.Call(SCI_GETMARGINMASKN, 1), 0x1FE07F);
    EXPECT_EQ(view.Call(SCI_GETMARGINMASKN, 2), 0x1E00000);
    EXPECT_EQ(static_cast<uint32_t>(view.Call(SCI_GETMARGINMASKN, 4)), static_cast<uint32_t>(SC_MASK_FOLDERS));
    EXPECT_EQ(view.Call(SCI_GETMARGINSENSITIVEN, 4), 1);
    EXPECT_EQ(view.Call(SCI_MARKERSYMBOLDEFINED, 31), SC_MARK_BOXMINUS);
    EXPECT_EQ(view.Call(SCI_MARKERSYMBOLDEFINED, 17), SC_MARK_CHARACTER + '~');
    EXPECT_EQ(view.Call(SCI_INDICGETSTYLE, 15), INDIC_SQUIGGLEPIXMAP);
    EXPECT_EQ(view.Call(SCI_INDICGETUNDER, 15), 0);
    EXPECT_EQ(view.Call(SCI_INDICGETUNDER, 16), 1);
    EXPECT_EQ(view.Call(SCI_GETMULTIPLESELECTION), 1);
    EXPECT_EQ(view.Call(SCI_GETMODEVENTMASK), SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
    EXPECT_EQ(view.Call(SCI_AUTOCGETMAXHEIGHT), 12);
}

TEST_F(EditorViewTest, EditorSettingsAreClamped) {
    struct Case {
        int width;
        int want;
    } cases[] = {{0, 1}, {2, 2}, {7, 3}};
    for (const auto& c : cases) {
        TheSettings.CaretWidth = c.width;
        view.ApplyEditorSettings();
        EXPECT_EQ(view.Call(SCI_GETCARETWIDTH), c.want);
    }
    TheSettings.ScrollPastEnd = false;
    TheSettings.VirtualSpace = true;
    view.ApplyEditorSettings();
    EXPECT_EQ(view.Call(SCI_GETENDATLASTLINE), 1);
    EXPECT_EQ(view.Call(SCI_GETVIRTUALSPACEOPTIONS), SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
}

TEST_F(EditorViewTest, AttachSharesTheDocumentAndKeepsItsSettings) {
    TheSettings.TabWidth = 7;
    TheSettings.UseTabs = false;
    auto doc = Doc("a\nb\n");
    doc->readOnly = true;
    view.Attach(doc.get());
    EXPECT_EQ(view.Call(SCI_GETDOCPOINTER), reinterpret_cast<sptr_t>(doc->sciDoc));
    EXPECT_EQ(view.Text(), "a\nb\n");
    EXPECT_EQ(view.Call(SCI_GETTABWIDTH), 7);
    EXPECT_EQ(view.Call(SCI_GETUSETABS), 0);
    EXPECT_EQ(view.Call(SCI_GETREADONLY), 1);
    EXPECT_EQ(view.Call(SCI_GETEOLMODE), SC_EOL_LF);
    EXPECT_EQ(doc->lexedLanguage, doc->language);
    // Attaching it again keeps the same control document.
    view.Attach(doc.get());
    EXPECT_EQ(view.Call(SCI_GETDOCPOINTER), reinterpret_cast<sptr_t>(doc->sciDoc));
    // No document: the control shows an empty document of its own.
    view.Attach(nullptr);
    EXPECT_NE(view.Call(SCI_GETDOCPOINTER), reinterpret_cast<sptr_t>(doc->sciDoc));
    EXPECT_EQ(view.Call(SCI_GETLENGTH), 0);
    EXPECT_EQ(doc->Utf8Text(), "a\nb\n");  // the document lives on
}

TEST_F(EditorViewTest, LargeAndMapViews) {
    auto doc = Doc("x\n");
    doc->largeFile = std::make_unique<LargeFile>();
    ModeLayout layout = DefaultLayout(UiMode::Expert);
    view.Attach(doc.get());
    view.ApplyMarginSettings(layout);
    EXPECT_EQ(view.Call(SCI_GETMARGINTYPEN, 0), SC_MARGIN_RTEXT);
    EXPECT_EQ(view.Call(SCI_GETVSCROLLBAR), 0);
    EXPECT_EQ(view.Call(SCI_GETCHANGEHISTORY), 0);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 2), 0);
    view.Attach(nullptr);
    doc->largeFile.reset();

    EditorView map;
    map.isMap = true;
    ASSERT_TRUE(map.Create(parent, 2, false));
    layout.ShowWhitespace = layout.ShowEol = layout.IndentGuides = layout.CurrentLine = layout.EdgeLine = true;
    layout.WordWrap = false;
    map.ApplyMarginSettings(layout);
    for (int m : {0, 1, 2, 4}) EXPECT_EQ(map.Call(SCI_GETMARGINWIDTHN, m), 0) << m;
    EXPECT_EQ(map.Call(SCI_GETWRAPMODE), SC_WRAP_WORD);
    EXPECT_EQ(map.Call(SCI_GETVIEWWS), SCWS_INVISIBLE);
    EXPECT_EQ(map.Call(SCI_GETVIEWEOL), 0);
    EXPECT_EQ(map.Call(SCI_GETINDENTATIONGUIDES), SC_IV_NONE);
    EXPECT_EQ(map.Call(SCI_GETCARETLINEVISIBLE), 0);
    EXPECT_EQ(map.Call(SCI_GETEDGEMODE), EDGE_NONE);
}

TEST_F(EditorViewTest, MarginSettingsOfAMode) {
    auto doc = Doc("x\n");
    view.Attach(doc.get());
    ModeLayout layout = DefaultLayout(UiMode::Advanced);
    layout.BookmarkMargin = true;
    layout.ChangeHistory = true;
    layout.FoldMargin = true;
    view.ApplyMarginSettings(layout);
    EXPECT_TRUE(view.bookmarkMargin);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 1), 16);
    EXPECT_EQ(view.Call(SCI_MARKERSYMBOLDEFINED, 20), SC_MARK_BOOKMARK);
    EXPECT_EQ(view.Call(SCI_GETCHANGEHISTORY), SC_CHANGE_HISTORY_ENABLED | SC_CHANGE_HISTORY_MARKERS);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 2), 4);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 4), 14);
    layout.BookmarkMargin = false;
    layout.LineNumbers = false;
    view.ApplyMarginSettings(layout);
    EXPECT_EQ(view.Call(SCI_MARKERSYMBOLDEFINED, 20), SC_MARK_BACKGROUND);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 1), 4);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 0), 0);
}

TEST_F(EditorViewTest, LineNumberWidthGrowsWithTheDigits) {
    auto expected = [&](int digits) {
        std::string sample = "_" + std::string(static_cast<size_t>(digits), '9');
        return view.Call(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<sptr_t>(sample.c_str())) + 4;
    };
    auto small = Doc(Lines(998));  // 999 lines with the last empty one
    view.Attach(small.get());
    EXPECT_EQ(view.Call(SCI_GETLINECOUNT), 999);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 0), expected(3));
    auto big = Doc(Lines(999));
    view.Attach(big.get());
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 0), expected(4));
}

TEST_F(EditorViewTest, DwellRequestersAndCallTips) {
    view.WantDwell(EditorView::kFeatureGit, true);
    view.WantDwell(EditorView::kFeatureLsp, true);
    view.WantDwell(EditorView::kFeatureGit, false);
    EXPECT_EQ(view.Call(SCI_GETMOUSEDWELLTIME), 500);
    view.WantDwell(EditorView::kFeatureLsp, false);
    EXPECT_EQ(view.Call(SCI_GETMOUSEDWELLTIME), SC_TIME_FOREVER);

    auto doc = Doc("call tips here\n");
    view.Attach(doc.get());
    view.ShowCallTip(0, L"tip");
    EditorView other;
    ASSERT_TRUE(other.Create(parent, 3, false));
    other.CancelCallTip();
    EXPECT_EQ(view.Call(SCI_CALLTIPACTIVE), 1);
    view.CancelCallTip();
    EXPECT_EQ(view.Call(SCI_CALLTIPACTIVE), 0);
}

TEST_F(EditorViewTest, FitAfterLine) {
    auto doc = Doc("short\n");
    view.Attach(doc.get());
    EXPECT_EQ(view.FitAfterLine(0, "fits"), "fits");
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "\xC3\xA9";  // é, two bytes each
    std::string cut = view.FitAfterLine(0, longText);
    ASSERT_FALSE(cut.empty());
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_TRUE((cut.size() - 3) % 2 == 0);  // never ends inside a character
    // When fewer than 16 bytes would fit, nothing is shown.
    MoveWindow(view.hwnd, 0, 0, 90, 100, FALSE);
    EXPECT_EQ(view.FitAfterLine(0, longText), "");
}

TEST_F(EditorViewTest, ViewStateRoundTripAndClamping) {
    std::string text = "int f() {\n  return 1;\n}\nint g() {\n  return 2;\n}\n";
    OpenOptions options;
    auto doc = Document::FromBytes(text, Languages::Find("cpp"));
    view.Attach(doc.get());
    view.Call(SCI_COLOURISE, 0, -1);
    view.Call(SCI_FOLDLINE, 3, SC_FOLDACTION_CONTRACT);
    view.Call(SCI_SETSELECTION, 5, 2);
    view.Call(SCI_ADDSELECTION, 30, 28);
    ViewState state;
    view.SaveViewState(state);
    EXPECT_TRUE(state.valid);
    ASSERT_EQ(state.selections.size(), 2u);
    EXPECT_EQ(state.foldedLines, std::vector<int64_t>{3});
    view.Attach(nullptr);
    view.Attach(doc.get());
    view.RestoreViewState(state);
    EXPECT_EQ(view.Call(SCI_GETSELECTIONS), 2);
    EXPECT_EQ(view.Call(SCI_GETSELECTIONNCARET, 1), 30);
    EXPECT_EQ(view.Call(SCI_GETFOLDEXPANDED, 3), 0);

    // Restored into a shorter text: positions are clamped, a line that is no longer a fold header stays open.
    auto shorter = Doc("abc\n");
    view.Attach(shorter.get());
    state.foldedLines = {0};
    view.RestoreViewState(state);
    for (int i = 0; i < view.Call(SCI_GETSELECTIONS); ++i) EXPECT_LE(view.Call(SCI_GETSELECTIONNCARET, i), 4);
    EXPECT_EQ(view.Call(SCI_GETFOLDEXPANDED, 0), 1);
    // A state never saved puts the caret at the start.
    view.Call(SCI_GOTOPOS, 3);
    view.RestoreViewState(ViewState{});
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), 0);
}

TEST_F(EditorViewTest, TextAccessAndSingleCaretLine) {
    auto doc = Doc("alpha beta\r\ngamma\r\n");
    doc->eolMode = SC_EOL_CRLF;
    view.Attach(doc.get());
    EXPECT_STREQ(view.EolText(), "\r\n");
    EXPECT_EQ(view.LineText(1), "gamma");
    EXPECT_EQ(view.TextRange(6, 10), "beta");
    EXPECT_EQ(view.TextRange(10, 6), "");
    view.Call(SCI_GOTOPOS, 7);
    EXPECT_EQ(view.SelectionOrWord(), "beta");
    EXPECT_EQ(view.SingleCaretLine(), 0);
    view.SetSel(0, 14);
    EXPECT_EQ(view.SingleCaretLine(), -1);
    view.Call(SCI_SETSELECTION, 1, 1);
    view.Call(SCI_ADDSELECTION, 13, 13);
    EXPECT_EQ(view.SingleCaretLine(), -1);
    view.Call(SCI_SETEMPTYSELECTION, 0);
    view.ReplaceRange(0, 5, "ALPHA");
    view.InsertText(0, ">");
    EXPECT_EQ(view.LineText(0), ">ALPHA beta");
    view.GoToLine(99);
    EXPECT_EQ(view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS)), 2);
}

// What other programs read as the control's window text: the whole of a short document; the start of a
// long one, never past a character or a surrogate pair, whatever the buffer it is read into. The control
// counted the whole document for the length and copied it whole for the text.
TEST_F(EditorViewTest, TheWindowTextIsTheDocumentsStartAtMost) {
    const std::string euros = [] {
        std::string t;
        for (size_t i = 0; i < kWindowTextMost + 10; ++i) t += "\xE2\x82\xAC";  // three bytes, one code unit
        return t;
    }();
    const std::string faces = [] {
        std::string t = "x";  // the bound falls inside a pair of code units
        for (size_t i = 0; i < kWindowTextMost; ++i) t += "\xF0\x9F\x98\x80";  // four bytes, two code units
        return t;
    }();
    struct Case {
        const char* name;
        std::string text;
        size_t buffer;      // WM_GETTEXT's, in code units with the terminating zero
        size_t length;      // WM_GETTEXTLENGTH's answer
        size_t got;         // the code units WM_GETTEXT gives
    } cases[] = {
        {"short", "abc\r\nd\xC3\xA9", 100, 7, 7},
        {"short, a small buffer", "abc\r\nd\xC3\xA9", 4, 7, 3},
        {"empty", "", 10, 0, 0},
        {"long", Lines(20000), kWindowTextMost + 100, kWindowTextMost, kWindowTextMost},
        {"long, a small buffer", Lines(20000), 11, kWindowTextMost, 10},
        {"three bytes a character", euros, kWindowTextMost * 2, kWindowTextMost, kWindowTextMost},
        {"surrogate pairs", faces, kWindowTextMost * 2, kWindowTextMost - 1, kWindowTextMost - 1},
        {"surrogate pairs, a small buffer", faces, 3, kWindowTextMost - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Doc(c.text);
        view.Attach(doc.get());
        EXPECT_EQ(SendMessageW(view.hwnd, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(c.length));
        std::wstring text(c.buffer, L'?');
        const LRESULT got = SendMessageW(view.hwnd, WM_GETTEXT, c.buffer, reinterpret_cast<LPARAM>(text.data()));
        ASSERT_EQ(got, static_cast<LRESULT>(c.got));
        EXPECT_EQ(text[c.got], L'\0');
        text.resize(c.got);
        EXPECT_TRUE(text == ToWide(c.text).substr(0, c.got));
        view.Attach(nullptr);
    }
}

TEST_F(EditorViewTest, CutAllowsTheWholeLine) {
    auto doc = Doc("one\ntwo\nthree\n");
    view.Attach(doc.get());
    view.Call(SCI_GOTOLINE, 1);
    view.CutAllowLine();
    EXPECT_EQ(view.Text(), "one\nthree\n");
    EXPECT_EQ(GetClipboardText(parent), L"two\n");
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "one\ntwo\nthree\n");
    view.SetSel(0, 2);
    view.CutAllowLine();
    EXPECT_EQ(view.Text(), "e\ntwo\nthree\n");
}

TEST_F(EditorViewTest, AttachInstallsTheLexerAndTheThemeOfTheLanguage) {
    auto doc = Document::FromBytes("int main() { return 0; }\n", Languages::Find("cpp"));
    view.Attach(doc.get());
    EXPECT_EQ(doc->lexedLanguage, doc->language);
    view.Call(SCI_COLOURISE, 0, -1);
    int keywordStyle = static_cast<int>(view.Call(SCI_GETSTYLEAT, 0));
    int identifierStyle = static_cast<int>(view.Call(SCI_GETSTYLEAT, 4));
    EXPECT_NE(keywordStyle, identifierStyle);  // "int" is coloured as a keyword, "main" is not
    const Theme& theme = CurrentTheme();
    EXPECT_EQ(view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT), static_cast<sptr_t>(theme.EditorBack));
    EXPECT_NE(view.Call(SCI_STYLEGETFORE, keywordStyle), view.Call(SCI_STYLEGETFORE, identifierStyle));
    // Changing the document's language and attaching again installs the new lexer.
    doc->language = Languages::Find("python");
    view.Attach(nullptr);
    view.Attach(doc.get());
    EXPECT_EQ(doc->lexedLanguage, Languages::Find("python"));
}
