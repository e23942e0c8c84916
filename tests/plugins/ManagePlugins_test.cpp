// The Manage Plugins dialog's decisions without a window: the rows and their four cells for installed and
// catalogue plug-ins, the about text and the buttons, the install question and when a download asks, and
// the layout at two DPIs.
#include "plugins/ManagePlugins.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "plugins/Catalogue.h"
#include "plugins/Plugins.h"
#include "support/TestSupport.h"

namespace {

using plugins::PluginsDialog;

// Builds one plug-in folder the way a user would have it on disk: root\id\plugin.json plus the
// given files. The JSON is written as it is, so a test can pass "{" to get a plug-in whose
// description can't be read.
void WritePlugin(const std::wstring& root, const std::string& id, const std::string& json,
                 const std::vector<std::pair<std::wstring, std::string>>& files = {}) {
    const std::wstring folder = JoinPath(root, ToWide(id));
    EnsureFolder(folder);
    WriteWholeFile(JoinPath(folder, L"plugin.json"), json);
    for (const auto& [name, text] : files) {
        // A name may hold a subfolder, as "themes/a.ini" does, and that folder has to exist before
        // the file is written. For "main.lua" the parent is the plug-in's own folder, which is
        // already there.
        EnsureFolder(ParentFolder(JoinPath(folder, name)));
        WriteWholeFile(JoinPath(folder, name), text);
    }
}

// Joins the values into JSON without escaping them, so they must not hold quotes or backslashes.
// The extra text goes in just before the closing brace and has to bring its own leading comma, as
// the "alpha" plug-in's author and description do.
std::string Json(const std::string& id, const std::string& name, const std::string& version,
                 const std::string& oldest = "1.0", const std::string& extra = "") {
    // The raw string ends inside the "orvane" value; the quote that closes it is added after the
    // version.
    return R"({"id":")" + id + R"(","name":")" + name + R"(","version":")" + version + R"(","orvane":")" + oldest +
           "\"" + extra + "}";
}

// Makes a catalogue entry in memory, the counterpart of a folder written by WritePlugin. An entry
// and a folder with the same id end up in one row. Both versions must be ones ParseVersion
// accepts, because its results are dereferenced at once.
plugins::Entry EntryOf(const std::string& id, const std::wstring& name, const std::string& version,
                       const std::string& oldest = "1.0") {
    plugins::Entry entry;
    entry.manifest.id = id;
    entry.manifest.name = name;
    entry.manifest.versionText = ToWide(version);
    entry.manifest.version = *update::ParseVersion(version);
    entry.manifest.oldest = *update::ParseVersion(oldest);
    // This count is where "It has themes (1)." in the about texts of the catalogue rows comes
    // from; no files stand behind it.
    entry.themes = 1;
    return entry;
}

// Keeps the tests apart: the settings section, the plug-ins folder, the kept catalogue and
// PluginsDisabled are shared by the whole process, so what one test leaves there would change the
// rows and questions of the next.
class ManagePluginsDecisions : public ::testing::Test {
protected:
    // Starts from no "Off" or "Catalogue" list, an empty plug-ins folder and no catalogue, so a
    // test states just what differs from that.
    void SetUp() override {
        SettingsFile.RemoveSection(L"Plugins");
        plugins::SetPluginsFolder(root.Path());
        plugins::ForgetCatalogueForTests();
    }
    void TearDown() override {
        SettingsFile.RemoveSection(L"Plugins");
        plugins::SetPluginsFolder(L"");
        plugins::ForgetCatalogueForTests();
        // Reset here and not at the end of the test that sets it, because a failed ASSERT leaves
        // the test early while TearDown still runs.
        plugins::PluginsDisabled = false;
    }
    // GoogleTest makes a new fixture object for each test, so each gets its own folder. The member
    // is destroyed after TearDown, when the plug-ins folder no longer points to it.
    testsupport::TempDir root;
};

