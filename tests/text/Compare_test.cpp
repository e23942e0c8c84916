// The compare view and the compare commands: the marks of a comparison on documents no window shows,
// and on real windows under Wine the choice of the partner, Compare with Saved Version, the comparison
// with the text at HEAD, stepping through the differences, scrolling together and closing.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "lsp/Lsp.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"
#include "text/Compare.h"

namespace {

using testsupport::NumberedLines;
using testsupport::Pump;
using testsupport::TempDir;

// Ends the summary when there is at least one difference; identical documents are reported without
// it.
const std::wstring kMoveHint = L"  F7 / Shift+F7 move between them.";

// Each decorated line of a document, as "line marks": "~", "-" or "+" for markers 17, 18 and 19 (each
// with its background marker, else "!bg"), "[s,e)" for a boxed stretch (byte offsets in the line) and
// "fillN" for N blank filler lines in style 254 (another style shows "!style").
std::vector<std::string> Decorations(Document* doc) {
    std::vector<std::string> out;
    // The lease supplies a view even for a document that no window shows, so the same function
    // serves the tests with and without panes.
    HostLease lease(*doc);
    EditorView& v = lease.View();
    const sptr_t lines = v.Call(SCI_GETLINECOUNT);
    for (sptr_t line = 0; line < lines; ++line) {
        std::string text;
        const sptr_t mask = v.Call(SCI_MARKERGET, static_cast<uptr_t>(line));
        const char* symbols[] = {"~", "-", "+"};
        for (int i = 0; i < 3; ++i) {
            // The symbol and its background are separate bits of the line's marker mask: for a
            // removed line, i is 1 and the bits are 18 and 15. They must be set together, so
            // either one alone gives "!bg".
            const bool symbol = mask & (1 << (17 + i)), background = mask & (1 << (14 + i));
            if (symbol) text += std::string(" ") + symbols[i];
            if (symbol != background) text += " !bg";
        }
        const sptr_t start = v.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        const sptr_t end = v.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
        // Steps byte by byte to the next boxed stretch, then jumps to its end. For "let x = 1;"
        // with the x boxed, positions 0 to 3 are passed singly and position 4 gives "[4,5)".
        for (sptr_t pos = start; pos < end;) {
            if (!v.Call(SCI_INDICATORVALUEAT, 16, pos)) {
                ++pos;
                continue;
            }
            // A stretch that runs on into the next line is cut at this line's end, so offsets stay
            // within the line.
            const sptr_t stop = std::min(end, v.Call(SCI_INDICATOREND, 16, pos));
            text += " [" + std::to_string(pos - start) + "," + std::to_string(stop - start) + ")";
            pos = stop;
        }
        if (const sptr_t fill = v.Call(SCI_ANNOTATIONGETLINES, static_cast<uptr_t>(line))) {
            text += " fill" + std::to_string(fill);
            if (v.Call(SCI_ANNOTATIONGETSTYLE, static_cast<uptr_t>(line)) != 254) text += " !style";
        }
        // Plain lines are left out, so an empty result means that the document bears no marks at
        // all, which is how the tests check that a closed comparison has cleaned up.
        if (!text.empty()) out.push_back(std::to_string(line) + text);
    }
    return out;
}

// What the dialogs and the partner menu were asked, and what they answer.
struct Answers {
    std::vector<std::wstring> errors;  // "instruction|content"
    // The folder each request to open a file was told to start in.
    std::vector<std::wstring> openStarts;
    std::vector<std::wstring> openAnswer;
    std::vector<std::vector<std::wstring>> menus;  // item texts, "-" for a separator, "id:" before each
    // The id the menu returns: 0 dismisses it, 1 and up pick a listed document, and 1000 is the
    // Browse item.
    int menuAnswer = 0;
};
// The way from the hooks, which capture nothing, to the answers of the running test. They use it
// without a null check, so it has to be set for as long as the hooks are installed.
Answers* g_answers = nullptr;

// The hooks are built once and live until the program ends, because SetHooksForTests is given
// their address. They are shared by the tests and so hold no state of their own; what differs from
// test to test lies behind g_answers.
const dialogs::Hooks& RecordingDialogs() {
    static dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
            g_answers->errors.push_back(instruction + L"|" + content);
        };
        h.openFiles = [](HWND, const std::wstring& start, bool, std::optional<Encoding>*) {
            g_answers->openStarts.push_back(start);
            return g_answers->openAnswer;
        };
        return h;
    }();
    return hooks;
}

// Takes the place of showing the popup menu: it notes the items and returns the prepared id at
// once, so no test waits for a click.
int RecordMenu(HMENU menu, POINT, HWND) {
    std::vector<std::wstring> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[512] = {};
        // A separator has no text, so a length of 0 marks it.
        if (GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION) == 0) {
            items.push_back(L"-");
        } else {
            items.push_back(std::to_wstring(GetMenuItemID(menu, i)) + L":" + text);
        }
    }
    g_answers->menus.push_back(items);
    return g_answers->menuAnswer;
}

