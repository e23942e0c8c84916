/*
 * Tests the command table's lookups, its gate by interface mode, the reading and printing of
 * shortcut texts, and the way shortcuts travel between the settings and the accelerator table.
 * Most cases start from a settings text that is parsed into the global SettingsFile and loaded
 * from there; they then ask for shortcuts, accelerators or the section as saved. The settings and
 * the loaded shortcuts are shared by the whole process, so a case that depends on them loads its
 * own starting state first. Loading must follow parsing, and saving must come before the section
 * is read back.
 */
#include "shell/Commands.h"

#include <gtest/gtest.h>

#include "base/IniFile.h"
#include "support/TestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// One-letter names keep the tables below readable. They must stay constexpr: `C | S` is an int
// after promotion, and only a constant that fits may go into a narrower braced member.
constexpr uint8_t C = kShortcutCtrl;
constexpr uint8_t A = kShortcutAlt;
constexpr uint8_t S = kShortcutShift;

// The command that the accelerator table gives a key combination (the first matching entry wins).
int32_t AcceleratorCommand(Shortcut s) {
    // The table is fetched on each call and not kept, so the helper sees the one rebuilt after
    // SetShortcuts. It is null as long as nothing was loaded, which counts as "no command".
    HACCEL table = GetAccelerators();
    if (!table) return 0;
    // With a null buffer the call only returns the number of entries, which sizes the vector for
    // the second call.
    int n = CopyAcceleratorTableW(table, nullptr, 0);
    std::vector<ACCEL> entries(n);
    CopyAcceleratorTableW(table, entries.data(), n);
    for (const ACCEL& e : entries) {
        // The flags must match exactly, so Ctrl+N is not found through an entry for Ctrl+Shift+N.
        // This works only while the modifier constants have the same bits as FCONTROL, FALT and
        // FSHIFT in ACCEL.
        if (e.key == s.key && e.fVirt == (s.modifiers | FVIRTKEY)) return e.cmd;
    }
    return 0;
}

// Loads the shortcuts from a settings file with the given text.
void LoadFromSettings(const char* ini) {
    // Parsing replaces what SettingsFile held, so an empty text brings back the defaults and drops
    // the shortcuts that an earlier case had set.
    SettingsFile.Parse(ini);
    LoadShortcuts();
}

// The entries that SaveShortcuts leaves in the settings section.
IniFile::Section SavedSection() {
    // Saving changes SettingsFile itself, so calling this helper is a step of the test and not
    // just a look. The section comes back as a copy, which later changes leave alone, and it is
    // added when absent, so "nothing saved" reads as an empty list.
    SaveShortcuts();
    return SettingsFile.FindOrAddSection(L"Shortcuts");
}

using Entries = std::vector<IniFile::Entry>;

}  // namespace

// In a process of its own: nothing is loaded yet.
ORVANE_OWN_PROCESS(CommandsBeforeLoading, "no test before it may have loaded the shortcuts");
// Before the first load the queries must already give usable answers: an empty list, a null table,
// an empty text and command 0.
TEST(CommandsBeforeLoading, EveryCommandHasNoShortcut) {
    for (const Command& c : CommandTable) EXPECT_TRUE(ShortcutsOf(c.id).empty()) << c.name;
    EXPECT_EQ(GetAccelerators(), nullptr);
    EXPECT_EQ(CommandShortcutText(cmd::FileNew), L"");
    EXPECT_EQ(CommandOfShortcut({'N', C}), 0);
}

TEST(Commands, FindCommandByName) {
    EXPECT_EQ(FindCommandByName("File.New"), FindCommand(1001));
    EXPECT_EQ(FindCommandByName("file.new"), FindCommand(1001));
    EXPECT_EQ(FindCommandByName("FILE.NEW"), FindCommand(1001));
    EXPECT_EQ(FindCommandByName("code.gotodefinition"), FindCommand(1343));
    // The whole name has to match: a part of it, a longer name or a blank at either end finds
    // nothing.
    for (const char* bad : {"", "File", "File.", ".New", "File.New ", " File.New", "File.Nex", "File.New.X"}) {
        EXPECT_EQ(FindCommandByName(bad), nullptr) << bad;
    }
    // The view is 10 characters long: the 8 of "File.New", a null character and an x. A lookup
    // that stopped at the null would wrongly find the command.
    EXPECT_EQ(FindCommandByName(std::string_view("File.New\0x", 10)), nullptr);
}

