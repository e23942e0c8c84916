// "Orvane.ini" through whole runs of the program's settings as its entry and exit do them: a file held
// by another program or read-only, in UTF-16, with bytes that are not UTF-8, edited while the program
// runs, with mistyped shortcuts, unknown commands and values out of range, empty and comment-only
// sections, a line a crash left NULs in, or too large; each run once changing nothing and once changing
// one setting, the file's bytes and what the user is told checked after each. And a real Orvane.exe
// started while another program holds the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "shell/Commands.h"
#include "shell/SaveDialogs.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"

namespace {

using testsupport::AnsiText;
using testsupport::TempDir;

std::string SettingsBytes(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

enum class Form { Utf8, Utf16Le, Utf16Be };

// The fixture's text as the file's bytes.
std::string Encoded(std::string_view text, Form form) {
    return form == Form::Utf8 ? std::string(text) : testsupport::Utf16File(text, form == Form::Utf16Be);
}

// What a user's file holds: their theme, font size, tab width, find history, a recent file, a changed
// shortcut and a section of their own. Every fixture has "TabWidth=3", the line a run that changes the
// tab width changes.
const std::string kUsers =
    "[General]\r\nTheme=Dark\r\nFontSize=120\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n[Find]\r\nFind0=needle\r\n\r\n"
    "[Recent]\r\nFile0=C:\\notes.txt\r\n\r\n[Shortcuts]\r\nFile.New=Ctrl+M\r\n\r\n[MyOwn]\r\nmine=1\r\n\r\n";

void ExpectUsersSettings() {
    EXPECT_EQ(TheSettings.Theme, L"Dark");
    EXPECT_EQ(TheSettings.FontSize, 120);
    EXPECT_EQ(TheSettings.TabWidth, 3);
    EXPECT_EQ(TheSettings.FindHistory, (std::vector<std::wstring>{L"needle"}));
    EXPECT_EQ(TheSettings.RecentFiles, (std::vector<std::wstring>{L"C:\\notes.txt"}));
    EXPECT_EQ(ShortcutsOf(cmd::FileNew), (ShortcutList{{'M', kShortcutCtrl}}));
}

// What happens to the file while the program runs.
enum class During {
    Nothing,
    HeldAtStart,     // another program holds it, sharing it with nobody, until the program has started
    HeldForAMoment,  // the same, letting go while start-up waits for it
    HeldAtExit,      // the same while the program saves at exit
    ReadOnlyAtExit,  // the file is made read-only before the program saves at exit
    EditedOnDisk,    // Edit Settings, another program or another window writes it meanwhile
};

using testsupport::HeldFile;

// What the error boxes told the user, each as its instruction and content on two lines.
std::wstring g_told;

class SettingsFileRuns : public ::testing::Test {
protected:
    void SetUp() override {
        SetKeptReadSleepForTests(HeldFile::Pause);
        savedlg::CurrentHooks().showError = [](HWND, const std::wstring& instruction, const std::wstring& content) {
            g_told += instruction + L"\n" + content + L"\n";
        };
    }
    void TearDown() override {
        savedlg::ResetHooks();
        HeldFile::LetGo();
        SetKeptReadSleepForTests(nullptr);
        SetSettingsPathForTests(L"");
        SettingsFile = IniFile{};
        ResetSettings();
        LoadShortcuts();
    }

    // One run: start-up's reading as the program's entry does it, then its save at exit.
    static void Run(const std::wstring& path, During during, const std::string& edited,
                    const std::function<void()>& change, std::wstring& notice) {
        SetSettingsPathForTests(path);
        HeldFile::pauses = 0;
        if (during == During::HeldAtStart || during == During::HeldForAMoment) {
            ASSERT_TRUE(HeldFile::Hold(path, during == During::HeldForAMoment ? 3 : 0));
        }
        StartSettings();
        BoundEncodingSetting();
        LoadShortcuts();
        notice = SettingsStartNotice();
        HeldFile::LetGo();
        if (during == During::EditedOnDisk) {
            ASSERT_TRUE(WriteWholeFile(path, edited));
        }
        if (change) change();
        if (during == During::HeldAtExit) {
            ASSERT_TRUE(HeldFile::Hold(path));
        }
        if (during == During::ReadOnlyAtExit) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        g_told.clear();
        SaveSettingsAtExit();
        HeldFile::LetGo();
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
};

}  // namespace

TEST_F(SettingsFileRuns, TheFileChangesOnlyWhereTheRunChangedIt) {
    const std::wstring heldNotice = L"Orvane.ini could not be read: " + ErrorText(ERROR_SHARING_VIOLATION) +
                                    L" Your settings are read as soon as that program lets go of it; until then the "
                                    L"defaults apply, and what you change meanwhile is saved with them.";
    std::string oversized = kUsers;
    while (oversized.size() <= kSettingsFileLimit) oversized += "; " + std::string(1000, '-') + "\r\n";
    const std::string base = "[General]\r\nTheme=System\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n";
    const std::string edited = "[General]\r\nTheme=Dark\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n[MyOwn]\r\nmine=1\r\n\r\n";
    // What the user is told at exit when the tab width changed in the run cannot be written.
    const std::wstring lost = L" The settings changed in this run are not saved.\n";
    const std::wstring toldHeld = L"Could not save {path}\nOrvane.ini could not be read again: " +
                                  ErrorText(ERROR_SHARING_VIOLATION) + lost;
    const std::wstring toldReadOnly = L"Could not save {path}\n" + ErrorText(ERROR_ACCESS_DENIED) + lost;
    // A NUL byte that a crash left in a comment line.
    const std::string withNul = ReplaceAll(kUsers, "[Find]", std::string("; saved") + '\0' + "at\r\n[Find]");
    const std::string notUtf8 =
        "[General]\r\nFontFace=Caf\xE9 Mono\r\nNote=keep \xE9\xFF me\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n"
        "[Recent]\r\nFile0=C:\\caf\xE9.txt\r\n\r\n";
    struct Fixture {
        const char* name;
        std::string text;  // the file before the run, in `form`
        Form form;
        During during;
        bool read;            // false: the run could not read it, and leaves it alone
        std::wstring notice;  // what start-up tells the user (a part of it, for the oversized file)
        std::function<void()> check;
        std::wstring told = {};  // what the exit tells the user of a change it could not write ({path}: the file)
    } fixtures[] = {
        {"the user's file", kUsers, Form::Utf8, During::Nothing, true, L"", ExpectUsersSettings},
        // Read again once let go (here at the save at exit): its settings come in, the run's changes go
        // onto it.
        {"held open at start", kUsers, Form::Utf8, During::HeldAtStart, true, heldNotice,
         [] {
             EXPECT_EQ(TheSettings.Theme, L"Dark");
             EXPECT_EQ(TheSettings.FontSize, 120);
             EXPECT_GT(HeldFile::pauses, 0);
         }},
        {"held for a moment at start", kUsers, Form::Utf8, During::HeldForAMoment, true, L"", ExpectUsersSettings},
        {"held while the program saves at exit", kUsers, Form::Utf8, During::HeldAtExit, false, L"",
         ExpectUsersSettings, toldHeld},
        {"read-only when the program saves at exit", kUsers, Form::Utf8, During::ReadOnlyAtExit, false, L"",
         ExpectUsersSettings, toldReadOnly},
        {"UTF-16 LE", kUsers, Form::Utf16Le, During::Nothing, true, L"", ExpectUsersSettings},
        {"UTF-16 BE", kUsers, Form::Utf16Be, During::Nothing, true, L"", ExpectUsersSettings},
        {"bytes that are not UTF-8", notUtf8, Form::Utf8, During::Nothing, true, L"",
         [] {
             EXPECT_EQ(TheSettings.FontFace, AnsiText("Caf\xE9 Mono"));
             EXPECT_EQ(TheSettings.RecentFiles, (std::vector<std::wstring>{AnsiText("C:\\caf\xE9.txt")}));
         }},
        {"edited on disk while the program runs", base, Form::Utf8, During::EditedOnDisk, true, L"",
         [] { EXPECT_EQ(TheSettings.Theme, L"System"); }},
        {"a mistyped shortcut",
         "[Editing]\r\nTabWidth=3\r\n\r\n[Shortcuts]\r\nFile.New=Ctrl+Shft+F12\r\nFile.Open=Ctrl+Alt+Shift+Win+Q\r\n\r\n",
         Form::Utf8, During::Nothing, true,
         L"Orvane.ini has values that can't be used, so their defaults apply (the file keeps them): "
         L"[Shortcuts] File.New, [Shortcuts] File.Open.",
         [] {
             EXPECT_EQ(ShortcutsOf(cmd::FileNew), DefaultShortcuts(cmd::FileNew));
             EXPECT_EQ(ShortcutsOf(cmd::FileOpen), DefaultShortcuts(cmd::FileOpen));
         }},
        {"commands this version does not know",
         "[Shortcuts]\r\nNo.Such.Command=Ctrl+J\r\nPlugin.Tool=Alt+P\r\nFile.New=Ctrl+M\r\n\r\n[Editing]\r\nTabWidth=3\r\n",
         Form::Utf8, During::Nothing, true, L"",
         [] { EXPECT_EQ(ShortcutsOf(cmd::FileNew), (ShortcutList{{'M', kShortcutCtrl}})); }},
        {"values out of range",
         "[Files]\r\nNewEncoding=999999\r\n\r\n[Windows]\r\nOpacity=1e9\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n"
         "[Placement]\r\nSimple=-2147483648,-2147483648,2147483647,2147483647,0\r\n\r\n",
         Form::Utf8, During::Nothing, true,
         L"Orvane.ini has values that can't be used, so their defaults apply (the file keeps them): "
         L"[Windows] Opacity, [Placement] Simple, [Files] NewEncoding.",
         [] {
             EXPECT_EQ(TheSettings.NewEncoding, 0);
             EXPECT_EQ(TheSettings.Opacity, 100);
             EXPECT_TRUE(IsRectEmpty(&TheSettings.Placements[UiMode::Simple].Rect));
         }},
        {"larger than a settings file can be", oversized, Form::Utf8, During::Nothing, false,
         L"Orvane.ini could not be read: it is " + FormatSize(oversized.size()), nullptr},
        {"empty and comment-only sections",
         "[General]\r\nTheme=Dark\r\n\r\n[EmptyMiddle]\r\n\r\n[OnlyComment]\r\n; key=value\r\n\r\n"
         "[Editing]\r\nTabWidth=3\r\n\r\n[EmptyEnd]\r\n",
         Form::Utf8, During::Nothing, true, L"", [] { EXPECT_EQ(TheSettings.Theme, L"Dark"); }},
        {"a NUL byte a crash left in a comment line", withNul,
         Form::Utf8, During::Nothing, true,
         L"Orvane.ini has lines that can't be read, so they are skipped (the file keeps them): line 8 (a NUL byte).",
         ExpectUsersSettings},
        {"a NUL byte in a UTF-16 file", withNul,
         Form::Utf16Le, During::Nothing, true,
         L"Orvane.ini has lines that can't be read, so they are skipped (the file keeps them): line 8 (a NUL byte).",
         ExpectUsersSettings},
        // Line ends that other editors write: each is read, and kept.
        {"LF line ends", ReplaceAll(kUsers, "\r\n", "\n"), Form::Utf8, During::Nothing, true, L"", ExpectUsersSettings},
        {"CR line ends", ReplaceAll(kUsers, "\r\n", "\r"), Form::Utf8, During::Nothing, true, L"", ExpectUsersSettings},
        {"CR line ends in UTF-16", ReplaceAll(kUsers, "\r\n", "\r"), Form::Utf16Be, During::Nothing, true, L"",
         ExpectUsersSettings},
        // Text that is no setting: not a file to write into.
        {"text that is no setting", "Theme: Dark\r\nTab width 3\r\n", Form::Utf8, During::Nothing, false,
         L"Orvane.ini could not be read: none of its lines reads as a section or a setting, so it is not a settings "
         L"file Orvane understands. Your settings are left as they are; changes made now are not saved.",
         [] { EXPECT_EQ(TheSettings.Theme, L"System"); }},
    };
    TempDir dir;
    const std::wstring path = dir / L"Orvane.ini";
    for (const Fixture& f : fixtures) {
        const std::string bytes = Encoded(f.text, f.form);
        for (bool changeOne : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (changeOne ? ", changing the tab width" : ", changing nothing"));
            ASSERT_TRUE(WriteWholeFile(path, bytes));
            std::wstring notice;
            Run(path, f.during, edited, changeOne ? std::function<void()>([] { TheSettings.TabWidth = 7; }) : nullptr,
                notice);
            EXPECT_EQ(notice.substr(0, f.notice.size()), f.notice);
            if (f.notice.empty()) {
                EXPECT_EQ(notice, L"");
            }
            if (f.check && !changeOne) f.check();
            EXPECT_EQ(g_told, changeOne ? ReplaceAll(f.told, L"{path}", path) : L"");
            const std::string before = f.during == During::EditedOnDisk ? edited : f.text;
            const std::string expected =
                f.read && changeOne ? ReplaceAll(before, "TabWidth=3", "TabWidth=7") : before;
            EXPECT_TRUE(SettingsBytes(path) == Encoded(expected, f.form));
        }
    }
}

// A shortcut changed in the program is the one line that changes; the mistyped and unknown lines stay.
TEST_F(SettingsFileRuns, AChangedShortcutIsTheOneLineThatChanges) {
    TempDir dir;
    const std::wstring path = dir / L"Orvane.ini";
    const std::string file =
        "[Shortcuts]\r\nFile.New=Ctrl+Shft+F12\r\nNo.Such.Command=Ctrl+J\r\nFile.Save=F2\r\n; mine\r\n\r\n[Editing]\r\nTabWidth=3\r\n";
    ASSERT_TRUE(WriteWholeFile(path, file));
    std::wstring notice;
    Run(path, During::Nothing, {}, [] { SetShortcuts(cmd::FileSave, {{VK_F3, kShortcutCtrl}}); }, notice);
    EXPECT_EQ(SettingsBytes(path), ReplaceAll(file, "File.Save=F2", "File.Save=Ctrl+F3"));
    ASSERT_TRUE(WriteWholeFile(path, file));
    Run(path, During::Nothing, {}, [] { SetShortcuts(cmd::FileOpen, {{VK_F3, kShortcutCtrl}}); }, notice);
    EXPECT_EQ(SettingsBytes(path), ReplaceAll(file, "File.Save=F2\r\n", "File.Save=F2\r\nFile.Open=Ctrl+F3\r\n"));
}

// What commands that save the settings tell the user when the file was not read at start: one another
// program still holds is named as held, and once it lets go the save reads it and writes the run's
// change onto it; one in an encoding not read stays as it is for the run.
TEST_F(SettingsFileRuns, SavingAfterAStartThatCouldNotReadTheFileSaysWhy) {
    TempDir dir;
    const std::wstring path = dir / L"Orvane.ini";
    ASSERT_TRUE(WriteWholeFile(path, kUsers));
    SetSettingsPathForTests(path);
    ASSERT_TRUE(HeldFile::Hold(path));
    StartSettings();
    EXPECT_TRUE(SettingsWaitForFile());
    TheSettings.TabWidth = 8;
    EXPECT_EQ(SaveSettingsProblem(), L"Could not save the settings: Orvane.ini could not be read: " +
                                         ErrorText(ERROR_SHARING_VIOLATION) + L" Another program still holds it.");
    HeldFile::LetGo();
    EXPECT_EQ(SettingsBytes(path), kUsers);
    EXPECT_EQ(SaveSettingsProblem(), L"");
    EXPECT_FALSE(SettingsWaitForFile());
    EXPECT_EQ(SettingsBytes(path), ReplaceAll(kUsers, "TabWidth=3", "TabWidth=8"));
    EXPECT_EQ(TheSettings.Theme, L"Dark") << "the file's settings came in";
    EXPECT_EQ(TheSettings.TabWidth, 8) << "under the run's change";

    const std::string wide = testsupport::Utf16File(kUsers, false).substr(2);
    ASSERT_TRUE(WriteWholeFile(path, wide));
    SetSettingsPathForTests(path);
    StartSettings();
    TheSettings.TabWidth = 8;
    EXPECT_EQ(SaveSettingsProblem(),
              L"Could not save the settings: Orvane.ini could not be read when Orvane started, so it is left as it is.");
    EXPECT_EQ(SettingsBytes(path), wide);
}

// A file that another program turned into text that is no setting while the program ran is not
// written into either: the save says why.
TEST_F(SettingsFileRuns, AFileThatBecameTextThatIsNoSettingIsLeftAlone) {
    TempDir dir;
    const std::wstring path = dir / L"Orvane.ini";
    ASSERT_TRUE(WriteWholeFile(path, kUsers));
    SetSettingsPathForTests(path);
    StartSettings();
    const std::string notes = "Theme: Dark\r\nTab width 3\r\n";
    ASSERT_TRUE(WriteWholeFile(path, notes));
    TheSettings.TabWidth = 8;
    EXPECT_EQ(SaveSettingsProblem(),
              L"Could not save the settings: Orvane.ini could not be read again: none of its lines reads as a section "
              L"or a setting, so it is not a settings file Orvane understands.");
    EXPECT_EQ(SettingsBytes(path), notes);
}

// ---- A real start of Orvane.exe ----

// Started while a backup program holds "Orvane.ini", the program runs with its defaults; once the
// program lets go, the file is read again, and closed normally the run's changes (the window's place)
// go onto the user's file, every setting of it kept.
TEST(SettingsFileStart, AProgramStartedWhileTheFileIsHeldSavesItsRunOntoItOnceLetGo) {
    const std::wstring built = JoinPath(testsupport::TestBinFolder(), L"..\\bin\\Orvane.exe");
    ASSERT_TRUE(FileExists(built)) << "Orvane.exe is built with the tests";
    TempDir temp;
    const std::wstring exe = temp / L"Orvane.exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), exe.c_str(), FALSE));
    const std::wstring ini = temp / L"Orvane.ini";  // beside the program: a portable copy
    ASSERT_TRUE(WriteWholeFile(ini, kUsers));
    HANDLE holder = CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    testsupport::Child program;
    ASSERT_TRUE(program.Start(exe, L"-multiInst", temp.Path()));
    std::vector<HWND> windows;
    for (ULONGLONG end = GetTickCount64() + 60000; windows.empty() && GetTickCount64() < end; Sleep(50)) {
        windows = testsupport::MainWindowsOf(program.pi.dwProcessId);
        if (WaitForSingleObject(program.pi.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    CloseHandle(holder);
    ASSERT_FALSE(windows.empty()) << "the program opened its window";

    PostMessageW(windows.front(), WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(program.pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(program.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    const std::string after = SettingsBytes(ini);
    EXPECT_EQ(after.substr(0, kUsers.size()), kUsers) << "every line of the user's kept";
    EXPECT_NE(after.find("[Placement]\r\n"), std::string::npos) << "the run's change saved";
}
