// The plug-in state of section "Plugins" and what installed plug-ins contribute: the name lists, updates
// from the last catalogue, the Lua plug-ins and the contributed folders, and the texts that describe them.
#include "plugins/Plugins.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "plugins/Catalogue.h"
#include "support/TestSupport.h"

namespace {

// Puts a plug-in into a folder named after its id, with "N " and the id as its name. The extra
// text goes into the JSON unchanged right after the last value, so it has to begin with a comma,
// as in ,"orvaneMax":"1.0".
void WritePlugin(const std::wstring& root, const std::string& id, const std::string& extra = "",
                 const std::string& version = "1.0") {
    const std::wstring folder = JoinPath(root, ToWide(id));
    EnsureFolder(folder);
    WriteWholeFile(JoinPath(folder, L"plugin.json"),
                   R"({"id":")" + id + R"(","name":"N )" + id + R"(","version":")" + version + R"(","orvane":"1.0")" +
                       extra + "}");
}

// A catalogue entry with just an id, a version and the oldest program version it runs on. The
// oldest version must be one that ParseVersion can read, because the result is dereferenced
// without a check.
plugins::Entry EntryOf(const std::string& id, plugins::VersionNumbers version, const std::string& oldest = "1.0") {
    plugins::Entry entry;
    entry.manifest.id = id;
    entry.manifest.version = std::move(version);
    entry.manifest.oldest = *update::ParseVersion(oldest);
    return entry;
}

// Each test that changes the plug-in state holds one of these. Settings, switch and folder are
// shared by the process, and the destructor puts them back even when an ASSERT ends the test
// early.
struct PluginsSection {
    PluginsSection() { SettingsFile.RemoveSection(L"Plugins"); }
    ~PluginsSection() {
        SettingsFile.RemoveSection(L"Plugins");
        plugins::PluginsDisabled = false;
        plugins::SetPluginsFolder(L"");
    }
};

}  // namespace

// ReadList gives the names trimmed and in lower case, without empty ones, but keeps their order
// and repeats. SetInList writes them sorted and once each: adding foo to "foo;foo;bar" leaves
// "bar;foo". When no name is left, the key itself goes.
TEST(PluginState, NameListsReadAndWrite) {
    PluginsSection section;
    struct Case {
        const wchar_t* stored;  // null: no key
        const char* id;
        bool add;
        std::vector<std::string> before;
        const wchar_t* after;  // null: the key removed
    } cases[] = {
        {L" Foo; ;bar ;", "baz", false, {"foo", "bar"}, L"bar;foo"},
        {L"beta;alpha", "zeta", true, {"beta", "alpha"}, L"alpha;beta;zeta"},
        {L"zeta", "zeta", false, {"zeta"}, nullptr},
        {L"foo;foo;bar", "foo", true, {"foo", "foo", "bar"}, L"bar;foo"},
        {L"foo;foo", "foo", false, {"foo", "foo"}, nullptr},
        {L"\tÄrger ; x", "x", false, {"\xC3\xA4rger"}, L"ärger"},
        {nullptr, "alpha", true, {}, L"alpha"},
        {L"", "alpha", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? ToUtf8(c.stored) : "(none)");
        // Clears what the row before has stored; a row with null needs the key to be missing, not
        // empty.
        SettingsFile.RemoveSection(L"Plugins");
        if (c.stored) SettingsFile.SetString(L"Plugins", L"Off", c.stored);
        std::vector<std::string> before = plugins::ReadList(L"Off");
        if (std::string(c.id) == "x") before.pop_back();  // the case of "x" only checks the lower-casing
        EXPECT_EQ(before, c.before);
        plugins::SetInList(L"Off", c.id, c.add);
        // The fallback "(none)" tells a removed key from one that is there with an empty value.
        if (c.after)
            EXPECT_EQ(SettingsFile.GetString(L"Plugins", L"Off", L"(none)"), c.after);
        else
            EXPECT_EQ(SettingsFile.GetString(L"Plugins", L"Off", L"(none)"), L"(none)");
        // Off lists what is turned off, so a name that was added is not on, and a name that was
        // removed or never listed is.
        EXPECT_EQ(plugins::IsOn(c.id), !c.add);
    }

    SettingsFile.SetString(L"Plugins", L"Catalogue", L"Alpha");
    EXPECT_TRUE(plugins::FromCatalogue("alpha"));
    // What came from the catalogue is kept in a list of its own, apart from Off.
    EXPECT_FALSE(plugins::FromCatalogue("beta"));

    // The address: the setting unchanged, else the built-in one.
    EXPECT_EQ(plugins::CatalogueUrl(), L"https://orvane.org/orvane/plugins.json");
    // The blank in front must come back as well: unlike the names in the lists, the address isn't
    // trimmed.
    SettingsFile.SetString(L"Plugins", L"Url", L" http://127.0.0.1:8/x.json");
    EXPECT_EQ(plugins::CatalogueUrl(), L" http://127.0.0.1:8/x.json");
}

