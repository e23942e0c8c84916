// The editor's context menu, built for real windows of each mode under Wine and read back item by
// item; the spelling entries with a test speller; the popup driven through the tracking seam and once
// for real.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <scintilla/Scintilla.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "document/Styling.h"
#include "languages/Spelling.h"
#include "lsp/Lsp.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/EditorMenu.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"
#include "shell/MenuTestSupport.h"
#include "support/FakeSpellChecker.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

using menutest::Item;
using menutest::Items;

// The menu's layout in one list: command ids, 0 for separators, -1 for a submenu (its title in titles).
struct Layout {
    std::vector<int> ids;
    std::vector<std::wstring> submenus;
};

// Flattens one level of the menu, so that order, separators and submenus can be compared in a
// single check. What a submenu contains is read separately, through Submenu and Ids.
Layout LayoutOf(HMENU menu) {
    Layout out;
    for (const Item& item : Items(menu)) {
        out.ids.push_back(item.submenu ? -1 : item.id);
        if (item.submenu) out.submenus.push_back(item.text);
    }
    return out;
}

// The title must match in full, with its ampersand. A null result means the submenu is absent,
// which some tests expect.
HMENU Submenu(HMENU menu, const std::wstring& title) {
    for (const Item& item : Items(menu))
        if (item.submenu && item.text == title) return item.submenu;
    return nullptr;
}

std::vector<int> Ids(HMENU menu) {
    std::vector<int> out;
    for (const Item& item : Items(menu)) out.push_back(item.submenu ? -1 : item.id);
    return out;
}

// The result points into the given vector, so callers keep the list in a variable for as long as
// they use the item.
const Item* Find(const std::vector<Item>& items, int id) {
    for (const Item& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// Each test builds menus for real windows and leaves their release to the fixture. Tests start
// without a spell checker and install a fake one through MisspeltTeh when they need it, before the
// window is made.
class EditorMenuTest : public testsupport::WindowTest {
protected:
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        // Menu labels carry shortcut texts, so the shortcuts must be loaded before a menu is
        // built; once is enough for the whole suite. The base class's version is hidden by this
        // one and has to be called by name.
        LoadShortcuts();
    }

    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        spelling::SetSpellCheckerForTests(nullptr);
    }

    // The order matters. The tracker goes first, because it refers to local variables of the
    // finished test. The save question is answered with No before the windows are destroyed, as
    // the tests leave changed documents behind and a real dialog would block the run. The hooks
    // are reset only after that.
    void TearDown() override {
        SetEditorMenuTrackerForTests(nullptr);
        spelling::ResetSpellChecker();
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
        for (HMENU m : built_) DestroyMenu(m);
        DestroyWindows();
        savedlg::ResetHooks();
        ForgetDocuments();
    }

    Frame* NewFrame(UiMode mode) {
        Frame* frame = TheApp.NewFrame(mode);
        // An ASSERT can't be used in a function that returns a value, so the failure is only
        // recorded here and the tests check the pointer again.
        EXPECT_NE(frame, nullptr);
        if (frame) frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
        Pump();
        return frame;
    }

    HMENU Build(Frame* frame) {
        // Built for the active pane's editor. The menu is attached to no window, so nothing else
        // would release it; DestroyMenu in TearDown takes its submenus along.
        HMENU menu = BuildEditorMenu(frame, frame->panes[frame->activePane].view);
        built_.push_back(menu);
        return menu;
    }

    // A checker that finds "teh" misspelt and suggests the given words for it, recording what it was told.
    void MisspeltTeh(std::vector<std::wstring> suggestions) {
        // Each call gives a new record, so a test that loops over cases starts each one with empty
        // lists.
        record_ = testsupport::UseFakeSpellChecker({L"teh"}, std::move(suggestions));
    }

    std::vector<HMENU> built_;
    // Null until MisspeltTeh is called; shared with the fake checker, which writes to it while the
    // test reads.
    std::shared_ptr<testsupport::SpellRecord> record_;
};

using namespace cmd;

