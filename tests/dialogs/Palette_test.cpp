// The command palette: matching and ranking, the items of every mode through real windows and the real
// command table, running items with the recent list, and the popup's size, keys and life under Wine,
// at 96 and 144 dpi.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "dialogs/Palette.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "languages/Symbols.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/CommonControls6.h"
#include "shell/BarTestSupport.h"
#include "shell/Frame.h"
#include "support/WindowTest.h"

namespace {

const bool kCommonControls6 = testsupport::UseCommonControls6();

using testsupport::Pump;
using testsupport::TempDir;

// ---- Matching and scoring ----

struct MatchCase {
    const wchar_t* name;
    const wchar_t* query;
    const wchar_t* label;
    bool matched;
    int score;                  // checked when matched
    std::vector<int32_t> matches;
};

const MatchCase kMatches[] = {
    // The worked example: a word start counts more than an adjacent character.
    {L"word starts", L"fo", L"File: Open...", true, 71, {0, 6}},
    {L"adjacent run", L"fo", L"Format: Format JSON", true, 58, {0, 1}},
    {L"case is ignored", L"FO", L"File: Open...", true, 71, {0, 6}},
    // A camel hump is a word start: 9 for the first letter, 9 for the hump.
    {L"camel hump", L"gd", L"goDefinition", true, 4 * 18 - 1 - 0, {0, 2}},
    {L"lower after lower is no hump", L"od", L"goodness", true, 4 * (1 + 1) - 1 - 1, {1, 3}},
    // A digit is alphanumeric: the letter after it earns 1.
    {L"after a digit", L"b", L"a1b", true, 4 * 1 - 0 - 2, {2}},
    {L"after a blank", L"b", L"a b", true, 4 * 9 - 0 - 2, {2}},
    // Greedy: the first fitting character is taken, a later better one is not tried.
    {L"greedy", L"ab", L"xab ab", true, 4 * (1 + 6) - 0 - 1, {1, 2}},
    {L"characters out of order", L"ba", L"ab", false, 0, {}},
    {L"query longer than the label", L"abc", L"ab", false, 0, {}},
    // A lone late match: 4 x 9 - 48/8 - 40 < 0.
    {L"late word start scores below 0", L"z", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa zaaaaaaa", true, 36 - 6 - 40, {40}},
};

TEST(PaletteMatch, ScoresByTheFormula) {
    for (const MatchCase& c : kMatches) {
        int32_t score = 0;
        std::vector<int32_t> matches;
        const bool matched = PaletteMatch(c.query, c.label, score, matches);
        EXPECT_EQ(matched, c.matched) << ToUtf8(c.name);
        if (!c.matched) continue;
        EXPECT_EQ(score, c.score) << ToUtf8(c.name);
        EXPECT_EQ(matches, c.matches) << ToUtf8(c.name);
    }
}

TEST(PaletteText, CategoriesAndListStrings) {
    EXPECT_EQ(CommandCategory(*FindCommand(cmd::CodeGoToDefinition)), L"Encode");
    EXPECT_EQ(CommandCategory(*FindCommand(cmd::AIExplain)), L"AI");
    EXPECT_EQ(CommandCategory(*FindCommand(cmd::FileSave)), L"File");
    EXPECT_EQ(CommandCategory(*FindCommand(cmd::EditUndo)), L"Edit");

    Palette::Item item;
    item.label = L"View: Word Wrap";
    item.detail = L"Alt+Z";
    item.checked = true;
    EXPECT_EQ(Palette::ItemText(item), L"View: Word Wrap, checked, Alt+Z");
    item.detail.clear();
    EXPECT_EQ(Palette::ItemText(item), L"View: Word Wrap, checked");
    item.checked = false;
    item.detail = L"line 3";
    EXPECT_EQ(Palette::ItemText(item), L"View: Word Wrap, line 3");
}

// ---- Through real windows ----

class PaletteTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SettingsFile.SetList(L"Palette", L"Recent", {});
    }
    void TearDown() override {
        Palette::Instance().Hide();
        DestroyWindows();
        ForgetDocuments();
        SettingsFile.SetList(L"Palette", L"Recent", {});
    }

    static Palette& P() { return Palette::Instance(); }

