/*
 * These tests check that settings survive the trip between the ini file and the record in memory,
 * that modes and placements parse strictly, and that the right data folder is chosen. Most work on
 * two globals, SettingsFile (the ini text) and TheSettings (the record): loading carries values
 * from the first to the second, storing carries them back, and starting and saving go through the
 * disk as well. As these globals outlive a test, the fixture resets them before and after it. The
 * data folder tests mostly use made-up surroundings, and the last group runs a helper program in a
 * folder of its own and looks at its exit code and the files it leaves.
 */
#include "base/Settings.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "support/TestSupport.h"

using testsupport::FixturePath;
using testsupport::TempDir;
using testsupport::TestBinFolder;

namespace {

// Every test starts from an empty settings file and default settings, saved to a file of its own.
class SettingsTest : public ::testing::Test {
protected:
    // The path is set first, so that a save made by the test lands in its own folder. GoogleTest
    // builds a new fixture object for each test, so dir_ is already there when this runs and is
    // not shared with another test.
    void SetUp() override {
        SetSettingsPathForTests(dir_ / L"Orvane.ini");
        SettingsFile = IniFile{};
        ResetSettings();
    }
    // Runs while dir_ still exists, as members are destroyed after TearDown. Without the reset, a
    // later test in the same process that does not use this fixture would see the values and the
    // path left here.
    void TearDown() override {
        SettingsFile = IniFile{};
        ResetSettings();
        SetSettingsPathForTests(L"");
    }
    // Loads a text without touching the disk. Tests call this several times in a row and count on
    // each text standing alone: after one that sets Theme to nothing, a text with only a Language
    // gives Theme as "System" again.
    static void LoadText(std::string_view text) {
        SettingsFile.Parse(text);
        LoadSettings();
    }
    TempDir dir_;
};

// Puts '\r' before each '\n', so "a\nb" becomes "a\r\nb". The text must come in with bare '\n':
// one that already has "\r\n" would end up with "\r\r\n".
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The settings file a default record must give, kept as a fixture: a new key, a changed default or
// a different order needs the fixture changed too. An unreadable fixture is reported here, and the
// caller goes on to compare with whatever was read.
std::string ExpectedDefaults() {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(FixturePath(L"base\\default-settings.ini"), text));
    return WithCrLf(text);
}

// Uses EXPECT and not ASSERT because an ASSERT returns without a value, which a function returning
// a string can't do. A failed read is thus noted, and the caller's comparison still runs.
std::string FileBytes(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

}  // namespace

// Goes once around: record to SettingsFile, SettingsFile to record, record to a second IniFile.
// The first text is held against the fixture and the last against the first.
TEST_F(SettingsTest, DefaultsWriteEveryKeyInFileOrder) {
    StoreSettings();
    EXPECT_EQ(SettingsFile.Text(), ExpectedDefaults());
    // Reading that file back gives the defaults again.
    IniFile written = SettingsFile;
    // Moves two values off their defaults, one in the record itself and one in a mode's layout.
    // SettingsFile still holds the defaults, so a load that skipped either field would leave 9 or
    // 120 in the text compared below.
    TheSettings.TabWidth = 9;
    TheSettings.Layouts[UiMode::Expert].EdgeColumn = 120;
    LoadSettings();
    IniFile again;
    // Writes into a separate IniFile, so nothing already standing in SettingsFile can hide a key
    // that was not written.
    SettingsIo::Writer(again).All(TheSettings);
    EXPECT_EQ(again.Text(), written.Text());
}

TEST_F(SettingsTest, DefaultLayoutsFollowTheCommonRecord) {
    // A plain ModeLayout shows the values that hold before a mode makes its own changes.
    ModeLayout common;
    ModeLayout simple = DefaultLayout(UiMode::Simple);
    ModeLayout advanced = DefaultLayout(UiMode::Advanced);
    ModeLayout expert = DefaultLayout(UiMode::Expert);
    EXPECT_TRUE(simple.WordWrap && simple.MarkdownAutoPreview && !simple.FoldMargin);
    EXPECT_TRUE(advanced.FoldMargin && advanced.AutoCloseTags && !advanced.EdgeLine && !advanced.WordWrap);
    // Switching off this one field in a copy and comparing whole layouts proves that Expert
    // differs from Advanced in the edge line alone. Another default that sets the two apart will
    // fail here.
    ModeLayout expertWithoutEdge = expert;
    expertWithoutEdge.EdgeLine = false;
    EXPECT_TRUE(expert.EdgeLine);
    EXPECT_EQ(expertWithoutEdge, advanced);
    EXPECT_TRUE(common.Toolbar && common.StatusBar && common.LineNumbers && common.CurrentLine && common.BraceMatch);
    EXPECT_EQ(TheSettings.Layouts[UiMode::Simple], simple);
    EXPECT_EQ(TheSettings.Layouts[UiMode::Expert], expert);
}

