// The panel host: the tab-list and mode rules and the layout arithmetic alone, by tables at 96 and
// 144 DPI; then a real Frame under Wine with the panel commands, the header's mouse, its screen-reader
// items, the panels' shared brush and window procedure, DPI changes and the order of teardown.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "panels/PanelHost.h"

#include <oleacc.h>
#include <windowsx.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Translate.h"
#include "panels/FindResults.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// RECT has no equality operator of its own. Argument-dependent lookup would search the global
// namespace, where RECT lives, and not this unnamed one, so the tests write EXPECT_TRUE(a == b)
// and print Text(r) themselves instead of using EXPECT_EQ. EqualRect compares the four
// coordinates: two empty rectangles at different places are not equal, and an expected {} means
// exactly (0,0,0,0).
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
// The buffer is large enough for the worst case: four 32-bit values of at most 11 characters, five
// punctuation marks and the terminator make 50 of the 64.
std::string Text(const RECT& r) {
    char text[64];
    snprintf(text, sizeof(text), "(%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// ---- The rules alone ----

TEST(PanelTabList, RemovingTheActiveTabSelectsTheLastOne) {
    // When the active tab goes, the choice is the last tab left and not a neighbour: {7, 8, 10}
    // without an active 7 gives 10, although 8 took its place. An emptied list has -1 as its
    // active kind. Removing some other tab leaves the active one alone.
    struct Case {
        const char* name;
        std::vector<int> tabs;
        int active;
        int removed;
        std::vector<int> tabsAfter;
        int activeAfter;
    } cases[] = {
        {"active first of three", {7, 8, 10}, 7, 7, {8, 10}, 10},
        {"active middle of three", {7, 8, 10}, 8, 8, {7, 10}, 10},
        {"not the active one", {7, 8, 10}, 8, 10, {7, 8}, 8},
        {"the last tab", {9}, 9, 9, {}, -1},
        {"a kind not listed", {7}, 7, 8, {7}, 7},
    };
    for (const Case& c : cases) {
        panels::TabList list{c.tabs, c.active};
        // The return value tells whether the list changed, so the expected answer comes from
        // comparing the two tab lists of the row: true for the first four, false for a kind that
        // was not listed.
        EXPECT_EQ(panels::RemoveTab(list, c.removed), c.tabs != c.tabsAfter) << c.name;
        EXPECT_EQ(list.tabs, c.tabsAfter) << c.name;
        EXPECT_EQ(list.active, c.activeAfter) << c.name;
    }
    panels::TabList list;
    EXPECT_TRUE(panels::AddTab(list, 7));
    EXPECT_FALSE(panels::AddTab(list, 7));  // shown twice, listed once
    EXPECT_EQ(list.tabs, std::vector<int>{7});
}

TEST(PanelTabList, ModesAndHideAll) {
    // One bit for each kind, with the kind's number as the bit's position. The settings keep the
    // same form of mask for each mode.
    const int all = (1 << kPanelKindCount) - 1;
    for (int kind = 0; kind < kPanelKindCount; ++kind) {
        // The Expert kinds are spelled out as numbers, apart from the shell's own table, so a kind
        // that changes its lowest mode there must be changed here too. They are Project, Clips,
        // Clipboard, Character Map and Lua Console.
        const bool expertKind = kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 9;
        EXPECT_FALSE(panels::PanelWanted(all, kind, UiMode::Simple)) << kind;  // Simple shows none
        EXPECT_EQ(panels::PanelWanted(all, kind, UiMode::Advanced), !expertKind) << kind;
        EXPECT_TRUE(panels::PanelWanted(all, kind, UiMode::Expert)) << kind;
        // The mode alone is not enough: with its own bit cleared and all others set, a kind is
        // unwanted even in Expert.
        EXPECT_FALSE(panels::PanelWanted(all & ~(1 << kind), kind, UiMode::Expert)) << kind;
        EXPECT_EQ(PanelLowestMode(kind), expertKind ? UiMode::Expert : UiMode::Advanced) << kind;
    }
    // Kind 12 is one past the last kind and has no bit in the mask.
    EXPECT_FALSE(panels::PanelWanted(all, 12, UiMode::Expert));
    // Hide All clears the bits of the shown kinds only: an Expert kind hidden in Advanced keeps its bit.
    const int mask = (1 << 7) | (1 << 3) | (1 << 2);
    // In numbers: the mask is 128 + 8 + 4 = 140. Taking out kinds 7 and 2 leaves 8, the bit of
    // kind 3, which was not in the list of shown kinds.
    EXPECT_EQ(panels::MaskAfterHideAll(mask, {7, 2}), 1 << 3);
    EXPECT_EQ(panels::MaskAfterHideAll(mask, {}), mask);
}

// Every kind by table: the region, lowest mode, tab label and title of the shell's table, and a panel
// made for it, constructed only, of that kind and with that title.
TEST(PanelKinds, EveryKindIsMadeWithItsRegionModeLabelAndTitle) {
    // Regions are 0 for left, 1 for right and 2 for bottom, the same indices that the layout
    // arrays and PanelHost::regions use. The label is the short text for a tab and the title the
    // full name, so the two differ for several kinds, such as "Map" and "Document Map".
    struct Case {
        int kind;
        int region;
        UiMode lowest;
        const wchar_t* label;
        const wchar_t* title;
    } cases[] = {
        {kPanelFileBrowser, 0, UiMode::Advanced, L"Folder", L"Folder Workspace"},
        {kPanelProject, 0, UiMode::Expert, L"Project", L"Project"},
        {kPanelFunctionList, 0, UiMode::Advanced, L"Functions", L"Function List"},
        {kPanelClips, 0, UiMode::Expert, L"Clips", L"Text Clips"},
        {kPanelClipboard, 0, UiMode::Expert, L"Clipboard", L"Clipboard History"},
        {kPanelCharMap, 0, UiMode::Expert, L"Characters", L"Character Map"},
        {kPanelDocumentMap, 1, UiMode::Advanced, L"Map", L"Document Map"},
        {kPanelFindResults, 2, UiMode::Advanced, L"Find Results", L"Find Results"},
        {kPanelOutput, 2, UiMode::Advanced, L"Output", L"Output"},
        {kPanelLuaConsole, 2, UiMode::Expert, L"Lua Console", L"Lua Console"},
        {kPanelTerminal, 2, UiMode::Advanced, L"Terminal", L"Terminal"},
        {kPanelServerFiles, 0, UiMode::Advanced, L"Servers", L"Server Files"},
    };
    // The loop runs to kPanelKindCount and uses the kind as the row index, so a new kind needs its
    // own row here, placed at its number.
    for (int i = 0; i < kPanelKindCount; ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(c.kind, i);  // the table is in kind order and leaves none out
        EXPECT_EQ(PanelRegionOf(c.kind), c.region) << c.kind;
        EXPECT_EQ(PanelLowestMode(c.kind), c.lowest) << c.kind;
        EXPECT_STREQ(PanelTabLabel(c.kind), c.label) << c.kind;
        EXPECT_STREQ(PanelTitle(c.kind), c.title) << c.kind;
        std::unique_ptr<Panel> panel = CreatePanel(c.kind);
        ASSERT_NE(panel, nullptr) << c.kind;
        EXPECT_EQ(panel->Kind(), c.kind);
        EXPECT_STREQ(panel->Title(), c.title) << c.kind;
        EXPECT_EQ(panel->hwnd, nullptr) << c.kind;  // constructed only
        EXPECT_EQ(panel->frame, nullptr) << c.kind;
    }
    // Numbers outside the range are answered and not asserted on: an empty string for the texts
    // and a null panel, at both ends of the range.
    EXPECT_STREQ(PanelTabLabel(12), L"");
    EXPECT_STREQ(PanelTitle(-1), L"");
    EXPECT_EQ(CreatePanel(12), nullptr);
    EXPECT_EQ(CreatePanel(-1), nullptr);
    std::unique_ptr<Panel> results = CreatePanel(kPanelFindResults);
    ASSERT_NE(results, nullptr);
    // A panel without a window has no monitor to ask, so it answers the system's DPI, or 96 if the
    // system reports 0.
    EXPECT_EQ(results->Dpi(), static_cast<int>(GetDpiForSystem() ? GetDpiForSystem() : 96));
}

TEST(PanelLayout, RegionsByTable) {
    // The rows follow one order of work. Left comes first, at most half the width; then right, at
    // most half of what remains; then bottom, between the two and at most two thirds of the
    // height. In the row with a right size of 600, left gets 200 of 400 and its splitter 5; half
    // of the remaining 195 is 97, so right starts at 303 and its splitter at 298. In the last row
    // two thirds of 300 is 200, so bottom starts at 100.
    struct Case {
        const char* name;
        RECT area;
        bool tabs[3];
        int left, right, bottom;  // sizes at 96 DPI
        int dpi;
        // A side without tabs must come out as all zeros in both its region and its splitter,
        // since the comparison is by coordinates. Left and right take the full height of the area,
        // and bottom fits between their splitters.
        RECT regions[3];
        RECT splitters[3];
        // What remains once regions and splitters are taken away. With no tabs it is the whole
        // area.
        RECT rest;
    } cases[] = {
        {"no tabs", {0, 0, 1000, 700}, {false, false, false}, 250, 130, 190, 96, {}, {}, {0, 0, 1000, 700}},
        {"left capped at half the width", {0, 0, 600, 400}, {true, false, false}, 400, 130, 190, 96,
         {{0, 0, 300, 400}, {}, {}}, {{300, 0, 305, 400}, {}, {}}, {305, 0, 600, 400}},
        {"left at 144 DPI", {0, 0, 600, 400}, {true, false, false}, 200, 130, 190, 144,
         {{0, 0, 300, 400}, {}, {}}, {{300, 0, 308, 400}, {}, {}}, {308, 0, 600, 400}},
        {"all three at 96 DPI", {0, 30, 1000, 730}, {true, true, true}, 250, 130, 190, 96,
         {{0, 30, 250, 730}, {870, 30, 1000, 730}, {255, 540, 865, 730}},
         {{250, 30, 255, 730}, {865, 30, 870, 730}, {255, 535, 865, 540}}, {255, 30, 865, 535}},
        {"all three at 144 DPI", {0, 0, 1000, 700}, {true, true, true}, 250, 130, 190, 144,
         {{0, 0, 375, 700}, {805, 0, 1000, 700}, {383, 415, 797, 700}},
         {{375, 0, 383, 700}, {797, 0, 805, 700}, {383, 407, 797, 415}}, {383, 0, 797, 407}},
        {"right at most half of what the left leaves", {0, 0, 400, 300}, {true, true, false}, 250, 600, 190, 96,
         {{0, 0, 200, 300}, {303, 0, 400, 300}, {}}, {{200, 0, 205, 300}, {298, 0, 303, 300}, {}},
         {205, 0, 298, 300}},
        {"bottom at most two thirds of the height", {0, 0, 800, 300}, {false, false, true}, 250, 130, 400, 96,
         {{}, {}, {0, 100, 800, 300}}, {{}, {}, {0, 95, 800, 100}}, {0, 0, 800, 95}},
    };
    for (const Case& c : cases) {
        // The sizes go in unscaled and LayoutRegions scales them by the DPI. At 144, 250 becomes
        // 375, 130 becomes 195 and 190 becomes 285, while the splitter's 5 becomes 7.5 and is
        // rounded up to 8.
        ModeLayout sizes;
        sizes.LeftWidth = c.left;
        sizes.RightWidth = c.right;
        sizes.BottomHeight = c.bottom;
        const panels::RegionLayout out = panels::LayoutRegions(c.area, c.tabs, sizes, c.dpi);
        for (int side = 0; side < 3; ++side) {
            EXPECT_TRUE(out.regions[side] == c.regions[side]) << c.name << " region " << side << Text(out.regions[side]);
            EXPECT_TRUE(out.splitters[side] == c.splitters[side])
                << c.name << " splitter " << side << Text(out.splitters[side]);
        }
        EXPECT_TRUE(out.rest == c.rest) << c.name << " rest " << Text(out.rest);
    }
}

TEST(PanelLayout, TabsSqueezeByTable) {
    // At 96 DPI a tab is its label plus 20, the first starts at 6, and the close button is a
    // square of the header's height at the right end. Width 100 with labels 300 and 10: the tabs
    // want 320 and 30, together 350, and have 100 - 28 - 6 = 66. The first gets 66 * 320 / 350 =
    // 60; the second would get 5 and is held at 40. The minimum wins over the room, so the tabs
    // can run past the close button.
    struct Case {
        const char* name;
        std::vector<int> labels;
        int width, height, dpi;
        std::vector<int> tabWidths;
        int firstLeft;
        RECT close;
    } cases[] = {
        {"room for all", {50, 60}, 400, 28, 96, {70, 80}, 6, {372, 0, 400, 28}},
        {"squeezed in proportion", {200, 200, 200}, 200, 28, 96, {55, 55, 55}, 6, {172, 0, 200, 28}},
        {"none narrower than 40", {300, 10}, 100, 28, 96, {60, 40}, 6, {72, 0, 100, 28}},
        {"no width at all", {30, 30}, 0, 28, 96, {40, 40}, 6, {-28, 0, 0, 28}},
        {"room for all at 144 DPI", {50, 60}, 400, 42, 144, {80, 90}, 9, {358, 0, 400, 42}},
        {"none narrower than 60 at 144 DPI", {450, 15}, 150, 42, 144, {90, 60}, 9, {108, 0, 150, 42}},
    };
    for (const Case& c : cases) {
        const panels::HeaderTabs out = panels::MeasureHeaderTabs(c.labels, c.width, c.height, c.dpi);
        ASSERT_EQ(out.tabs.size(), c.tabWidths.size()) << c.name;
        // Tabs must touch: each one is expected to start where the one before it ended, so a gap
        // or an overlap fails at the tab where it begins.
        int x = c.firstLeft;
        for (size_t i = 0; i < out.tabs.size(); ++i) {
            EXPECT_EQ(out.tabs[i].left, x) << c.name << " tab " << i;
            EXPECT_EQ(out.tabs[i].right - out.tabs[i].left, c.tabWidths[i]) << c.name << " tab " << i;
            EXPECT_EQ(out.tabs[i].bottom, c.height) << c.name;
            x = out.tabs[i].right;
        }
        EXPECT_TRUE(out.close == c.close) << c.name << Text(out.close);
    }
}

// ---- A real window ----

// A panel of any kind that records what the window asks of it.
struct Calls {
    // Entries are the kind's number followed by the event, such as "7Shown", so one list shows the
    // order of events across several panels.
    std::vector<std::string> log;
    std::vector<UINT> messages;
    // Set by ~TestPanel when its window still exists at that moment, which is how the teardown
    // test sees the order of destruction.
    bool destroyedWithLiveWindow = false;
    // The default of -1 matches no kind, so all kinds succeed.
    int failKind = -1;  // Create fails for this kind
};
// Global because the host makes and owns the panels through a plain factory function, and because
// the record has to outlive the panels that write to it.
Calls g_calls;

// Stands in for the real panels when MakeTestPanel is the factory. It has a true panel window and
// the base class's message handling, but no content, so a test can compare the exact list of calls
// that the host made.
class TestPanel final : public Panel {
public:
    explicit TestPanel(int kind) : kind_(kind) {}
    // Runs before the base destructor, so it still sees the window handle as the owner left it. A
    // panel whose window was destroyed first has a null hwnd here.
    ~TestPanel() override {
        if (hwnd && IsWindow(hwnd)) g_calls.destroyedWithLiveWindow = true;
    }
    int Kind() const override { return kind_; }
    const wchar_t* Title() const override { return PanelTitle(kind_); }
    // The failure comes after the window was made and the call noted, so the host is left with a
    // panel that has a live window and must get rid of both.
    bool Create(HWND parent) override {
        if (!MakeWindow(parent)) return false;
        Note("Create");
        return kind_ != g_calls.failKind;
    }
    void Shown() override { Note("Shown"); }
    void ActiveDocumentChanged(Document*) override { Note("Active"); }
    void DocumentClosed(Document*) override { Note("Closed"); }
    void ThemeChanged() override { Note("Theme"); }
    // Noted first and then passed on, so the base class still does its own work for the new DPI.
    void DpiChanged(int dpi) override {
        Note("Dpi" + std::to_string(dpi));
        Panel::DpiChanged(dpi);
    }
    void Focus() override { Note("Focus"); }
    void Tick() override { Note("Tick"); }
    // Not logged, so that resizes do not turn up in the exact logs that the tests compare.
    void Layout(int, int) override {}
    // Records each message that reaches the panel and then lets the base answer it. A message
    // missing from the list was therefore not delivered to this object.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        g_calls.messages.push_back(message);
        return Panel::HandleMessage(message, wParam, lParam);
    }

private:
    void Note(const std::string& what) { g_calls.log.push_back(std::to_string(kind_) + what); }
    int kind_;
};

// A plain function, so it can be handed directly to SetPanelFactoryForTests.
std::unique_ptr<Panel> MakeTestPanel(int kind) { return std::make_unique<TestPanel>(kind); }

class PanelHostTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_calls = {};
    }
    // The factory is set for the whole process and not for one frame. Without putting it back, a
    // later test would get TestPanel objects where it casts to FindResultsPanel.
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        SetPanelFactoryForTests(nullptr);
    }

    // The sizes expected in the tests below assume this window of 1000 by 700, which is large
    // enough that the default region sizes are not cut down.
    Frame* NewFrame(UiMode mode) { return NewFrameWithUntitled(mode, 1000, 700); }
    static PanelHost& Host(Frame* frame) { return *frame->panelHost; }
    static PanelHost::Region& Bottom(Frame* frame) { return frame->panelHost->regions[2]; }
    // The middle of a rectangle packed as a mouse message carries it, x in the low word and y in
    // the high word.
    static LPARAM Point(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // Sent straight to the header and not through the input queue, so each message has been
    // handled when the call returns and the real mouse plays no part. The rectangle is in the
    // header's client coordinates.
    static void Click(HWND header, UINT down, UINT up, const RECT& r) {
        SendMessageW(header, WM_MOUSEMOVE, 0, Point(r));
        SendMessageW(header, down, 0, Point(r));
        SendMessageW(header, up, 0, Point(r));
    }
};