TEST(Commands, ModeGate) {
    struct Case {
        int32_t id;
        UiMode mode;
        bool allowed;
    };
    // The rows sit mostly on both sides of an id range's edge. Advanced refuses 5849 and allows
    // 5850, allows 5949 and refuses 5950, so a range that is off by one fails here. Ids outside
    // the gated ranges, such as 0 and 9999, are allowed even in Simple.
    const Case cases[] = {
        {1001, Simple, true},   {1004, Simple, false},  {1004, Advanced, true},   {1004, Expert, true},  {1021, Advanced, false},
        {1021, Expert, true},   {5850, Simple, false},  {5850, Advanced, true},   {5949, Advanced, true},  {5750, Advanced, false},
        {5750, Expert, true},   {5849, Advanced, false},  {5950, Advanced, false},  {6049, Expert, true},  {6050, Advanced, false},
        {6149, Advanced, false},  {6149, Expert, true},   {6150, Simple, true},   {6349, Simple, true},  {6350, Advanced, false},
        {6369, Expert, true},   {6370, Simple, true},   {6500, Advanced, false},  {6599, Expert, true},  {6600, Simple, true},
        {5000, Simple, true},   {5039, Simple, true},   {5100, Simple, true},   {5500, Simple, true},  {5699, Simple, true},
        {5700, Simple, true},   {5749, Simple, true},   {9999, Simple, true},   {9999, Expert, true},  {1219, Simple, true},
        {1303, Simple, true},   {0, Simple, true},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandAllowed(c.id, c.mode), c.allowed) << c.id << " in mode " << c.mode;
    for (const Command& c : CommandTable) {
        for (UiMode mode : {Simple, Advanced, Expert}) {
            // The comparison relies on the modes being declared in rising order: Simple, then
            // Advanced, then Expert. It also ties the gate to the minMode of each row, so the two
            // can't drift apart.
            EXPECT_EQ(CommandAllowed(c.id, mode), mode >= c.minMode) << c.name;
        }
    }
}

TEST(Commands, RefusedNotice) {
    EXPECT_EQ(CommandRefusedNotice(cmd::FileOpenFolder),
              L"Open Folder as Workspace is available in Advanced mode (Ctrl+Shift+2 to switch).");
    EXPECT_EQ(CommandRefusedNotice(cmd::ViewHex), L"Hex View is available in Expert mode (Ctrl+Shift+3 to switch).");
    // The notice does not ask whether the command is refused: New is open in Simple mode and still
    // gets a text. Callers have to check CommandAllowed first.
    EXPECT_EQ(CommandRefusedNotice(cmd::FileNew), L"New is available in Simple mode (Ctrl+Shift+1 to switch).");
    // A gated id can still have no notice: 5750 is refused in Advanced mode, yet the text is
    // empty, so a caller must be ready for that.
    EXPECT_EQ(CommandRefusedNotice(5750), L"");
    EXPECT_EQ(CommandRefusedNotice(1303), L"");
}