    // Makes the window the palette's owner and filters the text, without showing the popup.
    static void FilterFor(Frame* frame, const std::wstring& text) {
        P().frame = frame;
        P().FilterText(text);
    }

    static std::vector<std::wstring> VisibleLabels() {
        std::vector<std::wstring> labels;
        for (const Palette::Item* item : P().visible) labels.push_back(item->label);
        return labels;
    }

    static const Palette::Item* VisibleCommand(int32_t id) {
        for (const Palette::Item* item : P().visible)
            if (item->kind == Palette::kCommand && item->commandId == id) return item;
        return nullptr;
    }

    static std::vector<int32_t> VisibleCommandIds() {
        std::vector<int32_t> ids;
        for (const Palette::Item* item : P().visible)
            if (item->kind == Palette::kCommand) ids.push_back(item->commandId);
        return ids;
    }

    static int VisibleIndexOf(int32_t id) {
        for (size_t i = 0; i < P().visible.size(); ++i)
            if (P().visible[i]->kind == Palette::kCommand && P().visible[i]->commandId == id) return static_cast<int>(i);
        return -1;
    }

    static std::vector<std::wstring> Recent() { return SettingsFile.GetList(L"Palette", L"Recent"); }

    static int64_t CaretLine(Frame* frame) {
        EditorView& view = frame->panes[frame->activePane].view;
        return view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    }

    TempDir dir;
};

TEST_F(PaletteTest, LineModeForms) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    WriteAndShow(frame, dir / L"lines.txt", testsupport::NumberedLines("line ", 0, 20));
    struct Case {
        const wchar_t* text;
        const wchar_t* label;
        int64_t line;
    } cases[] = {
        {L":", L"Type a line number", 0},   {L":abc", L"Type a line number", 0}, {L":0", L"Type a line number", 0},
        {L":-5", L"Type a line number", 0}, {L":12", L"Go to line 12", 11},      {L": 12", L"Go to line 12", 11},
        {L":12abc", L"Go to line 12", 11},
    };
    for (const Case& c : cases) {
        FilterFor(frame, c.text);
        ASSERT_EQ(P().visible.size(), 1u) << ToUtf8(c.text);
        EXPECT_EQ(P().visible[0]->label, c.label) << ToUtf8(c.text);
        EXPECT_EQ(P().visible[0]->line, c.line) << ToUtf8(c.text);
        EXPECT_EQ(P().visible[0]->detail, L"of 21") << ToUtf8(c.text);
    }
    FilterFor(frame, L":12");
    P().Execute(0);
    EXPECT_EQ(CaretLine(frame), 11);
    FilterFor(frame, L":x");
    P().Execute(0);
    EXPECT_EQ(CaretLine(frame), 0);
}

TEST_F(PaletteTest, SymbolModeOnCodeAndPlainText) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    WriteAndShow(frame, dir / L"code.c", "int main(void) {\n  return 0;\n}\nstruct Shape {\n};\nstatic int mark(int a) {\n}\n");
    FilterFor(frame, L"@");
    EXPECT_EQ(VisibleLabels(), (std::vector<std::wstring>{L"main", L"Shape", L"mark"}));
    ASSERT_EQ(P().visible.size(), 3u);
    EXPECT_EQ(P().visible[1]->detail, L"line 4");
    EXPECT_EQ(P().visible[1]->kind, Palette::kSymbol);
    // "ma" matches main at its word start first, mark after it (equal scores keep document order).
    FilterFor(frame, L"@ma");
    EXPECT_EQ(VisibleLabels(), (std::vector<std::wstring>{L"main", L"mark"}));
    FilterFor(frame, L"@sh");
    ASSERT_EQ(P().visible.size(), 1u);
    P().Execute(0);
    EXPECT_EQ(CaretLine(frame), 3);

    // A symbol whose only "z" lies late and not at a word start scores below 0 and is dropped.
    WriteAndShow(frame, dir / L"late.c", "int " + std::string(39, 'a') + "z(void) {\n}\nint zoom(void) {\n}\n");
    FilterFor(frame, L"@z");
    EXPECT_EQ(VisibleLabels(), std::vector<std::wstring>{L"zoom"});

    WriteAndShow(frame, dir / L"notes.txt", "int main(void) {\n}\n");
    FilterFor(frame, L"@");
    EXPECT_TRUE(P().visible.empty());
    // Enter on an empty list does nothing.
    P().Execute(0);
    P().Execute(-1);
}

