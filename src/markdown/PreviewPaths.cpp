// Paths and file: addresses of the preview, and the mapping of a document's destinations.
#include "markdown/PreviewPaths.h"

#include <shlwapi.h>
#include <windows.h>

#include "base/Text.h"
#include "markdown/Preview.h"

std::wstring PathToFileUrl(std::wstring_view path) {
    const std::wstring text(path);
    std::wstring out(4096, L'\0');
    DWORD length = static_cast<DWORD>(out.size());
    if (FAILED(UrlCreateFromPathW(text.c_str(), out.data(), &length, 0)) || length > out.size()) return {};
    out.resize(length);
    return out;
}

namespace {

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    // Tells PercentDecode to leave the percent sign as it stands.
    return -1;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (towlower(text[i]) != towlower(prefix[i])) return false;
    return true;
}

// "\\host\share" of a path on another computer (lower case), else empty. Local device and long-path
// forms ("\\?\C:\", "\\.\") name no host; "\\?\UNC\host\share" does.
std::wstring NetworkShare(std::wstring path) {
    for (wchar_t& ch : path)
        if (ch == L'/') ch = L'\\';
    if (path.size() < 2 || path[0] != L'\\' || path[1] != L'\\') return {};
    size_t start = 2;
    // The long form's prefix has 8 characters, with the host right after it. So
    // "\\?\UNC\Srv\Pub\x" and "\\srv\pub\x" both give "\\srv\pub" and compare as equal.
    if (StartsWithNoCase(path, L"\\\\?\\UNC\\")) start = 8;
    else if (path.size() > 2 && (path[2] == L'?' || path[2] == L'.') && (path.size() == 3 || path[3] == L'\\'))
        return {};
    const size_t hostEnd = path.find(L'\\', start);
    const size_t shareEnd = hostEnd == std::wstring::npos ? std::wstring::npos : path.find(L'\\', hostEnd + 1);
    // When the host or the share ends the path, the rest is taken whole: "\\srv" stays "\\srv".
    std::wstring share = L"\\\\" + path.substr(start, shareEnd == std::wstring::npos ? std::wstring::npos : shareEnd - start);
    return Lower(share);
}

// Whether an image at this path would make the engine contact another computer than the one the
// document lies on: such images load nothing, as merely previewing a document must not hand the user's
// credentials to a host that the document names.
bool ForeignHost(std::wstring_view path, std::wstring_view base) {
    const std::wstring share = NetworkShare(std::wstring(path));
    // Local paths are never foreign. Host and share are compared together, so for a document on
    // "\\srv\a" an image on "\\srv\b" counts as foreign too.
    return !share.empty() && share != NetworkShare(std::wstring(base));
}

// The host part of a file: address ("file://host/..."), empty for a local one.
bool NamesHost(std::string_view url) {
    if (url.size() < 7 || url.substr(5, 2) != "//") return false;
    const std::string_view rest = url.substr(7);
    if (rest.empty() || rest[0] == '/') return false;
    const size_t end = rest.find('/');
    std::string host(rest.substr(0, end));
    for (char& ch : host) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return host != "localhost";
}

constexpr char kBlank[] = "about:blank";

}  // namespace

// Decodes once, from left to right: "%2541" becomes "%41", not "A". A percent sign without two hex
// digits stays, as in "100%" or "%4g". The result is raw bytes, which the callers widen as UTF-8.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Accepts file: addresses, paths with a drive letter and "\\" paths, the last two returned
// unchanged. Other input, and an address that can't be converted, gives an empty string.
std::wstring FileUrlToPath(std::wstring_view address) {
    if (address.size() > 4 && StartsWithNoCase(address, L"file:")) {
        const std::wstring text(address);
        wchar_t buffer[1040] = {};
        DWORD length = 1040;
        if (FAILED(PathCreateFromUrlW(text.c_str(), buffer, &length, 0))) return {};
        buffer[1039] = L'\0';
        return buffer;
    }
    if (address.size() > 2 && address[1] == L':' && (address[2] == L'\\' || address[2] == L'/'))
        return std::wstring(address);
    if (address.size() >= 2 && address[0] == L'\\' && address[1] == L'\\') return std::wstring(address);
    return {};
}