// A panel let go of before its window (as a caller holding one of its own may) takes the window along:
// a message sent there later (a shell's wake-up, a resize of the parent) cannot reach the freed object.
TEST_F(PanelHostTest, APanelDeletedBeforeItsWindowTakesTheWindowAlong) {
    Frame* frame = NewFrame(UiMode::Advanced);
    auto panel = std::make_unique<TestPanel>(kPanelFindResults);
    ASSERT_TRUE(panel->Create(frame->hwnd));
    const HWND window = panel->hwnd;
    panel.reset();
    EXPECT_FALSE(IsWindow(window));
    // Creating the window has already filled the list, so it is emptied to leave room for nothing
    // but the message sent next.
    g_calls.messages.clear();
    SendMessageW(window, WM_USER, 0, 0);
    EXPECT_TRUE(g_calls.messages.empty());
}

TEST_F(PanelHostTest, FindResultsCommandShowsAndHidesTheBottomRegion) {
    Frame* simple = NewFrame(UiMode::Simple);
    // Asking for the panel with show set is enough to leave Simple mode, which shows no panels.
    ASSERT_NE(FindResultsPanelOf(simple, true), nullptr);
    EXPECT_EQ(simple->mode, UiMode::Advanced);  // raised to show it
    DestroyWindow(simple->hwnd);
    // Showing the panel has set its bit in the settings, which outlive the frame. Left there, the
    // next frame would start with the panel shown and the command would hide it.
    TheSettings.Layouts[UiMode::Advanced].Panels = 0;

    Frame* frame = NewFrame(UiMode::Advanced);
    EXPECT_EQ(FindResultsPanelOf(frame, false), nullptr);  // never made without show
    const RECT editorBefore = frame->panes[0].editorRect;
    frame->RunCommand(cmd::PanelFindResults);
    Pump();
    EXPECT_TRUE(Host(frame).IsShown(kPanelFindResults));
    EXPECT_TRUE(frame->IsChecked(cmd::PanelFindResults));
    EXPECT_EQ(TheSettings.Layouts[UiMode::Advanced].Panels, 1 << kPanelFindResults);
    PanelHost::Region& bottom = Bottom(frame);
    EXPECT_TRUE(IsWindowVisible(bottom.header));
    Panel* panel = Host(frame).Get(kPanelFindResults, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(IsWindowVisible(panel->hwnd));
    // The cast holds because this test leaves the real factory in place. The focus belongs to the
    // results view inside the panel and not to the panel's own window.
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), static_cast<FindResultsPanel*>(panel)->view.hwnd);
    // The window was laid out: the region at its default height under the panes, its splitter above.
    EXPECT_EQ(bottom.area.bottom - bottom.area.top, 190);
    EXPECT_FALSE(IsRectEmpty(&frame->bottomSplitter));
    EXPECT_TRUE(IsRectEmpty(&frame->leftSplitter));
    EXPECT_EQ(frame->bottomSplitter.bottom, bottom.area.top);
    EXPECT_LE(frame->panes[0].editorRect.bottom, frame->bottomSplitter.top);
    EXPECT_LT(frame->panes[0].editorRect.bottom, editorBefore.bottom);
    RECT header{}, inside{};
    GetWindowRect(bottom.header, &header);
    GetWindowRect(panel->hwnd, &inside);
    // The header is 28 high at 96 DPI and the panel's window starts directly below it.
    EXPECT_EQ(header.bottom - header.top, 28);
    EXPECT_EQ(inside.top, header.bottom);
    EXPECT_EQ(std::wstring(testsupport::WindowText(panel->hwnd)), L"Find Results");

    frame->RunCommand(cmd::PanelFindResults);  // the same command hides it again
    Pump();
    EXPECT_FALSE(Host(frame).IsShown(kPanelFindResults));
    EXPECT_EQ(TheSettings.Layouts[UiMode::Advanced].Panels, 0);
    EXPECT_FALSE(IsWindowVisible(bottom.header));
    EXPECT_FALSE(IsWindowVisible(panel->hwnd));
    // The same pointer comes back: hiding keeps the panel object and its window, so showing it
    // again need not make a new one.
    EXPECT_EQ(Host(frame).Get(kPanelFindResults, false), panel);  // hidden, kept
    EXPECT_EQ(bottom.list.active, -1);
    EXPECT_TRUE(IsRectEmpty(&frame->bottomSplitter));
    EXPECT_EQ(frame->panes[0].editorRect.bottom, editorBefore.bottom);
}

