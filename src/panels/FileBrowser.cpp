// The folder workspace panel: the roots and their stored list, the lazy listing of folders, the item
// menu with its file operations, renaming, and the drawing of the tree.
#include "panels/FileBrowser.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "panels/Access.h"
#include "panels/PanelHost.h"
#include "panels/ShellIcons.h"
#include "panels/TreePanel.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace {

constexpr wchar_t kWorkspaceSection[] = L"Workspace";
constexpr wchar_t kRootPrefix[] = L"Root";

// The path that this thread's WorkspaceFolderSend is handing over right now, or null.
thread_local const wchar_t* t_sentFolder = nullptr;

// Folders of version-control systems, never listed.
bool NeverListed(const wchar_t* name) {
    return !wcscmp(name, L".") || !wcscmp(name, L"..") || !wcscmp(name, L".git") || !wcscmp(name, L".svn") ||
           !wcscmp(name, L".hg");
}

// Writes one root into the stored list as it is now: another window may have added or removed roots
// of its own since this panel read the list.
void StoreRoot(const std::wstring& path, bool add) {
    std::vector<std::wstring> roots = SettingsFile.GetList(kWorkspaceSection, kRootPrefix);
    const bool held = std::any_of(roots.begin(), roots.end(), [&](const std::wstring& r) { return EqualsNoCase(r, path); });
    if (add == held) return;
    if (add) roots.push_back(path);
    else std::erase_if(roots, [&](const std::wstring& r) { return EqualsNoCase(r, path); });
    SettingsFile.SetList(kWorkspaceSection, kRootPrefix, roots);
}

// The path with `from` at its start (a whole folder, ignoring case) replaced by `to`; empty when the
// path is not `from` itself nor inside it.
std::wstring MovedPath(const std::wstring& path, const std::wstring& from, const std::wstring& to) {
    if (path.size() < from.size() || !EqualsNoCase(std::wstring_view(path).substr(0, from.size()), from)) return {};
    if (path.size() == from.size()) return to;
    const wchar_t next = path[from.size()];
    if (next != L'\\' && next != L'/') return {};
    return to + path.substr(from.size());
}

// Makes an empty file or a folder where nothing is yet: a file or folder that appeared since the
// name was chosen is never truncated. False with the system's error code.
bool MakeNew(const std::wstring& path, bool folder, DWORD& error) {
    if (folder) {
        if (CreateDirectoryW(path.c_str(), nullptr)) return true;
        error = GetLastError();
        return false;
    }
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    CloseHandle(file);
    return true;
}

}  // namespace

bool IsPlainItemName(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

WorkspaceFolderSend::WorkspaceFolderSend(const wchar_t* path) : previous_(t_sentFolder) { t_sentFolder = path; }

WorkspaceFolderSend::~WorkspaceFolderSend() { t_sentFolder = previous_; }

bool WorkspaceFolderSend::Expected(LPARAM lParam) {
    // A message sent by another thread or program arrives while this thread waits in a message call:
    // InSendMessage tells it from this thread's own SendMessage, which is a plain call.
    return t_sentFolder && reinterpret_cast<const wchar_t*>(lParam) == t_sentFolder && !InSendMessage();
}

std::vector<std::wstring> StoredWorkspaceRoots() { return SettingsFile.GetList(kWorkspaceSection, kRootPrefix); }

void OpenWorkspaceFolder(WindowHost& window, const std::wstring& folder) {
    window.ShowPanel(kPanelFileBrowser, true);
    PanelHost* panels = window.Panels();
    Panel* workspace = panels ? panels->Get(kPanelFileBrowser, false) : nullptr;
    if (!workspace || !workspace->hwnd) return;
    // The panel takes the message only while this send is marked as ours.
    const WorkspaceFolderSend sending(folder.c_str());
    SendMessageW(workspace->hwnd, kMsgAddWorkspaceFolder, 0, reinterpret_cast<LPARAM>(folder.c_str()));
}

FileBrowserPanel::~FileBrowserPanel() {
    // The items free their nodes as they go.
    if (tree) TreeView_DeleteAllItems(tree);
    if (hwnd) DestroyWindow(hwnd);
}

const wchar_t* FileBrowserPanel::Title() const { return Tr(L"Folder Workspace"); }

bool FileBrowserPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    if (!bar.Create(hwnd)) return false;
    SetToolButtons();
    const int dpi = Dpi();
    tree = CreateWindowExW(0, WC_TREEVIEWW, L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS |
                               TVS_SHOWSELALWAYS | TVS_TRACKSELECT,
                           0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
                           GetModuleHandleW(nullptr), nullptr);
    if (!tree) return false;
    TreeView_SetExtendedStyle(tree, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
    SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(static_cast<UINT>(dpi))), FALSE);
    TreeView_SetImageList(tree, TreeImageList(dpi), TVSIL_NORMAL);
    access::SetAccessibleName(tree, Tr(L"Folders"));
    ThemeChanged();
    // Roots whose folder is gone are not shown, and stay stored.
    for (const std::wstring& root : StoredWorkspaceRoots())
        if (FolderExists(root)) AddRoot(root, false);
    return true;
}