// Installed plug-ins of every state beside a catalogue, row by row as the list shows them.
TEST_F(ManagePluginsDecisions, RowsCellsAndButtonsByState) {
    const std::wstring r = root.Path();
    // From a folder, though the catalogue knows the id (with a newer version).
    WritePlugin(r, "alpha", Json("alpha", "Alpha", "1.0", "1.0", R"(,"author":"Ann","description":"Counts.")"),
                {{L"main.lua", "x"}});
    // An opened brace alone can't be read as JSON, so there is no name or version to show: the row
    // falls back to the folder's name and an empty version cell.
    WritePlugin(r, "broken", "{");
    // From the catalogue, needing a newer program; the catalogue has a version that fits.
    WritePlugin(r, "needs", Json("needs", "Needs", "1.0", "9.0"));
    // From the catalogue, which no longer lists it.
    WritePlugin(r, "gone", Json("gone", "Gone", "3.0"));
    // Not in the "Catalogue" list below, so it counts as coming from a folder, and it is in the
    // "Off" list, which turns its button into "Turn O&n".
    WritePlugin(r, "offone", Json("offone", "Off One", "1.5"), {{L"themes/a.ini", "[Theme]\nName=A\n"}});
    // Ids separated by semicolons. This list, not the presence of an id in the catalogue, decides
    // where an installed plug-in came from: "alpha" is in the catalogue but not here, so its row
    // says "Folder, not reviewed".
    SettingsFile.SetString(L"Plugins", L"Catalogue", L"needs;gone");
    SettingsFile.SetString(L"Plugins", L"Off", L"offone");
    // "Plugin 10" is given before "Plugin 9" on purpose of order: the rows must come out as 9,
    // then 10. Sorting by id ("fresh" before "future") or by plain text ("1" before "9") would
    // both leave them the wrong way round.
    plugins::KeepCatalogue({EntryOf("alpha", L"Alpha", "2.0"), EntryOf("needs", L"Needs", "1.1"),
                            EntryOf("fresh", L"Plugin 10", "0.9"), EntryOf("future", L"Plugin 9", "4.0", "9.0")});

    // One row as the user meets it: the four cells, then the captions and states of the buttons.
    // The id also labels a failure.
    struct Expected {
        const char* id;
        const wchar_t* name;
        const wchar_t* version;
        const wchar_t* status;
        const wchar_t* from;
        const wchar_t* installText;
        bool install;
        const wchar_t* toggleText;
        bool toggle, remove;
    };
    // Installed rows come first, sorted by name, then those that are only in the catalogue.
    // "needs" can't run here because it wants 9.0, yet its button offers an update, since the
    // catalogue's 1.1 asks for just 1.0. "broken" can't be turned off but can be removed. "future"
    // isn't installable, as it also wants 9.0.
    const Expected expected[] = {
        {"alpha", L"Alpha", L"1.0", L"On", L"Folder, not reviewed", L"&Install", false, L"Turn O&ff", true, true},
        {"broken", L"broken", L"", L"Can't be used", L"Folder, not reviewed", L"&Install", false, L"Turn O&ff", false,
         true},
        {"gone", L"Gone", L"3.0", L"On", L"Catalogue", L"&Install", false, L"Turn O&ff", true, true},
        {"needs", L"Needs", L"1.0", L"Not for this Orvane", L"Catalogue", L"&Update", true, L"Turn O&ff", true, true},
        {"offone", L"Off One", L"1.5", L"Off", L"Folder, not reviewed", L"&Install", false, L"Turn O&n", true, true},
        {"future", L"Plugin 9", L"4.0", L"Not for this Orvane", L"Catalogue", L"&Install", false, L"Turn O&ff", false,
         false},
        {"fresh", L"Plugin 10", L"0.9", L"Not installed", L"Catalogue", L"&Install", true, L"Turn O&ff", false, false},
    };
    // The rows refer to this vector by index, so the same unchanged vector has to be passed along
    // with them to the text and button functions.
    const std::vector<plugins::Installed> installed = plugins::Scan(r);
    const std::vector<PluginsDialog::Row> rows = PluginsDialog::MakeRows(installed, plugins::LastCatalogue());
    // An ASSERT, because the loop below uses the row count to index the expected table.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        const PluginsDialog::Row& row = rows[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(row.id, e.id);
        EXPECT_EQ(row.name, e.name);
        EXPECT_EQ(PluginsDialog::VersionText(row, installed), e.version);
        EXPECT_EQ(PluginsDialog::StatusText(row, installed), e.status);
        EXPECT_EQ(PluginsDialog::FromText(row), e.from);
        // The second argument says whether the list is empty, which matters when no row is
        // selected; the last one says whether a download is running.
        const PluginsDialog::Buttons b = PluginsDialog::ButtonsFor(&row, false, installed, false);
        EXPECT_EQ(b.installText, e.installText);
        EXPECT_EQ(b.installEnabled, e.install);
        EXPECT_EQ(b.toggleText, e.toggleText);
        EXPECT_EQ(b.toggleEnabled, e.toggle);
        EXPECT_EQ(b.removeEnabled, e.remove);
        // Opening the folder doesn't depend on the row's state, so it stays possible even for a
        // plug-in that isn't installed.
        EXPECT_TRUE(b.folderEnabled);
        EXPECT_EQ(b.about, PluginsDialog::AboutText(row, installed));
        // A download in progress disables every action.
        const PluginsDialog::Buttons busy = PluginsDialog::ButtonsFor(&row, false, installed, true);
        // The same row as above with a download running. The folder button, which no row state
        // disables, is disabled here too.
        EXPECT_FALSE(busy.installEnabled || busy.toggleEnabled || busy.removeEnabled || busy.folderEnabled);
    }
    // The folder plug-in keeps no entry of the catalogue, so nothing offers its version 2.0.
    EXPECT_FALSE(rows[0].entry.has_value());

    const auto about = [&](size_t i) { return PluginsDialog::AboutText(rows[i], installed); };
    const std::wstring folder = r + L"\\";
    EXPECT_EQ(about(0), L"Alpha 1.0  \u2014  by Ann\r\nCounts.\r\nIt has Lua code.\r\nFolder: " + folder + L"alpha");
    // The reason is taken from the scan result, so this checks where the text goes and not its
    // wording. The row's "installed" member is the index into the scanned vector.
    EXPECT_EQ(about(1), L"broken\r\nNothing Orvane uses.\r\n" + installed[rows[1].installed].error + L"\r\nFolder: " +
                            folder + L"broken");
    // Without this an empty error would pass the check above as a blank line.
    EXPECT_FALSE(installed[rows[1].installed].error.empty());
    // "gone" is in the "Catalogue" list but has no entry in the kept catalogue, and the two
    // together give the sentence about no longer being there.
    EXPECT_EQ(about(2), L"Gone 3.0\r\nNothing Orvane uses.\r\nIt isn't in Orvane's catalogue any more.\r\nFolder: " +
                            folder + L"gone");
    // Two separate facts in a fixed order: why the installed 1.0 can't run, then that the
    // catalogue has 1.1, which can.
    EXPECT_EQ(about(3), L"Needs 1.0\r\nNothing Orvane uses.\r\nIt needs Orvane 9.0 or newer.\r\nVersion 1.1 is in "
                        L"Orvane's catalogue.\r\nFolder: " + folder + L"needs");
    EXPECT_EQ(about(4), L"Off One 1.5\r\nIt has themes (1).\r\nFolder: " + folder + L"offone");
    // Rows that are not installed have no "Folder:" line, because nothing of theirs is on disk.
    EXPECT_EQ(about(5), L"Plugin 9 4.0\r\nIt has themes (1).\r\nIt needs Orvane 9.0 or newer.");
    EXPECT_EQ(about(6), L"Plugin 10 0.9\r\nIt has themes (1).");

    // Started with -noplugins, what is on is off until a restart; what is off stays "Off".
    plugins::PluginsDisabled = true;
    // The flag is looked at when the text is made, so the rows built before it was set can be used
    // again.
    EXPECT_EQ(PluginsDialog::StatusText(rows[0], installed), L"Off until Orvane restarts");
    EXPECT_EQ(PluginsDialog::StatusText(rows[4], installed), L"Off");

    // Before any catalogue: the installed rows alone, and "gone" is not called gone.
    plugins::ForgetCatalogueForTests();
    // Of the seven rows the two catalogue ones drop out. The order of the other five is unchanged,
    // so "gone" is still at index 2. With no catalogue to compare with, its absence proves nothing
    // and the sentence about it is left out.
    const std::vector<PluginsDialog::Row> alone = PluginsDialog::MakeRows(installed, plugins::LastCatalogue());
    ASSERT_EQ(alone.size(), 5u);
    EXPECT_EQ(PluginsDialog::AboutText(alone[2], installed), L"Gone 3.0\r\nNothing Orvane uses.\r\nFolder: " + folder +
                                                                 L"gone");
}

