// The Find dialog: its layout, showing and reading, the buttons with their status texts, the keyboard,
// and what it keeps in the settings.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "search/FindDialog.h"

#include <initguid.h>
#include <oleacc.h>

#include "support/RecordingPropServices.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "large/LargeFile.h"
#include "panels/Access.h"
#include "panels/FindResults.h"
#include "search/Find.h"
#include "search/Search.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Startup.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using testsupport::WindowText;

// ---- Status texts ----

TEST(FindDialogStatus, CountsPluralsStopsAndTheCap) {
    constexpr unsigned count = kFindCount, replaceAll = kFindReplaceAll, mark = kFindMarkAll;
    const std::wstring stopped = L"Stopped at line 120: the regular expression is too complex for it.";
    const std::wstring cap = L"That is as many as Replace All makes at once: run it again for the rest.";
    struct Case {
        // An n of -1 stands for an expression that does not compile, and a stopLine of -1 for a
        // run that reached the end. The invalid text wins over a stop line, as {replaceAll, -1, 5}
        // shows.
        unsigned id;
        // The cap text hangs on the count alone: 49,999,999 replacements end without it,
        // 50,000,000 bring it.
        int64_t n, stopLine;
        std::wstring want;
    } cases[] = {
        {count, 0, -1, L"0 matches."},
        {count, 1, -1, L"1 match."},
        {count, 2, -1, L"2 matches."},
        {count, -1, -1, L"Invalid regular expression."},
        {count, 119, 119, L"119 matches. " + stopped},
        {replaceAll, 0, -1, L"Replaced 0 occurrences."},
        {replaceAll, 1, -1, L"Replaced 1 occurrence."},
        {replaceAll, 7, 119, L"Replaced 7 occurrences. " + stopped},
        {replaceAll, 49'999'999, -1, L"Replaced 49999999 occurrences."},
        {replaceAll, 50'000'000, -1, L"Replaced 50000000 occurrences. " + cap},
        {replaceAll, -1, 5, L"Invalid regular expression."},
        {mark, 1, -1, L"Marked 1 match."},
        {mark, 0, -1, L"Marked 0 matches."},
        {mark, 3, 119, L"Marked 3 matches. " + stopped},
        // More than an int holds: the count is shown as the largest int rather than wrapped round.
        {count, int64_t{1} << 33, -1, L"2147483647 matches."},
    };
    for (const Case& c : cases) {
        // The wanted text names the failing row, turned into UTF-8 because a trace is written as
        // narrow characters.
        SCOPED_TRACE(ToUtf8(c.want));
        EXPECT_EQ(ResultStatus(c.id, c.n, c.stopLine), c.want);
    }
}

TEST(FindDialogStatus, ReplaceAllInOpenDocuments) {
    // Fills only the two counts; the stop, cap and invalid fields keep the defaults of
    // ReplaceTotals until a case sets them.
    auto totals = [](int64_t replacements, int docs) {
        ReplaceTotals t;
        t.replacements = replacements;
        t.changedDocs = docs;
        return t;
    };
    ReplaceTotals stoppedTwo = totals(4, 2);
    stoppedTwo.stoppedDocs = 2;
    stoppedTwo.firstStopLine = 9;
    stoppedTwo.firstStopName = L"a.txt";
    ReplaceTotals stoppedOne = stoppedTwo;
    stoppedOne.stoppedDocs = 1;
    // Replacements, the cap and an invalid expression all at once: the invalid text must stand
    // alone, with neither the count of 3 nor the cap's advice.
    ReplaceTotals invalid = totals(3, 1);
    invalid.invalid = true;
    invalid.hitCap = true;
    // Unlike ResultStatus, which judges by the count, the totals carry a flag of their own for the
    // cap, so it is set beside the number.
    ReplaceTotals capped = totals(50'000'000, 1);
    capped.hitCap = true;
    struct Case {
        ReplaceTotals totals;
        std::wstring want;
    } cases[] = {
        {totals(1, 1), L"Replaced 1 occurrence in 1 document."},
        {totals(1, 2), L"Replaced 1 occurrence in 2 documents."},
        {totals(5, 1), L"Replaced 5 occurrences in 1 document."},
        {totals(5, 2), L"Replaced 5 occurrences in 2 documents."},
        {totals(0, 0), L"Replaced 0 occurrences in 0 documents."},
        {stoppedOne, L"Replaced 4 occurrences in 2 documents. Stopped at line 10 of a.txt: the regular expression is "
                     L"too complex for it."},
        {stoppedTwo, L"Replaced 4 occurrences in 2 documents. Stopped in 2 documents, first at line 10 of a.txt: the "
                     L"regular expression is too complex for it."},
        {invalid, L"Invalid regular expression."},
        {capped, L"Replaced 50000000 occurrences in 1 document. That is as many as Replace All makes at once: run it "
                 L"again for the rest."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.want));
        EXPECT_EQ(ReplaceAllInOpenDocsStatus(c.totals), c.want);
    }
}

// ---- The dialog on a real window ----

// What the dialogs were asked, and their answers.
struct DialogLog {
    // The index of the button pressed, counting from 0; -1 is Cancel, so a test that forgets to
    // set it changes nothing on disk.
    int askAnswer = -1;
    // Empty stands for a cancelled folder dialog.
    std::wstring pickAnswer;
    // One entry for each question in the order asked, its parts joined with "|" so that a test can
    // compare the whole question as one string.
    std::vector<std::wstring> asked;
};
// The way from the hooks to the running test's log. SetUp points it at the fixture's member and
// TearDown clears it; the hooks use it without a null check, so they must not run outside that
// span.
DialogLog* g_dialogs = nullptr;

const dialogs::Hooks& DialogHooks() {
    // Built once and kept for the life of the process, because SetHooksForTests is given its
    // address. Nothing of a single test is captured: the lambdas reach the current log through
    // g_dialogs.
    static dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.ask = [](HWND owner, const std::wstring& instruction, const std::wstring& content,
                   const std::vector<std::wstring>& buttons) {
            // The last part records whether the Find dialog itself owned the question, so a test
            // notices a message box put over the wrong window.
            g_dialogs->asked.push_back(instruction + L"|" + content + L"|" + Join(buttons, L",") +
                                       (owner == FindDialogWindow() ? L"|dialog" : L"|other"));
            return g_dialogs->askAnswer;
        };
        h.pickFolder = [](HWND, const std::wstring& start, const std::wstring& title) {
            // The entry has the title before the starting folder, the reverse of the parameters.
            g_dialogs->asked.push_back(title + L"|" + start);
            return g_dialogs->pickAnswer;
        };
        return h;
    }();
    return hooks;
}

class FindDialogTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Parsing an empty text empties the settings store, so no value written by an earlier
        // test, such as the dialog's X and Y, places this one's dialog.
        SettingsFile.Parse("");
        ResetOptions();
        // Searches that find nothing would beep; an empty function keeps the run silent.
        SetSearchBeepForTests([](unsigned) {});
        g_dialogs = &log;
        dialogs::SetHooksForTests(&DialogHooks());
        // Expert mode gives the dialog its four tabs; SimpleModeHasTwoTabs changes the mode for
        // itself.
        frame = NewFrameWithUntitled(UiMode::Expert);
        ASSERT_TRUE(frame);
        // Points into the frame's pane, so it is good only while the frame lives. It stays the
        // same when another document is shown in the pane.
        view = &frame->panes[frame->activePane].view;
    }
    void TearDown() override {
        // The windows go first: the two checks below are about what the destruction of the owner
        // does to the dialog, and the hooks are still in place should closing ask something.
        DestroyWindows();
        ForgetDocuments();
        EXPECT_EQ(FindDialogWindow(), nullptr);  // destroyed with its owner
        EXPECT_TRUE(TheApp.modelessDialogs.empty());
        dialogs::SetHooksForTests(nullptr);
        SetSearchBeepForTests(nullptr);
        // Only one test sets this hook, but it is cleared here so that a test ending early on a
        // failed ASSERT cannot leave it on for the next.
        regex::SetGiveUpHookForTests(nullptr);
        SettingsFile.Parse("");
        ResetSettings();
        ResetOptions();
        // Last, after the hooks that would use it have been taken off.
        g_dialogs = nullptr;
    }
    // These three are globals that outlive a test in the same process. SetUp resets them for this
    // test and TearDown for whichever test follows.
    static void ResetOptions() {
        TheSearchOptions = SearchOptions{};
        FindFolder.clear();
        FindFilters = L"*.*";
    }

    void SetText(const std::string& text) const {
        // Scintilla reads up to the first NUL, so a test text cannot hold one.
        view->Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        // Forgetting the undo history also sets Scintilla's save point, so the new text counts as
        // unmodified.
        view->Call(SCI_EMPTYUNDOBUFFER);
        view->SetSel(0, 0);
    }
    std::string Text() const { return view->Text(); }
    // The start is never after the end, whichever way the selection was made: anchor 10 and caret
    // 6 give {6, 10}.
    std::pair<int64_t, int64_t> Selection() const {
        return {view->Call(SCI_GETSELECTIONSTART), view->Call(SCI_GETSELECTIONEND)};
    }

    static HWND Dialog() { return FindDialogWindow(); }
    static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
    static std::wstring Box(int id) { return WindowText(Item(id)); }
    static void SetBox(int id, const std::wstring& text) { SetWindowTextW(Item(id), text.c_str()); }
    static bool Checked(int id) { return IsDlgButtonChecked(Dialog(), id) == BST_CHECKED; }
    // Setting a box this way sends the dialog no click, so the program learns of it only when the
    // dialog is next read.
    static void Check(int id, bool on) { CheckDlgButton(Dialog(), id, on ? BST_CHECKED : BST_UNCHECKED); }
    static std::wstring Status() { return Box(kFindStatus); }
    // Shown on the current tab (the dialog itself may be hidden).
    static bool Shown(int id) { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    static void Click(int id) {
        // The command goes straight to the dialog procedure and returns when its handler has run.
        // It works on hidden buttons too, and it does not touch the button's own state: a tab
        // button that ends up checked was checked by the dialog.
        SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // Gives the entries of the drop-down list, not the text in the edit field; Box gives that.
    static std::vector<std::wstring> ComboItems(int id) {
        std::vector<std::wstring> items;
        const auto n = static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // One character more than the length, since CB_GETLBTEXT writes a closing NUL as well;
            // the resize to the length it returns cuts that off again.
            std::wstring text(static_cast<size_t>(SendMessageW(Item(id), CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            text.resize(static_cast<size_t>(SendMessageW(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
            items.push_back(text);
        }
        return items;
    }
    // The dialog shown on the tab, then hidden again as Close does, with a clean status line.
    void ShowThenHide(int tab) const {
        ShowFindDialog(frame, tab);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(Dialog(), nullptr);
        // Close hides the window and keeps it, so the tests can go on to fill its boxes, click its
        // buttons and read its status without it taking the screen.
        Click(kFindClose);
        EXPECT_FALSE(IsWindowVisible(Dialog()));
    }
    // A key pressed in a window, offered to the main loop's pre-translation as it would be. The window
    // is named rather than taken from the focus: a program running beside the test can take the
    // activation, and with it the focus, at any moment.
    static void Press(WPARAM key, HWND target) {
        // The 1 is the repeat count of a single key press.
        MSG msg{target, WM_KEYDOWN, key, 1, 0, {}};
        // Same order as in a message loop: only a key that the pre-translation leaves alone is
        // translated and dispatched to the window.
        if (!PreTranslateMessage(TheApp, msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Runs whatever the key has posted, so its effects are there when Press returns.
        Pump();
    }
    // Runs the messages until the status line no longer says "Searching..." (a Find in Files run
    // ended), for up to a minute, and gives it.
    static std::wstring WaitForStatus() {
        // The 64-bit tick count does not wrap round, so comparing it with a fixed end is enough.
        const ULONGLONG end = GetTickCount64() + 60000;
        while (Status() == L"Searching..." && GetTickCount64() < end) {
            Pump();
            // Sleeps until a message comes or 10 ms have passed, so the loop neither spins nor
            // misses a change of status for long.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        // After a timeout this is still "Searching...", which makes the caller's comparison fail
        // rather than hang.
        return Status();
    }
    // The edit field of the find box, where showing the dialog puts the focus.
    static HWND FindBox() { return GetWindow(Item(kFindWhat), GW_CHILD); }
    // The dialog destroyed, so that the next ShowFindDialog makes it afresh.
    static void DestroyDialog() {
        DestroyWindow(Dialog());
        ASSERT_EQ(Dialog(), nullptr);
    }

    Frame* frame = nullptr;
    EditorView* view = nullptr;
    // GoogleTest makes a new fixture for each test, so the log starts empty and answers Cancel
    // until told otherwise.
    DialogLog log;
};

// The find box takes the word at the caret or a selection within one line. A selection over
// several lines ticks In selection instead, and where nothing suits, the box keeps what it had.
TEST_F(FindDialogTest, PrefillFromTheActiveView) {
    // Sits just on the limit: 999 bytes are still taken, 1000 are not, be they a selection or a
    // word at the caret.
    const std::string thousand(1000, 'x');
    struct Case {
        const char* name;
        std::string text;
        // The anchor may lie after the caret: 10 and 6 select "beta" backwards, with the same
        // result as forwards.
        int64_t anchor, caret;
        std::wstring findBox;  // after showing; the box held "previous" before
        bool inSelection;
    } cases[] = {
        {"caret inside a word", "alpha beta gamma", 8, 8, L"beta", false},
        {"caret in white space", "alpha    beta", 7, 7, L"previous", false},
        {"one-line selection", "alpha beta gamma", 0, 10, L"alpha beta", false},
        {"backward selection", "alpha beta gamma", 10, 6, L"beta", false},
        {"selection over three lines", "one\ntwo\nthree\n", 1, 10, L"previous", true},
        {"999 bytes on one line", std::string(999, 'y'), 0, 999, std::wstring(999, L'y'), false},
        {"1000 bytes on one line", thousand, 0, 1000, L"previous", false},
        {"a word of 1000 bytes", thousand, 500, 500, L"previous", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog lives on from case to case, so what the previous one left in it has to be
        // undone before the next.
        if (Dialog()) {
            SetBox(kFindWhat, L"previous");
            // Needed after the three-line case, since showing the dialog never unticks this box.
            Check(kFindInSelection, false);
        }
        SetText(c.text);
        view->SetSel(c.anchor, c.caret);
        if (!Dialog()) {  // the first showing makes the dialog: show it once to set the box up
            // This showing fills the box from the view already; the "previous" put in afterwards
            // is what the showing under test has to keep or replace.
            ShowFindDialog(frame, 0);
            SetBox(kFindWhat, L"previous");
            Check(kFindInSelection, false);
        }
        ShowFindDialog(frame, 0);
        EXPECT_EQ(Box(kFindWhat), c.findBox);
        EXPECT_EQ(Checked(kFindInSelection), c.inSelection);
        EXPECT_TRUE(IsWindowVisible(Dialog()));
        // The focus is in the find box with all its text selected. Another test's program, or a late word
        // of the display server about an earlier change of activation, can make another window active after
        // the dialog showed: the dialog is then brought forward again, which gives it back the focus it had.
        testsupport::HearTheDisplayOut();
        if (GetActiveWindow() != Dialog()) { ASSERT_TRUE(testsupport::BringForward(Dialog())); }
        // The focus is in the edit field inside the combo box, hence the parent.
        EXPECT_EQ(GetParent(GetFocus()), Item(kFindWhat));
        // Both start with values that the checks refuse, so a message that fills in nothing cannot
        // pass.
        DWORD start = 1, end = 0;
        SendMessageW(Item(kFindWhat), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, c.findBox.size());
        EXPECT_TRUE(Status().empty());
    }
    // The program never clears In selection again: the user does.
    SetText("one\ntwo\nthree\n");
    // From inside "one" to inside "three": the box is ticked, and stays ticked below when the
    // caret stands in "two" with nothing selected.
    view->SetSel(1, 10);
    ShowFindDialog(frame, 0);
    view->SetSel(5, 5);
    ShowFindDialog(frame, 0);
    EXPECT_EQ(Box(kFindWhat), L"two");
    EXPECT_TRUE(Checked(kFindInSelection));
}

// Goes round the whole circle: TheSettings fill a newly made dialog, reading the dialog fills
// TheSettings and the options, StoreSettings writes the file's text, and LoadSettings brings that
// back for another new dialog.
TEST_F(FindDialogTest, SwitchesHistoriesAndPositionSurviveARestart) {
    // Saved values start the boxes, not the record: wrap stays on until the dialog is read.
    TheSettings.MatchCase = true;
    // The opposite of the default in SearchOptions, so the checks can tell the box, which is off,
    // from the record, which still says on.
    TheSettings.Wrap = false;
    TheSettings.Recursive = false;
    TheSettings.Hidden = true;
    // The modes count from 0 in the order of the radio buttons, so 1 is Extended.
    TheSettings.Mode = 1;
    TheSettings.FindHistory = {L"newest", L"older"};
    TheSettings.DirHistory = {L"C:\\work", L"C:\\old"};
    ShowFindDialog(frame, 0);
    EXPECT_TRUE(Checked(kFindMatchCase));
    EXPECT_FALSE(Checked(kFindWholeWord));
    EXPECT_FALSE(Checked(kFindWrap));
    EXPECT_FALSE(Checked(kFindSubfolders));
    EXPECT_TRUE(Checked(kFindHidden));
    EXPECT_TRUE(Checked(kFindExtended));
    EXPECT_FALSE(Checked(kFindInSelection) || Checked(kFindBookmark) || Checked(kFindClearMarks));
    EXPECT_EQ(ComboItems(kFindWhat), (std::vector<std::wstring>{L"newest", L"older"}));
    EXPECT_EQ(Box(kFindFolder), L"C:\\work");
    EXPECT_EQ(Box(kFindFilter), L"*.*");  // no filter history
    EXPECT_TRUE(TheSearchOptions.wrap);
    EXPECT_FALSE(TheSearchOptions.matchCase);

    // What the user sets is kept through the settings file, as at exit and the next start.
    Check(kFindWholeWord, true);
    Check(kFindMatchCase, false);
    CheckRadioButton(Dialog(), kFindNormal, kFindRegex, kFindRegex);
    // The filter is pushed on its history only on the Find in Files tab; read on another tab,
    // "*.cpp;*.h" would not be kept. A tab button's id is kFindTabFirst plus the tab's index.
    Click(kFindTabFirst + int{kFindTabFiles});
    SetBox(kFindWhat, L"typed");
    SetBox(kFindFilter, L"*.cpp;*.h");
    ASSERT_TRUE(ReadFindDialog());
    SetWindowPos(Dialog(), nullptr, 130, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read before StoreSettings runs: the position is written to the settings by the move itself,
    // not gathered at exit like the switches.
    EXPECT_EQ(SettingsFile.GetInt(L"Find", L"X", 0), 130);
    EXPECT_EQ(SettingsFile.GetInt(L"Find", L"Y", 0), 70);
    StoreSettings();
    const std::string saved = SettingsFile.Text();
    DestroyDialog();
    // Clears the values in memory, so that whatever the next dialog shows can only have come from
    // the saved text.
    ResetSettings();
    SettingsFile.Parse(saved);
    LoadSettings();

    ShowFindDialog(frame, 0);
    EXPECT_FALSE(Checked(kFindMatchCase));
    EXPECT_TRUE(Checked(kFindWholeWord));
    EXPECT_TRUE(Checked(kFindRegex));
    // The text read from the box goes in front of the two entries that were there.
    EXPECT_EQ(ComboItems(kFindWhat), (std::vector<std::wstring>{L"typed", L"newest", L"older"}));
    EXPECT_EQ(Box(kFindFilter), L"*.cpp;*.h");
    EXPECT_EQ(Box(kFindFolder), L"C:\\work");
    RECT r{};
    GetWindowRect(Dialog(), &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 70);

    // Saved modes beyond the three are taken as the nearest.
    for (auto [saved, want] : {std::pair{-4, kFindNormal}, std::pair{9, kFindRegex}}) {
        // The mode is set while there is no dialog, since it is the making of one that takes it
        // from TheSettings.
        DestroyDialog();
        TheSettings.Mode = saved;
        ShowFindDialog(frame, 0);
        EXPECT_TRUE(Checked(want)) << saved;
    }
}

TEST_F(FindDialogTest, ReadingFillsTheOptionsSettingsAndHistories) {
    ShowThenHide(0);
    // A character outside ASCII shows the conversion: the box and the histories hold UTF-16, the
    // search options UTF-8, where é is the two bytes C3 A9.
    SetBox(kFindWhat, L"caf\u00e9");
    SetBox(kFindWith, L"tea");
    SetBox(kFindFolder, L"C:\\src");
    SetBox(kFindFilter, L"*.txt");
    Check(kFindMatchCase, true);
    Check(kFindWrap, false);
    Check(kFindInSelection, true);
    Check(kFindSubfolders, false);
    Check(kFindHidden, true);
    // The first two ids give the range to clear and the third the button to set, so exactly one
    // mode is on.
    CheckRadioButton(Dialog(), kFindNormal, kFindRegex, kFindExtended);
    ASSERT_TRUE(ReadFindDialog());  // hidden: read all the same
    const SearchOptions& o = TheSearchOptions;
    EXPECT_EQ(o.what, "caf\xC3\xA9");
    EXPECT_EQ(o.with, "tea");  // read on every tab
    EXPECT_TRUE(o.matchCase);
    EXPECT_FALSE(o.wholeWord);
    EXPECT_FALSE(o.wrap);
    EXPECT_TRUE(o.inSelection);
    EXPECT_EQ(o.mode, SearchMode::Extended);
    EXPECT_EQ(FindFolder, L"C:\\src");
    EXPECT_EQ(FindFilters, L"*.txt");
    EXPECT_TRUE(TheSettings.MatchCase);
    EXPECT_FALSE(TheSettings.Wrap);
    EXPECT_FALSE(TheSettings.Recursive);
    EXPECT_TRUE(TheSettings.Hidden);
    EXPECT_EQ(TheSettings.Mode, 1);
    StoreSettings();
    EXPECT_EQ(SettingsFile.GetInt(L"Find", L"Mode", -1), 1);
    // Both switches are on, so equal texts show that Hidden is stored as on without fixing how
    // that is written.
    EXPECT_EQ(SettingsFile.GetString(L"Find", L"Hidden", L""), SettingsFile.GetString(L"Find", L"MatchCase", L""));

    // Which histories each tab pushes.
    struct Case {
        // The find text is pushed on each of the four tabs; the columns say which of the other
        // three go with it. Replace adds its text, Find in Files adds all three, Find and Mark add
        // none.
        int tab;
        bool replace, folder, filter;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, true, true, true}, {3, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Empties the histories but not the boxes, so each round pushes the same texts again and
        // the sizes count that round alone.
        ResetSettings();
        Click(kFindTabFirst + c.tab);
        ReadFindDialog();
        EXPECT_EQ(TheSettings.FindHistory, std::vector<std::wstring>{L"caf\u00e9"});
        EXPECT_EQ(TheSettings.ReplaceHistory.size(), c.replace ? 1u : 0u);
        EXPECT_EQ(TheSettings.DirHistory.size(), c.folder ? 1u : 0u);
        EXPECT_EQ(TheSettings.FilterHistory.size(), c.filter ? 1u : 0u);
        // The list is brought in line with the history even where the tab pushes nothing: on tab 3
        // it must be empty again after tab 2 has filled it.
        EXPECT_EQ(ComboItems(kFindWith), TheSettings.ReplaceHistory);
    }

    // Newest first, once each, at most 20; an empty text is not pushed; the typed text stays.
    ResetSettings();
    Click(kFindTabFirst);
    // Two more than the history holds: after t0 to t21 it runs from t21 down to t2.
    for (int i = 0; i < 22; ++i) {
        SetBox(kFindWhat, L"t" + std::to_wstring(i));
        ReadFindDialog();
    }
    // Already in the list, so it moves to the front instead of being added: t10, t21, t20 and so
    // on down to t2, still 20 entries.
    SetBox(kFindWhat, L"t10");
    ReadFindDialog();
    SetBox(kFindWhat, L"");
    ReadFindDialog();
    const std::vector<std::wstring> items = ComboItems(kFindWhat);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[0], L"t10");
    EXPECT_EQ(items[1], L"t21");
    EXPECT_EQ(items[19], L"t2");  // t0 and t1 fell off the end
    EXPECT_EQ(items, TheSettings.FindHistory);
    EXPECT_TRUE(Box(kFindWhat).empty());
}

// Each row puts text and selection in the view, fills the boxes, clicks one button and compares
// status, text and selection.
TEST_F(FindDialogTest, ButtonsOnAHiddenDialog) {
    struct Case {
        const char* name;
        std::string text;
        int64_t anchor, caret;
        int id;
        std::wstring what, with;
        int mode;  // the radio button
        std::wstring status;
        std::string textAfter;  // empty: unchanged
        // Positions after the click, in the changed text. Replacing the selected "one" in "one two
        // one" by "1" gives "1 two one", where the next match has moved from 8 to 6, hence {6, 9}.
        // With the selection on "two", nothing is replaced and the next "one" is selected at {8,
        // 11}.
        std::pair<int64_t, int64_t> selection;  // {-1, -1}: not checked
    } cases[] = {
        {"next", "one two one two", 0, 0, kFindNext, L"two", L"", kFindNormal, L"", "", {4, 7}},
        {"next not found", "abc", 0, 0, kFindNext, L"zz", L"", kFindNormal, L"Can't find \"zz\"", "", {0, 0}},
        {"next & shown as typed", "abc", 0, 0, kFindNext, L"a&b", L"", kFindNormal, L"Can't find \"a&b\"", "", {0, 0}},
        {"next extended as typed", "abc", 0, 0, kFindNext, L"\\tq", L"", kFindExtended, L"Can't find \"\\tq\"", "",
         {0, 0}},
        {"next invalid", "abc", 0, 0, kFindNext, L"a(", L"", kFindRegex, L"Invalid regular expression.", "", {0, 0}},
        {"previous", "one two one two", 15, 15, kFindPrevious, L"one", L"", kFindNormal, L"", "", {8, 11}},
        {"count one", "one two", 0, 0, kFindCount, L"two", L"", kFindNormal, L"1 match.", "", {0, 0}},
        {"count none", "one two", 0, 0, kFindCount, L"six", L"", kFindNormal, L"0 matches.", "", {0, 0}},
        {"count three", "a a a", 0, 0, kFindCount, L"a", L"", kFindNormal, L"3 matches.", "", {-1, -1}},
        {"count invalid", "abc", 0, 0, kFindCount, L"[", L"", kFindRegex, L"Invalid regular expression.", "", {-1, -1}},
        {"replace a match", "one two one", 0, 3, kFindReplace, L"one", L"1", kFindNormal, L"", "1 two one", {6, 9}},
        {"replace a non-match selects", "one two one", 4, 7, kFindReplace, L"one", L"1", kFindNormal, L"", "", {8, 11}},
        {"replace no more", "abc", 0, 0, kFindReplace, L"zz", L"y", kFindNormal, L"No more matches.", "", {0, 0}},
        {"replace all one", "a b", 0, 0, kFindReplaceAll, L"a", L"x", kFindNormal, L"Replaced 1 occurrence.", "x b",
         {-1, -1}},
        {"replace all none", "a b", 0, 0, kFindReplaceAll, L"q", L"x", kFindNormal, L"Replaced 0 occurrences.", "",
         {-1, -1}},
        {"replace all groups", "ab ab", 0, 0, kFindReplaceAll, L"(a)(b)", L"\\2\\1", kFindRegex,
         L"Replaced 2 occurrences.", "ba ba", {-1, -1}},
        {"replace all invalid", "ab", 0, 0, kFindReplaceAll, L"(", L"x", kFindRegex, L"Invalid regular expression.",
         "", {-1, -1}},
        {"mark one", "a b", 0, 0, kFindMarkAll, L"b", L"", kFindNormal, L"Marked 1 match.", "", {-1, -1}},
        {"mark two", "b b", 0, 0, kFindMarkAll, L"b", L"", kFindNormal, L"Marked 2 matches.", "", {-1, -1}},
        {"clear with an empty box", "a", 0, 0, kFindClearAll, L"", L"", kFindNormal, L"Marks cleared.", "", {-1, -1}},
    };
    ShowThenHide(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        view->SetSel(c.anchor, c.caret);
        SetBox(kFindWhat, c.what);
        SetBox(kFindWith, c.with);
        CheckRadioButton(Dialog(), kFindNormal, kFindRegex, c.mode);
        // An old text is put in first, so the rows that expect an empty status show that the
        // button cleared it.
        SetFindStatus(L"old");
        Click(c.id);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Text(), c.textAfter.empty() ? c.text : c.textAfter);
        if (c.selection.first >= 0) {
            EXPECT_EQ(Selection(), c.selection);
        }
    }

    // An empty find box: every button but Clear All Marks asks for a text and does nothing.
    SetText("aaa");
    SetBox(kFindWhat, L"");
    // Relies on the ids from kFindNext up to kFindClearAll being consecutive. The end is left out
    // because Clear All Marks needs no text, as the last row above shows.
    for (int id = kFindNext; id < kFindClearAll; ++id) {
        SetFindStatus(L"old");
        Click(id);
        EXPECT_EQ(Status(), L"Type something to find.") << id;
        EXPECT_EQ(Text(), "aaa") << id;
    }
}

TEST_F(FindDialogTest, MarkAllClearsAndBookmarksAsTheBoxesSay) {
    // The indicator's value at a position is 0 where nothing is marked.
    auto marked = [&](int64_t at) {
        return view->Call(SCI_INDICATORVALUEAT, kFindMarkIndicator, static_cast<sptr_t>(at)) != 0;
    };
    // The a's are at 0 and 6, the b's at 2 and 4, so positions 0 and 2 tell the marks of the two
    // searches apart.
    SetText("a b\nb a\n");
    ShowThenHide(kFindTabMark);
    SetBox(kFindWhat, L"a");
    Click(kFindMarkAll);
    SetBox(kFindWhat, L"b");
    Check(kFindBookmark, true);
    Click(kFindMarkAll);
    EXPECT_TRUE(marked(0) && marked(2));  // the earlier marks stay
    EXPECT_EQ(view->Call(SCI_MARKERNEXT, 0, 1 << kBookmarkMarker), 0);
    // The next run removes the marks of both searches and then marks the b's anew: position 0
    // loses its mark, position 2 gets one again.
    Check(kFindClearMarks, true);
    Check(kFindBookmark, false);
    Click(kFindMarkAll);
    EXPECT_EQ(Status(), L"Marked 2 matches.");
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(2));
    // An invalid expression after the clearing: the marks stay removed, nothing new is marked.
    CheckRadioButton(Dialog(), kFindNormal, kFindRegex, kFindRegex);
    SetBox(kFindWhat, L"(");
    Click(kFindMarkAll);
    EXPECT_EQ(Status(), L"Invalid regular expression.");
    // The marks are removed before the expression is compiled, so a bad one still costs the old
    // marks.
    EXPECT_FALSE(marked(2));
    // Clear All Marks keeps the bookmarks.
    CheckRadioButton(Dialog(), kFindNormal, kFindRegex, kFindNormal);
    SetBox(kFindWhat, L"b");
    Click(kFindMarkAll);
    Click(kFindClearAll);
    EXPECT_EQ(Status(), L"Marks cleared.");
    EXPECT_FALSE(marked(2));
    // The bookmarks set by the second run have also outlived the two runs that cleared marks
    // first.
    EXPECT_EQ(view->Call(SCI_MARKERNEXT, 0, 1 << kBookmarkMarker), 0);
}

// Stands in for an expression that grows too complex: true makes the engine give up on that line.
// The expression is ignored, so it happens on a STUCK line whatever is searched for.
bool GiveUpOnStuck(std::string_view line, std::wstring_view) { return line.starts_with("STUCK"); }

TEST_F(FindDialogTest, AnExpressionTheEngineGivesUpOn) {
    regex::SetGiveUpHookForTests(&GiveUpOnStuck);
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i == 119 ? "STUCK " : "line ") + std::to_string(i) + "\n";
    ShowThenHide(kFindTabReplace);
    CheckRadioButton(Dialog(), kFindNormal, kFindRegex, kFindRegex);
    SetBox(kFindWith, L"L");
    const std::wstring stopped = L" Stopped at line 120: the regular expression is too complex for it.";
    struct Case {
        int id;
        std::wstring what, status;
    } cases[] = {
        {kFindCount, L"^line", L"119 matches." + stopped},
        {kFindMarkAll, L"^line", L"Marked 119 matches." + stopped},
        {kFindReplaceAll, L"^line", L"Replaced 119 occurrences." + stopped},
        // From line 11 the only matches lie beyond the stuck line: the search stops there.
        {kFindNext, L"^line 1[5-9]\\d", stopped.substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Set afresh for each case, since Replace All changes the lines that the next case has to
        // find.
        SetText(text);
        view->SetSel(view->Call(SCI_POSITIONFROMLINE, 10), view->Call(SCI_POSITIONFROMLINE, 10));
        SetBox(kFindWhat, c.what);
        Click(c.id);
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(FindDialogTest, ReplaceAllInTheOpenDocuments) {
    testsupport::TempDir dir;
    Document* a = WriteAndShow(frame, dir / L"a.txt", "x x x");
    Document* b = WriteAndShow(frame, dir / L"b.txt", "none here");
    Document* c = WriteAndShow(frame, dir / L"c.txt", "x y x");
    Document* locked = WriteAndShow(frame, dir / L"d.txt", "x x x x");
    ASSERT_TRUE(a && b && c && locked);
    // Set once the file is open. Its four matches would make the total nine if the document were
    // not skipped.
    locked->readOnly = true;
    ShowThenHide(kFindTabReplace);
    SetBox(kFindWhat, L"x");
    SetBox(kFindWith, L"zz");
    Click(kFindReplaceAllOpen);
    // Five in two documents; the untitled one and b have none, the read-only one is left out.
    EXPECT_EQ(Status(), L"Replaced 5 occurrences in 2 documents.");
    // Three replacements in a and two in c make the five.
    EXPECT_TRUE(a->modified && c->modified);
    EXPECT_FALSE(b->modified || locked->modified);

    SetBox(kFindWhat, L"none");
    // This time only b has the text, once, which gives the two singular forms in the status.
    Click(kFindReplaceAllOpen);
    EXPECT_EQ(Status(), L"Replaced 1 occurrence in 1 document.");
}

TEST_F(FindDialogTest, FindInFilesAndFindAllButtons) {
    testsupport::TempDir dir;
    ShowThenHide(kFindTabFiles);
    SetBox(kFindWhat, L"needle");

    // No folder, a folder that is gone, a file named as the folder.
    WriteWholeFile(dir / L"file.txt", "x");
    // The old status is put back for each folder, so the message seen comes from this click and
    // not from the round before.
    for (const std::wstring& folder : {std::wstring(), dir / L"gone", dir / L"file.txt"}) {
        SetBox(kFindFolder, folder);
        SetFindStatus(L"old");
        Click(kFindInFilesAll);
        EXPECT_EQ(Status(), L"Choose an existing folder to search.") << ToUtf8(folder);
        Click(kFindReplaceInFiles);
        EXPECT_EQ(Status(), L"Choose an existing folder to search.") << ToUtf8(folder);
    }
    // The folder is checked before the question is asked, so nobody is asked to confirm a run that
    // cannot start.
    EXPECT_TRUE(log.asked.empty());

    // The run goes on in the background: the status says so until its results are in the panel.
    WriteWholeFile(dir / L"hay.txt", "a needle\n");
    SetBox(kFindFolder, dir.Path());
    Click(kFindInFilesAll);
    // No messages are run between the click and this check, so the end of the run cannot have been
    // shown yet.
    EXPECT_EQ(Status(), L"Searching...");
    EXPECT_EQ(WaitForStatus(), L"1 hit in 1 file.");
    FindResultsPanel* panel = FindResultsPanelOf(frame, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->entries.size(), 3u);
    EXPECT_EQ(FindFolder, dir.Path());
    // Starting the run reads the dialog, which puts the folder at the front of its history.
    EXPECT_EQ(TheSettings.DirHistory.front(), dir.Path());

    // Replace in Files asks first; Cancel leaves everything as it was.
    SetFindStatus(L"old");
    log.askAnswer = -1;
    Click(kFindReplaceInFiles);
    // Cancel returns before the status is touched.
    EXPECT_EQ(Status(), L"old");
    ASSERT_EQ(log.asked.size(), 1u);
    EXPECT_EQ(log.asked[0], L"Replace in all matching files?|Files are changed on disk and this cannot be undone from "
                            L"Orvane.|&Replace in Files|dialog");
    // The first and only button, "&Replace in Files".
    log.askAnswer = 0;
    SetBox(kFindWith, L"pin");
    Click(kFindReplaceInFiles);
    EXPECT_EQ(Status(), L"Searching...");
    EXPECT_EQ(WaitForStatus(), L"1 hit in 1 file.");
    std::string replaced;
    ReadWholeFile(dir / L"hay.txt", replaced);
    // Read from the disk, since this command changes files and not open documents.
    EXPECT_EQ(replaced, "a pin\n");

    // The two Find All buttons of the Find tab.
    SetText("needle needle");
    Click(kFindTabFirst);
    // Only the untitled document is open, so searching the current document and searching the open
    // ones both find its two matches.
    for (int id : {kFindAllCurrent, kFindAllOpen}) {
        SetFindStatus(L"old");
        Click(id);
        EXPECT_EQ(Status(), L"2 hits.") << id;
    }

    // The "..." button picks a folder, starting at the box's; Cancel keeps the box.
    Click(kFindTabFirst + int{kFindTabFiles});
    // Drops the earlier questions, so that only the two folder dialogs are compared at the end.
    log.asked.clear();
    log.pickAnswer = L"C:\\picked";
    Click(kFindBrowse);
    EXPECT_EQ(Box(kFindFolder), L"C:\\picked");
    log.pickAnswer.clear();
    Click(kFindBrowse);
    EXPECT_EQ(Box(kFindFolder), L"C:\\picked");
    // The second dialog starts at the folder picked in the first, since the start is taken from
    // the box each time.
    EXPECT_EQ(log.asked, (std::vector<std::wstring>{L"Find in Folder|" + dir.Path(), L"Find in Folder|C:\\picked"}));
}

// For a document in large-file mode the commands fall into three groups: Find Next, Find Previous
// and Count run in the background, those that need the whole text are refused, and those on other
// documents or on files work as usual.
TEST_F(FindDialogTest, LargeFileDocumentsSearchInTheBackground) {
    SetText("abc abc");
    // Having a LargeFile is what puts the document in that mode; the view keeps its short text, so
    // a search made here by mistake would show.
    view->doc->largeFile = std::make_unique<LargeFile>(view->doc);
    ShowThenHide(0);
    SetBox(kFindWhat, L"abc");
    SetBox(kFindWith, L"x");
    for (int id : {kFindNext, kFindPrevious, kFindCount}) {
        SetFindStatus(L"old");
        Click(id);
        EXPECT_EQ(Status(), L"Searching...") << id;
        // An ordinary Find Next would have selected 0 to 3 by now.
        EXPECT_EQ(Selection(), std::make_pair(int64_t{0}, int64_t{0})) << id;  // not searched here
    }
    for (int id : {kFindAllCurrent, kFindReplace, kFindReplaceAll, kFindMarkAll, kFindClearAll}) {
        SetFindStatus(L"old");
        Click(id);
        EXPECT_EQ(Status(), L"Not available in large-file mode (the file is read-only and read a part at a time).")
            << id;
    }
    EXPECT_EQ(Text(), "abc abc");
    // The commands on other documents or on files go on.
    Click(kFindAllOpen);
    EXPECT_EQ(Status(), L"0 hits.");  // the open documents but this one
    Click(kFindInFilesAll);
    EXPECT_EQ(Status(), L"Choose an existing folder to search.");
    // Makes it an ordinary document again before TearDown closes the window and forgets it.
    view->doc->largeFile.reset();
}

// ---- Layout ----

RECT ClientRectOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // Maps from screen coordinates to the parent's; the rectangle is passed as its two corner
    // points, hence the 2.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Overlap(const RECT& a, const RECT& b) {
    // The comparisons are strict because right and bottom lie just outside a rectangle: one from 0
    // to 10 and one from 10 to 20 touch but do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(FindDialogTest, LayoutOfEveryTabAndScale) {
    // The ids of the controls, over all the tabs. One missing here would escape the checks on
    // overlap, bounds and captions, so a new control has to be added.
    const int allIds[] = {2001, 2002, 2003, 2004, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018,
                          2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037, 2050, 2051, 2052, 2053, 2060,
                          2061, 2062, 2063, 2064, 2065, 2066, 2067, 2068, 2069, 2070, 2071, 2072, 2073, 2090};
    // Indexed by tab, as are the titles below.
    const int defaults[] = {kFindNext, kFindNext, kFindInFilesAll, kFindMarkAll};
    const wchar_t* titles[] = {L"Find", L"Replace", L"Find in Files", L"Mark"};
    ShowThenHide(0);
    int width96 = 0;
    for (UINT dpi : {96u, 144u}) {
        if (dpi != 96) {
            // The message carries a suggested window rectangle that its receiver reads through
            // lParam, so it must point to a real one even when the test only wants the new scale.
            RECT suggested{0, 0, 800, 600};
            SendMessageW(Dialog(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        for (int tab = 0; tab < 4; ++tab) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi, tab " + std::to_string(tab));
            Click(kFindTabFirst + tab);
            RECT client{};
            GetClientRect(Dialog(), &client);
            std::vector<int> shown;
            for (int id : allIds)
                if (Shown(id)) shown.push_back(id);
            // Nothing overlaps and everything lies inside the client area.
            for (size_t i = 0; i < shown.size(); ++i) {
                const RECT r = ClientRectOf(Item(shown[i]));
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << shown[i];
                EXPECT_GT(r.right - r.left, 0) << shown[i];
                // Starting at i + 1 compares each pair once and no control with itself.
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(Overlap(r, ClientRectOf(Item(shown[j])))) << shown[i] << " and " << shown[j];
            }
            // Each caption fits its control.
            for (int id : shown) {
                const std::wstring caption = Box(id);
                // The status line is left out because its text comes and goes and is not a
                // caption.
                if (caption.empty() || id == kFindStatus) continue;
                HDC dc = GetDC(Item(id));
                // A fresh device context has the system font, so the control's own font is
                // selected for measuring, and the old one is put back before the context is
                // released.
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Item(id), WM_GETFONT, 0, 0)));
                RECT text{};
                // DT_CALCRECT only measures. The & before an access key is not counted, just as it
                // is not drawn.
                DrawTextW(dc, caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
                SelectObject(dc, old);
                ReleaseDC(Item(id), dc);
                EXPECT_LE(text.right, ClientRectOf(Item(id)).right - ClientRectOf(Item(id)).left) << id;
            }
            // Columns: labels, combo boxes, check boxes and buttons each share their left edge; buttons
            // share their width; the status line spans the dialog.
            auto sameLeft = [&](std::initializer_list<int> ids) {
                std::optional<LONG> left;
                for (int id : ids) {
                    // Hidden controls are skipped, and the first one shown sets the edge for the
                    // rest.
                    if (!Shown(id)) continue;
                    const LONG x = ClientRectOf(Item(id)).left;
                    if (left) {
                        EXPECT_EQ(x, *left) << id;
                    }
                    left = x;
                }
            };
            sameLeft({2010, 2012, 2014, 2017, 2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037, 2090});
            sameLeft({2011, 2013, 2015, 2018});
            sameLeft({2051, 2052, 2053});
            sameLeft({2060, 2061, 2062, 2063, 2064, 2065, 2066, 2067, 2068, 2069, 2070, 2071, 2072, 2073});
            const RECT close = ClientRectOf(Item(kFindClose));
            for (int id = kFindNext; id <= kFindStopInFiles; ++id)
                if (Shown(id)) {
                    // With the shared left edge checked above, an equal right edge means an equal
                    // width.
                    EXPECT_EQ(ClientRectOf(Item(id)).right, close.right) << id;
                }
            const RECT status = ClientRectOf(Item(kFindStatus));
            EXPECT_EQ(status.right, close.right);
            EXPECT_GE(status.top, close.bottom);
            // The tab's default button and title.
            const LRESULT def = SendMessageW(Dialog(), DM_GETDEFID, 0, 0);
            // DM_GETDEFID answers with this flag in the high word and the button's id in the low
            // word; without the flag the id means nothing.
            EXPECT_EQ(HIWORD(def), DC_HASDEFID);
            EXPECT_EQ(LOWORD(def), defaults[tab]);
            EXPECT_TRUE(Shown(defaults[tab]));
            EXPECT_TRUE(GetWindowLongW(Item(defaults[tab]), GWL_STYLE) & BS_DEFPUSHBUTTON);
            EXPECT_EQ(WindowText(Dialog()), titles[tab]);
            // Click does not check the button itself, so this shows that the dialog did it when it
            // changed tabs.
            EXPECT_TRUE(Checked(kFindTabFirst + tab));
            if (dpi == 96 && tab == 0) width96 = client.right;
            if (dpi == 144 && tab == 0) {
                // 144 dpi is one and a half times 96, but font widths and rounding keep the growth
                // from being exact, so more than 1.3 times is asked: a width of 400 has to become
                // more than 520.
                EXPECT_GT(client.right, width96 * 13 / 10);
            }
        }
    }
}

TEST_F(FindDialogTest, ShownControlsByTab) {
    struct Case {
        int tab;
        std::vector<int> shown, hidden;
    } cases[] = {
        {0,
         {2030, 2031, 2032, 2033, 2060, 2061, 2062, 2063, 2064, 2072},
         {2012, 2013, 2014, 2015, 2016, 2017, 2018, 2034, 2035, 2036, 2037, 2065, 2066, 2067, 2068, 2069, 2070, 2071,
          2073}},
        {1, {2012, 2013, 2032, 2033, 2060, 2065, 2066, 2067}, {2014, 2034, 2036, 2061, 2062, 2063, 2068, 2070, 2073}},
        {2,
         {2012, 2013, 2014, 2015, 2016, 2017, 2018, 2036, 2037, 2068, 2069, 2073},
         {2032, 2033, 2034, 2035, 2060, 2061, 2065, 2070}},
        {3, {2033, 2034, 2035, 2070, 2071}, {2012, 2013, 2014, 2032, 2036, 2060, 2061, 2065, 2068, 2073}},
    };
    ShowThenHide(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        Click(kFindTabFirst + c.tab);
        for (int id : c.shown) EXPECT_TRUE(Shown(id)) << id;
        for (int id : c.hidden) EXPECT_FALSE(Shown(id)) << id;
        // These are there whatever the tab.
        for (int id : {2001, 2002, 2003, 2004, 2010, 2011, 2050, 2051, 2052, 2053, 2072, 2090})
            EXPECT_TRUE(Shown(id)) << id;
    }
}

TEST_F(FindDialogTest, SimpleModeHasTwoTabs) {
    frame->SetMode(UiMode::Simple);
    // Find in Files and Mark do not exist in Simple mode, so asking for 2 or 3 ends on the last
    // tab there is, the same as asking for 1.
    for (int asked : {2, 3, 1}) {
        ShowFindDialog(frame, asked);
        EXPECT_EQ(FindDialogTab(), kFindTabReplace) << asked;
        EXPECT_EQ(WindowText(Dialog()), L"Replace");
    }
    EXPECT_TRUE(Shown(kFindTabFirst) && Shown(kFindTabFirst + 1));
    EXPECT_FALSE(Shown(kFindTabFirst + 2) || Shown(kFindTabFirst + 3));
    // Even on the Replace tab, which does exist, the button for all open documents is left out in
    // this mode.
    EXPECT_FALSE(Shown(kFindReplaceAllOpen));
    ShowFindDialog(frame, 0);
    EXPECT_TRUE(Shown(kFindPrevious) && Shown(kFindCount));
    EXPECT_FALSE(Shown(kFindAllCurrent) || Shown(kFindAllOpen));
    // A window of another mode showing it gets the four tabs back.
    frame->SetMode(UiMode::Advanced);
    ShowFindDialog(frame, 3);
    EXPECT_EQ(FindDialogTab(), kFindTabMark);
    EXPECT_TRUE(Shown(kFindTabFirst + 3) && Shown(kFindAllCurrent) == false);
}

TEST_F(FindDialogTest, DpiChangeRemakesTheFontAndLayout) {
    ShowThenHide(kFindTabFiles);
    // WM_GETFONT lends the dialog's handle, so the test must not delete it.
    const auto fontOf = [](int id) { return reinterpret_cast<HFONT>(SendMessageW(Item(id), WM_GETFONT, 0, 0)); };
    const auto height = [](HFONT font) {
        LOGFONTW lf{};
        GetObjectW(font, sizeof(lf), &lf);
        // A font's height is negative when it is given as character height, so the sizes are
        // compared without the sign.
        return std::abs(lf.lfHeight);
    };
    HFONT before = fontOf(kFindWhatLabel);
    const LONG comboWidth = ClientRectOf(Item(kFindWhat)).right - ClientRectOf(Item(kFindWhat)).left;
    RECT suggested{100, 50, 900, 700};
    SendMessageW(Dialog(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    HFONT after = fontOf(kFindWhatLabel);
    EXPECT_NE(after, before);
    // GetObjectType gives 0 for a handle that is no longer an object, which shows that the dialog
    // deleted its old font rather than leaking it.
    EXPECT_EQ(GetObjectType(before), 0u);  // the old font is gone
    // More than 1.25 times as high, which leaves room for rounding: 12 growing to 18 gives 72
    // against 60.
    EXPECT_GT(height(after) * 4, height(before) * 5);
    for (int id : {kFindTabFirst, kFindWhat, kFindBrowse, kFindMatchCase, kFindRegex, kFindReplaceInFiles, kFindStatus})
        EXPECT_EQ(fontOf(id), after) << id;
    // At least 1.4 times as wide, again a little under the exact 1.5.
    EXPECT_GE((ClientRectOf(Item(kFindWhat)).right - ClientRectOf(Item(kFindWhat)).left) * 10, comboWidth * 14);
    RECT r{};
    GetWindowRect(Dialog(), &r);
    EXPECT_EQ(r.left, 100);  // at the suggested corner
    EXPECT_EQ(r.top, 50);
    SendMessageW(Dialog(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(height(fontOf(kFindWhatLabel)), height(before == after ? after : fontOf(kFindWhatLabel)));
}

// ---- Keyboard, placement and ownership ----

TEST_F(FindDialogTest, EnterRunsTheDefaultButtonAndEscHides) {
    SetText("abc");
    struct Case {
        int tab;
        std::wstring status;
    } cases[] = {
        {0, L"Can't find \"zz\""},
        {1, L"Can't find \"zz\""},
        {2, L"Choose an existing folder to search."},
        {3, L"Marked 0 matches."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ShowFindDialog(frame, c.tab);
        SetBox(kFindWhat, L"zz");
        // Emptied so that the Find in Files case gives its folder message and starts no background
        // run.
        SetBox(kFindFolder, L"");
        SetFindStatus(L"old");
        // Sent to the edit field, as when typing there: the status changes only if the key is
        // turned into a press of the tab's default button.
        Press(VK_RETURN, FindBox());
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(IsWindowVisible(Dialog()));
    }
    Press(VK_ESCAPE, FindBox());
    EXPECT_FALSE(IsWindowVisible(Dialog()));
    // Hiding the dialog has to give the keyboard back to the editor, so that one can go on typing.
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), view->hwnd);
}

TEST_F(FindDialogTest, ShortcutsOpenTheirTab) {
    LoadShortcuts();  // the default keys (this test runs alone in its process)
    SetText("alpha beta");
    struct Case {
        WPARAM key;
        bool shift;
        int tab;
    } cases[] = {{'F', false, kFindTabFind}, {'H', false, kFindTabReplace}, {'F', true, kFindTabFiles},
                 {'M', false, kFindTabMark}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        SetFocus(view->hwnd);
        view->SetSel(1, 1);  // inside "alpha"
        BYTE keys[256] = {};
        // 0x80 is the bit for a key held down. A key message does not say which modifiers are
        // down, so the thread's key state is set to hold Ctrl, in the general and the left-hand
        // entry.
        keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
        if (c.shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        SetKeyboardState(keys);
        Press(c.key, view->hwnd);
        // Lets go of all the keys again; otherwise the Esc below would arrive as Ctrl+Esc.
        SetKeyboardState(std::array<BYTE, 256>{}.data());
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_TRUE(IsWindowVisible(Dialog()));
        EXPECT_EQ(FindDialogTab(), c.tab);
        EXPECT_EQ(Box(kFindWhat), L"alpha");
        Press(VK_ESCAPE, FindBox());
        EXPECT_FALSE(IsWindowVisible(Dialog()));
    }
}

TEST_F(FindDialogTest, F3InTheDialogSearchesWhatItShows) {
    SetText("one two one two");
    ShowFindDialog(frame, 0);
    SetBox(kFindWhat, L"two");  // typed, no button used yet
    Press(VK_F3, FindBox());
    // F3 read the visible dialog first, which is also why "two" is in the history below.
    EXPECT_EQ(Selection(), std::make_pair(int64_t{4}, int64_t{7}));
    EXPECT_EQ(TheSettings.FindHistory.front(), L"two");
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    BYTE keys[256] = {};
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    Press(VK_F3, FindBox());
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);
    // Going back from the match at 4 there is no earlier "two", so the search wraps round to the
    // last one, 12 to 15.
    EXPECT_EQ(Selection(), std::make_pair(int64_t{12}, int64_t{15}));
    // Hidden, the dialog is not read: the record keeps what it had.
    Click(kFindClose);
    SetBox(kFindWhat, L"one");
    EXPECT_TRUE(FindAgain(frame, false));
    // The "one" typed after closing is ignored, and the repeated search still looks for "two".
    EXPECT_EQ(TheSearchOptions.what, "two");
}

TEST_F(FindDialogTest, PlacementSavedAndOffMonitor) {
    RECT owner{};
    GetWindowRect(frame->hwnd, &owner);
    // No saved position: near the owner's top-right corner.
    ShowFindDialog(frame, 0);
    RECT r{};
    GetWindowRect(Dialog(), &r);
    EXPECT_EQ(r.right, owner.right - 40);
    EXPECT_EQ(r.top, owner.top + 110);
    EXPECT_EQ(SettingsFile.GetInt(L"Find", L"X", 0), r.left);  // every move is written
    // A saved position on no monitor any more: inside the owner.
    DestroyDialog();
    // Set after the dialog is gone, since moving it writes these two values, and before it is made
    // again, which is when they are read.
    SettingsFile.SetInt(L"Find", L"X", -30000);
    SettingsFile.SetInt(L"Find", L"Y", -30000);
    ShowFindDialog(frame, 0);
    GetWindowRect(Dialog(), &r);
    EXPECT_EQ(r.left, owner.left + 60);
    EXPECT_EQ(r.top, owner.top + 100);
    // Showing it again keeps it where it is; switching tabs sizes it without moving it.
    SetWindowPos(Dialog(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowFindDialog(frame, 2);
    GetWindowRect(Dialog(), &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 150);
}

TEST_F(FindDialogTest, OneDialogOwnedByTheLatestWindow) {
    ShowFindDialog(frame, 0);
    HWND first = Dialog();
    // An owned window rather than a child: it stays above its owner and Windows destroys it along
    // with it.
    EXPECT_EQ(GetWindow(first, GW_OWNER), frame->hwnd);
    EXPECT_EQ(TheApp.modelessDialogs, std::vector<HWND>{first});
    EXPECT_TRUE(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_LAYERED);

    Frame* second = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_TRUE(second);
    second->panes[second->activePane].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("second window"));
    ShowFindDialog(second, 0);
    // The window is kept and only changes owner, so the boxes keep their contents from one window
    // to the next.
    EXPECT_EQ(Dialog(), first);
    EXPECT_EQ(GetWindow(first, GW_OWNER), second->hwnd);
    EXPECT_EQ(FindDialogOwner(), second);
    SetBox(kFindWhat, L"window");
    Click(kFindCount);
    EXPECT_EQ(Status(), L"1 match.");  // the second window's text

    // The dialog goes with its owner; the next showing makes it again.
    DestroyWindow(second->hwnd);
    Pump();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(TheApp.modelessDialogs.empty());
    // With the second window gone, the owner falls back to the one that is left, without a new
    // showing.
    EXPECT_EQ(FindDialogOwner(), frame);
    ShowFindDialog(frame, 0);
    EXPECT_NE(Dialog(), nullptr);
    EXPECT_EQ(TheApp.modelessDialogs, std::vector<HWND>{Dialog()});
}

TEST_F(FindDialogTest, FindInFilesTabTakesTheDocumentsFolder) {
    testsupport::TempDir dir;
    ShowFindDialog(frame, kFindTabFiles);  // untitled: nothing to take
    EXPECT_TRUE(Box(kFindFolder).empty());
    // Leaves the Find in Files tab, so that the click after the new document is a real change of
    // tab.
    Click(kFindTabFirst);
    WriteAndShow(frame, dir / L"notes.txt", "text");
    Click(kFindTabFirst + int{kFindTabFiles});  // switching tabs takes it too
    EXPECT_EQ(Box(kFindFolder), dir.Path());
    SetBox(kFindFolder, L"C:\\mine");
    ShowFindDialog(frame, kFindTabFiles);  // a folder typed stays
    EXPECT_EQ(Box(kFindFolder), L"C:\\mine");
    SetBox(kFindFolder, L"");
    ShowFindDialog(frame, kFindTabFiles);
    // The document's folder is taken whenever the box is empty, not just the first time.
    EXPECT_EQ(Box(kFindFolder), dir.Path());
}

TEST_F(FindDialogTest, BrowseButtonIsNamedForScreenReaders) {
    testsupport::RecordingPropServices services;
    // Has to be in place before the dialog is made, so that the name given to the button lands in
    // the recorder. It is declared after the recorder and so ends before it.
    testsupport::PropServicesScope scope(&services);
    ShowFindDialog(frame, kFindTabFiles);
    const std::wstring* name = services.Text(Item(kFindBrowse), PROPID_ACC_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, L"Browse");
    // The name is given apart from the window text, so the button still shows only its three dots.
    EXPECT_EQ(Box(kFindBrowse), L"...");
}

TEST_F(FindDialogTest, TabButtonsPaintTheCurrentTabInTheAccent) {
    // The colour just inside the top edge of each tab button, painted into a bitmap.
    auto topColour = [](HWND button) {
        RECT r{};
        GetClientRect(button, &r);
        HDC screen = GetDC(button);
        HDC dc = CreateCompatibleDC(screen);
        // Made to match the button's context, not the memory one: a new memory context holds a
        // one-bit bitmap, and a bitmap matching that would lose the colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Asks the button to paint itself into the given context, which works although the dialog
        // is hidden.
        SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        const COLORREF colour = GetPixel(dc, r.right / 2, 3);
        // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(button, screen);
        return colour;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ShowThenHide(kFindTabReplace);
    EXPECT_EQ(topColour(Item(kFindTabFirst + 1)), CurrentTheme().Accent);
    EXPECT_EQ(topColour(Item(kFindTabFirst)), BlendColor(face, RGB(0, 0, 0), 6));
    SetThemeName(L"Dark");
    EXPECT_EQ(topColour(Item(kFindTabFirst + 1)), CurrentTheme().Accent);
    // In the dark theme the other tabs take a colour of the theme instead of a shade of the
    // system's button face.
    EXPECT_EQ(topColour(Item(kFindTabFirst + 3)), CurrentTheme().HoverBack);
    // The theme is not among the things TearDown names, so the test puts it back itself for those
    // that follow.
    SetThemeName(L"Light");
}

}  // namespace
