// The Character Map: entities, escapes and the list's texts by tables, the type-ahead, and the panel
// in a window with its owner-data list.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include "panels/CharMap.h"

#include <commctrl.h>

#include <string>

#include "base/Text.h"
#include "dialogs/DialogTestSupport.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// Checks a character map from its text functions up to the panel that lists them. Tables pin the
// entity, escape and cell strings of single code points, and the type-ahead search over a block
// given by its first code and its size. The fixture then opens the panel in a frame, picks list
// items and runs the insert and copy calls, whose results are read back from the active view and
// the clipboard. An item index is the offset from the block's first code, so item 0x21 of the
// block at 0x20 is U+0041.
TEST(CharMapText, EntitiesEscapesAndCells) {
    struct Case {
        uint32_t code;
        const wchar_t* entity;
        const wchar_t* escape;
        const wchar_t* cells[4];
    } cases[] = {
        {0x26, L"&amp;", L"\\u0026", {L"U+0026", L"&", L"38", L"&amp;"}},
        {0x22, L"&quot;", L"\\u0022", {L"U+0022", L"\"", L"34", L"&quot;"}},
        {0x41, L"&#65;", L"\\u0041", {L"U+0041", L"A", L"65", L"&#65;"}},
        {0x7F, L"&#127;", L"\\u007F", {L"U+007F", L"", L"127", L"&#127;"}},
        {0x9F, L"&#159;", L"\\u009F", {L"U+009F", L"", L"159", L"&#159;"}},
        {0xA0, L"&nbsp;", L"\\u00A0", {L"U+00A0", L"\u00A0", L"160", L"&nbsp;"}},
        {0xE9, L"&#233;", L"\\u00E9", {L"U+00E9", L"\u00E9", L"233", L"&#233;"}},
        {0x20AC, L"&euro;", L"\\u20AC", {L"U+20AC", L"\u20AC", L"8364", L"&euro;"}},
        {0x2022, L"&bull;", L"\\u2022", {L"U+2022", L"\u2022", L"8226", L"&bull;"}},
        {0x1F600, L"&#128512;", L"\\U0001F600", {L"U+1F600", L"\U0001F600", L"128512", L"&#128512;"}},
        {0x1F6FF, L"&#128767;", L"\\U0001F6FF", {L"U+1F6FF", L"\U0001F6FF", L"128767", L"&#128767;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HtmlEntity(c.code), c.entity);
        EXPECT_EQ(CharEscape(c.code), c.escape);
        for (int column = 0; column < 4; ++column) EXPECT_EQ(CharMapCellText(c.code, column), c.cells[column]) << column;
    }
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. 0xFFFF is the last code that fits one unit.
    EXPECT_EQ(Utf16FromCodePoint(0x1F600), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
    EXPECT_EQ(Utf16FromCodePoint(0xFFFF).size(), 1u);
}

TEST(CharMapText, TypeAheadMatchesTheCodeFromTheStartItemOn) {
    struct Case {
        int start;
        const wchar_t* typed;
        int found;
    } cases[] = {
        {0, L"U+0041", 0x21},   {0, L"u+00e", 0xC0},  {0xC5, L"u+00e", 0xC5}, {0xD0, L"U+002", 0},
        {-1, L"U+00FF", 0xDF},  {0, L"U+1", -1},      {0, L"U", 0},           {5, L"u+", 5},
        {0, L"x", -1},
    };
    // The search includes the start item and wraps. "u+00e" from 0xC5 stays there because that
    // item is U+00E5, while "U+002" from 0xD0 finds nothing further on and returns to item 0. A
    // start of -1 searches the whole block, and -1 as the result means no code begins with the
    // typed text.
    for (const Case& c : cases)
        EXPECT_EQ(CharMapFindItem(0x20, 224, c.start, c.typed), c.found) << c.start << " " << ToUtf8(c.typed);
    EXPECT_EQ(CharMapFindItem(0x1F600, 0x50, 0, L"U+1F64F"), 0x4F);
}

class CharMapPanelTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
    }
    static std::wstring Cell(HWND list, int item, int column) { return dialogtest::ListText(list, item, column); }
    static void Select(HWND list, int item) {
        LVITEMW lv{};
        // LVM_SETITEMSTATE changes only the bits named in stateMask, so both flags stand in the
        // mask as well as in the state.
        lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        lv.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    }
};

TEST_F(CharMapPanelTest, ListsABlockAndInsertsItsCharacters) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    frame->ShowPanel(kPanelCharMap, true);
    Pump();
    auto* panel = static_cast<CharMapPanel*>(frame->panelHost->Get(kPanelCharMap, false));
    ASSERT_TRUE(panel && panel->list && panel->combo);
    EXPECT_EQ(SendMessageW(panel->combo, CB_GETCOUNT, 0, 0), 27);
    EXPECT_EQ(SendMessageW(panel->list, LVM_GETITEMCOUNT, 0, 0), 224) << "U+0020 to U+00FF";
    // The array holds column indexes from left to right as displayed. Cells are still read by
    // index, so column 0 stays the code although it is drawn second.
    int order[4] = {};
    SendMessageW(panel->list, LVM_GETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order));
    EXPECT_EQ(order[0], 1) << "the character column comes first";
    EXPECT_EQ(order[1], 0);
    EXPECT_TRUE(panel->redrawOn);
    EXPECT_EQ(Cell(panel->list, 0x21, 0), L"U+0041");
    EXPECT_EQ(Cell(panel->list, 0x21, 1), L"A");
    EXPECT_EQ(Cell(panel->list, 0x06, 3), L"&amp;");

    Select(panel->list, 0x06);
    panel->InsertSelected(true);
    panel->InsertSelected(false);
    panel->InsertEscape();
    EXPECT_EQ(ActiveView(frame).Text(), "&amp;&\\u0026");

    // Another block: the emoticons, five hex digits and a surrogate pair.
    SendMessageW(panel->combo, CB_SETCURSEL, 25, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is passed in by hand to make the
    // panel load the block.
    panel->OnCommand(CharMapPanel::kComboId, CBN_SELCHANGE, panel->combo);
    EXPECT_EQ(SendMessageW(panel->list, LVM_GETITEMCOUNT, 0, 0), 0x50);
    EXPECT_EQ(Cell(panel->list, 0, 0), L"U+1F600");
    Select(panel->list, 0);
    ActiveView(frame).Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
    panel->InsertSelected(false);
    panel->InsertEscape();
    EXPECT_EQ(ActiveView(frame).Text(), "\xF0\x9F\x98\x80\\U0001F600");
    panel->RunMenuCommand(CharMapPanel::kMenuCopy);
    EXPECT_EQ(GetClipboardText(panel->hwnd), Utf16FromCodePoint(0x1F600));

    // Without a selection nothing is inserted.
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    // Item -1 addresses all items. Only the selected bit is in the mask, so the focus stays where
    // it was and must not count as a selection.
    SendMessageW(panel->list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    panel->InsertSelected(false);
    EXPECT_EQ(ActiveView(frame).Text(), "\xF0\x9F\x98\x80\\U0001F600");
}

}  // namespace
