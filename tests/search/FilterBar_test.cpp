// Filter Lines in a real window: the bar's layout and count texts, the command and its seed, the keys
// through the message loop's pre-translation, two panes on one document, typing delays, edits in a
// filtered view, and closing a window while the pool scans.
#include "support/RecordingPropServices.h"
#include <gtest/gtest.h>

#include "support/WindowTest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "search/Filter.h"
#include "shell/App.h"
#include "shell/BarDrawing.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"

using namespace filter;
using testsupport::Pump;

namespace {

bool NoInput() { return false; }

// The bar's UI font measures a text as the bar does.
int Measured(HWND bar, const std::wstring& text) {
    FontDc dc(bar, UiFont(static_cast<UINT>(DpiOf(bar))));
    SIZE size{};
    GetTextExtentPoint32W(dc.Dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

class FilterBarTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetInputPendingForTests(NoInput);
        frame = NewFrameWithUntitled(UiMode::Expert, 1000, 700);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        SetClockForTests(nullptr);
        SetInputPendingForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
    }

    Document* Open(const std::string& marked, const char* language = "text") { return ShowMarked(frame, language, marked); }
    FilterBar* Bar(int pane = -1) { return FilterBar::For(frame, pane < 0 ? frame->activePane : pane, false); }
    EditorView& View(int pane = -1) { return frame->panes[pane < 0 ? frame->activePane : pane].view; }

    // Opens the filter (Ctrl+Alt+F) and types the text into its box, then lets every pass end.
    FilterBar* FilterBy(const wchar_t* text) {
        EXPECT_TRUE(filter::Command(frame, cmd::ViewFilterLines));
        FilterBar* bar = Bar();
        EXPECT_TRUE(bar && bar->hwnd);
        if (!bar) return nullptr;
        SetWindowTextW(bar->edit, text);
        Settle();
        return bar;
    }
    // Ends every running pass and runs the messages that follow.
    void Settle() {
        for (FilterBar* bar : FilterBars()) {
            for (int i = 0; i < 100000 && bar->job; ++i) {
                if (!bar->Pump()) Sleep(0);  // a regular expression's pass runs on the pool
            }
        }
        Pump();
    }
    // '1' for each line the view shows, '0' for each hidden one.
    std::string Visible(int pane = -1) {
        EditorView& view = View(pane);
        std::string out;
        for (int64_t l = 0; l < view.Call(SCI_GETLINECOUNT); ++l) out += view.Call(SCI_GETLINEVISIBLE, l) ? '1' : '0';
        return out;
    }
    void Click(HWND box) {
        SendMessageW(box, BM_SETCHECK, SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
        Settle();
    }
    void Select(HWND combo, int index) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        Settle();
    }
    // A key pressed in the control, as the message loop sees it.
    bool Key(HWND control, WPARAM key) {
        MSG msg{control, WM_KEYDOWN, key, 1};
        return PreTranslate(msg);
    }
    void Type(const char* text) {
        View().Call(SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(text));
        Settle();
    }

    // The text of the window's status bar part of the kind.
    std::wstring StatusText(int kind) {
        for (const StatusBar::Part& part : frame->statusBar.parts)
            if (part.kind == kind) return part.text;
        return {};
    }

    Frame* frame = nullptr;
};

// One row needs the fixed controls and the shortest text box; one pixel less wraps into two rows, with
// Match case, Regular expression, the optional combos and the count on the second.
TEST(FilterBarLayoutTest, OneRowOrTwo) {
    const BarMetrics base{.pad = 4, .gap = 8, .x4 = 4, .rowHeight = 22, .label = 40, .editMin = 140, .editMax = 420, .mode = 120,
                          .matchCase = 90, .regex = 130, .level = 0, .column = 0, .status = 150, .close = 22};
    struct Case {
        const char* name;
        int level, column;
    } cases[] = {{"plain", 0, 0}, {"log", 160, 0}, {"csv", 0, 110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarMetrics m = base;
        m.level = c.level;
        m.column = c.column;
        const int fixed = FixedWidth(m);
        EXPECT_EQ(fixed, 22 + 5 * 8 + 2 * 4 + 150 + 130 + 90 + 120 + 40 + 4 + (c.level ? c.level + 8 : 0) + (c.column ? c.column + 8 : 0));
        const BarLayout one = LayOut(m, fixed + m.editMin);
        const BarLayout two = LayOut(m, fixed + m.editMin - 1);
        EXPECT_EQ(one.rows, 1);
        EXPECT_EQ(two.rows, 2);
        EXPECT_EQ(BarHeightFor(m, one.rows), 2 * 4 + 22 + 1);
        EXPECT_EQ(BarHeightFor(m, two.rows), 3 * 4 + 2 * 22 + 1);

        // One row: the box grows with the width up to its widest, the count keeps to the close button.
        const int wide = fixed + 1000;
        const BarLayout roomy = LayOut(m, wide);
        const RECT& edit = roomy.boxes[kEditId - kLabelId];
        EXPECT_EQ(edit.left, 4 + 40 + 4);
        EXPECT_EQ(edit.right - edit.left, 420);
        EXPECT_EQ(roomy.boxes[kStatusId - kLabelId].right, wide - 4 - 22 - 8);
        EXPECT_EQ(roomy.boxes[kCloseId - kLabelId].right, wide - 4);
        // No two boxes of a row overlap, in either layout.
        for (const BarLayout* layout : {&one, &two, &roomy}) {
            for (int a = 0; a < 9; ++a) {
                for (int b = a + 1; b < 9; ++b) {
                    RECT overlap;
                    const RECT &ra = layout->boxes[a], &rb = layout->boxes[b];
                    if (ra.right > ra.left && rb.right > rb.left)
                        { EXPECT_FALSE(IntersectRect(&overlap, &ra, &rb)) << "controls " << 100 + a << " and " << 100 + b; }
                }
            }
        }
        // Two rows: the second starts at the pad with Match case and ends with the count.
        EXPECT_EQ(two.boxes[kMatchCaseId - kLabelId].left, 4);
        EXPECT_EQ(two.boxes[kMatchCaseId - kLabelId].top, 4 + 22 + 4);
        EXPECT_EQ(two.boxes[kStatusId - kLabelId].top, 4 + 22 + 4);
        EXPECT_EQ(two.boxes[kModeId - kLabelId].top, 4);
    }
}

// The bar measures its controls with its own UI font; a pane narrower than one row makes the bar two
// rows high and the editing view shorter by the difference; widening it returns to one row.
TEST_F(FilterBarTest, MeasuresItsTextAndWrapsInNarrowPanes) {
    testsupport::RecordingPropServices services;
    testsupport::PropServicesScope scope(&services);
    Open("alpha\nbeta\n", "log");
    FilterBar* bar = FilterBy(L"alpha");
    ASSERT_TRUE(bar);
    EXPECT_EQ(*services.Text(bar->modeCombo, PROPID_ACC_NAME), L"Matching lines");
    EXPECT_EQ(*services.Text(bar->levelCombo, PROPID_ACC_NAME), L"Level");
    EXPECT_EQ(*services.Text(bar->columnCombo, PROPID_ACC_NAME), L"Column");

    const BarMetrics m = bar->Measure();
    const int check = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(DpiOf(bar->hwnd)));
    EXPECT_EQ(m.label, Measured(bar->hwnd, L"Filter:") + 2);
    EXPECT_EQ(m.matchCase, 6 + check + Measured(bar->hwnd, L"Match case") + 4);
    EXPECT_EQ(m.regex, 6 + check + Measured(bar->hwnd, L"Regular expression") + 4);
    EXPECT_EQ(m.mode, Measured(bar->hwnd, L"Show matching") + 14 + GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(DpiOf(bar->hwnd))));
    EXPECT_GT(m.level, 0);  // a log file shows the level choice
    EXPECT_EQ(m.column, 0);
    EXPECT_GE(m.status, Measured(bar->hwnd, Format(L"{0} of {1} lines", FormatNumber(8888888), FormatNumber(8888888))) + 4);

