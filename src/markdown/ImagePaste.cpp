/*
 * Turns clipboard images into Markdown image links in the active document. MarkdownPaste first
 * asks MarkdownCanPaste, then prefers copied image files, which are linked where they lie. Without
 * such files it reads image data, saves it as a numbered PNG through a temporary file, and links
 * the result. Image data arrives either as ready PNG bytes or as a DIB, which DibToBmp wraps as a
 * .bmp file so that EncodePng can decode and re-encode it. Each reader opens and closes the
 * clipboard in its own scope, so no clipboard memory is held while files are written.
 */
#include "markdown/ImagePaste.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "markdown/MarkdownCommands.h"
#include "shell/Host.h"

namespace mdedit {
namespace {

constexpr int kNoticeMilliseconds = 5000;
// Larger images are refused rather than decoded: 4 bytes a pixel, at most 512 MiB of pixels.
constexpr uint64_t kMaxPixelBytes = uint64_t{512} << 20;

// Holds the clipboard open for one scope. Every early return in the readers relies on the
// destructor to close it, and it closes only what it managed to open.
class ClipboardOpen {
public:
    explicit ClipboardOpen(HWND owner) : open_(OpenClipboardRetrying(owner)) {}
    ~ClipboardOpen() {
        if (open_) CloseClipboard();
    }
    // A copy would close the clipboard a second time.
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// The bytes of a clipboard format, as GlobalSize gives their length.
std::string FormatBytes(UINT format) {
    // The handle stays the property of the clipboard, so it is not freed here, and its bytes have
    // to be copied out while the clipboard is open.
    HANDLE data = GetClipboardData(format);
    if (!data) return {};
    const SIZE_T size = GlobalSize(data);
    const void* p = GlobalLock(data);
    if (!p) return {};
    std::string bytes;
    try {
        bytes.assign(static_cast<const char*>(p), size);
    } catch (const std::bad_alloc&) {
        // A failed allocation ends as an empty result, so the unlock below still runs and callers
        // see the same answer as for missing data.
        bytes.clear();
    }
    GlobalUnlock(data);
    return bytes;
}

// Accepts the extension with or without its dot and in any case: ".PNG" becomes "png" before the
// comparison. The parameter is a copy because it is edited in place.
bool IsImageExtension(std::wstring extension) {
    if (!extension.empty() && extension[0] == L'.') extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](wchar_t c) { return towlower(c); });
    static const wchar_t* const kExtensions[] = {L"png",  L"jpg", L"jpeg", L"jfif", L"gif", L"bmp",
                                                 L"webp", L"svg", L"tif",  L"tiff", L"ico", L"avif"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const wchar_t* e) { return extension == e; });
}

// Copies with memcpy because a header field need not be aligned in the string. The caller must
// have checked that four bytes exist at the offset.
uint32_t Read32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
uint16_t Read16(std::string_view bytes, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}
void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

template <typename T>
void Release(T*& p) {
    // Accepts null and leaves null behind, so EncodePng can release everything it declared,
    // however far it got.
    if (p) p->Release();
    p = nullptr;
}

// The imaging factory: the newer one where the system has it, else the first.
IWICImagingFactory* MakeImagingFactory() {
    IWICImagingFactory* factory = nullptr;
    // Both attempts ask for the same base interface, so callers need not know which class
    // answered. COM must be initialised on the thread, and the caller owns the returned reference.
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))))
        return factory;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))))
        return factory;
    return nullptr;
}

std::wstring NumberedImage(const std::wstring& folder, int n) {
    return JoinPath(folder, L"image-" + std::to_wstring(n) + L".png");
}

// The first "image-N.png" at or after n at which nothing exists.
int FreeImageNumber(const std::wstring& folder, int n) {
    while (GetFileAttributesW(NumberedImage(folder, n).c_str()) != INVALID_FILE_ATTRIBUTES) ++n;
    // The number is free only at this moment; another program may take the name before the move in
    // SaveNewImage, which is why that move is able to go on to a later one.
    return n;
}