void FileBrowserPanel::SetToolButtons() {
    bar.SetButtons({GlyphButton(kAddFolderId, 0xE8F4, L"Add folder to workspace"),
                    GlyphButton(kRefreshId, 0xE72C, L"Refresh (F5)"), GlyphButton(kCollapseId, 0xE70E, L"Collapse all")});
}

void FileBrowserPanel::ThemeChanged() { ThemeTreePanel(hwnd, tree, bar); }

void FileBrowserPanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    if (tree) TreeView_SetImageList(tree, TreeImageList(dpi), TVSIL_NORMAL);
}

void FileBrowserPanel::Focus() {
    if (tree) SetFocus(tree);
}

LRESULT FileBrowserPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgAddWorkspaceFolder && lParam) {
        if (WorkspaceFolderSend::Expected(lParam)) AddRoot(reinterpret_cast<const wchar_t*>(lParam), true);
        return 0;
    }
    return Panel::HandleMessage(message, wParam, lParam);
}

void FileBrowserPanel::Layout(int width, int height) {
    if (!bar.hwnd || !tree) return;
    const int top = MulDiv(34, Dpi(), 96);
    auto size = [](int n) { return n < 1 ? 0 : n; };
    MoveWindow(bar.hwnd, 0, 0, size(width), top, TRUE);
    MoveWindow(tree, 0, top, size(width), size(height - top), TRUE);
}

void FileBrowserPanel::OnCommand(int id, int, HWND) {
    switch (id) {
        case kAddFolderId: RunItemCommand(kAddRoot, nullptr); break;
        case kRefreshId: RefreshAll(); break;
        case kCollapseId:
            for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root))
                TreeView_Expand(tree, root, TVE_COLLAPSE);
            break;
        default: break;
    }
}

// ---- Roots and items ----

FileBrowserPanel::Node* FileBrowserPanel::NodeOf(HTREEITEM item) const {
    return reinterpret_cast<Node*>(TreeItemData(tree, item));
}

std::vector<std::wstring> FileBrowserPanel::Roots() const {
    std::vector<std::wstring> roots;
    if (!tree) return roots;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
        if (const Node* node = NodeOf(item)) roots.push_back(node->path);
    return roots;
}

void FileBrowserPanel::AddRoot(const std::wstring& path, bool save) {
    if (!tree || path.empty()) return;
    std::wstring full = FullPath(path);
    // "C:\a\" and "C:\a" are one folder; a drive root keeps its backslash.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        const Node* node = NodeOf(item);
        if (node && EqualsNoCase(node->path, full)) {
            TreeView_SelectItem(tree, item);
            Populate(item);
            TreeView_Expand(tree, item, TVE_EXPAND);
            return;
        }
    }
    HTREEITEM item = InsertNode(TVI_ROOT, full, true, true);
    if (!item) return;
    // Read here: a tree view does not always announce the expansion that the program asks for.
    Populate(item);
    TreeView_Expand(tree, item, TVE_EXPAND);
    TreeView_SelectItem(tree, item);
    if (save) StoreRoot(full, true);
}

void FileBrowserPanel::RemoveRoot(HTREEITEM item) {
    const Node* node = NodeOf(item);
    if (!node || !node->isRoot) return;
    const std::wstring path = node->path;
    TreeView_DeleteItem(tree, item);
    StoreRoot(path, false);
}

HTREEITEM FileBrowserPanel::InsertNode(HTREEITEM parent, const std::wstring& path, bool isFolder, bool isRoot) {
    auto* node = new Node{path, isFolder, false, isRoot};
    std::wstring text = FileName(path);
    // A drive root ("C:\") has nothing after its separator: it is shown whole.
    if (isRoot && text.empty()) text = path;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = text.data();
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    insert.item.cChildren = isFolder ? 1 : 0;
    if (isFolder) {
        insert.item.iImage = FolderIconIndex(false);
        insert.item.iSelectedImage = FolderIconIndex(true);
    } else {
        insert.item.iImage = insert.item.iSelectedImage = FileIconIndex(path);
    }
    HTREEITEM item = TreeView_InsertItem(tree, &insert);
    if (!item) delete node;
    return item;
}

