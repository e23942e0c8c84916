// What the panels built around a tree view and a tool bar (Project, Folder Workspace) share: their
// colours, the item under the cursor, an item's data and the tool-bar buttons.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "shell/ToolBar.h"

// Themes the panel's children for the current theme, gives the tree the panel colours, sizes the bar
// for its DPI and repaints the panel.
void ThemeTreePanel(HWND panel, HWND tree, ToolBar& bar);
// The lParam of a tree item; 0 for none.
LPARAM TreeItemData(HWND tree, HTREEITEM item);
// The first item, roots first and then depth first among the items made so far, whose lParam matches;
// null for none.
HTREEITEM FindTreeItem(HWND tree, const std::function<bool(LPARAM)>& match);
// The item under the cursor, selected (null when there is none), and the cursor's screen position.
HTREEITEM SelectItemUnderCursor(HWND tree, POINT& screen);
// A tool-bar button with a glyph whose tooltip, and label, is the translated text.
ToolBar::Button GlyphButton(int id, wchar_t glyph, const wchar_t* tooltip);
