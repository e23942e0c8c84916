// Find again, find selection and Go To, as the window's commands run them.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "search/Find.h"

#include <optional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "shell/CommandTable.h"
#include "support/WindowTest.h"

namespace {

TEST(GoToParsing, LineAndColumn) {
    struct Case {
        const wchar_t* text;
        bool read;
        int64_t line, column;
    } cases[] = {
        {L"12:5", true, 12, 5},    {L"12", true, 12, 0},
        {L"12 :5", true, 12, 0},   {L"12: 5", true, 12, 5},
        {L"  +7:-3", true, 7, -3}, {L"-1", true, -1, 0},
        {L"0", true, 0, 0},        {L"12:x", true, 12, 0},
        {L"12:", true, 12, 0},     {L"3abc", true, 3, 0},
        {L"\t9", true, 9, 0},      {L"", false, 0, 0},
        {L"x12", false, 0, 0},     {L"-", false, 0, 0},
        {L": 5", false, 0, 0},     {L"99999999999999999999", true, INT64_MAX, 0},
        {L"0x10", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        // Both outputs start at a value no case expects, so "12" passes only if the parser itself
        // sets the column to 0.
        int64_t line = 42, column = 42;
        EXPECT_EQ(ParseLineColumn(c.text, line, column), c.read);
        // When parsing fails, only the return value is checked; the outputs are left open.
        if (!c.read) continue;
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
    }
}

// ParseOffset has no failure result: unreadable text gives 0, the same as a real 0. The hex prefix
// works in either case and after a sign, so "0x1F0" is 1*256 + 15*16 + 0 = 496 and "-0x10" is -16.
// A leading zero alone does not mean octal: "0755" is 755.
TEST(GoToParsing, Offset) {
    struct Case {
        const wchar_t* text;
        int64_t want;
    } cases[] = {
        {L"0x1F0", 496}, {L"0X1f0", 496},
        {L"496", 496},   {L"0755", 755},
        {L"-5", -5},     {L"  12 ", 12},
        {L"+8", 8},      {L"0x", 0},
        {L"0xg", 0},     {L"12ab", 12},
        {L"abc", 0},     {L"", 0},
        {L"-0x10", -16}, {L"0x7fffffffffffffff1", INT64_MAX},
        {L"--5", 0},     {L"1 2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(ParseOffset(c.text), c.want);
    }
}

// The prompt's answers and what it was asked.
struct PromptLog {
    std::optional<std::wstring> answer;  // none: Cancel
    std::vector<std::wstring> asked;     // title | text | value
};
// The prompt hook captures nothing, so it reaches the running test's log through this pointer.
// SetUp sets it before the hooks go in.
PromptLog* g_prompt = nullptr;

// The hooks are static because SetHooksForTests is given their address. One object serves every
// test, since the lambda looks up the current log on each call.
const dialogs::Hooks& PromptHooks() {
    static dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.prompt = [](HWND, const std::wstring& title, const std::wstring& text, std::wstring& value) {
            // Logged before the answer is looked at, so a cancelled prompt is recorded too, and
            // value is still the text the box was filled with.
            g_prompt->asked.push_back(title + L"|" + text + L"|" + value);
            if (!g_prompt->answer) return false;
            value = *g_prompt->answer;
            return true;
        };
        return h;
    }();
    return hooks;
}

class FindCommandsTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The search options are global, so they are reset here and again in TearDown to keep one
        // test's settings out of the next.
        TheSearchOptions = SearchOptions{};
        SetSearchBeepForTests([](unsigned) {});
        g_prompt = &prompt;
        dialogs::SetHooksForTests(&PromptHooks());
        frame = NewFrameWithUntitled(UiMode::Expert);
        ASSERT_TRUE(frame);
        view = &frame->panes[frame->activePane].view;
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        SetSearchBeepForTests(nullptr);
        TheSearchOptions = SearchOptions{};
        DestroyWindows();
        ForgetDocuments();
    }

