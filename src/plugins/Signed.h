// What the update code and the plug-in code share when they fetch from the maker's web service: Base64,
// SHA-256 of downloads as hex text, which addresses may be fetched, the download record, the signed
// envelope with its trusted keys, and version numbers. No user interface: failures are results.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {
struct Value;
}
namespace update {

class Sha256;

using PublicKey = std::array<unsigned char, 32>;  // an Ed25519 public key
using KeyList = std::vector<PublicKey>;
using VersionNumbers = std::vector<int32_t>;  // most significant first

// Standard Base64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/"); the closing "=" are optional. False for any other
// character, a lone character in the last group or leftover bits that are not zero.
bool DecodeBase64(std::string_view text, std::string& out);

// The SHA-256 of a download, fed while it is written (libcrypto's, which uses the processor's SHA
// instructions where it has them). Empty until StartSha256.
struct HashHolder {
    std::unique_ptr<Sha256> hasher;
    HashHolder();
    ~HashHolder();
    HashHolder(HashHolder&&) noexcept;
    HashHolder& operator=(HashHolder&&) noexcept;
};
// Opens a SHA-256 hash in the holder; false when the system has none.
bool StartSha256(HashHolder& holder);
void AddToHash(HashHolder& holder, std::string_view bytes);
// Destroys the holder's hash, when it has one.
void CloseHash(HashHolder& holder);
// The finished hash as 64 lower-case hex digits; empty when the holder has no hash or finishing fails.
// The holder is empty afterwards.
std::string FinishSha256(HashHolder& holder);

// Whether the program may fetch the address: any "https" address with a plain authority, and "http" only
// to 127.0.0.1, [::1] or localhost. User information and backslashes in the authority are refused.
bool UrlAllowed(std::wstring_view address);

// One file to download.
struct Package {
    std::wstring url;
    int64_t size = 0;     // the exact length in bytes
    std::string sha256;  // 64 lower-case hex digits
};

// A download record from a JSON object: an allowed address, 0 < size <= limit and a lower-case SHA-256.
// `out` is filled from the members even when a later test fails, but not for a value that is no object.
bool ReadPackage(const json::Value& value, Package& out, int64_t limit);

// The results of OpenSigned.
enum SignedResult : int { kSignedGood = 0, kSignedUnreadable = 1, kSignedNewer = 2, kSignedUntrusted = 3 };

// Opens a signed envelope {"format": 1, "manifest": "<text>", "signature": "<Base64>"}: the manifest text
// goes to `manifest` only when some key of the list verifies the Ed25519 signature over its bytes.
int OpenSigned(std::string_view text, const KeyList& keys, std::string& manifest);

// Whether the Ed25519 signature over the message verifies with the key.
bool VerifyEd25519(std::string_view message, std::string_view signature, const PublicKey& key);

// The list that holds the key built into the program (empty when none is built in); made once.
const KeyList& BuiltInKey();

// A key from Base64 that decodes to exactly 32 bytes; the padding is optional.
std::optional<PublicKey> DecodeKey(std::string_view base64);

// The keys trusted for a document fetched from the address: the built-in key, plus the setting
// Update/TestKey only for a plain "http" address of the local host (127.0.0.1, localhost or [::1]) followed
// by a port or a path. Reads the settings: call it on the user-interface thread.
KeyList TrustedKeys(std::wstring_view address);

// "1.4" to "1.4.2.7": two to four numbers of one to six digits between single dots.
std::optional<VersionNumbers> ParseVersion(std::string_view text);
// -1, 0 or 1; a missing number counts as 0, so 1.4 equals 1.4.0.
int CompareVersions(const VersionNumbers& a, const VersionNumbers& b);
// This program's version ("1.4.2").
std::wstring ThisVersion();

}  // namespace update