TEST(Commands, ParseShortcut) {
    struct Case {
        const wchar_t* text;
        std::optional<Shortcut> expected;
    };
    // Modifiers are taken from the front in any order and case, and a repeated one counts once.
    // The rest is the key, which is why "Ctrl+Num +" works although the key's name ends in a plus.
    // Blanks are dropped only around the whole text, so "Ctrl+ N" fails. An F number is read up to
    // the first non-digit, so "F1x" and "F01" are both F1, and it must lie within 1 to 24. "VK"
    // takes two hex digits other than 00.
    const Case cases[] = {
        {L"Ctrl+N", Shortcut{'N', C}},
        {L" Ctrl+N ", Shortcut{'N', C}},
        {L"\tctrl+n\r\n", Shortcut{'N', C}},
        {L"ctrl+shift+a", Shortcut{'A', C | S}},
        {L"shift+CTRL+x", Shortcut{'X', C | S}},
        {L"Shift+Ctrl+Alt+del", Shortcut{VK_DELETE, C | A | S}},
        {L"Ctrl+Ctrl+N", Shortcut{'N', C}},
        {L"Alt+Shift+Alt+7", Shortcut{'7', A | S}},
        {L"N", Shortcut{'N', 0}},
        {L"z", Shortcut{'Z', 0}},
        {L"0", Shortcut{'0', 0}},
        {L"F1", Shortcut{VK_F1, 0}},
        {L"f24", Shortcut{VK_F24, 0}},
        {L"F1x", Shortcut{VK_F1, 0}},
        {L"F01", Shortcut{VK_F1, 0}},
        {L"Shift+F12", Shortcut{VK_F12, S}},
        {L"num +", Shortcut{VK_ADD, 0}},
        {L"Ctrl+Num +", Shortcut{VK_ADD, C}},
        {L"NUM 0", Shortcut{VK_NUMPAD0, 0}},
        {L"Esc", Shortcut{VK_ESCAPE, 0}},
        {L"Escape", Shortcut{VK_ESCAPE, 0}},
        {L"escape", Shortcut{VK_ESCAPE, 0}},
        {L"Return", Shortcut{VK_RETURN, 0}},
        {L"Enter", Shortcut{VK_RETURN, 0}},
        {L"Delete", Shortcut{VK_DELETE, 0}},
        {L"Insert", Shortcut{VK_INSERT, 0}},
        {L"Ctrl+`", Shortcut{0xC0, C}},
        {L"Ctrl+\\", Shortcut{0xDC, C}},
        {L"Ctrl+'", Shortcut{0xDE, C}},
        {L"Ctrl+Break", Shortcut{VK_CANCEL, C}},
        {L"pgdn", Shortcut{VK_NEXT, 0}},
        {L"Ctrl+VKA0", Shortcut{0xA0, C}},
        {L"vke2", Shortcut{0xE2, 0}},
        // Not shortcuts.
        {L"", std::nullopt},
        {L"   ", std::nullopt},
        {L"Ctrl+", std::nullopt},
        {L"Ctrl+Shift+", std::nullopt},
        {L"Ctrl++", std::nullopt},
        {L"F0", std::nullopt},
        {L"F25", std::nullopt},
        {L"F99999999999999999999", std::nullopt},
        {L"Ctrl+Fx", std::nullopt},
        {L"Ctrl+ N", std::nullopt},
        {L"Ctrl-N", std::nullopt},
        {L"Control+N", std::nullopt},
        {L"Win+N", std::nullopt},
        {L"NN", std::nullopt},
        {L"Ä", std::nullopt},
        {L"Num+", std::nullopt},
        {L"Deletee", std::nullopt},
        {L"Esca", std::nullopt},
        {L"VK", std::nullopt},
        {L"VK0", std::nullopt},
        {L"VK00", std::nullopt},
        {L"VKXY", std::nullopt},
        {L"VK1234567", std::nullopt},
        {L"nonsense", std::nullopt},
    };
    // The texts contain tabs, line breaks and a non-ASCII letter; PrintToString makes them legible
    // in a failure message.
    for (const Case& c : cases) EXPECT_EQ(ParseShortcut(c.text), c.expected) << "'" << testing::PrintToString(std::wstring(c.text)) << "'";
}

