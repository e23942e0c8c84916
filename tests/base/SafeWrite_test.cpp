// Temporary files written beside a target: made new (never over an entry that is already there), and
// nothing left when one cannot be made.
#include "base/SafeWrite.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