// A document of 8 MiB or more is neither copied nor scanned on each keystroke.
TEST_F(PaletteTest, SymbolModeSkipsVeryLargeDocuments) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    doc->language = Languages::Find("c");
    const std::string head = "int first(void) {\n}\n";
    EditorView& view = frame->panes[frame->activePane].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(head.c_str()));
    FilterFor(frame, L"@");
    EXPECT_EQ(VisibleLabels(), std::vector<std::wstring>{L"first"});

    const std::string filler(static_cast<size_t>(kSymbolScanLimit) - head.size(), ' ');
    view.Call(SCI_APPENDTEXT, filler.size(), reinterpret_cast<sptr_t>(filler.data()));
    ASSERT_EQ(view.Call(SCI_GETLENGTH), kSymbolScanLimit);
    FilterFor(frame, L"@");
    EXPECT_TRUE(P().visible.empty());
}

TEST_F(PaletteTest, TabModeListsEveryTabOfEveryWindow) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(first, nullptr);
    Document* a = WriteAndShow(first, dir / L"a.txt", "a\n");
    Document* b = WriteAndShow(first, dir / L"b.txt", "b\n");
    ASSERT_TRUE(a && b);
    first->MoveToOtherView(true);  // b in both panes
    Pump();
    b->modified = true;
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(second, nullptr);
    Document* c = WriteAndShow(second, dir / L"c.txt", "c\n");
    ASSERT_NE(c, nullptr);

    FilterFor(second, L"#");
    EXPECT_EQ(VisibleLabels(), (std::vector<std::wstring>{L"a.txt", L"b.txt *", L"b.txt *", L"c.txt"}));
    ASSERT_EQ(P().visible.size(), 4u);
    EXPECT_EQ(P().visible[0]->detail, dir.Path());
    EXPECT_EQ(P().visible[2]->frame, first);
    EXPECT_EQ(P().visible[3]->frame, second);

    // Running a tab of the other window activates it there.
    FilterFor(second, L"#a.t");
    ASSERT_EQ(P().visible.size(), 1u);
    P().Execute(0);
    EXPECT_EQ(first->ActiveDoc(), a);
}

TEST_F(PaletteTest, CommandModeLeavesOutWhatCannotRun) {
    LoadShortcuts();  // the default keys
    Frame* expert = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_NE(expert, nullptr);
    // A terminal panel made (not shown, so no shell starts) enables its commands, a saved file with a
    // selection the file's and the editing ones: more than 300 items.
    ASSERT_NE(expert->panelHost->Get(kPanelTerminal, true), nullptr);
    ASSERT_NE(WriteAndShow(expert, dir / L"words.txt", "one two\nthree four\n"), nullptr);
    EditorView& view = expert->panes[expert->activePane].view;
    view.Call(SCI_SETSEL, 0, 7);
    Pump();
    FilterFor(expert, L"");
    // Every item is a command in table order, unsorted, at most 300.
    EXPECT_GT(P().items.size(), Palette::kMaxVisible);
    EXPECT_EQ(P().visible.size(), Palette::kMaxVisible);
    std::vector<int32_t> tableOrder;
    for (const Command& row : CommandTable)
        if (row.id != cmd::ToolsCommandPalette && expert->IsEnabled(row.id)) tableOrder.push_back(row.id);
    tableOrder.resize(Palette::kMaxVisible);
    EXPECT_EQ(VisibleCommandIds(), tableOrder);

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->IsEnabled(cmd::EditUndo));
    FilterFor(frame, L"");
    std::vector<int32_t> all;
    for (const Palette::Item& item : P().items) all.push_back(item.commandId);
    auto listed = [&](int32_t id) { return std::find(all.begin(), all.end(), id) != all.end(); };
    EXPECT_FALSE(listed(cmd::EditUndo));            // disabled
    EXPECT_FALSE(listed(cmd::FileProperties));      // Expert only
    EXPECT_FALSE(listed(cmd::ToolsCommandPalette));  // the palette itself
    EXPECT_TRUE(listed(cmd::EditSelectAll));
    EXPECT_TRUE(std::all_of(P().items.begin(), P().items.end(),
                            [](const Palette::Item& i) { return i.kind == Palette::kCommand; }));

    // The labels, shortcuts and checks come from the table and the window.
    const Palette::Item* save = nullptr;
    for (const Palette::Item& item : P().items)
        if (item.commandId == cmd::FileSave) save = &item;
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->label, L"File: Save");
    EXPECT_EQ(save->detail, L"Ctrl+S");
    for (const Palette::Item& item : P().items) EXPECT_EQ(item.checked, frame->IsChecked(item.commandId));

    // With a query the rows are sorted by score, equal scores keeping the order they were collected in.
    FilterFor(frame, L"e");
    ASSERT_GT(P().visible.size(), 50u);
    for (size_t i = 1; i < P().visible.size(); ++i) {
        const Palette::Item* before = P().visible[i - 1];
        const Palette::Item* after = P().visible[i];
        ASSERT_GE(before->score, after->score) << i;
        if (before->score == after->score) { ASSERT_LT(before, after) << i; }  // both point into items, in order
    }

    // One typed character brings in languages, themes and recent files.
    TheSettings.RecentFiles = {L"C:\\work\\notes.txt", L"C:\\root.txt", L"bare.txt"};
    FilterFor(frame, L"o");
    std::vector<std::wstring> recent, recentFolders;
    bool language = false, theme = false;
    for (const Palette::Item& item : P().items) {
        if (item.kind == Palette::kRecentFile) {
            recent.push_back(item.label);
            recentFolders.push_back(item.detail);
        }
        language = language || (item.kind == Palette::kLanguage && item.label == L"Language: Python");
        theme = theme || (item.kind == Palette::kTheme && item.label == L"Theme: Dark");
    }
    EXPECT_TRUE(language);
    EXPECT_TRUE(theme);
    EXPECT_EQ(recent, (std::vector<std::wstring>{L"Open Recent: notes.txt", L"Open Recent: root.txt",
                                                 L"Open Recent: bare.txt"}));
    EXPECT_EQ(recentFolders, (std::vector<std::wstring>{L"C:\\work", L"C:\\", L""}));
}