    const int threshold = FixedWidth(m) + m.editMin;
    RECT window{}, client{};
    GetWindowRect(frame->hwnd, &window);
    GetClientRect(frame->hwnd, &client);
    const int chrome = (window.right - window.left) - client.right;
    for (const auto& [width, rows] : {std::pair{threshold + 40, 1}, std::pair{threshold - 40, 2}, std::pair{threshold + 40, 1}}) {
        SetWindowPos(frame->hwnd, nullptr, 0, 0, width + chrome, 700, SWP_NOZORDER | SWP_NOMOVE);
        Pump();
        const RECT& editor = frame->panes[0].editorRect;
        ASSERT_EQ(editor.right - editor.left, width) << "the pane spans the window";
        EXPECT_EQ(bar->rows, rows) << width;
        EXPECT_EQ(bar->height, BarHeightFor(m, rows));
        RECT barRect{}, viewRect{};
        GetWindowRect(bar->hwnd, &barRect);
        GetWindowRect(View().hwnd, &viewRect);
        EXPECT_EQ(barRect.bottom - barRect.top, bar->height);
        EXPECT_EQ(viewRect.top, barRect.bottom) << "the view starts under the bar";
    }
}

// The count follows the document and counts its lines as the editor and the status bar do: a last
// empty line (the document ends with a line end) is one; one line reads "of 1 line"; an invalid
// expression and a running pass say so.
TEST_F(FilterBarTest, CountTexts) {
    const std::string manyLines(2499, '\n');
    struct Case {
        const char* name;
        const char* text;
        const wchar_t* filter;
        bool regex;
        const wchar_t* status;
    } cases[] = {
        {"some of several", "ab\ncd\nab", L"ab", false, L"2 of 3 lines"},
        {"ends with a line end", "ab\ncd\nab\n", L"ab", false, L"2 of 4 lines"},
        {"one line", "abc", L"b", false, L"1 of 1 line"},
        {"two lines, the second empty", "abc\n", L"zz", false, L"0 of 2 lines"},
        {"empty document", "", L"zz", false, L"0 of 1 line"},
        {"no text yet", "ab\ncd\n", L"", false, L"3 lines"},
        {"no text, one line", "ab", L"", false, L"1 line"},
        {"invalid expression", "ab\ncd", L"(ab", true, L"Not a valid regular expression"},
        {"thousands", manyLines.c_str(), L"zz", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.text);
        FilterBar* bar = FilterBy(L"");
        ASSERT_TRUE(bar);
        if (c.regex) Click(bar->regexBox);
        SetWindowTextW(bar->edit, c.filter);
        Settle();
        const std::wstring expected = c.status ? c.status : Format(L"{0} of {1} lines", FormatNumber(0), FormatNumber(2500));
        EXPECT_EQ(bar->statusText, expected);
        wchar_t shown[200] = {};
        GetWindowTextW(bar->status, shown, 200);
        EXPECT_EQ(std::wstring(shown), expected);
        if (!c.regex) {
            // The status bar's line count is the count's total.
            frame->UpdateStatus();
            const std::wstring lines = StatusText(kStatusLength);
            const std::wstring total = lines.substr(lines.rfind(L' ') + 1);
            EXPECT_NE(expected.find(total + (total == L"1" ? L" line" : L" lines")), std::wstring::npos) << ToUtf8(lines);
        }
        Key(bar->edit, VK_ESCAPE);
    }

    // While a pass runs the count says how many lines it found so far.
    Open("ab\ncd\nab");
    FilterBar* bar = FilterBy(L"");
    SetInputPendingForTests([] { return true; });
    SetWindowTextW(bar->edit, L"ab");
    ASSERT_TRUE(bar->job);
    EXPECT_EQ(bar->statusText, L"0 lines so far\u2026");
    bar->job->shownLines = 1;
    bar->UpdateStatus();
    EXPECT_EQ(bar->statusText, L"1 line so far\u2026");
    SetInputPendingForTests(NoInput);
    Settle();
    EXPECT_EQ(bar->statusText, L"2 of 3 lines");
}

