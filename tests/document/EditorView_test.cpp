#include "document/EditorView.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "document/WindowText.h"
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

// What other programs read as the control's window text: the whole document (a long one included), as
// much of it as the buffer holds, never half a surrogate pair, bytes outside a UTF-8 sequence as U+FFFD,
// wherever the control's gap lies, a character cut by it too. The text was cut to the document's first
// 65,536 characters, whatever the buffer.
TEST_F(EditorViewTest, TheWindowTextIsTheWholeDocument) {
    constexpr size_t kWhole = 0;  // a buffer of the whole length and its terminating zero
    const std::string euros = [] {
        std::string t;
        for (size_t i = 0; i < 70000; ++i) t += "\xE2\x82\xAC";  // three bytes, one code unit
        return t;
    }();
    const std::string faces = [] {
        std::string t = "x";
        for (size_t i = 0; i < 70000; ++i) t += "\xF0\x9F\x98\x80";  // four bytes, two code units
        return t;
    }();
    // Where the control's gap is put before the read: none (at the end), at a character's edge in the
    // middle (an insertion there), or inside a character (a read of the bytes across the gap from there).
    enum Gap { kAtTheEnd, kInTheMiddle, kInsideACharacter };
    struct Case {
        const char* name;
        std::string text;
        size_t buffer;  // WM_GETTEXT's, in code units with the terminating zero
        size_t got;     // the code units WM_GETTEXT gives (kWhole: all)
        Gap gap = kAtTheEnd;
    } cases[] = {
        {"short", "abc\r\nd\xC3\xA9", 100, kWhole},
        {"short, a small buffer", "abc\r\nd\xC3\xA9", 4, 3},
        {"empty", "", 10, kWhole},
        {"long", Lines(20000), kWhole, kWhole},
        {"long, a small buffer", Lines(20000), 11, 10},
        {"long, the gap in the middle", Lines(20000), kWhole, kWhole, kInTheMiddle},
        {"three bytes a character", euros, kWhole, kWhole},
        {"three bytes a character, the gap inside one", euros, kWhole, kWhole, kInsideACharacter},
        {"surrogate pairs", faces, kWhole, kWhole},
        {"surrogate pairs, the gap inside one", faces, kWhole, kWhole, kInsideACharacter},
        {"surrogate pairs, a small buffer", faces, 3, 1},
        {"surrogate pairs, the buffer ends inside one", faces, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Doc(c.text);
        view.Attach(doc.get());
        const auto length = static_cast<size_t>(view.Call(SCI_GETLENGTH));
        if (c.gap == kInTheMiddle) {
            const sptr_t middle = view.Call(SCI_POSITIONFROMLINE, 10000);
            view.Call(SCI_INSERTTEXT, static_cast<uptr_t>(middle), reinterpret_cast<sptr_t>("inserted\n"));
        } else if (c.gap == kInsideACharacter) {
            view.Call(SCI_INSERTTEXT, view.Call(SCI_POSITIONBEFORE, length / 2), reinterpret_cast<sptr_t>("x"));
            const sptr_t inside = view.Call(SCI_POSITIONBEFORE, length / 4) + 2;
            view.Call(SCI_GETRANGEPOINTER, inside, static_cast<sptr_t>(length / 2));
            ASSERT_EQ(view.Call(SCI_GETGAPPOSITION), inside);
        }
        const std::wstring whole = ToWide(view.Text());
        const size_t got = c.got == kWhole ? whole.size() : c.got;
        const size_t buffer = c.buffer == kWhole ? whole.size() + 1 : c.buffer;
        EXPECT_EQ(SendMessageW(view.hwnd, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(whole.size()));
        std::wstring text(buffer, L'?');
        const LRESULT answer = SendMessageW(view.hwnd, WM_GETTEXT, buffer, reinterpret_cast<LPARAM>(text.data()));
        ASSERT_EQ(answer, static_cast<LRESULT>(got));
        EXPECT_EQ(text[got], L'\0');
        text.resize(got);
        EXPECT_TRUE(text == whole.substr(0, got));
        view.Attach(nullptr);
    }

    // Bytes outside a sequence, a sequence cut short among them and one unfinished at the end: each byte
    // one U+FFFD.
    auto doc = Doc("");
    view.Attach(doc.get());
    const std::string bytes = "a\xFF\xE2\x82" "b\xC3\xA9\xF0\x9F\x98";
    view.Call(SCI_APPENDTEXT, bytes.size(), reinterpret_cast<sptr_t>(bytes.data()));
    const std::wstring expected = L"a\uFFFD\uFFFD\uFFFDb\u00E9\uFFFD\uFFFD\uFFFD";
    EXPECT_EQ(SendMessageW(view.hwnd, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(expected.size()));
    std::wstring text(expected.size() + 1, L'?');
    EXPECT_EQ(SendMessageW(view.hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())),
              static_cast<LRESULT>(expected.size()));
    EXPECT_TRUE(text == expected + L'\0');
    view.Attach(nullptr);
}

// The window text's length is kept as the document changes rather than counted over the document at
// each ask: after changes at a character's edge and inside one, among bytes outside any sequence, that
// join or cut sequences, and after Undo and Redo, it is the length of the whole text counted anew, and
// asking it looks at the bytes near the change only. Reading the text's start leaves the control's gap
// where a change put it.
TEST_F(EditorViewTest, TheWindowTextsLengthIsKeptAsTheDocumentChanges) {
    const std::string head = Lines(20000);
    auto doc = Doc(head + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xFF\x80\x80\x80\x80 end\xE2\x82");
    view.Attach(doc.get());
    auto counted = [&] {
        Utf16Writer writer(nullptr, 0);
        writer.Feed(view.Text(), true);
        return static_cast<LRESULT>(writer.Units());
    };
    auto asked = [&] { return SendMessageW(view.hwnd, WM_GETTEXTLENGTH, 0, 0); };
    ASSERT_EQ(asked(), counted());
    const auto base = static_cast<int64_t>(head.size());
    struct Edit {
        const char* name;
        int64_t at;  // from the end of the lines when not negative, else from the document's end
        int64_t remove;
        std::string insert;
    } edits[] = {
        {"a letter inside a character of two bytes", 1, 0, "x"},
        {"the lead byte of a character taken out", 5, 1, ""},
        {"a lead byte put back before its continuations", 5, 0, "\xF0"},
        {"a character's end put after its unfinished start", -1, 0, "\xAC"},
        {"a span across characters taken out", 2, 6, ""},
        {"continuations put before continuations", 14, 0, "\x80\x80\x80"},
        {"a lead byte before a run of continuations", 13, 0, "\xE2"},
        {"the first bytes replaced by a character", -100000000, 3, "\xF0\x9F\x98\x80\r\n"},
        {"the last bytes taken out", -3, 3, ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const int64_t length = view.Call(SCI_GETLENGTH);
        const int64_t at = std::clamp<int64_t>(e.at >= 0 ? base + e.at : length + e.at, 0, length);
        view.Call(SCI_DELETERANGE, static_cast<uptr_t>(at), std::min(e.remove, length - at));
        view.Call(SCI_INSERTTEXT, static_cast<uptr_t>(at), reinterpret_cast<sptr_t>(e.insert.c_str()));
        EXPECT_EQ(asked(), counted());
    }
    for (int i = 0; i < 4; ++i) {
        view.Call(SCI_UNDO);
        EXPECT_EQ(asked(), counted()) << "undo " << i;
    }
    view.Call(SCI_REDO);
    view.Call(SCI_REDO);
    EXPECT_EQ(asked(), counted());

    // A letter typed in the middle: asking the length again looks at a few bytes, and neither that nor
    // reading the start of the text moves the gap from where the letter went in.
    const sptr_t middle = view.Call(SCI_POSITIONFROMLINE, 10000);
    view.Call(SCI_INSERTTEXT, static_cast<uptr_t>(middle), reinterpret_cast<sptr_t>("y"));
    const sptr_t gap = view.Call(SCI_GETGAPPOSITION);
    const LRESULT expected = counted();
    const uint64_t before = WindowTextBytesLookedAtForTests();
    EXPECT_EQ(asked(), expected);
    const uint64_t lookedAt = WindowTextBytesLookedAtForTests() - before;
    EXPECT_LE(lookedAt, 64u);
    std::wstring start(4096, L'?');
    EXPECT_EQ(SendMessageW(view.hwnd, WM_GETTEXT, start.size(), reinterpret_cast<LPARAM>(start.data())), 4095);
    EXPECT_EQ(view.Call(SCI_GETGAPPOSITION), gap);
    view.Attach(nullptr);
}

// The editor's accessible object is the program's own: its name and the role of editable text, and no
// value. The system's proxy gave the document's start as the name, read through the window text at
// every look.
TEST_F(EditorViewTest, TheEditorsAccessibleObjectIsNamedAndHoldsNoText) {
    OleInitialize(nullptr);
    auto doc = Doc(Lines(20000));
    view.Attach(doc.get());
    IAccessible* object = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(view.hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    BSTR text = nullptr;
    EXPECT_EQ(object->get_accName(testsupport::ChildId(CHILDID_SELF), &text), S_OK);
    EXPECT_EQ(std::wstring(text ? text : L""), L"Editor");
    SysFreeString(text);
    text = nullptr;
    EXPECT_EQ(object->get_accValue(testsupport::ChildId(CHILDID_SELF), &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(object->get_accRole(testsupport::ChildId(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    object->Release();
    view.Attach(nullptr);
    OleUninitialize();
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
