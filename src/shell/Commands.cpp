#include "shell/Commands.h"

#include <unordered_map>

#include "base/IniFile.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace {

struct KeyName {
    uint16_t key;
    const wchar_t* name;
};

// Names of the keys that are neither letters, digits nor F1-F24, used in both directions.
constexpr KeyName kKeyNames[] = {
    {0x08, L"Backspace"}, {0x09, L"Tab"},     {0x0D, L"Enter"},   {0x1B, L"Esc"},     {0x20, L"Space"},
    {0x21, L"PgUp"},      {0x22, L"PgDn"},    {0x23, L"End"},     {0x24, L"Home"},    {0x25, L"Left"},
    {0x26, L"Up"},        {0x27, L"Right"},   {0x28, L"Down"},    {0x2D, L"Ins"},     {0x2E, L"Del"},
    {0x03, L"Break"},     {0x13, L"Pause"},   {0x5D, L"Menu"},    {0x60, L"Num 0"},   {0x61, L"Num 1"},
    {0x62, L"Num 2"},     {0x63, L"Num 3"},   {0x64, L"Num 4"},   {0x65, L"Num 5"},   {0x66, L"Num 6"},
    {0x67, L"Num 7"},     {0x68, L"Num 8"},   {0x69, L"Num 9"},   {0x6A, L"Num *"},   {0x6B, L"Num +"},
    {0x6D, L"Num -"},     {0x6E, L"Num ."},   {0x6F, L"Num /"},   {0xBA, L";"},       {0xBB, L"="},
    {0xBC, L","},         {0xBD, L"-"},       {0xBE, L"."},       {0xBF, L"/"},       {0xC0, L"`"},
    {0xDB, L"["},         {0xDC, L"\\"},      {0xDD, L"]"},       {0xDE, L"'"},
};

constexpr KeyName kKeyAliases[] = {{0x2E, L"Delete"}, {0x2D, L"Insert"}, {0x1B, L"Escape"}, {0x0D, L"Return"}};

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// The key part of a shortcut text (after the modifiers), or 0.
uint16_t ParseKey(std::wstring_view rest) {
    if (rest.size() == 1) {
        wchar_t c = rest[0];
        if (c >= L'a' && c <= L'z') return static_cast<uint16_t>(c - L'a' + L'A');
        if ((c >= L'A' && c <= L'Z') || IsAsciiDigit(c)) return c;
    }
    if (rest.size() >= 2 && (rest[0] == L'F' || rest[0] == L'f') && IsAsciiDigit(rest[1])) {
        // Text after the digits is ignored ("F1x" is F1).
        unsigned number = 0;
        for (size_t i = 1; i < rest.size() && IsAsciiDigit(rest[i]); ++i) {
            number = number * 10 + (rest[i] - L'0');
            if (number > 24) return 0;
        }
        if (number < 1) return 0;
        return static_cast<uint16_t>(VK_F1 + number - 1);
    }
    for (const KeyName& k : kKeyNames) {
        if (EqualsNoCase(rest, k.name)) return k.key;
    }
    if (rest.size() == 6) {
        for (const KeyName& k : kKeyAliases) {
            if (EqualsNoCase(rest, k.name)) return k.key;
        }
    }
    // "VK" with hexadecimal digits is how keys without a name are written, so it must read back.
    if (rest.size() >= 4 && rest.size() <= 6 && (rest[0] == L'V' || rest[0] == L'v') &&
        (rest[1] == L'K' || rest[1] == L'k')) {
        unsigned value = 0;
        for (size_t i = 2; i < rest.size(); ++i) {
            int d = HexDigit(rest[i]);
            if (d < 0) return 0;
            value = value * 16 + static_cast<unsigned>(d);
        }
        return static_cast<uint16_t>(value);
    }
    return 0;
}

const wchar_t* MaybeTr(const wchar_t* text, bool translate) { return translate ? Tr(text) : text; }

// The current shortcuts of every command, by id.
std::unordered_map<int32_t, ShortcutList>& ShortcutMap() {
    static std::unordered_map<int32_t, ShortcutList> map;
    return map;
}

HACCEL& AcceleratorTable() {
    static HACCEL table = nullptr;
    return table;
}

void DestroyAccelerators() {
    HACCEL& table = AcceleratorTable();
    if (table) DestroyAcceleratorTable(table);
    table = nullptr;
}

const ShortcutList& EmptyList() {
    static const ShortcutList empty;
    return empty;
}

