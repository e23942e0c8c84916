// The Find Results panel: the cut window of long hit lines by table, then the panel in a real Frame
// under Wine: its lines, styles, marks and folds, the model beside them, the clearing past 4000 lines,
// and opening hits by document id, by path after the document was closed, by Enter and double-click.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "panels/FindResults.h"

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Styling.h"
#include "panels/PanelHost.h"
#include "shell/Frame.h"
#include "support/HeldMemory.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

TEST(FindResultsCut, WindowsAroundTheHit) {
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += static_cast<char>('a' + i % 26);
    const std::string e = "\xC3\xA9";  // a two-byte character
    // 600 bytes of two-byte characters: every odd byte is a continuation byte.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += e;
    struct Case {
        const char* name;
        std::string line;
        int64_t start;
        std::string shown;
        int64_t cut;
    } cases[] = {
        {"a short line stays whole", "int x = 1;", 4, "int x = 1;", 0},
        {"400 bytes are not cut", thousand.substr(0, 400), 390, thousand.substr(0, 400), 0},
        {"401 bytes: a hit near the start", thousand.substr(0, 401), 10, thousand.substr(0, 400) + "...", 0},
        {"a hit at byte 10 of 1000", thousand, 10, thousand.substr(0, 400) + "...", 0},
        {"a hit at byte 120 starts at 0", thousand, 120, thousand.substr(0, 400) + "...", 0},
        {"a hit at byte 121 is cut before", thousand, 121, "..." + thousand.substr(1, 400) + "...", -2},
        {"a hit at byte 500 of 1000", thousand, 500, "..." + thousand.substr(380, 400) + "...", 377},
        {"a hit near the end", thousand, 990, "..." + thousand.substr(870), 867},
        {"a start inside a character moves back", accents, 251, "..." + accents.substr(130, 400) + "...", 127},
        {"an end inside a character moves forward", "x" + accents, 10, "x" + accents.substr(0, 400) + "...", 0},
        {"carriage returns and line feeds become spaces, tabs stay", "a\tb\rc\nd", 0, "a\tb c d", 0},
    };
    for (const Case& c : cases) {
        const findresults::ShownLine out = findresults::CutAroundHit(c.line, c.start);
        EXPECT_EQ(out.text, c.shown) << c.name;
        EXPECT_EQ(out.cut, c.cut) << c.name;
    }
}

// ---- In a window ----

std::vector<std::wstring> g_errors;
const dialogs::Hooks kHooks = {
    nullptr,
    [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
        g_errors.push_back(instruction);
    },
};

class FindResultsTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_errors.clear();
        dialogs::SetHooksForTests(&kHooks);
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
    }

    FindResultsPanel* NewPanel(UiMode mode = UiMode::Advanced) {
        frame_ = NewFrameWithUntitled(mode, 1000, 700);
        FindResultsPanel* panel = FindResultsPanelOf(frame_, true);
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    static std::string Line(FindResultsPanel* panel, int64_t line) {
        std::string text = panel->view.LineText(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    static int Style(FindResultsPanel* panel, int64_t line, int64_t column) {
        return static_cast<int>(panel->view.Call(SCI_GETSTYLEAT, panel->view.Call(SCI_POSITIONFROMLINE, line) + column));
    }
    static int Level(FindResultsPanel* panel, int64_t line) {
        return static_cast<int>(panel->view.Call(SCI_GETFOLDLEVEL, line));
    }
    // The start and end of the find-result mark on a line, relative to the line; -1 when none.
    static std::pair<int64_t, int64_t> Mark(FindResultsPanel* panel, int64_t line) {
        const int64_t from = panel->view.Call(SCI_POSITIONFROMLINE, line);
        const int64_t to = panel->view.Call(SCI_GETLINEENDPOSITION, line);
        for (int64_t p = from; p < to; ++p)
            if (panel->view.Call(SCI_INDICATORVALUEAT, kIndicatorFindResult, p))
                return {p - from, panel->view.Call(SCI_INDICATOREND, kIndicatorFindResult, p) - from};
        return {-1, -1};
    }
    // Entries agree with the lines: one per line, the view's last line empty.
    static void ExpectModelMatchesView(FindResultsPanel* panel) {
        EXPECT_EQ(static_cast<int64_t>(panel->entries.size()) + 1, panel->view.Call(SCI_GETLINECOUNT));
        EXPECT_EQ(Line(panel, static_cast<int64_t>(panel->entries.size())), "");
    }

    Frame* frame_ = nullptr;
    testsupport::TempDir temp_;
};

TEST_F(FindResultsTest, ASearchBlockItsLinesStylesMarksAndFolds) {
    FindResultsPanel* panel = NewPanel();
    EXPECT_TRUE(panel->view.ReadOnly());
    panel->BeginSearch(L"Search \"needle\"");
    panel->AddFile(L"C:\\src\\a.txt", 0, 1);
    panel->AddHit(L"C:\\src\\a.txt", 0, 4, "  a needle\there\r", 4, 10);
    panel->AddFile(L"C:\\src\\b.txt", 0, 2);
    panel->AddHit(L"C:\\src\\b.txt", 0, 0, "needle", 0, 6);
    panel->AddHit(L"C:\\src\\b.txt", 0, 11, "x needle", 2, 8);
    panel->EndSearch(L"Search \"needle\" (3 hits in 2 files)");
    ExpectModelMatchesView(panel);
    const std::vector<std::string> lines = {"Search \"needle\" (3 hits in 2 files)",
                                            "  C:\\src\\a.txt (1 hit)",
                                            "    Line 5:   a needle\there ",
                                            "  C:\\src\\b.txt (2 hits)",
                                            "    Line 1: needle",
                                            "    Line 12: x needle"};
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Line(panel, static_cast<int64_t>(i)), lines[i]) << i;
    // Styles: the search in 1, files in 2, "    Line 5:" in 3, the document text in the default style.
    EXPECT_EQ(Style(panel, 0, 0), 1);
    EXPECT_EQ(Style(panel, 0, 30), 1);  // the summary is styled over its whole length
    EXPECT_EQ(Style(panel, 1, 3), 2);
    EXPECT_EQ(Style(panel, 2, 0), 3);
    EXPECT_EQ(Style(panel, 2, 10), 3);  // the ":"
    EXPECT_EQ(Style(panel, 2, 11), STYLE_DEFAULT);
    // The hit's bytes are marked after the prefix.
    EXPECT_EQ(Mark(panel, 2), (std::pair<int64_t, int64_t>{16, 22}));
    EXPECT_EQ(Mark(panel, 4), (std::pair<int64_t, int64_t>{12, 18}));
    EXPECT_EQ(Mark(panel, 5), (std::pair<int64_t, int64_t>{15, 21}));
    EXPECT_EQ(Mark(panel, 1), (std::pair<int64_t, int64_t>{-1, -1}));
    const int levels[] = {0x2400, 0x2401, 0x402, 0x2401, 0x402, 0x402};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Level(panel, i), levels[i]) << i;
    EXPECT_EQ(panel->entries[2].kind, FindResultsPanel::kHitLine);
    EXPECT_EQ(panel->entries[2].line, 4);
    EXPECT_EQ(panel->entries[2].start, 4);
    EXPECT_EQ(panel->entries[2].end, 10);
    EXPECT_EQ(panel->entries[3].path, L"C:\\src\\b.txt");
    // Nothing of it can be undone or typed over.
    EXPECT_FALSE(panel->view.Call(SCI_CANUNDO));
    SendMessageW(panel->view.hwnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(Line(panel, 1), lines[1]);
}

TEST_F(FindResultsTest, ALongLineIsMarkedInsideItsWindow) {
    FindResultsPanel* panel = NewPanel();
    std::string line(1000, 'x');
    line.replace(500, 6, "needle");
    panel->BeginSearch(L"s");
    panel->AddHit(L"C:\\a.txt", 0, 0, line, 500, 506);
    const std::string prefix = "    Line 1: ";
    EXPECT_EQ(Line(panel, 1), prefix + "..." + line.substr(380, 400) + "...");
    EXPECT_EQ(Mark(panel, 1), (std::pair<int64_t, int64_t>{static_cast<int64_t>(prefix.size()) + 123,
                                                           static_cast<int64_t>(prefix.size()) + 129}));
}

TEST_F(FindResultsTest, ASecondSearchGoesOnTopAndFoldsTheFirst) {
    FindResultsPanel* panel = NewPanel();
    panel->BeginSearch(L"first");
    panel->AddFile(L"C:\\a.txt", 0, 1);
    panel->AddHit(L"C:\\a.txt", 0, 0, "one", 0, 3);
    panel->BeginSearch(L"second");
    panel->AddFile(L"C:\\b.txt", 0, 1);
    panel->AddHit(L"C:\\b.txt", 0, 2, "two", 0, 3);
    panel->EndSearch(L"second (1 hit)");
    ExpectModelMatchesView(panel);
    EXPECT_EQ(Line(panel, 0), "second (1 hit)");
    EXPECT_EQ(Line(panel, 3), "first");
    EXPECT_EQ(panel->entries[3].kind, FindResultsPanel::kSearchHeader);
    EXPECT_EQ(panel->entries[5].path, L"C:\\a.txt");
    EXPECT_EQ(Level(panel, 3), 0x2400);  // the older header kept its level
    EXPECT_FALSE(panel->view.Call(SCI_GETFOLDEXPANDED, 3));
    EXPECT_FALSE(panel->view.Call(SCI_GETLINEVISIBLE, 4));
    EXPECT_TRUE(panel->view.Call(SCI_GETFOLDEXPANDED, 0));
    EXPECT_TRUE(panel->view.Call(SCI_GETLINEVISIBLE, 2));
    EXPECT_EQ(panel->view.Call(SCI_GETCURRENTPOS), 0);

    // A search header toggles its fold and opens nothing, also on a double-click.
    Document* active = frame_->ActiveDoc();
    panel->OpenLine(3);
    EXPECT_TRUE(panel->view.Call(SCI_GETFOLDEXPANDED, 3));
    EXPECT_TRUE(panel->view.Call(SCI_GETLINEVISIBLE, 4));
    SCNotification notification{};
    notification.nmhdr = {panel->view.hwnd, 1, SCN_DOUBLECLICK};
    notification.position = panel->view.Call(SCI_POSITIONFROMLINE, 3);
    SendMessageW(panel->hwnd, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notification));
    EXPECT_FALSE(panel->view.Call(SCI_GETFOLDEXPANDED, 3));
    EXPECT_EQ(frame_->ActiveDoc(), active);
    EXPECT_EQ(frame_->TabCount(), 1);
}

