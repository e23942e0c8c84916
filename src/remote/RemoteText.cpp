// The small texts the remote layer shares: percent encoding for INI values and session text, the name
// of a connection's saved password, and the library line of the About box.
#include <winsock2.h>

#include "remote/Remote.h"
#include "remote/Saved.h"
#include "remote/Sftp.h"

#include "base/Text.h"

#include <libssh2.h>
#include <openssl/crypto.h>

namespace sftp {

std::string PercentEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           b == '-' || b == '.' || b == '_' || b == '~' || b == '/' || b == '+' || b == ',';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = (text[i] == '%' && i + 2 < text.size()) ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::wstring VersionText() {
    // The versions of the libraries linked in, as they report themselves.
    const char* ssh = libssh2_version(0);
    const char* crypto = OpenSSL_version(OPENSSL_VERSION_STRING);
    return L"libssh2 " + ToWide(ssh ? ssh : "") + L", OpenSSL " + ToWide(crypto ? crypto : "");
}
}  // namespace sftp

namespace remote {
std::string Saved::CredentialKey() const { return user + "@" + host + ":" + std::to_string(port); }

namespace {

// Characters that show as nothing, or change how the text around them is shown.
bool Hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F ||
           c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) ||
           c == 0xFFFE || c == 0xFFFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Blanks, which cannot be told from nothing at either end of a name.
bool Blank(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point of the UTF-8 sequence at the start of the bytes and its length; length 0 when the
// bytes there are no well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::pair<char32_t, size_t> DecodeOne(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return {first, 1};
    size_t length = 0;
    char32_t c = 0;
    char32_t lowest = 0;
    if (first >= 0xC2 && first <= 0xDF) length = 2, c = first & 0x1F, lowest = 0x80;
    else if (first >= 0xE0 && first <= 0xEF) length = 3, c = first & 0x0F, lowest = 0x800;
    else if (first >= 0xF0 && first <= 0xF4) length = 4, c = first & 0x07, lowest = 0x10000;
    else return {0, 0};
    if (bytes.size() < length) return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

void AppendHex(std::wstring& out, const wchar_t* prefix, uint32_t value, int digits) {
    static const wchar_t hex[] = L"0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

}  // namespace

std::wstring ServerText(std::string_view bytes, size_t maxLength) {
    // Where the blanks at the end begin, so that they are escaped like those at the start.
    size_t trailing = bytes.size();
    for (size_t i = 0; i < bytes.size();) {
        const auto [c, length] = DecodeOne(bytes.substr(i));
        if (length == 0) {
            trailing = bytes.size();
            ++i;
            continue;
        }
        if (!Blank(c)) trailing = bytes.size();
        else if (trailing == bytes.size()) trailing = i;
        i += length;
    }
    std::wstring out;
    out.reserve(bytes.size());
    bool leading = true;
    for (size_t i = 0; i < bytes.size();) {
        const auto [c, length] = DecodeOne(bytes.substr(i));
        if (length == 0) {
            // A byte that is no UTF-8: "\x" and its value, which no character's escape spells.
            AppendHex(out, L"\\x", static_cast<unsigned char>(bytes[i]), 2);
            leading = false;
            ++i;
            continue;
        }
        const bool edgeBlank = Blank(c) && (leading || i >= trailing);
        if (!Blank(c)) leading = false;
        if (c == L'\\') out += L"\\\\";
        else if (c < 0x80 && (Hidden(c) || edgeBlank)) AppendHex(out, L"\\x", c, 2);
        else if (Hidden(c) || edgeBlank) AppendHex(out, c > 0xFFFF ? L"\\U" : L"\\u", c, c > 0xFFFF ? 8 : 4);
        else if (c > 0xFFFF) out += {static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        else out += static_cast<wchar_t>(c);
        i += length;
    }
    if (maxLength < 1) maxLength = 1;
    if (out.size() > maxLength) {
        size_t cut = maxLength;
        if (out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) --cut;
        out.resize(cut);
        out += L"...";
    }
    return out;
}

}  // namespace remote