// Lines the expression gives up on stay shown and the count grows a note, which comes in the error
// colour and re-flows the bar into the status's longer text.
TEST_F(FilterBarTest, TooComplexNoteReflows) {
    regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view wide) { return wide.find(L"boom") != wide.npos; });
    Open("boom\nox\nzz\nboom");
    FilterBar* bar = FilterBy(L"");
    Click(bar->regexBox);
    const int statusBefore = bar->Measure().status;
    SetWindowTextW(bar->edit, L"o+m?x");
    Settle();
    regex::SetGiveUpHookForTests(nullptr);
    EXPECT_EQ(Visible(), "1101");
    EXPECT_TRUE(bar->longStatus);
    EXPECT_EQ(bar->statusText, TooComplexMessage(L"3 of 4 lines", 2, 1));
    const BarMetrics after = bar->Measure();
    EXPECT_EQ(after.status, Measured(bar->hwnd, bar->statusText) + 4);
    EXPECT_GT(after.status, statusBefore);
    // The status control was moved to the wider box of the new layout.
    RECT box{}, client{};
    GetWindowRect(bar->status, &box);
    GetClientRect(bar->hwnd, &client);
    const RECT planned = LayOut(after, client.right).boxes[kStatusId - kLabelId];
    EXPECT_EQ(box.right - box.left, planned.right - planned.left);
}