// Saves the PNG as the first free "image-N.png" of the folder. The bytes go to a new temporary file
// first, which is then moved to the free name without replacing anything (a name taken meanwhile
// passes to the next number), so that a failure leaves no image file behind.
bool SaveNewImage(const std::wstring& folder, const std::string& png, std::wstring& path, DWORD& error) {
    int n = FreeImageNumber(folder, 1);
    // Set before the first step that can fail, because the caller names this path in its error
    // message.
    path = NumberedImage(folder, n);
    if (!EnsureFolder(folder)) {
        error = GetLastError();
        if (!error) error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::wstring temporary;
    if (!WriteTemporaryBeside(path, png, temporary, error)) return false;
    constexpr int kTries = 1000;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Without the replace flag the move fails when the name exists, so the check for a free
        // name and the taking of it cannot overwrite someone else's file.
        if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
        error = GetLastError();
        // Only a taken name is worth another try; any other error would come back for the next
        // number too.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
        // If image-3.png was taken meanwhile, the search resumes at 4 rather than at 1.
        n = FreeImageNumber(folder, n + 1);
        path = NumberedImage(folder, n);
    }
    // Reached only when no move succeeded, so the temporary file still exists under its own name.
    DeleteFileW(temporary.c_str());
    if (!error) error = ERROR_WRITE_FAULT;
    return false;
}

}  // namespace

// Registering the same name yields the same number throughout the session, so one call is enough
// and its result is kept.
UINT PngClipboardFormat() {
    static const UINT format = RegisterClipboardFormatW(L"PNG");
    return format;
}

std::vector<std::wstring> ClipboardImageFiles(HWND owner) {
    std::vector<std::wstring> files;
    if (!IsClipboardFormatAvailable(CF_HDROP)) return files;
    ClipboardOpen clipboard(owner);
    if (!clipboard) return files;
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    if (!drop) return files;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating null, which the second call writes too;
        // the resize then cuts the string to the characters really copied.
        std::wstring name(length + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
        // A single file of another kind empties the whole answer, so a mixed selection is never
        // linked in part.
        if (name.empty() || !IsImageExtension(FileExtension(name))) return {};
        files.push_back(name);
    }
    return files;
}

// Leaves png untouched unless it succeeds. PNG data is taken first because it can be stored as it
// is, without decoding.
bool ReadClipboardImage(HWND owner, std::string& png) {
    ClipboardOpen clipboard(owner);
    if (!clipboard) return false;
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (IsClipboardFormatAvailable(PngClipboardFormat())) {
        std::string bytes = FormatBytes(PngClipboardFormat());
        // Data without the eight signature bytes is not trusted to be a PNG; the DIB formats get
        // their turn instead.
        if (bytes.size() > 7 && bytes.compare(0, 8, kSignature, 8) == 0) {
            png = std::move(bytes);
            return true;
        }
    }
    // CF_DIBV5 goes first because its header can describe an alpha channel. If one format is
    // malformed or cannot be encoded, the loop tries the next.
    for (UINT format : {static_cast<UINT>(CF_DIBV5), static_cast<UINT>(CF_DIB)}) {
        if (!IsClipboardFormatAvailable(format)) continue;
        const std::string bmp = DibToBmp(FormatBytes(format));
        if (!bmp.empty() && EncodePng(bmp, png)) return true;
    }
    return false;
}

std::string DibToBmp(std::string_view dib) {
    const size_t size = dib.size();
    // Needs a full 40-byte header, and leaves room for the 14 bytes of the file header within the
    // 32-bit size field.
    if (size <= 39 || size > UINT32_MAX - 14) return {};
    const uint32_t h = Read32(dib, 0);
    if (h <= 39 || h >= size) return {};
    const auto width = static_cast<int32_t>(Read32(dib, 4));
    const auto height = static_cast<int32_t>(Read32(dib, 8));
    const uint16_t bits = Read16(dib, 14);
    const uint32_t compression = Read32(dib, 16);
    const uint32_t used = Read32(dib, 32);
    // Bytes between header and pixels. A .bmp file states where its pixels start, but a packed DIB
    // does not, so the position has to be worked out from the header.
    uint64_t table = 0;
    if (bits <= 8) {
        // Four bytes an entry, and a count of 0 means the full table: 8 bits a pixel gives 256
        // entries, or 1024 bytes. After a 40-byte header the pixels then start at 1064 in the DIB
        // and at 1078 in the file.
        table = uint64_t{used ? used : (1u << bits)} * 4;
    } else if (compression != BI_BITFIELDS) {
        table = uint64_t{used} * 4;
    } else {
        // Rows are padded to whole 32-bit words: 5 pixels of 16 bits are 80 bits, which take 12
        // bytes. Width and height are widened before abs, as a negative height marks a top-down
        // image.
        const uint64_t stride = (uint64_t{bits} * static_cast<uint64_t>(std::abs(int64_t{width})) + 31) / 32 * 4;
        const uint64_t pixels = stride * static_cast<uint64_t>(std::abs(int64_t{height}));
        // A 40-byte header is followed by three colour masks of 4 bytes. Longer headers contain
        // the masks, yet some data repeats them, so the size decides: with a 124-byte header and
        // 400 bytes of pixels, 536 bytes in all mean repeated masks and 524 mean none.
        table = (h == 40 || size >= pixels + h + 12) ? 12 : 0;
    }
    const uint64_t offset = h + table;
    if (offset > size) return {};
    std::string bmp("BM");
    // The file header is 14 bytes: the two letters, the file size, a reserved zero and the offset
    // of the pixels, the last three 4 bytes each.
    Put32(bmp, static_cast<uint32_t>(size + 14));
    Put32(bmp, 0);
    Put32(bmp, static_cast<uint32_t>(offset + 14));
    bmp.append(dib);
    return bmp;
}