TEST_F(FindResultsTest, MoreThan4000LinesAreClearedAtTheNextSearch) {
    for (const size_t held : {size_t{4000}, size_t{4001}}) {
        FindResultsPanel* panel = NewPanel();
        // Filled while hidden (a panel keeps its lines meanwhile): Wine redraws the scroll bar of a
        // visible view at every line, which takes far longer than the lines themselves.
        frame_->ShowPanel(kPanelFindResults, false);
        panel->BeginSearch(L"big");
        for (size_t i = 1; i < held; ++i) panel->AddHit(L"C:\\a.txt", 0, static_cast<int64_t>(i), "x", 0, 1);
        ASSERT_EQ(panel->entries.size(), held);
        ASSERT_EQ(FindResultsPanelOf(frame_, true), panel);
        ExpectModelMatchesView(panel);
        panel->BeginSearch(L"next");
        ExpectModelMatchesView(panel);
        EXPECT_EQ(panel->entries.size(), held == 4000 ? 4001u : 1u) << held;
        EXPECT_EQ(Line(panel, 0), "next");
        DestroyWindows();
    }
}

// A new search past the limit lets the older blocks go as a whole: the view takes a new text, and the
// entries are freed on a worker. Every earlier block was folded first and the entries freed one by one on
// the window's thread, which with 200,000 lines held kept the window for seconds: here the window's
// thread frees no more for 32,000 lines than for 8,000, counted in blocks of memory rather than timed.
TEST_F(FindResultsTest, OlderBlocksGoWithoutWorkThatGrowsWithThem) {
    std::vector<int64_t> given;
    for (const int held : {8000, 32000}) {
        FindResultsPanel* panel = NewPanel();
        frame_->ShowPanel(kPanelFindResults, false);
        panel->BeginSearch(L"big");
        {
            FindResultsPanel::Batch batch(panel);
            for (int i = 1; i < held; ++i) panel->AddHit(L"C:\\folder\\file.txt", 0, i, "a line of text", 2, 6);
        }
        ASSERT_EQ(FindResultsPanelOf(frame_, true), panel);
        given.push_back(testsupport::BlocksGivenBackDuring([&] { panel->BeginSearch(L"next"); }));
        ExpectModelMatchesView(panel);
        EXPECT_EQ(panel->entries.size(), 1u);
        EXPECT_EQ(Line(panel, 0), "next");
        // The new text is the panel's as the old one was: read-only, without undo, and written as before.
        EXPECT_TRUE(panel->view.ReadOnly());
        panel->AddHit(L"C:\\b.txt", 0, 2, "two", 0, 3);
        EXPECT_EQ(Line(panel, 1), "    Line 3: two");
        EXPECT_EQ(Mark(panel, 1), (std::pair<int64_t, int64_t>{12, 15}));
        EXPECT_FALSE(panel->view.Call(SCI_CANUNDO));
        DestroyWindows();
    }
    EXPECT_LT(given[1], 2000) << "freed for 32,000 lines held";
    EXPECT_LE(given[1], given[0] + 200) << "freed for 8,000 lines: " << given[0] << ", for 32,000: " << given[1];
}

