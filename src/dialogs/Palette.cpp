/*
 * Turns the text typed into the palette into a list of items and carries out the one chosen. The
 * first character picks the source: a colon for a line number, @ for symbols, # for open tabs, and
 * otherwise commands, joined by languages, themes and recent files once there is text. Collect
 * empties items and visible and refills only items, while the index given to Execute counts in
 * visible. Execute hides the palette and then acts on the window it was opened for. Tab items hold
 * plain pointers to windows and documents, so FrameClosed must drop the lists when a window they
 * name goes.
 */
#include "dialogs/Palette.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cwchar>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "languages/Symbols.h"
#include "lsp/Lsp.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"

namespace {

// CollectCommands reads the recent commands under this section and prefix and RememberCommand
// writes them there, so the two must keep using the same pair.
constexpr const wchar_t* kRecentSection = L"Palette";
constexpr const wchar_t* kRecentPrefix = L"Recent";

// The category word of each command group.
struct Category {
    const char* group;
    const wchar_t* word;
};
// The group is compared whole and with its case; the word is English here and translated only when
// CommandCategory looks it up.
constexpr Category kCommandCategories[] = {
    {"Line", L"Line"},       {"Case", L"Case"},         {"Blank", L"Whitespace"}, {"Select", L"Selection"},
    {"Mark", L"Mark"},       {"Fold", L"Fold"},         {"Unfold", L"Unfold"},    {"Panel", L"Panel"},
    {"Code", L"Encode"},     {"Convert", L"Convert"},   {"Format", L"Format"},    {"Hash", L"Hash"},
    {"Eol", L"Line Endings"}, {"File", L"File"},        {"Edit", L"Edit"},        {"Search", L"Search"},
    {"Bookmark", L"Bookmark"}, {"View", L"View"},       {"Mode", L"Mode"},        {"Language", L"Language"},
    {"Text", L"Text"},       {"Project", L"Project"},   {"Tools", L"Tools"},      {"Macro", L"Macro"},
    {"Script", L"Script"},   {"Compare", L"Compare"},   {"Window", L"Window"},    {"Help", L"Help"},
    {"Spell", L"Spell"},
};

// The recent-file item's name and folder: the text after the last separator, and the text before it
// (a drive's root keeps its separator).
void SplitRecentPath(const std::wstring& path, std::wstring& name, std::wstring& folder) {
    // Either slash separates. "C:\src\a.txt" cuts at 6 and gives "a.txt" and "C:\src"; "C:\a.txt"
    // cuts at 2, where the folder keeps its separator and is "C:\".
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        name = path;
        folder.clear();
        return;
    }
    name = path.substr(cut + 1);
    const bool driveRoot = cut == 2 && path[1] == L':' && path.find_first_of(L"\\/") == cut;
    folder = path.substr(0, driveRoot ? cut + 1 : cut);
}

// The symbols of the window's active document: the language server's, else the scanner's. A document
// of kSymbolScanLimit bytes or more is not scanned, and its text is never copied.
std::vector<Symbol> DocumentSymbols(WindowHost* frame) {
    Document* doc = frame->ActiveDoc();
    if (!doc) return {};
    // A null answer falls through to the scanner, but an empty list from the server counts as an
    // answer and is returned as it is.
    if (const std::vector<Symbol>* served = lsp::AskSymbols(doc)) return *served;
    if (doc->largeFile) return {};
    const sptr_t length = frame->ActiveView().Call(SCI_GETLENGTH);
    if (length >= kSymbolScanLimit) return {};
    return ScanSymbols(doc->Utf8Text(), doc->language);
}

