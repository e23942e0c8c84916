// The clipboard history: texts put on the clipboard while a window is in Expert mode, newest first,
// held in memory only. Offered again by the Clipboard History panel and by a popup menu at the caret.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "panels/Panel.h"

class WindowHost;

namespace ext {
// The history of this run, newest first.
std::vector<std::wstring>& ClipboardHistory();
// Moves an equal older entry to the front or puts the text there, keeps at most the setting
// Clipboard/Max entries and refreshes every open Clipboard History panel. Empty texts and texts over
// 1,048,576 UTF-16 units are left out.
void AddToClipboardHistory(const std::wstring& text);

// The popup menu of Edit.PasteFromHistory: the first 20 entries with ids from kFirstHistoryMenuId.
constexpr int kFirstHistoryMenuId = 6450;
constexpr size_t kHistoryMenuEntries = 20;
HMENU BuildClipboardHistoryMenu();
// Shows that menu at the caret of the window's active view and pastes the chosen entry; with an
// empty history a notice says so.
void ShowClipboardHistoryMenu(WindowHost* frame);
// The label of entry i of that menu: its first line cut to 70 characters (" …" when anything was cut),
// "&" doubled, and "&1" to "&9" before the first nine.
std::wstring ClipboardMenuText(const std::wstring& entry, size_t index);
// The panel's item of an entry: its first line cut to 120 characters ("  …" when anything was cut).
std::wstring ClipboardPanelText(const std::wstring& entry);
}  // namespace ext

// The "Clipboard History" panel (kind 4): the history as a list, a status line under it.
class ClipboardPanel final : public Panel {
public:
    static constexpr int kListId = 1;
    enum MenuId : int { kMenuPaste = 1, kMenuCopy = 2, kMenuDelete = 3, kMenuClear = 4 };

    HWND list = nullptr;
    HWND status = nullptr;

    ~ClipboardPanel() override;
    int Kind() const override { return kPanelClipboard; }
    const wchar_t* Title() const override { return PanelTitle(kPanelClipboard); }
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void Focus() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout(int width, int height) override;
    void OnCommand(int id, int code, HWND control) override;

    // Refills the list and the status line.
    void Refresh();
    // Replaces the active view's selection with the selected entry and focuses that view.
    void PasteSelected();
    // Carries out a context-menu command on the selected entry.
    void RunMenuCommand(int id);
    // The selected entry's index; -1 when the selection names no entry.
    int SelectedEntry() const;
};

// The open Clipboard History panels: 16 slots, each null or a panel that exists.
std::array<ClipboardPanel*, 16>& OpenClipboardPanels();
// Refreshes every panel in OpenClipboardPanels.
void RefreshClipboardPanels();