// A line of a document that holds a NUL goes in whole, shown as the view shows control characters, and
// the lines after it stay where they belong: it was cut at the NUL, lost its line end, and every later
// hit opened the line before it.
TEST_F(FindResultsTest, ALineWithANulGoesInWhole) {
    FindResultsPanel* panel = NewPanel();
    panel->BeginSearch(L"nul");
    const std::string line = std::string("a needle") + '\0' + "b";
    panel->AddHit(L"C:\\a.txt", 0, 0, line, 2, 8);
    panel->AddHit(L"C:\\a.txt", 0, 1, "needle", 0, 6);
    panel->BeginSearch(L"later");
    panel->AddHit(L"C:\\b.txt", 0, 4, "x", 0, 1);
    ExpectModelMatchesView(panel);
    EXPECT_EQ(Line(panel, 1), "    Line 5: x");
    EXPECT_EQ(Line(panel, 2), "nul");
    EXPECT_EQ(Line(panel, 3), "    Line 1: " + line);
    EXPECT_EQ(Line(panel, 4), "    Line 2: needle");
    EXPECT_EQ(Mark(panel, 3), (std::pair<int64_t, int64_t>{14, 20}));
    EXPECT_EQ(panel->entries[4].line, 1);
    // The NUL is drawn as the mnemonic the view uses for every control character.
    EXPECT_EQ(panel->view.Call(SCI_GETCONTROLCHARSYMBOL), 0);
}

// Half a million hits make tens of MB of lines: once the lines fill what the view holds, its buffers grow
// into memory made ready on a worker, twice as large at a time. The control grew them itself a sixth at a
// time, copying all it held into fresh memory on the window's thread, half a second each time.
TEST_F(FindResultsTest, ManyLinesGoIntoRoomMadeReadyOffTheWindowsThread) {
    FindResultsPanel* panel = NewPanel();
    frame_->ShowPanel(kPanelFindResults, false);
    panel->BeginSearch(L"many");
    const std::string line(400, 'x');
    int taken = 0;
    for (int turn = 0; turn < 6; ++turn) {
        taken += testsupport::WarmBlocksTakenDuring([&] {
            FindResultsPanel::Batch batch(panel);
            for (int i = 0; i < 4000; ++i) panel->AddHit(L"C:\\a.txt", 0, i, line, 0, 1);
        });
    }
    ExpectModelMatchesView(panel);
    EXPECT_GT(panel->view.Call(SCI_GETLENGTH), int64_t{8} << 20);
    EXPECT_GE(taken, 2);  // the text's buffer and its styles', at least once
}

// The panel styles each line as it writes it; a new search goes in above the lines of the one before, so
// the control takes those as not yet styled. Its view asked the panel to style them and, when the text to
// style was long, went on asking in its idle time ten times a second for ever (under load it never let a
// loop of messages end). What the view asks for is taken as styled: it has nothing left to do.
TEST_F(FindResultsTest, AViewWithEarlierSearchesBelowHasNoWorkLeftWhenIdle) {
    FindResultsPanel* panel = NewPanel();
    frame_->ShowPanel(kPanelFindResults, false);
    panel->BeginSearch(L"first");
    const std::string text(100, 'x');
    for (int64_t i = 1; i < 3000; ++i) panel->AddHit(L"C:\\a.txt", 0, i, text, 0, 1);
    ASSERT_EQ(FindResultsPanelOf(frame_, true), panel);
    panel->BeginSearch(L"second");
    panel->AddHit(L"C:\\b.txt", 0, 1, "two", 0, 3);
    panel->EndSearch(L"second (1 hit)");
    UpdateWindow(panel->view.hwnd);
    static HWND view = nullptr;
    static int idleTicks = 0;
    view = panel->view.hwnd;
    idleTicks = 0;
    const HHOOK hook = SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) {
            // Each turn of the control's idle work asks its parent to style the text.
            const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (code == HC_ACTION && sent->message == WM_NOTIFY &&
                reinterpret_cast<const NMHDR*>(sent->lParam)->hwndFrom == view &&
                reinterpret_cast<const NMHDR*>(sent->lParam)->code == SCN_STYLENEEDED)
                ++idleTicks;
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    // The control's idle work comes every 10 ms while it has any: some turns of the loop see it. (Each
    // turn handles a bounded number of messages: with the work never done, the queue never empties.)
    int lastTicks = 0;
    for (int turn = 0; turn < 20; ++turn) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (turn == 9) lastTicks = idleTicks;
    }
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(idleTicks - lastTicks, 0) << "the view still works in its idle time";
}