TEST_F(PaletteTest, RecentCommandsComeFirstAndKeepEight) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const std::vector<std::wstring> stored{L"view.wordwrap", L"Gone.Command", L"Line.Duplicate", L"Case.Upper",
                                           L"File.Save",     L"Edit.Paste",   L"Edit.Copy",     L"Edit.Cut"};
    SettingsFile.SetList(L"Palette", L"Recent", stored);
    FilterFor(frame, L"");
    // Stored order first (names found ignoring case, unknown ones ignored), then the table.
    const std::vector<int32_t> ids = VisibleCommandIds();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], cmd::ViewWordWrap);
    EXPECT_EQ(ids[1], cmd::LineDuplicate);
    EXPECT_EQ(ids[2], cmd::CaseUpper);

    // A ninth distinct command goes to the top and the oldest entry drops out.
    const int selectAll = VisibleIndexOf(cmd::EditSelectAll);
    ASSERT_GE(selectAll, 0);
    P().Execute(selectAll);
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Edit.SelectAll", L"view.wordwrap", L"Gone.Command",
                                                   L"Line.Duplicate", L"Case.Upper", L"File.Save", L"Edit.Paste",
                                                   L"Edit.Copy"}));
    // Running a listed one again moves it to the top without a second entry.
    FilterFor(frame, L"");
    EXPECT_EQ(VisibleCommandIds()[0], cmd::EditSelectAll);
    P().Execute(VisibleIndexOf(cmd::CaseUpper));
    const std::vector<std::wstring> after = Recent();
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[0], L"Case.Upper");
    EXPECT_EQ(std::count(after.begin(), after.end(), L"Case.Upper"), 1);
}