// The selection seeds the text only when it is one stream selection on one line of at most 200 bytes;
// a seeded filter applies at once, an empty one waits.
TEST_F(FilterBarTest, SelectionSeedsTheText) {
    const std::string long200(200, 'w'), long201(201, 'w');
    struct Case {
        const char* name;
        std::string text;
        int64_t anchor, caret;
        bool rectangular, second;
        std::wstring seed;
    } cases[] = {
        {"a word", "retry\nconnect timeout now\nok", 14, 21, false, false, L"timeout"},
        {"two lines", "retry\nconnect timeout now\nok", 2, 10, false, false, L""},
        {"rectangular", "retry\nconnect timeout now\nok", 14, 21, true, false, L""},
        {"two selections", "retry\nconnect timeout now\nok", 14, 21, false, true, L""},
        {"200 bytes", long200 + "\nx", 0, 200, false, false, ToWide(long200)},
        {"201 bytes", long201 + "\nx", 0, 201, false, false, L""},
        {"nothing selected", "abc", 1, 1, false, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = Open(c.text);
        EditorView& view = View();
        if (c.rectangular) {
            view.Call(SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<uptr_t>(c.anchor));
            view.Call(SCI_SETRECTANGULARSELECTIONCARET, static_cast<uptr_t>(c.caret));
        } else {
            view.SetSel(c.anchor, c.caret);
        }
        if (c.second) view.Call(SCI_ADDSELECTION, 1, 0);
        EXPECT_TRUE(filter::Command(frame, cmd::ViewFilterLines));
        Settle();
        ASSERT_TRUE(doc->filter);
        EXPECT_EQ(doc->filter->text, c.seed);
        FilterBar* bar = Bar();
        EXPECT_EQ(EditText(bar->edit), c.seed);
        EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), bar->edit);
        EXPECT_EQ(bar->applied, !c.seed.empty());
        if (c.name == std::string("a word")) { EXPECT_EQ(Visible(), "010"); }
        EXPECT_EQ(CommandChecked(frame, cmd::ViewFilterLines), std::optional<bool>(true));
        Key(bar->edit, VK_ESCAPE);
        EXPECT_FALSE(doc->filter);
        EXPECT_EQ(CommandChecked(frame, cmd::ViewFilterLines), std::optional<bool>(false));
    }
    EXPECT_EQ(CommandEnabled(frame, cmd::ViewFilterLines), std::optional<bool>(true));
    EXPECT_EQ(CommandEnabled(frame, cmd::SearchFindNext), std::nullopt);
    EXPECT_FALSE(filter::Command(frame, cmd::SearchFindNext));
}

// The command again focuses the open filter with its text selected; it never closes it.
TEST_F(FilterBarTest, CommandAgainFocusesTheOpenFilter) {
    Document* doc = Open("ab\ncd");
    FilterBar* bar = FilterBy(L"ab");
    SetFocus(View().hwnd);
    EXPECT_TRUE(filter::Command(frame, cmd::ViewFilterLines));
    EXPECT_TRUE(doc->filter);
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), bar->edit);
    DWORD start = 0, end = 0;
    SendMessageW(bar->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(Visible(), "10");
}