// A value that does not parse whole, or lies outside its bounds, is not used: the setting keeps its
// default and the notice at start names the key.
TEST_F(SettingsTest, UnusableValuesKeepTheirDefaultsAndAreNamed) {
    struct Case {
        const char* text;
        // Null where the value lies in a mode's layout, which has no int member of Settings to
        // point to. Then only the notice is checked, and "expected" is not looked at.
        int Settings::*field;
        int expected;
        const wchar_t* named;  // the key the notice names; null: none
    };
    // Several rows sit on or near a bound: TabWidth 16 is taken and 17 is not. 99999999999 does
    // not fit a 32-bit int and must count as unusable, not be cut down to some other number. The
    // rows with leading zeros pick values that would go wrong quietly in octal: 0140 would give 96
    // and 010 would give 8, both within bounds.
    const Case cases[] = {
        {"[Editing]\nTabWidth=0\n", &Settings::TabWidth, 4, L"[Editing] TabWidth"},
        {"[Editing]\nTabWidth=17\n", &Settings::TabWidth, 4, L"[Editing] TabWidth"},
        {"[Editing]\nTabWidth=16\n", &Settings::TabWidth, 16, nullptr},
        {"[General]\nFontSize=2000\n", &Settings::FontSize, 105, L"[General] FontSize"},
        {"[General]\nFontSize=-2147483648\n", &Settings::FontSize, 105, L"[General] FontSize"},
        {"[General]\nFontSize=50\n", &Settings::FontSize, 50, nullptr},
        {"[Windows]\nOpacity=1e9\n", &Settings::Opacity, 100, L"[Windows] Opacity"},
        {"[Windows]\nOpacity=5\n", &Settings::Opacity, 100, L"[Windows] Opacity"},
        {"[Windows]\nOpacity=20\n", &Settings::Opacity, 20, nullptr},
        {"[Windows]\nBackupInterval=99999\n", &Settings::BackupInterval, 7, L"[Windows] BackupInterval"},
        {"[Recent]\nMax=99\n", &Settings::RecentMax, 16, L"[Recent] Max"},
        {"[Windows]\nLastMode=7\n", &Settings::LastMode, 0, L"[Windows] LastMode"},
        {"[Windows]\nLastMode=2\n", &Settings::LastMode, 2, nullptr},
        {"[Windows]\nStartupMode=9\n", &Settings::StartupMode, -1, L"[Windows] StartupMode"},
        {"[Files]\nNewEol=3\n", &Settings::NewEol, 0, L"[Files] NewEol"},
        {"[Editing]\nTabWidth=99999999999\n", &Settings::TabWidth, 4, L"[Editing] TabWidth"},
        // Numbers that do not parse whole; an empty value is no value.
        {"[Editing]\nTabWidth=wide\n", &Settings::TabWidth, 4, L"[Editing] TabWidth"},
        {"[Editing]\nTabWidth=8 columns\n", &Settings::TabWidth, 4, L"[Editing] TabWidth"},
        {"[View.Expert]\nEdgeColumn=eighty\n", nullptr, 0, L"[View.Expert] EdgeColumn"},
        {"[Editing]\nTabWidth=\n", &Settings::TabWidth, 4, nullptr},
        {"[Editing]\nTabWidth=0x8\n", &Settings::TabWidth, 8, nullptr},
        // Numbers are decimal whatever their leading zeros: never octal.
        {"[General]\nFontSize=0140\n", &Settings::FontSize, 140, nullptr},
        {"[Editing]\nTabWidth=08\n", &Settings::TabWidth, 8, nullptr},
        {"[Editing]\nTabWidth=010\n", &Settings::TabWidth, 10, nullptr},
        {"[Windows]\nOpacity=0099\n", &Settings::Opacity, 99, nullptr},
        {"[Windows]\nBackupInterval=-09\n", &Settings::BackupInterval, 7, L"[Windows] BackupInterval"},
        // Values other parts bound where they use them are taken as read.
        {"[AI]\nEffort=7\n", &Settings::Effort, 7, nullptr},
        {"[Update]\nAutomatic=-1\n", &Settings::Automatic, -1, nullptr},
        {"[Update]\nDelay=0\n", &Settings::Delay, 0, nullptr},
        {"[Clipboard]\nMax=5000\n", &Settings::ClipboardMax, 5000, nullptr},
    };
    for (const Case& c : cases) {
        LoadText(c.text);
        if (c.field) {
            EXPECT_EQ(TheSettings.*c.field, c.expected) << c.text;
        }
        // The notice must speak of the latest load alone: the row with TabWidth=16 comes right
        // after one that was named, and still expects no notice.
        const std::wstring notice = SettingsStartNotice();
        if (c.named) {
            EXPECT_NE(notice.find(c.named), std::wstring::npos) << c.text << ToUtf8(notice);
        } else {
            EXPECT_EQ(notice, L"") << c.text;
        }
    }
    // The encoding list's bound comes from above the settings, and works the same way.
    LoadText("[Files]\nNewEncoding=999999\n");
    // Must follow the load, since it checks the value already in the record, here against 0 to 40.
    // 999999 lies outside, so the setting ends as 0 and its key is named just as if the load had
    // refused it.
    BoundLoadedSetting(L"Files", L"NewEncoding", &Settings::NewEncoding, 0, 40);
    EXPECT_EQ(TheSettings.NewEncoding, 0);
    EXPECT_EQ(SettingsStartNotice(),
              L"Orvane.ini has values that can't be used, so their defaults apply (the file keeps them): "
              L"[Files] NewEncoding.");
}