void FileBrowserPanel::Populate(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || !node->isFolder || node->loaded) return;
    node->loaded = true;
    std::vector<std::wstring> folders, files;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(JoinPath(node->path, L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (NeverListed(found.cFileName)) continue;
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files).push_back(found.cFileName);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    auto shellOrder = [](const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; };
    std::sort(folders.begin(), folders.end(), shellOrder);
    std::sort(files.begin(), files.end(), shellOrder);
    // The node may go with a message handled below; its path is kept apart.
    const std::wstring folder = node->path;
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& name : folders) InsertNode(item, JoinPath(folder, name), true, false);
    for (const std::wstring& name : files) InsertNode(item, JoinPath(folder, name), false, false);
    if (folders.empty() && files.empty()) {
        TVITEMW tv{};
        tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
        tv.hItem = item;
        tv.cChildren = 0;
        TreeView_SetItem(tree, &tv);
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
}

void FileBrowserPanel::RefreshItem(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || !node->isFolder) return;
    const bool expanded = (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    while (HTREEITEM child = TreeView_GetChild(tree, item)) TreeView_DeleteItem(tree, child);
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    node->loaded = false;
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.cChildren = 1;
    // Without its "expanded once" mark the next expansion by the user is announced again.
    tv.stateMask = TVIS_EXPANDEDONCE;
    tv.state = 0;
    TreeView_SetItem(tree, &tv);
    if (expanded) {
        Populate(item);
        TreeView_Expand(tree, item, TVE_EXPAND);
    }
}

void FileBrowserPanel::RefreshAll() {
    if (!tree) return;
    for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root)) RefreshItem(root);
}

HTREEITEM FileBrowserPanel::ItemOfPath(const std::wstring& path) const {
    return FindTreeItem(tree, [&](LPARAM data) { return data && reinterpret_cast<const Node*>(data)->path == path; });
}

std::wstring FileBrowserPanel::TargetFolder(HTREEITEM item) const {
    const Node* node = NodeOf(item);
    if (!node) return {};
    return node->isFolder ? node->path : ParentFolder(node->path);
}

void FileBrowserPanel::Open(const std::wstring& path) {
    if (frame) frame->OpenPaths({path}, true);
}

// ---- Menu and commands ----

void FileBrowserPanel::ShowContextMenu(HTREEITEM item, POINT screen) {
    const Node* node = NodeOf(item);
    int chosen = 0;
    if (!node) {
        chosen = TrackPanelMenu(hwnd, screen, {{kAddRoot, L"&Add Folder to Workspace..."}});
    } else if (node->isRoot) {
        chosen = TrackPanelMenu(hwnd, screen,
                                {{kShowInExplorer, L"Show in E&xplorer"}, {kOpenTerminal, L"Open in &Terminal"},
                                 {kCopyPath, L"Copy &Path"}, {kCopyName, L"Copy &Name"}, {0, nullptr},
                                 {kFindInFolder, L"&Find in Folder..."}, {kNewFile, L"New &File..."},
                                 {kNewFolder, L"New Fol&der..."}, {0, nullptr}, {kRefresh, L"&Refresh\tF5"},
                                 {kRemoveRoot, L"Remove Folder from &Workspace"},
                                 {kAddRoot, L"&Add Folder to Workspace..."}});
    } else if (node->isFolder) {
        chosen = TrackPanelMenu(hwnd, screen,
                                {{kShowInExplorer, L"Show in E&xplorer"}, {kOpenTerminal, L"Open in &Terminal"},
                                 {kCopyPath, L"Copy &Path"}, {kCopyName, L"Copy &Name"}, {0, nullptr},
                                 {kFindInFolder, L"&Find in Folder..."}, {kNewFile, L"New &File..."},
                                 {kNewFolder, L"New Fol&der..."}, {kRename, L"Rena&me\tF2"},
                                 {kRecycle, L"Move to Recycle &Bin\tDel"}, {0, nullptr}, {kRefresh, L"&Refresh\tF5"},
                                 {kAddRoot, L"&Add Folder to Workspace..."}});
    } else {
        chosen = TrackPanelMenu(hwnd, screen,
                                {{kOpen, L"&Open"}, {kShowInExplorer, L"Show in E&xplorer"},
                                 {kOpenTerminal, L"Open in &Terminal"}, {kCopyPath, L"Copy &Path"},
                                 {kCopyName, L"Copy &Name"}, {0, nullptr}, {kFindInFolder, L"&Find in Folder..."},
                                 {kNewFile, L"New &File..."}, {kNewFolder, L"New Fol&der..."},
                                 {kRename, L"Rena&me\tF2"}, {kRecycle, L"Move to Recycle &Bin\tDel"}, {0, nullptr},
                                 {kRefresh, L"&Refresh\tF5"}, {kAddRoot, L"&Add Folder to Workspace..."}});
    }
    if (chosen) RunItemCommand(chosen, item);
}

