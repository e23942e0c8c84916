#include "plugins/Update.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"

namespace {
// 32 bytes 0x00, 0x01, ... 0x1F in Base64.
constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
}  // namespace

TEST(UpdateKeys, DecodeKeyTakesExactly32Bytes) {
    auto key = update::DecodeKey(kKey);
    ASSERT_TRUE(key);
    for (int i = 0; i < 32; ++i) EXPECT_EQ((*key)[i], i);

    const char* bad[] = {
        "",
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",     // no padding
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8==",   // too long
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=",    // padding bits not zero
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdH*8=",    // not Base64
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",    // 31 bytes
    };
    for (const char* text : bad) EXPECT_FALSE(update::DecodeKey(text)) << text;
}

TEST(UpdateKeys, TestKeyOnlyForPlainLocalAddresses) {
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
        {L"https://localhost/x", false},
        {L"http://localhost.example.com/x", false},
        {L"http://127.0.0.10/x", false},
        {L"http://localhost", false},
        {L"http://127.0.0.1@example.com/x", false},
        {L"http://localhost:1@example.com/x", false},
        {L"https://example.com/update.json", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::TrustedKeys(c.address).size(), c.trusted ? 1u : 0u) << ToUtf8(c.address);

    TheSettings.TestKey = L"not a key";
    EXPECT_TRUE(update::TrustedKeys(L"http://localhost/x").empty());
    ResetSettings();
}

TEST(UpdateSettings, DailyCheckFollowsTheSettingAndTheInstallation) {
    ResetSettings();
    ASSERT_FALSE(IsPortable());
    EXPECT_EQ(update::InstallKind(), 2);
    EXPECT_FALSE(update::DailyCheck());  // not chosen, and not installed by the setup
    TheSettings.Automatic = 1;
    EXPECT_TRUE(update::DailyCheck());
    TheSettings.Automatic = 0;
    EXPECT_FALSE(update::DailyCheck());
    ResetSettings();
}