// What was not used stays in the file as written; a save writes only what the run changed.
TEST_F(SettingsTest, UnusedValuesStayInTheFileThroughASave) {
    const std::string file = "[AI]\r\nEffort=7\r\n\r\n[Update]\r\nAutomatic=-1\r\n\r\n[Editing]\r\nTabWidth=99\r\n\r\n";
    ASSERT_TRUE(WriteWholeFile(dir_ / L"Orvane.ini", file));
    // Reads the file written above, through the path the fixture set. The values as loaded are
    // what the save below is measured against.
    StartSettings();
    EXPECT_EQ(TheSettings.Effort, 7);
    EXPECT_EQ(TheSettings.TabWidth, 4);
    // The one change of this run. TabWidth is 4 in memory and 99 in the file, but it has not
    // changed since the load, so the save must not write the 4. The new key goes to the end of its
    // section, before the blank line.
    TheSettings.UseTabs = false;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(FileBytes(dir_ / L"Orvane.ini"),
              "[AI]\r\nEffort=7\r\n\r\n[Update]\r\nAutomatic=-1\r\n\r\n[Editing]\r\nTabWidth=99\r\nUseTabs=0\r\n\r\n");
}

// Each save writes what changed since the last one: an edit made on disk in between (Edit Settings,
// another window) keeps the keys it changed, even one this run had changed and saved before.
TEST_F(SettingsTest, EachSaveWritesWhatChangedSinceTheLast) {
    const std::wstring path = dir_ / L"Orvane.ini";
    ASSERT_TRUE(WriteWholeFile(path, "[General]\r\nTheme=System\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n"));
    StartSettings();
    TheSettings.TabWidth = 7;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(FileBytes(path), "[General]\r\nTheme=System\r\n\r\n[Editing]\r\nTabWidth=7\r\n\r\n");
    ASSERT_TRUE(WriteWholeFile(path, "[General]\r\nTheme=Dark\r\n\r\n[Editing]\r\nTabWidth=2\r\n\r\n[MyOwn]\r\nx=1\r\n"));
    // In memory TabWidth is still 7 and Theme still "System", while the disk now has 2 and "Dark".
    // Measured against the last save only UseTabs differs. Measured against the start, where
    // TabWidth was 3, the 7 would be written over the other program's 2.
    TheSettings.UseTabs = false;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(FileBytes(path),
              "[General]\r\nTheme=Dark\r\n\r\n[Editing]\r\nTabWidth=2\r\nUseTabs=0\r\n\r\n[MyOwn]\r\nx=1\r\n");
    // Nothing changed since: nothing is written, whatever the file holds now.
    ASSERT_TRUE(WriteWholeFile(path, "edited again"));
    // Having nothing to write counts as success, so a caller can't take a run without changes for
    // a failed save.
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(FileBytes(path), "edited again");
}

// For a text an empty value is a value and replaces the default; only a missing key gives the
// default. Numbers and bools differ: there an empty value counts as none.
TEST_F(SettingsTest, TextsKeepEmptyValuesAndDefaultsForMissingKeys) {
    LoadText("[General]\nTheme=\n");
    EXPECT_EQ(TheSettings.Theme, L"");
    LoadText("[General]\nLanguage=de\n");
    EXPECT_EQ(TheSettings.Theme, L"System");
    EXPECT_EQ(TheSettings.Language, L"de");
    LoadText("[Modes]\nSimple=\n");
    EXPECT_EQ(TheSettings.Simple, L"");
}

// Keys that share a name get different values where they can, so that a field tied to the wrong
// section shows: Max is 7 for the clipboard and 3 for the recent files, and Enabled is 0, 1 and 0
// in its three sections.
TEST_F(SettingsTest, KeysOfTheSameNameInOtherSectionsAreSeparateFields) {
    LoadText(
        "[General]\nLanguage=fr\n[Spelling]\nLanguage=en-GB\n[AI]\nEnabled=0\n[Remote]\nEnabled=1\n"
        "[Lsp]\nEnabled=0\n[Clipboard]\nMax=7\n[Recent]\nMax=3\n[Print]\nLineNumbers=1\n"
        "[View.Advanced]\nLineNumbers=0\n");
    EXPECT_EQ(TheSettings.Language, L"fr");
    EXPECT_EQ(TheSettings.SpellingLanguage, L"en-GB");
    EXPECT_FALSE(TheSettings.AiEnabled);
    EXPECT_TRUE(TheSettings.RemoteEnabled);
    EXPECT_FALSE(TheSettings.LspEnabled);
    EXPECT_EQ(TheSettings.ClipboardMax, 7);
    EXPECT_EQ(TheSettings.RecentMax, 3);
    // The LineNumbers of the record itself belongs to [Print], and each mode's layout has one
    // more. Only Advanced is switched off in the text, so Expert must still show its default.
    EXPECT_TRUE(TheSettings.LineNumbers);
    EXPECT_FALSE(TheSettings.Layouts[UiMode::Advanced].LineNumbers);
    EXPECT_TRUE(TheSettings.Layouts[UiMode::Expert].LineNumbers);
}

// The two values that can't be used are of settings whose default is true, so a reader that took
// any unknown text for false would fail. "YES" shows that the case of the word does not matter.
TEST_F(SettingsTest, BoolsReadTheirWordsAndNothingElse) {
    LoadText("[Editing]\nUseTabs=maybe\nVirtualSpace=YES\nCaretBlink=\nAutoIndent=off\n");
    EXPECT_TRUE(TheSettings.UseTabs);  // not a word of either: the default
    EXPECT_TRUE(TheSettings.VirtualSpace);
    EXPECT_TRUE(TheSettings.CaretBlink);  // empty: the default
    EXPECT_FALSE(TheSettings.AutoIndent);
    EXPECT_NE(SettingsStartNotice().find(L"[Editing] UseTabs"), std::wstring::npos);
}