// Another window activated and the frame activated again: the focus is back where it was, in the panel
// while it is shown, in the editor once it is hidden.
TEST_F(PanelHostTest, AShownPanelKeepsTheFocusAcrossAnotherWindowsActivation) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->RunCommand(cmd::PanelFindResults);
    Pump();
    auto* panel = static_cast<FindResultsPanel*>(Host(frame).Get(kPanelFindResults, false));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(testsupport::FocusOnceActive(frame->hwnd), panel->view.hwnd);
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // Each activation is waited for: the display server's word of it comes late on a busy machine.
    auto awayAndBack = [&] {
        EXPECT_TRUE(testsupport::BringForward(other));
        // Makes sure that the frame really lost the activation. Otherwise finding the focus in its
        // old place would prove nothing.
        EXPECT_NE(GetActiveWindow(), frame->hwnd);
        EXPECT_TRUE(testsupport::BringForward(frame->hwnd));
        return testsupport::FocusOnceActive(frame->hwnd);
    };
    EXPECT_EQ(awayAndBack(), panel->view.hwnd);

    frame->RunCommand(cmd::PanelFindResults);
    Pump();
    EXPECT_EQ(awayAndBack(), frame->panes[0].view.hwnd);
    DestroyWindow(other);
}

TEST_F(PanelHostTest, AKindNotBuiltGivesItsNoticeAndHideAllClearsTheShownBits) {
    // Every kind is built now: a factory that has none of the Server Files panel stands in for a build without it.
    SetPanelFactoryForTests([](int kind) -> std::unique_ptr<Panel> {
        if (kind == kPanelServerFiles) return nullptr;
        return std::make_unique<TestPanel>(kind);
    });
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->RunCommand(cmd::PanelServerFiles);
    // The notice is built from the tab label "Servers" and not from the title "Server Files". The
    // bit must stay clear as well, since no panel came of the command.
    EXPECT_EQ(frame->noticeText, L"Servers is not available in this build.");
    EXPECT_EQ(TheSettings.Layouts[UiMode::Advanced].Panels, 0);
    EXPECT_FALSE(Host(frame).IsShown(kPanelServerFiles));

    frame->RunCommand(cmd::PanelFindResults);
    TheSettings.Layouts[UiMode::Advanced].Panels |= 1 << kPanelClips;  // an Expert kind: not shown here
    // The mask is 128 + 8 before this and must be 8 after it: Hide All works from the tabs that
    // are shown, not from the whole mask.
    frame->RunCommand(cmd::PanelHideAll);
    Pump();
    EXPECT_FALSE(Host(frame).IsShown(kPanelFindResults));
    EXPECT_EQ(TheSettings.Layouts[UiMode::Advanced].Panels, 1 << kPanelClips);
    EXPECT_TRUE(IsRectEmpty(&frame->bottomSplitter));
}