// Milliseconds for the comparison's clock. Time stands still until a test adds to it, which makes
// the limit for scroll echoes exact to the millisecond. It is not set back between tests and only
// moves forward.
ULONGLONG g_now = 1000000;
ULONGLONG FakeClock() { return g_now; }

// Runs the compare commands in real windows with the dialogs, the partner menu and the clock
// replaced. Tests set the replies in answers beforehand, run a command, and then look at the
// registered comparison, the notice and the marks.
class CompareTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        // Set before the hooks go in, since they write through this pointer.
        g_answers = &answers;
        dialogs::SetHooksForTests(&RecordingDialogs());
        SetCompareMenuTrackerForTests(RecordMenu);
        SetCompareClockForTests(FakeClock);
    }
    void TearDown() override {
        // The order matters. Windows go first because they show the documents, and the comparisons
        // next because they hold plain pointers to documents, which are forgotten last. The hooks
        // stay in place until then, so a dialog raised on the way is still recorded instead of
        // shown.
        DestroyWindows();
        Comparisons().clear();
        ForgetDocuments();
        dialogs::SetHooksForTests(nullptr);
        SetCompareMenuTrackerForTests(nullptr);
        SetCompareClockForTests(nullptr);
        // Cleared after the hooks are gone, as they would follow it without a check.
        g_answers = nullptr;
    }

    // The application holds the document and no window shows it; the pointer returned is only
    // borrowed.
    static Document* MakeDoc(const std::string& text) { return TheApp.AddDoc(Document::FromBytes(text, nullptr)); }

    // A window split in two showing the two documents, written to files of these names.
    Frame* SplitWindow(const std::string& leftText, const std::string& rightText, Document** left, Document** right) {
        Frame* frame = NewFrameWithUntitled(UiMode::Expert);
        *left = WriteAndShow(frame, dir / L"left.txt", leftText);
        // The second pane has to be there before the right document can be shown in it.
        frame->SetSplit(true);
        *right = WriteAndOpen(dir / L"right.txt", rightText);
        frame->ShowDoc(*right, true, 1, false);
        Pump();
        return frame;
    }

    // Counts document lines from 0. Fillers are not document lines, so corresponding text can have
    // different numbers on the two sides.
    static int64_t CaretLine(EditorView& view) {
        return view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    }

    // GoogleTest builds a new fixture for each test, so the records start empty and the menu
    // starts out dismissed.
    Answers answers;
    TempDir dir;
};

