// Recognising private-key files before they are offered to libssh2: keys made by ssh-keygen and
// openssl (tests/remote/make_keyfile_fixtures.sh) and the broken OpenSSH containers they never write.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>

#include "base/Text.h"
#include "remote/KnownHosts.h"
#include "remote/SshSession.h"
#include "support/TestSupport.h"

using namespace sftp;

namespace {

std::string OpenSshText(const std::string& data) {
    return "-----BEGIN OPENSSH PRIVATE KEY-----\n" + EncodeBase64(data, true) + "\n-----END OPENSSH PRIVATE KEY-----\n";
}

std::string Container(const std::string& cipher, uint32_t length) {
    std::string data("openssh-key-v1\0", 15);
    for (int shift : {24, 16, 8, 0}) data += static_cast<char>((length >> shift) & 0xFF);
    return data + cipher + std::string(32, 'x');
}

}  // namespace

TEST(KeyFileKind, KeysMadeByRealToolsAndBrokenContainers) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\keyfile\\";
    std::string expected;
    ASSERT_TRUE(ReadWholeFile(folder + L"expected", expected)) << "run make_keyfile_fixtures.sh (the build does)";
    std::istringstream lines(expected);
    std::string name;
    int kind = 0, count = 0;
    while (lines >> name >> kind) {
        std::string text;
        ASSERT_TRUE(ReadWholeFile(folder + ToWide(name), text)) << name;
        EXPECT_EQ(KeyFileKind(text), kind) << name;
        ++count;
    }
    EXPECT_GT(count, 10);

    struct Case {
        const char* name;
        std::string text;
        int kind;
    } cases[] = {
        {"cipher none", OpenSshText(Container("none", 4)), 0},
        {"another cipher", OpenSshText(Container("aes256-ctr", 10)), 1},
        {"no end marker", "-----BEGIN OPENSSH PRIVATE KEY-----\n" + EncodeBase64(Container("none", 4), true), 2},
        {"too short", OpenSshText(std::string("openssh-key-v1\0\0\0", 18)), 2},
        {"wrong magic", OpenSshText("openssh-key-v2" + std::string(1, '\0') + std::string("\0\0\0\4none", 8)), 2},
        {"cipher longer than the data", OpenSshText(Container("none", 100000)), 2},
        {"marker after other text", "comment line\n" + OpenSshText(Container("none", 4)), 0},
        {"PEM RSA with the encryption header",
         "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\nAAAA\n", 1},
        {"the marker cut short", "-----BEGIN RSA PRIVATE KEY", 2},
        {"empty", "", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyFileKind(c.text), c.kind) << c.name;
}