// Simple lacks the fifth number, which says whether the window is maximized. Expert has five, but
// its width would be 2147483647 + 2147483648 = 4294967295, more than an int can hold, so it must
// be refused before anything computes with it.
TEST_F(SettingsTest, PlacementsNeedFiveNumbersOfARectangleAScreenCanHold) {
    LoadText(
        "[Placement]\nSimple=10,20,800,600\nAdvanced=1,2,300,400,1\n"
        "Expert=-2147483648,-2147483648,2147483647,2147483647,0\n");
    const ModePlacement& s = TheSettings.Placements[UiMode::Simple];
    const ModePlacement& a = TheSettings.Placements[UiMode::Advanced];
    // A refused placement leaves an empty rectangle, which stands for a mode that has no
    // placement.
    EXPECT_TRUE(IsRectEmpty(&s.Rect));
    EXPECT_FALSE(s.Maximized);
    EXPECT_EQ(a.Rect.left, 1);
    EXPECT_EQ(a.Rect.top, 2);
    EXPECT_EQ(a.Rect.right, 300);
    EXPECT_EQ(a.Rect.bottom, 400);
    EXPECT_TRUE(a.Maximized);
    EXPECT_TRUE(IsRectEmpty(&TheSettings.Placements[UiMode::Expert].Rect));
    // Searched as one text, this also pins the order of the keys, the comma between them and that
    // Advanced, which was read, is not named in between.
    EXPECT_NE(SettingsStartNotice().find(L"[Placement] Simple, [Placement] Expert"), std::wstring::npos);

    // Coordinates go from -32768 to 32767: both ends are taken, and 32768 is refused. The
    // rectangle must also have a size, so 0,0,0,0 and the reversed 10,10,5,5 fail, as do too few
    // numbers, too many, or one with a letter after it.
    struct Case {
        const wchar_t* text;
        bool read;
    } cases[] = {
        {L"-8,-8,1928,1048,1", true},       {L"-32768,0,32767,100,0", true}, {L"0,0,0,0,0", false},
        {L"10,10,5,5,0", false},            {L"0,0,32768,100,0", false},     {L"1,2,3,4", false},
        {L"1,2,3,4,5,6", false},            {L"1,2,3x,4,0", false},          {L"", false},
    };
    for (const Case& c : cases) {
        ModePlacement p;
        EXPECT_EQ(ParsePlacement(c.text, p), c.read) << ToUtf8(c.text);
    }
    // Decimal whatever the leading zeros.
    ModePlacement p;
    // In octal, 010 would be 8, and 08 would not be a number at all.
    ASSERT_TRUE(ParsePlacement(L"010,08,0800,0600,01", p));
    EXPECT_EQ(p.Rect.left, 10);
    EXPECT_EQ(p.Rect.top, 8);
    EXPECT_EQ(p.Rect.right, 800);
    EXPECT_EQ(p.Rect.bottom, 600);
    EXPECT_TRUE(p.Maximized);
}

TEST_F(SettingsTest, OnlyModesWithAPlacementWriteOne) {
    LoadText("[Placement]\nSimple=5,6,700,500,0\nAdvanced=broken\n");
    // Gives the modes three different starts: Simple has a placement that was read, Advanced one
    // that could not be, and Expert one set by the run. The store must keep the first, leave the
    // text of the second as it was and add the third.
    TheSettings.Placements[UiMode::Expert] = ModePlacement{RECT{-8, -8, 1928, 1048}, true};
    StoreSettings();
    EXPECT_EQ(SettingsFile.Entries(L"Placement"),
              (std::vector<IniFile::Entry>{{L"Simple", L"5,6,700,500,0"},
                                           {L"Advanced", L"broken"},
                                           {L"Expert", L"-8,-8,1928,1048,1"}}));
    // The placement section comes after every other section of a new file.
    EXPECT_EQ(SettingsFile.SectionNames().front(), L"Placement");
    // Stores the same record into an empty file. In the file above, [Placement] was there already
    // and kept its place at the front; here it is new and has to come last.
    SettingsFile = IniFile{};
    StoreSettings();
    EXPECT_EQ(SettingsFile.SectionNames().back(), L"Placement");
}

// A new file written by a run that changed a setting and closed a window holds its sections in the order
// of the record, the placements last, and then the sections of others (here the shortcuts, written
// before). It used to begin with [Placement] and the sections written before the save.
TEST_F(SettingsTest, ANewFileHasTheSectionsOfTheRecordInOrderAndThePlacementsLast) {
    const std::wstring path = dir_ / L"Orvane.ini";
    // Goes into SettingsFile before the save, so this section is the first one there. The order
    // expected below has it after the placements all the same.
    SettingsFile.SetString(L"Shortcuts", L"File.New", L"Ctrl+M");
    TheSettings.TabWidth = 2;
    TheSettings.Placements[UiMode::Advanced] = ModePlacement{RECT{10, 20, 800, 600}, false};
    // There is no file on disk yet, so this save writes the whole record and not only the two
    // settings changed above.
    ASSERT_TRUE(SaveSettings());
    IniFile file;
    // Reads the saved file into an IniFile of its own, so the checks see what reached the disk and
    // not what SettingsFile holds in memory.
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.SectionNames(),
              (std::vector<std::wstring>{L"General", L"Editing", L"Files", L"Windows", L"Modes", L"Find", L"Print",
                                         L"Spelling", L"Clipboard", L"Markdown", L"AI", L"Remote", L"Update", L"Git",
                                         L"Lsp", L"Terminal", L"Recent", L"View.Simple", L"View.Advanced",
                                         L"View.Expert", L"Placement", L"Shortcuts"}));
    EXPECT_EQ(file.GetString(L"Editing", L"TabWidth", L""), L"2");
    EXPECT_EQ(file.GetString(L"Placement", L"Advanced", L""), L"10,20,800,600,0");
    EXPECT_EQ(file.GetString(L"Shortcuts", L"File.New", L""), L"Ctrl+M");
}

