// The clipboard history: what is kept, how entries are labelled in the panel and the popup menu, and
// the Clipboard History panels of two windows.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include "panels/ClipboardHistory.h"

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using History = std::vector<std::wstring>;

// Checks a clipboard history shared by the whole process, the labels made from its entries, and
// the panels that list it. Texts enter through one add function, which keeps them newest first and
// trims them to a limit in the settings; the panels and the popup menu then show shortened labels
// of the same entries in the same order. Because the history and the settings outlive a single
// test, the fixture empties the history before and after each one. The last test drives two panels
// at once and expects a change made through either to show in both.
class ClipboardHistoryTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        ext::ClipboardHistory().clear();
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        ext::ClipboardHistory().clear();
        // The tests change ClipboardMax and CaptureAll, which would otherwise carry over into
        // whatever runs next.
        ResetSettings();
    }

    static std::vector<std::wstring> ListItems(HWND list) {
        std::vector<std::wstring> out;
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT also writes. That null
            // lands on the string's own terminator, so the buffer needs no extra unit.
            std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(ClipboardHistoryTest, KeepsDistinctTextsNewestFirstUpToMax) {
    // Adding "A" again moves it to the front instead of listing it twice.
    for (const wchar_t* text : {L"A", L"B", L"A"}) ext::AddToClipboardHistory(text);
    EXPECT_EQ(ext::ClipboardHistory(), (History{L"A", L"B"}));

    TheSettings.ClipboardMax = 3;
    for (const wchar_t* text : {L"1", L"2", L"3", L"4"}) ext::AddToClipboardHistory(text);
    EXPECT_EQ(ext::ClipboardHistory(), (History{L"4", L"3", L"2"}));

    // Empty texts and texts over 1,048,576 units are left out; "a" and "A" are different texts.
    ext::AddToClipboardHistory(std::wstring());
    // One unit over the limit is dropped, while the text of exactly 1,048,576 units further down
    // is kept. "4 " counts as new beside "4" because the trailing space is compared too, and it
    // pushes out "2" under the maximum of 3.
    ext::AddToClipboardHistory(std::wstring(1048577, L'x'));
    ext::AddToClipboardHistory(L"4 ");
    EXPECT_EQ(ext::ClipboardHistory(), (History{L"4 ", L"4", L"3"}));
    ext::AddToClipboardHistory(std::wstring(1048576, L'x'));
    EXPECT_EQ(ext::ClipboardHistory().front().size(), 1048576u);

    // With a maximum of zero or less, the next add leaves the history empty, dropping the earlier
    // entries along with the new text.
    for (const int max : {0, -5}) {
        TheSettings.ClipboardMax = max;
        ext::AddToClipboardHistory(L"gone");
        EXPECT_TRUE(ext::ClipboardHistory().empty()) << max;
    }
}

TEST_F(ClipboardHistoryTest, PanelAndMenuLabelsAreCut) {
    const std::wstring long200(200, L'p');
    struct Case {
        std::wstring entry;
        std::wstring panel;
        std::wstring menu;  // as the first entry of the menu
    } cases[] = {
        {L"short", L"short", L"&1  short"},
        {long200, std::wstring(120, L'p') + L"  \u2026", L"&1  " + std::wstring(70, L'p') + L" \u2026"},
        {std::wstring(120, L'q'), std::wstring(120, L'q'), L"&1  " + std::wstring(70, L'q') + L" \u2026"},
        {L"x\r\nsecond line", L"x  \u2026", L"&1  x \u2026"},
        {L"\nafter a break", L"  \u2026", L"&1   \u2026"},
        {L"R&B && more", L"R&B && more", L"&1  R&&B &&&& more"},
    };
    // The panel cuts after 120 units and the menu after 70, so 120 units pass whole in one and are
    // cut in the other. A line break also ends the label, and a text that starts with one keeps
    // just the ellipsis. The menu doubles each ampersand, since a single one would mark a
    // mnemonic; the list shows them as they are.
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.entry.substr(0, 20)));
        EXPECT_EQ(ext::ClipboardPanelText(c.entry), c.panel);
        EXPECT_EQ(ext::ClipboardMenuText(c.entry, 0), c.menu);
    }
    // Mnemonics 1 to 9, then four spaces where the number would stand.
    EXPECT_EQ(ext::ClipboardMenuText(L"e", 8), L"&9  e");
    // The index counts from zero: 8 is the ninth entry and the last with a digit.
    EXPECT_EQ(ext::ClipboardMenuText(L"e", 9), L"    e");
    EXPECT_EQ(ext::ClipboardMenuText(L"e", 19), L"    e");
}

