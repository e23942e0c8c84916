// Conversions between file paths and addresses that the preview pane and its engines share, the
// preview's temporary folder, and the mapping of a previewed document's link and image destinations.
#pragma once
#include <string>
#include <string_view>

// The file: address of a path (UrlCreateFromPathW); empty when it can't be made.
std::wstring PathToFileUrl(std::wstring_view path);
// Every "%" with two hexadecimal digits after it becomes the byte they name; all else stays ("+" too).
std::string PercentDecode(std::string_view text);
// The path of a file: address (PathCreateFromUrlW), a drive or network path unchanged, else empty.
std::wstring FileUrlToPath(std::wstring_view address);
// "Orvane" in the temporary folder, made when missing.
std::wstring PreviewTempFolder();

