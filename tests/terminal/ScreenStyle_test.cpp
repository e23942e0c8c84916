// The terminal's palette, colour distances, xterm's colour table, character widths and the graphics set.
#include <gtest/gtest.h>

#include "terminal/Screen.h"
#include "terminal/TerminalTestSupport.h"

using term::Screen;
using term::Style;

namespace {

TEST(TerminalPalette, InternFindsOrAddsEntries) {
    Screen screen(80, 24, 0);
    EXPECT_EQ(screen.Intern(Style{}), 0);
    const Style red{term::IndexedColour(1), 0, 0};
    EXPECT_EQ(screen.Intern(red), 1);
    EXPECT_EQ(screen.Intern(Style{term::IndexedColour(1), 0, term::kBold}), 2);
    EXPECT_EQ(screen.Intern(red), 1);  // found again, not added
    EXPECT_EQ(screen.styles.size(), 3u);
}

TEST(TerminalPalette, FullPaletteGivesTheNearestEntryWithFlagsCosting4000Each) {
    struct Case {
        const char* name;
        std::vector<Style> entries;  // after entry 0, the palette filled up with far blue-green shades
        Style wanted;
        int expected;  // palette index: 0 the default entry, then `entries` from 1
    };
    const uint32_t red = term::DirectColour(0xFF0000);
    const Case cases[] = {
        // Red on default: an entry of nearly the same red wins over all the far ones.
        {"nearest colour", {{term::DirectColour(0xF00000), 0, 0}}, {red, 0, 0}, 1},
        // Bold costs 4000 more: a plain entry 50 levels off (2500) beats a bold exact one (4000).
        {"flags cost 4000",
         {{red, 0, term::kBold}, {term::DirectColour(0xCD0000), 0, 0}},
         {red, 0, 0},
         2},
        // ... and an exact bold entry (4000) beats a plain one 79 levels off (6241).
        {"flag beats a far colour", {{red, 0, term::kBold}, {term::DirectColour(0xB00000), 0, 0}}, {red, 0, 0}, 1},
        // Equal cost: the lowest index.
        {"tie keeps the lowest", {{term::DirectColour(0xFE0000), 0, 0}, {term::DirectColour(0xFE0000), 0, 0}},
         {red, 0, 0}, 1},
        // Indexed colour 1 is 0xCD0000: the same as the direct colour.
        {"indexed against direct", {{term::DirectColour(0xCD0000), 0, 0}}, {term::IndexedColour(1), 0, 0}, 1},
    };
    for (const Case& c : cases) {
        Screen screen(80, 24, 0);
        // Entry 0 is the default; the test's entries follow; the rest fills to 248 with shades of
        // blue-green on a blue background, far from everything asked here.
        for (const Style& e : c.entries) screen.styles.push_back(e);
        for (int i = 0; screen.styles.size() < Screen::kMaxStyles; ++i)
            screen.styles.push_back(Style{term::DirectColour(0x00FF00 + i), term::DirectColour(0x0000FF), term::kItalic});
        EXPECT_EQ(screen.Intern(c.wanted), c.expected) << c.name;
        EXPECT_EQ(screen.styles.size(), Screen::kMaxStyles) << c.name;
    }
}

TEST(TerminalPalette, EraseStyleIsTheBackgroundAlone) {
    Screen screen(80, 24, 0);
    screen.pen = Style{term::IndexedColour(3), 0, term::kBold | term::kUnderline};
    EXPECT_EQ(screen.EraseStyle(), 0);
    screen.pen.bg = term::IndexedColour(4);
    const int blue = screen.EraseStyle();
    ASSERT_GT(blue, 0);
    EXPECT_EQ(screen.styles[static_cast<size_t>(blue)], (Style{0, term::IndexedColour(4), 0}));
}

TEST(TerminalColours, DistancesAndTheXtermTable) {
    struct Distance {
        uint32_t a, b;
        int expected;
    };
    const Distance distances[] = {
        {0, 0, 0},
        {0, term::IndexedColour(1), 200000},
        {term::IndexedColour(1), 0, 200000},
        {term::IndexedColour(1), term::DirectColour(0xCD0000), 0},
        {term::DirectColour(0x010203), term::DirectColour(0x040506), 27},
        {term::IndexedColour(16), term::IndexedColour(231), 3 * 255 * 255},
    };
    for (const Distance& d : distances)
        EXPECT_EQ(Screen::ColourDistance(d.a, d.b), d.expected) << std::hex << d.a << " " << d.b;

    const std::pair<int, uint32_t> rgb[] = {
        {0, 0x000000},   {1, 0xCD0000},   {4, 0x0000EE},   {7, 0xE5E5E5},   {8, 0x7F7F7F},
        {12, 0x5C5CFF},  {15, 0xFFFFFF},  {16, 0x000000},  {17, 0x00005F},  {21, 0x0000FF},
        {22, 0x005F00},  {52, 0x5F0000},  {196, 0xFF0000}, {231, 0xFFFFFF}, {232, 0x080808},
        {244, 0x808080}, {255, 0xEEEEEE},
    };
    for (auto [index, expected] : rgb)
        EXPECT_EQ(Screen::IndexedRgb(static_cast<uint8_t>(index)), expected) << index;
}

TEST(TerminalColours, CellWidths) {
    const std::pair<uint32_t, int> widths[] = {
        {0x41, 1},    {0x2FF, 1},    {0x300, 0},    {0x301, 0},     {0x36F, 0},     {0x370, 1},
        {0x5BE, 1},   {0x5BF, 0},    {0x5C0, 1},    {0x93C, 0},     {0x1100, 2},    {0x115F, 2},
        {0x1160, 1},  {0x200B, 0},   {0x2010, 1},   {0x303E, 2},    {0x303F, 1},    {0x3041, 2},
        {0x4E00, 2},  {0x9FFF, 2},   {0xAC00, 2},   {0xD7A3, 2},    {0xD7A4, 1},    {0xFE0F, 0},
        {0xFE30, 2},  {0xFEFF, 0},   {0xFF01, 2},   {0xFF61, 1},    {0x1F300, 2},   {0x1F600, 2},
        {0x1F650, 1}, {0x1F680, 2},  {0x1F6FF, 2},  {0x1F700, 1},   {0x20000, 2},   {0x3FFFD, 2},
        {0x3FFFE, 1}, {0xE0100, 0},  {0xE01EF, 0},  {0xE01F0, 1},   {0x10FFFF, 1},
    };
    for (auto [cp, expected] : widths) EXPECT_EQ(Screen::CellWidth(cp), expected) << std::hex << cp;
}

TEST(TerminalColours, GraphicsSetMapsOnlyItsRange) {
    const std::pair<uint32_t, uint32_t> map[] = {
        {'_', 0x00A0}, {'`', 0x25C6}, {'a', 0x2592}, {'j', 0x2518}, {'q', 0x2500},
        {'x', 0x2502}, {'~', 0x00B7}, {'A', 'A'},    {'^', '^'},    {0x7F, 0x7F},
    };
    for (auto [in, out] : map) EXPECT_EQ(Screen::GraphicsChar(in), out) << static_cast<char>(in);

    // Printing under G0 = graphics, and under G1 after switching to it.
    Screen screen(80, 24, 0);
    screen.g0Graphics = true;
    termtest::PrintText(screen, U"qA");
    screen.g0Graphics = false;
    screen.g1Graphics = true;
    termtest::PrintText(screen, U"q");
    screen.activeSet = 1;
    termtest::PrintText(screen, U"lq");
    EXPECT_EQ(termtest::Row(screen, 0), "\u2500Aq\u250C\u2500");
    EXPECT_EQ(screen.lastPrinted, 0x2500u);  // after the mapping
}

}  // namespace
