// The shell's file and folder icons for tree views, at the small-icon size of any DPI: one
// process-wide set of image lists, one per icon size, in which every icon keeps one index at every
// size, so a tree item's image never changes when its window moves to another monitor. Also the
// coloured text badges of the function list's symbol kinds.
//
// The pixel work (alpha from two renders, the box filter, straight alpha, the mask rows, glyph
// coverage) is kept on plain pixel arrays: 32-bit values, blue in the low byte, then green, red and
// alpha; an icon of size n is n * n values, rows top to bottom.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

using IconPixelArray = std::vector<uint32_t>;

// ---- Pure pixel functions ----

// Premultiplied pixels from the same icon drawn over black and over white: the alpha comes from how
// much lighter the white render is, each colour channel from the black render, never above the alpha.
IconPixelArray AlphaFromRenders(const uint32_t* overBlack, const uint32_t* overWhite, size_t count);
// Scales an icon of size n to size m with a box filter weighted by overlap; equal sizes copy.
IconPixelArray ResampleIcon(const IconPixelArray& pixels, int n, int m);
// Premultiplied to straight alpha, in place; a pixel with alpha 0 becomes 0.
void UnpremultiplyIcon(IconPixelArray& pixels);
// The 1-bit mask of an icon: rows padded to 16 bits, a bit set (most significant first) for every
// fully transparent pixel.
std::vector<uint8_t> IconMaskBits(const IconPixelArray& pixels, int size);
// A badge from a render of white text on black: the coverage (the brightest of red, green and blue)
// becomes the alpha and the colour the badge colour, whatever that colour is.
IconPixelArray GlyphPixels(const uint32_t* whiteTextRender, size_t count, COLORREF color);

// ---- Drawing into image lists ----

// The premultiplied pixels of icon `index` of a list of icon size n; all zero when it cannot be drawn.
IconPixelArray IconPixels(HIMAGELIST source, int n, int index);
// Appends straight-alpha pixels of that size as one icon; a blank slot when the icon cannot be made.
void AddIconPixels(HIMAGELIST list, const IconPixelArray& pixels, int size);
// Appends system icon `systemIndex` at the size: straight from the system list of that size, else
// rescaled from the smallest larger one (or the largest); always exactly one slot, blank when nothing
// could be drawn.
void AddSystemIcon(HIMAGELIST target, int size, int systemIndex);

// The process-wide icons: program indexes in the order of first use, valid in every list.
class IconCache {
public:
    static IconCache& Get();

    // The program index of a system image-list index; a new one is appended to every list.
    int IndexForSystemIcon(int systemIndex);
    // The cached index of a key, or the shell's icon for the path with the attributes and flags.
    int IndexForKey(const std::wstring& key, const wchar_t* path, DWORD attributes, UINT extraFlags);
    // The list of that icon size, made and filled with every known icon on first request.
    HIMAGELIST ListOfSize(int size);
    // How many icons are known.
    size_t Count() const { return order.size(); }

    std::vector<int> order;                         // system index of every program index
    std::unordered_map<int, int> bySystem;          // system index -> program index
    std::unordered_map<std::wstring, int> byKey;    // ".ext", "<folder>", "<open folder>"
    std::map<int, HIMAGELIST> lists;                // icon size -> list (never destroyed)
};

// The small-icon list of the DPI, shared by every caller and never destroyed.
HIMAGELIST TreeImageList(int dpi);
// The icon of files with that name's extension (the file need not exist); "." for none.
int FileIconIndex(const std::wstring& name);
// The closed or open folder icon.
int FolderIconIndex(bool open);
// A stock shell icon; the closed folder when the system has none.
int StockIconIndex(SHSTOCKICONID id);

// One badge: a character (0: blank) in a colour.
struct GlyphBadge {
    wchar_t character = 0;
    COLORREF color = 0;
};
// An image list of the badges at the small-icon size of the DPI; the caller destroys it. Null when the
// list cannot be made.
HIMAGELIST MakeGlyphImageList(int dpi, const std::vector<GlyphBadge>& badges);
