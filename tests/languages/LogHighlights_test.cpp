// The Log Highlights dialog driven as a user would: a watcher thread presses its buttons and fills its
// controls while the dialog runs modally; OK stores the rules and restyles the open log documents.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include "languages/LogHighlights.h"

#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "shell/CommandTable.h"
#include "support/WindowTest.h"

using namespace logs;
using testsupport::Pump;

namespace {

// Holds the latest error box; the count tells a test whether there was none, one or several.
struct ErrorSeen {
    std::wstring instruction, content;
    int count = 0;
};
// Points the long-lived message hook at the current test's record. The fixture sets it before
// installing the hook and clears it after removing the hook.
ErrorSeen* g_error = nullptr;

const dialogs::Hooks& ErrorHooks() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        // Only messages are hooked, so the Log Highlights dialog itself still runs and has to be
        // closed by the test.
        h.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
            ++g_error->count;
            g_error->instruction = instruction;
            g_error->content = content;
        };
        return h;
    }();
    return hooks;
}

// What the test reads of the dialog from the watcher thread.
struct Dialog {
    HWND window;

    HWND Item(int id) const { return GetDlgItem(window, id); }
    // Sends the dialog the notification a click would send. SendMessageW returns only after the
    // dialog has handled it, so the next step sees the result. It does not change a check mark by
    // itself.
    void Press(int id) const {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // Replaces the whole text, so an empty string clears the rule that is selected.
    void Type(const wchar_t* text) const { SetWindowTextW(Item(kHighlightsText), text); }
    void Tick(int id, bool on) const {
        // BM_SETCHECK changes the mark without telling the dialog, so the click notification has
        // to follow. The mark is set first because the dialog may read it while handling that
        // click.
        SendMessageW(Item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        Press(id);
    }
    void Choose(int colour) const {
        // CB_SETCURSEL sends no CBN_SELCHANGE of its own; without the second message the dialog
        // would not learn of the new colour.
        SendMessageW(Item(kHighlightsColour), CB_SETCURSEL, static_cast<WPARAM>(colour), 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kHighlightsColour, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(kHighlightsColour)));
    }
    void Pick(int index) const {
        // As with the colour, setting the selection from code is silent, so LBN_SELCHANGE is sent
        // by hand to make the dialog load the picked rule into its controls.
        SendMessageW(Item(kHighlightsList), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kHighlightsList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(kHighlightsList)));
    }
    // The list's labels.
    std::vector<std::wstring> Labels() const {
        std::vector<std::wstring> labels;
        HWND list = Item(kHighlightsList);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // One character more than the length, for the terminating null that LB_GETTEXT writes.
            // The resize then cuts the text to the length really copied: "keep" needs 5 characters
            // and ends up with 4.
            std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            text.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
            labels.push_back(text);
        }
        return labels;
    }
    // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected; the tests expect that
    // value for an empty list.
    int Selected() const { return static_cast<int>(SendMessageW(Item(kHighlightsList), LB_GETCURSEL, 0, 0)); }
    int Colour() const { return static_cast<int>(SendMessageW(Item(kHighlightsColour), CB_GETCURSEL, 0, 0)); }
    std::wstring Text() const { return dialogtest::WindowText(Item(kHighlightsText)); }
    bool EditingEnabled() const { return IsWindowEnabled(Item(kHighlightsText)) != FALSE; }
};

class LogHighlightsTest : public testsupport::WindowTest {
protected:
    ErrorSeen error;
    Frame* frame = nullptr;

    // Saves the settings in memory and the settings file on disk, then starts from empty settings
    // and forgotten rules, so neither the user's rules nor those of an earlier test show up.
    void SetUp() override {
        WindowTest::SetUp();
        savedSettings_ = SettingsFile;
        SettingsFile.Parse("");
        ForgetRulesForTests();
        g_error = &error;
        dialogs::SetHooksForTests(&ErrorHooks());
        frame = NewFrameWithUntitled(UiMode::Advanced);
        settingsPath_ = DataPath(L"Orvane.ini");
        hadFile_ = ReadWholeFile(settingsPath_, fileBefore_);
    }
    // Windows and documents go before the rules are forgotten and the settings put back. The file
    // gets its old bytes again, or is deleted when there was none at the start.
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        g_error = nullptr;
        DestroyWindows();
        ForgetDocuments();
        ForgetRulesForTests();
        SettingsFile = savedSettings_;
        if (hadFile_) WriteWholeFile(settingsPath_, fileBefore_);
        else DeleteFileW(settingsPath_.c_str());
    }

    // Runs the command while act works the dialog; false when no dialog appeared.
    bool Run(const std::function<void(const Dialog&)>& act) {
        // The command returns only once the dialog is closed, so act must end with a button that
        // closes it. Act stores what it sees in the test's locals, and the checks come after Run.
        return dialogtest::RunActed([&] { frame->RunCommand(cmd::ViewLogHighlights); },
                                    [&](HWND window) { act(Dialog{window}); });
    }
    // Loads first and then overwrites, so rules from the settings do not mix with the given ones.
    // Compiling comes last because it has to work on the new list.
    static void StartWith(std::vector<RuleEntry> rules) {
        LoadRules();
        RuleList() = std::move(rules);
        CompileRules();
    }

