// The Function List: the nesting and filtering of Fill as parent indexes by table, then the panel in a
// real Frame under Wine: placeholders, the tree's nesting and flat filtered list, following the caret,
// moving the editor from the tree, the debounced re-parse with an injected tick count, the size limit,
// and a language server's list shown in place of the scanner's.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "languages/FunctionList.h"

#include <string>
#include <vector>

#include "base/Text.h"
#include "document/Document.h"
#include "lsp/Lsp.h"
#include "panels/PanelHost.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

std::vector<Symbol> WithDepths(const std::vector<int>& depths) {
    std::vector<Symbol> symbols;
    for (size_t i = 0; i < depths.size(); ++i)
        symbols.push_back({L"s" + std::to_wstring(i), L'f', static_cast<int64_t>(i), depths[i]});
    return symbols;
}

TEST(FunctionListPlacement, NestingByDepthAndTheFlatFilteredList) {
    using functionlist::kAtRoot;
    using functionlist::kHidden;
    struct Case {
        const char* name;
        std::vector<int> depths;
        std::vector<int> parents;
    } cases[] = {
        {"0, 1, 1, 2, 0", {0, 1, 1, 2, 0}, {kAtRoot, 0, 0, 2, kAtRoot}},
        {"a skipped level goes under the shallower symbol", {0, 2, 1}, {kAtRoot, 0, 0}},
        {"a deep first symbol starts at the root", {2, 0, 1, 1}, {kAtRoot, kAtRoot, 1, 1}},
        {"equal depths are siblings", {1, 1, 1}, {kAtRoot, kAtRoot, kAtRoot}},
        {"back out several levels", {0, 1, 2, 3, 1, 2}, {kAtRoot, 0, 1, 2, 0, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(functionlist::Placement(WithDepths(c.depths), L""), c.parents) << c.name;

    const std::vector<Symbol> named = {{L"Alpha", L'c', 0, 0},
                                       {L"alphabet", L'f', 1, 1},
                                       {L"Beta", L'f', 2, 1},
                                       {L"ÄLPHA", L'f', 3, 2},
                                       {L"al", L'f', 4, 0}};
    struct FilterCase {
        const wchar_t* typed;
        std::vector<int> parents;
    } filters[] = {
        {L"ALP", {kAtRoot, kAtRoot, kHidden, kHidden, kHidden}},  // flat, case ignored, "al" too short
        {L"älp", {kHidden, kHidden, kHidden, kAtRoot, kHidden}},  // beyond ASCII
        {L"et", {kHidden, kAtRoot, kAtRoot, kHidden, kHidden}},
        {L"zzz", {kHidden, kHidden, kHidden, kHidden, kHidden}},
    };
    for (const FilterCase& f : filters)
        EXPECT_EQ(functionlist::Placement(named, Lower(f.typed)), f.parents)
            << std::string(ToUtf8(f.typed));
}

TEST(FunctionListBadges, KindsAndColours) {
    Theme theme = MakeBuiltInTheme(BuiltInTheme::Light);
    theme.EditorFore = RGB(1, 2, 3);
    theme.StyleOf(StyleRole::Function).fore = RGB(10, 0, 0);
    theme.StyleOf(StyleRole::Type).fore = RGB(0, 20, 0);
    theme.StyleOf(StyleRole::Heading).fore = kNoColor;  // unset: the editor's text colour
    const std::vector<GlyphBadge> badges = functionlist::Badges(theme);
    ASSERT_EQ(badges.size(), 6u);
    const wchar_t characters[] = {L'\u0192', L'\u25C6', L'#', L'\u00A7', L':', 0};
    const COLORREF colours[] = {RGB(10, 0, 0), RGB(0, 20, 0), RGB(1, 2, 3), RGB(1, 2, 3), RGB(10, 0, 0), 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(badges[i].character, characters[i]) << i;
        EXPECT_EQ(badges[i].color, colours[i]) << i;
    }
    struct Case {
        wchar_t kind;
        int badge;
        COLORREF color;
    } cases[] = {{L'f', 0, RGB(10, 0, 0)}, {L'c', 1, RGB(0, 20, 0)}, {L'h', 2, RGB(1, 2, 3)},
                 {L's', 3, RGB(1, 2, 3)},  {L'l', 4, RGB(10, 0, 0)}, {L'?', 0, RGB(10, 0, 0)}};
    for (const Case& c : cases) {
        EXPECT_EQ(functionlist::BadgeOf(c.kind), c.badge) << static_cast<char>(c.kind);
        EXPECT_EQ(functionlist::KindColor(theme, c.kind), c.color) << static_cast<char>(c.kind);
    }
}

// ---- In a window ----

uint64_t g_now = 0;
uint64_t FakeTicks() { return g_now; }

std::vector<Symbol> g_served;
const std::vector<Symbol>* ServedSymbols(Document*) { return g_served.empty() ? nullptr : &g_served; }

class FunctionListTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_now = 100000;
        g_served.clear();
        functionlist::SetTickSourceForTests(FakeTicks);
        lsp::SetSymbolSourceForTests(ServedSymbols);
    }
    void TearDown() override {
        functionlist::SetTickSourceForTests(nullptr);
        lsp::SetSymbolSourceForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
    }

    FunctionListPanel* Show() {
        frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 700);
        frame_->RunCommand(cmd::PanelFunctionList);
        Pump();
        auto* panel = static_cast<FunctionListPanel*>(frame_->panelHost->Get(kPanelFunctionList, false));
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    static std::wstring ItemText(FunctionListPanel* panel, HTREEITEM item) {
        wchar_t text[256] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 256;
        TreeView_GetItem(panel->tree, &data);
        return text;
    }
    // The tree's items, two spaces of indent per level.
    static std::vector<std::wstring> Tree(FunctionListPanel* panel) {
        std::vector<std::wstring> lines;
        auto walk = [&](auto& self, HTREEITEM item, int level) -> void {
            for (; item; item = TreeView_GetNextSibling(panel->tree, item)) {
                lines.push_back(std::wstring(static_cast<size_t>(level) * 2, L' ') + ItemText(panel, item));
                self(self, TreeView_GetChild(panel->tree, item), level + 1);
            }
        };
        walk(walk, TreeView_GetRoot(panel->tree), 0);
        return lines;
    }
    static std::wstring SelectedText(FunctionListPanel* panel) {
        HTREEITEM item = TreeView_GetSelection(panel->tree);
        return item ? ItemText(panel, item) : L"";
    }
    // The caret to the line, and the panel told as the window tells it.
    void MoveCaretToLine(FunctionListPanel* panel, int64_t line) {
        ActiveView(frame_).Call(SCI_GOTOLINE, static_cast<uptr_t>(line));
        Pump();
        panel->ViewUpdated();
    }
    // A new document of the language with the text, listed at once (an edit alone waits for the
    // debounce).
    Document* ShowListed(FunctionListPanel* panel, const char* language, const std::string& text) {
        Document* doc = ShowMarked(frame_, language, text);
        panel->Reparse();
        return doc;
    }

    Frame* frame_ = nullptr;
};

const wchar_t kNotAvailable[] = L"(not available for this language)";
const wchar_t kNoneFound[] = L"(no symbols found)";

TEST_F(FunctionListTest, PlaceholdersForNoDocumentPlainTextAndCWithoutDefinitions) {
    FunctionListPanel* panel = Show();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{kNotAvailable});  // the untitled plain text

    panel->ActiveDocumentChanged(nullptr);
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{kNotAvailable});

    Document* c = ShowListed(panel, "c", "int x;\nstatic int y = 2;\n");
    EXPECT_EQ(panel->document, c);
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{kNoneFound});

    // Definitions appear; closing the document leaves the placeholder for no document.
    ActiveView(frame_).Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("int main(void)\n{\n    return 0;\n}\n"));
    panel->Reparse();
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{L"main"});
    TVITEMW root{};
    root.mask = TVIF_IMAGE | TVIF_PARAM | TVIF_HANDLE;
    root.hItem = TreeView_GetRoot(panel->tree);
    TreeView_GetItem(panel->tree, &root);
    EXPECT_EQ(root.iImage, functionlist::kBadgeFunction);
    EXPECT_EQ(root.lParam, 0);
    panel->DocumentClosed(c);
    EXPECT_EQ(panel->document, nullptr);
    EXPECT_TRUE(panel->symbols.empty());
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{kNotAvailable});
    root.hItem = TreeView_GetRoot(panel->tree);
    TreeView_GetItem(panel->tree, &root);
    EXPECT_EQ(root.iImage, functionlist::kBadgeBlank);
    EXPECT_EQ(root.lParam, -1);
}