// Tab walks edit, mode, Match case, Regular expression, the level combo of a log file and the close
// button, then leaves for the editing view; Shift+Tab from the edit leaves too. Enter applies and
// goes to the view; Enter on the close button and Esc close the filter and show every line.
TEST_F(FilterBarTest, KeysThroughPreTranslate) {
    Document* doc = Open("2024-01-01 10:00:00 INFO a\nb\nc", "log");
    FilterBar* bar = FilterBy(L"");
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, bar->edit), bar->edit);
    const std::vector<HWND> order = {bar->modeCombo, bar->matchCaseBox, bar->regexBox, bar->levelCombo, bar->closeButton, View().hwnd};
    for (HWND next : order) {
        ASSERT_TRUE(Key(testsupport::FocusOnceActive(frame->hwnd), VK_TAB));
        EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), next);
    }
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, bar->edit), bar->edit);
    EXPECT_TRUE(Key(bar->edit, VK_TAB));
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), View().hwnd);
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, bar->modeCombo), bar->modeCombo);
    EXPECT_TRUE(Key(bar->modeCombo, VK_TAB));
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), bar->edit);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);

    // Enter applies and goes to the view.
    SetWindowTextW(bar->edit, L"c");
    EXPECT_TRUE(Key(bar->edit, VK_RETURN));
    Settle();
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), View().hwnd);
    EXPECT_EQ(Visible(), "001");

    // A letter in a check box goes to the box, not to the window's shortcuts; the edit keeps its own.
    EXPECT_TRUE(Key(bar->matchCaseBox, 'A'));
    EXPECT_FALSE(Key(bar->edit, 'A'));
    EXPECT_FALSE(Key(View().hwnd, VK_ESCAPE));  // not a key of the bar

    SetFocus(bar->closeButton);
    EXPECT_TRUE(Key(bar->closeButton, VK_RETURN));
    EXPECT_FALSE(doc->filter);
    EXPECT_EQ(Visible(), "111");
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), View().hwnd);
    EXPECT_FALSE(IsWindowVisible(bar->hwnd));

    FilterBy(L"c");
    EXPECT_EQ(Visible(), "001");
    EXPECT_TRUE(Key(Bar()->edit, VK_ESCAPE));
    EXPECT_FALSE(doc->filter);
    EXPECT_EQ(Visible(), "111");
}

// The window hands a bar its keys from the message loop, before the window's shortcuts, and gives the
// focus back to the bar's control that had it when the window is given the focus.
TEST_F(FilterBarTest, TheWindowGivesItsBarKeysAndFocus) {
    Document* doc = Open("ab\ncd");
    FilterBar* bar = FilterBy(L"ab");
    // Another test's program may take the activation, and this thread's focus with it, between the steps:
    // a try in which that happened is made again.
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, bar->modeCombo), bar->modeCombo);
        SetFocus(nullptr);
        SendMessageW(frame->hwnd, WM_SETFOCUS, 0, 0);
        EXPECT_EQ(GetFocus(), bar->modeCombo);
    });

    MSG tab{bar->modeCombo, WM_KEYDOWN, VK_TAB, 1};
    EXPECT_TRUE(PreTranslateMessage(TheApp, tab));
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), bar->matchCaseBox);
    MSG escape{bar->edit, WM_KEYDOWN, VK_ESCAPE, 1};
    EXPECT_TRUE(PreTranslateMessage(TheApp, escape));
    EXPECT_FALSE(doc->filter);
    EXPECT_EQ(Visible(), "11");
}

