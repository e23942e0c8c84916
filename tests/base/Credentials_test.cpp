#include "base/Credentials.h"

#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include "ProcessHelpers.h"
#include "base/Settings.h"
#include "base/Text.h"

using namespace proctest;

namespace {

// A key of this test run only, so that parallel test programs never meet in the store.
std::wstring TestKey(const wchar_t* name) {
    return Sprintf(L"test-%lu-%s", GetCurrentProcessId(), name);
}

// Removes the key's credential at the end of the scope.
struct KeyCleanup {
    std::wstring key;
    ~KeyCleanup() { DeleteCredential(key); }
};

}  // namespace

TEST(Credentials, TargetNames) {
    // An installed copy: the plain name.
    EXPECT_EQ(CredentialTargetFor(L"claude-api-key", L"C:\\Users\\me\\AppData\\Roaming\\Orvane", false),
              L"Orvane/claude-api-key");
    // A copy with a folder of its own: FNV-1a of the folder's UTF-16 units, ASCII upper-cased.
    EXPECT_EQ(CredentialTargetFor(L"claude-api-key", L"C:\\Users\\me\\AppData\\Roaming\\Orvane", true),
              L"Orvane/claude-api-key/76b2999f7f5a9e7f");
    EXPECT_EQ(CredentialTargetFor(L"sftp/me@host:22", L"D:\\Portable\\Orvane", true),
              L"Orvane/sftp/me@host:22/0a510cc32d50bc3f");
    EXPECT_EQ(DataFolderFingerprint(L""), 0xcbf29ce484222325ull);
    // Letter case of ASCII letters does not matter; other letters keep their case.
    EXPECT_EQ(DataFolderFingerprint(L"d:\\portable\\orvane"), DataFolderFingerprint(L"D:\\PORTABLE\\Orvane"));
    EXPECT_EQ(DataFolderFingerprint(L"D:\\\u00e4"), 0x89c4be743dbe80e3ull);
    EXPECT_EQ(DataFolderFingerprint(L"D:\\\u00c4"), 0x89c4de743dbeb743ull);
    // A moved copy gets another name.
    EXPECT_NE(CredentialTargetFor(L"k", L"D:\\Orvane", true), CredentialTargetFor(L"k", L"E:\\Orvane", true));

    // This program decides by its own data folder.
    EXPECT_EQ(CredentialTarget(L"claude-api-key"),
              CredentialTargetFor(L"claude-api-key", DataFolder(), IsPortable() || !PackageFamilyName().empty()));
}

TEST(Credentials, RoundTripReplaceAndDelete) {
    KeyCleanup cleanup{TestKey(L"roundtrip")};
    const std::wstring& key = cleanup.key;
    EXPECT_FALSE(HasCredential(key));
    EXPECT_FALSE(LoadCredential(key).has_value());
    EXPECT_TRUE(DeleteCredential(key));  // nothing to delete counts as deleted

    // Any bytes, NULs included, come back unchanged.
    std::string secret("p\0ss\xffw\xc3\xb6rd", 10);
    ASSERT_TRUE(SaveCredential(key, secret));
    EXPECT_TRUE(HasCredential(key));
    std::optional<std::string> loaded = LoadCredential(key);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, secret);
    WipeSecret(*loaded);

    // The credential as the store holds it.
    PCREDENTIALW raw = nullptr;
    ASSERT_TRUE(CredReadW(CredentialTarget(key).c_str(), CRED_TYPE_GENERIC, 0, &raw));
    EXPECT_EQ(raw->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_STREQ(raw->UserName, L"Orvane");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->CredentialBlob), raw->CredentialBlobSize), secret);
    CredFree(raw);

    // Saving again replaces it.
    ASSERT_TRUE(SaveCredential(key, "second"));
    EXPECT_EQ(LoadCredential(key), std::optional<std::string>("second"));

    EXPECT_TRUE(DeleteCredential(key));
    EXPECT_FALSE(HasCredential(key));
    EXPECT_FALSE(LoadCredential(key).has_value());
    EXPECT_TRUE(DeleteCredential(key));
}

TEST(Credentials, EmptySecretIsFoundAndEmpty) {
    KeyCleanup cleanup{TestKey(L"empty")};
    ASSERT_TRUE(SaveCredential(cleanup.key, ""));
    EXPECT_TRUE(HasCredential(cleanup.key));
    std::optional<std::string> loaded = LoadCredential(cleanup.key);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, "");
}

TEST(Credentials, SizeLimit) {
    KeyCleanup cleanup{TestKey(L"size")};
    std::string largest(kMaxCredentialBytes, 'a');
    ASSERT_TRUE(SaveCredential(cleanup.key, largest));
    EXPECT_EQ(LoadCredential(cleanup.key), largest);
    // One byte more is refused before the store is touched: the old secret stays.
    SetLastError(0);
    EXPECT_FALSE(SaveCredential(cleanup.key, std::string(kMaxCredentialBytes + 1, 'b')));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(LoadCredential(cleanup.key), largest);
}

TEST(Credentials, PortableCopiesKeepSeparateSecrets) {
    // Two copies of a small program in folders of their own, each marked portable, store a
    // secret under the same key: each finds its own, and neither writes a file of its own.
    testsupport::TempDir first, second;
    const std::wstring key = TestKey(L"portable");
    for (const testsupport::TempDir* dir : {&first, &second}) {
        ASSERT_TRUE(CopyFileW(Helper(L"credtool").c_str(), (*dir / L"credtool.exe").c_str(), FALSE));
        ASSERT_TRUE(WriteWholeFile(*dir / L"portable", ""));
    }
    auto run = [&](const testsupport::TempDir& dir, std::initializer_list<std::wstring> args) {
        proc::Spec spec;
        spec.commandLine = proc::QuoteArg(dir / L"credtool.exe");
        for (const std::wstring& a : args) spec.commandLine += L" " + proc::QuoteArg(a);
        return proc::Run(spec, {}, 0, nullptr);
    };

    proc::Result target = run(first, {L"target", key});
    EXPECT_EQ(ToWide(target.output), CredentialTargetFor(key, first.Path(), true));
    EXPECT_EQ(run(first, {L"save", key, L"first secret"}).exitCode, 0u);
    EXPECT_EQ(run(second, {L"load", key}).exitCode, 1u);  // not there for the other copy
    EXPECT_EQ(run(second, {L"save", key, L"second secret"}).exitCode, 0u);
    EXPECT_EQ(run(first, {L"load", key}).output, "first secret");
    EXPECT_EQ(run(second, {L"load", key}).output, "second secret");
    // This program, in neither folder, sees neither.
    EXPECT_FALSE(HasCredential(key));

    for (const testsupport::TempDir* dir : {&first, &second}) {
        EXPECT_EQ(run(*dir, {L"delete", key}).exitCode, 0u);
        EXPECT_EQ(run(*dir, {L"load", key}).exitCode, 1u);
        std::vector<std::wstring> files;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((*dir / L"*").c_str(), &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        do {
            if (fd.cFileName[0] != L'.') files.push_back(fd.cFileName);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::wstring>{L"credtool.exe", L"portable"}));
    }
}

TEST(Credentials, WipeSecretZeroesTheCharacters) {
    std::string secret(100, 'x');
    const char* bytes = secret.data();
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(std::string(bytes, 100), std::string(100, '\0'));
    std::wstring wide(50, L'y');
    const wchar_t* units = wide.data();
    WipeSecret(wide);
    EXPECT_EQ(std::wstring(units, 50), std::wstring(50, L'\0'));
}