TEST_F(PaletteTest, RunningLanguageThemeAndRecentFileItems) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = WriteAndShow(frame, dir / L"plain.txt", "x = 1\n");
    ASSERT_NE(doc, nullptr);
    FilterFor(frame, L"Language: Python");
    ASSERT_FALSE(P().visible.empty());
    ASSERT_EQ(P().visible[0]->kind, Palette::kLanguage);
    P().Execute(0);
    ASSERT_NE(doc->language, nullptr);
    EXPECT_EQ(doc->language->id, "python");

    FilterFor(frame, L"Theme: Dark");
    ASSERT_FALSE(P().visible.empty());
    ASSERT_EQ(P().visible[0]->kind, Palette::kTheme);
    P().Execute(0);
    EXPECT_EQ(TheSettings.Theme, L"Dark");
    EXPECT_TRUE(CurrentTheme().dark);

    // A recent file opens in the window.
    const std::wstring other = dir / L"other.txt";
    ASSERT_TRUE(WriteWholeFile(other, "other\n"));
    TheSettings.RecentFiles = {other};
    FilterFor(frame, L"Open Recent: other");
    ASSERT_FALSE(P().visible.empty());
    ASSERT_EQ(P().visible[0]->kind, Palette::kRecentFile);
    P().Execute(0);
    ASSERT_NE(frame->ActiveDoc(), nullptr);
    EXPECT_EQ(frame->ActiveDoc()->path, other);
}

// The window's two commands show the palette: Command Palette empty, Go to Symbol at "@".
TEST_F(PaletteTest, TheWindowsCommandsShowIt) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    WriteAndShow(frame, dir / L"shapes.c", "struct Circle {\n};\n");
    // Checked right after each command: later activation changes of the test's desktop may hide it.
    frame->RunCommand(cmd::SearchGoToSymbol);
    ASSERT_NE(P().window, nullptr);
    EXPECT_TRUE(IsWindowVisible(P().window));
    EXPECT_EQ(testsupport::WindowText(P().edit), L"@");
    EXPECT_EQ(VisibleLabels(), std::vector<std::wstring>{L"Circle"});
    EXPECT_TRUE(frame->noticeText.empty());
    frame->RunCommand(cmd::ToolsCommandPalette);
    EXPECT_TRUE(IsWindowVisible(P().window));
    EXPECT_EQ(testsupport::WindowText(P().edit), L"");
    EXPECT_EQ(VisibleLabels().size(), std::min(P().items.size(), Palette::kMaxVisible));
}

// ---- Drawing a row ----

// A row drawn into a canvas of its own, read back pixel by pixel.
class RowPicture : public bartest::Canvas {
public:
    static constexpr int kWidth = 600, kHeight = 30;
    RowPicture() : Canvas(kWidth, kHeight) {}
    void Draw(Palette& palette, bool selected) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_LISTBOX;
        d.itemID = 0;
        d.itemState = selected ? ODS_SELECTED : 0;
        d.hDC = dc;
        d.rcItem = Rect();
        palette.DrawItem(d);
    }
    // The columns holding a pixel that passes the test.
    template <typename Test>
    std::vector<int> Columns(Test test) const {
        std::vector<int> columns;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (test(Pixel(x, y))) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
};

TEST_F(PaletteTest, RowsDrawMatchesDetailsAndChecks) {
    Palette& p = P();
    p.SetDpi(96);
    const Theme& theme = CurrentTheme();
    const COLORREF back = theme.PanelBack;
    const COLORREF kUnpainted = RGB(255, 0, 255);  // the canvas before any drawing
    auto ink = [&](COLORREF c) { return c != back && c != kUnpainted; };
    // Blue-ish: the accent (on a light background) and its blends, never the grey of plain text.
    auto accent = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };

    std::vector<Palette::Item> items(1);
    Palette::Item& item = items[0];
    p.visible = {&item};

    // Matched characters are drawn in the accent colour, the rest and the check mark are not.
    item.label = L"View: Word Wrap";
    item.matches = {0, 1, 2, 3};
    item.checked = true;
    {
        RowPicture picture;
        picture.Draw(p, false);
        const std::vector<int> blue = picture.Columns(accent);
        const std::vector<int> all = picture.Columns(ink);
        ASSERT_FALSE(blue.empty());
        ASSERT_FALSE(all.empty());
        EXPECT_GE(blue.front(), Palette::kRowMargin);
        // "View" is about a sixth of the label: the accent stops well before the label (and its check) ends.
        EXPECT_LT(blue.back(), all.front() + (all.back() - all.front()) / 3);
    }

    // A long detail is cut at half the row and never drawn under the label.
    item = Palette::Item{};
    item.detail = std::wstring(200, L'd');
    {
        RowPicture picture;
        picture.Draw(p, false);
        const std::vector<int> drawn = picture.Columns(ink);
        ASSERT_FALSE(drawn.empty());
        EXPECT_GE(drawn.front(), RowPicture::kWidth / 2);
        EXPECT_LE(drawn.back(), RowPicture::kWidth - Palette::kRowMargin);
    }
    // A long label stops short of the detail, leaving a margin of background between them.
    item.label = std::wstring(200, L'x');
    item.detail = L"Alt+Z";
    {
        RowPicture picture;
        picture.Draw(p, false);
        const std::vector<int> drawn = picture.Columns(ink);
        ASSERT_FALSE(drawn.empty());
        int widestGap = 0;
        for (size_t i = 1; i < drawn.size(); ++i) widestGap = std::max(widestGap, drawn[i] - drawn[i - 1] - 1);
        EXPECT_GE(widestGap, Palette::kRowMargin - 2);
        EXPECT_LE(drawn.back(), RowPicture::kWidth - Palette::kRowMargin);
    }
    // A selected row has the theme's selection colour behind it; a row past the list draws nothing.
    {
        RowPicture picture;
        picture.Draw(p, true);
        EXPECT_EQ(picture.Pixel(RowPicture::kWidth - 10, RowPicture::kHeight / 2), theme.Selection);
        p.visible.clear();
        RowPicture empty;
        empty.Draw(p, false);
        EXPECT_EQ(empty.Pixel(5, 5), kUnpainted);
    }
    p.visible.clear();
}