    void SetText(const std::string& text) const {
        view->Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        view->SetSel(0, 0);
        // Clears any earlier notice, so a test sees only what its own commands report.
        frame->noticeText.clear();
    }
    // Byte positions with the smaller one first, so the pair does not tell which end the caret is
    // on.
    std::pair<int64_t, int64_t> Selection() const {
        return {view->Call(SCI_GETSELECTIONSTART), view->Call(SCI_GETSELECTIONEND)};
    }
    // Runs the command with the prompt answering (none: Cancel); what the prompt was asked.
    std::wstring RunPrompted(int command, std::optional<std::wstring> answer) {
        prompt.asked.clear();
        prompt.answer = std::move(answer);
        frame->RunCommand(command);
        // Any count other than one gives a text such as "asked 0 times", which fails the caller's
        // comparison and shows the count.
        return prompt.asked.size() == 1 ? prompt.asked[0]
                                        : L"asked " + std::to_wstring(prompt.asked.size()) + L" times";
    }
    int64_t CaretLine() const { return view->Call(SCI_LINEFROMPOSITION, view->Call(SCI_GETCURRENTPOS)); }
    // SCI_GETCOLUMN counts a tab by its display width, so this is a visual column and not a byte
    // offset into the line.
    int64_t CaretColumn() const { return view->Call(SCI_GETCOLUMN, view->Call(SCI_GETCURRENTPOS)); }

    Frame* frame = nullptr;
    EditorView* view = nullptr;
    PromptLog prompt;
};

// "two" stands at 4-7 and 12-15. Each search goes on from the current selection, so the third
// forward step has to wrap, and the backward step from the first match wraps the other way.
TEST_F(FindCommandsTest, FindNextAndPreviousFromTheCommands) {
    SetText("one two one two");
    TheSearchOptions.what = "two";
    frame->RunCommand(cmd::SearchFindNext);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{4}, int64_t{7}));
    frame->RunCommand(cmd::SearchFindNext);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{12}, int64_t{15}));
    EXPECT_TRUE(frame->noticeText.empty());
    frame->RunCommand(cmd::SearchFindNext);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{4}, int64_t{7}));
    EXPECT_EQ(frame->noticeText, L"Search wrapped to the start.");
    frame->RunCommand(cmd::SearchFindPrevious);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{12}, int64_t{15}));
    EXPECT_EQ(frame->noticeText, L"Search wrapped to the end.");
}

TEST_F(FindCommandsTest, FindAgainFailures) {
    SetText("abc");
    EXPECT_FALSE(FindAgain(frame, false));  // no find text: the Find dialog's turn, nothing searched
    EXPECT_TRUE(frame->noticeText.empty());
    ASSERT_TRUE(FindDialogShown());
    EXPECT_EQ(FindDialogTab(), kFindTabFind);
    // Hidden again, the dialog is not read: the searches below take the record as it is set.
    SendMessageW(FindDialogWindow(), WM_COMMAND, IDCANCEL, 0);

    struct Case {
        const char* what;
        SearchMode mode;
        bool wrap;
        const wchar_t* notice;
    } cases[] = {
        {"zz", SearchMode::Normal, true, L"Can't find \"zz\""},
        {"\\tzz", SearchMode::Extended, true, L"Can't find \"\\tzz\""},  // the text as typed
        {"a(", SearchMode::RegularExpression, true, L"Invalid regular expression."},
        {"a", SearchMode::Normal, false, L"Can't find \"a\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The caret starts at the end of the text, so with wrap off the "a" at 0 is out of reach
        // and the last case fails although the text contains it.
        view->SetSel(3, 3);
        TheSearchOptions.what = c.what;
        TheSearchOptions.mode = c.mode;
        TheSearchOptions.wrap = c.wrap;
        EXPECT_FALSE(FindAgain(frame, false));
        EXPECT_EQ(frame->noticeText, c.notice);
    }
}

TEST_F(FindCommandsTest, FindSelectionSearchesTheLiteralSelection) {
    SetText("a.b axb a.b");
    // Regular expression mode and no wrapping are set so that the command must override both: as a
    // pattern, "a.b" would match "axb" at 4 first.
    TheSearchOptions.mode = SearchMode::RegularExpression;
    TheSearchOptions.wrap = false;
    view->SetSel(0, 3);
    frame->RunCommand(cmd::SearchFindSelectedNext);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{8}, int64_t{11}));  // not "axb"
    EXPECT_EQ(TheSearchOptions.what, "a.b");
    EXPECT_EQ(TheSearchOptions.mode, SearchMode::Normal);
    EXPECT_EQ(TheSettings.FindHistory.front(), L"a.b");
    // It always wraps, whatever the option says; later F3 searches the same literal text.
    frame->RunCommand(cmd::SearchFindSelectedNext);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{0}, int64_t{3}));
    EXPECT_EQ(frame->noticeText, L"Search wrapped to the start.");
    frame->RunCommand(cmd::SearchFindSelectedPrevious);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{8}, int64_t{11}));
    frame->noticeText.clear();
    // Going back from 8-11, a search still in regular expression mode would stop at "axb"; landing
    // on 0-3 shows the literal mode was kept.
    frame->RunCommand(cmd::SearchFindPrevious);
    EXPECT_EQ(Selection(), std::make_pair(int64_t{0}, int64_t{3}));
}