bool ListHolds(const ShortcutList& list, Shortcut shortcut) {
    for (const Shortcut& s : list) {
        if (s == shortcut) return true;
    }
    return false;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const Command* FindCommand(int32_t id) {
    // Built on first use; the initialisation of a function-local static is thread-safe.
    static const std::unordered_map<int32_t, const Command*> index = [] {
        std::unordered_map<int32_t, const Command*> map;
        map.reserve(CommandTable.size());
        for (const Command& c : CommandTable) map.emplace(c.id, &c);
        return map;
    }();
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

const Command* FindCommandByName(std::string_view name) {
    for (const Command& c : CommandTable) {
        if (EqualsAsciiNoCase(name, c.name)) return &c;
    }
    return nullptr;
}

bool CommandAllowed(int32_t id, UiMode mode) {
    if (const Command* c = FindCommand(id)) return mode >= c->minMode;
    auto in = [id](int32_t first, int32_t last) { return id >= first && id <= last; };
    if (in(5750, 5849) || in(5950, 6049) || in(6050, 6149) || in(6350, 6369) || in(6500, 6599)) {
        return mode >= Expert;  // external tools, scripts, templates, recent projects, plug-in commands
    }
    if (in(5850, 5949)) return mode >= Advanced;  // saved macros
    return true;
}

std::wstring CommandRefusedNotice(int32_t id) {
    const Command* c = FindCommand(id);
    if (!c) return {};
    // The fixed texts name the default keys of the mode commands, whatever the user chose.
    const wchar_t* modeKeys = c->minMode == Simple     ? L"Ctrl+Shift+1"
                              : c->minMode == Advanced ? L"Ctrl+Shift+2"
                                                       : L"Ctrl+Shift+3";
    return Format(L"{0} is available in {1} mode ({2} to switch).", PlainMenuLabel(c->label),
                  ModeName(static_cast<UiMode>(c->minMode)), Tr(modeKeys));
}

std::optional<Shortcut> ParseShortcut(std::wstring_view text) {
    std::wstring trimmed = Trim(text);
    std::wstring_view rest = trimmed;
    if (rest.empty()) return std::nullopt;
    uint8_t modifiers = 0;
    for (bool found = true; found;) {
        found = false;
        if (StartsWithNoCase(rest, L"Ctrl+")) {
            modifiers |= kShortcutCtrl;
            rest.remove_prefix(5);
            found = true;
        }
        if (StartsWithNoCase(rest, L"Alt+")) {
            modifiers |= kShortcutAlt;
            rest.remove_prefix(4);
            found = true;
        }
        if (StartsWithNoCase(rest, L"Shift+")) {
            modifiers |= kShortcutShift;
            rest.remove_prefix(6);
            found = true;
        }
    }
    uint16_t key = ParseKey(rest);
    if (key == 0) return std::nullopt;
    return Shortcut{key, modifiers};
}

ShortcutList ParseShortcuts(const wchar_t* text) {
    ShortcutList list;
    if (!text) return list;
    for (const std::wstring& piece : Split(text, L'|', true)) {
        if (auto s = ParseShortcut(piece)) list.push_back(*s);
    }
    return list;
}

std::wstring ShortcutText(Shortcut shortcut, bool translate) {
    if (shortcut.key == 0) return {};
    std::wstring text;
    if (shortcut.modifiers & kShortcutCtrl) text += MaybeTr(L"Ctrl+", translate);
    if (shortcut.modifiers & kShortcutAlt) text += MaybeTr(L"Alt+", translate);
    if (shortcut.modifiers & kShortcutShift) text += MaybeTr(L"Shift+", translate);
    uint16_t key = shortcut.key;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        text += static_cast<wchar_t>(key);
        return text;
    }
    if (key >= VK_F1 && key <= VK_F24) return text + Sprintf(L"F%d", key - VK_F1 + 1);
    for (const KeyName& k : kKeyNames) {
        if (k.key == key) return text + MaybeTr(k.name, translate);
    }
    return text + Sprintf(L"VK%02X", key);
}

ShortcutList DefaultShortcuts(int32_t id) {
    const Command* c = FindCommand(id);
    return c ? ParseShortcuts(c->keys) : ShortcutList{};
}

const ShortcutList& ShortcutsOf(int32_t id) {
    const auto& map = ShortcutMap();
    auto it = map.find(id);
    return it == map.end() ? EmptyList() : it->second;
}

void SetShortcuts(int32_t id, ShortcutList shortcuts) {
    ShortcutMap()[id] = std::move(shortcuts);
    DestroyAccelerators();
}

int32_t CommandOfShortcut(Shortcut shortcut) {
    // Table order first, so that the answer does not depend on the hash map's order.
    const auto& map = ShortcutMap();
    for (const Command& c : CommandTable) {
        auto it = map.find(c.id);
        if (it != map.end() && ListHolds(it->second, shortcut)) return c.id;
    }
    for (const auto& [id, list] : map) {
        if (!FindCommand(id) && ListHolds(list, shortcut)) return id;
    }
    return 0;
}

std::wstring CommandShortcutText(int32_t id) {
    const ShortcutList& list = ShortcutsOf(id);
    return list.empty() ? std::wstring() : ShortcutText(list.front(), true);
}

namespace {

constexpr wchar_t kShortcutsSection[] = L"Shortcuts";

// Each command's shortcuts as the settings file gave them (or as last stored into it): only a
// command whose list differs from these is written, so a line the file has for any other command,
// one that did not parse among them, stays as it is.
std::unordered_map<int32_t, ShortcutList>& StoredShortcuts() {
    static std::unordered_map<int32_t, ShortcutList> stored;
    return stored;
}

// Every "|"-separated piece of the text is a shortcut (empty and blank pieces are no pieces).
bool AllPiecesParse(const std::wstring& text) {
    for (const std::wstring& piece : Split(text, L'|', true))
        if (!Trim(piece).empty() && !ParseShortcut(piece)) return false;
    return true;
}

std::wstring StoredText(const ShortcutList& list) {
    std::wstring value;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) value += L'|';
        value += ShortcutText(list[i], false);
    }
    return value;
}

}  // namespace

