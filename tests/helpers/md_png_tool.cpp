// Test helper that writes the PNG files the Markdown image paste makes of two clipboard bitmaps, for
// checks by native tools (tests/markdown/check_pasted_png.sh):
//   md_png_tool FOLDER
// FOLDER gets "zero_alpha.png" (a 2×2 CF_DIB whose alpha bytes are all 0) and "real_alpha.png" (a
// 2×2 CF_DIBV5 with an alpha mask). Exits with 1 when one could not be made.
#include <windows.h>

#include <string>

#include "../markdown/MdImageTestSupport.h"
#include "base/Text.h"
#include "markdown/ImagePaste.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    const std::pair<const wchar_t*, std::string> images[] = {
        {L"zero_alpha.png", mdimagetest::ZeroAlphaDib()},
        {L"real_alpha.png", mdimagetest::AlphaDibV5()},
    };
    for (const auto& [name, dib] : images) {
        std::string png;
        if (!mdedit::EncodePng(mdedit::DibToBmp(dib), png) || !WriteWholeFile(JoinPath(argv[1], name), png)) return 1;
    }
    return 0;
}