bool EncodePng(std::string_view image, std::string& png) {
    if (image.empty() || image.size() > UINT32_MAX) return false;
    // May fail when the thread already runs in another COM mode; COM is usable then all the same,
    // so the result matters only for the matching call at the end.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    IWICImagingFactory* factory = MakeImagingFactory();
    IWICStream* input = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    IWICBitmap* bitmap = nullptr;
    IStream* output = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* outFrame = nullptr;
    UINT width = 0, height = 0;
    std::vector<BYTE> pixels;
    // Returns at the first failure, so that the one row of releases after it serves every outcome.
    // png is assigned only in its last step.
    auto step = [&]() -> bool {
        if (!factory || FAILED(factory->CreateStream(&input))) return false;
        // The stream reads straight from the caller's bytes without copying them, so image must
        // outlive the decoder.
        if (FAILED(input->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                               static_cast<DWORD>(image.size()))))
            return false;
        if (FAILED(factory->CreateDecoderFromStream(input, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
            return false;
        // Only the first frame is taken, so an animation becomes a still image.
        if (FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter))) return false;
        if (FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom)))
            return false;
        if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return false;
        const uint64_t bytes = uint64_t{width} * height * 4;
        // Checked before allocating. 16384 by 8192 pixels is exactly 512 MiB and still passes; the
        // limit also keeps the stride and the 32-bit casts below from overflowing.
        if (bytes > kMaxPixelBytes) return false;
        try {
            pixels.resize(static_cast<size_t>(bytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const UINT stride = width * 4;
        if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(bytes), pixels.data()))) return false;
        bool anyAlpha = false;
        // Alpha is the fourth byte of each BGRA pixel. Many DIBs leave it 0 throughout, which
        // would make the saved image invisible; one non-zero value is enough to keep the alpha as
        // it is.
        for (size_t i = 3; i < pixels.size() && !anyAlpha; i += 4) anyAlpha = pixels[i] != 0;
        if (!anyAlpha)
            for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        if (FAILED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, stride,
                                                   static_cast<UINT>(bytes), pixels.data(), &bitmap)))
            return false;
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &output))) return false;
        if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))) return false;
        if (FAILED(encoder->Initialize(output, WICBitmapEncoderNoCache))) return false;
        if (FAILED(encoder->CreateNewFrame(&outFrame, nullptr)) || FAILED(outFrame->Initialize(nullptr))) return false;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        if (FAILED(outFrame->SetSize(width, height)) || FAILED(outFrame->SetPixelFormat(&format))) return false;
        if (FAILED(outFrame->WriteSource(bitmap, nullptr)) || FAILED(outFrame->Commit()) || FAILED(encoder->Commit()))
            return false;
        STATSTG stat = {};
        // The stream's own size is used because the memory block behind it may be larger than what
        // was written.
        if (FAILED(output->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > UINT32_MAX) return false;
        HGLOBAL memory = nullptr;
        if (FAILED(GetHGlobalFromStream(output, &memory))) return false;
        const void* p = GlobalLock(memory);
        if (!p) return false;
        // The block belongs to the stream and goes away with it, so the copy must come before
        // output is released.
        png.assign(static_cast<const char*>(p), static_cast<size_t>(stat.cbSize.QuadPart));
        GlobalUnlock(memory);
        return true;
    };
    ok = step();
    Release(outFrame);
    Release(encoder);
    Release(output);
    Release(bitmap);
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(input);
    Release(factory);
    // Balances a successful initialisation only, and comes after the releases because COM objects
    // must not outlive it.
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}