// The folder on disk stays at 1.2 and is scanned once; the cases change just the catalogue's
// entry. An update needs both a higher version and an oldest program version that this program
// meets, so 2.0 wanting 9.0 is passed over without a word in the status.
TEST_F(ManagePluginsDecisions, UpdateOfferedOnlyForCatalogueInstallsWithANewerFittingVersion) {
    const std::wstring r = root.Path();
    WritePlugin(r, "word", Json("word", "Word", "1.2"));
    SettingsFile.SetString(L"Plugins", L"Catalogue", L"word");
    struct Case {
        const char* name;
        std::vector<plugins::Entry> catalogue;
        const wchar_t* status;
        const wchar_t* installText;
    } cases[] = {
        {"newer", {EntryOf("word", L"Word", "1.3")}, L"On, update to 1.3", L"&Update"},
        {"same", {EntryOf("word", L"Word", "1.2")}, L"On", L"&Install"},
        {"older", {EntryOf("word", L"Word", "1.1")}, L"On", L"&Install"},
        {"newer but not for this program", {EntryOf("word", L"Word", "2.0", "9.0")}, L"On", L"&Install"},
    };
    const std::vector<plugins::Installed> installed = plugins::Scan(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round replaces the catalogue kept by the round before.
        plugins::KeepCatalogue(c.catalogue);
        const auto rows = PluginsDialog::MakeRows(installed, plugins::LastCatalogue());
        // The entry has the id of the installed plug-in, so it must join that row and not add a
        // second one.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(PluginsDialog::StatusText(rows[0], installed), c.status);
        const PluginsDialog::Buttons b = PluginsDialog::ButtonsFor(&rows[0], false, installed, false);
        EXPECT_EQ(b.installText, c.installText);
        // The plug-in is already installed, so a button that still reads "&Install" has nothing to
        // do and must be disabled.
        EXPECT_EQ(b.installEnabled, std::wstring(c.installText) == L"&Update");
    }
}