// Typing in a document above 1 MiB waits for a pause: 150 ms, 250 ms from 64 MiB, 400 ms in
// large-file mode; option changes and smaller documents filter at once.
TEST_F(FilterBarTest, TypingWaitsInLongDocuments) {
    const struct {
        int64_t bytes;
        bool largeFile;
        UINT ms;
    } periods[] = {{500'000, false, 0},       {1'048'576, false, 0},     {1'048'577, false, 150}, {10'000'000, false, 150},
                   {67'108'863, false, 150}, {67'108'864, false, 250}, {100'000'000, false, 250}, {10, true, 400}};
    for (const auto& p : periods) EXPECT_EQ(DebounceMs(p.bytes, p.largeFile), p.ms) << p.bytes << " " << p.largeFile;

    std::string text;
    while (text.size() < 1'200'000) text += "some line of text\nanother keep line\n";
    Open(text);
    FilterBar* bar = FilterBy(L"");
    SetWindowTextW(bar->edit, L"keep");
    EXPECT_FALSE(bar->applied) << "the text waits for the pause";
    SendMessageW(bar->hwnd, WM_TIMER, kTimerDebounce, 0);
    Settle();
    EXPECT_TRUE(bar->applied);
    EXPECT_EQ(bar->shownCount, View().Call(SCI_GETLINECOUNT) / 2 + 1);
    Click(bar->matchCaseBox);  // options apply at once
    EXPECT_TRUE(bar->applied);
    EXPECT_EQ(bar->shownCount, View().Call(SCI_GETLINECOUNT) / 2 + 1);
}

// Two panes on one document: the controls of one bar follow the other, and each view keeps its own
// hidden lines.
TEST_F(FilterBarTest, TwoPanesOnOneDocument) {
    Document* doc = Open("Alpha\nbeta\nalpha\ngamma");
    frame->MoveToOtherView(true);
    Pump();
    ASSERT_TRUE(frame->split);
    ASSERT_EQ(frame->panes[1].CurrentTab()->doc, doc);
    frame->FocusPane(0);
    FilterBar* first = FilterBy(L"alpha");
    FilterBar* second = Bar(1);
    ASSERT_TRUE(second && second->hwnd);
    EXPECT_EQ(EditText(second->edit), L"alpha");
    EXPECT_EQ(Visible(0), "1010");
    EXPECT_EQ(Visible(1), "1010");

    Click(first->matchCaseBox);
    EXPECT_EQ(SendMessageW(second->matchCaseBox, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Visible(0), "0010");
    EXPECT_EQ(Visible(1), "0010");

    // A line pinned in one view stays hidden in the other.
    frame->panes[0].view.Call(SCI_GOTOLINE, 1);
    OnUpdateUI(frame, 0, SC_UPDATE_SELECTION);
    Pump();
    EXPECT_EQ(Visible(0), "0110");
    EXPECT_EQ(Visible(1), "0010");
    EXPECT_EQ(first->shownCount, 2);
    EXPECT_EQ(second->shownCount, 1);
}

// Edits keep the filtered view right: the line holding the end of an insertion is never re-tested,
// lines an insertion creates are, a caret moved onto a hidden line pins it until the text changes,
// and removed lines take their entries with them.
TEST_F(FilterBarTest, EditsInAFilteredView) {
    Document* doc = Open("apple\nbanana\napricot");
    FilterBar* bar = FilterBy(L"ap");
    ASSERT_EQ(Visible(), "101");
    EditorView& view = View();

    // Typing in a shown line that stops matching keeps it shown.
    view.Call(SCI_GOTOPOS, 1);
    Type("-");
    EXPECT_EQ(view.Text(), "a-pple\nbanana\napricot");
    EXPECT_EQ(Visible(), "101");
    // Enter in the middle of a shown line: both parts stay shown.
    view.Call(SCI_GOTOPOS, 3);
    view.Call(SCI_NEWLINE);
    Settle();
    EXPECT_EQ(view.Text(), "a-p\nple\nbanana\napricot");
    EXPECT_EQ(Visible(), "1101");
    // Enter at the very start of a line: the new empty line above the caret is tested and hidden.
    view.Call(SCI_GOTOLINE, 3);
    view.Call(SCI_NEWLINE);
    Settle();
    EXPECT_EQ(Visible(), "11001");
    EXPECT_EQ(bar->results.size(), 5u);
    EXPECT_EQ(bar->statusText, L"3 of 5 lines");

    // Going to a hidden line shows and pins it; it stays through further edits; a new text unpins it.
    view.Call(SCI_GOTOLINE, 2);
    OnUpdateUI(frame, frame->activePane, SC_UPDATE_SELECTION);
    Pump();
    EXPECT_EQ(Visible(), "11101");
    EXPECT_TRUE(bar->results[2] & kLinePinned);
    view.Call(SCI_GOTOPOS, 0);
    Type("x");
    OnUpdateUI(frame, frame->activePane, SC_UPDATE_CONTENT);
    Pump();
    EXPECT_EQ(Visible(), "11101");
    SetWindowTextW(bar->edit, L"apr");
    Settle();
    EXPECT_EQ(Visible(), "00001");
    EXPECT_FALSE(bar->results[2] & kLinePinned);
    EXPECT_EQ(doc->filter->text, L"apr");
}

TEST_F(FilterBarTest, PastingAndDeletingBlocks) {
    // Pasting A, B, C at the start of an empty shown line: A and B are tested; C holds the caret.
    Open("apple\nbanana\n");
    FilterBar* bar = FilterBy(L"ap");
    ASSERT_EQ(Visible(), "101");
    View().Call(SCI_DOCUMENTEND);
    Type("A\nBap\nC");
    EXPECT_EQ(Visible(), "10011");
    EXPECT_EQ(bar->shownCount, 3);

    // Deleting a block with hidden lines lowers the count by the shown lines only.
    Open("ap1\nb\nap2\nb\nap3");
    bar = FilterBy(L"ap");
    ASSERT_EQ(Visible(), "10101");
    ASSERT_EQ(bar->shownCount, 3);
    EditorView& view = View();
    view.Call(SCI_DELETERANGE, static_cast<uptr_t>(view.Call(SCI_POSITIONFROMLINE, 1)),
              view.Call(SCI_POSITIONFROMLINE, 4) - view.Call(SCI_POSITIONFROMLINE, 1));
    Settle();
    EXPECT_EQ(view.Text(), "ap1\nap3");
    EXPECT_EQ(bar->results.size(), 2u);
    EXPECT_EQ(bar->shownCount, 2);
    EXPECT_EQ(Visible(), "11");
    EXPECT_EQ(bar->statusText, L"2 of 2 lines");
}

// In a log filtered by level, an entry inserted in the middle takes its level state from the last
// known line before it: its continuation line stays with it.
TEST_F(FilterBarTest, StampedLineInsertedInALog) {
    Open("2024-01-01 10:00:00 INFO a\n2024-01-01 10:00:01 ERROR b\n  at c\n2024-01-01 10:00:02 INFO d\n"
         "2024-01-01 10:00:03 WARN e",
         "log");
    FilterBar* bar = FilterBy(L"");
    Select(bar->levelCombo, 2);  // Warnings and above
    ASSERT_EQ(Visible(), "01101");
    // Inserted at the start of the hidden line, the caret staying where it is.
    EditorView& view = View();
    auto insertAt = [&](int64_t line, const char* text) {
        view.Call(SCI_INSERTTEXT, static_cast<uptr_t>(view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line))),
                  reinterpret_cast<sptr_t>(text));
        Settle();
    };
    insertAt(3, "2024-01-01 10:00:02 ERROR x\n    at y\n");
    EXPECT_EQ(Visible(), "0111101");
    // Continuation lines after an INFO entry stay with it: hidden.
    insertAt(6, "  at z\n");
    EXPECT_EQ(Visible(), "01111001");
}