TEST_F(PanelHostTest, ModesKeepTheirBitsAndSizes) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ShowPanel(kPanelFindResults, true);
    TheSettings.Layouts[UiMode::Advanced].BottomHeight = 250;
    // Writing the setting moves nothing by itself; the new height takes effect at the next layout.
    frame->Layout();
    EXPECT_EQ(Bottom(frame).area.bottom - Bottom(frame).area.top, 250);
    frame->SetMode(UiMode::Simple);
    EXPECT_FALSE(Host(frame).IsShown(kPanelFindResults));
    EXPECT_TRUE(IsRectEmpty(&frame->bottomSplitter));
    // Changing to Simple hides the panel without touching the mask of Advanced, which is what
    // brings the panel back further down.
    EXPECT_EQ(TheSettings.Layouts[UiMode::Advanced].Panels, 1 << kPanelFindResults);
    // Simple shows nothing even with bits of its own.
    TheSettings.Layouts[UiMode::Simple].Panels = 1 << kPanelFindResults;
    // Reads the current mode's bits again without a change of mode. They are ignored in Simple but
    // must not be cleared.
    Host(frame).ApplyMode();
    EXPECT_FALSE(Host(frame).IsShown(kPanelFindResults));
    EXPECT_EQ(TheSettings.Layouts[UiMode::Simple].Panels, 1 << kPanelFindResults);
    frame->SetMode(UiMode::Advanced);
    EXPECT_TRUE(Host(frame).IsShown(kPanelFindResults));
    EXPECT_EQ(Bottom(frame).area.bottom - Bottom(frame).area.top, 250);
}