// A label is drawn as one string: a surrogate pair, a letter with a combining mark and joined letters
// look as the whole string does, not as their UTF-16 units drawn one by one. A match colours its
// characters, the pair and the mark included, without moving any.
TEST_F(PaletteTest, LabelsAreDrawnAsOneString) {
    Palette& p = P();
    p.SetDpi(96);
    const Theme& theme = CurrentTheme();
    std::vector<Palette::Item> items(1);
    Palette::Item& item = items[0];
    p.visible = {&item};
    const std::wstring labels[] = {L"Smile \U0001F600 now", L"Cafe\u0301 au lait", L"\u0633\u0644\u0627\u0645 peace"};
    for (const std::wstring& label : labels) {
        SCOPED_TRACE(ToUtf8(label));
        item.label = label;
        item.matches.clear();
        RowPicture drawn;
        drawn.Draw(p, false);
        // The whole label drawn at once where the row puts it.
        RowPicture whole;
        FillSolid(whole.dc, whole.Rect(), theme.PanelBack);
        HGDIOBJ old = SelectObject(whole.dc, p.font);
        SIZE size{};
        GetTextExtentPoint32W(whole.dc, label.c_str(), static_cast<int>(label.size()), &size);
        SetBkMode(whole.dc, TRANSPARENT);
        SetTextColor(whole.dc, theme.WindowText);
        TextOutW(whole.dc, Palette::kRowMargin, RowPicture::kHeight / 2 - size.cy / 2, label.c_str(),
                 static_cast<int>(label.size()));
        SelectObject(whole.dc, old);
        int differing = 0;
        for (int x = 0; x < RowPicture::kWidth; ++x)
            for (int y = 0; y < RowPicture::kHeight; ++y) differing += drawn.Pixel(x, y) != whole.Pixel(x, y);
        EXPECT_EQ(differing, 0);

        // Every unit matched: the same shapes, all in the accent colour.
        for (size_t i = 0; i < label.size(); ++i) item.matches.push_back(static_cast<int32_t>(i));
        RowPicture matched;
        matched.Draw(p, false);
        int plain = 0;
        for (int x = 0; x < RowPicture::kWidth; ++x)
            for (int y = 0; y < RowPicture::kHeight; ++y) plain += matched.Pixel(x, y) == theme.WindowText;
        EXPECT_EQ(plain, 0);
    }
    p.visible.clear();
}