TEST_F(FunctionListTest, AServersListReplacesTheScanAndNestsUntilFiltered) {
    FunctionListPanel* panel = Show();
    ASSERT_NE(panel, nullptr);
    g_served = {{L"Shape", L'c', 0, 0}, {L"area", L'f', 1, 1}, {L"draw", L'f', 3, 1},
                {L"inner", L'f', 4, 2}, {L"main", L'f', 6, 0}};
    ShowListed(panel, "cpp", "struct Shape {\n  int area();\n  void draw();\n};\nint scanned(void)\n{\n}\n");
    EXPECT_EQ(Tree(panel), (std::vector<std::wstring>{L"Shape", L"  area", L"  draw", L"    inner", L"main"}));
    EXPECT_TRUE(TreeView_GetItemState(panel->tree, TreeView_GetRoot(panel->tree), TVIS_EXPANDED) & TVIS_EXPANDED);

    // Typing in the filter refills at once as a flat list; nothing matching leaves the tree empty.
    SetWindowTextW(panel->filterEdit, L"A");
    EXPECT_EQ(Tree(panel), (std::vector<std::wstring>{L"Shape", L"area", L"draw", L"main"}));
    SetWindowTextW(panel->filterEdit, L"nothing");
    EXPECT_TRUE(Tree(panel).empty());
    EXPECT_EQ(panel->items, std::vector<HTREEITEM>(5, nullptr));
    SetWindowTextW(panel->filterEdit, L"");
    EXPECT_EQ(Tree(panel).size(), 5u);
    EXPECT_EQ(Tree(panel)[3], L"    inner");

    // Without a served list the scanner's own result shows.
    g_served.clear();
    panel->Reparse();
    EXPECT_EQ(Tree(panel), (std::vector<std::wstring>{L"Shape", L"scanned"}));
}