private:
    IniFile savedSettings_;
    std::wstring settingsPath_;
    std::string fileBefore_;
    bool hadFile_ = false;
};

}  // namespace

TEST_F(LogHighlightsTest, AddTakesTheSelectionOnceAndCyclesTheColours) {
    ShowMarked(frame, "text", "connection refused by peer");
    // "connection " takes 11 bytes and "refused" 7, hence 11 to 18.
    ActiveView(frame).SetSel(11, 18);  // "refused"
    std::vector<std::wstring> labels, firstTexts;
    std::vector<int> colours;
    bool disabledWhenEmpty = false, focusOnAdd = false;
    ASSERT_TRUE(Run([&](const Dialog& d) {
        // Read before the first Add, while there is still no rule to edit or remove.
        disabledWhenEmpty = !d.EditingEnabled() && !IsWindowEnabled(d.Item(kHighlightsRemove));
        focusOnAdd = dialogtest::FocusOf(d.window) == d.Item(kHighlightsAdd);
        for (int i = 0; i < 7; ++i) {
            d.Press(kHighlightsAdd);
            colours.push_back(d.Colour());
            firstTexts.push_back(d.Text());
        }
        labels = d.Labels();
        d.Press(IDCANCEL);
    }));
    EXPECT_TRUE(disabledWhenEmpty);
    EXPECT_TRUE(focusOnAdd);
    // There are six colours, so the seventh rule starts again at 0. The selected word goes only
    // into the first rule; the second one is empty and is listed as "(new rule)".
    EXPECT_EQ(colours, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(firstTexts[0], L"refused");
    EXPECT_EQ(firstTexts[1], L"");
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels[0], L"refused");
    EXPECT_EQ(labels[1], L"(new rule)");
    // Cancel changes nothing.
    EXPECT_TRUE(RuleList().empty());
    EXPECT_TRUE(SettingsFile.GetList(kRulesSection, kRuleKeyPrefix).empty());
}

TEST_F(LogHighlightsTest, OnlyAShortOneLineSelectionIsOffered) {
    // The limit is 200 bytes: a selection of exactly 200 is offered and one of 201 is dropped
    // whole, not shortened.
    const std::string word200(200, 'w');
    struct Case {
        const char* name;
        std::string text;
        int64_t from, to;
        std::wstring offered;
    } cases[] = {
        {"200 bytes", word200 + "x", 0, 200, std::wstring(200, L'w')},
        {"201 bytes", word200 + "x", 0, 201, L""},
        {"over two lines", "first line\nsecond line", 0, 15, L""},
        {"nothing selected", "text", 2, 2, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowMarked(frame, "text", c.text);
        ActiveView(frame).SetSel(c.from, c.to);
        // A value the dialog would not give, so that an expected empty text cannot pass just
        // because the text was never read.
        std::wstring text = L"?";
        ASSERT_TRUE(Run([&](const Dialog& d) {
            d.Press(kHighlightsAdd);
            text = d.Text();
            d.Press(IDCANCEL);
        }));
        EXPECT_EQ(text, c.offered);
    }
}

TEST_F(LogHighlightsTest, RemoveUpAndDown) {
    StartWith({{L"a", false, false, 0}, {L"b", false, false, 1}, {L"c", false, false, 2}});
    struct Step {
        int button;
        int pick;  // -1: keep the selection
        std::vector<std::wstring> labels;
        int selected;
    };
    const std::vector<Step> steps = {
        {kHighlightsUp, 0, {L"a", L"b", L"c"}, 0},      // Up on the first does nothing
        {kHighlightsDown, 2, {L"a", L"b", L"c"}, 2},    // Down on the last does nothing
        {kHighlightsUp, 2, {L"a", L"c", L"b"}, 1},
        {kHighlightsDown, 0, {L"c", L"a", L"b"}, 1},
        {kHighlightsRemove, 2, {L"c", L"a"}, 1},        // the last removed: the one above is selected
        {kHighlightsRemove, 0, {L"a"}, 0},
        {kHighlightsRemove, -1, {}, -1},
    };
    std::vector<std::vector<std::wstring>> labels;
    std::vector<int> selected;
    bool firstSelectedAtStart = false, editingOffAtEnd = false;
    ASSERT_TRUE(Run([&](const Dialog& d) {
        firstSelectedAtStart = d.Selected() == 0 && d.Text() == L"a";
        // The steps build on each other, each starting from the order the previous one left. Up on
        // "b" and "c" with index 2 picked gives a, c, b; Down with index 0 then gives c, a, b. The
        // moved rule stays selected both times.
        for (const Step& step : steps) {
            if (step.pick >= 0) d.Pick(step.pick);
            d.Press(step.button);
            labels.push_back(d.Labels());
            selected.push_back(d.Selected());
        }
        editingOffAtEnd = !d.EditingEnabled() && !IsWindowEnabled(d.Item(kHighlightsRemove));
        d.Press(IDCANCEL);
    }));
    EXPECT_TRUE(firstSelectedAtStart);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i], steps[i].labels);
        EXPECT_EQ(selected[i], steps[i].selected);
    }
    EXPECT_TRUE(editingOffAtEnd);
}