// Lines of a difference are paired from the top, and the rest counts as added or removed: 2 lines
// against 5 give 2 changed and 3 added, with three fillers under the left side's second line. The
// word "line" agrees with the last number only.
TEST_F(CompareTest, MarksSummariesAndFillersOfEachKindOfDifference) {
    // One pair of documents compared again for every case: stale marks of a case would show in the next.
    Document* left = MakeDoc("");
    Document* right = MakeDoc("");
    struct Case {
        const char* name;
        std::string left, right;
        // Written in the form that Decorations returns.
        std::vector<std::string> leftMarks, rightMarks;
        std::wstring summary;
    } cases[] = {
        {"changed line with a common middle", "let x = 1;\nend\n", "let y = 1;\nend\n", {"0 ~ [4,5)"}, {"0 ~ [4,5)"},
         L"1 difference: 1 changed, 0 removed, 0 added lines." + kMoveHint},
        {"nothing in common at either end", "abc\n", "xyz\n", {"0 ~"}, {"0 ~"},
         L"1 difference: 1 changed, 0 removed, 0 added lines." + kMoveHint},
        {"change inside a two-byte character at the end", "a\xC3\xA9\n", "a\xC3\xA8\n", {"0 ~ [1,3)"}, {"0 ~ [1,3)"},
         L"1 difference: 1 changed, 0 removed, 0 added lines." + kMoveHint},
        {"change inside a three-byte character at the start", "\xE2\x82\xAC!\n", "\xE2\x82\xA4!\n", {"0 ~ [0,3)"},
         {"0 ~ [0,3)"}, L"1 difference: 1 changed, 0 removed, 0 added lines." + kMoveHint},
        {"three lines inserted after line 9", NumberedLines("l", 0, 20),
         NumberedLines("l", 0, 10) + "n0\nn1\nn2\n" + NumberedLines("l", 10, 20),
         {"9 fill3"}, {"10 +", "11 +", "12 +"}, L"1 difference: 0 changed, 0 removed, 3 added lines." + kMoveHint},
        {"2 lines against 5", "top\nx1\nx2\nend\n", "top\ny1\ny2\ny3\ny4\ny5\nend\n", {"1 ~ [0,1)", "2 ~ [0,1) fill3"},
         {"1 ~ [0,1)", "2 ~ [0,1)", "3 +", "4 +", "5 +"},
         L"1 difference: 2 changed, 0 removed, 3 added lines." + kMoveHint},
        {"one added line", "a\n", "a\nb\n", {"0 fill1"}, {"1 +"},
         L"1 difference: 0 changed, 0 removed, 1 added line." + kMoveHint},
        {"two differences, no added line", "a\nb\nc\nd\ne\n", "a\nB\nc\nD\ne\n", {"1 ~", "3 ~"}, {"1 ~", "3 ~"},
         L"2 differences: 2 changed, 0 removed, 0 added lines." + kMoveHint},
        {"two differences, one added line", "a\nb\nc\n", "a\nB\nc\nd\n", {"1 ~", "2 fill1"}, {"1 ~", "3 +"},
         L"2 differences: 1 changed, 0 removed, 1 added line." + kMoveHint},
        {"removed line", "a\nb\nc\n", "a\nc\n", {"1 -"}, {"0 fill1"},
         L"1 difference: 0 changed, 1 removed, 0 added lines." + kMoveHint},
        {"lines inserted before the first line fill under the first line", "a\n", "x\ny\na\n", {"0 fill2"},
         {"0 +", "1 +"}, L"1 difference: 0 changed, 0 removed, 2 added lines." + kMoveHint},
        {"identical", "same\ntext\n", "same\ntext\n", {}, {}, L"The documents are identical."},
    };
    for (const Case& c : cases) {
        left->SetTextNoUndo(c.left);
        right->SetTextNoUndo(c.right);
        // Not registered with a window: the two documents are enough to find the differences, mark
        // them and give the summary.
        Comparison comparison;
        comparison.left = left;
        comparison.right = right;
        EXPECT_EQ(RunComparison(comparison), c.summary) << c.name;
        // The box leaves out what both lines share at the start and the end, but never splits a
        // character. "a\xC3\xA9" and "a\xC3\xA8" differ only in byte 2, yet the box is [1,3). With
        // nothing shared at either end there is no box, just the line's mark.
        EXPECT_EQ(Decorations(left), c.leftMarks) << c.name;
        EXPECT_EQ(Decorations(right), c.rightMarks) << c.name;
    }
}

// The document in pane 0 is the left side whichever pane is active, so the sides do not swap when
// the command is run from the right.
TEST_F(CompareTest, SplitWindowComparesItsTwoPanesFromEitherPaneWithoutAMenu) {
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow("one\ntwo\n", "one\n2\n", &a, &b);
    for (int pane : {0, 1}) {
        frame->ActivateTab(pane, 0, true);
        frame->RunCommand(cmd::CompareWithOpenFile);
        Comparison* comparison = ComparedDocs(frame);
        ASSERT_NE(comparison, nullptr) << "pane " << pane;
        EXPECT_EQ(comparison->left, a) << "pane " << pane;
        EXPECT_EQ(comparison->right, b) << "pane " << pane;
        EXPECT_EQ(frame->activePane, pane) << "the active document keeps the focus";
        EXPECT_EQ(frame->noticeText, L"1 difference: 1 changed, 0 removed, 0 added lines." + kMoveHint);
        // Without this the second round would find the documents already compared, and its notice
        // would begin with "Comparison refreshed."
        CloseComparison(frame, 0);
    }
    // Two different documents side by side already are the pair, so there is nothing to ask.
    EXPECT_TRUE(answers.menus.empty());
}

TEST_F(CompareTest, ViewsAreSetUpForComparingAndGiveTheirSettingsBackOnClosing) {
    // Wrapping must be on beforehand, or the test could not tell that comparing turns it off and
    // closing turns it on again.
    TheSettings.Layouts[UiMode::Expert].WordWrap = true;
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow("one\n", "two\n", &a, &b);
    frame->ApplyModeLayout();
    EditorView& view = frame->panes[0].view;
    ASSERT_EQ(view.Call(SCI_GETWRAPMODE), SC_WRAP_WORD);
    // Read before comparing, since the comparison widens or narrows this margin to a size of its
    // own.
    const sptr_t symbolMargin = view.Call(SCI_GETMARGINWIDTHN, 1);
    frame->RunCommand(cmd::CompareWithOpenFile);
    for (Frame::Pane& pane : frame->panes) {
        // A wrapped line would take several display lines on one side only, and the two panes
        // would no longer stand level.
        EXPECT_EQ(pane.view.Call(SCI_GETWRAPMODE), SC_WRAP_NONE);
        EXPECT_EQ(pane.view.Call(SCI_ANNOTATIONGETVISIBLE), ANNOTATION_STANDARD);
        // The margin is 16 pixels at 96 dpi and grows with the view's resolution: 24 at 144 dpi.
        EXPECT_EQ(pane.view.Call(SCI_GETMARGINWIDTHN, 1), MulDiv(16, pane.view.dpi, 96));
        EXPECT_NE(pane.view.Call(SCI_STYLEGETBACK, 254), pane.view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT))
            << "filler lines are tinted";
    }
    frame->RunCommand(cmd::CompareClear);
    EXPECT_EQ(frame->noticeText, L"Comparison closed.");
    EXPECT_TRUE(frame->split) << "a comparison of open files leaves the panes as they are";
    for (Frame::Pane& pane : frame->panes) {
        EXPECT_EQ(pane.view.Call(SCI_GETWRAPMODE), SC_WRAP_WORD);
        EXPECT_EQ(pane.view.Call(SCI_ANNOTATIONGETVISIBLE), ANNOTATION_HIDDEN);
        EXPECT_EQ(pane.view.Call(SCI_GETMARGINWIDTHN, 1), symbolMargin);
    }
    EXPECT_TRUE(Decorations(a).empty());
    EXPECT_TRUE(Decorations(b).empty());
}