TEST_F(FunctionListTest, TheTreeFollowsTheCaretUnlessItHasTheFocus) {
    FunctionListPanel* panel = Show();
    ASSERT_NE(panel, nullptr);
    ShowListed(panel, "c",
               "|// three functions\n"         // 0
               "int one(void)\n{\n}\n\n"        // 1-4
               "int two(void)\n{\n}\n\n"        // 5-8
               "int three(void)\n{\n}\n");      // 9-11
    ASSERT_EQ(Tree(panel), (std::vector<std::wstring>{L"one", L"two", L"three"}));
    EXPECT_EQ(SelectedText(panel), L"");  // the caret above the first symbol: nothing
    MoveCaretToLine(panel, 7);
    EXPECT_EQ(SelectedText(panel), L"two");
    MoveCaretToLine(panel, 11);
    EXPECT_EQ(SelectedText(panel), L"three");

    // A filter hiding "three" leaves the caret in the last shown symbol before it.
    SetWindowTextW(panel->filterEdit, L"o");
    panel->SelectAtCaret();
    EXPECT_EQ(SelectedText(panel), L"two");
    SetWindowTextW(panel->filterEdit, L"");

    // While the tree has the focus the caret does not move the selection, and the arrow keys move
    // the editor while the focus stays in the tree. Another program on the display can take the
    // activation, and the focus with it, at any moment: the steps start again until the tree kept it.
    bool kept = false;
    for (int attempt = 0; attempt < 10 && !kept; ++attempt) {
        SetFocus(ActiveView(frame_).hwnd);
        MoveCaretToLine(panel, 2);
        EXPECT_EQ(SelectedText(panel), L"one");
        if (testsupport::GiveFocus(frame_->hwnd, panel->tree) != panel->tree) continue;
        MoveCaretToLine(panel, 10);
        const std::wstring afterCaret = SelectedText(panel);
        SendMessageW(panel->tree, WM_KEYDOWN, VK_DOWN, 0);
        Pump();
        if (GetFocus() != panel->tree) continue;
        kept = true;
        EXPECT_EQ(afterCaret, L"one");
        EXPECT_EQ(SelectedText(panel), L"two");
        EXPECT_EQ(ActiveView(frame_).Call(SCI_LINEFROMPOSITION, ActiveView(frame_).Call(SCI_GETCURRENTPOS)), 5);
    }
    ASSERT_TRUE(kept);
    // Enter moves there too and gives the editor the focus.
    SendMessageW(panel->tree, WM_KEYDOWN, VK_DOWN, 0);
    NMHDR enter{panel->tree, FunctionListPanel::kTreeId, static_cast<UINT>(NM_RETURN)};
    SendMessageW(panel->hwnd, WM_NOTIFY, FunctionListPanel::kTreeId, reinterpret_cast<LPARAM>(&enter));
    Pump();
    EXPECT_EQ(ActiveView(frame_).Call(SCI_LINEFROMPOSITION, ActiveView(frame_).Call(SCI_GETCURRENTPOS)), 9);
    EXPECT_EQ(testsupport::FocusOnceActive(frame_->hwnd), ActiveView(frame_).hwnd);
}

