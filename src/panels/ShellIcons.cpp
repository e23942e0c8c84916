/*
 * Turns the icons of the shell's system image lists into image lists of the size a DPI needs, and
 * draws text badges into a list of their own. A name, folder or stock icon is resolved to a system
 * index, IconCache gives that a program index by its position in order, and AddSystemIcon appends
 * the picture to each list made so far; ListOfSize replays order when a size is first wanted. Both
 * routes rely on every append growing a list by exactly one slot, or an index would mean different
 * icons at different sizes.
 */
#include "panels/ShellIcons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/Text.h"
#include "shell/BarDrawing.h"

namespace {

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// ---- The system image lists ----

struct SystemList {
    HIMAGELIST list;
    int size;
};

// IImageList, asked for by its identifier only: the list object it gives is the image list itself.
constexpr GUID kIidImageList = {0x46EB5926, 0x582E, 0x4017, {0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50}};
constexpr int kShilLarge = 0, kShilSmall = 1, kShilExtraLarge = 2;

// The small, large and extra-large system lists that exist, smallest first; read once per process.
const std::vector<SystemList>& SystemImageLists() {
    // The references the shell hands out are kept, so the handles stay usable for as long as this
    // static vector holds them.
    static const std::vector<SystemList> lists = [] {
        std::vector<SystemList> found;
        using GetImageList = HRESULT(WINAPI*)(int, REFIID, void**);
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        if (!shell) shell = LoadLibraryW(L"shell32.dll");
        auto get = shell ? reinterpret_cast<GetImageList>(GetProcAddress(shell, "SHGetImageList")) : nullptr;
        // When the lookup by name fails, the same function is looked for by its export ordinal.
        if (!get && shell) get = reinterpret_cast<GetImageList>(GetProcAddress(shell, MAKEINTRESOURCEA(727)));
        if (!get) return found;
        for (int which : {kShilSmall, kShilLarge, kShilExtraLarge}) {
            void* object = nullptr;
            // A list the shell can't give is skipped, so the result may hold fewer than three
            // entries or none; AddSystemIcon handles both.
            if (FAILED(get(which, kIidImageList, &object)) || !object) continue;
            auto list = static_cast<HIMAGELIST>(object);
            int cx = 0, cy = 0;
            if (ImageList_GetIconSize(list, &cx, &cy) && cx > 0) found.push_back({list, cx});
        }
        // AddSystemIcon takes the first list that is large enough, which is the smallest such list
        // only while the sizes ascend.
        std::stable_sort(found.begin(), found.end(),
                         [](const SystemList& a, const SystemList& b) { return a.size < b.size; });
        return found;
    }();
    return lists;
}

// A DPI of zero or less counts as 96, the unscaled value.
int SmallIconSize(int dpi) { return GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi > 0 ? dpi : 96)); }

// A 32-bit top-down DIB section; bits receives its pixels.
HBITMAP MakeDib(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top to bottom, so pixel (x, y) is at y * width + x, as
    // in the pixel arrays. At 32 bits per pixel the rows need no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (dib && !*bits) {
        DeleteObject(dib);
        return nullptr;
    }
    return dib;
}

}  // namespace

// ---- Pure pixel functions ----

IconPixelArray AlphaFromRenders(const uint32_t* overBlack, const uint32_t* overWhite, size_t count) {
    IconPixelArray out(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = overBlack[i], w = overWhite[i];
        int d = 0;
        // Over black a channel is its premultiplied value, over white the same plus 255 - alpha,
        // so each difference is 255 - alpha and the three are averaged. Half-transparent red gives
        // 0x800000 and 0xFF7F7F: the differences are 127 each, d is 381, and alpha is 255 - 127 =
        // 128.
        for (int shift : {0, 8, 16}) d += static_cast<int>(Channel(w, shift)) - static_cast<int>(Channel(b, shift));
        const auto alpha = static_cast<uint32_t>(std::clamp(255 - d / 3, 0, 255));
        uint32_t pixel = alpha << 24;
        // A premultiplied channel can't exceed its alpha; the cap keeps that true when the renders
        // are slightly off.
        for (int shift : {0, 8, 16}) pixel |= std::min(alpha, Channel(b, shift)) << shift;
        out[i] = pixel;
    }
    return out;
}