// Whatever gives the views the mode's settings again (another mode, a view switch, the preferences)
// leaves a comparison's views set up for comparing.
TEST_F(CompareTest, ViewsStaySetUpForComparingWhenTheModesSettingsComeBack) {
    // Both modes wrap, so unwrapped views after the switch to Advanced can only come from the
    // comparison.
    for (UiMode mode : {UiMode::Advanced, UiMode::Expert}) TheSettings.Layouts[mode].WordWrap = true;
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*apply)(Frame* frame);
    } cases[] = {
        {"another mode", [](Frame* frame) { frame->SetMode(UiMode::Advanced); }},
        {"a view switch", [](Frame* frame) { frame->RunCommand(cmd::ViewLineNumbers); }},
        {"the preferences", [](Frame*) { TheApp.ApplySettings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document *a = nullptr, *b = nullptr;
        // Each case gets a window of its own, because the first one leaves its window in another
        // mode.
        Frame* frame = SplitWindow("one\nsame\n", "two\n", &a, &b);
        frame->RunCommand(cmd::CompareWithOpenFile);
        ASSERT_NE(ComparedDocs(frame), nullptr);
        c.apply(frame);
        // The action must not end the comparison either; otherwise the checks below would be about
        // ordinary views.
        ASSERT_NE(ComparedDocs(frame), nullptr);
        for (Frame::Pane& pane : frame->panes) {
            EXPECT_EQ(pane.view.Call(SCI_GETWRAPMODE), SC_WRAP_NONE);
            EXPECT_EQ(pane.view.Call(SCI_ANNOTATIONGETVISIBLE), ANNOTATION_STANDARD);
            EXPECT_EQ(pane.view.Call(SCI_GETMARGINWIDTHN, 1), MulDiv(16, pane.view.dpi, 96));
            EXPECT_NE(pane.view.Call(SCI_STYLEGETBACK, 254), pane.view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT));
        }
        CloseComparison(frame, 0);
        DestroyWindow(frame->hwnd);
        Pump();
    }
}

TEST_F(CompareTest, PartnerMenuListsTheOtherDocumentsAndBrowse) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    CreateDirectoryW((dir / L"f&g").c_str(), nullptr);
    // A single & in a menu text marks the next letter as the access key and is not shown, so names
    // that contain one must arrive doubled.
    Document* amp = WriteAndShow(frame, dir / L"f&g\\x&y.txt", "x\n");
    Document* untitled = TheApp.NewUntitled();
    frame->ShowDoc(untitled, true, 0, false);
    // Shown last and so the active document, which is the one left out of the list.
    Document* active = WriteAndShow(frame, dir / L"c.txt", "c\n");

    // Dismissed: nothing happens.
    frame->RunCommand(cmd::CompareWithOpenFile);
    ASSERT_EQ(answers.menus.size(), 1u);
    // The whole path is doubled, as the temporary folder's own name might hold an & too.
    std::wstring folder = ReplaceAll(dir / L"f&g", L"&", L"&&");
    // Ids count from 1 in the order of the list, and a tab parts the name from the folder. The &
    // in the Browse item stays single because there it is meant as the access key.
    EXPECT_EQ(answers.menus[0],
              (std::vector<std::wstring>{L"1:x&&y.txt\t" + folder, L"2:" + untitled->DisplayName(), L"-",
                                        L"1000:&Browse for a File..."}))
        << "a document without a path shows no folder";
    EXPECT_EQ(ComparedDocs(frame), nullptr);

    answers.menuAnswer = 1;
    frame->RunCommand(cmd::CompareWithOpenFile);
    Comparison* comparison = ComparedDocs(frame);
    ASSERT_NE(comparison, nullptr);
    // The document that was active becomes the left side and the chosen partner the right, and the
    // window is split to show them.
    EXPECT_EQ(comparison->left, active);
    EXPECT_EQ(comparison->right, amp);
    EXPECT_EQ(frame->panes[0].view.doc, active);
    EXPECT_EQ(frame->panes[1].view.doc, amp);
    CloseComparison(frame, 0);

    // Both panes showing the same document ask too.
    frame->ActivateDoc(active);
    // Leaves one document in both panes. That is no pair to compare, so the menu has to come up
    // although the window is split.
    frame->MoveToOtherView(true);
    ASSERT_TRUE(frame->split);
    ASSERT_EQ(frame->panes[0].view.doc, frame->panes[1].view.doc);
    answers.menuAnswer = 0;
    frame->RunCommand(cmd::CompareWithOpenFile);
    // One menu dismissed, one answered with 1, and this one.
    EXPECT_EQ(answers.menus.size(), 3u);
}