TEST_F(FunctionListTest, EditsReparseOnlyAfterTypingPausesFor800Ms) {
    FunctionListPanel* panel = Show();
    ASSERT_NE(panel, nullptr);
    ShowListed(panel, "c", "int one(void)\n{\n}\n|");
    ASSERT_EQ(Tree(panel), std::vector<std::wstring>{L"one"});
    EditorView& view = ActiveView(frame_);
    auto type = [&](const char* text) {
        view.ReplaceSel(text);
        Pump();
    };
    type("int two(void)\n{\n}\n");
    EXPECT_TRUE(panel->dirty);
    EXPECT_EQ(panel->lastChange, g_now);
    struct Step {
        uint64_t after;  // ms since the first edit
        const char* typed;
        size_t symbols;
    } steps[] = {
        {500, nullptr, 1},            // too soon
        {700, "int three(void)\n{\n}\n", 1},  // typing again postpones it
        {1400, nullptr, 1},           // 700 ms after the last edit
        {1500, nullptr, 1},           // exactly 800: not yet
        {1501, nullptr, 3},
    };
    const uint64_t start = g_now;
    for (const Step& s : steps) {
        g_now = start + s.after;
        if (s.typed) type(s.typed);
        panel->Tick();
        EXPECT_EQ(panel->symbols.size(), s.symbols) << s.after;
    }
    EXPECT_FALSE(panel->dirty);
    g_now += 5000;
    panel->Tick();  // nothing changed since: no re-parse needed
    EXPECT_EQ(Tree(panel), (std::vector<std::wstring>{L"one", L"two", L"three"}));
}

TEST_F(FunctionListTest, DocumentsOf8MiBOrMoreAreNotScanned) {
    FunctionListPanel* panel = Show();
    ASSERT_NE(panel, nullptr);
    const std::string head = "int first(void)\n{\n}\n";
    std::string text = head;
    const std::string filler = "// " + std::string(1020, 'x') + "\n";
    while (text.size() + filler.size() < static_cast<size_t>(kSymbolScanLimit)) text += filler;
    text.append(static_cast<size_t>(kSymbolScanLimit) - 1 - text.size(), '\n');
    ASSERT_EQ(text.size(), static_cast<size_t>(kSymbolScanLimit) - 1);
    ShowListed(panel, "c", text);
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{L"first"});
    ActiveView(frame_).InsertText(0, "\n");
    panel->Reparse();
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{kNoneFound});
    // A language server's list is still shown for it.
    g_served = {{L"served", L'f', 0, 0}};
    panel->Reparse();
    EXPECT_EQ(Tree(panel), std::vector<std::wstring>{L"served"});
}

}  // namespace
