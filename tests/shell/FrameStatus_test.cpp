// The texts a window shows about its document, the status bar's parts of each mode, and the small
// rules of the application record (closed files, extension lists), in tables.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace of the
// window bars: io.h's declaration gets another name here, before anything else is included.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/FrameStatus.h"


#include "shell/App.h"
#include "shell/Frame.h"

namespace {

// The pieces come in a fixed order: a star when modified, the name as given (a full path is not
// shortened), " [Read-Only]", the suffix, then " - Orvane".
TEST(FrameStatus, Title) {
    struct Case {
        bool modified;
        const wchar_t* name;
        bool readOnly;
        // Brings its own leading space, as in " [Recording]"; an empty one leaves no gap before
        // the dash.
        const wchar_t* suffix;
        const wchar_t* title;
    };
    const Case cases[] = {
        {false, L"a.txt", false, L"", L"a.txt - Orvane"},
        {true, L"Untitled 1", false, L"", L"*Untitled 1 - Orvane"},
        {true, L"C:\\w\\a.txt", true, L"", L"*C:\\w\\a.txt [Read-Only] - Orvane"},
        {false, L"a.txt", false, L" [Recording]", L"a.txt [Recording] - Orvane"},
        {false, L"a.txt", true, L" [Recording]", L"a.txt [Read-Only] [Recording] - Orvane"},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameTitle(c.modified, c.name, c.readOnly, c.suffix), c.title);
}

TEST(FrameStatus, PartsOfEachMode) {
    // Keeps the order of the parts, so the comparisons below fail on a swapped part as well as on
    // a missing one.
    auto kinds = [](UiMode mode) {
        std::vector<int> out;
        for (const StatusBar::Part& p : StatusPartsFor(mode)) out.push_back(p.kind);
        return out;
    };
    EXPECT_EQ(kinds(UiMode::Simple), (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10}));
    // Kinds are identifiers, not positions: 11 and 12 stand between 4 and 5. Against Simple, this
    // mode adds 4, 11, 12 and 8.
    EXPECT_EQ(kinds(UiMode::Advanced), (std::vector<int>{1, 2, 3, 4, 11, 12, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(kinds(UiMode::Expert), kinds(UiMode::Advanced));

    struct Row {
        int kind, minWidth;
        bool clickable, badge;
        const wchar_t* tooltip;
    };
    // Compared by index with the Expert parts, so a new part needs its row at the same place in
    // this table.
    const Row rows[] = {
        {1, 0, false, false, L""},
        {2, 110, true, false, L"Go to line (Ctrl+G)"},
        {3, 0, false, false, L""},
        {4, 0, false, false, L"Document length and line count"},
        {11, 0, true, false, L"Language server"},
        {12, 0, true, false, L"Server"},
        {5, 70, true, false, L"Language"},
        {6, 70, true, false, L"Encoding"},
        {7, 44, true, false, L"Line endings"},
        {8, 36, false, false, L"Insert / overtype (Insert key)"},
        {9, 46, true, false, L"Zoom (click to reset)"},
        {10, 84, false, true, L"Switch mode (Ctrl+Shift+1/2/3)"},
    };
    const auto parts = StatusPartsFor(UiMode::Expert);
    // Stops the test on a length mismatch, since the loop would otherwise read past the end of the
    // rows.
    ASSERT_EQ(parts.size(), std::size(rows));
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].kind, rows[i].kind);
        EXPECT_EQ(parts[i].minWidth, rows[i].minWidth) << rows[i].kind;
        EXPECT_EQ(parts[i].clickable, rows[i].clickable) << rows[i].kind;
        EXPECT_EQ(parts[i].badge, rows[i].badge) << rows[i].kind;
        EXPECT_EQ(parts[i].tooltip, rows[i].tooltip) << rows[i].kind;
        // The layout comes without texts.
        EXPECT_TRUE(parts[i].text.empty());
    }
}

TEST(FrameStatus, PositionSelectionAndLength) {
    // Line and column go in counted from 0 and are shown from 1. Unlike the counts further down,
    // they get no thousands separators: 1234566 becomes 1234567.
    EXPECT_EQ(PositionText(0, 0), L"Ln 1, Col 1");
    EXPECT_EQ(PositionText(11, 4), L"Ln 12, Col 5");
    EXPECT_EQ(PositionText(1234566, 79), L"Ln 1234567, Col 80");

    struct Case {
        int64_t selections;
        bool empty;
        int64_t characters, lines;
        const wchar_t* text;
    };
    // More than one selection shows just their number, even when all are empty. A single one shows
    // its characters and adds the lines only from two up; a single empty one gives no text.
    const Case cases[] = {
        {1, true, 0, 0, L""},
        {1, false, 5, 1, L"Sel 5"},
        {1, false, 1234, 2, L"Sel 1,234 | 2 lines"},
        {1, false, 1234567, 1001, L"Sel 1,234,567 | 1,001 lines"},
        {3, false, 9, 3, L"3 selections"},
        {2, true, 0, 0, L"2 selections"},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionText(c.selections, c.empty, c.characters, c.lines), c.text);

    EXPECT_EQ(LengthText(0, 1), L"Length 0  Lines 1");
    EXPECT_EQ(LengthText(1234567, 4321), L"Length 1,234,567  Lines 4,321");
}