TEST_F(FindResultsTest, HitsOpenByIdThenByPathAfterTheirDocumentClosed) {
    FindResultsPanel* panel = NewPanel();
    const std::wstring path = temp_ / L"hits.txt";
    Document* doc = WriteAndShow(frame_, path, "first line\nsecond needle line\nthird\n");
    ASSERT_NE(doc, nullptr);
    panel->BeginSearch(L"needle");
    panel->AddFile(path, doc->id, 1);
    panel->AddHit(path, doc->id, 1, "second needle line", 7, 13);
    frame_->ShowDoc(TheApp.NewUntitled(), true, -1, false);  // another tab in front
    Pump();

    // By its document: the tab is activated and the hit selected in the active editor.
    panel->OpenLine(2);
    EXPECT_EQ(frame_->ActiveDoc(), doc);
    EditorView& editor = frame_->panes[frame_->activePane].view;
    EXPECT_EQ(editor.SelText(), "needle");
    EXPECT_EQ(panel->view.Call(SCI_LINEFROMPOSITION, panel->view.Call(SCI_GETCURRENTPOS)), 2);

    // Closed: the entries forget the document and the hit opens the file again by its path.
    ASSERT_TRUE(frame_->CloseTab(frame_->activePane, frame_->TabIndexOf(frame_->activePane, doc), false));
    Pump();
    EXPECT_EQ(panel->entries[1].docId, 0);
    EXPECT_EQ(panel->entries[2].docId, 0);
    panel->view.Call(SCI_GOTOLINE, 2);
    SendMessageW(panel->view.hwnd, WM_KEYDOWN, VK_RETURN, 0);  // Enter opens the caret's line
    Pump();
    Document* again = frame_->ActiveDoc();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(EqualsNoCase(again->path, path));
    EXPECT_EQ(frame_->panes[frame_->activePane].view.SelText(), "needle");
    EXPECT_TRUE(g_errors.empty());

    // A double-click on the file header shows the document without selecting; the editor gets the focus.
    frame_->panes[frame_->activePane].view.SetSel(0, 0);
    SCNotification notification{};
    notification.nmhdr = {panel->view.hwnd, 1, SCN_DOUBLECLICK};
    notification.position = panel->view.Call(SCI_POSITIONFROMLINE, 1);
    SendMessageW(panel->hwnd, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notification));
    EXPECT_EQ(frame_->ActiveDoc(), again);
    EXPECT_TRUE(frame_->panes[frame_->activePane].view.SelectionEmpty());
}

TEST_F(FindResultsTest, AHitWhoseFileIsGoneSelectsNothingElsewhere) {
    FindResultsPanel* panel = NewPanel();
    Document* untitled = frame_->ActiveDoc();
    frame_->panes[frame_->activePane].view.ReplaceSel("some text here\nand more\n");
    panel->BeginSearch(L"gone");
    panel->AddHit(temp_ / L"gone\\missing.txt", 0, 1, "and more", 4, 8);  // its folder went too
    panel->AddHit(L"", 0, 0, "x", 0, 1);  // no document and no path: nothing at all
    frame_->panes[frame_->activePane].view.SetSel(0, 0);
    panel->OpenLine(1);
    EXPECT_EQ(g_errors, std::vector<std::wstring>{L"Could not open missing.txt"});
    EXPECT_EQ(frame_->ActiveDoc(), untitled);
    EXPECT_TRUE(frame_->panes[frame_->activePane].view.SelectionEmpty());
    panel->OpenLine(2);
    panel->OpenLine(99);
    EXPECT_EQ(g_errors.size(), 1u);
    EXPECT_TRUE(frame_->panes[frame_->activePane].view.SelectionEmpty());
}

TEST_F(FindResultsTest, ThemeAndDpiRestyleTheLines) {
    FindResultsPanel* panel = NewPanel();
    panel->BeginSearch(L"s");
    SetThemeName(L"Dark");
    frame_->ApplyTheme();
    EXPECT_EQ(static_cast<COLORREF>(panel->view.Call(SCI_STYLEGETFORE, findresults::kStyleSearch)), CurrentTheme().Accent);
    EXPECT_EQ(static_cast<COLORREF>(panel->view.Call(SCI_STYLEGETFORE, findresults::kStyleLineNumber)),
              CurrentTheme().LineNumberFore);
    EXPECT_TRUE(panel->view.Call(SCI_STYLEGETBOLD, findresults::kStyleFile));
    EXPECT_EQ(panel->view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginFold), 14);
    EXPECT_EQ(panel->view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), 0);
    SendMessageW(panel->hwnd, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(Line(panel, 0), "s");
    SetThemeName(L"Light");
}

}  // namespace
