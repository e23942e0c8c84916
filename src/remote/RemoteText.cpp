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
}  // namespace remote