TEST_F(PanelHostTest, HeaderClicksSelectAndClose) {
    SetPanelFactoryForTests(MakeTestPanel);
    Frame* frame = NewFrame(UiMode::Expert);
    // Each panel shown adds its tab at the end and becomes the active one, so Terminal is active
    // when the loop ends.
    for (int kind : {kPanelFindResults, kPanelOutput, kPanelTerminal}) frame->ShowPanel(static_cast<PanelKind>(kind), true);
    Pump();
    PanelHost::Region& bottom = Bottom(frame);
    ASSERT_EQ(bottom.list.tabs, (std::vector<int>{7, 8, 10}));
    EXPECT_EQ(bottom.list.active, kPanelTerminal);
    ASSERT_EQ(bottom.tabRects.size(), 3u);

    // A left click on the first tab selects it: shown, focused; the others hidden.
    g_calls.log.clear();
    Click(bottom.header, WM_LBUTTONDOWN, WM_LBUTTONUP, bottom.tabRects[0]);
    EXPECT_EQ(bottom.list.active, kPanelFindResults);
    // Switching tabs gives the panel Shown and Focus, without the Active call that ShowPanel
    // makes. The exact comparison also shows that the two panels left hidden hear nothing.
    EXPECT_EQ(g_calls.log, (std::vector<std::string>{"7Shown", "7Focus"}));
    EXPECT_TRUE(IsWindowVisible(Host(frame).Get(7, false)->hwnd));
    EXPECT_FALSE(IsWindowVisible(Host(frame).Get(10, false)->hwnd));
    // A press alone does nothing.
    SendMessageW(bottom.header, WM_LBUTTONDOWN, 0, Point(bottom.tabRects[1]));
    EXPECT_EQ(bottom.list.active, kPanelFindResults);

    // A middle click closes a tab that is not the active one; the active one stays.
    Click(bottom.header, WM_MBUTTONDOWN, WM_MBUTTONUP, bottom.tabRects[1]);
    EXPECT_EQ(bottom.list.tabs, (std::vector<int>{7, 10}));
    EXPECT_EQ(bottom.list.active, kPanelFindResults);
    // 128 + 1024: closing a tab clears the bit of its kind in the current mode's mask.
    EXPECT_EQ(TheSettings.Layouts[UiMode::Expert].Panels, (1 << 7) | (1 << 10));
    // The header has measured itself again, so the rectangles must be read anew before each click;
    // the old ones belong to three tabs.
    ASSERT_EQ(bottom.tabRects.size(), 2u);

    // The close button closes the active tab; the last remaining one becomes active.
    Click(bottom.header, WM_LBUTTONDOWN, WM_LBUTTONUP, bottom.closeRect);
    EXPECT_EQ(bottom.list.tabs, std::vector<int>{10});
    EXPECT_EQ(bottom.list.active, kPanelTerminal);
    EXPECT_TRUE(IsWindowVisible(Host(frame).Get(10, false)->hwnd));
    Click(bottom.header, WM_LBUTTONDOWN, WM_LBUTTONUP, bottom.closeRect);
    EXPECT_TRUE(bottom.list.tabs.empty());
    EXPECT_EQ(bottom.list.active, -1);
    EXPECT_FALSE(IsWindowVisible(bottom.header));
    EXPECT_TRUE(IsRectEmpty(&frame->bottomSplitter));
    // With no active tab the close button does nothing.
    SendMessageW(bottom.header, WM_LBUTTONUP, 0, Point(bottom.closeRect));
    EXPECT_EQ(TheSettings.Layouts[UiMode::Expert].Panels, 0);
}