// The edit box and the list take the panel colour of the theme in force, after a theme change too.
TEST_F(PaletteTest, ControlColoursFollowTheTheme) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowPalette(frame, L"");
    Pump();
    ASSERT_NE(P().window, nullptr);
    auto brushColour = [&](UINT message, HWND control) {
        HDC dc = GetDC(control);
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(P().window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
        ReleaseDC(control, dc);
        LOGBRUSH logBrush{};
        GetObjectW(brush, sizeof(logBrush), &logBrush);
        return logBrush.lbColor;
    };
    const COLORREF light = CurrentTheme().PanelBack;
    EXPECT_EQ(brushColour(WM_CTLCOLOREDIT, P().edit), light);
    SetThemeName(L"Dark");
    ResolveTheme();
    const COLORREF dark = CurrentTheme().PanelBack;
    ASSERT_NE(dark, light);
    EXPECT_EQ(brushColour(WM_CTLCOLORLISTBOX, P().list), dark);
    SetThemeName(L"Light");
    ResolveTheme();
}

// ---- The popup ----

struct PopupGeometry {
    int dpi;
    int rowHeight;
    int emptyHeight;     // no visible item
    int thirteenHeight;  // thirteen or more items: twelve rows
};

class PalettePopupTest : public PaletteTest, public ::testing::WithParamInterface<PopupGeometry> {
protected:
    // Shows the palette over the window and, for another DPI, tells it the DPI changed.
    static void ShowAt(Frame* frame, const std::wstring& text, int dpi) {
        // No messages are run here: the popup is shown at once, and a late activation change of the
        // test's desktop could hide it again before the test looks.
        ShowPalette(frame, text);
        if (dpi != 96) {
            RECT r{};
            SendMessageW(P().window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
            P().Layout();
        }
    }
    static SIZE WindowSize(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    static int ClientWidth(Frame* frame) {
        RECT r;
        GetClientRect(frame->hwnd, &r);
        return r.right - r.left;
    }
    static int Selection() { return static_cast<int>(SendMessageW(P().list, LB_GETCURSEL, 0, 0)); }
    static void Key(WPARAM key) { SendMessageW(P().edit, WM_KEYDOWN, key, 0); }
};

TEST_P(PalettePopupTest, WidthFollowsTheWindow) {
    const PopupGeometry g = GetParam();
    Frame* narrow = NewFrameWithUntitled(UiMode::Advanced, 560, 500);
    ASSERT_NE(narrow, nullptr);
    ShowAt(narrow, L"", g.dpi);
    ASSERT_NE(P().window, nullptr);
    EXPECT_TRUE(IsWindowVisible(P().window));
    EXPECT_EQ(GetWindow(P().window, GW_OWNER), narrow->hwnd);
    const int narrowWidth = ClientWidth(narrow) - 40;
    ASSERT_LT(narrowWidth, 640);
    EXPECT_EQ(WindowSize(P().window).cx, MulDiv(narrowWidth, g.dpi, 96));
    EXPECT_EQ(SendMessageW(P().list, LB_GETITEMHEIGHT, 0, 0), g.rowHeight);

    // Over a wide window it is 640 (scaled) wide, centred 8 below the top of the client area.
    Frame* wide = NewFrameWithUntitled(UiMode::Advanced, 1260, 500);
    ASSERT_NE(wide, nullptr);
    ASSERT_GT(ClientWidth(wide), 680 + 100);
    ShowPalette(wide, L"");
    Pump();
    EXPECT_EQ(GetWindow(P().window, GW_OWNER), wide->hwnd);
    RECT popup, client;
    GetWindowRect(P().window, &popup);
    GetClientRect(wide->hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(wide->hwnd, &origin);
    EXPECT_EQ(popup.right - popup.left, 640);
    EXPECT_EQ(popup.left, origin.x + (client.right - 640) / 2);
    EXPECT_EQ(popup.top, origin.y + 8);
    if (g.dpi != 96) {
        RECT r{};
        SendMessageW(P().window, WM_DPICHANGED, MAKEWPARAM(g.dpi, g.dpi), reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(WindowSize(P().window).cx, MulDiv(640, g.dpi, 96));
    }
}

TEST_P(PalettePopupTest, HeightFollowsTheRows) {
    const PopupGeometry g = GetParam();
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowAt(frame, L"qqqqzzzz", g.dpi);
    EXPECT_TRUE(P().visible.empty());
    EXPECT_EQ(WindowSize(P().window).cy, g.emptyHeight);
    EXPECT_EQ(WindowSize(P().list).cy, 0);
    EXPECT_EQ(Selection(), LB_ERR);
    Key(VK_RETURN);  // nothing to run
    Key(VK_DOWN);
    EXPECT_EQ(Selection(), LB_ERR);

    // Thirteen or more items: twelve rows and a scrolling list.
    SetWindowTextW(P().edit, L"");
    Pump();
    ASSERT_GE(P().visible.size(), 13u);
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(WindowSize(P().window).cy, g.thirteenHeight);
    EXPECT_EQ(WindowSize(P().list).cy, 12 * g.rowHeight + MulDiv(4, g.dpi, 96));
    EXPECT_TRUE(GetWindowLongPtrW(P().list, GWL_STYLE) & WS_VSCROLL);
}

TEST_P(PalettePopupTest, KeysMoveAndRun) {
    const PopupGeometry g = GetParam();
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    WriteAndShow(frame, dir / L"one.txt", "1\n");
    WriteAndShow(frame, dir / L"two.txt", "2\n");
    WriteAndShow(frame, dir / L"three.txt", "3\n");
    ShowAt(frame, L"#", g.dpi);
    ASSERT_EQ(P().visible.size(), 3u);
    EXPECT_EQ(Selection(), 0);
    Key(VK_UP);
    EXPECT_EQ(Selection(), 2);  // from the first row to the last
    Key(VK_DOWN);
    EXPECT_EQ(Selection(), 0);  // and back round
    Key(VK_NEXT);
    EXPECT_EQ(Selection(), 2);  // Page Down stops on the last row
    Key(VK_PRIOR);
    EXPECT_EQ(Selection(), 0);
    Key(VK_DOWN);
    // Enter runs the selected row and hides the popup.
    Key(VK_RETURN);
    Pump();
    EXPECT_FALSE(IsWindowVisible(P().window));
    EXPECT_EQ(frame->ActiveDoc()->DisplayName(), L"two.txt");

    // Typing filters: the edit box's own change runs the filter.
    ShowAt(frame, L"", g.dpi);
    SetWindowTextW(P().edit, L"#thr");
    Pump();
    ASSERT_EQ(P().visible.size(), 1u);
    EXPECT_EQ(P().visible[0]->label, L"three.txt");
    // Escape hides it and runs nothing.
    Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(IsWindowVisible(P().window));
    EXPECT_EQ(frame->ActiveDoc()->DisplayName(), L"two.txt");

    // Losing activation hides it too.
    ShowAt(frame, L"", g.dpi);
    ASSERT_TRUE(IsWindowVisible(P().window));
    SendMessageW(P().window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(frame->hwnd));
    EXPECT_FALSE(IsWindowVisible(P().window));
}

// The palette belongs to the window that showed it last: when that window closes, the palette lets go
// of it, runs nothing into it, and opens again over another window.
TEST_P(PalettePopupTest, OutlivesTheWindowThatShowedIt) {
    const PopupGeometry g = GetParam();
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(first && second);
    ShowAt(first, L"#", g.dpi);
    ASSERT_FALSE(P().visible.empty());
    HWND old = P().window;
    ASSERT_NE(old, nullptr);

    DestroyWindow(first->hwnd);
    Pump();
    EXPECT_EQ(P().frame, nullptr);
    EXPECT_TRUE(P().visible.empty());
    P().Execute(0);  // nothing listed, nothing run
    // Running what a list still showed never reaches the closed window either.
    P().FilterText(L"#");
    EXPECT_TRUE(P().items.empty());

    ShowAt(second, L"#", g.dpi);
    ASSERT_NE(P().window, nullptr);
    EXPECT_TRUE(IsWindow(P().window));
    EXPECT_TRUE(IsWindowVisible(P().window));
    EXPECT_EQ(GetWindow(P().window, GW_OWNER), second->hwnd);
    EXPECT_EQ(P().frame, second);
    ASSERT_EQ(P().visible.size(), 1u);
    EXPECT_EQ(P().visible[0]->frame, second);
    EXPECT_EQ(SendMessageW(P().list, LB_GETITEMHEIGHT, 0, 0), g.rowHeight);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PalettePopupTest,
                         ::testing::Values(PopupGeometry{96, 30, 38, 6 + 12 * 30 + 36 + 2},
                                           PopupGeometry{144, 45, 54 + 2, 9 + 12 * 45 + 54 + 2}),
                         [](const ::testing::TestParamInfo<PopupGeometry>& info) {
                             return "At" + std::to_string(info.param.dpi);
                         });

}  // namespace
