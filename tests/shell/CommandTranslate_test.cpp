// Translation of the command table and of shortcut texts (a process of its own: it changes the table).
#include <gtest/gtest.h>

#include "base/IniFile.h"
#include "base/Translate.h"
#include "shell/Commands.h"
#include "support/TestSupport.h"

// The table keeps the translated texts for the rest of the process, pointing into the translation
// that the case unloads at its end.
ORVANE_OWN_PROCESS(CommandTranslate, "it translates the command table for good");

TEST(CommandTranslate, LabelsTooltipsAndShortcutTexts) {
    const testsupport::TranslationScope german(testsupport::FixturePath(L"shell\\commands-de.po"));
    ASSERT_TRUE(german.Loaded());
    const Command* open = FindCommand(cmd::FileOpen);
    const wchar_t* englishSaveLabel = FindCommand(cmd::FileSave)->label;
    TranslateCommands();

    EXPECT_STREQ(open->label, L"Ö&ffnen...");
    EXPECT_STREQ(open->tooltip, L"Datei öffnen");
    EXPECT_STREQ(FindCommand(cmd::FoldLevel1)->label, L"Ebene &1");
    EXPECT_STREQ(FindCommand(cmd::UnfoldLevel1)->label, L"Ebene &1");
    // Texts without a translation, names and keys stay as they were.
    EXPECT_EQ(FindCommand(cmd::FileSave)->label, englishSaveLabel);
    EXPECT_STREQ(FindCommand(cmd::FileSave)->tooltip, L"Save");
    EXPECT_STREQ(open->name, "File.Open");
    EXPECT_STREQ(open->keys, L"Ctrl+O");
    EXPECT_EQ(FindCommandByName("File.Open"), open);

    // Display texts are translated; the stored form never is, nor are letters, F keys and "VK" codes.
    Shortcut s{VK_DELETE, kShortcutCtrl | kShortcutShift | kShortcutAlt};
    EXPECT_EQ(ShortcutText(s, true), L"Strg+Alt+Umschalt+Entf");
    EXPECT_EQ(ShortcutText(s, false), L"Ctrl+Alt+Shift+Del");
    EXPECT_EQ(ShortcutText({VK_F5, kShortcutCtrl}, true), L"Strg+F5");
    EXPECT_EQ(ShortcutText({VK_ADD, kShortcutCtrl}, true), L"Strg+Ziffernblock +");
    EXPECT_EQ(ShortcutText({0xA0, 0}, true), L"VKA0");
    // A translated text is not a stored one: loading never sees it.
    EXPECT_FALSE(ParseShortcut(L"Strg+O").has_value());

    LoadShortcuts();
    EXPECT_EQ(CommandShortcutText(cmd::FileOpen), L"Strg+O");
    // The settings keep the stored form.
    SetShortcuts(cmd::FileOpen, {{VK_DELETE, kShortcutCtrl}});
    SaveShortcuts();
    EXPECT_EQ(SettingsFile.GetString(L"Shortcuts", L"File.Open", L""), L"Ctrl+Del");
    EXPECT_EQ(CommandShortcutText(cmd::FileOpen), L"Strg+Entf");
    EXPECT_EQ(CommandRefusedNotice(cmd::FileOpenFolder),
              L"Open Folder as Workspace gibt es im Modus Erweitert (wechseln mit Strg+Umschalt+2).");
}