// A null row stands for no selection. The captions stay at their defaults, so the buttons don't go
// blank, and the about text explains an empty list but stays empty when there are rows to pick
// from.
TEST_F(ManagePluginsDecisions, NothingSelected) {
    struct Case {
        const char* name;
        bool listEmpty;
        const wchar_t* about;
    } cases[] = {
        {"empty list", true,
         L"No plugins are installed. Those in Orvane's catalogue appear here once it has been fetched."},
        {"rows but no selection", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginsDialog::Buttons b = PluginsDialog::ButtonsFor(nullptr, c.listEmpty, {}, false);
        EXPECT_EQ(b.about, c.about);
        EXPECT_EQ(b.installText, L"&Install");
        EXPECT_FALSE(b.installEnabled);
        EXPECT_EQ(b.toggleText, L"Turn O&ff");
        EXPECT_FALSE(b.toggleEnabled);
        EXPECT_FALSE(b.removeEnabled);
        EXPECT_TRUE(b.folderEnabled);
    }
}

// A package as it is after reading, made in memory. Its id and name are fixed to those of the
// installed "word" 1.0, and the default version 2.0 makes it the newer one; the cases pass {0, 5}
// or {1, 0} for an older or equal version.
plugins::Package PackageOf(const std::string& author, const std::string& description,
                           std::vector<std::pair<std::string, std::string>> files,
                           plugins::VersionNumbers version = {2, 0}) {
    plugins::Package package;
    package.manifest.id = "word";
    package.manifest.name = L"Word";
    package.manifest.version = version;
    package.manifest.versionText = plugins::VersionText(version);
    package.manifest.author = ToWide(author);
    package.manifest.description = ToWide(description);
    package.files = std::move(files);
    return package;
}

// The content is built from up to four parts in this order: author and description, what the
// package has and whether it runs code, where it came from, and what it replaces. The cases vary
// one or two of them at a time.
TEST_F(ManagePluginsDecisions, TheInstallQuestion) {
    WritePlugin(root.Path(), "word", Json("word", "Word", "1.0"));
    WritePlugin(root.Path(), "bad", "{");
    const std::vector<plugins::Installed> installed = plugins::Scan(root.Path());
    ASSERT_EQ(installed.size(), 2u);
    // "bad" comes before "word" in the scan, although it was written second. Both pointers lead
    // into the vector, so it must stay alive and unchanged while the cases use them.
    const plugins::Installed* bad = &installed[0];
    const plugins::Installed* word = &installed[1];
    const std::wstring code =
        L"It has Lua code, themes (1).\n\nIts Lua code runs with your rights: it can read and change any file you can, run "
        L"programs and use the internet.\n\n";
    const std::wstring themes = L"It has themes (1).\n\nIt runs no code: it brings only themes, clips or templates.\n\n";
    const std::wstring reviewed = L"It was reviewed for Orvane's catalogue.";
    const std::wstring unchecked =
        L"It isn't from Orvane's catalogue, so nobody has checked it. Install it only if you trust where it came "
        L"from.";
    // Small enough and large enough to show two kinds of size in the footer: 200 bytes, and 2048
    // bytes, which is 2.0 KB.
    const std::vector<std::pair<std::string, std::string>> withCode = {{"main.lua", std::string(200, 'x')},
                                                                       {"themes/dark.ini", std::string(2048, 'y')}};
    const std::vector<std::pair<std::string, std::string>> themeOnly = {{"themes/dark.ini", "[Theme]"}};
    // In these cases the warning follows from Lua code alone, whatever the source, while Cancel is
    // the default just when there is code and the package is from a folder. An author without a
    // description leaves "By Ann. " with its trailing space, which the expected text keeps.
    struct Case {
        const char* name;
        plugins::Package package;
        bool fromCatalogue;
        const plugins::Installed* same;
        const char* catalogueList;  // the stored "Catalogue" list
        bool warning, cancelIsDefault;
        std::wstring content;
    } cases[] = {
        {"author, description and code from the catalogue", PackageOf("Ann", "Counts words.", withCode), true, nullptr,
         "", true, false, L"By Ann. Counts words.\n\n" + code + reviewed},
        {"author only", PackageOf("Ann", "", themeOnly), true, nullptr, "", false, false,
         L"By Ann. \n\n" + themes + reviewed},
        {"code from a folder: Cancel first", PackageOf("", "", withCode), false, nullptr, "", true, true,
         code + unchecked},
        {"no code from a folder", PackageOf("", "Dark.", themeOnly), false, nullptr, "", false, false,
         L"Dark.\n\n" + themes + unchecked},
        {"a folder replacing a catalogue install", PackageOf("", "", themeOnly), false, word, "word", false, false,
         themes + unchecked +
             L"\n\nIt replaces Word 1.0, from Orvane's catalogue, which then no longer updates from the catalogue."},
        {"a folder replacing a folder install", PackageOf("", "", themeOnly), false, word, "", false, false,
         themes + unchecked + L"\n\nIt replaces Word 1.0."},
        {"the catalogue replacing its own", PackageOf("", "", themeOnly), true, word, "word", false, false,
         themes + reviewed + L"\n\nIt replaces Word 1.0."},
        {"a broken install is not named", PackageOf("", "", themeOnly), false, bad, "", false, false,
         themes + unchecked},
        {"an older version from a folder", PackageOf("", "", themeOnly, {0, 5}), false, word, "", false, false,
         themes + unchecked + L"\n\nIt replaces Word 1.0. This is an older version than the one it replaces."},
        {"an older version over a catalogue install", PackageOf("", "", themeOnly, {0, 5}), false, word, "word", false,
         false,
         themes + unchecked +
             L"\n\nIt replaces Word 1.0, from Orvane's catalogue, which then no longer updates from the catalogue. "
             L"This is an older version than the one it replaces."},
        {"the same version again", PackageOf("", "", themeOnly, {1, 0}), false, word, "", false, false,
         themes + unchecked + L"\n\nIt replaces Word 1.0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the question is made: the list decides whether the replaced plug-in
        // is described as coming from the catalogue. It is written for each case, also when empty,
        // so that "word" doesn't linger from the case before.
        SettingsFile.SetString(L"Plugins", L"Catalogue", ToWide(c.catalogueList));
        // A null "same" means nothing is replaced. A broken install has no name or version to
        // give, so it reads the same as a new install.
        const plugins::InstallQuestion q = plugins::MakeInstallQuestion(c.package, c.fromCatalogue, c.same);
        EXPECT_EQ(q.instruction, L"Install Word " + plugins::VersionText(c.package.manifest.version) + L"?");
        EXPECT_EQ(q.warning, c.warning);
        EXPECT_EQ(q.cancelIsDefault, c.cancelIsDefault);
        EXPECT_EQ(q.content, c.content);
    }
    // The footer: one line per file with its size.
    const plugins::InstallQuestion q = plugins::MakeInstallQuestion(PackageOf("", "", withCode), true, nullptr);
    // The files keep the package's order and their forward slashes, and there is no line break
    // after the last one.
    EXPECT_EQ(q.footer, L"main.lua  (" + FormatSize(200) + L")\nthemes/dark.ini  (" + FormatSize(2048) + L")");
    // The footer's expected text uses FormatSize itself, so its output is pinned once as plain
    // text.
    EXPECT_EQ(FormatSize(2048), L"2.0 KB");
}

// An update that brings no new kind of risk goes ahead without a question. What counts is
// main.lua: a plug-in that had it may keep or drop it silently, but one that gains it must ask.
// Replacing a broken install counts as a new install.
TEST_F(ManagePluginsDecisions, WhenADownloadAsks) {
    WritePlugin(root.Path(), "a-code", Json("a-code", "A", "1.0"), {{L"main.lua", "x"}});
    WritePlugin(root.Path(), "b-plain", Json("b-plain", "B", "1.0"));
    WritePlugin(root.Path(), "c-bad", "{");
    const std::vector<plugins::Installed> installed = plugins::Scan(root.Path());
    // The a-, b- and c- prefixes fix the scan order, and the cases below index the three results
    // by it.
    ASSERT_EQ(installed.size(), 3u);
    // The packages carry the id "word", unlike the installed ones. Pairing them is the caller's
    // part; the rule looks at what is passed in.
    const auto code = PackageOf("", "", {{"main.lua", "x"}});
    const auto plain = PackageOf("", "", {{"themes/a.ini", "x"}});
    using plugins::DownloadAsk;
    struct Case {
        const char* name;
        const plugins::Installed* existing;
        const plugins::Package* package;
        DownloadAsk rule;
        bool asks;
    } cases[] = {
        {"new", nullptr, &code, DownloadAsk::NewInstall, true},
        {"over a broken install", &installed[2], &plain, DownloadAsk::NewInstall, true},
        {"update keeping its code", &installed[0], &code, DownloadAsk::Update, false},
        {"update dropping its code", &installed[0], &plain, DownloadAsk::Update, false},
        {"update without code", &installed[1], &plain, DownloadAsk::Update, false},
        {"update adding main.lua", &installed[1], &code, DownloadAsk::UpdateAddingCode, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plugins::AskRuleFor(c.existing, *c.package), c.rule);
        EXPECT_EQ(plugins::Asks(c.rule), c.asks);
    }
}

// Every length of the layout at 144 DPI is one and a half times its length at 96 when the measured texts
// grow alike; measured texts win over the minimums.
TEST(ManagePluginsLayout, ScalesWithTheDpiAndFollowsTheTexts) {
    // A scale of 2 gives the plain lengths for 96 DPI and 3 gives them one and a half times as
    // long for 144. Whole halves avoid floating point, and as the lengths are all even the
    // division loses nothing: 70 becomes 105.
    const auto texts = [](int scale2) {  // lengths at 96 DPI times scale2 / 2
        plugins::PluginsLayoutTexts t;
        const int titles[4] = {40, 300, 50, 30};
        for (int i = 0; i < 4; ++i) t.titles[i] = titles[i] * scale2 / 2;
        t.statusTexts = 180 * scale2 / 2;
        t.fromTexts = 100 * scale2 / 2;
        t.install = 60 * scale2 / 2;
        t.toggle = 70 * scale2 / 2;
        t.remove = 200 * scale2 / 2;
        t.fromFolder = 120 * scale2 / 2;
        t.close = 40 * scale2 / 2;
        t.scrollBar = 16 * scale2 / 2;
        t.lineHeight = 16 * scale2 / 2;
        return t;
    };
    const plugins::PluginsLayout a = plugins::PluginsDialogLayout(96, texts(2));
    const plugins::PluginsLayout b = plugins::PluginsDialogLayout(144, texts(3));
    // The order is the same for both layouts, so an index in a failure message names the same
    // control in each.
    const auto rects = [](const plugins::PluginsLayout& l) {
        return std::vector<RECT>{l.list, l.about, l.install, l.toggle, l.remove, l.fromFolder, l.status, l.close};
    };
    const std::vector<RECT> at96 = rects(a), at144 = rects(b);
    for (size_t i = 0; i < at96.size(); ++i) {
        SCOPED_TRACE(i);
        // Integer arithmetic, which is exact for even edges: the left margin of 12 has to become
        // 18.
        EXPECT_EQ(at144[i].left, at96[i].left * 3 / 2);
        EXPECT_EQ(at144[i].top, at96[i].top * 3 / 2);
        EXPECT_EQ(at144[i].right, at96[i].right * 3 / 2);
        EXPECT_EQ(at144[i].bottom, at96[i].bottom * 3 / 2);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.columns[i], a.columns[i] * 3 / 2);
    EXPECT_EQ(b.client.cx, a.client.cx * 3 / 2);
    EXPECT_EQ(b.client.cy, a.client.cy * 3 / 2);

    // At 96 DPI, by the table.
    EXPECT_EQ((std::vector<int>{a.columns[0], a.columns[1], a.columns[2], a.columns[3]}),
              (std::vector<int>{220, 316, 200, 170}));
    // The columns add up to 906, and 20 more make the list 926 wide; the 16 is the same as the
    // scroll bar's length in texts(2). The second column is 316 because its title of 300 gets 16
    // more, which beats the minimum.
    const int w = 4 + 16 + 220 + 316 + 200 + 170;
    EXPECT_EQ(a.list.left, 12);
    EXPECT_EQ(a.list.top, 12);
    EXPECT_EQ(a.list.right - a.list.left, w);
    // From here the rows are chained downwards, each from the bottom of the one before: the list
    // ends at 232, the about text runs from 240 to 344 and the buttons start at 354.
    EXPECT_EQ(a.list.bottom, 12 + 220);
    EXPECT_EQ(a.about.top, a.list.bottom + 8);
    EXPECT_EQ(a.about.bottom - a.about.top, 104);
    EXPECT_EQ(a.install.top, a.about.bottom + 10);
    // The measured caption is 60, so the button keeps its minimum of 90.
    EXPECT_EQ(a.install.right - a.install.left, 90);
    EXPECT_EQ(a.toggle.left, a.install.right + 6);
    EXPECT_EQ(a.remove.left, a.toggle.right + 6);
    // Here the text wins: 200 measured plus 16.
    EXPECT_EQ(a.remove.right - a.remove.left, 216);
    // Placed from the right edge, level with the list's right edge at 938, and not after the
    // Remove button.
    EXPECT_EQ(a.fromFolder.right, 12 + w);
    EXPECT_EQ(a.fromFolder.right - a.fromFolder.left, 150);
    EXPECT_EQ(a.status.top, a.install.bottom + 12);
    EXPECT_EQ(a.status.bottom - a.status.top, 34);
    EXPECT_EQ(a.status.right, a.close.left - 12);
    EXPECT_EQ(a.close.right, 12 + w);
    // The space above the Close button equals the space below it, so it is centred on the status
    // text.
    EXPECT_EQ(a.close.top - a.status.top, a.status.bottom - a.close.bottom);
    // 926 and a margin of 12 on either side make 950.
    EXPECT_EQ(a.client.cx, w + 24);
    EXPECT_EQ(a.client.cy, a.status.bottom + 12);

    // Wide buttons make the rows wider than the columns.
    plugins::PluginsLayoutTexts wide = texts(2);
    wide.remove = 600;
    const plugins::PluginsLayout c = plugins::PluginsDialogLayout(96, wide);
    // The button row needs 90 + 90 + 616 + 150 = 946, three gaps of 6 and another 24, together
    // 988. That is more than the 926 of the columns, so the list is widened to match.
    EXPECT_EQ(c.list.right - c.list.left, 90 + 90 + 616 + 150 + 3 * 6 + 24);
    EXPECT_EQ(c.fromFolder.right, c.list.right);
}

}  // namespace