TEST_F(PanelHostTest, ShowingTwiceKeepsOneTabAndRepeatsShown) {
    SetPanelFactoryForTests(MakeTestPanel);
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ShowPanel(kPanelFindResults, true);
    // The order matters to a panel: its window exists before it is told that it is shown, it
    // learns the active document next, and the focus comes last.
    EXPECT_EQ(g_calls.log, (std::vector<std::string>{"7Create", "7Shown", "7Active", "7Focus"}));
    g_calls.log.clear();
    frame->ShowPanel(kPanelFindResults, true);
    // The second call finds the panel already made, so Create is missing, but the other three
    // calls are repeated.
    EXPECT_EQ(g_calls.log, (std::vector<std::string>{"7Shown", "7Active", "7Focus"}));
    EXPECT_EQ(Bottom(frame).list.tabs, std::vector<int>{7});
    // A panel whose window fails is deleted and reported.
    g_calls.failKind = kPanelDocumentMap;
    frame->ShowPanel(kPanelDocumentMap, true);
    EXPECT_EQ(Host(frame).Get(kPanelDocumentMap, false), nullptr);
    EXPECT_EQ(frame->noticeText, L"Map is not available in this build.");
    // The bit must not stay set for a panel that could not be made, or the mode would go on asking
    // for it.
    EXPECT_FALSE(TheSettings.Layouts[UiMode::Advanced].Panels & (1 << kPanelDocumentMap));
}

TEST_F(PanelHostTest, ExpertKindsStayHiddenInAdvancedAndComeBackInExpert) {
    SetPanelFactoryForTests(MakeTestPanel);
    Frame* frame = NewFrame(UiMode::Advanced);
    // Written directly to the settings, as a stored layout would have it: bits 3 and 2, where kind
    // 3 needs Expert.
    TheSettings.Layouts[UiMode::Advanced].Panels = (1 << kPanelClips) | (1 << kPanelFunctionList);
    Host(frame).ApplyMode();
    EXPECT_TRUE(Host(frame).IsShown(kPanelFunctionList));
    EXPECT_FALSE(Host(frame).IsShown(kPanelClips));
    EXPECT_EQ(Host(frame).regions[0].list.tabs, std::vector<int>{kPanelFunctionList});
    // Each mode has a mask of its own, so the bits are copied for Expert to have something to
    // show.
    TheSettings.Layouts[UiMode::Expert].Panels = TheSettings.Layouts[UiMode::Advanced].Panels;
    frame->SetMode(UiMode::Expert);
    EXPECT_EQ(Host(frame).regions[0].list.tabs, (std::vector<int>{kPanelFunctionList, kPanelClips}));
    // The last tab of the list ends up active, although Function List was the visible one before
    // the change.
    EXPECT_EQ(Host(frame).regions[0].list.active, kPanelClips);
    EXPECT_FALSE(IsRectEmpty(&frame->leftSplitter));
    EXPECT_EQ(Host(frame).regions[0].area.right - Host(frame).regions[0].area.left, 250);
}