TEST_F(SettingsTest, ListsReadAndWriteAsNumberedKeys) {
    LoadText(
        "[Find]\nFind0=alpha\nFind1=beta\nFind2=gamma\nReplace0=r\nDir0=C:\\src\nFilter0=*.cpp\n"
        "[Recent]\nFile0=C:\\a.txt\nFile1=C:\\b.txt\nProject0=C:\\p.ovproj\n");
    // The number after the key's name gives the place in the list, from 0: Find0 comes first and
    // Find2 last.
    EXPECT_EQ(TheSettings.FindHistory, (std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}));
    EXPECT_EQ(TheSettings.ReplaceHistory, (std::vector<std::wstring>{L"r"}));
    EXPECT_EQ(TheSettings.DirHistory, (std::vector<std::wstring>{L"C:\\src"}));
    EXPECT_EQ(TheSettings.FilterHistory, (std::vector<std::wstring>{L"*.cpp"}));
    EXPECT_EQ(TheSettings.RecentFiles, (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\b.txt"}));
    EXPECT_EQ(TheSettings.RecentProjects, (std::vector<std::wstring>{L"C:\\p.ovproj"}));

    // Both lists get shorter than what the file holds. The keys beyond the new end must go: a
    // Find1 left behind would bring "beta" back at the next load. Clearing the files must not
    // touch the projects, which share the section under another key name.
    TheSettings.FindHistory = {L"only"};
    TheSettings.RecentFiles.clear();
    StoreSettings();
    EXPECT_EQ(SettingsFile.GetList(L"Find", L"Find"), (std::vector<std::wstring>{L"only"}));
    EXPECT_FALSE(SettingsFile.Has(L"Find", L"Find1"));
    EXPECT_FALSE(SettingsFile.Has(L"Find", L"Find2"));
    EXPECT_FALSE(SettingsFile.Has(L"Recent", L"File0"));
    EXPECT_EQ(SettingsFile.GetList(L"Recent", L"Project"), (std::vector<std::wstring>{L"C:\\p.ovproj"}));
}

// A multi-line find text in the history must not add keys or sections to the settings file.
TEST_F(SettingsTest, MultiLineFindTextsCannotInjectSettings) {
    // Written as it stands, this text would start a second [General] and put a Theme line of its
    // own into it. The line breaks come as "\r\n" here and as a bare "\n" in the replace text, one
    // of those at the very end.
    const std::wstring attack = L"first line\r\n[General]\r\nTheme=Injected\r\n[Windows]\r\nSingleInstance=0";
    TheSettings.FindHistory = {attack, L"plain"};
    TheSettings.ReplaceHistory = {L"a\nb\n"};
    StoreSettings();
    std::string text = SettingsFile.Text();
    int general = 0, theme = 0, single = 0;
    // Counts the lines that begin with each text; rfind from position 0 matches at the start only.
    // Exactly one of each is right: the line the store writes for the real setting. The injected
    // text may still occur inside a line.
    for (const std::string& line : Split(std::string_view(text), '\n')) {
        general += line.rfind("[General]", 0) == 0;
        theme += line.rfind("Theme=", 0) == 0;
        single += line.rfind("SingleInstance=", 0) == 0;
    }
    EXPECT_EQ(general, 1);
    EXPECT_EQ(theme, 1);
    EXPECT_EQ(single, 1);

    // Keeping the breaks out of the file is not enough: the texts must also come back exactly,
    // with "\r\n" and "\n" told apart and the last break kept.
    SettingsFile.Parse(text);
    LoadSettings();
    EXPECT_EQ(TheSettings.Theme, L"System");
    EXPECT_TRUE(TheSettings.SingleInstance);
    EXPECT_EQ(TheSettings.FindHistory, (std::vector<std::wstring>{attack, L"plain"}));
    EXPECT_EQ(TheSettings.ReplaceHistory, (std::vector<std::wstring>{L"a\nb\n"}));
}

TEST_F(SettingsTest, KeysAndSectionsOfOthersSurviveLoadAndStore) {
    // The sections stand in another order than the program's own, and hand-written keys sit
    // between known ones, so a store that rebuilt the file would be noticed.
    const std::string file =
        "; written by hand\n"
        "[Shortcuts]\nFile.New=Ctrl+Alt+N\n"
        "[Editing]\nTabWidth=2\nHandWritten=keep me\nUseTabs=0\n"
        "[Find]\nX=120\nY=240\nFind0=old\nFind1=older\n"
        "[Language.cpp]\nExtensions=cc;hh\n"
        "[General]\nTheme=Dark\n";
    LoadText(file);
    EXPECT_EQ(TheSettings.TabWidth, 2);
    EXPECT_FALSE(TheSettings.UseTabs);
    EXPECT_EQ(TheSettings.Theme, L"Dark");
    // The list grows at its front, so each old entry moves up one number: Find0 changes from "old"
    // to "new", and "older" needs a Find2 that the file did not have.
    TheSettings.FindHistory = {L"new", L"old", L"older"};
    StoreSettings();

    std::vector<std::wstring> names = SettingsFile.SectionNames();
    // Sections the file had keep their places; new ones follow in file order.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::wstring>(names.begin(), names.begin() + 5),
              (std::vector<std::wstring>{L"Shortcuts", L"Editing", L"Find", L"Language.cpp", L"General"}));
    // In a new file [General] and [Editing] come before [Files]. This file has both already, so
    // [Files] is the first section that has to be added.
    EXPECT_EQ(names[5], L"Files");
    EXPECT_EQ(SettingsFile.Entries(L"Shortcuts"), (std::vector<IniFile::Entry>{{L"File.New", L"Ctrl+Alt+N"}}));
    EXPECT_EQ(SettingsFile.Entries(L"Language.cpp"), (std::vector<IniFile::Entry>{{L"Extensions", L"cc;hh"}}));
    std::vector<IniFile::Entry> editing = SettingsFile.Entries(L"Editing");
    ASSERT_GE(editing.size(), 3u);
    // Keys the file had keep their places; the others go to the end of their section.
    EXPECT_EQ(editing[0], (IniFile::Entry{L"TabWidth", L"2"}));
    EXPECT_EQ(editing[1], (IniFile::Entry{L"HandWritten", L"keep me"}));
    EXPECT_EQ(editing[2], (IniFile::Entry{L"UseTabs", L"0"}));
    EXPECT_EQ(editing[3].first, L"AutoIndent");
    EXPECT_EQ(SettingsFile.GetString(L"Find", L"X", L""), L"120");
    EXPECT_EQ(SettingsFile.GetString(L"Find", L"Y", L""), L"240");
    EXPECT_EQ(SettingsFile.GetList(L"Find", L"Find"), (std::vector<std::wstring>{L"new", L"old", L"older"}));
}