TEST_F(CompareTest, PartnerMenuListsAtMostSixtyDocuments) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    // The last of these is active, which leaves more than 60 others to offer.
    for (int i = 0; i < 70; ++i) frame->ShowDoc(TheApp.NewUntitled(), true, 0, false);
    frame->RunCommand(cmd::CompareWithOpenFile);
    ASSERT_EQ(answers.menus.size(), 1u);
    const std::vector<std::wstring>& items = answers.menus[0];
    // 60 documents, the separator and the Browse item. The limit also keeps document ids well
    // below Browse's 1000.
    ASSERT_EQ(items.size(), 62u);
    EXPECT_EQ(items[0], L"1:Untitled 1");
    EXPECT_EQ(items[59], L"60:Untitled 60");
    EXPECT_EQ(items[60], L"-");
}

TEST_F(CompareTest, BrowseOpensTheChosenFileOrReportsWhyNot) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    Document* active = WriteAndShow(frame, dir / L"a.txt", "a\n");
    WriteWholeFile(dir / L"other.txt", "b\n");
    answers.menuAnswer = 1000;
    // The file is on disk but not open, so the command has to open it before it can compare.
    answers.openAnswer = {dir / L"other.txt"};
    frame->RunCommand(cmd::CompareWithOpenFile);
    EXPECT_EQ(answers.openStarts, std::vector<std::wstring>{dir.Path()}) << "starts in the document's folder";
    Comparison* comparison = ComparedDocs(frame);
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->left, active);
    ASSERT_NE(comparison->right, nullptr);
    EXPECT_TRUE(EqualsNoCase(comparison->right->path, dir / L"other.txt"));
    // A browsed file is an ordinary open document, not a temporary copy that goes away with the
    // comparison.
    EXPECT_EQ(comparison->temp, nullptr);

    CloseComparison(frame, 0);
    // With two documents still side by side the command would compare those without showing the
    // menu, and Browse would not be reached.
    frame->SetSplit(false);
    frame->ActivateDoc(active);
    answers.openAnswer = {dir / L"missing\\gone.txt"};
    frame->RunCommand(cmd::CompareWithOpenFile);
    ASSERT_EQ(answers.errors.size(), 1u);
    // The part before the bar is the dialog's instruction; the reason for the failure follows in
    // the content.
    EXPECT_EQ(answers.errors[0].substr(0, answers.errors[0].find(L'|')), L"Could not open gone.txt");
    EXPECT_NE(answers.errors[0].find(L"does not exist"), std::wstring::npos) << ToUtf8(answers.errors[0]);
    EXPECT_EQ(ComparedDocs(frame), nullptr);
}

TEST_F(CompareTest, CompareWithOpenFileOnAComparedDocumentRefreshesIt) {
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow("one\ntwo\n", "one\ntwo\n", &a, &b);
    frame->RunCommand(cmd::CompareWithOpenFile);
    EXPECT_EQ(frame->noticeText, L"The documents are identical.");
    // Editing alone does not renew the notice or the marks here; running the command again does.
    frame->panes[1].view.InsertText(0, "zero\n");
    frame->RunCommand(cmd::CompareWithOpenFile);
    EXPECT_EQ(frame->noticeText,
              L"Comparison refreshed. 1 difference: 0 changed, 0 removed, 1 added line." + kMoveHint);
    EXPECT_EQ(Decorations(b), std::vector<std::string>{"0 +"});
    EXPECT_TRUE(answers.menus.empty());
}