// An update needs several things at once: the plug-in is in the Catalogue list, its installed copy
// has no error, and the catalogue's entry is newer and fits this program.
TEST(PluginState, UpdateForOffersNewerFittingCatalogueEntries) {
    PluginsSection section;
    plugins::Installed installed;
    installed.manifest.id = "wc";
    installed.manifest.version = {1, 2};

    // No catalogue fetched yet.
    SettingsFile.SetString(L"Plugins", L"Catalogue", L"wc");
    // This has to stay ahead of the loop, whose KeepCatalogue calls fill what LastCatalogue
    // returns.
    EXPECT_FALSE(plugins::LastCatalogue());
    EXPECT_FALSE(plugins::UpdateFor(installed));

    // Most refused rows offer 1.3 against the installed 1.2, so only the named reason can hold the
    // update back. 1.2.0 equals 1.2, as a missing number counts as 0. With 1.3 and 2.0 under one
    // id, the first entry decides, not the highest.
    struct Case {
        const char* what;
        std::vector<plugins::Entry> catalogue;
        bool fromCatalogue;
        std::wstring error;
        std::optional<plugins::VersionNumbers> offered;
    } cases[] = {
        {"equal", {EntryOf("wc", {1, 2, 0})}, true, L"", std::nullopt},
        {"older", {EntryOf("wc", {1, 1})}, true, L"", std::nullopt},
        {"newer", {EntryOf("wc", {1, 3})}, true, L"", plugins::VersionNumbers{1, 3}},
        {"first of the id", {EntryOf("wc", {1, 3}), EntryOf("wc", {2, 0})}, true, L"", plugins::VersionNumbers{1, 3}},
        {"newer needing a newer program", {EntryOf("wc", {1, 3}, "99.0")}, true, L"", std::nullopt},
        {"not from the catalogue", {EntryOf("wc", {1, 3})}, false, L"", std::nullopt},
        {"broken installed copy", {EntryOf("wc", {1, 3})}, true, L"unreadable", std::nullopt},
        {"not listed", {EntryOf("other", {9, 0})}, true, L"", std::nullopt},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugins::KeepCatalogue(c.catalogue);
        ASSERT_TRUE(plugins::LastCatalogue());
        // Adds wc to the list or takes it out, so no row depends on the one before.
        plugins::SetInList(L"Catalogue", "wc", c.fromCatalogue);
        installed.error = c.error;
        const std::optional<plugins::Entry> update = plugins::UpdateFor(installed);
        // An ASSERT, because the next line reads both values and may only do so when both are
        // there.
        ASSERT_EQ(update.has_value(), c.offered.has_value());
        if (update) { EXPECT_EQ(update->manifest.version, *c.offered); }
    }
}