TEST_F(EditorMenuTest, EntriesOfEachModeInOrder) {
    // With the setting on, an AI submenu would be added and the lists below would not match.
    TheSettings.AiEnabled = false;
    const std::vector<int> common = {EditUndo, EditRedo, 0, EditCut, EditCopy, EditPaste, EditDelete, 0, EditSelectAll};
    std::vector<int> advanced = common;
    // Each mode keeps the entries of the one below it and adds its own at the end: 9 lines in
    // Simple, 14 in Advanced, 18 in Expert, separators included.
    advanced.insert(advanced.end(), {0, EditToggleComment, BookmarkToggle, -1, EditOpenFileAtCursor});
    std::vector<int> expert = advanced;
    expert.insert(expert.end(), {0, -1, -1, TextEvaluate});
    struct Case {
        UiMode mode;
        std::vector<int> ids;
        std::vector<std::wstring> submenus;
    } cases[] = {
        {UiMode::Simple, common, {}},
        {UiMode::Advanced, advanced, {L"Style &Token"}},
        {UiMode::Expert, expert, {L"Style &Token", L"Convert &Case", L"&Encode/Decode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Frame* frame = NewFrame(c.mode);
        ASSERT_NE(frame, nullptr);
        HMENU menu = Build(frame);
        const Layout layout = LayoutOf(menu);
        EXPECT_EQ(layout.ids, c.ids);
        EXPECT_EQ(layout.submenus, c.submenus);
        if (c.mode != UiMode::Simple)
            { EXPECT_EQ(Ids(Submenu(menu, L"Style &Token")),
                      (std::vector<int>{MarkStyle1, MarkStyle2, MarkStyle3, MarkStyle4, MarkStyle5, 0, MarkClearAll})); }
        if (c.mode == UiMode::Expert) {
            EXPECT_EQ(Ids(Submenu(menu, L"Convert &Case")),
                      (std::vector<int>{CaseUpper, CaseLower, CaseTitle, CaseSentence, CaseInvert}));
            EXPECT_EQ(Ids(Submenu(menu, L"&Encode/Decode")),
                      (std::vector<int>{CodeBase64Encode, CodeBase64Decode, CodeUrlEncode, CodeUrlDecode,
                                        CodeHtmlEncode, CodeHtmlDecode}));
        }
        // Labels carry the first shortcut after a tab.
        const auto items = Items(menu);
        const Item* undo = Find(items, EditUndo);
        ASSERT_NE(undo, nullptr);
        EXPECT_EQ(undo->text, std::wstring(FindCommand(EditUndo)->label) + L"\t" + CommandShortcutText(EditUndo));
        // The window goes before the next mode's turn, so the cases don't pile up frames in the
        // application.
        DestroyWindow(frame->hwnd);
        Pump();
    }
}

TEST_F(EditorMenuTest, CodeSubmenuFollowsLanguageServerStateAndAiSubmenuTheSetting) {
    Frame* frame = NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    TheSettings.AiEnabled = true;
    HMENU plain = Build(frame);
    EXPECT_EQ(Submenu(plain, L"C&ode"), nullptr);
    ASSERT_NE(Submenu(plain, L"AI Comman&ds"), nullptr);
    EXPECT_EQ(Ids(Submenu(plain, L"AI Comman&ds")), (std::vector<int>{AIExplain, AIRewrite, AIFix, AITranslate}));

    // An empty state object is enough for the submenu to appear: the menu looks at whether the
    // document has one, and no server has to run. The AI setting is turned off in the same step,
    // which shows that the two submenus depend on separate conditions.
    frame->ActiveDoc()->lsp = std::make_shared<LspDoc>();
    TheSettings.AiEnabled = false;
    // A menu is a snapshot of the state at the time it is built, so the change shows only in a new
    // one.
    HMENU withServer = Build(frame);
    ASSERT_NE(Submenu(withServer, L"C&ode"), nullptr);
    EXPECT_EQ(Ids(Submenu(withServer, L"C&ode")),
              (std::vector<int>{CodeGoToDefinition, CodeFindReferences, CodeShowInformation, CodeRenameSymbol,
                                CodeFormat, CodeQuickFix}));
    EXPECT_EQ(Submenu(withServer, L"AI Comman&ds"), nullptr);
    // The Code submenu comes last, after a separator.
    const Layout layout = LayoutOf(withServer);
    // Guards the index below, which would wrap around on a shorter list.
    ASSERT_GE(layout.ids.size(), 2u);
    EXPECT_EQ(layout.ids[layout.ids.size() - 2], 0);
    EXPECT_EQ(layout.submenus.back(), L"C&ode");
    // The made-up state is taken away again before the document is closed in TearDown.
    frame->ActiveDoc()->lsp.reset();
}

TEST_F(EditorMenuTest, EntriesAreGreyedAndCheckedAsTheWindowSays) {
    Frame* frame = NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[frame->activePane].view;
    {
        const auto items = Items(Build(frame));
        ASSERT_NE(Find(items, EditUndo), nullptr);
        // The new document has no edit yet. ReplaceSel below creates one, and the next menu offers
        // Undo.
        EXPECT_TRUE(Find(items, EditUndo)->state & MFS_GRAYED) << "nothing to undo";
        EXPECT_FALSE(Find(items, EditSelectAll)->state & MFS_GRAYED);
    }
    view.ReplaceSel("typed");
    {
        const auto items = Items(Build(frame));
        EXPECT_FALSE(Find(items, EditUndo)->state & MFS_GRAYED);
    }
    // The item helper itself: checked from the window's state, and nothing for a command above the mode.
    HMENU menu = CreatePopupMenu();
    built_.push_back(menu);
    AppendContextItem(frame, menu, ModeExpert);
    AppendContextItem(frame, menu, ModeSimple);
    // The mode is changed directly for a single call, without going through a mode switch, and put
    // back at once so that the frame is consistent when it is destroyed.
    frame->mode = UiMode::Simple;
    AppendContextItem(frame, menu, TextEvaluate);
    frame->mode = UiMode::Expert;
    const auto items = Items(menu);
    // Three calls leave two items: the one for TextEvaluate appended nothing. The window is in
    // Expert mode, so the first item is checked and the second is not.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].state & MFS_CHECKED);
    EXPECT_FALSE(items[1].state & MFS_CHECKED);
}

TEST_F(EditorMenuTest, SpellingEntriesForAMarkedWordAtTheCaret) {
    // The ampersand in "R&B" is there on purpose: in a menu text a single one marks the access key
    // and disappears, so the entry must double it.
    MisspeltTeh({L"the", L"tea", L"R&B"});
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TheSettings.AiEnabled = false;
    EditorView& view = frame->panes[frame->activePane].view;
    view.ReplaceSel("teh cat");
    view.CheckSpelling(true);
    // The word covers positions 0 to 3, so the caret is inside it. An empty selection stands for
    // the caret alone.
    view.SetSel(1, 1);

    HMENU menu = Build(frame);
    const auto items = Items(menu);
    ASSERT_GE(items.size(), 8u);
    // Suggestions are numbered from 6400 in the checker's order, so "tea" is 6401.
    EXPECT_EQ(items[0].id, 6400);
    EXPECT_EQ(items[0].text, L"the");
    EXPECT_EQ(items[1].text, L"tea");
    EXPECT_EQ(items[2].text, L"R&&B");
    EXPECT_TRUE(items[3].separator);
    EXPECT_EQ(items[4].id, SpellAddWord);
    EXPECT_EQ(items[4].text, L"&Add \"teh\" to Dictionary");
    EXPECT_EQ(items[5].id, SpellIgnore);
    EXPECT_EQ(items[5].text, L"&Ignore All");
    EXPECT_TRUE(items[6].separator);
    EXPECT_EQ(items[7].id, EditUndo);

    // A word without a mark, or a caret between words, adds nothing; just after the word still counts.
    view.SetSel(5, 5);
    // Position 5 is in "cat", which has no mark. Position 3, tested next, is the end of "teh" and
    // still belongs to it.
    EXPECT_EQ(Items(Build(frame))[0].id, EditUndo);
    view.SetSel(3, 3);
    EXPECT_EQ(Items(Build(frame))[0].id, 6400);

    // Choosing a suggestion replaces the word as one undo step.
    view.SetSel(1, 1);
    // The menu is built again after the caret moved, so that the command and the menu belong to
    // the same word, as they do when a user picks an entry.
    Build(frame);
    frame->RunCommand(6401);
    EXPECT_EQ(view.Text(), "tea cat");
    // A single undo has to bring the old word back; if removing and inserting were separate steps,
    // it would stop halfway.
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "teh cat") << "the replacement is one undo step";
}

// The menu of the other pane's editor (not the active one) offers that pane's word, and the chosen
// suggestion replaces it there.
TEST_F(EditorMenuTest, ASuggestionGoesToThePaneTheMenuWasOpenedOn) {
    MisspeltTeh({L"the"});
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TheSettings.AiEnabled = false;
    frame->SetSplit(true);
    frame->ShowDoc(TheApp.NewUntitled(), true, 1, false);
    Pump();
    EditorView& left = frame->panes[0].view;
    EditorView& right = frame->panes[1].view;
    left.ReplaceSel("teh cat");
    right.ReplaceSel("dog teh");
    // Both panes have a marked "teh" at the caret, so a replacement in the wrong pane would show
    // up in its text.
    for (EditorView* view : {&left, &right}) view->CheckSpelling(true);
    left.SetSel(1, 1);
    right.SetSel(5, 5);
    // The left pane is made the active one, while the menu is opened on the right one.
    frame->FocusPane(0);
    ASSERT_EQ(frame->activePane, 0);

    std::vector<Item> shown;
    SetEditorMenuTrackerForTests([&](HMENU menu, POINT, HWND) {
        // The items are copied while the menu is being shown, since the handle is only known to be
        // valid during this call. The returned id stands for the user's choice.
        shown = Items(menu);
        return 6400;
    });
    frame->ShowEditorMenu(right.hwnd, POINT{-1, -1});
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0].text, L"the");
    EXPECT_EQ(shown[2].text, L"&Add \"teh\" to Dictionary");
    EXPECT_EQ(right.Text(), "dog the");
    EXPECT_EQ(left.Text(), "teh cat");
}

