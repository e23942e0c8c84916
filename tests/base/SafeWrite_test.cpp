// Temporary files written beside a target: made new (never over an entry that is already there), and
// nothing left when one cannot be made. A target that is a link is written through: the file it leads
// to gets the bytes and the link stays a link; a link that leads nowhere is left alone.
#include "base/SafeWrite.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/FileIdentity.h"
#include "base/IniFile.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

TEST(SafeWrite, TemporaryBesideIsMadeNew) {
    testsupport::TempDir folder;
    const std::wstring target = JoinPath(folder.Path(), L"image-1.png");

    std::wstring first, second;
    DWORD error = 0;
    ASSERT_TRUE(WriteTemporaryBeside(target, "first", first, error));
    EXPECT_EQ(ParentFolder(first), folder.Path());
    EXPECT_EQ(first, target + L".orvane-tmp");
    // The first name is taken: the next temporary gets another name and the first keeps its bytes.
    ASSERT_TRUE(WriteTemporaryBeside(target, "second", second, error));
    EXPECT_NE(second, first);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(first, bytes));
    EXPECT_EQ(bytes, "first");
    ASSERT_TRUE(ReadWholeFile(second, bytes));
    EXPECT_EQ(bytes, "second");
    EXPECT_FALSE(FileExists(target));

    // In a folder that does not exist: an error and no file.
    std::wstring none;
    error = 0;
    EXPECT_FALSE(WriteTemporaryBeside(JoinPath(folder.Path(), L"missing\\image-1.png"), "x", none, error));
    EXPECT_NE(error, 0u);
    EXPECT_FALSE(FileExists(none));
}

std::string Bytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Every writer that replaces a file through a temporary one.
struct Writer {
    const char* name;
    std::function<bool(const std::wstring& target, const std::string& bytes)> write;
};
const Writer kWriters[] = {
    {"ReplaceThroughTemporary",
     [](const std::wstring& target, const std::string& bytes) {
         const SafeWriteResult result = ReplaceThroughTemporary(
             target, [&](HANDLE file, DWORD& error) { return WriteAllBytes(file, bytes, error); });
         if (result.outcome == SafeWriteResult::ReplaceFailed) DeleteFileW(result.temporary.c_str());
         return result.outcome == SafeWriteResult::Replaced;
     }},
    {"WriteWholeFileSafely",
     [](const std::wstring& target, const std::string& bytes) { return WriteWholeFileSafely(target, bytes); }},
    {"IniFile::Save",
     [](const std::wstring& target, const std::string& bytes) {
         IniFile ini;
         ini.SetString(L"S", L"k", ToWide(bytes));
         return ini.Save(target);
     }},
};

TEST(SafeWrite, ALinkIsWrittenThroughAndStaysALink) {
    const std::wstring root = testsupport::LinkFolder(L"SafeWriteThroughLink");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
        ASSERT_TRUE(w.write(link, w.name));
        EXPECT_NE(Bytes(target).find(w.name), std::string::npos) << "the link's target holds the new text";
        EXPECT_TRUE(EqualsNoCase(FinalPath(link), target)) << "the link is still a link to it";
        ASSERT_TRUE(WriteWholeFile(target, "changed beside\n"));
        EXPECT_EQ(Bytes(link), "changed beside\n");
        for (const wchar_t* left : {L"\\proj\\flink.txt.orvane-tmp", L"\\outside\\flink.txt.orvane-tmp",
                                    L"\\proj\\flink.txt.tmp", L"\\outside\\flink.txt.tmp"})
            EXPECT_FALSE(FileExists(root + left)) << ToUtf8(left);
    }
}

TEST(SafeWrite, ALinkThatLeadsNowhereIsLeftAlone) {
    const std::wstring root = testsupport::LinkFolder(L"SafeWriteNowhere");
    const std::wstring link = root + L"\\proj\\gone.txt";
    std::wstring resolved;
    DWORD error = 0;
    EXPECT_FALSE(ResolveWriteTarget(link, resolved, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.write(link, "text"));
        EXPECT_TRUE(UnresolvableEntry(link)) << "still the link it was";
        EXPECT_FALSE(FileExists(root + L"\\nothing-here.txt"));
        EXPECT_FALSE(FileExists(link + L".orvane-tmp"));
    }
    const SafeWriteResult result =
        ReplaceThroughTemporary(link, [](HANDLE, DWORD&) { return true; });
    EXPECT_EQ(result.outcome, SafeWriteResult::Unresolved);
    EXPECT_TRUE(result.temporary.empty());
}

}  // namespace
