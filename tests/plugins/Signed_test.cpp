// The signed envelope, Base64, SHA-256, addresses, download records, keys and versions. The Ed25519 keys
// and signatures, the Base64 texts and the digests come from tests/plugins/make_signed_fixtures.sh, made
// at build time by openssl, Python's base64 and sha256sum.
#include "plugins/Signed.h"

#include <gtest/gtest.h>

#include "base/Json.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "support/TestSupport.h"
#include "text/Digest.h"

namespace {

// A failed parse is recorded without stopping the test, because ASSERT needs a function that
// returns void. The caller then gets an empty value, and its own check of a list's size ends the
// test.
json::Value Fixtures() {
    auto value = json::Parse(testsupport::ReadBuiltFixture(L"signed", L"signed.json"));
    EXPECT_TRUE(value);
    return value ? *value : json::Value();
}

// Reads two digits at a time, so "4d61" gives the bytes 0x4D and 0x61, which is "Ma". An odd last
// digit is dropped, and an empty text gives no bytes.
std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// The key has a fixed size: bytes beyond it are ignored, and a shorter text leaves the rest of the
// key zero.
update::PublicKey KeyFromHex(std::string_view hex) {
    update::PublicKey key{};
    const std::string bytes = FromHex(hex);
    for (size_t i = 0; i < key.size() && i < bytes.size(); ++i) key[i] = static_cast<unsigned char>(bytes[i]);
    return key;
}

// For keys that must decode. A failure is recorded with the text that caused it, and the caller
// still gets a key value to go on with.
update::PublicKey Key(const std::string& base64) {
    auto key = update::DecodeKey(base64);
    EXPECT_TRUE(key) << base64;
    return key.value_or(update::PublicKey{});
}

// An envelope around the manifest, its string written as JSON writes it unless given as a literal.
std::string Envelope(std::string_view formatMember, std::string_view manifestLiteral, std::string_view signature) {
    // All three parts go in as they stand, so a case can pass 1.0, a quoted "1" or {} where a
    // number or string belongs. An empty formatMember leaves the member out. The signature gets
    // quotes but no escaping, so it may not hold a quote or a backslash.
    std::string text = "{";
    if (!formatMember.empty()) text += "\"format\":" + std::string(formatMember) + ",";
    text += "\"manifest\":" + std::string(manifestLiteral) + ",\"signature\":\"" + std::string(signature) + "\"}";
    return text;
}

// The text as a JSON string, with its quotes and escapes, ready to be the manifestLiteral of
// Envelope.
std::string Literal(std::string_view text) {
    std::string out;
    json::WriteString(out, text);
    return out;
}

}  // namespace

// Checks DecodeBase64 twice: against samples encoded elsewhere, then against hand-written texts at
// the border between accepted and refused.
TEST(SignedBase64, MatchesPythonAndTheEdgeRules) {
    // Python's encoding of each sample decodes to its bytes, with or without the closing "=".
    const json::Value fixtures = Fixtures();
    // Without this, a missing or empty list would let the loop below pass without checking
    // anything.
    ASSERT_GT(fixtures.Get("base64").Size(), 40u);
    for (const json::Value& sample : fixtures.Get("base64").items) {
        const std::string expected = FromHex(sample.Get("hex").text);
        // The output starts with other content, so a decoder that appended to it instead of
        // replacing it would fail the comparison.
        std::string text = sample.Get("text").text, out = "junk";
        EXPECT_TRUE(update::DecodeBase64(text, out)) << text;
        EXPECT_EQ(out, expected) << text;
        while (!text.empty() && text.back() == '=') text.pop_back();
        EXPECT_TRUE(update::DecodeBase64(text, out)) << text;
        EXPECT_EQ(out, expected) << text;
    }

    // "TQ" is the values 19 and 16, bits 010011 010000: the first eight are 0x4D, "M", and the
    // four left over are zero. "TR" ends in 010001, so its leftover bits are 0001 and it is
    // refused.
    struct Case {
        const char* text;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"", true, ""},
        {"====", true, ""},
        {"TQ", true, "M"},
        {"TQ==", true, "M"},
        {"TQ=====", true, "M"},  // any number of "=" may end it
        {"TR", false, ""},       // leftover bits not zero
        {"T", false, ""},        // a lone character in the last group
        {"TWFu", true, "Man"},
        {"TW Fu", false, ""},
        {"TWF\nu", false, ""},
        {"T=Fu", false, ""},     // "=" before the last character
        {"TW-u", false, ""},     // the URL alphabet is not standard Base64
        {"TW_u", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(update::DecodeBase64(c.text, out), c.ok) << c.text;
        // After a refusal only the return value is checked; what the output then holds is left
        // open here.
        if (c.ok) { EXPECT_EQ(out, c.bytes) << c.text; }
    }
}