TEST(Commands, ShortcutTextIsCanonical) {
    struct Case {
        const wchar_t* text;
        const wchar_t* printed;
    };
    // Whatever the input's order, case or alias, the printed form has Ctrl, Alt, Shift in that
    // order and one name for each key: "Shift+Ctrl+Alt+del" becomes "Ctrl+Alt+Shift+Del". Saved
    // settings use this spelling.
    const Case cases[] = {
        {L"ctrl+shift+a", L"Ctrl+Shift+A"}, {L"Shift+Ctrl+Alt+del", L"Ctrl+Alt+Shift+Del"},
        {L"escape", L"Esc"},                {L"Return", L"Enter"},
        {L"Insert", L"Ins"},                {L"alt+f4", L"Alt+F4"},
        {L"NUM *", L"Num *"},               {L"Ctrl+Shift+[", L"Ctrl+Shift+["},
        {L"backspace", L"Backspace"},       {L"Alt+Menu", L"Alt+Menu"},
    };
    for (const Case& c : cases) {
        auto s = ParseShortcut(c.text);
        ASSERT_TRUE(s.has_value()) << c.printed;
        EXPECT_EQ(ShortcutText(*s, false), c.printed);
    }
    // A key without a name is printed as "VK" and its code in hex, so it can still be stored. 0x6C
    // lies between the keypad's plus (0x6B) and minus (0x6D) but has no "Num" name.
    EXPECT_EQ(ShortcutText({0xA0, 0}, false), L"VKA0");
    EXPECT_EQ(ShortcutText({0xA0, C | S}, false), L"Ctrl+Shift+VKA0");
    EXPECT_EQ(ShortcutText({0x6C, 0}, false), L"VK6C");
    // Key 0 means "no shortcut", so modifiers alone print nothing.
    EXPECT_EQ(ShortcutText({0, C | A | S}, false), L"");
    EXPECT_EQ(ShortcutText({0, 0}, true), L"");
}

// Every key a user can capture is saved as text and must read back as the same key.
TEST(Commands, EveryKeyReadsBackFromItsText) {
    // Key 0 is left out because its text is empty and does not parse. Two keys that shared a name
    // would fail here, since the text can only read back as one of them.
    for (unsigned key = 1; key <= 0xFF; ++key) {
        // The casts are needed: a braced list in a loop must have a single element type, and `C |
        // A | S` is an int.
        for (uint8_t mods : {uint8_t(0), C, uint8_t(C | A | S)}) {
            Shortcut s{static_cast<uint16_t>(key), mods};
            std::wstring text = ShortcutText(s, false);
            EXPECT_EQ(ParseShortcut(text), s) << testing::PrintToString(text);
        }
    }
}

TEST(Commands, ParseShortcutsKeepsTheValidPiecesInOrder) {
    // Pieces are split at the bar and trimmed, and those that don't parse are left out, while
    // repeated ones stay. This is more lenient than LoadShortcuts, which drops a command's whole
    // line for one mistyped piece.
    const ShortcutList wf4 = {{'W', C}, {VK_F4, C}};
    EXPECT_EQ(ParseShortcuts(L"Ctrl+W|Ctrl+F4"), wf4);
    EXPECT_EQ(ParseShortcuts(L"Ctrl+W||Ctrl+F4"), wf4);
    EXPECT_EQ(ParseShortcuts(L"Ctrl+W|nonsense|Ctrl+F4"), wf4);
    EXPECT_EQ(ParseShortcuts(L"|Ctrl+W| |Ctrl+F4|"), wf4);
    EXPECT_EQ(ParseShortcuts(L" ctrl+w | CTRL+f4 "), wf4);
    EXPECT_EQ(ParseShortcuts(L"Ctrl+W|Ctrl+W"), (ShortcutList{{'W', C}, {'W', C}}));
    EXPECT_TRUE(ParseShortcuts(nullptr).empty());
    EXPECT_TRUE(ParseShortcuts(L"").empty());
    EXPECT_TRUE(ParseShortcuts(L"|||").empty());
    EXPECT_TRUE(ParseShortcuts(L"Ctrl+|F0").empty());
}