// Each target pixel covers a square of e by e source pixels and becomes their average, weighted by
// the covered area. From 3 to 2, e is 1.5, so the first target row takes all of source row 0 and
// half of row 1. The input must be premultiplied, or the hidden colour of transparent pixels would
// bleed into the edges.
IconPixelArray ResampleIcon(const IconPixelArray& pixels, int n, int m) {
    if (n == m) return pixels;
    // The second factor is 0 for a negative m, which makes the product 0 and the result empty
    // instead of huge.
    IconPixelArray out(static_cast<size_t>(m) * static_cast<size_t>(std::max(m, 0)), 0);
    if (n <= 0 || m <= 0 || pixels.size() < static_cast<size_t>(n) * static_cast<size_t>(n)) return out;
    const double e = static_cast<double>(n) / m;
    for (int r = 0; r < m; ++r) {
        const double top = r * e, bottom = top + e;
        for (int k = 0; k < m; ++k) {
            const double left = k * e, right = left + e;
            double sums[4] = {0, 0, 0, 0}, weights = 0;
            for (int i = std::max(0, static_cast<int>(std::floor(top))); i < n && i < bottom; ++i) {
                const double height = std::min(i + 1.0, bottom) - std::max(static_cast<double>(i), top);
                // Rounding in r * e can leave a source row with no real overlap; it must not add a
                // zero or negative weight.
                if (height <= 0) continue;
                for (int j = std::max(0, static_cast<int>(std::floor(left))); j < n && j < right; ++j) {
                    const double width = std::min(j + 1.0, right) - std::max(static_cast<double>(j), left);
                    if (width <= 0) continue;
                    const double weight = height * width;
                    const uint32_t p = pixels[static_cast<size_t>(i) * n + j];
                    for (int c = 0; c < 4; ++c) sums[c] += weight * Channel(p, c * 8);
                    weights += weight;
                }
            }
            uint32_t pixel = 0;
            // Dividing by the weight actually gathered, not by e * e, keeps the average right
            // where rounding trims the square at the last row or column.
            if (weights > 0)
                for (int c = 0; c < 4; ++c) {
                    const auto v = static_cast<uint32_t>(std::clamp<long>(std::lround(sums[c] / weights), 0, 255));
                    pixel |= v << (c * 8);
                }
            out[static_cast<size_t>(r) * m + k] = pixel;
        }
    }
    return out;
}

void UnpremultiplyIcon(IconPixelArray& pixels) {
    for (uint32_t& pixel : pixels) {
        const uint32_t a = pixel >> 24;
        // Besides clearing stray colour, this keeps the division below from dividing by zero.
        if (a == 0) {
            pixel = 0;
            continue;
        }
        uint32_t out = a << 24;
        // Adding a / 2 rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap at 255 matters only for a channel above its alpha.
        for (int shift : {0, 8, 16}) out |= std::min<uint32_t>(255, (Channel(pixel, shift) * 255 + a / 2) / a) << shift;
        pixel = out;
    }
}