TEST_F(ClipboardHistoryTest, MenuOffersTheFirstTwentyEntries) {
    // Adding from 25 down to 1 makes "entry 1" the newest, so menu row i holds "entry i + 1". The
    // ClipboardMax in force has to be at least 20 for the menu to fill.
    for (int i = 25; i >= 1; --i) ext::AddToClipboardHistory(L"entry " + std::to_wstring(i));
    HMENU menu = ext::BuildClipboardHistoryMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 20);
    for (int i = 0; i < 20; ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        EXPECT_EQ(static_cast<int>(GetMenuItemID(menu, i)), 6450 + i);
        EXPECT_EQ(std::wstring(text), ext::ClipboardMenuText(L"entry " + std::to_wstring(i + 1), static_cast<size_t>(i)));
    }
    // The menu belongs to no window, so nothing else would free it.
    DestroyMenu(menu);

    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    ext::ClipboardHistory().clear();
    ext::ShowClipboardHistoryMenu(frame);
    EXPECT_EQ(frame->noticeText, L"The clipboard history is empty. Copy something first.");
}

// Two windows with the panel: a Delete in one leaves the other listing exactly the history, so that
// what it pastes is what it shows.
TEST_F(ClipboardHistoryTest, PanelsOfTwoWindowsFollowDeleteAndClear) {
    Frame* first = NewFrameWithUntitled(UiMode::Expert);
    Frame* second = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_TRUE(first && second);
    first->ShowPanel(kPanelClipboard, true);
    second->ShowPanel(kPanelClipboard, true);
    auto* one = static_cast<ClipboardPanel*>(first->panelHost->Get(kPanelClipboard, false));
    auto* two = static_cast<ClipboardPanel*>(second->panelHost->Get(kPanelClipboard, false));
    ASSERT_TRUE(one && two && one->list && two->list);
    // Each open panel is registered exactly once.
    EXPECT_EQ(std::count(OpenClipboardPanels().begin(), OpenClipboardPanels().end(), one), 1);
    EXPECT_EQ(std::count(OpenClipboardPanels().begin(), OpenClipboardPanels().end(), two), 1);

    for (const wchar_t* text : {L"gamma", L"beta\r\nmore", L"alpha"}) ext::AddToClipboardHistory(text);
    const std::vector<std::wstring> shown = {L"alpha", L"beta  \u2026", L"gamma"};
    EXPECT_EQ(ListItems(one->list), shown);
    EXPECT_EQ(ListItems(two->list), shown);
    wchar_t status[256] = {};
    GetWindowTextW(two->status, status, 256);
    EXPECT_STREQ(status, L"Recording copies made in Orvane. Double-click to paste.");

    SendMessageW(one->list, LB_SETCURSEL, 0, 0);
    one->RunMenuCommand(ClipboardPanel::kMenuDelete);
    EXPECT_EQ(ext::ClipboardHistory(), (History{L"beta\r\nmore", L"gamma"}));
    EXPECT_EQ(ListItems(two->list), (std::vector<std::wstring>{L"beta  \u2026", L"gamma"}));

    // The other window pastes the entry it shows, the whole text, into its own view.
    SendMessageW(two->list, LB_SETCURSEL, 0, 0);
    // The double-click is passed in as its notification. Row 0 reads "beta" with an ellipsis, yet
    // the full two lines are pasted, so the text has to come from the history and not from the
    // label.
    two->OnCommand(ClipboardPanel::kListId, LBN_DBLCLK, two->list);
    EXPECT_EQ(ActiveView(second).Text(), "beta\r\nmore");
    EXPECT_EQ(ActiveView(first).Text(), "");

    // Copy puts the selected entry on the clipboard; with no entry selected nothing happens.
    SendMessageW(two->list, LB_SETCURSEL, 1, 0);
    two->RunMenuCommand(ClipboardPanel::kMenuCopy);
    EXPECT_EQ(GetClipboardText(two->hwnd), L"gamma");
    EXPECT_EQ(ext::ClipboardHistory().front(), L"beta\r\nmore") << "the panel's own copy is not recorded here";
    // An index of -1 clears the selection of the list box, so Delete has no entry to act on and
    // both remain.
    SendMessageW(one->list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    one->RunMenuCommand(ClipboardPanel::kMenuDelete);
    EXPECT_EQ(ext::ClipboardHistory().size(), 2u);

    // The setting changes before Clear runs, and afterwards the status line of the other window
    // has to show the new wording.
    TheSettings.CaptureAll = true;
    one->RunMenuCommand(ClipboardPanel::kMenuClear);
    EXPECT_TRUE(ext::ClipboardHistory().empty());
    EXPECT_TRUE(ListItems(one->list).empty());
    EXPECT_TRUE(ListItems(two->list).empty());
    GetWindowTextW(two->status, status, 256);
    EXPECT_STREQ(status, L"Recording copies from all apps. Double-click to paste.");

    // A closed panel leaves its slot.
    second->ShowPanel(kPanelClipboard, false);
    DestroyWindow(second->hwnd);
    Pump();
    // The panel may be gone by now, so its pointer is only compared as an address and not
    // followed. The add after it checks that the remaining panel is still updated.
    EXPECT_EQ(std::count(OpenClipboardPanels().begin(), OpenClipboardPanels().end(), two), 0);
    ext::AddToClipboardHistory(L"after");
    EXPECT_EQ(ListItems(one->list), (std::vector<std::wstring>{L"after"}));
}

}  // namespace
