// Clipboard bitmaps for the tests of the Markdown image paste: a 2×2 CF_DIB whose alpha bytes are all
// zero and a 2×2 CF_DIBV5 with real alpha, with the pixels a PNG made of them must hold.
#pragma once
#include <windows.h>

#include <array>
#include <cstring>
#include <string>

namespace mdimagetest {

struct Rgba {
    unsigned char r, g, b, a;
};

// Top-left, top-right, bottom-left, bottom-right.
constexpr std::array<Rgba, 4> kOpaquePixels = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
constexpr std::array<Rgba, 4> kAlphaPixels = {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {255, 255, 255, 32}}};

// The pixels bottom-up as BGRA, with the alpha bytes kept or zeroed.
inline std::string BottomUpBgra(const std::array<Rgba, 4>& pixels, bool keepAlpha) {
    std::string bytes;
    for (int index : {2, 3, 0, 1}) {
        const Rgba& p = pixels[static_cast<size_t>(index)];
        bytes += static_cast<char>(p.b), bytes += static_cast<char>(p.g), bytes += static_cast<char>(p.r);
        bytes += static_cast<char>(keepAlpha ? p.a : 0);
    }
    return bytes;
}

template <typename Header>
std::string Bytes(const Header& header) {
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// CF_DIB: a BITMAPINFOHEADER, 32 bits, BI_RGB, every alpha byte 0.
inline std::string ZeroAlphaDib() {
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return Bytes(h) + BottomUpBgra(kOpaquePixels, false);
}

// CF_DIBV5: a BITMAPV5HEADER with BI_BITFIELDS masks and an alpha mask.
inline std::string AlphaDibV5() {
    BITMAPV5HEADER h = {};
    h.bV5Size = sizeof h;
    h.bV5Width = 2;
    h.bV5Height = 2;
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    h.bV5CSType = 0x73524742;  // LCS_sRGB, the system's four letters "sRGB"
    return Bytes(h) + BottomUpBgra(kAlphaPixels, true);
}

}  // namespace mdimagetest