std::wstring PreviewTempFolder() {
    wchar_t temp[260] = {};
    const DWORD length = GetTempPathW(260, temp);
    // For a path that doesn't fit, GetTempPathW returns the size it needs, 260 or more here, and
    // not a length. The text is used only below that.
    const std::wstring folder = JoinPath(length > 0 && length < 260 ? std::wstring(temp, length) : std::wstring(),
                                         L"Orvane");
    EnsureFolder(folder);
    return folder;
}

std::string Preview::MapUrl(std::wstring_view base, preview::Browser& browser, const std::string& url, bool image) {
    return MapUrl(base, browser.Modern(), browser.FileAddresses(), url, image);
}

std::string Preview::MapUrl(std::wstring_view base, bool modern, const preview::FileAddress& fileUrl,
                            const std::string& url, bool image) {
    // Fragments belong to the page itself, and without a base folder a relative address can't be
    // resolved, so these pass through unchanged.
    if (url.empty() || url[0] == '#' || base.empty()) return url;

    size_t schemeLength = 0;
    while (schemeLength < url.size()) {
        const auto ch = static_cast<unsigned char>(url[schemeLength]);
        if (!(isalnum(ch) || ch == '+' || ch == '.' || ch == '-')) break;
        ++schemeLength;
    }
    // A scheme needs at least two characters, so that the "C:" of "C:\a.png" is taken for a drive.
    if (schemeLength >= 2 && schemeLength < url.size() && url[schemeLength] == ':') {
        // Links with a scheme stay as they are. Of images, only file: ones are examined: "http" is
        // four characters long as well, but drops out at the next comparison.
        if (!image || schemeLength != 4) return url;
        const std::wstring wide = ToWide(url);
        if (!StartsWithNoCase(wide, L"file:")) return url;
        const std::wstring path = FileUrlToPath(wide);
        // When the address gives no path, its text is searched for a host instead, so that a
        // failed conversion doesn't skip the check.
        if (path.empty() ? NamesHost(url) : ForeignHost(path, base)) return kBlank;
        if (url.size() > 4 && url.compare(0, 5, "file:") == 0 && modern && !path.empty()) {
            const std::string mapped = fileUrl(path);
            if (!mapped.empty()) return mapped;
        }
        return url;
    }
    if (url.size() >= 2 && url[0] == '/' && url[1] == '/') return "https:" + url;

    // Query and fragment are cut off before decoding, so an encoded hash stays part of the name:
    // "a%23b.md#top" gives the path "a#b.md" and the rest "#top".
    const size_t cut = std::min(url.find_first_of("?#"), url.size());
    std::wstring path = ToWide(PercentDecode(std::string_view(url).substr(0, cut)));
    for (wchar_t& ch : path)
        if (ch == L'/') ch = L'\\';
    if (path.size() >= 2 && path[1] == L':') {
    } else if (!path.empty() && path[0] == L'\\') {
        // A path from the root takes the drive of the document's folder: with the base "D:\docs",
        // "/img/a.png" becomes "D:\img\a.png".
        path = std::wstring(base.substr(0, std::min<size_t>(2, base.size()))) + path;
    } else {
        path = JoinPath(base, path);
    }
    path = FullPath(path);

    if (image) {
        if (ForeignHost(path, base)) return kBlank;
        // An image is addressed in the engine's own way, without query and fragment. An empty
        // answer falls back to the original text.
        const std::string mapped = fileUrl(path);
        return mapped.empty() ? url : mapped;
    }
    const std::wstring address = PathToFileUrl(path);
    // A link gets its query and fragment back unchanged, so AllowNavigation can still find the
    // anchor.
    return address.empty() ? url : ToUtf8(address) + url.substr(cut);
}
