// The menu bar of a window and the building blocks its popups share: command items with their labels
// and shortcuts, the language and encoding lists.
#pragma once
#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Settings.h"
#include "shell/Features.h"

enum class DynamicMenu : int;

// The state of one build: a stack of open menus, each with a pending separator.
class MenuBuilder {
public:
    MenuBuilder(UiMode mode, std::unordered_map<HMENU, int>& kinds);
    ~MenuBuilder();
    MenuBuilder(const MenuBuilder&) = delete;
    MenuBuilder& operator=(const MenuBuilder&) = delete;

    void Push(const std::wstring& title);
    void Pop();
    // Appends the command when the mode allows it, after a pending separator.
    void Add(int id, bool radio = false);
    // Asks for a separator before the next item, only when the menu already has items.
    void Separator();
    void AddDynamic(const std::wstring& title, DynamicMenu kind);
    // A submenu that the feature's id range starting at rangeFirst fills each time it opens.
    void AddDynamic(const std::wstring& title, int rangeFirst);
    HMENU AddSubmenu(const std::wstring& title);
    // The menu being filled (for lists appended straight into it).
    HMENU Top() const { return stack_.back().menu; }
    // The bar, handed over to the caller.
    HMENU Finish();

private:
    struct Open {
        HMENU menu;
        std::wstring title;
        bool pendingSeparator = false;
    };
    void FlushSeparator(Open& open);
    UiMode mode_;
    std::unordered_map<HMENU, int>& kinds_;
    std::vector<Open> stack_;
};

// The menu bar of a window of the mode; dynamic submenus are recorded in kinds (a DynamicMenu, or the
// first id of the range that fills them).
HMENU BuildMenuBar(UiMode mode, std::unordered_map<HMENU, int>& kinds);
// The command's label, a tab and its first shortcut when it has one; "?" without a row.
std::wstring MenuItemLabel(int id);
// The encodings, ids 5500 (convert) or 5600 (reopen) and up.
void FillEncodingMenu(HMENU menu, bool reopen);
// The languages, ids 5100 + their index; common puts the usual ones first.
void FillLanguageMenu(HMENU menu, bool common);
class Frame;
// Empties a dynamic submenu and fills it again for its kind: a DynamicMenu, or the first id of the
// feature's range that fills it.
void FillDynamicMenu(Frame* frame, HMENU menu, int kind);
// The status bar's popups, their states set; the caller tracks and destroys them.
HMENU BuildModeMenu(Frame* frame);
HMENU BuildEncodingPopup(Frame* frame);
