// The screen's colours: the style palette, the nearest entry when it is full, xterm's 256 colours,
// character widths and the DEC special graphics set.
#include <bit>
#include <iterator>

#include "base/CodeRanges.h"
#include "terminal/Screen.h"

namespace term {

namespace {
// Combining marks, joiners and other characters that take no cell of their own.
constexpr CodeRange kZeroWidth[] = {
    {0x300, 0x36F},     {0x483, 0x489},     {0x591, 0x5BD},     {0x5BF, 0x5BF},   {0x5C1, 0x5C2},
    {0x5C4, 0x5C5},     {0x610, 0x61A},     {0x64B, 0x65F},     {0x670, 0x670},   {0x6D6, 0x6DC},
    {0x6DF, 0x6E4},     {0x6E7, 0x6E8},     {0x6EA, 0x6ED},     {0x93C, 0x93C},   {0x941, 0x948},
    {0x94D, 0x94D},     {0xE31, 0xE31},     {0xE34, 0xE3A},     {0xE47, 0xE4E},   {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064}, {0x20D0, 0x20F0},
    {0x302A, 0x302D},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters and the emoji blocks: two cells each.
constexpr CodeRange kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE30, 0xFE6F},   {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

// The DEC special graphics set for 0x5F to 0x7E.
constexpr uint16_t kGraphics[] = {
    0x00A0,                                                          // _
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,  // ` a-g
    0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,  // h-o
    0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,  // p-w
    0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,          // x-~
};
static_assert(std::size(kGraphics) == 0x7E - 0x5F + 1);

// The sixteen ANSI colours as xterm draws them.
constexpr uint32_t kAnsiRgb[16] = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr int kDefaultColourDistance = 200000;
constexpr int kFlagCost = 4000;

uint32_t ColourRgb(uint32_t colour) {
    if ((colour >> 24) == (kIndexedColour >> 24)) return Screen::IndexedRgb(static_cast<uint8_t>(colour));
    return colour & 0xFFFFFF;
}
}  // namespace

int Screen::Intern(const Style& style) {
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == style) return static_cast<int>(i);
    if (styles.size() < kMaxStyles) {
        styles.push_back(style);
        return static_cast<int>(styles.size() - 1);
    }
    // A full palette: the nearest entry, lowest index on a tie.
    int best = 0;
    int bestCost = 0;
    for (size_t i = 0; i < styles.size(); ++i) {
        const Style& e = styles[i];
        const int cost = ColourDistance(e.bg, style.bg) + ColourDistance(e.fg, style.fg) +
                         kFlagCost * std::popcount(static_cast<unsigned>(e.flags ^ style.flags));
        if (i == 0 || cost < bestCost) {
            best = static_cast<int>(i);
            bestCost = cost;
        }
    }
    return best;
}

int Screen::EraseStyle() {
    if (pen.bg == 0) return 0;
    return Intern(Style{0, pen.bg, 0});
}

int Screen::ColourDistance(uint32_t a, uint32_t b) {
    if (a == b) return 0;
    if (a == 0 || b == 0) return kDefaultColourDistance;
    const uint32_t x = ColourRgb(a);
    const uint32_t y = ColourRgb(b);
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

uint32_t Screen::IndexedRgb(uint8_t i) {
    if (i < 16) return kAnsiRgb[i];
    if (i < 232) {
        const int c = i - 16;
        auto level = [](int l) { return static_cast<uint32_t>(l == 0 ? 0 : 55 + 40 * l); };
        return level(c / 36) << 16 | level(c / 6 % 6) << 8 | level(c % 6);
    }
    const uint32_t g = 10u * (i - 232u) + 8u;
    return g << 16 | g << 8 | g;
}

int Screen::CellWidth(uint32_t cp) {
    if (cp < 0x300) return 1;
    if (InCodeRanges(kZeroWidth, cp)) return 0;
    if (InCodeRanges(kWide, cp)) return 2;
    return 1;
}

uint32_t Screen::GraphicsChar(uint32_t cp) {
    if (cp < 0x5F || cp > 0x7E) return cp;
    return kGraphics[cp - 0x5F];
}

}  // namespace term