TEST_F(CompareTest, NextAndPreviousDifferenceWrapAroundAndFollowEdits) {
    const std::string right = NumberedLines("l", 0, 3) + "x3\n" + NumberedLines("l", 4, 8) + "x8\n" +
                              NumberedLines("l", 9, 15) + "x15\n" + NumberedLines("l", 16, 20);
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow(NumberedLines("l", 0, 20), right, &a, &b);
    frame->ActivateTab(0, 0, true);
    frame->RunCommand(cmd::CompareWithOpenFile);
    EditorView& leftView = frame->panes[0].view;
    EditorView& rightView = frame->panes[1].view;
    leftView.Call(SCI_GOTOPOS, 0);
    ASSERT_EQ(frame->activePane, 0);

    struct Step {
        int id;
        int64_t line;
        const wchar_t* notice;
    } steps[] = {
        {cmd::CompareNext, 3, L"Difference 1 of 3"},
        {cmd::CompareNext, 8, L"Difference 2 of 3"},
        {cmd::CompareNext, 15, L"Difference 3 of 3"},
        {cmd::CompareNext, 3, L"Difference 1 of 3  (wrapped around)"},
        {cmd::ComparePrevious, 15, L"Difference 3 of 3  (wrapped around)"},
        {cmd::ComparePrevious, 8, L"Difference 2 of 3"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(frame->IsEnabled(step.id));
        frame->RunCommand(step.id);
        EXPECT_EQ(frame->noticeText, step.notice);
        EXPECT_EQ(CaretLine(leftView), step.line) << ToUtf8(step.notice);
        EXPECT_EQ(CaretLine(rightView), step.line) << "the other side's caret follows";
    }

    // An edit before F7: the differences are found again first.
    leftView.InsertText(0, "new first line\n");
    leftView.Call(SCI_GOTOPOS, 0);
    frame->RunCommand(cmd::CompareNext);
    EXPECT_EQ(ComparedDocs(frame)->hunks.size(), 4u);
    EXPECT_EQ(frame->noticeText, L"Difference 2 of 4") << "the caret line 0 is the new first hunk's line";
    EXPECT_EQ(CaretLine(leftView), 4);
    // A line that only the left side has counts as removed, even though it was just typed there.
    EXPECT_EQ(Decorations(a).front(), "0 -");
}

TEST_F(CompareTest, EqualDocumentsHaveNoDifferencesToGoTo) {
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow("same\n", "same\n", &a, &b);
    frame->RunCommand(cmd::CompareWithOpenFile);
    EXPECT_EQ(frame->noticeText, L"The documents are identical.");
    // The comparison still exists without differences, so the command answers with a notice and
    // does not move.
    frame->RunCommand(cmd::CompareNext);
    EXPECT_EQ(frame->noticeText, L"No differences.");
    EXPECT_TRUE(Decorations(a).empty());
}

TEST_F(CompareTest, ScrollingOnePaneScrollsTheOtherButNotItsEcho) {
    // Three lines inserted on the right at line 10: the left's display lines include three fillers.
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow(NumberedLines("l", 0, 300),
                               NumberedLines("l", 0, 10) + "n\nn\nn\n" + NumberedLines("l", 10, 300), &a, &b);
    frame->RunCommand(cmd::CompareWithOpenFile);
    EditorView& left = frame->panes[0].view;
    EditorView& right = frame->panes[1].view;

    left.Call(SCI_SETFIRSTVISIBLELINE, 50);
    // Called directly, as the window would on a scroll report, so the test decides which pane
    // reports and when.
    CompareViewScrolled(frame, 0);
    EXPECT_EQ(right.Call(SCI_GETFIRSTVISIBLELINE), 50);
    EXPECT_EQ(right.Call(SCI_DOCLINEFROMVISIBLE, 50), left.Call(SCI_DOCLINEFROMVISIBLE, 50) + 3)
        << "equal display lines show corresponding text";

    // The mirrored pane's own report within 150 ms is its echo.
    right.Call(SCI_SETFIRSTVISIBLELINE, 70);
    // One millisecond short of the limit, so the report still counts as the echo of the left
    // pane's scroll and the left stays at 50.
    g_now += 149;
    CompareViewScrolled(frame, 1);
    EXPECT_EQ(left.Call(SCI_GETFIRSTVISIBLELINE), 50);
    // Now 150 ms have passed, and the same report is taken as the user's own scrolling.
    g_now += 1;
    CompareViewScrolled(frame, 1);
    EXPECT_EQ(left.Call(SCI_GETFIRSTVISIBLELINE), 70);

    // Without the two sides on screen nothing is mirrored.
    frame->ShowDoc(TheApp.NewUntitled(), true, 1, false);
    // Well past the echo limit, so that cannot be the reason why nothing is mirrored.
    g_now += 1000;
    left.Call(SCI_SETFIRSTVISIBLELINE, 10);
    CompareViewScrolled(frame, 0);
    EXPECT_EQ(right.Call(SCI_GETFIRSTVISIBLELINE), 0);
}

// The window reports its active pane's scrolling to the comparison; the other pane's goes unheard.
TEST_F(CompareTest, TheWindowMirrorsItsActivePanesScrolling) {
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow(NumberedLines("l", 0, 300), NumberedLines("r", 0, 300), &a, &b);
    frame->RunCommand(cmd::CompareWithOpenFile);
    const int active = frame->activePane;
    EditorView& mine = frame->panes[active].view;
    EditorView& other = frame->panes[1 - active].view;
    // Built by hand as Scintilla would send it after a vertical scroll, to go through the window's
    // own handler rather than straight to CompareViewScrolled.
    SCNotification n{};
    n.nmhdr.code = SCN_UPDATEUI;
    n.updated = SC_UPDATE_V_SCROLL;

    mine.Call(SCI_SETFIRSTVISIBLELINE, 40);
    frame->OnEditorNotify(active, &n);
    EXPECT_EQ(other.Call(SCI_GETFIRSTVISIBLELINE), 40);

    // Past the echo limit, so the report is ignored because its pane is not active and not because
    // it came too soon.
    g_now += 1000;
    other.Call(SCI_SETFIRSTVISIBLELINE, 90);
    frame->OnEditorNotify(1 - active, &n);
    EXPECT_EQ(mine.Call(SCI_GETFIRSTVISIBLELINE), 40);
}

TEST_F(CompareTest, ClosingOneSideDropsTheComparisonAndClearsTheOther) {
    // Switched on so that the check before comparing is true and the later ones show a real
    // change.
    TheSettings.LspEnabled = true;
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow("one\n", "two\n", &a, &b);
    EXPECT_TRUE(ext::LspActive(frame));
    frame->RunCommand(cmd::CompareWithOpenFile);
    ASSERT_FALSE(Decorations(a).empty());
    EXPECT_FALSE(ext::LspActive(frame)) << "language-server marks are held back while comparing";
    for (int id : {cmd::CompareNext, cmd::ComparePrevious, cmd::CompareClear}) EXPECT_TRUE(frame->IsEnabled(id));

    // A comparison points to both documents, so it cannot outlive either. The remaining document
    // must also lose its marks, as no later command could clear them.
    ASSERT_TRUE(frame->CloseDoc(b, false));
    EXPECT_EQ(ComparedDocs(frame), nullptr);
    EXPECT_TRUE(Comparisons().empty());
    EXPECT_TRUE(Decorations(a).empty());
    for (int id : {cmd::CompareNext, cmd::ComparePrevious, cmd::CompareClear}) EXPECT_FALSE(frame->IsEnabled(id));
    EXPECT_TRUE(ext::LspActive(frame));
}

TEST_F(CompareTest, ClosingTheWindowClearsTheMarksOfDocumentsShownElsewhere) {
    Document *a = nullptr, *b = nullptr;
    Frame* frame = SplitWindow("one\n", "two\n", &a, &b);
    Frame* other = NewFrameWithUntitled(UiMode::Expert);
    // The second window keeps this document open after the first is destroyed, so its marks can
    // still be read at the end.
    other->ShowDoc(a, true, 0, false);
    frame->RunCommand(cmd::CompareWithOpenFile);
    ASSERT_FALSE(Decorations(a).empty());
    DestroyWindow(frame->hwnd);
    Pump();
    EXPECT_TRUE(Comparisons().empty());
    EXPECT_TRUE(Decorations(a).empty());
}

TEST_F(CompareTest, ComparisonWithHeadOverAnUnsplitWindowPutsItBack) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    Document* doc = WriteAndShow(frame, dir / L"a.txt", NumberedLines("l", 0, 100));
    EditorView& view = frame->panes[0].view;
    // A caret and a scroll position away from the top, so that finding them again at the end shows
    // they were restored and are not the defaults.
    view.Call(SCI_GOTOLINE, 60);
    view.Call(SCI_SETFIRSTVISIBLELINE, 40);
    ASSERT_FALSE(frame->split);

    CompareWithHead(frame, doc, NumberedLines("l", 0, 50) + NumberedLines("l", 51, 100));
    Comparison* comparison = ComparedDocs(frame);
    ASSERT_NE(comparison, nullptr);
    // Holds how the window was before, which closing needs to undo the split.
    ASSERT_NE(comparison->before, nullptr);
    Document* head = comparison->left;
    // Marks the copy as belonging to the comparison, to be closed along with it.
    EXPECT_EQ(comparison->temp, head);
    EXPECT_EQ(comparison->right, doc);
    EXPECT_EQ(head->title, L"a.txt (HEAD)");
    EXPECT_TRUE(head->readOnly);
    EXPECT_TRUE(head->isVirtual);
    EXPECT_TRUE(head->path.empty());
    EXPECT_TRUE(frame->split);
    EXPECT_EQ(frame->panes[0].view.doc, head);
    EXPECT_EQ(frame->panes[1].view.doc, doc);
    // The document has moved to the right pane, and the focus went with it.
    EXPECT_EQ(frame->activePane, 1);
    EXPECT_EQ(Decorations(head), std::vector<std::string>{"49 fill1"});

    frame->RunCommand(cmd::CompareClear);
    EXPECT_FALSE(frame->split);
    EXPECT_EQ(frame->panes[0].view.doc, doc);
    EXPECT_EQ(frame->panes[0].tabs.size(), 1u);
    EXPECT_EQ(CaretLine(view), 60) << "the view's state comes back";
    EXPECT_EQ(view.Call(SCI_GETFIRSTVISIBLELINE), 40);
    // The pointer is only compared, not followed, because the document behind it should be gone by
    // now.
    for (const auto& open : OpenDocuments()) EXPECT_NE(open.get(), head) << "the HEAD copy is gone";
    EXPECT_TRUE(Decorations(doc).empty());
}

