// The "Project" panel (kind 1, Expert mode): the open project of its window as a tree view with a
// small tool bar, context menus, in-place renaming and files dropped from Explorer; and the project
// commands of the window (new, open, close, add) with the recent-projects list. Every change is
// written to the project file at once.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "panels/Panel.h"
#include "panels/Project.h"
#include "shell/ToolBar.h"

class WindowHost;

// The recent-projects list keeps at most this many entries.
constexpr size_t kMaxRecentProjects = 20;

// Puts the path at the front of the recent-projects list (an entry equal to it, in any case, leaves
// its old place) and cuts the list to kMaxRecentProjects.
void AddRecentProject(std::vector<std::wstring>& recent, const std::wstring& path);

// The item commands of the context menus and keys.
enum ProjectItemCommand : int {
    kItemOpen = 1,
    kItemAddCurrent = 2,
    kItemAddFiles = 3,
    kItemAddFolder = 4,
    kItemAddMagic = 5,
    kItemRename = 6,
    kItemRemove = 7,
    kItemEditFilter = 8,
    kItemRefresh = 9,
    kItemShowOnDisk = 10,
    kItemCopyPath = 11,
    kItemOpenAll = 12,
    kItemFind = 13,
    kItemClose = 14,
};

// The tree view's window procedure in front of its own (the panel in the window property
// "Orvane.ProjectPanel"): files dropped on it. A plain subclass, so that the many messages of a big
// project's entries each cost no more than the tree's own.
LRESULT CALLBACK ProjectTreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class ProjectPanel final : public Panel {
public:
    // The tool-bar commands.
    static constexpr int kNewId = 101, kOpenId = 102, kAddFilesId = 103, kAddFolderId = 104, kAddMagicId = 105,
                         kCollapseId = 106, kCloseId = 107;
    static constexpr int kTreeId = 200;

    std::unique_ptr<Node> root;  // null while no project is open
    std::wstring projectPath;    // full path of the open project file
    bool unsaved = false;        // the tree changed since the file was read or last written
    bool writable = true;        // the file was read as a project (a file of anything else is never written)
    std::wstring leftAlone;      // why a project that is not writable is left as it is, when not for that
    KeptEntries asRead;          // the file as the tree was read from it or last written (KeptFile.h)
    ToolBar toolBar;
    HWND tree = nullptr;
    HWND note = nullptr;

    ~ProjectPanel() override;
    int Kind() const override { return kPanelProject; }
    const wchar_t* Title() const override;
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;
    void OnCommand(int id, int code, HWND control) override;
    // The tree's F2 (rename), F5 (refresh), Delete (remove) and Enter (open).
    bool OwnsKey(const MSG& msg) const override { return PlainKeyIn(msg, tree, {VK_F2, VK_F5, VK_DELETE, VK_RETURN}); }

    // ---- The tree ----
    // Writes the project to its file after a change; false when none is open or the write failed
    // (then reported, and the change stays unsaved).
    bool Save();
    // Every file of the project (magic folders walked), up to kMaxProjectFiles.
    std::vector<std::wstring> ProjectFiles() const;
    // The Root or VirtualFolder node that new items go into: the selected entry's, or its nearest
    // such ancestor; the root when there is none.
    Node* TargetFolder() const;
    // Adds files (skipping one the target already holds, in any case) and folders (as magic folders)
    // to the target (the root when null), saves and selects the last one added.
    void AddPaths(Node* target, const std::vector<std::wstring>& paths);
    // Makes every entry again from the tree; the root and the virtual folders expanded before stay
    // expanded, the node to select (may be null) is selected.
    void Rebuild(const Node* select);
    // The tool-bar buttons, the tree or the note, and the layout for the current state.
    void UpdateView();
    // Makes the entry of one node (not of its children) as the last below parent.
    HTREEITEM InsertNode(HTREEITEM parent, Node* node);
    // Lists a magic or disk folder into its entry the first time it is expanded.
    void ExpandDiskFolder(HTREEITEM item);
    // Lists the folder of the entry again.
    void RefreshItem(HTREEITEM item);
    void ShowContextMenu(HTREEITEM item, POINT screen);
    void RunItemCommand(int command, HTREEITEM item);
    // Collapses every entry directly below the root entry.
    void CollapseAll();

    // ---- Whole projects ----
    // Opens the project file (already open: nothing happens); false when it cannot be read (reported).
    bool Open(const std::wstring& path);
    void OpenDialog();
    void NewProject();
    // Closes the open project, saving it first when a change of this window is still unsaved (the
    // file is otherwise left as it is: another window may have written it since). When the save
    // fails the user chooses whether to close all the same; false when the project stays open.
    bool Close();
    void AddCurrentFile();
    void AddFiles();
    void AddVirtualFolder();
    void AddMagicFolder();
    // Asks for a search (its text, case, whole word and mode, starting from the selection or the last
    // search) titled after the label, and runs Find in Files over exactly these files.
    void FindInFiles(const std::vector<std::wstring>& files, const std::wstring& label);
    // Opens every file of the project in this window without activating their tabs (asking first
    // when there are more than 40); a file another window shows is activated there. The files that
    // could not be read are reported together in one box at the end.
    void OpenAllFiles();

    // The node of an entry (null for none); the root entry.
    Node* NodeOf(HTREEITEM item) const;
    HTREEITEM RootItem() const;
    // The entry of a node; null when it has none.
    HTREEITEM ItemOf(const Node* node) const;

private:
    friend LRESULT CALLBACK ProjectTreeProc(HWND, UINT, WPARAM, LPARAM);
    // The nodes of the expanded root and virtual-folder entries, then every entry deleted: run before
    // any node that an entry points to is destroyed.
    std::set<const Node*> ClearEntries();
    // Makes the entries anew in the tree that ClearEntries emptied, in one pass over the nodes: a tree
    // view may take time in proportion to its entries to find an entry it is handed, so the entries
    // are not walked again afterwards.
    void Fill(const std::set<const Node*>& expanded, const Node* select);
    // A new tree (or none) in place of the open one, its entries gone first.
    void ReplaceTree(std::unique_ptr<Node> newRoot, std::wstring path);
    // A change costs what it touches, not the whole tree: the entry of a node just appended to its
    // parent (with the entries below it) is made as the last below the parent's entry, which gets its
    // expand button; the entry of a node about to go is deleted with those below it, and the parent's
    // entry loses its button when the node was its last child.
    HTREEITEM AddEntry(Node* node);
    // Makes the entries of every node below a folder whose own entry is `item`; the entry it made for
    // `select` (null when none).
    HTREEITEM FillBelow(const Node* folder, HTREEITEM item, const Node* select);
    void DropEntry(HTREEITEM item, const Node* node);
    // Makes the entry the selected one, scrolled into view.
    void SelectEntry(HTREEITEM item);
    // Records the entry of a project node (and of a folder, among the folders).
    void Made(Node* node, HTREEITEM item);
    void Remove(HTREEITEM item);
    void EndLabelEdit(const NMTVDISPINFOW& info);
    LRESULT CustomDraw(NMTVCUSTOMDRAW* draw);
    void OnDrop(HDROP drop);

    // The disk nodes the entries own (compared by address only, never read once their entry is gone).
    std::unordered_set<Node*> diskNodes_;
    // The entries of the root and the virtual folders, in the order they were made.
    std::vector<std::pair<const Node*, HTREEITEM>> folderItems_;
    // The entry of every node of the project tree.
    std::unordered_map<const Node*, HTREEITEM> items_;
    WNDPROC treeProc_ = nullptr;
};

// The project file of a window in Expert mode whose project panel has one open; empty otherwise. Does
// not show the panel.
std::wstring ProjectPath(WindowHost* frame);

// ---- The window's project commands ----
// The project panel of the window, shown first (and the window raised to Expert mode) when it is not
// among the left region's panels; null when it cannot be made.
ProjectPanel* ProjectPanelOf(WindowHost* window);
// Opens the project file in the window's project panel; true when both succeeded.
bool OpenProject(WindowHost* window, const std::wstring& path);
// A Project command (Project.New ... Project.OpenAll) in the window.
void RunProjectCommand(WindowHost* window, int id);
// Opens the project at the index of the recent projects list; an index past the list does nothing, a
// project file that is gone may be dropped from the list.
void OpenRecentProject(WindowHost* window, int index);