void FileBrowserPanel::RunItemCommand(int command, HTREEITEM item) {
    const Node* node = NodeOf(item);
    const HWND owner = frame ? frame->Window() : hwnd;
    const std::wstring folder = TargetFolder(item);
    if (command == kAddRoot) {
        const std::wstring picked = dialogs::PickFolder(owner, L"", Tr(L"Add Folder to Workspace"));
        if (!picked.empty()) AddRoot(picked, true);
        return;
    }
    if (!node) return;
    const std::wstring path = node->path;
    switch (command) {
        case kOpen:
            if (!node->isFolder) Open(path);
            break;
        case kShowInExplorer: ShellOpen(path, true); break;
        case kOpenTerminal: OpenTerminal(folder); break;
        case kCopyPath: SetClipboardText(hwnd, path); break;
        case kCopyName: SetClipboardText(hwnd, FileName(path)); break;
        case kFindInFolder:
            if (!frame) break;
            frame->RunCommand(cmd::SearchFindInFiles);
            if (HWND dialog = FindDialogWindow()) SetDlgItemTextW(dialog, kFindFolder, folder.c_str());
            break;
        case kNewFile: CreateItem(item, false); break;
        case kNewFolder: CreateItem(item, true); break;
        case kRename:
            if (!node->isRoot) TreeView_EditLabel(tree, item);
            break;
        case kRecycle: Recycle(item); break;
        case kRefresh: RefreshItem(node->isFolder ? item : TreeView_GetParent(tree, item)); break;
        case kRemoveRoot: RemoveRoot(item); break;
        default: break;
    }
}

void FileBrowserPanel::OpenTerminal(const std::wstring& folder) {
    // The folder is the working folder and never part of the command line: a name holding ";" would
    // start a second command there, and a drive root's "\" would escape a closing quote. Both by their
    // full paths: by a bare name the shell would also look in the current folder, where a planted
    // program of that name would run.
    if (ShellStart(hwnd, L"", WindowsTerminalPath(), L"-d .", folder)) return;
    ShellStart(hwnd, L"", CommandPromptPath(), L"", folder);
}

void FileBrowserPanel::CreateItem(HTREEITEM item, bool folder) {
    const Node* node = NodeOf(item);
    if (!node) return;
    const HWND owner = frame ? frame->Window() : hwnd;
    const std::wstring target = TargetFolder(item);
    std::wstring name = folder ? std::wstring(Tr(L"New folder")) : std::wstring(L"new.txt");
    if (!dialogs::Prompt(owner, folder ? Tr(L"New Folder") : Tr(L"New File"), Tr(L"Name:"), name) || name.empty())
        return;
    const std::wstring path = JoinPath(target, name);
    DWORD error = ERROR_INVALID_NAME;
    const bool made = IsPlainItemName(name) && MakeNew(path, folder, error);
    if (!made && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) {
        dialogs::ShowError(owner, Format(L"{0} already exists.", name), L"");
        return;
    }
    if (!made) {
        dialogs::ShowError(owner, Format(L"Could not create {0}", name), ErrorText(error));
        return;
    }
    // The folder's item is found again: the prompt's message loop may have refreshed the tree.
    RefreshItem(ItemOfPath(target));
    if (!folder) Open(path);
}

bool FileBrowserPanel::Rename(HTREEITEM item, const std::wstring& name) {
    Node* node = NodeOf(item);
    if (!node || node->isRoot || name.empty()) return false;
    const HWND owner = frame ? frame->Window() : hwnd;
    const std::wstring oldPath = node->path;
    const std::wstring newPath = JoinPath(ParentFolder(oldPath), name);
    const bool plainName = IsPlainItemName(name);
    if (!plainName || !MoveFileExW(oldPath.c_str(), newPath.c_str(), 0)) {
        const DWORD error = plainName ? GetLastError() : ERROR_INVALID_NAME;
        dialogs::ShowError(owner, Tr(L"Could not rename."), ErrorText(error));
        return false;
    }
    node->path = newPath;
    // Open documents follow: the file itself, or everything inside a renamed folder. Left on the old
    // path, their next save would make the old folder again.
    for (const auto& doc : OpenDocuments()) {
        std::wstring moved = MovedPath(doc->path, oldPath, newPath);
        if (moved.empty() || (!node->isFolder && moved != newPath)) continue;
        doc->path = std::move(moved);
        TheApp.RefreshDoc(doc.get());
    }
    // The items below a folder name paths that are gone.
    if (node->isFolder) RefreshItem(item);
    return true;
}

