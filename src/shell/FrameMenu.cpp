// The menu bar of a window and its popups. The bar holds, for now, the commands that the window
// itself carries out: new and close, the modes, the split view, full screen and distraction-free.
#include "shell/FrameMenu.h"

#include <cwctype>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"

namespace {

const char* const kCommonLanguageIds[] = {"batch", "c",      "cpp",        "cs",     "csharp", "css",   "html",
                                          "ini",   "java",   "javascript", "js",     "json",   "lua",   "markdown",
                                          "perl",  "php",    "powershell", "python", "ruby",   "rust",  "bash",
                                          "shell", "sql",    "typescript", "xml",    "yaml",   "go"};

bool IsCommonLanguage(const std::string& id) {
    for (const char* common : kCommonLanguageIds)
        if (id == common) return true;
    return false;
}

std::wstring Unaccel(const std::wstring& text) { return ReplaceAll(text, L"&", L"&&"); }

void AppendRadio(HMENU menu, UINT id, const std::wstring& text) {
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.fType = MFT_STRING | MFT_RADIOCHECK;
    info.wID = id;
    info.dwTypeData = const_cast<wchar_t*>(text.c_str());
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
}

}  // namespace

// ---- MenuBuilder ----

MenuBuilder::MenuBuilder(UiMode mode, std::unordered_map<HMENU, DynamicMenu>& kinds) : mode_(mode), kinds_(kinds) {
    stack_.push_back(Open{CreateMenu(), {}, false});
}

MenuBuilder::~MenuBuilder() {
    // Popups still open when the build is abandoned are not attached anywhere.
    while (stack_.size() > 1) {
        DestroyMenu(stack_.back().menu);
        stack_.pop_back();
    }
    if (!stack_.empty() && stack_.front().menu) DestroyMenu(stack_.front().menu);
}

void MenuBuilder::FlushSeparator(Open& open) {
    if (!open.pendingSeparator) return;
    AppendMenuW(open.menu, MF_SEPARATOR, 0, nullptr);
    open.pendingSeparator = false;
}

void MenuBuilder::Push(const std::wstring& title) { stack_.push_back(Open{CreatePopupMenu(), title, false}); }

void MenuBuilder::Pop() {
    if (stack_.size() < 2) return;
    Open top = stack_.back();
    stack_.pop_back();
    if (GetMenuItemCount(top.menu) <= 0) {
        DestroyMenu(top.menu);
        return;
    }
    Open& parent = stack_.back();
    FlushSeparator(parent);
    AppendMenuW(parent.menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(top.menu), top.title.c_str());
}

void MenuBuilder::Add(int id, bool radio) {
    if (!CommandAllowed(id, mode_)) return;
    Open& top = stack_.back();
    FlushSeparator(top);
    AppendCommandItem(top.menu, id, mode_, radio);
}

void MenuBuilder::Separator() {
    Open& top = stack_.back();
    if (GetMenuItemCount(top.menu) > 0) top.pendingSeparator = true;
}

void MenuBuilder::AddDynamic(const std::wstring& title, DynamicMenu kind) {
    HMENU popup = AddSubmenu(title);
    kinds_[popup] = kind;
}

HMENU MenuBuilder::AddSubmenu(const std::wstring& title) {
    Open& top = stack_.back();
    FlushSeparator(top);
    HMENU popup = CreatePopupMenu();
    AppendMenuW(top.menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), title.c_str());
    return popup;
}

HMENU MenuBuilder::Finish() {
    while (stack_.size() > 1) Pop();
    HMENU bar = stack_.front().menu;
    stack_.front().menu = nullptr;
    return bar;
}

// ---- Items ----

std::wstring MenuItemLabel(int id) {
    const Command* command = FindCommand(id);
    if (!command) return L"?";
    std::wstring label = command->label;
    std::wstring keys = CommandShortcutText(id);
    if (!keys.empty()) label += L"\t" + keys;
    return label;
}

void AppendCommandItem(HMENU menu, int id, UiMode mode, bool radio) {
    if (!CommandAllowed(id, mode)) return;
    std::wstring label = MenuItemLabel(id);
    if (radio) {
        AppendRadio(menu, static_cast<UINT>(id), label);
    } else {
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(id), label.c_str());
    }
}

void FillEncodingMenu(HMENU menu, bool reopen) {
    const int first = reopen ? 5600 : 5500, last = reopen ? 5699 : 5599;
    HMENU sets = nullptr;
    std::vector<std::pair<std::wstring, HMENU>> groups;
    const auto& list = EncodingList();
    for (size_t j = 0; j < list.size() && first + static_cast<int>(j) <= last; ++j) {
        const EncodingChoice& choice = list[j];
        const UINT id = static_cast<UINT>(first + static_cast<int>(j));
        if (choice.group.empty()) {
            AppendRadio(menu, id, Tr(choice.label.c_str()));
            continue;
        }
        if (!sets) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            sets = CreatePopupMenu();
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sets), Tr(L"&Character Sets"));
        }
        HMENU group = nullptr;
        for (auto& [name, popup] : groups)
            if (name == choice.group) group = popup;
        if (!group) {
            group = CreatePopupMenu();
            groups.emplace_back(choice.group, group);
            AppendMenuW(sets, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(group), Tr(choice.group.c_str()));
        }
        AppendRadio(group, id, Tr(choice.label.c_str()));
    }
}