TEST_F(EditorMenuTest, AddAndIgnoreAllStopTheWordBeingMarked) {
    struct Case {
        int command;
        bool added;
    } cases[] = {{SpellIgnore, false}, {SpellAddWord, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // No suggestions, so the menu starts with a greyed line of id 0, followed by a separator
        // and the two dictionary entries.
        MisspeltTeh({});
        Frame* frame = NewFrame(UiMode::Advanced);
        ASSERT_NE(frame, nullptr);
        EditorView& view = frame->panes[frame->activePane].view;
        view.ReplaceSel("teh teh");
        view.CheckSpelling(true);
        view.SetSel(0, 0);
        const auto items = Items(Build(frame));
        ASSERT_GE(items.size(), 4u);
        EXPECT_EQ(items[0].id, 0) << "no suggestions: one greyed line";
        EXPECT_TRUE(items[0].state & MFS_GRAYED);
        EXPECT_EQ(items[0].text, L"(no suggestions)");

        frame->RunCommand(c.command);
        EXPECT_EQ(view.Text(), "teh teh");
        EXPECT_EQ(record_->added, c.added ? std::vector<std::wstring>{L"teh"} : std::vector<std::wstring>{});
        EXPECT_EQ(record_->ignored, c.added ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"teh"});
        // Position 5 is in the second "teh", at 4 to 7, while the command was run with the caret
        // in the first.
        EXPECT_EQ(view.Call(SCI_INDICATORVALUEAT, kIndicatorSpelling, 5), 0) << "the other one's mark went at once";
        view.SetSel(5, 5);
        EXPECT_EQ(Items(Build(frame))[0].id, EditUndo);
        DestroyWindow(frame->hwnd);
        Pump();
    }
}