TEST_F(LogHighlightsTest, AnUnbalancedParenthesisBlocksOk) {
    // "ok(" is a fine rule as plain text; it becomes wrong only when the regex flag is ticked.
    StartWith({{L"fine", false, false, 0}, {L"ok(", false, false, 1}, {L"last", false, false, 2}});
    bool stillOpen = false;
    int selectedAfter = -1;
    ASSERT_TRUE(Run([&](const Dialog& d) {
        d.Pick(1);
        d.Tick(kHighlightsRegex, true);
        d.Pick(2);  // the flag was read back when the selection moved
        d.Press(IDOK);
        // Taken right after the first OK, which the dialog has fully handled by then. It must
        // still be open and must have moved the selection from "last" back to the faulty rule.
        stillOpen = IsWindow(d.window) && IsWindowVisible(d.window);
        selectedAfter = d.Selected();
        // Clearing the flag lets the dialog close.
        d.Tick(kHighlightsRegex, false);
        d.Press(IDOK);
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(selectedAfter, 1);
    EXPECT_EQ(error.count, 1);
    EXPECT_EQ(error.instruction, L"\u201Cok(\u201D is not a regular expression Orvane can use.");
    std::wstring reason;
    // Compiles the same rule directly to get the reason, so the test needs no copy of that
    // wording. No expression comes back for a pattern that fails.
    EXPECT_EQ(CompileRegex({L"ok(", true, false, 1}, &reason), nullptr);
    EXPECT_EQ(error.content, reason);
    EXPECT_FALSE(error.content.empty());
    EXPECT_EQ(RuleList(), (std::vector<RuleEntry>{{L"fine", false, false, 0}, {L"ok(", false, false, 1},
                                                  {L"last", false, false, 2}}));
}

TEST_F(LogHighlightsTest, OkStoresTheRulesDropsEmptyOnesAndRestylesLogs) {
    StartWith({{L"keep", false, false, 0}, {L"gone", false, false, 1}});
    Document* log = ShowMarked(frame, "log", "plain line\nthe disk is full\nother\n");
    EditorView& view = ActiveView(frame);
    // Scintilla styles text only as needed, so the whole text, 0 to -1, is styled before a style
    // is read.
    view.Call(SCI_COLOURISE, 0, -1);
    const int64_t diskLine = view.Call(SCI_POSITIONFROMLINE, 1);
    ASSERT_LT(view.Call(SCI_GETSTYLEAT, diskLine), 10);  // no band yet
    // With an empty selection, Add starts with an empty rule instead of a piece of the document.
    view.SetSel(0, 0);

    std::vector<std::wstring> labelsWhileTyping;
    ASSERT_TRUE(Run([&](const Dialog& d) {
        d.Pick(1);
        d.Type(L"");  // emptied: dropped on OK
        d.Press(kHighlightsAdd);
        d.Type(L"DISK");
        d.Tick(kHighlightsMatchCase, false);
        d.Choose(3);
        labelsWhileTyping = d.Labels();
        d.Press(IDOK);
    }));
    // The emptied rule still has its place in the list while the dialog is open, shown as "(new
    // rule)"; only OK drops it.
    EXPECT_EQ(labelsWhileTyping, (std::vector<std::wstring>{L"keep", L"(new rule)", L"DISK"}));
    EXPECT_EQ(error.count, 0);
    EXPECT_EQ(RuleList(), (std::vector<RuleEntry>{{L"keep", false, false, 0}, {L"DISK", false, false, 3}}));
    // The colour is stored counting from 1: colour 0 is written as 1 and colour 3 as 4. The middle
    // part is empty because neither rule has a flag set.
    EXPECT_EQ(SettingsFile.GetList(kRulesSection, kRuleKeyPrefix),
              (std::vector<std::wstring>{L"1,,keep", L"4,,DISK"}));
    Pump();
    ASSERT_TRUE(frame->HasDoc(log));
    // Styles the text again under the new rules. "DISK" also matches "disk" because Match case is
    // off, so that line gets the band of colour 3.
    view.Call(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(view.Call(SCI_GETSTYLEAT, diskLine), BandStyle(0, 3));
}