TEST_F(CompareTest, SavedVersionOfAnUntitledDocumentIsRefused) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    // The document has no file to read a saved version from, so the command only gives a notice.
    frame->RunCommand(cmd::CompareWithSaved);
    EXPECT_EQ(frame->noticeText,
              L"The document has not been saved yet, so there is no saved version to compare with.");
    EXPECT_EQ(ComparedDocs(frame), nullptr);
}

TEST_F(CompareTest, SavedVersionOpensInTheDocumentsEncodingAsAReadOnlyCopy) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    // Bytes that look like ASCII, opened as UTF-16: the copy must read them as UTF-16 too.
    WriteWholeFile(dir / L"wide.txt", "abcd");
    OpenRequest request;
    request.path = dir / L"wide.txt";
    request.encodingGiven = true;
    // Windows code page 1200 is little-endian UTF-16. The test names it because nothing in the
    // four bytes would suggest it.
    request.encoding = Encoding{1200, false};
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    ASSERT_NE(doc, nullptr) << ToUtf8(error);
    frame->ShowDoc(doc, true, 0, false);
    // Makes the document differ from its file by one line, which the summary must then count as
    // added.
    frame->panes[0].view.InsertText(0, "x\n");

    frame->RunCommand(cmd::CompareWithSaved);
    Comparison* comparison = ComparedDocs(frame);
    ASSERT_NE(comparison, nullptr);
    Document* saved = comparison->left;
    EXPECT_EQ(comparison->temp, saved);
    EXPECT_EQ(comparison->right, doc);
    EXPECT_EQ(saved->title, L"wide.txt (saved)");
    EXPECT_EQ(saved->encoding, doc->encoding);
    EXPECT_TRUE(saved->readOnly);
    EXPECT_TRUE(saved->path.empty());
    // The bytes 61 62 63 64 read in pairs, low byte first, give these two characters. Read as
    // ASCII they would be "abcd", and the whole text would count as changed.
    EXPECT_EQ(saved->Utf8Text(), "\xE6\x89\xA1\xE6\x91\xA3") << "U+6261 U+6463";
    EXPECT_EQ(frame->noticeText, L"1 difference: 0 changed, 0 removed, 1 added line." + kMoveHint);
    EXPECT_EQ(frame->activePane, 1);

    frame->RunCommand(cmd::CompareClear);
    for (const auto& open : OpenDocuments()) EXPECT_NE(open.get(), saved) << "the saved copy closes with it";
    // Here the split remains after closing and the document keeps its place on the right, while
    // the comparison with HEAD puts an unsplit window back.
    EXPECT_TRUE(frame->split);
    EXPECT_EQ(frame->panes[1].view.doc, doc);
}