TEST_F(EditorMenuTest, WithoutACheckerNothingIsMarkedOrOffered) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[frame->activePane].view;
    view.ReplaceSel("qwxzt");
    // There is no checker to place a mark, so one is painted by hand over the five letters;
    // CheckSpelling then has something old to remove.
    view.Call(SCI_SETINDICATORCURRENT, kIndicatorSpelling);
    view.Call(SCI_INDICATORFILLRANGE, 0, 5);
    view.CheckSpelling(true);
    EXPECT_EQ(view.Call(SCI_INDICATORVALUEAT, kIndicatorSpelling, 2), 0) << "old marks are cleared";
    view.SetSel(2, 2);
    EXPECT_EQ(Items(Build(frame))[0].id, EditUndo);
    // A suggestion command without a suggestion behind it must leave the text alone.
    frame->RunCommand(6400);
    EXPECT_EQ(view.Text(), "qwxzt");
}

TEST_F(EditorMenuTest, ShowingPlacesTheCaretAndRunsTheChoice) {
    Frame* frame = NewFrame(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[frame->activePane].view;
    view.ReplaceSel("alpha beta gamma");
    struct Seen {
        int calls = 0;
        POINT at{};
        HWND owner = nullptr;
        int firstId = 0;
    } seen;
    int answer = 0;
    // The lambda holds `answer` and `seen` by reference, so changing `answer` later picks another
    // choice without a new tracker. 0 is what a dismissed menu returns.
    SetEditorMenuTrackerForTests([&](HMENU menu, POINT at, HWND owner) {
        ++seen.calls;
        seen.at = at;
        seen.owner = owner;
        seen.firstId = Items(menu)[0].id;
        return answer;
    });
    // Scintilla gives positions in the editor's client area, while a menu is placed in screen
    // coordinates.
    auto screenOf = [&](int64_t position) {
        POINT p{static_cast<LONG>(view.Call(SCI_POINTXFROMPOSITION, 0, position)),
                static_cast<LONG>(view.Call(SCI_POINTYFROMPOSITION, 0, position))};
        ClientToScreen(view.hwnd, &p);
        return p;
    };

    // Keyboard: at the caret.
    view.SetSel(6, 6);
    const POINT caret = screenOf(6);
    // A point of -1, -1 is what Windows sends with WM_CONTEXTMENU when the menu was asked for by
    // keyboard.
    frame->ShowEditorMenu(view.hwnd, POINT{-1, -1});
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.at.x, caret.x);
    EXPECT_EQ(seen.at.y, caret.y);
    EXPECT_EQ(seen.owner, frame->hwnd);
    EXPECT_EQ(seen.firstId, EditUndo);

    // A click without a selection moves the caret to the clicked character.
    POINT click = screenOf(12);
    // A small step right and down puts the point inside the character and not on its edge, where
    // the nearest position could be another one.
    click.x += 1;
    click.y += 2;
    frame->ShowEditorMenu(view.hwnd, click);
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), 12);
    EXPECT_EQ(seen.at.x, click.x);

    // A click beside a selection keeps it.
    view.SetSel(0, 5);
    // The click is at position 12, well outside the selection from 0 to 5.
    frame->ShowEditorMenu(view.hwnd, click);
    EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(view.Call(SCI_GETSELECTIONEND), 5);

    // The chosen command runs; dismissing runs nothing.
    view.SetSel(2, 2);
    answer = 0;
    frame->ShowEditorMenu(view.hwnd, POINT{-1, -1});
    EXPECT_TRUE(view.SelectionEmpty());
    answer = EditSelectAll;
    frame->ShowEditorMenu(view.hwnd, POINT{-1, -1});
    EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 0);
    // "alpha beta gamma" has 16 characters, so Select All has really run.
    EXPECT_EQ(view.Call(SCI_GETSELECTIONEND), 16);

    // Any other window gets no menu.
    const int before = seen.calls;
    frame->ShowEditorMenu(frame->hwnd, POINT{-1, -1});
    frame->ShowEditorMenu(nullptr, POINT{-1, -1});
    EXPECT_EQ(seen.calls, before);
}

