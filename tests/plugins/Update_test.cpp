#include "plugins/Update.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"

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
