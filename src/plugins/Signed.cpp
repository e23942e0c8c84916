/*
 * Verifies signed manifests and reads the values that a download is checked against. OpenSigned
 * hands out the inner manifest text only when one of the given keys verifies its signature, and
 * TrustedKeys picks the keys for an address. ReadPackage accepts a SHA-256 only as 64 lower-case
 * hex digits, the same form FinishSha256 returns, so the two compare as plain strings. A hash goes
 * from StartSha256 through AddToHash to FinishSha256, or is dropped with CloseHash. Version texts
 * are parsed and compared here too.
 */
#include "plugins/Signed.h"

#include <windows.h>

#include <openssl/evp.h>

#include <mutex>

#include "base/Json.h"
#include "base/Product.h"
#include "base/Settings.h"
#include "base/Text.h"

namespace update {

namespace {

// The maker's signing key, Base64 of 44 characters. None is built in yet: only a local test key verifies.
constexpr char kBuiltInKeyText[] = "";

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

// A plain "http" address of the local host followed by a port or a path, with no user information in it:
// "http://localhost:1@example.com/" names another host.
bool IsLocalTestAddress(std::wstring_view address) {
    if (!UrlAllowed(address) || !StartsWithNoCase(address, L"http://")) return false;
    for (std::wstring_view prefix : {L"http://127.0.0.1", L"http://localhost", L"http://[::1]"}) {
        if (StartsWithNoCase(address, prefix) && address.size() > prefix.size() &&
            (address[prefix.size()] == L':' || address[prefix.size()] == L'/'))
            return true;
    }
    return false;
}

}  // namespace

// Collects six bits per character and writes a byte whenever eight are there. "TWE=" loses its
// "=", then gives "M" with four bits left and "a" with two left, both zero. Empty text succeeds
// with no bytes, so callers check the length themselves.
bool DecodeBase64(std::string_view text, std::string& out) {
    out.clear();
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = Base64Value(c);
        if (v < 0) {
            out.clear();
            return false;
        }
        buffer = ((buffer << 6) | static_cast<uint32_t>(v)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Six bits left over mean a lone last character, which cannot make a byte. Leftover bits that
    // are not zero are refused too, so "TWF=" fails although its whole bytes would equal those of
    // "TWE=".
    if (bits >= 6 || (buffer & ((1u << bits) - 1)) != 0) {
        out.clear();
        return false;
    }
    return true;
}

class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        // A failed start leaves a null context, so Ok covers both a failed allocation and a failed
        // initialisation. Add and Finish need a context that is not null.
        if (context_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(context_);
            context_ = nullptr;
        }
    }
    ~Sha256() { EVP_MD_CTX_free(context_); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool Ok() const { return context_ != nullptr; }
    void Add(std::string_view bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }
    std::string Finish() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context_, digest, &length) != 1 || length != 32) return {};
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            hex += kHex[digest[i] >> 4];
            hex += kHex[digest[i] & 15];
        }
        return hex;
    }

private:
    EVP_MD_CTX* context_;
};

// These are defined after Sha256 because destroying or moving a holder may delete one, which needs
// the complete type.
HashHolder::HashHolder() = default;
HashHolder::~HashHolder() = default;
HashHolder::HashHolder(HashHolder&&) noexcept = default;
HashHolder& HashHolder::operator=(HashHolder&&) noexcept = default;

bool StartSha256(HashHolder& holder) {
    holder.hasher = std::make_unique<Sha256>();
    if (!holder.hasher->Ok()) holder.hasher.reset();
    return holder.hasher != nullptr;
}

void AddToHash(HashHolder& holder, std::string_view bytes) {
    // Without a running hash the bytes are dropped; the failure shows when FinishSha256 returns an
    // empty text.
    if (holder.hasher) holder.hasher->Add(bytes);
}

void CloseHash(HashHolder& holder) {
    holder.hasher.reset();
}

std::string FinishSha256(HashHolder& holder) {
    if (!holder.hasher) return {};
    std::string hex = holder.hasher->Finish();
    // The hash is used up here: a second call returns an empty text until StartSha256 runs again.
    holder.hasher.reset();
    return hex.size() == 64 ? hex : std::string();
}

bool UrlAllowed(std::wstring_view address) {
    bool secure = false;
    std::wstring_view rest;
    if (address.size() > 8 && StartsWithNoCase(address, L"https://")) {
        secure = true;
        rest = address.substr(8);
    } else if (address.size() >= 8 && StartsWithNoCase(address, L"http://")) {
        rest = address.substr(7);
    } else {
        return false;
    }
    // The host part ends at the first "/", "?" or "#", so an "@" later in the path does no harm.
    // Inside it, "@" is refused because the real host would follow it.
    const std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/?#"));
    if (authority.empty() || authority.find_first_of(L"@\\ \t\r\n") != std::wstring_view::npos) return false;
    if (secure) return true;
    std::wstring_view host = authority;
    // An IPv6 address has colons of its own, so its port is split off at "]:": "[::1]:8080" gives
    // "[::1]". Other hosts end at their first colon.
    if (authority.front() == L'[') {
        const size_t close = authority.find(L"]:");
        if (close != std::wstring_view::npos) host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(L':'));
    }
    return host == L"127.0.0.1" || host == L"[::1]" || EqualsNoCase(host, L"localhost");
}