TEST_F(FindCommandsTest, FindSelectionTakesTheWordAtTheCaret) {
    SetText("alpha beta alpha");
    // The word is 11-16 and nothing follows it, so the forward search wraps to the first "alpha"
    // at 0-5.
    view->SetSel(13, 13);  // inside the last "alpha"
    EXPECT_TRUE(FindSelection(frame, false));
    EXPECT_EQ(Selection(), std::make_pair(int64_t{0}, int64_t{5}));
    EXPECT_EQ(frame->noticeText, L"Search wrapped to the start.");
    EXPECT_EQ(TheSearchOptions.what, "alpha");

    // The caret outside any word: nothing at all changes.
    SetText("alpha  beta");
    TheSearchOptions.what = "kept";
    const size_t historySize = TheSettings.FindHistory.size();
    // Position 6 lies between the two blanks. At 5 or 7 the caret would touch the end or start of
    // a word.
    view->SetSel(6, 6);
    EXPECT_FALSE(FindSelection(frame, false));
    EXPECT_EQ(TheSearchOptions.what, "kept");
    EXPECT_EQ(Selection(), std::make_pair(int64_t{6}, int64_t{6}));
    EXPECT_EQ(TheSettings.FindHistory.size(), historySize);
}

TEST_F(FindCommandsTest, GoToLine) {
    std::string text;
    for (int i = 1; i <= 20; ++i) text += (i == 3 ? std::string("\tshort") : "line " + std::to_string(i)) + "\n";
    struct Case {
        const wchar_t* answer;
        int64_t line;  // 0-based, where the caret ends
        int64_t column;
    } cases[] = {
        {L"12:5", 11, 4}, {L"12", 11, 0}, {L"12 :5", 11, 0}, {L"-1", 20, 0},  {L"0", 0, 0},
        {L"3:40", 2, 9},  {L"3:6", 2, 5}, {L"3:2", 2, 0},    {L"999", 20, 0}, {L"-2", 19, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.answer));
        SetText(text);
        // Index 5 is what the prompt shows as 6, and no case ends on that line, so a command that
        // did nothing would fail.
        view->Call(SCI_GOTOLINE, 5);
        EXPECT_EQ(RunPrompted(cmd::SearchGoTo, c.answer),
                  L"Go To Line|Line number (1 - 21). Use line:column to jump to a column:|6");
        EXPECT_EQ(CaretLine(), c.line);
        EXPECT_EQ(CaretColumn(), c.column);
        // After the prompt closes, the keyboard focus must be back in the editor.
        EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), view->hwnd);
    }
    // Cancel and unreadable text leave the caret where it was.
    for (std::optional<std::wstring> answer : {std::optional<std::wstring>(), std::optional<std::wstring>(L"x")}) {
        SetText(text);
        view->Call(SCI_GOTOLINE, 5);
        RunPrompted(cmd::SearchGoTo, answer);
        EXPECT_EQ(CaretLine(), 5);
    }
    // A one-line document: 1 in the prompt text and in the box.
    SetText("only");
    EXPECT_EQ(RunPrompted(cmd::SearchGoTo, std::nullopt),
              L"Go To Line|Line number (1 - 1). Use line:column to jump to a column:|1");
}

TEST_F(FindCommandsTest, GoToOffset) {
    std::string text(1000, 'x');
    // Two bytes replace two, so the length stays 1000.
    text.replace(10, 2, "\xC3\xA9");  // é at bytes 10-11
    struct Case {
        const wchar_t* answer;
        int64_t position;
    } cases[] = {
        {L"0x1F0", 496}, {L"496", 496}, {L"0755", 755}, {L"-5", 0}, {L"99999", 1000}, {L"11", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.answer));
        SetText(text);
        // Inside a character the caret goes where the control puts it.
        view->Call(SCI_GOTOPOS, static_cast<uptr_t>(c.position));
        // The expected position is measured, not taken from the table, because 11 falls inside the
        // two-byte character.
        const int64_t want = view->Call(SCI_GETCURRENTPOS);
        // Moves away again, so the box must show 7 and the command has to move the caret itself.
        view->Call(SCI_GOTOPOS, 7);
        EXPECT_EQ(RunPrompted(cmd::SearchGoToOffset, c.answer),
                  L"Go to Offset|Byte offset in the document (decimal, or hex like 0x1F0):|7");
        EXPECT_EQ(view->Call(SCI_GETCURRENTPOS), want);
    }
}

}  // namespace