std::vector<uint8_t> IconMaskBits(const IconPixelArray& pixels, int size) {
    if (size <= 0) return {};
    // CreateBitmap expects each row of a 1-bit bitmap to fill whole 16-bit words: size 16 takes 2
    // bytes a row, size 20 takes 4.
    const size_t stride = static_cast<size_t>((size + 15) / 16 * 2);
    std::vector<uint8_t> mask(stride * static_cast<size_t>(size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t at = static_cast<size_t>(y) * size + x;
            // Positions beyond the end of a short array keep a clear bit, so the mask counts them
            // as opaque.
            if (at < pixels.size() && (pixels[at] >> 24) == 0)
                mask[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return mask;
}

IconPixelArray GlyphPixels(const uint32_t* whiteTextRender, size_t count, COLORREF color) {
    // A COLORREF has red in its low byte while these pixels have blue there, so the channels are
    // put in reverse: RGB(255, 128, 0) is stored as 0x0080FF and becomes 0xFF8000.
    const uint32_t colour = (static_cast<uint32_t>(GetRValue(color)) << 16) |
                            (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    IconPixelArray out(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = whiteTextRender[i];
        const uint32_t coverage = std::max({Channel(p, 0), Channel(p, 8), Channel(p, 16)});
        // The colour is written unscaled, so this is straight alpha and can go to AddIconPixels
        // without UnpremultiplyIcon.
        if (coverage > 0) out[i] = (coverage << 24) | colour;
    }
    return out;
}

// ---- Drawing into image lists ----

IconPixelArray IconPixels(HIMAGELIST source, int n, int index) {
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    void* bits = nullptr;
    // One bitmap of double height holds both renders: the upper n rows are the black background,
    // the lower n rows the white one.
    HBITMAP dib = n > 0 ? MakeDib(n, 2 * n, &bits) : nullptr;
    if (!dib) return IconPixelArray(count, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + count, 0x000000u);
    std::fill(pixels + count, pixels + 2 * count, 0xFFFFFFu);
    // If drawing fails, both halves keep their plain backgrounds; the difference is then 255 in
    // every channel, so alpha and pixel come out as 0.
    ImageList_Draw(source, index, dc, 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(source, index, dc, 0, n, ILD_TRANSPARENT);
    // GDI may still hold the drawing calls in a batch, and the pixels are read directly from
    // memory next.
    GdiFlush();
    IconPixelArray out = AlphaFromRenders(pixels, pixels + count, count);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
    return out;
}

void AddIconPixels(HIMAGELIST list, const IconPixelArray& pixels, int size) {
    // The count before the append shows at the end whether a slot was really added.
    const int count = ImageList_GetImageCount(list);
    void* bits = nullptr;
    HBITMAP colour = size > 0 ? MakeDib(size, size, &bits) : nullptr;
    const std::vector<uint8_t> maskBits = IconMaskBits(pixels, size);
    HBITMAP mask = size > 0 ? CreateBitmap(size, size, 1, 1, maskBits.data()) : nullptr;
    if (colour && mask) {
        const size_t n = std::min(pixels.size(), static_cast<size_t>(size) * static_cast<size_t>(size));
        std::memcpy(bits, pixels.data(), n * sizeof(uint32_t));
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmMask = mask;
        info.hbmColor = colour;
        if (HICON icon = CreateIconIndirect(&info)) {
            // Index -1 appends. The image list keeps its own copy of the picture, so the icon is
            // destroyed straight away, and the two bitmaps after it, since CreateIconIndirect
            // copies those too.
            ImageList_ReplaceIcon(list, -1, icon);
            DestroyIcon(icon);
        }
    }
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    // Whatever failed above, the list still grows by one, so later icons keep their indexes.
    if (ImageList_GetImageCount(list) <= count) ImageList_SetImageCount(list, static_cast<UINT>(count + 1));
}

void AddSystemIcon(HIMAGELIST target, int size, int systemIndex) {
    const std::vector<SystemList>& system = SystemImageLists();
    if (system.empty()) {
        ImageList_SetImageCount(target, static_cast<UINT>(ImageList_GetImageCount(target) + 1));
        return;
    }
    // The largest list is the fallback when none reaches the wanted size. With lists of 16, 32 and
    // 48, size 20 uses 32 and is scaled down, while size 60 uses 48 and is scaled up.
    const SystemList* source = &system.back();
    for (const SystemList& candidate : system)
        if (candidate.size >= size) {
            source = &candidate;
            break;
        }
    // An exact match hands over the shell's own icon without going through the pixel arrays. If
    // that adds no slot, control falls through to the pixel route, which always adds one.
    if (source->size == size) {
        const int before = ImageList_GetImageCount(target);
        if (HICON icon = ImageList_GetIcon(source->list, systemIndex, ILD_TRANSPARENT)) {
            ImageList_ReplaceIcon(target, -1, icon);
            DestroyIcon(icon);
        }
        if (ImageList_GetImageCount(target) > before) return;
    }
    IconPixelArray pixels = ResampleIcon(IconPixels(source->list, source->size, systemIndex), source->size, size);
    // Scaling works on premultiplied pixels and AddIconPixels takes straight alpha, so the
    // conversion has to sit between them.
    UnpremultiplyIcon(pixels);
    AddIconPixels(target, pixels, size);
}

// ---- The cache ----

IconCache& IconCache::Get() {
    static IconCache* cache = new IconCache();  // lives until the process ends
    return *cache;
}

int IconCache::IndexForSystemIcon(int systemIndex) {
    // Different keys can lead to the same system icon; they then share one program index and one
    // slot.
    if (auto found = bySystem.find(systemIndex); found != bySystem.end()) return found->second;
    const int index = static_cast<int>(order.size());
    order.push_back(systemIndex);
    bySystem.emplace(systemIndex, index);
    // Every existing list gets the icon now, which keeps its image count equal to order.size().
    // Lists made later pick it up from order.
    for (auto& [size, list] : lists) AddSystemIcon(list, size, systemIndex);
    return index;
}

// The key alone decides a hit; path, attributes and flags matter only the first time a key is
// seen.
int IconCache::IndexForKey(const std::wstring& key, const wchar_t* path, DWORD attributes, UINT extraFlags) {
    if (auto found = byKey.find(key); found != byKey.end()) return found->second;
    SHFILEINFOW info{};
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the given name and attributes and doesn't
    // look for a file on disk. If the call fails, system index 0 is used and remembered under the
    // key like any other answer.
    const DWORD_PTR ok = SHGetFileInfoW(path, attributes, &info, sizeof(info),
                                        SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON | extraFlags);
    const int index = IndexForSystemIcon(ok ? info.iIcon : 0);
    byKey.emplace(key, index);
    return index;
}

HIMAGELIST IconCache::ListOfSize(int size) {
    if (auto found = lists.find(size); found != lists.end()) return found->second;
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK,
                                       std::max(static_cast<int>(order.size()), 16), 16);
    // A failure isn't stored, so the next request for this size tries again.
    if (!list) return nullptr;
    // Replaying order from its start puts the icon of program index i in slot i, matching the
    // lists that already exist.
    for (int systemIndex : order) AddSystemIcon(list, size, systemIndex);
    lists.emplace(size, list);
    return list;
}

HIMAGELIST TreeImageList(int dpi) { return IconCache::Get().ListOfSize(SmallIconSize(dpi)); }

int FileIconIndex(const std::wstring& name) {
    // Names with the same extension share one key, so the shell is asked once per extension and
    // not once per file.
    const std::wstring key = L"." + FileExtension(name);
    return IconCache::Get().IndexForKey(key, name.c_str(), FILE_ATTRIBUTE_NORMAL, 0);
}

int FolderIconIndex(bool open) {
    // These keys can't clash with those of FileIconIndex, which start with a dot.
    return IconCache::Get().IndexForKey(open ? L"<open folder>" : L"<folder>", L"folder", FILE_ATTRIBUTE_DIRECTORY,
                                        open ? SHGFI_OPENICON : 0);
}

int StockIconIndex(SHSTOCKICONID id) {
    using GetStockIconInfo = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
    // The function is looked up once per process, and a failed lookup is remembered too.
    static const auto get = [] {
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        if (!shell) shell = LoadLibraryW(L"shell32.dll");
        return shell ? reinterpret_cast<GetStockIconInfo>(GetProcAddress(shell, "SHGetStockIconInfo")) : nullptr;
    }();
    SHSTOCKICONINFO info{};
    // The shell checks the structure's size, so it must be set before the call.
    info.cbSize = sizeof(info);
    if (!get || FAILED(get(id, SHGSI_SYSICONINDEX, &info))) return FolderIconIndex(false);
    return IconCache::Get().IndexForSystemIcon(info.iSysImageIndex);
}

// ---- Badges ----

HIMAGELIST MakeGlyphImageList(int dpi, const std::vector<GlyphBadge>& badges) {
    const int size = SmallIconSize(dpi);
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, static_cast<int>(badges.size()), 0);
    if (!list) return nullptr;
    LOGFONTW face = MessageFont(static_cast<UINT>(dpi > 0 ? dpi : 96));
    // Greyscale smoothing gives red, green and blue the same value, which GlyphPixels can read as
    // coverage; ClearType would give each channel its own.
    face.lfQuality = ANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectW(&face);
    void* bits = nullptr;
    HBITMAP dib = MakeDib(size, size, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = dib ? SelectObject(dc, dib) : nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
    auto* render = static_cast<uint32_t*>(bits);
    for (const GlyphBadge& badge : badges) {
        IconPixelArray pixels(count, 0);
        // If the bitmap couldn't be made, render is null and every badge becomes a blank slot.
        if (badge.character && render) {
            // All badges share this bitmap, so the previous character has to be wiped first.
            std::fill(render, render + count, 0u);
            RECT box{0, 0, size, size};
            // A badge the font lacks is drawn as its stand-in, never as a missing-glyph box.
            const std::wstring text = DrawableText(dc, std::wstring_view(&badge.character, 1));
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            GdiFlush();
            pixels = GlyphPixels(render, count, badge.color);
        }
        // Blank badges are added as well, so a badge's image index is its position in badges.
        AddIconPixels(list, pixels, size);
    }
    // GDI objects must be out of the device context before they are deleted.
    if (oldFont) SelectObject(dc, oldFont);
    if (oldBitmap) SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    if (dib) DeleteObject(dib);
    if (font) DeleteObject(font);
    return list;
}
