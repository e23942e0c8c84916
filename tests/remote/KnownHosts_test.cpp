// Known hosts and fingerprints, against keys, files and answers made by OpenSSH's own tools at build
// time (tests/remote/make_knownhosts_fixtures.sh).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Text.h"
#include "remote/KnownHosts.h"
#include "support/TestSupport.h"

using namespace sftp;

namespace {

// A public key of the fixtures: its type name, its Base64 text and its blob.
struct PublicKey {
    std::string type;
    std::string base64;
    std::string blob;
    std::string Line() const { return type + " " + base64; }
};

PublicKey FixtureKey(const wchar_t* name) {
    std::string text = testsupport::ReadBuiltFixture(L"knownhosts", std::wstring(name) + L".pub");
    std::istringstream in(text);
    PublicKey key;
    in >> key.type >> key.base64;
    key.blob = DecodeBase64(key.base64);
    return key;
}

std::string FixtureFingerprint(const wchar_t* name) {
    return Trim(testsupport::ReadBuiltFixture(L"knownhosts", std::wstring(name) + L".fp"));
}

std::wstring WriteFile(const testsupport::TempDir& dir, const std::wstring& name, const std::string& text) {
    std::wstring path = dir / name;
    EXPECT_TRUE(WriteWholeFile(path, text)) << ToUtf8(path);
    return path;
}

std::string ReadFile(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

}  // namespace

TEST(KnownHosts, Base64FollowsItsOwnRules) {
    struct Case {
        const char* name;
        std::string bytes;
        bool pad;
        std::string text;
    } encodes[] = {
        {"empty", "", true, ""},
        {"one byte padded", "f", true, "Zg=="},
        {"one byte bare", "f", false, "Zg"},
        {"two bytes padded", "fo", true, "Zm8="},
        {"three bytes", "foo", true, "Zm9v"},
        {"high bytes", std::string("\xff\xfe\x00\x80", 4), true, "//4AgA=="},
    };
    for (const Case& c : encodes) {
        EXPECT_EQ(EncodeBase64(c.bytes, c.pad), c.text) << c.name;
        EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.name;
    }
    struct Decode {
        const char* name;
        std::string text;
        std::string bytes;
    } decodes[] = {
        {"line breaks inside", "Zm9v\r\nYmFy", "foobar"},
        {"spaces and = inside", "Zm9 v==YmFy", "foobar"},
        {"padding in the middle", "Zg==Zg==", "f\x06`"},
        {"a tab spoils it", "Zm9v\tYmFy", ""},
        {"a NUL spoils it", std::string("Zm9v\0YmFy", 9), ""},
        {"a byte outside the alphabet", "Zm9v-YmFy", ""},
        {"left-over bits dropped", "Zm9vY", "foo"},
        {"a lone character", "Z", ""},
    };
    for (const Decode& c : decodes) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.name;
}

TEST(KnownHosts, FingerprintsAreWhatSshKeygenShows) {
    for (const wchar_t* name : {L"ed_a", L"ed_b", L"ec256", L"ec384", L"rsa"}) {
        PublicKey key = FixtureKey(name);
        ASSERT_FALSE(key.blob.empty()) << ToUtf8(name);
        const std::string fingerprint = Fingerprint(key.blob);
        EXPECT_EQ(fingerprint, FixtureFingerprint(name)) << ToUtf8(name);
        EXPECT_EQ(fingerprint.size(), 50u) << ToUtf8(name);
        // The blob comes back as the same text, padding included.
        EXPECT_EQ(EncodeBase64(key.blob, true), key.base64) << ToUtf8(name);
    }
}

TEST(KnownHosts, NamesAndPatterns) {
    struct NameCase {
        std::string host;
        int port;
        std::string name;
    } names[] = {
        {"Server.Example", 22, "server.example"},
        {"server.example", 2222, "[server.example]:2222"},
        {"10.0.0.1", 22, "10.0.0.1"},
        {"FE80::1", 830, "[fe80::1]:830"},
    };
    for (const NameCase& c : names) EXPECT_EQ(KnownHostName(c.host, c.port), c.name) << c.host;

    struct PatternCase {
        const char* pattern;
        const char* text;
        bool match;
    } patterns[] = {
        {"", "", true},          {"", "a", false},         {"*", "", true},
        {"*", "anything", true}, {"a*", "a", true},        {"*.example", "x.example", true},
        {"*.example", "example", false},                    {"?", "", false},
        {"?", "a", true},        {"h?st", "host", true},   {"h?st", "hoost", false},
        {"*a*b", "xaxxb", true}, {"*a*b", "xaxxbx", false}, {"a**b", "ab", true},
        {"[*]:2222", "[x.example]:2222", true},             {"[*]:2222", "[x.example]:22", false},
    };
    for (const PatternCase& c : patterns)
        EXPECT_EQ(MatchHostPattern(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;

    struct HostCase {
        std::string host;
        bool acceptable;
    } hosts[] = {
        {"server.example", true}, {"10.0.0.1", true},          {"fe80::1", true},      {std::string(255, 'a'), true},
        {"", false},              {std::string(256, 'a'), false}, {"two words", false}, {"tab\there", false},
        {"user@host", false},     {"a,b", false},             {"*.example", false},   {"h?st", false},
        {"!host", false},         {"[host]", false},          {"a#b", false},         {"a|b", false},
        {"a\\b", false},          {"h\xc3\xb6st", false},     {"del\x7f", false},
    };
    for (const HostCase& c : hosts) EXPECT_EQ(AcceptableHostName(c.host), c.acceptable) << c.host;
}

TEST(KnownHosts, LinesArePreparedForTheLookedUpName) {
    const std::optional<KnownHostsLine> none;
    auto line = [](bool revoked, std::string text) { return std::optional<KnownHostsLine>(KnownHostsLine{revoked, text}); };
    struct Case {
        const char* name;
        std::string line;
        std::string host;
        std::optional<KnownHostsLine> expected;
    } cases[] = {
        {"blanks and CR trimmed, field lower-cased", "  \tAlpha.EXAMPLE ssh-ed25519 KEY Comment \t\r", "alpha.example",
         line(false, "alpha.example ssh-ed25519 KEY Comment")},
        {"empty", "", "alpha.example", none},
        {"blanks only", " \t \r", "alpha.example", none},
        {"comment", "  # alpha.example ssh-ed25519 KEY", "alpha.example", none},
        {"revoked", "@revoked ALPHA.example ssh-ed25519 KEY", "alpha.example", line(true, "alpha.example ssh-ed25519 KEY")},
        {"revoked with a tab", "@revoked\t alpha.example ssh-ed25519 KEY", "alpha.example",
         line(true, "alpha.example ssh-ed25519 KEY")},
        {"certificate authority", "@cert-authority *.example ssh-ed25519 KEY", "alpha.example", none},
        {"marker glued to the name", "@revokedalpha.example ssh-ed25519 KEY", "alpha.example", none},
        {"hashed name unchanged", "|1|SaLt|HaSh ssh-ed25519 KEY", "alpha.example", line(false, "|1|SaLt|HaSh ssh-ed25519 KEY")},
        {"no blank at all", "Alpha.Example", "alpha.example", line(false, "Alpha.Example")},
        {"bracketed port", "[Beta.Example]:2222 ssh-ed25519 KEY", "[beta.example]:2222",
         line(false, "[beta.example]:2222 ssh-ed25519 KEY")},
        {"wildcard matching", "*.wild.example,!bad.wild.example ssh-ed25519 KEY", "x.wild.example",
         line(false, "x.wild.example ssh-ed25519 KEY")},
        {"wildcard negated", "*.wild.example,!bad.wild.example ssh-ed25519 KEY", "bad.wild.example", none},
        {"negation first", "!bad.wild.example,*.wild.example ssh-ed25519 KEY", "bad.wild.example", none},
        {"wildcard not matching", "*.wild.example ssh-ed25519 KEY", "other.example", none},
        {"negation alone never trusts", "!bad.example ssh-ed25519 KEY", "good.example", none},
        {"wildcard in brackets", "[*.example]:2222 ssh-ed25519 KEY", "[a.example]:2222",
         line(false, "[a.example]:2222 ssh-ed25519 KEY")},
        {"capital wildcard field", "*.WILD.example ssh-ed25519 KEY", "x.wild.example",
         line(false, "x.wild.example ssh-ed25519 KEY")},
        {"overlong pattern ignored", std::string(256, '*') + ",x.example ssh-ed25519 KEY", "x.example",
         line(false, "x.example ssh-ed25519 KEY")},
        {"overlong line", "alpha.example ssh-ed25519 " + std::string(kKnownHostsLineLimit, 'A'), "alpha.example", none},
    };
    for (const Case& c : cases) {
        std::optional<KnownHostsLine> got = PrepareKnownHostsLine(c.line, c.host);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->revoked, c.expected->revoked) << c.name;
        EXPECT_EQ(got->text, c.expected->text) << c.name;
    }
}

TEST(KnownHosts, LookupsWeighBothFiles) {
    const PublicKey a = FixtureKey(L"ed_a"), b = FixtureKey(L"ed_b"), ec = FixtureKey(L"ec256"), rsa = FixtureKey(L"rsa");
    const std::string fpA = FixtureFingerprint(L"ed_a");
    struct Case {
        const char* name;
        std::string userFile, ownFile;  // contents; the user's file is read first
        std::string host;
        int port;
        const PublicKey* key;
        int keyType;
        int status;
        int file;  // 0 the user's, 1 our own, -1 none
        std::string fingerprint;
    } cases[] = {
        {"unknown host", "other.example " + a.Line() + "\n", "", "alpha.example", 22, &a, 6, 1, -1, ""},
        {"plain name", "alpha.example " + a.Line() + "\n", "", "alpha.example", 22, &a, 6, 0, -1, ""},
        {"capitals on both sides", "ALPHA.Example " + a.Line() + "\n", "", "Alpha.EXAMPLE", 22, &a, 6, 0, -1, ""},
        {"bracketed port", "[alpha.example]:2222 " + a.Line() + "\n", "", "alpha.example", 2222, &a, 6, 0, -1, ""},
        {"entry for port 22 is not one for 2222", "alpha.example " + a.Line() + "\n", "", "alpha.example", 2222, &a, 6, 1,
         -1, ""},
        {"changed key, with the recorded fingerprint", "alpha.example " + a.Line() + "\n", "", "alpha.example", 22, &b, 6,
         2, 0, fpA},
        {"another type than the recorded one is changed", "alpha.example " + a.Line() + "\n", "", "alpha.example", 22, &ec,
         3, 2, 0, fpA},
        {"a match in one file beats a change in the other", "alpha.example " + b.Line() + "\n",
         "alpha.example " + a.Line() + "\n", "alpha.example", 22, &a, 6, 0, -1, ""},
        {"the first file's change is reported", "alpha.example " + a.Line() + "\n", "alpha.example " + ec.Line() + "\n",
         "alpha.example", 22, &b, 6, 2, 0, fpA},
        {"revoked in the user's file beats a match in ours", "@revoked alpha.example " + a.Line() + "\n",
         "alpha.example " + a.Line() + "\n", "alpha.example", 22, &a, 6, 3, 0, ""},
        {"revoked in our file", "alpha.example " + a.Line() + "\n", "@revoked alpha.example " + a.Line() + "\n",
         "alpha.example", 22, &a, 6, 3, 1, ""},
        {"wildcard with a negated host: covered", "*.wild.example,!bad.wild.example " + a.Line() + "\n", "",
         "x.wild.example", 22, &a, 6, 0, -1, ""},
        {"wildcard with a negated host: the negated one", "*.wild.example,!bad.wild.example " + a.Line() + "\n", "",
         "bad.wild.example", 22, &a, 6, 1, -1, ""},
        {"marker lines skipped", "@cert-authority alpha.example " + a.Line() + "\n# alpha.example " + a.Line() + "\n", "",
         "alpha.example", 22, &a, 6, 1, -1, ""},
        {"CR LF lines and no final LF", "x.example " + b.Line() + "\r\nalpha.example " + a.Line(), "", "alpha.example",
         22, &a, 6, 0, -1, ""},
        {"RSA entry", "alpha.example " + rsa.Line() + "\n", "", "alpha.example", 22, &rsa, 1, 0, -1, ""},
        {"a damaged line does not spoil the next", "alpha.example ssh-ed25519 ###\nalpha.example " + a.Line() + "\n", "",
         "alpha.example", 22, &a, 6, 0, -1, ""},
        {"missing files", "", "", "alpha.example", 22, &a, 6, 1, -1, ""},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::vector<std::wstring> files = {dir / L"missing_user_file", dir / L"missing_own_file"};
        if (!c.userFile.empty()) files[0] = WriteFile(dir, L"user_hosts", c.userFile);
        if (!c.ownFile.empty()) files[1] = WriteFile(dir, L"own_hosts", c.ownFile);
        HostKeyLookup got = LookUpHostKey(files, c.host, c.port, c.keyType, c.key->blob);
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.file, c.file < 0 ? std::wstring() : files[c.file]) << c.name;
        EXPECT_EQ(got.fingerprint, c.fingerprint) << c.name;
    }
}

TEST(KnownHosts, LookupsAgreeWithSshKeygen) {
    // Each line: NAME FILE found TYPE BASE64, or NAME FILE missing.
    const std::string lookups = testsupport::ReadBuiltFixture(L"knownhosts", L"lookups");
    const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\knownhosts\\";
    const PublicKey other = FixtureKey(L"ed_b");
    int checked = 0;
    for (const std::string& line : Split(std::string_view(lookups), '\n', true)) {
        std::istringstream in(line);
        std::string name, file, verdict, type, base64;
        in >> name >> file >> verdict >> type >> base64;
        std::string host = name;
        int port = 22;
        if (name.front() == '[') {
            size_t close = name.find("]:");
            host = name.substr(1, close - 1);
            port = std::stoi(name.substr(close + 2));
        }
        const std::vector<std::wstring> files = {folder + ToWide(file)};
        const std::string what = name + " in " + file;
        if (verdict == "found") {
            const std::string blob = DecodeBase64(base64);
            const int keyType = type == "ssh-ed25519" ? 6 : type == "ecdsa-sha2-nistp256" ? 3
                              : type == "ecdsa-sha2-nistp384" ? 4 : type == "ssh-rsa" ? 1 : 0;
            EXPECT_EQ(LookUpHostKey(files, host, port, keyType, blob).status, 0) << what;
            // The same name with a key it does not have on record is a changed key.
            if (blob != other.blob) {
                EXPECT_EQ(LookUpHostKey(files, host, port, 6, other.blob).status, 2) << what;
            }
        } else {
            EXPECT_EQ(LookUpHostKey(files, host, port, 6, other.blob).status, 1) << what;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the lookups fixture is empty";
}

TEST(KnownHosts, KnownKeyTypesInFileAndTypeOrder) {
    const PublicKey a = FixtureKey(L"ed_a"), ec256 = FixtureKey(L"ec256"), ec384 = FixtureKey(L"ec384"),
                    rsa = FixtureKey(L"rsa");
    struct Case {
        const char* name;
        std::string userFile, ownFile;
        std::vector<int> types;
    } cases[] = {
        {"nothing on record", "", "", {}},
        {"only RSA", "alpha.example " + rsa.Line() + "\n", "", {1}},
        {"the user's file first", "alpha.example " + rsa.Line() + "\n", "alpha.example " + a.Line() + "\n", {1, 6}},
        {"within a file by type order",
         "alpha.example " + rsa.Line() + "\nalpha.example " + ec256.Line() + "\nalpha.example " + a.Line() +
             "\nalpha.example " + ec384.Line() + "\n",
         "", {6, 4, 3, 1}},
        {"each type once", "alpha.example " + a.Line() + "\n", "alpha.example " + a.Line() + "\n", {6}},
        {"revoked entries do not count", "@revoked alpha.example " + a.Line() + "\n", "", {}},
        {"other hosts do not count", "beta.example " + a.Line() + "\n", "", {}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::vector<std::wstring> files = {dir / L"user_hosts", dir / L"own_hosts"};
        if (!c.userFile.empty()) WriteFile(dir, L"user_hosts", c.userFile);
        if (!c.ownFile.empty()) WriteFile(dir, L"own_hosts", c.ownFile);
        EXPECT_EQ(KnownKeyTypes(files, "alpha.example", 22), c.types) << c.name;
    }
}

TEST(KnownHosts, AppendingATrustedKey) {
    const PublicKey a = FixtureKey(L"ed_a");
    const std::string entry = "ssh-ed25519 " + a.base64 + "\n";
    struct Case {
        const char* name;
        std::optional<std::string> before;  // no value: no file (nor folder)
        std::string host;
        int port;
        bool written;
        std::string after;
    } cases[] = {
        {"new file in a new folder", std::nullopt, "Alpha.Example", 22, true, "alpha.example " + entry},
        {"empty file gets no LF first", std::string(), "alpha.example", 2222, true, "[alpha.example]:2222 " + entry},
        {"a last line without LF gets one", std::string("x.example ssh-ed25519 KEY"), "alpha.example", 22, true,
         "x.example ssh-ed25519 KEY\nalpha.example " + entry},
        {"a last line with LF", std::string("x.example ssh-ed25519 KEY\n"), "alpha.example", 22, true,
         "x.example ssh-ed25519 KEY\nalpha.example " + entry},
        {"a comma is never appended", std::string("x\n"), "alpha.example,beta.example", 22, false, "x\n"},
        {"a wildcard is never appended", std::string("x\n"), "*.example", 22, false, "x\n"},
        {"a blank is never appended", std::string("x\n"), "alpha example", 22, false, "x\n"},
        {"an empty host is never appended", std::string("x\n"), "", 22, false, "x\n"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::wstring file = dir / L"folder\\known_hosts";
        if (c.before) {
            CreateDirectoryW((dir / L"folder").c_str(), nullptr);
            WriteWholeFile(file, *c.before);
        }
        EXPECT_EQ(AppendKnownHost(file, c.host, c.port, "ssh-ed25519", a.blob), c.written) << c.name;
        if (c.before || c.written) EXPECT_EQ(ReadFile(file), c.after) << c.name;
        else EXPECT_FALSE(FileExists(file)) << c.name;
    }
}