TEST_F(SettingsTest, BadFilesLoadWithDefaultsWhereNothingUsableIsFound) {
    const char binaryBytes[] = "\x00\x01\xFF\xFE[\x00]=\n\x80\x81=\x82\n\xEF\xBB\xBF\n";
    // The length is given because the bytes begin with a null: made from the pointer alone, the
    // string would be empty. The 1 taken off is the null the compiler adds at the end.
    const std::string binary(binaryBytes, sizeof binaryBytes - 1);
    // The last two are single lines of 1 << 20 = 1048576 characters, for a parser that copies or
    // recurses per character.
    const std::string cases[] = {
        "",
        binary,
        "no equals sign anywhere\n[Editing\nTabWidth 8\n",
        "[Editing]\n[Editing]\n[editing]\n",
        std::string(1 << 20, '['),
        std::string(1 << 20, '='),
    };
    for (const std::string& text : cases) {
        LoadText(text);
        IniFile written;
        SettingsIo::Writer(written).All(TheSettings);
        IniFile defaults;
        // A Settings made here has its defaults from its own members, without any load. Comparing
        // the two written texts covers every key the writer knows, with no list to keep up to date
        // here.
        Settings fresh;
        SettingsIo::Writer(defaults).All(fresh);
        EXPECT_EQ(written.Text(), defaults.Text()) << text.substr(0, 40);
    }
    // Repeated sections and keys: the first value counts.
    LoadText("[Editing]\nTabWidth=8\nTabWidth=3\n[editing]\nTabWidth=2\nUseTabs=0\n");
    // Of the values 8, 3 and 2 the first one counts. [editing] is the same section as [Editing],
    // so its TabWidth comes too late, but its UseTabs is the first of that key and is read.
    EXPECT_EQ(TheSettings.TabWidth, 8);
    EXPECT_FALSE(TheSettings.UseTabs);
}