bool FileBrowserPanel::Recycle(HTREEITEM item) {
    const Node* node = NodeOf(item);
    if (!node || node->isRoot) return false;
    const HWND owner = frame ? frame->Window() : hwnd;
    const std::wstring path = node->path;
    if (dialogs::Ask(owner, Format(L"Move {0} to the Recycle Bin?", FileName(path)), path,
                     {Tr(L"&Move to Recycle Bin")}) != 0)
        return false;
    std::wstring from = path;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Where there is no bin the shell asks before deleting for good rather than doing it silently; its
    // own error box gives way to the one below.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_WANTNUKEWARNING | FOF_NOERRORUI;
    const int result = SHFileOperationW(&op);
    if (result == 0 && !op.fAnyOperationsAborted) {
        // Found again: the question's message loop may have refreshed the tree meanwhile.
        if (HTREEITEM gone = ItemOfPath(path)) TreeView_DeleteItem(tree, gone);
        return true;
    }
    // Declining to delete for good is the user's own choice; anything else is a failure to report.
    if (!op.fAnyOperationsAborted)
        dialogs::ShowError(owner, Format(L"Could not move {0} to the Recycle Bin.", FileName(path)),
                           Format(L"{0}\n{1}", path, ErrorText(static_cast<DWORD>(result))));
    return false;
}

// ---- Notifications ----

LRESULT FileBrowserPanel::CustomDraw(NMTVCUSTOMDRAW* draw) {
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const Theme& theme = CurrentTheme();
    const Node* node = reinterpret_cast<const Node*>(draw->nmcd.lItemlParam);
    const bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
    if (node && node->isRoot && !selected) {
        draw->clrText = theme.Accent;
        draw->clrTextBk = theme.PanelBack;
    } else {
        draw->clrText = theme.PanelText;
        draw->clrTextBk = selected ? theme.Selection : theme.PanelBack;
    }
    return CDRF_DODEFAULT;
}

LRESULT FileBrowserPanel::OnNotify(NMHDR* header) {
    if (!tree || header->hwndFrom != tree) return 0;
    switch (header->code) {
        case NM_CUSTOMDRAW: return CustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
        case TVN_ITEMEXPANDINGW: {
            auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
            if (view->action & TVE_EXPAND) Populate(view->itemNew.hItem);
            return 0;
        }
        case TVN_DELETEITEMW:
            delete reinterpret_cast<Node*>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
            return 0;
        case TVN_BEGINLABELEDITW: {
            const Node* node = NodeOf(reinterpret_cast<NMTVDISPINFOW*>(header)->item.hItem);
            if (!node || node->isRoot) return TRUE;
            if (HWND edit = TreeView_GetEditControl(tree)) SetExplorerTheme(edit, IsDarkTheme());
            return FALSE;
        }
        case TVN_ENDLABELEDITW: {
            const auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
            if (!info->item.pszText || !*info->item.pszText) return FALSE;
            return Rename(info->item.hItem, info->item.pszText) ? TRUE : FALSE;
        }
        case TVN_KEYDOWN: {
            const WORD key = reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey;
            HTREEITEM item = TreeView_GetSelection(tree);
            const Node* node = NodeOf(item);
            if (key == VK_F5) RefreshAll();
            else if (!node) return 0;
            else if (key == VK_RETURN && !node->isFolder) Open(node->path);
            else if (key == VK_F2) TreeView_EditLabel(tree, item);
            else if (key == VK_DELETE && !node->isRoot) RunItemCommand(kRecycle, item);
            return 0;
        }
        case NM_DBLCLK: {
            const Node* node = NodeOf(TreeView_GetSelection(tree));
            if (node && !node->isFolder) Open(node->path);
            return 0;
        }
        case NM_RCLICK: {
            POINT screen{};
            HTREEITEM item = SelectItemUnderCursor(tree, screen);
            ShowContextMenu(item, screen);
            return TRUE;
        }
        default: return 0;
    }
}
