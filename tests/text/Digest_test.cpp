// The digests: the RFC 1321 and FIPS 180-4 vectors, the CRC-32 check value, files hashed by md5sum,
// sha1sum, sha256sum, sha512sum and rhash on the build machine, and digests fed in pieces.
#include <gtest/gtest.h>

#include "text/Digest.h"

#include <algorithm>
#include <string>

#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// Expected digests, from a table or from .sums files, are compared with what ted::Digest gives for
// a whole string and with what ted::Hasher gives for the same bytes added in pieces. A line of a
// .sums file is an algorithm name, a space and the digest text. Fixture records a failed read but
// still returns, so the test goes on with whatever bytes it got. The piece size set for
// ted::Digest outlasts the call, so the test that changes it has to put it back.
std::string Fixture(const std::wstring& name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(testsupport::TestBinFolder() + L"\\fixtures\\codecs\\" + name, bytes)) << ToUtf8(name);
    return bytes;
}

TEST(Digest, StandardVectors) {
    // 56 bytes: with the padding byte and the 8-byte length that makes 65, one more than a 64-byte
    // block, so SHA-1 and SHA-256 must pad into a second block.
    const std::string fips448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // 112 bytes, the same edge for SHA-512: 112 + 1 + 16 = 129 against a block of 128.
    const std::string fips896 =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
        "rstu";
    struct Case {
        const wchar_t* algorithm;
        std::string data;
        // Lower-case hex; an empty string is the answer expected for an algorithm that is not
        // available.
        const char* digest;
    } cases[] = {
        {L"CRC32", "123456789", "cbf43926"},
        {L"CRC32", "", "00000000"},
        {L"CRC32", "a", "e8b7be43"},
        {L"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {L"MD5", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {L"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {L"MD5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {L"MD5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {L"MD5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {L"MD5",
         "1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {L"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {L"SHA1", fips448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {L"SHA256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {L"SHA256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {L"SHA256", fips448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {L"SHA512", "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e"
         "2a9ac94fa54ca49f"},
        {L"SHA512", fips896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd265"
         "45e96e55b874be909"},
        // Only the exact name is the built-in CRC-32; CNG knows neither of these.
        {L"crc32", "123456789", ""},
        {L"NoSuchHash", "abc", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ted::Digest(c.algorithm, c.data), c.digest) << ToUtf8(c.algorithm) << " " << c.data;
}

TEST(Digest, FilesAgainstTheCoreutilsAndRhash) {
    const wchar_t* names[] = {L"digest_empty", L"digest_check", L"digest_fips", L"digest_random"};
    for (const wchar_t* name : names) {
        const std::string data = Fixture(std::wstring(name) + L".bin");
        const std::string sums = Fixture(std::wstring(name) + L".sums");
        // Counts the lines compared, because an empty or shortened .sums file would otherwise pass
        // unnoticed.
        int checked = 0;
        for (const std::string& line : Split(sums, '\n', true)) {
            const size_t space = line.find(' ');
            // The name goes to Digest as written in the file, so its letter case must be the one
            // Digest knows.
            const std::wstring algorithm = ToWide(line.substr(0, space));
            EXPECT_EQ(ted::Digest(algorithm, data), line.substr(space + 1)) << ToUtf8(name) << " " << line;
            ++checked;
        }
        EXPECT_EQ(checked, 5) << ToUtf8(name);
    }
}

TEST(Digest, PiecesGiveTheDigestOfTheWhole) {
    const std::string data = Fixture(L"digest_random.bin");
    const std::string sums = Fixture(L"digest_random.sums");
    // These are end offsets in the data, not piece lengths: 0 makes an empty piece, then come
    // pieces of 1, 62, 1 and 1 bytes around the 64-byte block edge. Offsets past the end are cut
    // to the data's size.
    const size_t cuts[] = {0, 1, 63, 64, 65, 4095, 4096, 100001, 1 << 20};
    for (const std::string& line : Split(sums, '\n', true)) {
        const size_t space = line.find(' ');
        const std::wstring algorithm = ToWide(line.substr(0, space));
        const std::string expected = line.substr(space + 1);

        // Fed by the caller in uneven pieces, as Hash Files feeds a file.
        ted::Hasher hasher(algorithm);
        // An assertion, since there is no point in feeding a hasher that could not be set up.
        ASSERT_TRUE(hasher.Ok());
        size_t at = 0;
        for (size_t cut : cuts) {
            const size_t end = std::min(cut, data.size());
            if (end < at) continue;
            hasher.Add(std::string_view(data).substr(at, end - at));
            at = end;
        }
        // The rest after the last cut, which is empty when a cut already reached the end.
        hasher.Add(std::string_view(data).substr(at));
        EXPECT_EQ(hasher.Finish(), expected) << line;

        // Cut for CNG into pieces smaller than the data: an uneven size leaves a short last piece.
        ted::SetDigestPieceForTests(9973);
        // 9973 is 155 x 64 + 53, so the piece edges do not fall on block edges as a rule.
        EXPECT_EQ(ted::Digest(algorithm, data), expected) << line;
        // Without this the small piece size would stay set for the following lines and tests.
        ted::SetDigestPieceForTests(0);
    }
}

}  // namespace