void FillLanguageMenu(HMENU menu, bool common) {
    AppendRadio(menu, 5100, Tr(L"&Normal Text"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU letters = menu;
    if (common) {
        for (const Language* language : Languages::sorted)
            if (language->index != 0 && IsCommonLanguage(language->id))
                AppendRadio(menu, static_cast<UINT>(5100 + language->index), Unaccel(language->displayName));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        letters = CreatePopupMenu();
        AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(letters), Tr(L"&More Languages"));
    }
    wchar_t previous = 0;
    HMENU current = nullptr;
    for (const Language* language : Languages::sorted) {
        if (language->index == 0 || 5100 + language->index > 5499) continue;
        wchar_t letter = language->displayName.empty() ? L'?' : static_cast<wchar_t>(towupper(language->displayName[0]));
        if (!iswalpha(letter)) letter = L'#';
        if (!current || letter != previous) {
            current = CreatePopupMenu();
            const std::wstring title = std::wstring(L"&") + letter;
            AppendMenuW(letters, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(current), title.c_str());
            previous = letter;
        }
        AppendRadio(current, static_cast<UINT>(5100 + language->index), Unaccel(language->displayName));
    }
}

HMENU BuildMenuBar(UiMode mode, std::unordered_map<HMENU, DynamicMenu>& kinds) {
    MenuBuilder b(mode, kinds);
    b.Push(Tr(L"&File"));
    b.Add(cmd::FileNew);
    b.Add(cmd::FileNewWindow);
    b.Separator();
    b.Add(cmd::FileSave);
    b.Separator();
    b.Add(cmd::FileClose);
    b.Add(cmd::FileCloseAll);
    b.Add(cmd::FileCloseOthers);
    b.Separator();
    b.Add(cmd::FileExit);
    b.Pop();

    b.Push(Tr(L"&Edit"));
    b.Add(cmd::EditUndo);
    b.Add(cmd::EditRedo);
    b.Separator();
    for (int id : {cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::EditDelete, cmd::EditSelectAll}) b.Add(id);
    b.Pop();

    b.Push(Tr(L"&View"));
    b.Push(Tr(L"&Mode"));
    b.Add(cmd::ModeSimple, true);
    b.Add(cmd::ModeAdvanced, true);
    b.Add(cmd::ModeExpert, true);
    b.Pop();
    b.Separator();
    b.Add(cmd::ViewWordWrap);
    b.Separator();
    b.Push(Tr(L"&Zoom"));
    b.Add(cmd::ViewZoomIn);
    b.Add(cmd::ViewZoomOut);
    b.Add(cmd::ViewZoomReset);
    b.Pop();
    if (mode != UiMode::Simple) {
        b.Push(Tr(L"S&plit View"));
        for (int id : {cmd::ViewSplit, cmd::ViewSplitHorizontal, cmd::ViewMoveToOther, cmd::ViewCloneToOther,
                       cmd::ViewFocusOther})
            b.Add(id);
        b.Pop();
    }
    b.Separator();
    b.Add(cmd::ViewFullScreen);
    b.Add(cmd::ViewDistractionFree);
    b.Pop();
    HMENU bar = b.Finish();

    // The mode item at the right end of the bar.
    HMENU modes = CreatePopupMenu();
    AppendCommandItem(modes, cmd::ModeSimple, mode, true);
    AppendCommandItem(modes, cmd::ModeAdvanced, mode, true);
    AppendCommandItem(modes, cmd::ModeExpert, mode, true);
    AppendMenuW(modes, MF_SEPARATOR, 0, nullptr);
    AppendCommandItem(modes, cmd::ModeSettings, mode, false);
    AppendCommandItem(modes, cmd::HelpModes, mode, false);
    const std::wstring name = ModeName(mode);
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    info.fType = MFT_STRING | MFT_RIGHTJUSTIFY;
    info.wID = 1303;
    info.hSubMenu = modes;
    info.dwTypeData = const_cast<wchar_t*>(name.c_str());
    InsertMenuItemW(bar, GetMenuItemCount(bar), TRUE, &info);
    return bar;
}

// ---- The window's popups ----

void Frame::OnInitMenuPopup(HMENU popup) {
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(popup, i, TRUE, &info) || info.hSubMenu || (info.fType & MFT_SEPARATOR) || !info.wID)
            continue;
        const int id = static_cast<int>(info.wID);
        CheckMenuItem(popup, i, MF_BYPOSITION | (IsChecked(id) ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItem(popup, i, MF_BYPOSITION | (IsEnabled(id) ? MF_ENABLED : MF_GRAYED));
    }
}

void Frame::ShowModeMenu(POINT screen) {
    HMENU popup = CreatePopupMenu();
    AppendCommandItem(popup, cmd::ModeSimple, mode, true);
    AppendCommandItem(popup, cmd::ModeAdvanced, mode, true);
    AppendCommandItem(popup, cmd::ModeExpert, mode, true);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendCommandItem(popup, cmd::ModeSettings, mode, false);
    AppendCommandItem(popup, cmd::HelpModes, mode, false);
    OnInitMenuPopup(popup);
    const int chosen =
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN, screen.x, screen.y, 0, hwnd, nullptr);
    DestroyMenu(popup);
    if (chosen) RunCommand(chosen);
}

void Frame::ShowEncodingMenu(POINT screen) {
    HMENU popup = CreatePopupMenu();
    FillEncodingMenu(popup, false);
    OnInitMenuPopup(popup);
    const int chosen =
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN, screen.x, screen.y, 0, hwnd, nullptr);
    DestroyMenu(popup);
    if (chosen) RunCommand(chosen);
}