TEST(Commands, LoadingDefaultsAndAccelerators) {
    LoadFromSettings("");
    for (const Command& c : CommandTable) EXPECT_EQ(ShortcutsOf(c.id), DefaultShortcuts(c.id)) << c.name;
    // Only differences from the defaults are saved, so an untouched set writes no lines.
    EXPECT_TRUE(SavedSection().entries.empty());
    // The text shows just the first binding: Close also has Ctrl+F4, as the accelerator check
    // below proves.
    EXPECT_EQ(CommandShortcutText(cmd::FileClose), L"Ctrl+W");
    EXPECT_EQ(CommandShortcutText(cmd::FileRename), L"");

    HACCEL table = GetAccelerators();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetAccelerators(), table);  // built once
    // Keys left to the focused control have no accelerator.
    for (Shortcut s : {Shortcut{'Z', C}, Shortcut{'Y', C}, Shortcut{'C', C}, Shortcut{'V', C}, Shortcut{'X', C},
                       Shortcut{'A', C}, Shortcut{VK_TAB, 0}, Shortcut{VK_TAB, S}, Shortcut{VK_DELETE, 0}}) {
        EXPECT_EQ(AcceleratorCommand(s), 0) << testing::PrintToString(ShortcutText(s, false));
    }
    EXPECT_EQ(AcceleratorCommand({VK_F12, 0}), cmd::ViewMarkdownReadingView);
    // The accelerator for Ctrl+B differs from the answer of CommandOfShortcut further down,
    // MarkdownBold. That lookup also counts bindings which get no accelerator, so the two must not
    // be swapped for one another.
    EXPECT_EQ(AcceleratorCommand({'B', C}), cmd::SearchMatchingBrace);
    EXPECT_EQ(AcceleratorCommand({'N', C}), cmd::FileNew);
    EXPECT_EQ(AcceleratorCommand({VK_F4, C}), cmd::FileClose);
    EXPECT_EQ(AcceleratorCommand({0xC0, C}), cmd::PanelTerminal);
    EXPECT_EQ(AcceleratorCommand({VK_ADD, C}), cmd::ViewZoomIn);
    int entries = CopyAcceleratorTableW(table, nullptr, 0);
    // 120 rows give 129 key bindings; the 14 flag-1 rows hold one each.
    EXPECT_EQ(entries, 129 - 14);

    // Several commands hold F12 and Ctrl+B; the first in table order is named.
    EXPECT_EQ(CommandOfShortcut({VK_F12, 0}), cmd::ViewMarkdownReadingView);
    EXPECT_EQ(CommandOfShortcut({'B', C}), cmd::MarkdownBold);
    EXPECT_EQ(CommandOfShortcut({'N', C}), cmd::FileNew);
    EXPECT_EQ(CommandOfShortcut({'N', C | A | S}), 0);
}

TEST(Commands, SetShortcutsRebuildsTheAccelerators) {
    LoadFromSettings("");
    // Building the table before the change makes the checks prove a rebuild; otherwise the first
    // build would already contain the new key.
    GetAccelerators();
    SetShortcuts(cmd::FileNew, {{'M', C}});
    EXPECT_EQ(ShortcutsOf(cmd::FileNew), (ShortcutList{{'M', C}}));
    EXPECT_EQ(AcceleratorCommand({'M', C}), cmd::FileNew);  // File.New comes before Search.Mark
    EXPECT_EQ(AcceleratorCommand({'N', C}), 0);
    EXPECT_EQ(CommandOfShortcut({'M', C}), cmd::FileNew);

    SetShortcuts(cmd::FileNew, {});
    // Search.Mark holds Ctrl+M by default, so it has to be cleared as well before the key is free.
    SetShortcuts(cmd::SearchMark, {});
    EXPECT_EQ(AcceleratorCommand({'M', C}), 0);
    EXPECT_EQ(CommandShortcutText(cmd::FileNew), L"");

    // An id without a row may hold shortcuts too, but gets no accelerator.
    SetShortcuts(7000, {{'Q', C | A}});
    EXPECT_EQ(CommandOfShortcut({'Q', C | A}), 7000);
    EXPECT_EQ(AcceleratorCommand({'Q', C | A}), 0);
    // Removing the bindings is a difference from the defaults, hence the lines with an empty
    // value. The shortcut of 7000 is not written, as there is no row to give it a name.
    EXPECT_EQ(SavedSection().entries, (Entries{{L"File.New", L""}, {L"Search.Mark", L""}}));

    LoadFromSettings("");
    EXPECT_EQ(CommandOfShortcut({'Q', C | A}), 0);
    EXPECT_TRUE(ShortcutsOf(7000).empty());
}

