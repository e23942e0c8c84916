#include "lsp/Uri.h"

#include "base/Text.h"

namespace lsp {

namespace {

constexpr std::string_view kScheme = "file://";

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
            if (i + 2 >= path.size()) return false;
            const int high = HexDigit(path[i + 1]);
            const int low = HexDigit(path[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            if (c == '\0') return false;
            i += 2;
        }
        out += c == '/' ? '\\' : c;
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
    if (!authority.empty() && !EqualsAsciiNoCase(authority, "localhost")) return ToWide("\\\\" + std::string(authority) + path);
    if (path.size() < 3 || path[0] != '\\' || !IsAsciiLetter(path[1]) || path[2] != ':') return {};
    return ToWide(std::string_view(path).substr(1));
}

}  // namespace lsp
