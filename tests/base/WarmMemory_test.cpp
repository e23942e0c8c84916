#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/WarmMemory.h"

namespace {

// A block made ready goes only to an allocation of its very size, once; what nobody took is dropped.
TEST(WarmMemory, ABlockGoesOnlyToAnAllocationOfItsSizeOnce) {
    constexpr size_t kSize = warm::kWarmFrom + 12345;
    warm::DropWarmBlocks();
    ASSERT_TRUE(warm::WarmBlocks(kSize, 2));
    EXPECT_EQ(warm::TakeWarmBlock(kSize + 1), nullptr);
    EXPECT_EQ(warm::TakeWarmBlock(kSize - 1), nullptr);
    void* first = warm::TakeWarmBlock(kSize);
    void* second = warm::TakeWarmBlock(kSize);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(warm::TakeWarmBlock(kSize), nullptr);
    std::memset(first, 1, kSize);  // the whole size is there
    std::free(first);              // an ordinary heap block
    std::free(second);
    ASSERT_TRUE(warm::WarmBlocks(kSize, 1));
    warm::DropWarmBlocks();
    EXPECT_EQ(warm::TakeWarmBlock(kSize), nullptr);
}

// Pages given back are only the whole ones inside the span: the bytes around them, on the pages it only
// partly covers, stay as they were.
TEST(WarmMemory, OnlyWholePagesInsideTheSpanAreLetGo) {
    constexpr size_t kPage = 4096;
    auto* block = static_cast<char*>(VirtualAlloc(nullptr, 8 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    struct Case {
        size_t from, length;
    } cases[] = {{100, 3 * kPage}, {kPage, 2 * kPage}, {10, kPage}, {kPage + 1, kPage - 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::memset(block, 'x', 8 * kPage);
        warm::LetGoOfPages(block + c.from, c.length);
        const size_t first = (c.from + kPage - 1) / kPage * kPage;
        const size_t last = (c.from + c.length) / kPage * kPage;
        for (size_t i = 0; i < 8 * kPage; ++i) {
            if (i >= first && i < last) continue;  // let go: read as anything
            ASSERT_EQ(block[i], 'x') << i;
        }
        block[first] = 'y';  // still there to be written
        EXPECT_EQ(block[first], 'y');
    }
    VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