TEST(Commands, OverridesFromTheSettings) {
    const char* const file =
        "[General]\n"
        "Theme=Dark\n"
        "[shortcuts]\n"
        "file.new=Ctrl+M\n"                                   // any case of the name
        "File.Close=\n"                                        // no shortcut at all
        "Line.Duplicate=nonsense\n"                            // mistyped: the defaults stay
        "File.Open=Ctrl+O\n"                                   // same as the defaults
        "No.Such=Ctrl+K\n"                                     // unknown command
        "=Ctrl+J\n"                                            // no name
        "File.Save=Ctrl+1\n"                                   // replaced by the later entry
        "FILE.SAVE = ctrl+shift+s | F9 | | Ctrl+Shift+S \n"
        "Edit.Undo=Ctrl+Z|Alt+Backspace\n"                     // a flag-1 row
        "Search.Find=Ctrl+F|Ctrl+F\n"                          // repeated
        "Mode.Expert=Ctrl+Shift+3|F0|Ctrl+\n"                  // one piece mistyped: the defaults stay
        "[Editing]\n"
        "TabWidth=4\n";
    SettingsFile.Parse(file);
    LoadSettings();
    LoadShortcuts();
    EXPECT_EQ(ShortcutsOf(cmd::FileNew), (ShortcutList{{'M', C}}));
    EXPECT_TRUE(ShortcutsOf(cmd::FileClose).empty());
    EXPECT_EQ(ShortcutsOf(cmd::LineDuplicate), DefaultShortcuts(cmd::LineDuplicate));
    EXPECT_EQ(ShortcutsOf(cmd::FileOpen), (ShortcutList{{'O', C}}));
    // The later of the two File.Save lines wins as a whole. Its blank piece is skipped without
    // making the line mistyped, and the repeated Ctrl+Shift+S stays in its place.
    EXPECT_EQ(ShortcutsOf(cmd::FileSave), (ShortcutList{{'S', C | S}, {VK_F9, 0}, {'S', C | S}}));
    EXPECT_EQ(ShortcutsOf(cmd::SearchFind), (ShortcutList{{'F', C}, {'F', C}}));
    EXPECT_EQ(ShortcutsOf(cmd::ModeExpert), DefaultShortcuts(cmd::ModeExpert));
    EXPECT_EQ(ShortcutsOf(cmd::FileSaveAs), DefaultShortcuts(cmd::FileSaveAs));
    // The notice at start names the mistyped ones.
    EXPECT_NE(SettingsStartNotice().find(L"[Shortcuts] Line.Duplicate, [Shortcuts] Mode.Expert"), std::wstring::npos)
        << ToUtf8(SettingsStartNotice());

    EXPECT_EQ(AcceleratorCommand({'W', C}), 0);
    EXPECT_EQ(AcceleratorCommand({VK_F4, C}), 0);
    EXPECT_EQ(AcceleratorCommand({'S', C | S}), cmd::FileSave);  // before File.SaveAs in the table
    EXPECT_EQ(AcceleratorCommand({VK_BACK, A}), 0);                // Edit.Undo stays with the control

    // Nothing changed: every line stays as written, those of unknown and mistyped commands too.
    const Entries asRead = SettingsFile.Entries(L"Shortcuts");
    // The size is checked first so that the comparison below can't pass on two empty lists. The 11
    // lines include both spellings of File.Save and the one without a name.
    ASSERT_EQ(asRead.size(), 11u);
    EXPECT_EQ(SavedSection().entries, asRead);
    // The comparison by bytes also covers what the entries don't show, such as the blanks around
    // "=" and the section's lower-case name.
    EXPECT_EQ(SettingsFile.Bytes(), file);

    // A changed command's lines, and only those: its first line takes the list in the table's spelling
    // and text, a later one goes; back at the defaults it has none; a new one is added at the end.
    SetShortcuts(cmd::FileSave, {{VK_F12, 0}});
    // Of the 11 lines, File.New's goes, the second File.Save line goes and Edit.Copy's is added,
    // which leaves the 10 below. Line.Duplicate was mistyped, but it is now set on purpose and so
    // gets an empty value; Mode.Expert was not touched and keeps its text.
    SetShortcuts(cmd::FileNew, DefaultShortcuts(cmd::FileNew));
    SetShortcuts(cmd::LineDuplicate, {});
    SetShortcuts(cmd::EditCopy, {{'C', C}, {VK_INSERT, C}});
    EXPECT_EQ(SavedSection().entries, (Entries{
                                          {L"File.Close", L""},
                                          {L"Line.Duplicate", L""},
                                          {L"File.Open", L"Ctrl+O"},
                                          {L"No.Such", L"Ctrl+K"},
                                          {L"", L"Ctrl+J"},
                                          {L"File.Save", L"F12"},
                                          {L"Edit.Undo", L"Ctrl+Z|Alt+Backspace"},
                                          {L"Search.Find", L"Ctrl+F|Ctrl+F"},
                                          {L"Mode.Expert", L"Ctrl+Shift+3|F0|Ctrl+"},
                                          {L"Edit.Copy", L"Ctrl+C|Ctrl+Ins"},
                                      }));
    EXPECT_EQ(SettingsFile.Bytes(),
              "[General]\nTheme=Dark\n[shortcuts]\nFile.Close=\nLine.Duplicate=\nFile.Open=Ctrl+O\nNo.Such=Ctrl+K\n"
              "=Ctrl+J\nFile.Save=F12\nEdit.Undo=Ctrl+Z|Alt+Backspace\nSearch.Find=Ctrl+F|Ctrl+F\n"
              "Mode.Expert=Ctrl+Shift+3|F0|Ctrl+\nEdit.Copy=Ctrl+C|Ctrl+Ins\n[Editing]\nTabWidth=4\n");

    // What was written loads to the same shortcuts.
    LoadFromSettings(SettingsFile.Bytes().c_str());
    EXPECT_EQ(ShortcutsOf(cmd::FileSave), (ShortcutList{{VK_F12, 0}}));
    // An empty value loads as "no shortcut" and not as the defaults, or a removed binding would
    // come back at the next start.
    EXPECT_TRUE(ShortcutsOf(cmd::LineDuplicate).empty());
    EXPECT_EQ(ShortcutsOf(cmd::EditCopy), (ShortcutList{{'C', C}, {VK_INSERT, C}}));

    // Reset All gives every command its defaults and keeps the lines of commands this version lacks.
    ResetAllShortcuts();
    EXPECT_EQ(ShortcutsOf(cmd::FileSave), DefaultShortcuts(cmd::FileSave));
    // Even File.Open's line goes, although it only repeated the default; the two lines that belong
    // to no known command remain.
    EXPECT_EQ(SavedSection().entries, (Entries{{L"No.Such", L"Ctrl+K"}, {L"", L"Ctrl+J"}}));
    LoadFromSettings("");
}

