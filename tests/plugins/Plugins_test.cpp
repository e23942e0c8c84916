#include "plugins/Plugins.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "support/TestSupport.h"

TEST(PluginFolders, TurnedOnPluginsInOrderOfTheirIds) {
    testsupport::TempDir root;
    plugins::SetPluginsFolder(root.Path());
    auto plugin = [&](const wchar_t* name, bool description, bool themes) {
        EnsureFolder(root / name);
        if (description) WriteWholeFile(JoinPath(root / name, L"plugin.json"), "{}");
        if (themes) EnsureFolder(JoinPath(root / name, L"themes"));
    };
    plugin(L"zeta", true, true);
    plugin(L"Beta", true, true);
    plugin(L"alpha", true, true);
    plugin(L"gamma", true, false);         // no themes folder
    plugin(L"loose", false, true);         // no description: not a plug-in
    plugin(L".alpha.new", true, true);     // a working folder
    WriteWholeFile(root / L"file.txt", "x");

    SettingsFile.RemoveSection(L"Plugins");
    EXPECT_EQ(plugins::PluginFolders(L"themes"),
              (std::vector<std::wstring>{root / L"alpha\\themes", root / L"Beta\\themes", root / L"zeta\\themes"}));

    // Turned off: the ids of "Off", in any case and with blanks around them.
    SettingsFile.SetString(L"Plugins", L"Off", L" ZETA ;; beta;");
    EXPECT_EQ(plugins::PluginFolders(L"themes"), (std::vector<std::wstring>{root / L"alpha\\themes"}));

    plugins::Disabled = true;
    EXPECT_TRUE(plugins::PluginFolders(L"themes").empty());
    plugins::Disabled = false;
    SettingsFile.RemoveSection(L"Plugins");
    plugins::SetPluginsFolder(L"");
}