void LoadShortcuts() {
    auto& map = ShortcutMap();
    map.clear();
    for (const Command& c : CommandTable) map[c.id] = ParseShortcuts(c.keys);
    ForgetUnusableSettings(kShortcutsSection);
    for (const auto& [key, value] : SettingsFile.Entries(kShortcutsSection)) {
        // A command this version does not know (a newer version's, a plug-in's) keeps its line.
        const Command* c = FindCommandByName(ToUtf8(key));
        if (!c) continue;
        // A mistyped shortcut leaves the command its default keys, not none.
        if (!AllPiecesParse(value)) {
            NoteUnusableSetting(kShortcutsSection, key);
            map[c->id] = ParseShortcuts(c->keys);
            continue;
        }
        map[c->id] = ParseShortcuts(value.c_str());
    }
    StoredShortcuts() = map;
    DestroyAccelerators();
}

void SaveShortcuts() {
    auto& stored = StoredShortcuts();
    for (const Command& c : CommandTable) {
        const ShortcutList& current = ShortcutsOf(c.id);
        auto it = stored.find(c.id);
        if (it != stored.end() && it->second == current) continue;
        const std::wstring name = ToWide(c.name);
        if (current == DefaultShortcuts(c.id)) SettingsFile.RemoveKey(kShortcutsSection, name);
        else SettingsFile.SetValues(kShortcutsSection, name, {StoredText(current)});
        stored[c.id] = current;
    }
}

void ResetAllShortcuts() {
    for (const Command& c : CommandTable) SetShortcuts(c.id, DefaultShortcuts(c.id));
    // Lines for commands this version does not know are not its to reset.
    std::erase_if(SettingsFile.FindOrAddSection(kShortcutsSection).entries,
                  [](const IniFile::Entry& e) { return FindCommandByName(ToUtf8(e.first)) != nullptr; });
    ForgetUnusableSettings(kShortcutsSection);
    StoredShortcuts() = ShortcutMap();
}

HACCEL GetAccelerators() {
    HACCEL& table = AcceleratorTable();
    if (table) return table;
    std::vector<ACCEL> entries;
    for (const Command& c : CommandTable) {
        if (c.flags & kCommandKeyToControl) continue;
        for (const Shortcut& s : ShortcutsOf(c.id)) {
            entries.push_back(ACCEL{static_cast<BYTE>(s.modifiers | FVIRTKEY), s.key, static_cast<WORD>(c.id)});
        }
    }
    if (entries.empty()) return nullptr;
    table = CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
    return table;
}

void TranslateCommands() {
    // The strings Tr returns live until the process ends, so the rows may point at them.
    for (const Command& row : CommandTable) {
        Command& c = const_cast<Command&>(row);
        c.label = Tr(c.label);
        if (c.tooltip) c.tooltip = Tr(c.tooltip);
    }
}