TEST(Commands, ShortcutsSurviveTheSettingsFile) {
    testsupport::TempDir dir;
    std::wstring path = dir / L"Orvane.ini";
    LoadFromSettings("");
    SetShortcuts(cmd::FileNew, {{0xE2, C}, {VK_F5, A | S}});  // a key without a name, and a second binding
    SetShortcuts(cmd::PanelTerminal, {{0xDC, C}});
    SaveShortcuts();
    ASSERT_TRUE(SettingsFile.Save(path));

    // Clearing the settings in memory, with the check that the defaults are back, makes sure that
    // the values below come from the file on disk.
    SettingsFile.Parse("");
    LoadShortcuts();
    EXPECT_EQ(ShortcutsOf(cmd::FileNew), DefaultShortcuts(cmd::FileNew));
    ASSERT_TRUE(SettingsFile.Load(path));
    LoadShortcuts();
    EXPECT_EQ(ShortcutsOf(cmd::FileNew), (ShortcutList{{0xE2, C}, {VK_F5, A | S}}));
    EXPECT_EQ(ShortcutsOf(cmd::PanelTerminal), (ShortcutList{{0xDC, C}}));
    // The stored text joins the bindings with a bar: 0xE2 has no name and becomes VKE2, and Alt is
    // written before Shift.
    EXPECT_EQ(SettingsFile.GetString(L"Shortcuts", L"File.New", L"?"), L"Ctrl+VKE2|Alt+Shift+F5");
    EXPECT_EQ(SettingsFile.GetString(L"Shortcuts", L"Panel.Terminal", L"?"), L"Ctrl+\\");
}
