// The "Folder Workspace" panel (kind 0): workspace folders (the roots, remembered in the settings
// file) as a tree read from disk as folders are expanded, with the file operations a person expects
// there: open, show in Explorer, terminal, copy path or name, find in folder, new file or folder,
// rename and the Recycle Bin.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "panels/Panel.h"
#include "shell/ToolBar.h"

// A window hands a folder to its workspace panel with this message; lParam points to the folder's
// NUL-terminated path. The panel takes it only while a WorkspaceFolderSend of its own thread holds
// that very pointer.
constexpr UINT kMsgAddWorkspaceFolder = WM_APP + 4;

// Set around the one SendMessage by which this thread hands a folder to a workspace panel. The
// message carries a raw pointer: posted, sent from another thread or program, or sent with any other
// pointer, it is ignored.
class WorkspaceFolderSend {
public:
    explicit WorkspaceFolderSend(const wchar_t* path);
    ~WorkspaceFolderSend();
    WorkspaceFolderSend(const WorkspaceFolderSend&) = delete;
    WorkspaceFolderSend& operator=(const WorkspaceFolderSend&) = delete;
    // Whether a kMsgAddWorkspaceFolder with this lParam, arriving now, is this thread's own send.
    static bool Expected(LPARAM lParam);

private:
    const wchar_t* previous_;
};

// The workspace roots kept in the settings file ("Workspace", "Root0", "Root1", ...).
std::vector<std::wstring> StoredWorkspaceRoots();

// Shows the window's Folder Workspace and adds the folder to it as a root (or selects the root that
// names it already): what a folder dropped on a window or named on the command line does.
void OpenWorkspaceFolder(WindowHost& window, const std::wstring& folder);

// Whether a typed name may become an item beside the others in its folder, for New File, New Folder
// and Rename alike: not empty, not "." or "..", and without "\", "/" or ":" (a separator would put
// the item in another folder, a colon would name a stream of another file).
bool IsPlainItemName(std::wstring_view name);

class FileBrowserPanel final : public Panel {
public:
    // What each tree item carries (its lParam), freed with the item.
    struct Node {
        std::wstring path;
        bool isFolder = false;
        bool loaded = false;  // a folder's children have been read
        bool isRoot = false;
    };

    // The tool-bar buttons.
    static constexpr int kAddFolderId = 101, kRefreshId = 102, kCollapseId = 103;
    static constexpr int kTreeId = 200;
    // The commands of the context menu (RunItemCommand).
    enum Command : int {
        kOpen = 1,
        kShowInExplorer = 2,
        kOpenTerminal = 3,
        kCopyPath = 4,
        kCopyName = 5,
        kFindInFolder = 6,
        kNewFile = 7,
        kNewFolder = 8,
        kRename = 9,
        kRecycle = 10,
        kRefresh = 11,
        kRemoveRoot = 12,
        kAddRoot = 13,
    };

    ToolBar bar;
    HWND tree = nullptr;

    ~FileBrowserPanel() override;
    int Kind() const override { return kPanelFileBrowser; }
    const wchar_t* Title() const override;
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;
    void OnCommand(int id, int code, HWND control) override;
    // The tree's F2 (rename), F5 (refresh), Delete (to the Recycle Bin) and Enter (open).
    bool OwnsKey(const MSG& msg) const override { return PlainKeyIn(msg, tree, {VK_F2, VK_F5, VK_DELETE, VK_RETURN}); }

    // Adds a root (its full path), or selects the root that already names that folder in any letter
    // case; with save the new root is written into the stored list.
    void AddRoot(const std::wstring& path, bool save);
    HTREEITEM InsertNode(HTREEITEM parent, const std::wstring& path, bool isFolder, bool isRoot);
    // Reads a folder's children the first time it is expanded.
    void Populate(HTREEITEM item);
    // Reads a folder again (expanded again when it was).
    void RefreshItem(HTREEITEM item);
    void RefreshAll();
    // Takes the root out of the tree and out of the stored list.
    void RemoveRoot(HTREEITEM item);
    void ShowContextMenu(HTREEITEM item, POINT screen);
    void RunItemCommand(int command, HTREEITEM item);
    void SetToolButtons();

    // The node of an item (null for none).
    Node* NodeOf(HTREEITEM item) const;
    // The first item, in tree order, whose node has exactly this path; null for none.
    HTREEITEM ItemOfPath(const std::wstring& path) const;
    // The root items' paths, in tree order.
    std::vector<std::wstring> Roots() const;
    // The folder the commands of an item act in: a folder itself, a file's folder; empty for none.
    std::wstring TargetFolder(HTREEITEM item) const;
    // Renames the item's file or folder on disk to the name; false (reported) when that fails.
    bool Rename(HTREEITEM item, const std::wstring& name);
    // Moves the item's file or folder to the Recycle Bin after asking; true when it went.
    bool Recycle(HTREEITEM item);
    // Starts a terminal in the folder: Windows Terminal, or the command prompt without it.
    void OpenTerminal(const std::wstring& folder);

private:
    void CreateItem(HTREEITEM item, bool folder);
    void Open(const std::wstring& path);
    LRESULT CustomDraw(NMTVCUSTOMDRAW* draw);
};
