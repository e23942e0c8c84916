// Helpers of the tree panels: colours, item data, the item under the cursor and glyph buttons.
#include "panels/TreePanel.h"

#include <algorithm>
#include <vector>

#include "base/DarkMode.h"
#include "base/Theme.h"
#include "base/Translate.h"

void ThemeTreePanel(HWND panel, HWND tree, ToolBar& bar) {
    if (!panel) return;
    const Theme& theme = CurrentTheme();
    // The last argument reaches ThemeChildProc as its lParam: 1 for dark, 0 for light.
    EnumChildWindows(panel, ThemeChildProc, theme.dark ? 1 : 0);
    if (tree) {
        TreeView_SetBkColor(tree, theme.PanelBack);
        TreeView_SetTextColor(tree, theme.PanelText);
    }
    bar.UpdateDpi();
    InvalidateRect(panel, nullptr, TRUE);
}

LPARAM TreeItemData(HWND tree, HTREEITEM item) {
    if (!item || !tree) return 0;
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    return TreeView_GetItem(tree, &tv) ? tv.lParam : 0;
}

// Walks the tree with its own stack instead of recursion, so deep nesting doesn't use up the call
// stack. The match function also sees 0 for an item whose data can't be read.
HTREEITEM FindTreeItem(HWND tree, const std::function<bool(LPARAM)>& match) {
    if (!tree) return nullptr;
    std::vector<HTREEITEM> stack;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) stack.push_back(item);
    // Reversed so that the first root comes off the stack first.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        if (match(TreeItemData(tree, item))) return item;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child))
            children.push_back(child);
        // Children go on in reverse so that the first one comes off next, ahead of its siblings
        // and the remaining roots. With roots A and B and children A1 and A2, the order is A, A1,
        // A2, B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

HTREEITEM SelectItemUnderCursor(HWND tree, POINT& screen) {
    GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    // The hit test needs client coordinates, so a copy is converted and screen keeps the screen
    // position for the caller.
    hit.pt = screen;
    ScreenToClient(tree, &hit.pt);
    HTREEITEM item = TreeView_HitTest(tree, &hit);
    if (item) TreeView_SelectItem(tree, item);
    return item;
}

ToolBar::Button GlyphButton(int id, wchar_t glyph, const wchar_t* tooltip) {
    ToolBar::Button button;
    button.id = id;
    button.glyph = glyph;
    button.tooltip = Tr(tooltip);
    button.label = button.tooltip;
    return button;
}