// The real popup opens on a right click sent to the editor and is dismissed once it is on screen; on a
// busy machine Wine may show it some ticks after its menu loop started.
bool g_popupSeen = false;
// Ticks that CloseMenu still waits for the popup: 40 at 150 ms are about 6 seconds for one
// attempt. It is a global, like the flag above, because a timer callback gets no pointer of the
// caller's.
int g_ticksLeft = 0;
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    // "#32768" is the window class of Windows' popup menus.
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup)) g_popupSeen = true;
    else if (--g_ticksLeft > 0) return;
    KillTimer(nullptr, id);
    // EndMenu works on the calling thread's menu. The callback runs on that thread, because the
    // menu's own message loop dispatches the timer.
    EndMenu();
}

TEST_F(EditorMenuTest, RightClickOpensThePopup) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[frame->activePane].view;
    view.ReplaceSel("one two");
    // The test programs share one display: a window of another program taking the foreground ends a
    // menu loop before its popup shows (on a loaded machine three times running within 0.4 s), so a
    // popup that never showed is asked for again.
    g_popupSeen = false;
    // Stops at the first popup seen, and after ten attempts at the latest.
    for (int attempt = 0; attempt < 10 && !g_popupSeen; ++attempt) {
        SetForegroundWindow(frame->hwnd);
        g_ticksLeft = 40;
        // The timer must run before the message is sent, as nothing else would close the menu.
        // Without a window the given id is ignored, so the returned one is needed to stop it.
        const UINT_PTR timer = SetTimer(nullptr, 0, 150, CloseMenu);
        ASSERT_NE(timer, 0u);
        // No tracker is installed here, so the real menu opens, and the call returns only once its
        // loop has ended.
        SendMessageW(view.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.hwnd), MAKELPARAM(-1, -1));
        // Needed when the loop ended before CloseMenu stopped the timer itself; a leftover timer
        // would otherwise fire into the next attempt. If it is gone already, the call just fails.
        KillTimer(nullptr, timer);
    }
    EXPECT_TRUE(g_popupSeen);
    EXPECT_EQ(view.Text(), "one two") << "dismissing runs nothing";
}

}  // namespace
