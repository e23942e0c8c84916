/*
 * Computes digests piece by piece and gives them as hex text, CRC-32 with a table built here and
 * the others through CNG. The constructor settles which route a Hasher takes, Add feeds bytes into
 * the CRC register or the CNG hash object, and Finish reads the result and ends the hasher. Digest
 * runs these three steps for bytes already in memory. If CNG can't be set up, the handles stay
 * null, Add does nothing and Finish returns an empty string.
 */
#include "text/Digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>

namespace ted {
namespace {

// One GiB fits the 32-bit length of BCryptHashData, so the cast in Add cuts nothing off.
constexpr size_t kCngPiece = size_t{1} << 30;
size_t g_cngPiece = kCngPiece;

// The table of the reflected polynomial 0xEDB88320, made on first use.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Each round drops the lowest bit and applies the polynomial if that bit was set. For
            // n = 0x80, seven shifts leave 1 and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void AppendLowerHex(std::string& out, const unsigned char* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
}

}  // namespace

void SetDigestPieceForTests(size_t bytes) { g_cngPiece = bytes ? bytes : kCngPiece; }

Hasher::Hasher(const std::wstring& algorithm) {
    if (algorithm == L"CRC32") {
        crc_ = true;
        CrcTable();
        return;
    }
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm.c_str(), nullptr, 0))) return;
    DWORD length = 0;
    ULONG got = 0;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                          sizeof(length), &got, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
        BCryptCloseAlgorithmProvider(provider, 0);
        return;
    }
    // The members are set only after every call has succeeded, so Ok() can't be true for a
    // half-opened hasher.
    provider_ = provider;
    hash_ = hash;
    length_ = length;
}

Hasher::~Hasher() {
    // The hash object goes before the provider it was created from.
    if (hash_) BCryptDestroyHash(hash_);
    if (provider_) BCryptCloseAlgorithmProvider(provider_, 0);
}

void Hasher::Add(std::string_view bytes) {
    if (crc_) {
        const std::array<uint32_t, 256>& table = CrcTable();
        uint32_t c = crcValue_;
        for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
        crcValue_ = c;
        return;
    }
    if (!hash_) return;
    while (!bytes.empty()) {
        const size_t piece = bytes.size() < g_cngPiece ? bytes.size() : g_cngPiece;
        BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(piece),
                       0);
        bytes.remove_prefix(piece);
    }
}

std::string Hasher::Finish() {
    std::string hex;
    if (crc_) {
        // The register starts as all ones and is inverted at the end, so no input at all gives
        // "00000000". The bytes are taken highest first to read like "%08x".
        const uint32_t value = ~crcValue_;
        const unsigned char big[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        AppendLowerHex(hex, big, 4);
        crc_ = false;
        return hex;
    }
    if (!hash_) return hex;
    std::string digest(length_, '\0');
    if (BCRYPT_SUCCESS(BCryptFinishHash(hash_, reinterpret_cast<PUCHAR>(digest.data()), length_, 0)))
        AppendLowerHex(hex, reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
    BCryptDestroyHash(hash_);
    hash_ = nullptr;
    return hex;
}

std::string Digest(const std::wstring& algorithm, std::string_view data) {
    Hasher hasher(algorithm);
    hasher.Add(data);
    return hasher.Finish();
}

}  // namespace ted
