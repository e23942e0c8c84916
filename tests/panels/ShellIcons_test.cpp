// Shell icons and glyph badges: the pixel work on small hand-made arrays (alpha from two renders, the
// box filter's weights, straight alpha, mask rows, glyph coverage), then the cache under Wine, whose
// shell lists hold few icons: only the stability of indexes is asserted, never the images.
#include <gtest/gtest.h>

#include "panels/ShellIcons.h"

#include <string>
#include <vector>

namespace {

uint32_t Pixel(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

TEST(IconPixelsMath, AlphaComesFromTheRendersOverBlackAndWhite) {
    struct Case {
        const char* name;
        uint32_t black, white, expected;
    } cases[] = {
        // Red 200 at alpha 128: premultiplied 100 over black, 100 + 127 over white (and 127 in the others).
        {"half-transparent red", Pixel(0, 100, 0, 0), Pixel(0, 227, 127, 127), Pixel(128, 100, 0, 0)},
        {"opaque", Pixel(0, 10, 20, 30), Pixel(0, 10, 20, 30), Pixel(255, 10, 20, 30)},
        {"fully transparent", Pixel(0, 0, 0, 0), Pixel(0, 255, 255, 255), Pixel(0, 0, 0, 0)},
        {"a white render darker than the black one clamps to opaque", Pixel(0, 50, 50, 50), Pixel(0, 40, 40, 40),
         Pixel(255, 50, 50, 50)},
        {"a colour above its alpha is cut to the alpha", Pixel(0, 200, 0, 0), Pixel(0, 255, 190, 190),
         Pixel(110, 110, 0, 0)},
    };
    for (const Case& c : cases) {
        const IconPixelArray out = AlphaFromRenders(&c.black, &c.white, 1);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0], c.expected) << c.name << std::hex << " got " << out[0];
    }
}

// A source of size n with one pixel lit (all four channels 255).
IconPixelArray OneLit(int n, int row, int column) {
    IconPixelArray pixels(static_cast<size_t>(n * n), 0);
    pixels[static_cast<size_t>(row * n + column)] = 0xFFFFFFFF;
    return pixels;
}

TEST(IconPixelsMath, TheBoxFilterWeighsByOverlap) {
    // 32 to 20: each destination pixel covers 1.6 source pixels each way; 16 to 24: two thirds.
    struct Case {
        const char* name;
        int n, m, litRow, litColumn, row, column;
        uint32_t channel;
    } cases[] = {
        {"32->20 the corner pixel weighs 1 of 2.56", 32, 20, 0, 0, 0, 0, 100},          // 255 / 2.56
        {"32->20 a pixel overlapped 0.6 wide", 32, 20, 0, 1, 0, 0, 60},                  // 255 * .6 / 2.56
        {"32->20 a pixel overlapped 0.6 by 0.6", 32, 20, 1, 1, 0, 0, 36},                // 255 * .36 / 2.56
        {"32->20 the second column starts at 1.6", 32, 20, 0, 1, 0, 1, 40},              // 255 * .4 / 2.56
        {"32->20 the last destination pixel ends on the source edge", 32, 20, 31, 31, 19, 19, 100},
        {"32->20 a pixel outside the box", 32, 20, 0, 2, 0, 0, 0},
        {"16->24 the first pixel copies its only source", 16, 24, 0, 0, 0, 0, 255},
        {"16->24 the second pixel straddles two by two", 16, 24, 0, 0, 1, 1, 64},       // a quarter, rounded
        {"16->24 the third pixel takes its one source", 16, 24, 1, 1, 2, 2, 255},
    };
    for (const Case& c : cases) {
        const IconPixelArray out = ResampleIcon(OneLit(c.n, c.litRow, c.litColumn), c.n, c.m);
        ASSERT_EQ(out.size(), static_cast<size_t>(c.m * c.m)) << c.name;
        const uint32_t p = out[static_cast<size_t>(c.row * c.m + c.column)];
        for (int shift : {0, 8, 16, 24}) EXPECT_EQ((p >> shift) & 0xFF, c.channel) << c.name << " shift " << shift;
    }
    // Four different sources averaged, and a uniform icon staying uniform at every size.
    IconPixelArray four(16 * 16, 0);
    four[0] = Pixel(10, 10, 10, 10);
    four[1] = Pixel(20, 20, 20, 20);
    four[16] = Pixel(30, 30, 30, 30);
    four[17] = Pixel(40, 40, 40, 40);
    EXPECT_EQ(ResampleIcon(four, 16, 24)[1 * 24 + 1], Pixel(25, 25, 25, 25));
    const IconPixelArray uniform(32 * 32, Pixel(200, 1, 2, 3));
    for (int m : {20, 24, 48}) EXPECT_EQ(ResampleIcon(uniform, 32, m), IconPixelArray(static_cast<size_t>(m * m), Pixel(200, 1, 2, 3))) << m;
    EXPECT_EQ(ResampleIcon(four, 16, 16), four);
}

TEST(IconPixelsMath, UnpremultiplyingAtTheEdgesOfAlpha) {
    struct Case {
        const char* name;
        uint32_t in, out;
    } cases[] = {
        {"alpha 0 drops its colour", Pixel(0, 9, 8, 7), 0},
        {"alpha 1 with 1 becomes full", Pixel(1, 1, 0, 1), Pixel(1, 255, 0, 255)},
        {"alpha 1 with more is capped at 255", Pixel(1, 5, 1, 0), Pixel(1, 255, 255, 0)},
        {"alpha 255 keeps its colour", Pixel(255, 12, 128, 254), Pixel(255, 12, 128, 254)},
        {"alpha 128 doubles, rounded", Pixel(128, 64, 1, 127), Pixel(128, 128, 2, 253)},
    };
    for (const Case& c : cases) {
        IconPixelArray pixels{c.in};
        UnpremultiplyIcon(pixels);
        EXPECT_EQ(pixels[0], c.out) << c.name << std::hex << " got " << pixels[0];
    }
}

