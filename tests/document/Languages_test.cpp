#include "document/Languages.h"

#include <gtest/gtest.h>

TEST(Languages, LoadsTheFixedEntriesAndTheTable) {
    Languages::Load();
    ASSERT_EQ(Languages::all.size(), 163u);
    EXPECT_EQ(Languages::all[0]->id, "text");
    EXPECT_EQ(Languages::Find("CPP")->displayName, L"C++");
}