// The whole text has to match a mode's name, digit or first letter, in either case. A leading
// space, a doubled digit or part of a name gives no mode, and neither does a digit past the last
// mode.
TEST(Modes, ParseModeTakesWordsDigitsAndLetters) {
    struct Case {
        const wchar_t* text;
        std::optional<UiMode> expected;
    };
    const Case cases[] = {
        {L"simple", UiMode::Simple},     {L"SIMPLE", UiMode::Simple},   {L"0", UiMode::Simple},
        {L"s", UiMode::Simple},          {L"S", UiMode::Simple},        {L"advanced", UiMode::Advanced},
        {L"Advanced", UiMode::Advanced}, {L"1", UiMode::Advanced},      {L"A", UiMode::Advanced},
        {L"EXPERT", UiMode::Expert},     {L"E", UiMode::Expert},        {L"2", UiMode::Expert},
        {L"x", std::nullopt},            {L"3", std::nullopt},          {L"", std::nullopt},
        {L" expert", std::nullopt},      {L"00", std::nullopt},         {L"exp", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseMode(c.text), c.expected) << ToUtf8(c.text);
}

TEST(Modes, ModeNamesAreTheEnglishNamesUntranslated) {
    EXPECT_EQ(ModeName(UiMode::Simple), L"Simple");
    EXPECT_EQ(ModeName(UiMode::Advanced), L"Advanced");
    EXPECT_EQ(ModeName(UiMode::Expert), L"Expert");
    // Values that are no mode get the name of Expert, below the range as well as above it.
    // ParseMode is stricter and gives no mode for "3".
    EXPECT_EQ(ModeName(static_cast<UiMode>(7)), L"Expert");
    EXPECT_EQ(ModeName(static_cast<UiMode>(-1)), L"Expert");
}

// ---- The data folder ----

namespace {

// Stands in for the machine that ChooseDataFolder asks about. The root must be declared first:
// members are initialized in the order of their declaration, and the three paths are built from
// it.
struct FakeSurroundings {
    TempDir root;
    std::wstring family;
    std::wstring exe = root / L"program";
    std::wstring local = root / L"local";
    std::wstring roaming = root / L"roaming";

    // CreateDirectoryW makes one level only, under a root that exists already. The program's own
    // folder below roaming is not made here, so a test that finds it knows the choice created it.
    FakeSurroundings() {
        CreateDirectoryW(exe.c_str(), nullptr);
        CreateDirectoryW(local.c_str(), nullptr);
        CreateDirectoryW(roaming.c_str(), nullptr);
    }
    // The functions read the members when they are called, so a family set before the choice is
    // seen. They hold a pointer to this object, which must outlive the returned environment.
    DataFolderEnv Env() const {
        DataFolderEnv env;
        env.packageFamilyName = [this] { return family; };
        env.exeFolder = [this] { return exe; };
        env.localAppData = [this] { return local; };
        env.roamingAppData = [this] { return roaming; };
        return env;
    }
};

bool IsFolder(const std::wstring& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    // The first check is needed: INVALID_FILE_ATTRIBUTES has every bit set, so a missing path
    // would otherwise pass for a folder.
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(DataFolder, PerUserFolderIsCreatedInRoamingAppData) {
    FakeSurroundings s;
    DataFolderChoice c = ChooseDataFolder(s.Env());
    EXPECT_EQ(c.folder, s.roaming + L"\\Orvane");
    EXPECT_FALSE(c.portable);
    EXPECT_TRUE(IsFolder(c.folder));
}

TEST(DataFolder, MarkerFilesBesideTheProgramMakeItPortable) {
    for (const wchar_t* marker : {L"Orvane.ini", L"portable"}) {
        // New surroundings for each marker, so that the second is not found portable because of
        // the first one's file.
        FakeSurroundings s;
        ASSERT_TRUE(WriteWholeFile(JoinPath(s.exe, marker), ""));
        DataFolderChoice c = ChooseDataFolder(s.Env());
        EXPECT_EQ(c.folder, s.exe) << ToUtf8(marker);
        EXPECT_TRUE(c.portable) << ToUtf8(marker);
        // A portable choice must not leave an unused folder in the user's profile.
        EXPECT_FALSE(IsFolder(s.roaming + L"\\Orvane"));
    }
}

TEST(DataFolder, FoldersNamedLikeMarkersDoNotCount) {
    // Both names are taken by folders at once, and the choice must still fall through to the
    // per-user folder.
    FakeSurroundings s;
    CreateDirectoryW(JoinPath(s.exe, L"portable").c_str(), nullptr);
    CreateDirectoryW(JoinPath(s.exe, L"Orvane.ini").c_str(), nullptr);
    DataFolderChoice c = ChooseDataFolder(s.Env());
    EXPECT_EQ(c.folder, s.roaming + L"\\Orvane");
    EXPECT_FALSE(c.portable);
}

TEST(DataFolder, PackagedCopyUsesItsLocalStateEvenBesidePortableMarkers) {
    FakeSurroundings s;
    s.family = L"Orvane.Editor_8wekyb3d8bbwe";
    ASSERT_TRUE(WriteWholeFile(JoinPath(s.exe, L"Orvane.ini"), "[General]\r\n"));
    DataFolderChoice c = ChooseDataFolder(s.Env());
    // Of this path only the local folder exists beforehand; "Packages", the family name and
    // "LocalState" are three levels that have to be made.
    EXPECT_EQ(c.folder, s.local + L"\\Packages\\Orvane.Editor_8wekyb3d8bbwe\\LocalState");
    EXPECT_FALSE(c.portable);
    EXPECT_TRUE(IsFolder(c.folder));  // every missing level created
}

TEST(DataFolder, ProcessWideFolderIsStableAndDataPathJoinsIt) {
    // Asks for the folder of the running test program, not of made-up surroundings, so the test
    // can't say which folder it will be.
    const std::wstring& first = DataFolder();
    EXPECT_FALSE(first.empty());
    // Compares addresses: each call has to give the same string object, so a reference kept by a
    // caller stays good and the choice can't change during a run.
    EXPECT_EQ(&DataFolder(), &first);
    EXPECT_EQ(DataPath(L"Orvane.ini"), JoinPath(first, L"Orvane.ini"));
    EXPECT_TRUE(IsFolder(first));
}

// ---- Start and exit of a real program ----

namespace {

// Copies the settings helper into a folder of its own and runs it there, with its argument; returns its
// exit code.
DWORD RunSettingsStart(const std::wstring& folder, const std::wstring& argument = L"") {
    std::wstring exe = JoinPath(folder, L"settings_start.exe");
    // The copy makes the test's folder the program's own, so the marker files there decide where
    // its settings go. FALSE lets a second run in the same folder overwrite the first copy. The
    // codes 1000 to 1002 tell a failed copy, a failed start and a missing exit code apart from the
    // helper's own codes.
    if (!CopyFileW(JoinPath(TestBinFolder(), L"settings_start.exe").c_str(), exe.c_str(), FALSE)) return 1000;
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // The path is quoted because it may contain spaces. The command line is a string of its own
    // because CreateProcessW may write into the buffer it is given.
    std::wstring cmd = L"\"" + exe + L"\" " + argument;
    if (!proc::CreateChildProcess(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                                  &pi))
        return 1001;
    // Stays 1002 if the program has not ended after 60000 ms, so a hanging helper fails the test
    // and does not block it.
    DWORD code = 1002;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

}  // namespace

TEST(SettingsStart, EmptyDataFolderGetsEveryDefault) {
    TempDir dir;
    // The marker may be empty, as its name is enough. It is used here in place of an empty
    // settings file, so that the file found afterwards is one the program made.
    ASSERT_TRUE(WriteWholeFile(dir / L"portable", ""));
    ASSERT_EQ(RunSettingsStart(dir.Path()), 0u);
    EXPECT_EQ(FileBytes(dir / L"Orvane.ini"), ExpectedDefaults());
    EXPECT_FALSE(FileExists(dir / L"Orvane.ini.orvane-tmp"));
}

// A start and exit that change nothing leave the file byte for byte, whatever it holds; one that
// changes a setting changes that line only.
TEST(SettingsStart, AFileIsChangedOnlyWhereTheRunChangedIt) {
    // Holds values that can't be used, such as TabWidth=0 and FontSize=2000, a placement with too
    // few numbers, and keys and sections the program doesn't know. A save that wrote the record
    // back whole would change several of these lines.
    const std::string file =
        "; by hand\r\n[Editing]\r\nTabWidth=0\r\nMystery=42\r\n\r\n"
        "[Shortcuts]\r\nEdit.Copy=Ctrl+Shift+C\r\nNo.Such.Command=Ctrl+J\r\n\r\n"
        "[General]\r\nFontSize=2000\r\n\r\n"
        "[Windows]\r\nLastMode=7\r\nOpacity=1\r\nBackupInterval=0\r\n\r\n"
        "[Recent]\r\nMax=99\r\nFile0=C:\\one.txt\r\n\r\n"
        "[AI]\r\nEffort=7\r\n\r\n"
        "[Placement]\r\nSimple=10,20,800,600\r\nExpert=1,2,3,4,0\r\n\r\n"
        "[Made Up]\r\nanything=at all\r\n";
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / L"Orvane.ini", file));
    ASSERT_EQ(RunSettingsStart(dir.Path()), 0u);  // "Orvane.ini" beside the program: portable
    EXPECT_EQ(FileBytes(dir / L"Orvane.ini"), file);
    // With this argument the helper sets TabWidth to 7. The setting had fallen back to its
    // default, as 0 can't be used, and now its line is replaced where it stands; the other
    // unusable values stay as written.
    ASSERT_EQ(RunSettingsStart(dir.Path(), L"change"), 0u);
    EXPECT_EQ(FileBytes(dir / L"Orvane.ini"), ReplaceAll(file, "TabWidth=0", "TabWidth=7"));
}

TEST(SettingsStart, FailedSaveIsReportedAndKeepsTheOldFile) {
    TempDir dir;
    const std::string file = "[General]\r\nTheme=Dark\r\n\r\n";
    ASSERT_TRUE(WriteWholeFile(dir / L"Orvane.ini", file));
    // Another program reads the file and lets nobody replace it meanwhile.
    HANDLE reader = CreateFileW((dir / L"Orvane.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Sharing for reading alone lets the helper load the file but keeps it from writing, renaming
    // over or deleting it while this handle is open. Exit code 2 is how the helper reports the
    // failed save.
    EXPECT_EQ(RunSettingsStart(dir.Path(), L"change"), 2u);
    CloseHandle(reader);
    EXPECT_EQ(FileBytes(dir / L"Orvane.ini"), file);
    // The user is told, though no window is left: the file by its path, and why.
    ASSERT_TRUE(FileExists(dir / L"told.txt")) << "an error box at exit";
    // The view points into a temporary string that is gone after this statement, so the parts must
    // be copies, as strings in a vector are.
    const std::vector<std::string> told = Split(std::string_view(FileBytes(dir / L"told.txt")), '\n');
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].starts_with("Could not save ") && told[0].ends_with("\\Orvane.ini")) << told[0];
    EXPECT_TRUE(told[1].ends_with(" The settings changed in this run are not saved.")) << told[1];
    // Longer than the fixed sentence alone, so some reason stands before it. The wording of the
    // reason is left open, since it can depend on the system.
    EXPECT_GT(told[1].size(), std::string_view(" The settings changed in this run are not saved.").size());
    // A run that changed nothing has nothing to tell.
    DeleteFileW((dir / L"told.txt").c_str());
    // The file is held as before, so an attempt to save would fail again. Exit code 0 and no
    // message therefore show that no save was attempted, or none that mattered.
    reader = CreateFileW((dir / L"Orvane.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunSettingsStart(dir.Path()), 0u);
    CloseHandle(reader);
    EXPECT_FALSE(FileExists(dir / L"told.txt"));
}
