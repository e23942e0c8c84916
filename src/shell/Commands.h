// The command registry: lookups, the mode gate, keyboard shortcuts and the accelerator table.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "shell/CommandTable.h"

// One key binding. Modifiers use the accelerator-table bits.
struct Shortcut {
    uint16_t key = 0;       // virtual-key code; 0 means no key
    uint8_t modifiers = 0;  // kShortcutShift | kShortcutCtrl | kShortcutAlt
    bool operator==(const Shortcut&) const = default;
};
constexpr uint8_t kShortcutShift = FSHIFT;   // 4
constexpr uint8_t kShortcutCtrl = FCONTROL;  // 8
constexpr uint8_t kShortcutAlt = FALT;       // 16
using ShortcutList = std::vector<Shortcut>;

// ---- Lookups and the mode gate ----
const Command* FindCommand(int32_t id);
// The first row whose dotted name equals the text ignoring ASCII case.
const Command* FindCommandByName(std::string_view name);
// Whether a window of the mode may run the command (ids without a row go by their range).
bool CommandAllowed(int32_t id, UiMode mode);
// The notice shown when a command with a row is refused in a lower mode; empty without a row.
std::wstring CommandRefusedNotice(int32_t id);

// ---- Shortcut text ----
std::optional<Shortcut> ParseShortcut(std::wstring_view text);
// A "|"-separated list; invalid pieces are dropped. Null gives an empty list.
ShortcutList ParseShortcuts(const wchar_t* text);
// The stored form, or with translate the display form of the user's language.
std::wstring ShortcutText(Shortcut shortcut, bool translate);

// ---- Current shortcuts ----
ShortcutList DefaultShortcuts(int32_t id);
// Stays valid until the next change of the shortcuts.
const ShortcutList& ShortcutsOf(int32_t id);
void SetShortcuts(int32_t id, ShortcutList shortcuts);
// A command whose current list holds the shortcut (the first in table order), or 0.
int32_t CommandOfShortcut(Shortcut shortcut);
// The translated text of the command's first current shortcut; empty when it has none.
std::wstring CommandShortcutText(int32_t id);

// ---- The user's shortcuts in the settings section "Shortcuts" of SettingsFile ----
// Every command gets its defaults; each entry of the section (dotted name = shortcuts) replaces
// them. An entry for a command this version does not know is left alone; one with a shortcut that
// does not parse leaves the command its defaults and is noted for the start-up notice.
void LoadShortcuts();
// Writes into the section the commands whose shortcuts changed since they were loaded (or last
// saved): their list, or no entry when it is their defaults again. Every other entry stays as it is.
// The file itself is written when the settings are saved.
void SaveShortcuts();
// Gives every command its default shortcuts and removes the section's entries for the commands this
// version knows.
void ResetAllShortcuts();

// ---- Accelerators and translation ----
// Built on demand from the current shortcuts; null when there is none.
HACCEL GetAccelerators();
// Replaces every label and tooltip of the table by its translation (once, after loading it).
void TranslateCommands();