TEST(IconPixelsMath, MaskRowsArePaddedToSixteenBits) {
    struct Case {
        int size;
        size_t stride;
    } cases[] = {{16, 2}, {17, 4}, {20, 4}, {24, 4}, {32, 4}, {33, 6}};
    for (const Case& c : cases) {
        // Opaque everywhere but the first and last pixel of the second row.
        IconPixelArray pixels(static_cast<size_t>(c.size * c.size), Pixel(255, 0, 0, 0));
        pixels[static_cast<size_t>(c.size)] = 0;
        pixels[static_cast<size_t>(2 * c.size - 1)] = 0;
        const std::vector<uint8_t> mask = IconMaskBits(pixels, c.size);
        ASSERT_EQ(mask.size(), c.stride * static_cast<size_t>(c.size)) << c.size;
        std::vector<uint8_t> expected(mask.size(), 0);
        expected[c.stride] = 0x80;
        expected[c.stride + static_cast<size_t>((c.size - 1) / 8)] |= static_cast<uint8_t>(0x80 >> ((c.size - 1) % 8));
        EXPECT_EQ(mask, expected) << c.size;
    }
}

TEST(IconPixelsMath, GlyphCoverageComesFromTheWhiteRender) {
    const uint32_t render[] = {0x000000, 0xFFFFFF, 0x404040, 0x102030};
    // Black badges stay visible: the coverage is the alpha whatever the colour.
    EXPECT_EQ(GlyphPixels(render, 4, RGB(0, 0, 0)), (IconPixelArray{0, 0xFF000000, 0x40000000, 0x30000000}));
    // The colour moves from COLORREF order into the pixel layout.
    EXPECT_EQ(GlyphPixels(render, 4, RGB(0x12, 0x34, 0x56)),
              (IconPixelArray{0, 0xFF123456, 0x40123456, 0x30123456}));
}

// ---- Image lists under Wine ----

// The image of a list drawn over white; true when any pixel has lost most of its red (the badges
// below are black and blue).
bool DrawsBadge(HIMAGELIST list, int index) {
    int size = 0, height = 0;
    ImageList_GetIconSize(list, &size, &height);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(info.bmiHeader), size, -size, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + size * size, 0xFFFFFFu);
    ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT);
    GdiFlush();
    bool drawn = false;
    for (int i = 0; i < size * size; ++i)
        if (((pixels[i] >> 16) & 0xFF) < 128) drawn = true;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
    return drawn;
}

TEST(GlyphImageList, BadgesInBlackShowAndBlankOnesStayClear) {
    HIMAGELIST list = MakeGlyphImageList(96, {{L'#', RGB(0, 0, 0)}, {0, RGB(0, 0, 0)}, {L'#', RGB(0, 0, 200)}});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, GetSystemMetricsForDpi(SM_CXSMICON, 96));
    EXPECT_TRUE(DrawsBadge(list, 0));
    EXPECT_FALSE(DrawsBadge(list, 1));
    EXPECT_TRUE(DrawsBadge(list, 2));
    ImageList_Destroy(list);
}

TEST(IconCacheWine, IndexesAreSharedByExtensionAndStableAcrossSizes) {
    IconCache& cache = IconCache::Get();
    HIMAGELIST small = TreeImageList(96);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(TreeImageList(96), small);  // one list per size, shared

    const int txt = FileIconIndex(L"C:\\notes\\a.TXT");
    EXPECT_EQ(FileIconIndex(L"b.txt"), txt);
    EXPECT_EQ(FileIconIndex(L"C:\\x\\Report.Txt"), txt);
    const int none = FileIconIndex(L"C:\\src\\Makefile");
    EXPECT_EQ(FileIconIndex(L"README"), none);
    EXPECT_EQ(cache.byKey.count(L"."), 1u);
    EXPECT_EQ(cache.byKey.count(L".txt"), 1u);
    EXPECT_EQ(cache.byKey.count(L".TXT"), 0u);
    const int closed = FolderIconIndex(false);
    FolderIconIndex(true);
    EXPECT_EQ(FolderIconIndex(false), closed);
    EXPECT_EQ(StockIconIndex(static_cast<SHSTOCKICONID>(9999)), closed);
    // The same system icon asked for again keeps its program index.
    EXPECT_EQ(cache.IndexForSystemIcon(cache.order[static_cast<size_t>(txt)]), txt);

    // Every list holds every known icon, also one made for a new DPI after the icons were known.
    const auto count = static_cast<int>(cache.Count());
    EXPECT_EQ(ImageList_GetImageCount(small), count);
    HIMAGELIST large = TreeImageList(144);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(large), count);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(large, &cx, &cy);
    EXPECT_EQ(cx, GetSystemMetricsForDpi(SM_CXSMICON, 144));
    // A new icon goes to every list at the same index.
    const int fresh = FileIconIndex(L"x.orvane-test-extension");
    EXPECT_LE(fresh, count);
    EXPECT_EQ(ImageList_GetImageCount(small), static_cast<int>(cache.Count()));
    EXPECT_EQ(ImageList_GetImageCount(large), static_cast<int>(cache.Count()));
    EXPECT_EQ(ImageList_GetImageCount(TreeImageList(120)), static_cast<int>(cache.Count()));
}

}  // namespace
