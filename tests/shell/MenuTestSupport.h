// Reads the items of a menu, for the menu tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace menutest {

struct Item {
    int id = 0;  // 0 for separators, placeholders and submenus
    std::wstring text;
    HMENU submenu = nullptr;
    bool separator = false;
    // The item's MFS_ bits, such as MFS_CHECKED and MFS_GRAYED.
    UINT state = 0;
};

// Lists the items in menu order, without descending into submenus. For an invalid handle the count
// is -1, so the loop never runs and the list is empty.
inline std::vector<Item> Items(HMENU menu) {
    std::vector<Item> out;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING | MIIM_STATE;
        info.dwTypeData = text;
        // Capacity including the terminator, so text is cut at 511 characters. The call overwrites
        // it with the text's length, hence a fresh value for each item.
        info.cch = 512;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        Item item;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.submenu = info.hSubMenu;
        item.id = item.submenu || item.separator ? 0 : static_cast<int>(info.wID);
        item.text = text;
        item.state = info.fState;
        out.push_back(item);
    }
    return out;
}

}  // namespace menutest