TEST(FrameStatus, ZoomLineEndingsAndMode) {
    struct Zoom {
        int fontSize, zoom, percent;
    };
    // The font size is in tenths of a point, and the percentage works on whole points, at least 1.
    // 105 counts as 10, so zoom 1 gives 11/10 = 110 and zoom -9 gives 1/10 = 10. 5 counts as 1, so
    // zoom 2 gives 3/1 = 300. 720 with -10 gives 62/72, rounded to 86.
    const Zoom zooms[] = {{105, 0, 100}, {105, 1, 110}, {105, -9, 10}, {105, 20, 300},
                          {120, 3, 125}, {5, 0, 100},   {5, 2, 300},   {720, -10, 86}};
    for (const Zoom& z : zooms) EXPECT_EQ(ZoomPercent(z.fontSize, z.zoom), z.percent) << z.fontSize << " " << z.zoom;
    EXPECT_EQ(ZoomText(105, 0), L"100%");
    EXPECT_EQ(ZoomText(105, 1), L"110%");

    struct Eol {
        int mode;
        bool mixed;
        const wchar_t *text, *spoken;
    };
    // An unknown mode such as 7 reads as CRLF. The spoken text is filled only for mixed line ends,
    // where the star alone would say little.
    const Eol eols[] = {{0, false, L"CRLF", L""}, {1, false, L"CR", L""},        {2, false, L"LF", L""},
                        {7, false, L"CRLF", L""}, {0, true, L"CRLF*", L"CRLF, mixed"}, {2, true, L"LF*", L"LF, mixed"}};
    for (const Eol& e : eols) {
        // Filled beforehand, so an empty spoken text must really be written and not just left
        // alone.
        std::wstring text = L"x", spoken = L"x";
        LineEndingTexts(e.mode, e.mixed, text, spoken);
        EXPECT_EQ(text, e.text);
        EXPECT_EQ(spoken, e.spoken);
    }

    std::wstring text, spoken;
    ModeTexts(UiMode::Advanced, text, spoken);
    // The triangle belongs to the visible text only; the spoken one is the bare mode name.
    EXPECT_EQ(text, L"Advanced \x25BE");
    EXPECT_EQ(spoken, L"Advanced");
    // The strings still hold the previous mode's texts, so each call has to replace them, not
    // append.
    ModeTexts(UiMode::Simple, text, spoken);
    EXPECT_EQ(text, L"Simple \x25BE");
    ModeTexts(UiMode::Expert, text, spoken);
    EXPECT_EQ(spoken, L"Expert");
}

TEST(AppRecord, ClosedFilesKeepThirtyOnceEach) {
    std::vector<std::wstring> list;
    // One more than the limit: the oldest entry, at the front, drops out and the newest stands at
    // the back.
    for (int i = 1; i <= 31; ++i) RememberClosedFile(list, L"C:\\w\\" + std::to_wstring(i) + L".txt");
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front(), L"C:\\w\\2.txt");
    EXPECT_EQ(list.back(), L"C:\\w\\31.txt");

    // Already listed, so it moves to the end and no other entry is pushed out: the size stays 30.
    RememberClosedFile(list, L"C:\\w\\5.txt");
    EXPECT_EQ(list.size(), 30u);
    EXPECT_EQ(list.back(), L"C:\\w\\5.txt");
    EXPECT_EQ(std::count(list.begin(), list.end(), L"C:\\w\\5.txt"), 1);

    // Paths compare ignoring case, as open documents and the recent files do: another spelling of a
    // path listed already replaces it at the end.
    std::vector<std::wstring> spelled;
    RememberClosedFile(spelled, L"C:\\w\\a.txt");
    RememberClosedFile(spelled, L"C:\\w\\b.txt");
    RememberClosedFile(spelled, L"c:\\W\\A.TXT");
    EXPECT_EQ(spelled, (std::vector<std::wstring>{L"C:\\w\\b.txt", L"c:\\W\\A.TXT"}));
}

TEST(AppRecord, ExtensionLists) {
    // Blanks around an entry, its leading dot and its case do not count, and the empty entry
    // between the two semicolons is skipped.
    const wchar_t* list = L"  .TXT ; log;;md ";
    for (const wchar_t* ext : {L"txt", L"log", L"md", L"TXT", L"Md"}) EXPECT_TRUE(ExtensionInList(ext, list)) << ext;
    // The extension asked for must match a whole entry and is not trimmed itself: "tx" is only
    // part of one, and " log" fails on its blank. An empty extension does not match the empty
    // entry.
    for (const wchar_t* ext : {L"tx", L"", L"markdown", L" log"}) EXPECT_FALSE(ExtensionInList(ext, list)) << ext;
    EXPECT_FALSE(ExtensionInList(L"txt", L""));
    // Entries that are empty, blank or a lone dot match nothing here.
    EXPECT_FALSE(ExtensionInList(L"txt", L"; ;."));
    // The plain "c" at the end is found although an odd entry stands before it.
    EXPECT_TRUE(ExtensionInList(L"c", L"h;..c;c"));
}

}  // namespace
