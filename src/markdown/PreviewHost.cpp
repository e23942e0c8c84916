// The answers of the preview's virtual origin.
#include "markdown/PreviewHost.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/Text.h"
#include "markdown/PreviewPaths.h"

namespace preview {

namespace {

// Decides what each address of the virtual origin returns. Decide strips the origin, query and
// fragment and matches the rest against the page, its script, the assets and the document's files;
// anything else is a 404. Text after a folder prefix goes through DecodeRest before it becomes a
// path, and an empty path or type means refusal, which File turns into a 404. VirtualFileUrl
// writes the addresses that VirtualFilePath reads back. The one state kept between calls is this
// override of the asset folder.
std::wstring assetRootOverride;

struct TypeOf {
    const wchar_t* extension;
    const wchar_t* type;
};

// Also the list of what may be served from the user's disk: an extension missing here is answered
// with 404. Lookup compares exactly, including case.
constexpr TypeOf kFileTypes[] = {
    {L"png", L"image/png"},   {L"jpg", L"image/jpeg"},    {L"jpeg", L"image/jpeg"},   {L"gif", L"image/gif"},
    {L"webp", L"image/webp"}, {L"bmp", L"image/bmp"},     {L"ico", L"image/x-icon"},  {L"svg", L"image/svg+xml"},
    {L"avif", L"image/avif"}, {L"mp4", L"video/mp4"},     {L"m4v", L"video/mp4"},     {L"webm", L"video/webm"},
    {L"ogv", L"video/ogg"},   {L"mp3", L"audio/mpeg"},    {L"m4a", L"audio/mp4"},     {L"aac", L"audio/aac"},
    {L"ogg", L"audio/ogg"},   {L"oga", L"audio/ogg"},     {L"opus", L"audio/opus"},   {L"wav", L"audio/wav"},
    {L"flac", L"audio/flac"},
};

// Kept apart from the table above, so a script or style sheet is served from the asset folder but
// not through "/file/".
constexpr TypeOf kAssetTypes[] = {
    {L"js", L"text/javascript; charset=utf-8"},
    {L"css", L"text/css; charset=utf-8"},
    {L"woff2", L"font/woff2"},
};

template <size_t N>
std::wstring Lookup(const TypeOf (&table)[N], std::wstring_view extension) {
    for (const TypeOf& entry : table)
        if (extension == entry.extension) return entry.type;
    return {};
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) { ++i; continue; }
        // The lead byte tells how many bytes follow and the least code point that needs this
        // length. C0 AF decodes to 0x2F, below 0x80, so this overlong "/" is rejected.
        int more = 0;
        uint32_t cp = 0, least = 0;
        if ((c & 0xE0) == 0xC0) { more = 1; cp = c & 0x1F; least = 0x80; }
        else if ((c & 0xF0) == 0xE0) { more = 2; cp = c & 0x0F; least = 0x800; }
        else if ((c & 0xF8) == 0xF0) { more = 3; cp = c & 0x07; least = 0x10000; }
        else return false;
        // The last continuation byte would be at i + more; a sequence cut off by the end of the
        // text fails here, before any read past it.
        if (i + more >= text.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// The text after "/file/" or "/assets/" decoded, with "/" for every separator, or nothing when it is
// not a plain relative path: a malformed escape, bytes that are not UTF-8, control characters, a
// backslash, colon or wildcard, or an empty, "." or ".." segment.
std::optional<std::wstring> DecodeRest(std::wstring_view rest) {
    const std::string raw = ToUtf8(rest);
    // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 rejects it.
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '%' && (i + 2 >= raw.size() || !IsHex(raw[i + 1]) || !IsHex(raw[i + 2]))) return std::nullopt;
    // Decoded exactly once, and all checks below look at the result: "%2e%2e" is seen as "..",
    // while "%252e" becomes the plain text "%2e".
    const std::string decoded = PercentDecode(raw);
    if (decoded.empty() || !ValidUtf8(decoded)) return std::nullopt;
    for (unsigned char c : decoded)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return std::nullopt;
    for (const std::string& segment : Split(std::string_view(decoded), '/'))
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    return ToWide(decoded);
}

std::wstring Backslashes(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'/') c = L'\\';
    return text;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    // The size is tested first, so a text shorter than the prefix simply doesn't match.
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// "\\server\share\" of a network path, or empty.
std::wstring SharePrefix(std::wstring_view path) {
    if (path.size() < 3 || path[0] != L'\\' || path[1] != L'\\') return {};
    const size_t server = path.find(L'\\', 2);
    if (server == std::wstring_view::npos || server == 2) return {};
    const size_t share = path.find(L'\\', server + 1);
    if (share == std::wstring_view::npos || share == server + 1) return {};
    // The closing backslash is part of the result: "\\srv\pub\a.png" gives "\\srv\pub\", which
    // doesn't match a path on "\\srv\pub2". A path without a backslash after the share name gives
    // an empty string.
    return std::wstring(path.substr(0, share + 1));
}

// A default HostAnswer already is the 404.
HostAnswer NotFound() { return {}; }

HostAnswer Bytes(std::string bytes, std::wstring headers) {
    HostAnswer answer;
    answer.status = 200;
    answer.reason = L"OK";
    answer.headers = std::move(headers);
    answer.bytes = std::move(bytes);
    return answer;
}

// Only the path and type are checked, not whether the file exists; that shows when the stream is
// opened.
HostAnswer File(std::wstring path, const std::wstring& type) {
    if (path.empty() || type.empty()) return NotFound();
    HostAnswer answer;
    answer.status = 200;
    answer.reason = L"OK";
    answer.headers = L"Content-Type: " + type + L"\r\nCache-Control: no-store\r\n";
    answer.file = std::move(path);
    return answer;
}

}  // namespace

// Everything is forbidden first, then single sources are opened. Scripts come only from the page
// script and the assets, so inline script in the document's content doesn't run; inline styles are
// allowed because the page carries its style sheet in a style element.
std::string PagePolicy() {
    const std::string o = kOrigin;
    return "default-src 'none'; script-src " + o + "/page.js " + o + "/assets/; style-src 'unsafe-inline' " + o +
           "/assets/; img-src https: http: data: " + o + "/file/; media-src https: " + o + "/file/; font-src " + o +
           "/assets/; base-uri " + o + "/; form-action 'none'";
}

std::string PageHtml(std::string_view css) {
    const std::string o = kOrigin;
    // The script element comes after the content element, so that element exists when the script
    // runs. The base makes relative addresses resolve against the origin.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title id=\"ov-title\"></title><base href=\"" + o +
           "/\"><style id=\"ov-style\">\n" + std::string(css) +
           "</style></head><body><div id=\"ov-content\"></div><script src=\"" + o +
           "/page.js\"></script></body></html>\n";
}

std::string VirtualFileUrl(std::wstring_view path) {
    std::string out = kOrigin;
    out += "/file/";
    std::wstring_view rest;
    // "C:\My pics\a.png" becomes "/file/C/My%20pics/a.png": the colon is dropped.
    // "\\srv\pub\a.png" keeps one of its two leading backslashes and becomes
    // "/file/unc/srv/pub/a.png".
    if (path.size() > 2 && path[1] == L':') {
        out += ToUtf8(path.substr(0, 1));
        rest = path.substr(2);
    } else if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        out += "unc";
        rest = path.substr(1);
    } else {
        return {};
    }
    static const char kHex[] = "0123456789ABCDEF";
    // Works on UTF-8 bytes, so one character can give several escapes: "é" becomes "%C3%A9". The
    // unsigned type keeps both hex digit indexes within 0 to 15.
    for (unsigned char c : ToUtf8(rest)) {
        if (c == '\\') out += '/';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::wstring VirtualFilePath(std::wstring_view rest) {
    const auto decoded = DecodeRest(rest);
    if (!decoded) return {};
    const std::wstring text = Backslashes(*decoded);
    // A single letter as the first segment is a drive, and its colon is put back here because
    // DecodeRest refuses colons. "unc" has three letters, so the two forms can't be confused.
    if (text.size() > 2 && text[1] == L'\\' && ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')))
        return text.substr(0, 1) + L":" + text.substr(1);
    if (text.size() > 3 && text.compare(0, 4, L"unc\\") == 0) return L"\\\\" + text.substr(4);
    return {};
}

std::wstring AssetRoot() {
    return assetRootOverride.empty() ? JoinPath(ExeFolder(), L"preview") : assetRootOverride;
}

void SetAssetRootForTests(std::wstring root) { assetRootOverride = std::move(root); }

std::wstring AssetPath(std::wstring_view rest) {
    const auto decoded = DecodeRest(rest);
    if (!decoded) return {};
    const std::wstring root = AssetRoot();
    const std::wstring full = FullPath(JoinPath(root, Backslashes(*decoded)));
    // Compared after FullPath has resolved the path, and with a backslash after the root, so that
    // a neighbour such as "preview2" doesn't count as inside "preview".
    if (!StartsWithNoCase(full, root + L"\\")) return {};
    return full;
}

std::wstring FileType(std::wstring_view extension) { return Lookup(kFileTypes, extension); }
std::wstring AssetType(std::wstring_view extension) { return Lookup(kAssetTypes, extension); }

std::string PageScript() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    // The resource's memory belongs to the module and isn't freed. Its length comes from
    // SizeofResource, since the data has no terminating null to rely on.
    return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

HostAnswer Decide(const HostRequest& request) {
    std::wstring_view path = request.url;
    const size_t originLength = std::char_traits<wchar_t>::length(kOriginW);
    // Only the origin's length is removed, its text isn't compared, so callers pass addresses of
    // this origin. A shorter address leaves an empty path and ends as a 404.
    path.remove_prefix(std::min(originLength, path.size()));
    path = path.substr(0, path.find_first_of(L"?#"));

    // Of all the answers only this one carries the policy header, and Serve recognizes the page by
    // it.
    if (path == L"/index.html") {
        return Bytes(PageHtml(request.css), L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                                            L"Content-Security-Policy: " + ToWide(PagePolicy()) + L"\r\n");
    }
    // No-store like everything else: a script cached by an older version would talk to a newer program.
    if (path == L"/page.js")
        return Bytes(PageScript(), L"Content-Type: text/javascript; charset=utf-8\r\nCache-Control: no-store\r\n");
    constexpr std::wstring_view kAssets = L"/assets/", kFiles = L"/file/";
    if (path.starts_with(kAssets)) {
        const std::wstring file = AssetPath(path.substr(kAssets.size()));
        return File(file, AssetType(FileExtension(file)));
    }
    if (path.starts_with(kFiles)) {
        const std::wstring file = VirtualFilePath(path.substr(kFiles.size()));
        // A network file only for a document on that same share: anything else would make Windows
        // contact another computer with the user's credentials on behalf of the document's content.
        const std::wstring share = SharePrefix(file);
        // For a document "\\srv\pub\notes.md", "\\srv\pub\img\a.png" is served and
        // "\\srv\other\a.png" isn't. A document on a local drive gets no network file. Drive paths
        // skip this test.
        if (file.starts_with(L"\\\\") && (share.empty() || !StartsWithNoCase(request.documentPath, share)))
            return NotFound();
        return File(file, FileType(FileExtension(file)));
    }
    return NotFound();
}

}  // namespace preview
