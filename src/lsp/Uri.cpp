/*
 * Converts Windows paths to file URIs and back, and decides whether a path that arrived in a URI
 * may be taken as a plain file. ServerFilePath chains the steps: UriToPath decodes,
 * IsPlainFilePath checks the result, FullPath resolves it, the check runs again, and a UNC result
 * must share the workspace's share. InsideFolder compares spellings, while ResolvesInside hands it
 * resolved paths. The functions keep no state between calls, and those that return a path report
 * failure as an empty string, which callers have to test.
 */
#include "lsp/Uri.h"

#include "base/FileIdentity.h"
#include "base/Text.h"

namespace lsp {

namespace {

constexpr std::string_view kScheme = "file://";

// The parameter is unsigned so that UTF-8 bytes from 0x80 up fall outside these ranges and get
// escaped. "%" is not kept either: a literal one becomes "%25", which decodes back to the same
// name.
bool KeptInUri(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == ':';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The "%XX" escapes decoded, "/" turned into "\"; false for a broken escape or a NUL byte.
bool DecodePath(std::string_view path, std::string& out) {
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // Both hex digits must exist: "%41" at index 0 of three bytes passes (2 < 3), while a
            // cut-off "%4" fails (2 >= 2).
            if (i + 2 >= path.size()) return false;
            const int high = HexDigit(path[i + 1]);
            const int low = HexDigit(path[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            if (c == '\0') return false;
            i += 2;
        }
        // An escaped "%2F" is already decoded here, so it becomes a separator like a plain slash,
        // and the later path checks see both alike.
        out += c == '/' ? '\\' : c;
    }
    return true;
}

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// The views need not end in a NUL, so the lengths are passed along. Windows' ordinal comparison
// also folds letters beyond ASCII, which UpperAscii does not.
bool SameNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A name that Windows opens as a device in any folder: the part before its first dot, without the
// spaces at its end, is one of the reserved names.
bool IsDeviceName(std::wstring_view name) {
    // Without a dot, find gives npos and the whole name stays. "com1 .py" becomes "com1 ", then
    // "com1", and matches as COM1.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
    std::wstring upper;
    for (wchar_t c : name) upper += UpperAscii(c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"})
        if (upper == device) return true;
    if (upper.size() != 4 || (!upper.starts_with(L"COM") && !upper.starts_with(L"LPT"))) return false;
    const wchar_t digit = upper[3];
    // Windows reserves the superscript digits one, two and three after COM and LPT as well.
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// Two of these prefixes begin like a UNC path, so ShareOf must rule them out before it would read
// "?" or "." as a server name.
bool IsDevicePrefix(std::wstring_view path) {
    return path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\") || path.starts_with(L"\\??\\");
}

// The share of a UNC path ("\\server\share"), or empty when the path is none.
std::wstring_view ShareOf(std::wstring_view path) {
    if (!path.starts_with(L"\\\\") || IsDevicePrefix(path)) return {};
    const size_t server = path.find(L'\\', 2);
    // No backslash after the server means there is no share; one right at index 2 means the server
    // name is empty.
    if (server == std::wstring_view::npos || server == 2) return {};
    const size_t share = path.find(L'\\', server + 1);
    if (share == server + 1) return {};
    // "\\srv\data\x.txt" gives "\\srv\data". When nothing follows the share, the position is npos
    // and the whole path is returned.
    return path.substr(0, share);
}

// Whether the path is a drive path or a UNC path whose every name is one a plain file or folder can
// have: no device, no stream, no character that Windows refuses in names.
bool IsPlainFilePath(std::wstring_view path) {
    if (IsDevicePrefix(path)) return false;
    std::wstring_view rest;
    // The test against 0x80 comes before the narrowing cast, which would otherwise turn a letter
    // such as U+0141 into 0x41, a plain "A".
    if (path.size() >= 3 && path[0] < 0x80 && IsAsciiLetter(static_cast<char>(path[0])) && path[1] == L':' &&
        path[2] == L'\\') {
        rest = path.substr(3);
    } else if (!ShareOf(path).empty()) {
        rest = path.substr(2);
    } else {
        return false;
    }
    // The drive's own colon is already cut off, so a colon found here would start a stream name.
    for (wchar_t c : rest)
        if (c < 0x20 || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*')
            return false;
    size_t start = 0;
    // The bound includes the size itself, so a path ending in a backslash has its empty last name
    // looked at too. The last name sets start to size + 1, which ends the loop.
    while (start <= rest.size()) {
        size_t end = rest.find(L'\\', start);
        if (end == std::wstring_view::npos) end = rest.size();
        if (IsDeviceName(rest.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string PathToUri(std::wstring_view path) {
    std::string bytes = ToUtf8(path);
    for (char& c : bytes)
        if (c == '\\') c = '/';
    std::string uri(kScheme);
    std::string_view rest = bytes;
    if (rest.starts_with("//")) rest.remove_prefix(2);  // the server name becomes the authority
    else uri += '/';                                      // an empty authority before a drive path
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : rest) {
        if (KeptInUri(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // The high half of the byte goes first: a space, 0x20, gives "%20". The digits stay
            // upper case because URIs are compared byte for byte.
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::wstring UriToPath(std::string_view uri) {
    if (uri.size() <= kScheme.size() || !EqualsAsciiNoCase(uri.substr(0, kScheme.size()), kScheme)) return {};
    const std::string_view afterScheme = uri.substr(kScheme.size());
    const size_t slash = afterScheme.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view authority = afterScheme.substr(0, slash);
    std::string path;
    if (!DecodePath(afterScheme.substr(slash), path)) return {};
    // The decoded path still begins with its backslash, so "srv" and "\d\x" join to \\srv\d\x. The
    // authority goes in as spelled, without decoding.
    if (!authority.empty() && !EqualsAsciiNoCase(authority, "localhost")) return ToWide("\\\\" + std::string(authority) + path);
    // This runs on the decoded text, so a drive colon written as "%3A" is accepted too.
    if (path.size() < 3 || path[0] != '\\' || !IsAsciiLetter(path[1]) || path[2] != ':') return {};
    return ToWide(std::string_view(path).substr(1));
}

std::wstring ServerFilePath(std::string_view uri, std::wstring_view workspaceFolder) {
    // The name as the server spelled it, and the full path it comes to: a device or a stream may hide
    // in either.
    const std::wstring named = UriToPath(uri);
    if (named.empty() || !IsPlainFilePath(named)) return {};
    const std::wstring full = FullPath(named);
    if (!IsPlainFilePath(full)) return {};
    const std::wstring_view share = ShareOf(full);
    // A drive path has no share and skips this test. With the workspace on a drive, its share is
    // empty and every UNC path is refused.
    if (!share.empty() && !SameNoCase(share, ShareOf(workspaceFolder))) return {};
    return full;
}

bool InsideFolder(std::wstring_view path, std::wstring_view folder) {
    // Separators at the end are trimmed so that both spellings of a folder compare alike, but
    // "C:\" keeps its own, being the drive's root.
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
           !(folder.size() == 3 && folder[1] == L':'))
        folder.remove_suffix(1);
    // The folder itself does not count as inside, because the path must be longer.
    if (folder.empty() || path.size() <= folder.size() || !SameNoCase(path.substr(0, folder.size()), folder))
        return false;
    const wchar_t last = folder.back();
    // The match must end at a name boundary: C:\src2\a is not inside C:\src. A root such as "C:\"
    // already ends with the separator.
    return last == L'\\' || last == L'/' || path[folder.size()] == L'\\' || path[folder.size()] == L'/';
}

bool ResolvesInside(std::wstring_view path, std::wstring_view folder) {
    if (path.empty() || folder.empty()) return false;
    return InsideFolder(ResolvedPath(path), ResolvedPath(folder));
}

std::wstring WorkspaceName(std::wstring_view path, std::wstring_view folder) {
    if (!InsideFolder(path, folder)) return std::wstring(path);
    // The folder may come with or without a separator at its end, so what remains can still begin
    // with one: "\src\a.py" becomes "src\a.py".
    std::wstring_view rest = path.substr(folder.size());
    while (!rest.empty() && (rest.front() == L'\\' || rest.front() == L'/')) rest.remove_prefix(1);
    return std::wstring(rest);
}

}  // namespace lsp