// A change of language follows into the filter: a log file's level test goes with the log language.
TEST_F(FilterBarTest, LanguageChangeRefilters) {
    Document* doc = Open("2024-01-01 10:00:00 INFO a\n2024-01-01 10:00:01 ERROR b", "log");
    FilterBar* bar = FilterBy(L"");
    Select(bar->levelCombo, 3);
    ASSERT_EQ(Visible(), "01");
    frame->SetLanguage(doc, Languages::Find("text"));
    Settle();
    EXPECT_FALSE(IsWindowVisible(bar->levelCombo));
    EXPECT_EQ(Visible(), "11");
    EXPECT_EQ(doc->filter->level, 4) << "the choice stays for when the language comes back";
}

// Switching tabs re-attaches the bar: back on the filtered document the pass runs again from the start.
TEST_F(FilterBarTest, TabSwitchFiltersAgain) {
    Document* filtered = Open("ab\ncd\nab");
    FilterBar* bar = FilterBy(L"ab");
    ASSERT_EQ(Visible(), "101");
    Document* other = Open("zz\nyy");
    EXPECT_EQ(Visible(), "11");
    EXPECT_EQ(bar->height, 0);
    EXPECT_FALSE(IsWindowVisible(bar->hwnd));
    frame->ShowDoc(filtered, true, -1, false);
    Settle();
    EXPECT_EQ(Visible(), "101");
    EXPECT_GT(bar->height, 0);
    EXPECT_FALSE(other->filter);
}