// Follows the life of a HashHolder: StartSha256, AddToHash as often as needed, then FinishSha256
// or CloseHash.
TEST(SignedHash, Sha256MatchesSha256sumInPieces) {
    const json::Value fixtures = Fixtures();
    ASSERT_EQ(fixtures.Get("sha256").Size(), 3u);
    for (const json::Value& file : fixtures.Get("sha256").items) {
        const std::string bytes = testsupport::ReadBuiltFixture(L"signed", ToWide(file.Get("file").text));
        // Each file gets a new holder. The piece length used below is 1023 blocks of 64 bytes plus
        // 49, so a full piece ends inside a SHA-256 block and the hash has to carry the remainder
        // into the next call.
        update::HashHolder hash;
        ASSERT_TRUE(update::StartSha256(hash));
        // In uneven pieces, as a download arrives.
        for (size_t at = 0; at < bytes.size(); at += 65521) update::AddToHash(hash, std::string_view(bytes).substr(at, 65521));
        // The digests are compared as text, so the case of the hex digits counts too.
        EXPECT_EQ(update::FinishSha256(hash), file.Get("sha256").text) << file.Get("file").text;
        // Finishing also releases the hash, so the holder has nothing left to close.
        EXPECT_FALSE(hash.hasher);
    }
    // A holder without a hash finishes empty; closing one twice does no harm.
    update::HashHolder none;
    EXPECT_EQ(update::FinishSha256(none), "");
    update::HashHolder open;
    ASSERT_TRUE(update::StartSha256(open));
    update::CloseHash(open);
    update::CloseHash(open);
    // A hash that was still open would give the 64 digits of the digest of no bytes. The empty
    // text shows that closing discarded it.
    EXPECT_EQ(update::FinishSha256(open), "");
}

