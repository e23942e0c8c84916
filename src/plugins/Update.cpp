#include "plugins/Update.h"

#include <windows.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Frame.h"

namespace update {

namespace {

// The maker's signing key, Base64. None is built in yet: only a local test key can be trusted.
constexpr const char* kBuiltInKey = "";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// A plain "http" address whose host is the local host, followed by a port or a path. An address with user
// information ("http://localhost:1@example.com/") names another host and never counts.
bool IsLocalPlainAddress(std::wstring_view address) {
    constexpr size_t kSchemeLength = 7;  // "http://"
    if (address.size() > kSchemeLength) {
        std::wstring_view rest = address.substr(kSchemeLength);
        std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/?#\\"));
        if (authority.find(L'@') != std::wstring_view::npos) return false;
    }
    for (std::wstring_view prefix : {L"http://127.0.0.1", L"http://localhost", L"http://[::1]"}) {
        if (StartsWithNoCase(address, prefix) && address.size() > prefix.size() &&
            (address[prefix.size()] == L':' || address[prefix.size()] == L'/'))
            return true;
    }
    return false;
}

std::wstring TestKeySetting() {
    return TheSettings.TestKey;
}

}  // namespace

std::optional<PublicKey> DecodeKey(std::string_view text) {
    if (text.size() != 44 || text[43] != '=' || text[42] == '=') return std::nullopt;
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < 43; ++i) {
        int v = Base64Value(text[i]);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // 43 characters carry 258 bits: 32 bytes and two padding bits that must be zero.
    if (bytes.size() != 32 || (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    PublicKey key;
    for (size_t i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(bytes[i]);
    return key;
}

std::vector<PublicKey> TrustedKeys(std::wstring_view address) {
    std::vector<PublicKey> keys;
    if (auto builtIn = DecodeKey(kBuiltInKey)) keys.push_back(*builtIn);
    const std::wstring testKey = TestKeySetting();
    if (!testKey.empty() && IsLocalPlainAddress(address))
        if (auto key = DecodeKey(ToUtf8(testKey))) keys.push_back(*key);
    return keys;
}

int InstallKind() {
    if (!PackageFamilyName().empty()) return 3;
    DataFolder();  // works out IsPortable
    if (IsPortable() && EqualsNoCase(SettingsFile.GetString(L"Update", L"Package", L""), L"portable")) return 1;
    return 2;
}

bool DailyCheck() {
    const int kind = InstallKind();
    if (kind == 3) return false;
    if (TheSettings.Automatic == 1) return true;
    if (TheSettings.Automatic == 0) return false;
    return kind != 2;
}

}  // namespace update

namespace ext {

void CheckForUpdates(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"Checking for updates")), 5000);
}

}  // namespace ext
