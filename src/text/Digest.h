// Message digests of bytes as lower-case hex text: CRC-32 computed here, MD5, SHA-1, SHA-256 and
// SHA-512 by the system's CNG (BCrypt). The hash commands use them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ted {

// One digest fed in pieces, so a file can be hashed without holding it whole. "CRC32" (exactly) is
// the CRC-32 of IEEE 802.3; any other name is a CNG algorithm identifier such as "SHA256".
class Hasher {
public:
    explicit Hasher(const std::wstring& algorithm);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    // False when CNG could not open the algorithm; such a hasher ignores its input.
    bool Ok() const { return crc_ || hash_; }
    void Add(std::string_view bytes);
    // The digest in lower-case hex ("%08x" for CRC-32); empty for an algorithm that could not be
    // opened. The hasher takes no more input afterwards.
    std::string Finish();

private:
    bool crc_ = false;
    uint32_t crcValue_ = 0xFFFFFFFF;
    void* provider_ = nullptr;
    void* hash_ = nullptr;
    unsigned long length_ = 0;
};

// The digest of the bytes by the algorithm, as Hasher gives it.
std::string Digest(const std::wstring& algorithm, std::string_view data);

// The most bytes handed to CNG at once (its length argument has 32 bits). Tests make it small to try
// the cutting; 0 restores it.
void SetDigestPieceForTests(size_t bytes);

}  // namespace ted