void CollectCommands(WindowHost* frame, bool withText, std::vector<Palette::Item>& items) {
    // Ids in the order shown: the recent commands first, then the rest in the table's order. The
    // searches keep a recent command from appearing a second time in its table place, and a stored
    // name that no command has any more is skipped.
    std::vector<int32_t> ids;
    for (const std::wstring& name : SettingsFile.GetList(kRecentSection, kRecentPrefix)) {
        const Command* row = FindCommandByName(ToUtf8(name));
        if (row && std::find(ids.begin(), ids.end(), row->id) == ids.end()) ids.push_back(row->id);
    }
    for (const Command& row : CommandTable)
        if (std::find(ids.begin(), ids.end(), row.id) == ids.end()) ids.push_back(row.id);

    for (int32_t id : ids) {
        const Command* row = FindCommand(id);
        // The palette does not offer itself, nor a command that the window's mode or present state
        // rules out; a recent one is dropped in the same way.
        if (!row || id == cmd::ToolsCommandPalette || !CommandAllowed(id, frame->Mode()) || !frame->IsEnabled(id))
            continue;
        Palette::Item item;
        item.kind = Palette::kCommand;
        item.label = CommandCategory(*row) + L": " + PlainMenuLabel(row->label);
        item.detail = CommandShortcutText(id);
        item.checked = frame->IsChecked(id);
        item.commandId = id;
        items.push_back(std::move(item));
    }
    if (!withText) return;

    for (const Language* language : Languages::sorted) {
        Palette::Item item;
        item.kind = Palette::kLanguage;
        item.label = Format(L"Language: {0}", language->displayName);
        // Execute adds this index to the first id of the language range, so it must be the
        // language's own index and not its place in the sorted list.
        item.index = language->index;
        items.push_back(std::move(item));
    }
    const std::vector<std::wstring> themes = ThemeNames();
    for (size_t i = 0; i < themes.size(); ++i) {
        Palette::Item item;
        item.kind = Palette::kTheme;
        item.label = Substitute(Tr(L"Theme: {0}"), {Tr(themes[i].c_str())});
        // The place in ThemeNames(), which Execute adds to the theme range's first id; the
        // translated label plays no part in it.
        item.index = static_cast<int32_t>(i);
        items.push_back(std::move(item));
    }
    for (size_t i = 0; i < TheSettings.RecentFiles.size(); ++i) {
        std::wstring name, folder;
        SplitRecentPath(TheSettings.RecentFiles[i], name, folder);
        Palette::Item item;
        item.kind = Palette::kRecentFile;
        item.label = Format(L"Open Recent: {0}", name);
        item.detail = folder;
        item.index = static_cast<int32_t>(i);
        items.push_back(std::move(item));
    }
}

// Puts the command at the top of the recent list, keeping eight.
void RememberCommand(int32_t id) {
    std::vector<std::wstring> recent = SettingsFile.GetList(kRecentSection, kRecentPrefix);
    const Command* row = FindCommand(id);
    if (row && row->name && *row->name) {
        const std::wstring name = ToWide(row->name);
        // Erased before it is inserted, so a repeated command moves up instead of being listed
        // twice: with A, B, C stored, running C leaves C, A, B.
        std::erase(recent, name);
        recent.insert(recent.begin(), name);
        if (recent.size() > Palette::kMaxRecent) recent.resize(Palette::kMaxRecent);
    }
    SettingsFile.SetList(kRecentSection, kRecentPrefix, recent);
}

}  // namespace

std::wstring CommandCategory(const Command& command) {
    const std::string_view name = command.name ? command.name : "";
    // A name without a dot is its own group, since substr then takes all of it. A group missing
    // from the table is shown as it stands, untranslated.
    const std::string_view group = name.substr(0, name.find('.'));
    for (const Category& category : kCommandCategories)
        if (group == category.group) return Tr(category.word);
    return ToWide(group);
}

Palette& Palette::Instance() {
    static Palette palette;
    return palette;
}

Palette::~Palette() = default;