std::wstring PasteImageFolder(const std::wstring& documentFolder) {
    const std::wstring setting = Trim(TheSettings.ImageFolder);
    if (setting.empty()) return documentFolder;
    // A relative setting is joined to the document's folder first, so the current directory of the
    // process plays no part: "images" for a document in C:\docs gives C:\docs\images.
    if (PathIsRelativeW(setting.c_str())) return FullPath(JoinPath(documentFolder, setting));
    return FullPath(setting);
}

std::string LinkUrl(const std::wstring& documentFolder, const std::wstring& file) {
    std::wstring rel = RelativePath(documentFolder, file);
    if (rel.empty()) rel = file;
    if (rel.size() > 1 && rel[0] == L'\\' && rel[1] == L'\\') rel = L"file:" + rel;
    std::string out;
    // Works on UTF-8 bytes; those of non-ASCII characters never equal the ones handled here and
    // pass unchanged. The percent sign is escaped too, so a file really named "a%20b.png" keeps
    // its name when the link is decoded.
    for (char c : ToUtf8(rel)) {
        switch (c) {
            case ' ': out += "%20"; break;
            case '#': out += "%23"; break;
            case '%': out += "%25"; break;
            case '(': out += "%28"; break;
            case ')': out += "%29"; break;
            case '\\': out += '/'; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace mdedit

using namespace mdedit;

bool MarkdownCanPaste(WindowHost* window) {
    if (!window) return false;
    Document* doc = window->ActiveDoc();
    const EditorView& view = window->ActiveView();
    // Several selections are refused, since the paste replaces one selection and places one caret.
    if (!IsMarkdownDocument(doc) || !view.hwnd || view.ReadOnly() || view.Call(SCI_GETSELECTIONS) > 1) return false;
    const bool text = IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
    // CF_BITMAP counts although the reader never asks for it, because Windows derives the DIB
    // formats from it.
    const bool image = IsClipboardFormatAvailable(PngClipboardFormat()) || IsClipboardFormatAvailable(CF_DIBV5) ||
                       IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
    // When text is offered beside an image, as office programs do, the text wins; only a list of
    // image files still claims the paste.
    if (text || !image) return !ClipboardImageFiles(window->Window()).empty();
    return true;
}

// Returns true once the paste is claimed, even if it ends in an error notice; false means nothing
// was done here.
bool MarkdownPaste(WindowHost* window) {
    if (!MarkdownCanPaste(window)) return false;
    Document* doc = window->ActiveDoc();
    const EditorView& view = window->ActiveView();
    if (doc->path.empty()) {
        window->Notify(Tr(L"Save the document first: a pasted image is saved as a file next to it."),
                       kNoticeMilliseconds);
        return true;
    }
    const std::wstring documentFolder = ParentFolder(doc->path);
    std::vector<std::wstring> files = ClipboardImageFiles(window->Window());
    const bool pasted = files.empty();
    if (pasted) {
        std::string png;
        if (!ReadClipboardImage(window->Window(), png)) {
            window->Notify(Tr(L"Could not read the image on the clipboard."), kNoticeMilliseconds);
            return true;
        }
        std::wstring path;
        DWORD error = 0;
        if (!SaveNewImage(PasteImageFolder(documentFolder), png, path, error)) {
            window->Notify(Format(L"Could not save {0}: {1}", path, ErrorText(error)), kNoticeMilliseconds);
            return true;
        }
        files.push_back(path);
    }

    // The selected text becomes the alternative text, and is repeated in each link when several
    // files are pasted.
    const std::string alt = view.SelText();
    const char* eol = view.EolText();
    std::string links;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i) links += eol;
        links += "![" + alt + "](" + LinkUrl(documentFolder, files[i]) + ")";
    }
    // Read before the replacement, which moves the selection.
    const int64_t start = view.Call(SCI_GETSELECTIONSTART);
    view.Call(SCI_BEGINUNDOACTION);
    view.ReplaceSel(links);
    view.Call(SCI_ENDUNDOACTION);
    // Without alternative text the caret goes between the brackets of the first link, past "![": a
    // paste at 10 leaves it at 12.
    if (alt.empty()) view.SetSel(start + 2, start + 2);
    view.Call(SCI_SCROLLCARET);
    view.Call(SCI_CHOOSECARETX);

    // files has at least one entry here: either the copied files or the image just saved.
    const std::wstring rel = RelativePath(documentFolder, files.front());
    if (pasted) window->Notify(Format(L"Image saved as {0}.", rel), kNoticeMilliseconds);
    else if (files.size() == 1) window->Notify(Format(L"Linked {0}.", rel), kNoticeMilliseconds);
    else window->Notify(Format(L"Linked {0} images.", files.size()), kNoticeMilliseconds);
    return true;
}