int64_t slowNow = 0;
int slowReadings = 0;
int64_t SlowClock() {
    ++slowReadings;
    return slowNow += 100'000;  // a tenth of a second passes at every reading
}

// A document long enough for the pool's workers, and the pool held so that its chunks stay queued.
std::string PoolSizedText() {
    std::string text;
    while (text.size() < 3'000'000) text += "a line to scan keep\nanother one\n";
    return text;
}
struct PoolHeld {
    PoolHeld() { Pool::Get().HoldForTests(true); }
    ~PoolHeld() { Pool::Get().HoldForTests(false); }
};

// Closing a window while its pass scans: queued chunks are dropped, and a chunk still in a worker's
// hands is waited for at most 500 ms before the window goes anyway.
TEST_F(FilterBarTest, ClosingWhileThePoolScans) {
    Open(PoolSizedText());
    FilterBar* bar = FilterBy(L"");
    const PoolHeld held;
    SetWindowTextW(bar->edit, L"keep");
    SendMessageW(bar->hwnd, WM_TIMER, kTimerDebounce, 0);
    ASSERT_TRUE(bar->job);
    ASSERT_TRUE(bar->job->usePool);
    EXPECT_GT(Pool::Get().QueuedForTests(), 0u);
    // A chunk that a worker holds and never finishes.
    auto busy = std::make_shared<Chunk>();
    bar->job->chunks.push_back(busy);
    slowReadings = 0;
    SetClockForTests(SlowClock);
    const HWND barWindow = bar->hwnd;
    CloseFrame(frame);
    SetClockForTests(nullptr);
    EXPECT_EQ(Pool::Get().QueuedForTests(), 0u) << "the pass's queued chunks are dropped";
    EXPECT_GE(slowReadings, 5);
    EXPECT_LE(slowReadings, 8) << "the wait gives up after 500 ms";
    EXPECT_FALSE(IsWindow(barWindow));
    EXPECT_EQ(FilterBar::For(frame, 0, false), nullptr);
}

// A window's bars are its own: destroying the window stops its pass and frees its bars, while another
// window's bar on the same document stays and keeps filtering.
TEST_F(FilterBarTest, AWindowsBarsGoWithTheWindow) {
    Document* doc = Open(PoolSizedText());
    FilterBar* bar = FilterBy(L"");
    Frame* other = NewFrameWithUntitled(UiMode::Expert, 1000, 700);
    ASSERT_NE(other, nullptr);
    other->ShowDoc(doc, true, -1, false);
    Pump();
    FilterBar* kept = FilterBar::For(other, 0, false);
    ASSERT_TRUE(kept && kept->hwnd) << "the other window shows the document's filter too";
    ASSERT_NE(kept, bar);

    const PoolHeld held;
    SetWindowTextW(bar->edit, L"keep");
    SendMessageW(bar->hwnd, WM_TIMER, kTimerDebounce, 0);
    ASSERT_TRUE(bar->job && bar->job->usePool);
    ASSERT_GT(Pool::Get().QueuedForTests(), 0u);
    for (FilterBar* each : FilterBars())
        if (each != bar) each->job.reset();  // only the closing window's pass is queued
    const HWND barWindow = bar->hwnd;

    DestroyWindow(frame->hwnd);
    Pump();
    frame = nullptr;
    EXPECT_EQ(Pool::Get().QueuedForTests(), 0u) << "the closing window's pass is dropped";
    EXPECT_FALSE(IsWindow(barWindow));
    EXPECT_EQ(std::count(FilterBars().begin(), FilterBars().end(), bar), 0) << "its bar is freed";
    EXPECT_EQ(FilterBars(), std::vector<FilterBar*>{kept});
    EXPECT_EQ(FilterBar::For(other, 0, false), kept);
    EXPECT_TRUE(IsWindow(kept->hwnd));
}

}  // namespace