TEST_F(CompareTest, SavedVersionOfADocumentEditedWholeIsReadWholeToo) {
    // A file above the large-file limit loaded whole (File > Edit Whole File): its saved copy must be read
    // whole as well, not as a paged window of the file.
    TheSettings.LargeModeMB = 1;
    const std::string text = NumberedLines("a long line of the big file, number ", 0, 30000);
    // Guards the premise: at no more than 1 MB the file would be loaded whole anyway, and the test
    // would prove nothing. Each line has at least 38 bytes, so 30000 of them are enough.
    ASSERT_GT(text.size(), 1048576u);
    WriteWholeFile(dir / L"big.txt", text);
    OpenRequest request;
    request.path = dir / L"big.txt";
    // Loads the file whole in spite of its size; the copy has to follow this choice of the
    // document, not the limit in the settings.
    request.noLargeFile = true;
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    ASSERT_NE(doc, nullptr) << ToUtf8(error);
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    frame->ShowDoc(doc, true, 0, false);

    frame->RunCommand(cmd::CompareWithSaved);
    EXPECT_TRUE(answers.errors.empty()) << ToUtf8(answers.errors.empty() ? L"" : answers.errors[0]);
    Comparison* comparison = ComparedDocs(frame);
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->left->largeFile, nullptr);
    // Holds only if the copy has the complete text, since a part of the file would leave lines
    // missing on the left.
    EXPECT_EQ(frame->noticeText, L"The documents are identical.");
}

}  // namespace