TEST_F(PanelHostTest, EventsReachTheVisiblePanelsAndTeardownDestroysWindowsFirst) {
    SetPanelFactoryForTests(MakeTestPanel);
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ShowPanel(kPanelFindResults, true);
    frame->ShowPanel(kPanelOutput, true);  // the Find Results window is hidden behind it now
    g_calls.log.clear();
    frame->OnTimer(kTimerTick);
    Host(frame).ActiveDocumentChanged(nullptr);
    Host(frame).DocumentClosed(nullptr);
    frame->ApplyTheme();
    SendMessageW(Host(frame).Get(kPanelOutput, false)->hwnd, WM_DPICHANGED_AFTERPARENT, 0, 0);
    // The window's activation, which other programs on the display can take and give back at any
    // moment, focuses the panel again: that is none of these events.
    std::erase(g_calls.log, std::string("8Focus"));
    // A tick and a change of the active document reach just the visible panel, 8. A closed
    // document and a new theme reach both, since a hidden panel may hold on to either. The DPI
    // message went to the window of 8 alone, which reports the 96 of its monitor.
    EXPECT_EQ(g_calls.log, (std::vector<std::string>{"8Tick", "8Active", "7Closed", "8Closed", "7Theme", "8Theme",
                                                     "8Dpi96"}));
    DestroyWindow(frame->hwnd);
    Pump();
    // Each panel's window was gone before its destructor ran, so no message could reach an object
    // half destroyed.
    EXPECT_FALSE(g_calls.destroyedWithLiveWindow);
}