void Palette::Collect(const std::wstring& text) {
    items.clear();
    visible.clear();
    if (!frame) return;
    const wchar_t mode = text.empty() ? L'\0' : text[0];
    if (mode == L':') {
        // Reading stops at the first character that is no digit: ":12x" gives 12, while ":" alone
        // or ":x" gives 0 and so the prompt to type a number.
        const long long number = wcstoll(text.c_str() + 1, nullptr, 10);
        Item item;
        item.kind = kLine;
        if (number < 1) {
            item.label = Tr(L"Type a line number");
        } else {
            item.label = Sprintf(Tr(L"Go to line %lld"), number);
            // Lines are counted from 0 in the item and from 1 on screen, so ":12" stores 11;
            // symbols below follow the same rule.
            item.line = number - 1;
        }
        const long long lines = frame->ActiveView().Call(SCI_GETLINECOUNT);
        item.detail = Sprintf(Tr(L"of %lld"), lines);
        items.push_back(std::move(item));
    } else if (mode == L'@') {
        for (const Symbol& symbol : DocumentSymbols(frame)) {
            Item item;
            item.kind = kSymbol;
            item.label = symbol.name;
            item.line = symbol.line;
            item.detail = Sprintf(Tr(L"line %lld"), static_cast<long long>(symbol.line + 1));
            items.push_back(std::move(item));
        }
    } else if (mode == L'#') {
        // Tabs of every window are listed, not just those of the palette's own, so each item
        // carries its window along with its document.
        for (WindowHost* window : host::Windows()) {
            for (int pane = 0; pane < 2; ++pane) {
                for (int tab = 0; tab < window->TabCount(pane); ++tab) {
                    Document* doc = window->TabDoc(pane, tab);
                    Item item;
                    item.kind = kTab;
                    item.label = doc->DisplayName() + (doc->modified ? L" *" : L"");
                    item.detail = doc->path.empty() ? std::wstring() : ParentFolder(doc->path);
                    item.document = doc;
                    item.frame = window;
                    items.push_back(std::move(item));
                }
            }
        }
    } else {
        CollectCommands(frame, !text.empty(), items);
    }
}

// The parts are joined by commas, the checked state before the detail, as in "Label, checked,
// detail"; an empty detail adds no comma.
std::wstring Palette::ItemText(const Item& item) {
    std::wstring text = item.label;
    if (item.checked) text += std::wstring(L", ") + Tr(L"checked");
    if (!item.detail.empty()) text += L", " + item.detail;
    return text;
}

void Palette::Execute(int index) {
    if (index < 0 || static_cast<size_t>(index) >= visible.size()) return;
    // The item is copied and the window taken before Hide, because the lists and frame can be
    // cleared from then on, as FrameClosed does.
    const Item item = *visible[static_cast<size_t>(index)];
    WindowHost* owner = frame;
    Hide();
    if (!owner || !host::Alive(owner)) return;
    SetForegroundWindow(owner->Window());
    switch (item.kind) {
        case kLanguage: owner->RunCommand(idrange::kLanguageFirst + item.index); break;
        case kTheme: owner->RunCommand(idrange::kThemeFirst + item.index); break;
        case kRecentFile: owner->RunCommand(idrange::kRecentFirst + item.index); break;
        case kCommand:
            // Remembered before it runs, as the command may close the window; nothing here touches
            // owner after RunCommand.
            RememberCommand(item.commandId);
            owner->RunCommand(item.commandId);
            break;
        case kLine:
        case kSymbol: {
            EditorView& view = owner->ActiveView();
            view.GoToLine(item.line);
            SetFocus(view.hwnd);
            break;
        }
        case kTab:
            // The window or the tab may have gone since the list was made.
            if (item.frame && host::Alive(item.frame) && item.frame->HasDoc(item.document)) {
                item.frame->ActivateDoc(item.document);
                SetForegroundWindow(item.frame->Window());
            }
            break;
        default: break;
    }
}

void Palette::FrameClosed(WindowHost* closed) {
    // With tabs listed, a window other than the palette's own may be named in the items, and its
    // closing makes the list stale too.
    const bool listed = std::any_of(items.begin(), items.end(), [&](const Item& i) { return i.frame == closed; });
    if (closed != frame && !listed) return;
    if (closed == frame) {
        // With frame null, a later Collect leaves the lists empty and Execute runs nothing.
        frame = nullptr;
        Hide();
    }
    visible.clear();
    items.clear();
    // The list box is emptied with the lists, so that no row is left standing for an item that is
    // gone.
    if (list && IsWindow(list)) SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

void PaletteFrameClosed(WindowHost* frame) { Palette::Instance().FrameClosed(frame); }