TEST(PluginState, LuaPluginsAndFoldersOfUsableTurnedOnPlugins) {
    PluginsSection section;
    testsupport::TempDir root;
    plugins::SetPluginsFolder(root.Path());
    // Written out of order, so that the sorted results below don't come from the order of writing.
    WritePlugin(root.Path(), "zeta");
    WritePlugin(root.Path(), "beta", "", "2.1.0");
    WritePlugin(root.Path(), "alpha");
    WritePlugin(root.Path(), "themes-only");
    WritePlugin(root.Path(), "future", R"(,"orvaneMax":"1.0")");  // does not fit 1.4.2
    EnsureFolder(root / L"loose");                                   // no description
    EnsureFolder(root / L".alpha.new");                              // a working folder
    EnsureFolder(root / L"Mismatch");
    // The id inside differs from the folder's name, which makes the plug-in unusable.
    WriteWholeFile(root / L"Mismatch\\plugin.json", R"({"id":"other","name":"x","version":"1.0","orvane":"1.0"})");
    // The unusable folders get main.lua and themes too, so a missing file can't be why they are
    // left out. themes-only isn't in this list and has no Lua code.
    for (const wchar_t* id : {L"zeta", L"beta", L"alpha", L"future", L"loose", L".alpha.new", L"mismatch"}) {
        WriteWholeFile(JoinPath(root / id, L"main.lua"), "x = 1");
        EnsureFolder(JoinPath(root / id, L"themes"));
    }
    EnsureFolder(root / L"themes-only\\themes");
    EnsureFolder(root / L"alpha\\clips");

    // Asks again at each call, so a change of the settings in between has to show at once.
    auto ids = [] {
        std::vector<std::string> out;
        for (const plugins::LuaPlugin& p : plugins::LuaPlugins()) out.push_back(p.id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"alpha", "beta", "zeta"}));
    const std::vector<plugins::LuaPlugin> lua = plugins::LuaPlugins();
    EXPECT_EQ(lua[1].name, L"N beta");
    EXPECT_EQ(lua[1].version, L"2.1.0");
    EXPECT_EQ(lua[1].folder, root / L"beta");
    // themes-only counts here although it isn't a Lua plug-in: a folder needs only a usable
    // plug-in that is turned on.
    EXPECT_EQ(plugins::PluginFolders(L"themes"),
              (std::vector<std::wstring>{root / L"alpha\\themes", root / L"beta\\themes", root / L"themes-only\\themes",
                                         root / L"zeta\\themes"}));
    // The other plug-ins have no clips folder, and no path is given for a folder that doesn't
    // exist.
    EXPECT_EQ(plugins::PluginFolders(L"clips"), (std::vector<std::wstring>{root / L"alpha\\clips"}));

    // Turned off.
    SettingsFile.SetString(L"Plugins", L"Off", L" ZETA ;; themes-only;");
    // The stored list has blanks, capitals and an empty name, and zeta is still recognised as
    // turned off.
    EXPECT_EQ(ids(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(plugins::PluginFolders(L"themes"),
              (std::vector<std::wstring>{root / L"alpha\\themes", root / L"beta\\themes"}));

    // "-noplugins": nothing, and the stored state stays.
    SettingsFile.RemoveSection(L"Plugins");
    // The Off list was emptied just before, so the empty results can come only from this switch.
    plugins::PluginsDisabled = true;
    EXPECT_TRUE(plugins::LuaPlugins().empty());
    EXPECT_TRUE(plugins::PluginFolders(L"themes").empty());
    EXPECT_EQ(SettingsFile.GetString(L"Plugins", L"Off", L"(none)"), L"(none)");
}

// The switch may stand anywhere, in any case, after one dash or a slash. It has to be the whole
// argument: -noplugins2 and a path ending in -noplugins don't count.
TEST(PluginState, NoPluginsSwitchIsReadFromTheArguments) {
    struct Case {
        std::vector<std::wstring> args;
        bool off;
    } cases[] = {
        {{}, false},
        {{L"a.txt"}, false},
        {{L"a.txt", L"-NoPlugins"}, true},
        {{L"/noplugins", L"-multi"}, true},
        {{L"--noplugins"}, false},
        {{L"-noplugins2"}, false},
        {{L"C:\\-noplugins"}, false},
    };
    // The last argument labels a failure; the empty row has none, and back() must not be called on
    // it.
    for (const Case& c : cases)
        EXPECT_EQ(plugins::NoPluginsSwitch(c.args), c.off) << (c.args.empty() ? "" : ToUtf8(c.args.back()));
}

TEST(PluginState, NamesAndContentsDescribed) {
    plugins::Manifest manifest;
    manifest.name = L"Word Count";
    manifest.versionText = L"1.2";
    EXPECT_EQ(plugins::DisplayName(manifest), L"Word Count 1.2");
    // Without a version text, the name must not end in a blank.
    manifest.versionText.clear();
    EXPECT_EQ(plugins::DisplayName(manifest), L"Word Count");

    // Kinds with a count of 0 are left out, and the others keep one order: Lua code, themes,
    // clips, templates. {true, 2, 0, 0} gives "Lua code, themes (2)".
    struct Case {
        plugins::Contents contents;
        const wchar_t* text;
    } cases[] = {
        {{true, 2, 0, 0}, L"It has Lua code, themes (2)."},
        {{false, 0, 0, 0}, L"Nothing Orvane uses."},
        {{false, 0, 3, 0}, L"It has clip libraries (3)."},
        {{true, 1, 2, 200}, L"It has Lua code, themes (1), clip libraries (2), templates (200)."},
    };
    for (const Case& c : cases) EXPECT_EQ(plugins::DescribeContents(c.contents), c.text);
    // The fitting cases above rest on this number: 1.4.2 is above an orvaneMax of 1.0 and below an
    // oldest version of 99.0. It has to be changed here when the program's version changes.
    EXPECT_EQ(plugins::ProgramVersion(), (plugins::VersionNumbers{1, 4, 2}));
}