TEST(SignedAddresses, WhatMayBeFetched) {
    struct Case {
        const wchar_t* address;
        bool allowed;
    } cases[] = {
        {L"https://example.com/plugins.json", true},
        {L"HTTPS://EXAMPLE.COM", true},
        {L"https://e", true},
        {L"https://example.com/a path/x", true},  // a space in the path does not matter
        {L"https://", false},
        {L"https:///x", false},                   // empty authority
        {L"https://user@example.com/", false},
        {L"https://example.com\\@evil/", false},
        {L"https://exa mple.com/", false},
        {L"https://example.com\t/", false},
        {L"http://example.com/x", false},
        {L"http://", false},
        {L"http://localhost", true},
        {L"http://LOCALHOST:8080/x", true},
        {L"http://127.0.0.1/x", true},
        {L"http://127.0.0.1:1?x", true},
        {L"http://127.0.0.1.evil.com/", false},
        {L"http://127.0.0.10/", false},
        {L"http://[::1]", true},
        {L"http://[::1]:9000/x", true},
        {L"http://[::2]:9000/x", false},
        {L"http://localhost:1@example.com/", false},
        {L"ftp://example.com/", false},
        {L"file:///C:/x", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(update::UrlAllowed(c.address), c.allowed) << ToUtf8(c.address);
}

TEST(SignedPackages, DownloadRecords) {
    const std::string hash(64, 'a');
    // HASH, AAAA and SHORT stand for long digests that the loop fills in. The size must be an
    // integer from 1 to the limit passed to ReadPackage, here 1000. 1.0 is refused for the way it
    // is written, since its value would be in range.
    struct Case {
        const char* json;
        bool ok;
    } cases[] = {
        {R"({"url":"https://x/p","size":100,"sha256":"HASH"})", true},
        {R"({"url":"https://x/p","size":1000,"sha256":"HASH"})", true},  // equal to the limit
        {R"({"url":"https://x/p","size":1001,"sha256":"HASH"})", false},
        {R"({"url":"https://x/p","size":0,"sha256":"HASH"})", false},
        {R"({"url":"https://x/p","size":-5,"sha256":"HASH"})", false},
        {R"({"url":"https://x/p","size":1.0,"sha256":"HASH"})", false},
        {R"({"url":"https://x/p","size":"100","sha256":"HASH"})", false},
        {R"({"url":"https://x/p","size":100,"sha256":"AAAA"})", false},  // upper case
        {R"({"url":"https://x/p","size":100,"sha256":"SHORT"})", false},
        {R"({"url":"http://example.com/p","size":100,"sha256":"HASH"})", false},
        {R"({"size":100,"sha256":"HASH"})", false},
    };
    for (const Case& c : cases) {
        // HASH goes first and leaves only lower-case letters behind, so the two later replacements
        // can't match inside the digest it put in.
        std::string text = ReplaceAll(c.json, "HASH", hash);
        text = ReplaceAll(text, "AAAA", std::string(64, 'A'));
        text = ReplaceAll(text, "SHORT", std::string(63, 'a'));
        auto value = json::Parse(text);
        // Makes sure that the text is valid JSON, so that a refusal comes from ReadPackage and not
        // from a slip in the table.
        ASSERT_TRUE(value) << text;
        update::Package out;
        EXPECT_EQ(update::ReadPackage(*value, out, 1000), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(out.url, L"https://x/p");
            EXPECT_EQ(out.sha256, hash);
        }
    }
    // The size of 7 is a marker: a value that isn't an object must be refused without writing to
    // the output.
    update::Package untouched;
    untouched.size = 7;
    EXPECT_FALSE(update::ReadPackage(json::Value(json::Kind::Array), untouched, 1000));
    EXPECT_EQ(untouched.size, 7);
}

TEST(SignedEnvelope, Ed25519AgainstRfc8032AndOpenssl) {
    const json::Value fixtures = Fixtures();
    // The RFC 8032 vectors verify, and fail with one bit changed in the message or the signature.
    ASSERT_EQ(fixtures.Get("rfc8032").Size(), 3u);
    for (const json::Value& v : fixtures.Get("rfc8032").items) {
        const update::PublicKey key = KeyFromHex(v.Get("public").text);
        const std::string message = FromHex(v.Get("message").text);
        // Not const, because one bit of it is flipped after the good signature has been checked.
        std::string signature = FromHex(v.Get("signature").text);
        EXPECT_TRUE(update::VerifyEd25519(message, signature, key)) << v.Get("public").text;
        // Adding a byte works for a message of any length, the empty one included.
        EXPECT_FALSE(update::VerifyEd25519(message + "x", signature, key));
        signature[10] ^= 1;
        EXPECT_FALSE(update::VerifyEd25519(message, signature, key));
    }

    const std::string manifest = testsupport::ReadBuiltFixture(L"signed", L"manifest.txt");
    const std::string sigA = fixtures.Get("signatureA").text, sigB = fixtures.Get("signatureB").text;
    const update::KeyList keyA{Key(fixtures.Get("keyA").text)}, keyB{Key(fixtures.Get("keyB").text)};
    // The key that doesn't match comes first, so a check that gave up after one key would fail the
    // "second key of the list" case.
    const update::KeyList both{keyB[0], keyA[0]};
    // The manifest with its letters "p" written as \u0070: the same characters, other escapes.
    const std::string escaped = ReplaceAll(Literal(manifest), "p", "\\u0070");
    std::string changed = manifest;
    // The position counts from the end, so the digit must have exactly two characters after it. A
    // fixture with another ending, even an added line break, would change a different byte.
    changed[changed.size() - 3] = '4';  // "1.2.3" -> "1.2.4"
    std::string badSignature = sigA;
    // Swaps one Base64 digit for another valid one. The signature still decodes to 64 bytes, so
    // the case reaches the key check and gives 3, not 1.
    badSignature[5] = badSignature[5] == 'A' ? 'B' : 'A';
    std::string shortSig, longSig;
    {
        std::string bytes;
        ASSERT_TRUE(update::DecodeBase64(sigA, bytes));
        // 63 and 65 bytes in Base64.
        std::string s63 = bytes.substr(0, 63), s65 = bytes + "x";
        // Encodes without the closing "=", which DecodeBase64 accepts. 63 bytes are 21 full
        // groups, 84 characters; 65 bytes leave two over and give 87.
        auto encode = [](const std::string& b) {
            static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            std::string out;
            size_t i = 0;
            for (; i + 2 < b.size(); i += 3) {
                // The casts to uint8_t matter: a plain char of 0x80 or more can be negative, and
                // its sign bits would spill over the other two bytes.
                uint32_t n = (uint8_t(b[i]) << 16) | (uint8_t(b[i + 1]) << 8) | uint8_t(b[i + 2]);
                for (int k = 18; k >= 0; k -= 6) out += abc[(n >> k) & 63];
            }
            if (b.size() - i == 1) {
                uint32_t n = uint8_t(b[i]) << 16;
                out += abc[(n >> 18) & 63];
                out += abc[(n >> 12) & 63];
            } else if (b.size() - i == 2) {
                // Two bytes are 16 bits, so three digits are needed, taken at shifts 18, 12 and 6;
                // the two lowest bits of the third are zero, as the decoder demands.
                uint32_t n = (uint8_t(b[i]) << 16) | (uint8_t(b[i + 1]) << 8);
                for (int k = 18; k >= 6; k -= 6) out += abc[(n >> k) & 63];
            }
            return out;
        };
        shortSig = encode(s63);
        longSig = encode(s65);
        std::string check;
        // Tests the helper itself. If it wrote bad Base64, the length cases would still give 1,
        // but for the wrong reason.
        ASSERT_TRUE(update::DecodeBase64(shortSig, check));
        ASSERT_EQ(check.size(), 63u);
    }

    // The results are 0 for a verified envelope, 1 for a malformed one or a signature that isn't
    // 64 bytes, 2 for a format other than the integer 1, and 3 when no key verifies the signature.
    // The format is judged before the other members, so a broken envelope of format 2 gives 2.
    struct Case {
        const char* name;
        std::string text;
        update::KeyList keys;
        int result;
    } cases[] = {
        {"signed by A", Envelope("1", Literal(manifest), sigA), keyA, 0},
        {"other escapes", Envelope("1", escaped, sigA), keyA, 0},
        {"signature without padding", Envelope("1", Literal(manifest), ReplaceAll(sigA, "=", "")), keyA, 0},
        {"second key of the list", Envelope("1", Literal(manifest), sigA), both, 0},
        {"signed by B", Envelope("1", Literal(manifest), sigB), keyA, 3},
        {"one byte changed", Envelope("1", Literal(changed), sigA), keyA, 3},
        {"signature changed", Envelope("1", Literal(manifest), badSignature), keyA, 3},
        {"no keys", Envelope("1", Literal(manifest), sigA), {}, 3},
        {"format 2", Envelope("2", Literal(manifest), sigA), keyA, 2},
        {"format 2, rest broken", R"({"format":2,"manifest":7,"signature":"!"})", keyA, 2},
        {"format as text", Envelope("\"1\"", Literal(manifest), sigA), keyA, 2},
        {"format 1.0", Envelope("1.0", Literal(manifest), sigA), keyA, 2},
        {"no format", Envelope("", Literal(manifest), sigA), keyA, 2},
        {"no format, rest broken", R"({"manifest":""})", keyA, 2},
        {"signature of 63 bytes", Envelope("1", Literal(manifest), shortSig), keyA, 1},
        {"signature of 65 bytes", Envelope("1", Literal(manifest), longSig), keyA, 1},
        {"signature not Base64", Envelope("1", Literal(manifest), "@@@@"), keyA, 1},
        {"empty manifest", Envelope("1", "\"\"", sigA), keyA, 1},
        {"manifest not a string", Envelope("1", "{}", sigA), keyA, 1},
        {"not JSON", "{\"format\":1,", keyA, 1},
        {"not an object", "[1]", keyA, 1},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(update::OpenSigned(c.text, c.keys, out), c.result) << c.name;
        // The output changes only on success, so a caller never receives a manifest whose
        // signature didn't verify.
        EXPECT_EQ(out, c.result == 0 ? manifest : "untouched") << c.name;
    }
}

TEST(SignedKeys, DecodeKeyAndTheTestKeyForLoopbackAddresses) {
    // 32 bytes 0x00, 0x01, ... 0x1F in Base64.
    constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
    auto key = update::DecodeKey(kKey);
    // Has to stop the test on failure, because the key is dereferenced here and in the loop
    // further down.
    ASSERT_TRUE(key);
    for (int i = 0; i < 32; ++i) EXPECT_EQ((*key)[i], i);
    EXPECT_TRUE(update::DecodeKey("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"));  // padding is optional
    // 32 bytes take 43 digits, which hold 258 bits and so leave two over. The good key ends in
    // "8", value 60 or 111100; "9" is 111101 and sets a leftover bit.
    const char* bad[] = {
        "",
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=",    // padding bits not zero
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdH*8=",    // not Base64
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",    // 31 bytes
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gIQ==",  // 34 bytes
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g",    // 33 bytes
    };
    for (const char* text : bad) EXPECT_FALSE(update::DecodeKey(text)) << text;

    // No key is built in, so only the test key is ever trusted, and only for a loopback address.
    EXPECT_TRUE(update::BuiltInKey().empty());
    ResetSettings();
    TheSettings.TestKey = ToWide(kKey);
    struct Case {
        const wchar_t* address;
        bool trusted;
    } cases[] = {
        {L"http://127.0.0.1:8080/update.json", true},
        {L"http://localhost/update.json", true},
        {L"HTTP://LocalHost:9/x", true},
        {L"http://[::1]:8000/x", true},
        {L"http://127.0.0.1", false},
        {L"http://localhost", false},
        {L"https://localhost/x", false},
        {L"https://127.0.0.1:1/x", false},
        {L"http://localhost.example.com/x", false},
        {L"http://127.0.0.10/x", false},
        {L"http://127.0.0.1@example.com/x", false},
        {L"http://localhost:1@example.com/x", false},
        {L"https://example.com/update.json", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        const update::KeyList keys = update::TrustedKeys(c.address);
        EXPECT_EQ(keys.size(), c.trusted ? 1u : 0u) << ToUtf8(c.address);
        // The size check above doesn't stop the test, so an empty list must be ruled out before
        // its first key is read.
        if (c.trusted && !keys.empty()) { EXPECT_EQ(keys[0], *key); }
    }
    // A test key that can't be decoded gives no keys at all, even for an address that was trusted
    // a moment ago.
    TheSettings.TestKey = L"not a key";
    EXPECT_TRUE(update::TrustedKeys(L"http://localhost/x").empty());
    // The settings are shared by the whole program, so the test key must not stay behind for later
    // tests.
    ResetSettings();
}

TEST(SignedVersions, ParseAndCompare) {
    using V = update::VersionNumbers;
    // A version has two to four parts of one to six digits each, with nothing else around or
    // between them but single dots. Leading zeros carry no value, while a closing ".0" is kept as
    // a part: "01.004.0002.0" gives 1, 4, 2, 0.
    struct Parse {
        const char* text;
        std::optional<V> numbers;
    } parses[] = {
        {"1.4.2", V{1, 4, 2}},
        {"1.4", V{1, 4}},
        {"01.004.0002.0", V{1, 4, 2, 0}},
        {"999999.0", V{999999, 0}},
        {"1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..2", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2a", std::nullopt},
        {"1. 2", std::nullopt},
        {" 1.2", std::nullopt},
        {"1234567.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Parse& p : parses) EXPECT_EQ(update::ParseVersion(p.text), p.numbers) << p.text;

    struct Compare {
        V a, b;
        int result;
    } compares[] = {
        {{1, 4, 2}, {1, 4, 10}, -1},
        {{2}, {1, 9, 9}, 1},
        {{1, 4, 0, 0}, {1, 4}, 0},
        {{1, 4}, {1, 4, 0, 1}, -1},
        {{}, {}, 0},
    };
    for (const Compare& c : compares) EXPECT_EQ(update::CompareVersions(c.a, c.b), c.result);
    // Tied to the program's current version, so this line and the next must change along with it.
    EXPECT_EQ(update::ThisVersion(), L"1.4.2");
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(update::ParseVersion(ToUtf8(update::ThisVersion())), (V{1, 4, 2}));
}