TEST_F(PanelHostTest, ARegionAsScreenReadersSeeIt) {
    SetPanelFactoryForTests(MakeTestPanel);
    Frame* frame = NewFrame(UiMode::Advanced);
    PanelHost::Region& bottom = Bottom(frame);
    // Without tabs there is no item for the close button either.
    EXPECT_EQ(bottom.Count(), 0);
    frame->ShowPanel(kPanelFindResults, true);
    frame->ShowPanel(kPanelOutput, true);
    EXPECT_EQ(bottom.Role(), ROLE_SYSTEM_PAGETABLIST);
    EXPECT_EQ(bottom.Name(), L"Bottom panels");
    EXPECT_EQ(Host(frame).regions[0].Name(), L"Left panels");
    // Two tabs and, after them, the close button.
    ASSERT_EQ(bottom.Count(), 3);
    // The access namespace shares its name with a function that io.h declares. The define around
    // the includes at the top renames that function, so the two do not clash here.
    const access::Item first = bottom.Item(0), second = bottom.Item(1), close = bottom.Item(2);
    EXPECT_EQ(first.name, L"Find Results");
    EXPECT_EQ(first.role, ROLE_SYSTEM_PAGETAB);
    EXPECT_EQ(first.state, STATE_SYSTEM_SELECTABLE);
    EXPECT_EQ(second.state, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_SELECTED);
    EXPECT_TRUE(first.location == bottom.tabRects[0]);
    EXPECT_STREQ(first.action, L"Switch");
    // The close button is named after the active tab, which tells a screen reader's user what it
    // will close.
    EXPECT_EQ(close.name, L"Close Output");
    EXPECT_EQ(close.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_STREQ(close.action, L"Press");
    EXPECT_TRUE(close.location == bottom.closeRect);

    // Through the window's own accessible object.
    IAccessible* object = nullptr;
    // Asks the header's window for its object by message and returns a reference, which the
    // Release at the end gives back.
    ASSERT_EQ(AccessibleObjectFromWindow(bottom.header, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    long count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    VARIANT child;
    child.vt = VT_I4;
    // Child numbers start at 1, since 0 means the object itself: child 3 is Item(2), the close
    // button.
    child.lVal = 3;
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(child, &name), S_OK);
    EXPECT_EQ(std::wstring(name ? name : L""), L"Close Output");
    // The caller owns the string it was given. SysFreeString accepts null, so a failed call needs
    // no special case.
    SysFreeString(name);
    // The default action of a tab selects it, from the header's own message.
    child.lVal = 1;
    EXPECT_EQ(object->accDoDefaultAction(child), S_OK);
    Pump();
    EXPECT_EQ(bottom.list.active, kPanelFindResults);
    child.lVal = 3;
    EXPECT_EQ(object->accDoDefaultAction(child), S_OK);
    Pump();
    // The action on child 1 had made Find Results active, so the close button now closes that one
    // and Output remains.
    EXPECT_EQ(bottom.list.tabs, std::vector<int>{kPanelOutput});
    object->Release();
}

TEST_F(PanelHostTest, TheSharedBrushFollowsTheColourAndTheBaseAnswers) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ShowPanel(kPanelFindResults, true);
    HWND panel = Host(frame).Get(kPanelFindResults, false)->hwnd;
    const Theme& theme = CurrentTheme();
    // The test can tell one brush from the other only if the theme's two backgrounds differ.
    ASSERT_NE(theme.PanelBack, theme.InputBack);
    HDC dc = GetDC(panel);
    // The order of the rows is part of the test. The background changes at each step from the
    // first row to the fifth, so the old brush must go each time; the sixth repeats the fifth, so
    // the brush must stay the same.
    struct Case {
        UINT message;
        COLORREF text, back;
    } cases[] = {
        {WM_CTLCOLORSTATIC, theme.PanelText, theme.PanelBack}, {WM_CTLCOLOREDIT, theme.InputText, theme.InputBack},
        {WM_CTLCOLORBTN, theme.InputText, theme.PanelBack},    {WM_CTLCOLORLISTBOX, theme.InputText, theme.InputBack},
        {WM_CTLCOLORSTATIC, theme.PanelText, theme.PanelBack}, {WM_CTLCOLORSTATIC, theme.PanelText, theme.PanelBack},
    };
    HBRUSH previous = nullptr;
    COLORREF previousBack = kNoColor;
    for (const Case& c : cases) {
        // The brush remains the panel's property. The test looks at it but must not delete it.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(panel, c.message, reinterpret_cast<WPARAM>(dc), 0));
        ASSERT_NE(brush, nullptr) << c.message;
        EXPECT_EQ(GetTextColor(dc), c.text) << c.message;
        EXPECT_EQ(GetBkColor(dc), c.back) << c.message;
        LOGBRUSH info{};
        ASSERT_EQ(GetObjectW(brush, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.lbColor, c.back);
        if (previous && previousBack != c.back) {
            // GetObjectType answers 0 for a handle that is no longer a GDI object.
            EXPECT_EQ(GetObjectType(previous), 0u) << c.message;  // deleted
        } else if (previous) {
            EXPECT_EQ(brush, previous) << c.message;  // kept
        }
        previous = brush;
        previousBack = c.back;
    }
    ReleaseDC(panel, dc);
    // WM_ERASEBKGND paints the panel background and answers 1.
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC because a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colour checked below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(SendMessageW(panel, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 1);
    EXPECT_EQ(GetPixel(memory, 2, 2), theme.PanelBack);
    // The bitmap has to be out of the DC before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

TEST_F(PanelHostTest, APanelWindowBeforeAndAfterItsPanelIsStored) {
    Frame* frame = NewFrame(UiMode::Advanced);
    TestPanel panel(kPanelOutput);
    ASSERT_TRUE(panel.MakeWindow(frame->hwnd));
    ASSERT_FALSE(g_calls.messages.empty());
    // The panel is attached to its window while WM_NCCREATE is handled, and that same message is
    // already passed on to it.
    EXPECT_EQ(g_calls.messages.front(), static_cast<UINT>(WM_NCCREATE));  // nothing reached it before
    // This style lets the dialog keys, such as Tab, go into the panel's child controls.
    EXPECT_EQ(GetWindowLongPtrW(panel.hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, WS_EX_CONTROLPARENT);
    EXPECT_FALSE(IsWindowVisible(panel.hwnd));
    EXPECT_EQ(panel.Dpi(), 96);
    // A message that comes before a panel is stored goes to DefWindowProcW: a window of the class
    // made without a panel, asked for its size limits.
    HWND bare = CreateWindowExW(0, L"OrvanePanel", L"", WS_CHILD, 0, 0, 10, 10, frame->hwnd, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(bare, nullptr);
    // Taken from the class, so the call below goes to the panels' shared procedure itself.
    auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(bare, GCLP_WNDPROC));
    MINMAXINFO ours{}, plain{};
    EXPECT_EQ(CallWindowProcW(proc, bare, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&ours)),
              DefWindowProcW(bare, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&plain)));
    // MINMAXINFO is five POINTs without padding, so comparing the bytes compares the values.
    EXPECT_EQ(memcmp(&ours, &plain, sizeof(ours)), 0);
    DestroyWindow(bare);
    // A second window of the class is made without registering it again.
    TestPanel second(kPanelTerminal);
    EXPECT_TRUE(second.MakeWindow(frame->hwnd));
    DestroyWindow(second.hwnd);
    EXPECT_EQ(second.hwnd, nullptr);  // let go of with its window
    DestroyWindow(panel.hwnd);
}

TEST_F(PanelHostTest, LayoutFollowsTheWindowsDpi) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ShowPanel(kPanelFindResults, true);
    FindResultsPanel* results = FindResultsPanelOf(frame, false);
    ASSERT_NE(results, nullptr);
    RECT window{};
    GetWindowRect(frame->hwnd, &window);
    // The window moves to a 144-DPI monitor (Wine never does: the message is sent here).
    SendMessageW(frame->hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&window));
    Pump();
    EXPECT_EQ(Host(frame).dpi, 144);
    PanelHost::Region& bottom = Bottom(frame);
    // The sizes for 96 DPI times 1.5: the region's 190 becomes 285, the splitter's 5 becomes 8
    // after rounding, the header's 28 becomes 42 and the first tab's left edge moves from 6 to 9.
    EXPECT_EQ(bottom.area.bottom - bottom.area.top, 285);
    EXPECT_EQ(frame->bottomSplitter.bottom - frame->bottomSplitter.top, 8);
    RECT header{};
    GetClientRect(bottom.header, &header);
    EXPECT_EQ(header.bottom, 42);
    ASSERT_EQ(bottom.tabRects.size(), 1u);
    EXPECT_EQ(bottom.tabRects[0].left, 9);
    // The close button stays a square of the header's height.
    EXPECT_EQ(bottom.closeRect.right - bottom.closeRect.left, 42);
    // The header's own DPI message measures again without harm.
    SendMessageW(bottom.header, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(bottom.tabRects.size(), 1u);
}

TEST_F(PanelHostTest, DistractionFreeHidesTheRegions) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ShowPanel(kPanelFindResults, true);
    HWND panel = Host(frame).Get(kPanelFindResults, false)->hwnd;
    frame->SetDistractionFree(true);
    EXPECT_FALSE(IsWindowVisible(panel));
    EXPECT_FALSE(IsWindowVisible(Bottom(frame).header));
    // Leaving the state brings the panel and the header back without another call to ShowPanel.
    frame->SetDistractionFree(false);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_TRUE(IsWindowVisible(Bottom(frame).header));
}

}  // namespace