bool ReadPackage(const json::Value& value, Package& out, int64_t limit) {
    if (!value.IsObject()) return false;
    const json::Value& url = value.Get("url");
    const json::Value& size = value.Get("size");
    const json::Value& sha = value.Get("sha256");
    // A missing or mistyped field becomes empty or zero and fails a check below. `out` is written
    // before the checks, so its values count only when the result is true.
    out.url = url.IsString() ? ToWide(url.text) : std::wstring();
    out.size = size.IsInt() ? size.integer : 0;
    out.sha256 = sha.IsString() ? sha.text : std::string();
    if (!UrlAllowed(out.url)) return false;
    if (out.size <= 0 || out.size > limit) return false;
    if (out.sha256.size() != 64) return false;
    for (char c : out.sha256)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool VerifyEd25519(std::string_view message, std::string_view signature, const PublicKey& key) {
    if (signature.size() != 64) return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (!pkey) return false;
    bool valid = false;
    if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
        // No digest is named because Ed25519 does its own hashing and takes the whole message in
        // one call. Only a result of 1 means a match; errors give other values.
        if (EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1)
            valid = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(pkey);
    return valid;
}

int OpenSigned(std::string_view text, const KeyList& keys, std::string& manifest) {
    const std::optional<json::Value> root = json::Parse(text);
    if (!root || !root->IsObject()) return kSignedUnreadable;
    const json::Value& format = root->Get("format");
    // The format is checked before the other fields, so a changed layout is reported as newer and
    // not as unreadable. A missing format counts as newer too.
    if (!format.IsInt() || format.integer != 1) return kSignedNewer;
    const json::Value& inner = root->Get("manifest");
    if (!inner.IsString() || inner.text.empty()) return kSignedUnreadable;
    const json::Value& signatureText = root->Get("signature");
    std::string signature;
    if (!signatureText.IsString() || !DecodeBase64(signatureText.text, signature) || signature.size() != 64)
        return kSignedUnreadable;
    for (const PublicKey& key : keys) {
        // The signature covers the manifest string as JSON decoding yields it, so exactly this
        // text is verified and handed out. With no keys the result is untrusted.
        if (VerifyEd25519(inner.text, signature, key)) {
            manifest = inner.text;
            return kSignedGood;
        }
    }
    return kSignedUntrusted;
}

const KeyList& BuiltInKey() {
    static const KeyList keys = [] {
        KeyList list;
        if (auto key = DecodeKey(kBuiltInKeyText)) list.push_back(*key);
        return list;
    }();
    return keys;
}

std::optional<PublicKey> DecodeKey(std::string_view text) {
    std::string bytes;
    if (!DecodeBase64(text, bytes) || bytes.size() != 32) return std::nullopt;
    PublicKey key;
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(bytes[i]);
    return key;
}

KeyList TrustedKeys(std::wstring_view address) {
    // Works on a copy, so the test key joins only this result and never the shared built-in list.
    KeyList keys = BuiltInKey();
    const std::wstring& testKey = TheSettings.TestKey;
    if (!testKey.empty() && IsLocalTestAddress(address))
        if (auto key = DecodeKey(ToUtf8(testKey))) keys.push_back(*key);
    return keys;
}

std::optional<VersionNumbers> ParseVersion(std::string_view text) {
    VersionNumbers numbers;
    size_t i = 0;
    for (;;) {
        int32_t value = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Six digits at most keep each number within 999999, so `value` cannot overflow.
            if (++digits > 6) return std::nullopt;
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (digits == 0) return std::nullopt;
        numbers.push_back(value);
        if (i == text.size()) break;
        // A dot must have something after it: "1." fails here, "1..2" fails for having no digits,
        // and "7" fails below for having one number only.
        if (text[i] != '.' || i + 1 == text.size()) return std::nullopt;
        ++i;
    }
    if (numbers.size() < 2 || numbers.size() > 4) return std::nullopt;
    return numbers;
}

int CompareVersions(const VersionNumbers& a, const VersionNumbers& b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Missing numbers count as zero, so 1.2 equals 1.2.0.
        const int32_t x = i < a.size() ? a[i] : 0;
        const int32_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::wstring ThisVersion() {
    return product::VersionText();
}

}  // namespace update
