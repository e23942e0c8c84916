// Pasting into Markdown documents: an image on the clipboard is saved as "image-N.png" beside the
// document (or in the folder of the "ImageFolder" setting) and linked; image files copied in the file
// manager are linked where they are. Text is left to the editing control's own paste.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

class WindowHost;

namespace mdedit {

// The registered clipboard format "PNG".
UINT PngClipboardFormat();
// The files of a CF_HDROP list when every one of them is an image file; otherwise none.
std::vector<std::wstring> ClipboardImageFiles(HWND owner);
// The clipboard's image as PNG bytes: its "PNG" data, or its CF_DIBV5 or CF_DIB data converted.
bool ReadClipboardImage(HWND owner, std::string& png);
// A packed DIB (header, colour table, pixels) as the bytes of a .bmp file; empty when it is malformed.
std::string DibToBmp(std::string_view dib);
// Any image file the imaging component reads, as a 32-bit PNG; an image whose alpha bytes are all 0 is
// saved opaque.
bool EncodePng(std::string_view image, std::string& png);
// The folder pasted images go to for a document in documentFolder.
std::wstring PasteImageFolder(const std::wstring& documentFolder);
// The link target of a file, relative to the document's folder where it can be, with forward slashes
// and the bytes that would end or break a link target escaped.
std::string LinkUrl(const std::wstring& documentFolder, const std::wstring& file);

}  // namespace mdedit
