// The project panel: the tree view that mirrors the open project, its tool bar, menus, keys,
// renaming, drops and drawing.
#include "panels/ProjectPanel.h"

#include <windowsx.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <tuple>

#include "base/DarkMode.h"
#include "base/DroppedFiles.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "panels/Access.h"
#include "panels/PanelHost.h"
#include "panels/ShellIcons.h"
#include "panels/TreePanel.h"
#include "shell/Host.h"

namespace {

// A path that names a file on another host: probing it would contact that host.
bool IsNetworkPath(const std::wstring& path) {
    // Both slash kinds count, so "//host/share" is judged the same as "\\host\share". The test
    // reads the text of the path alone and touches no disk or network.
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() < 2 || !separator(path[0]) || !separator(path[1])) return false;
    // The device prefixes "\\?\" and "\\.\" also begin with two separators but may name a local
    // file, so the four characters after them decide. "\\?\UNC\host\a.txt" has "UNC\" there and is
    // a network path; "\\?\D:\a.txt" has "D:\a" and is not. The length test comes first because
    // substr needs those characters to be there.
    if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && separator(path[3]))
        return path.size() >= 8 && EqualsNoCase(std::wstring_view(path).substr(4, 4), L"UNC\\");
    return true;
}

// Root counts as a folder here too. The panel uses this to decide what Enter and a double click
// open, which icon an entry gets and which entries are checked for a missing file.
bool IsFolderKind(NodeKind kind) { return kind != NodeKind::File && kind != NodeKind::DiskFile; }

// Holds the tree view's drawing for the life of the scope, and draws it again at its end: a change of a
// few entries then lays the entries out once, not after each step.
class HeldDrawing {
public:
    // WM_SETREDRAW sets a flag and does not count. When another hold or a refill of the tree ends
    // inside this scope, drawing is on again from there.
    explicit HeldDrawing(HWND tree) : tree_(tree) { SendMessageW(tree_, WM_SETREDRAW, FALSE, 0); }
    ~HeldDrawing() {
        // Turning the flag on does not repaint what changed in the meantime, hence the
        // invalidation of the whole window after it.
        SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(tree_, nullptr, TRUE);
    }
    // A copy would turn drawing on when it ended, while the first holder still meant to keep it
    // off.
    HeldDrawing(const HeldDrawing&) = delete;
    HeldDrawing& operator=(const HeldDrawing&) = delete;

private:
    HWND tree_;
};

// The window property under which the tree window carries its panel. Create sets it,
// ProjectTreeProc finds the panel through it and takes it off when the window goes.
const wchar_t kPanelProperty[] = L"Orvane.ProjectPanel";

}  // namespace

// Puts the path at the front and drops its older entry in any case of letters: {B, a, C} with "A"
// gives {A, B, C}, so the newest spelling is kept. The path must not refer to an entry of the list
// itself, since the erase runs before the insert reads it.
void AddRecentProject(std::vector<std::wstring>& recent, const std::wstring& path) {
    std::erase_if(recent, [&](const std::wstring& entry) { return EqualsNoCase(entry, path); });
    recent.insert(recent.begin(), path);
    // The oldest entries are at the end, so cutting the list to its limit drops those.
    if (recent.size() > kMaxRecentProjects) recent.resize(kMaxRecentProjects);
}

ProjectPanel::~ProjectPanel() {
    // The entries go while the nodes they point to still exist.
    if (tree) TreeView_DeleteAllItems(tree);
    // The tree is a child of this window and is destroyed with it. ProjectTreeProc still reads
    // treeProc_ from this object while that happens, so the window has to go here, before the
    // members do.
    if (hwnd) DestroyWindow(hwnd);
    // Entries deleted while the panel window was already going sent no notice for their nodes.
    for (Node* node : diskNodes_) delete node;
}

const wchar_t* ProjectPanel::Title() const { return Tr(L"Project"); }

// Builds the panel window first, since the tool bar, the tree and the note are its children. A
// failure of the first three ends with false; the note is optional, and every later use of it is
// guarded.
bool ProjectPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    if (!toolBar.Create(hwnd)) return false;
    const UINT dpi = static_cast<UINT>(Dpi());
    // Made without a size and without WS_VISIBLE: Layout gives it its place, and UpdateView shows
    // it when a project is open.
    tree = CreateWindowExW(0, WC_TREEVIEWW, L"",
                           WS_CHILD | WS_TABSTOP | TVS_TRACKSELECT | TVS_SHOWSELALWAYS | TVS_EDITLABELS |
                               TVS_LINESATROOT | TVS_HASBUTTONS,
                           0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
                           GetModuleHandleW(nullptr), nullptr);
    if (!tree) return false;
    TreeView_SetExtendedStyle(tree, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
    SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(dpi)), FALSE);
    TreeView_SetImageList(tree, TreeImageList(static_cast<int>(dpi)), TVSIL_NORMAL);
    access::SetAccessibleName(tree, Tr(L"Project files"));
    // The tree, not the panel window, takes the drops. WM_DROPFILES therefore arrives in
    // ProjectTreeProc, with a point in the tree's own coordinates.
    DragAcceptFiles(tree, TRUE);
    // The property goes on before the window procedure is exchanged, because ProjectTreeProc hands
    // messages to DefWindowProcW when it finds no panel or no treeProc_.
    SetPropW(tree, kPanelProperty, this);
    treeProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProjectTreeProc)));
    const std::wstring text =
        std::wstring(Tr(L"No project is open.")) + L"\r\n\r\n" +
        Tr(L"A project collects files and folders from anywhere on disk. Create or open one with the buttons "
           L"above or the Project menu, then drop files here to add them.");
    note = CreateWindowExW(0, L"Static", text.c_str(), WS_CHILD, 0, 0, 0, 0, hwnd, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
    if (note) SendMessageW(note, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(dpi)), FALSE);
    ThemeChanged();
    UpdateView();
    return true;
}

void ProjectPanel::ThemeChanged() { ThemeTreePanel(hwnd, tree, toolBar); }

void ProjectPanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    if (tree) TreeView_SetImageList(tree, TreeImageList(dpi), TVSIL_NORMAL);
}

// Without a project the tree is hidden, so the panel window itself takes the keyboard focus.
void ProjectPanel::Focus() {
    if (root && tree) SetFocus(tree);
    else if (hwnd) SetFocus(hwnd);
}

void ProjectPanel::Layout(int width, int height) {
    if (!toolBar.hwnd || !tree) return;
    // The bar is 34 units high at 96 DPI, scaled by the DPI of the tool bar's own window: at 144
    // DPI it is 51 pixels. A DPI of 0 means the call failed, and 96 stands in.
    const int bar = MulDiv(34, static_cast<int>(GetDpiForWindow(toolBar.hwnd) ? GetDpiForWindow(toolBar.hwnd) : 96), 96);
    const int margin = MulDiv(10, Dpi(), 96);
    // Keeps sizes from going negative in a very small panel: a height of 20 under a bar of 34
    // would give the tree -14, which becomes 0.
    auto size = [](int n) { return n < 1 ? 0 : n; };
    MoveWindow(toolBar.hwnd, 0, 0, size(width), size(bar), TRUE);
    MoveWindow(tree, 0, bar, size(width), size(height - bar), TRUE);
    if (note)
        MoveWindow(note, margin, bar + margin, size(width - 2 * margin), size(height - bar - 2 * margin), TRUE);
}

// Brings the buttons and the visible child window in line with whether root is set, so it has to
// run after a project is opened, replaced or closed. Tree and note share the same area, and one of
// them is shown at a time.
void ProjectPanel::UpdateView() {
    std::vector<ToolBar::Button> buttons;
    auto button = [&](int id, wchar_t glyph, const wchar_t* tip) { buttons.push_back(GlyphButton(id, glyph, tip)); };
    if (!root) {
        button(kNewId, 0xE710, L"New project");
        button(kOpenId, 0xE838, L"Open project");
    } else {
        button(kAddFilesId, 0xE8E5, L"Add files");
        button(kAddFolderId, 0xE8F4, L"Add virtual folder");
        button(kAddMagicId, 0xE8B7, L"Add magic folder (live view of a folder on disk)");
        buttons.emplace_back();
        button(kCollapseId, 0xE70E, L"Collapse all");
        button(kCloseId, 0xE711, L"Close project");
    }
    toolBar.SetButtons(std::move(buttons));
    if (tree) ShowWindow(tree, root ? SW_SHOW : SW_HIDE);
    if (note) ShowWindow(note, root ? SW_HIDE : SW_SHOW);
    Relayout();
}

void ProjectPanel::OnCommand(int id, int, HWND) {
    switch (id) {
        case kNewId: NewProject(); break;
        case kOpenId: OpenDialog(); break;
        case kAddFilesId: AddFiles(); break;
        case kAddFolderId: AddVirtualFolder(); break;
        case kAddMagicId: AddMagicFolder(); break;
        case kCollapseId: CollapseAll(); break;
        case kCloseId: Close(); break;
        default: break;
    }
}

// ---- The tree and its entries ----

Node* ProjectPanel::NodeOf(HTREEITEM item) const { return reinterpret_cast<Node*>(TreeItemData(tree, item)); }

// Fill inserts a single top-level entry, the project root, so the tree view's first root item is
// that entry.
HTREEITEM ProjectPanel::RootItem() const { return tree ? TreeView_GetRoot(tree) : nullptr; }

// Project nodes are looked up in items_; one that has no entry gives null. Nodes listed from disk
// are not in that map, and finding one of them means a search through the tree's entries.
HTREEITEM ProjectPanel::ItemOf(const Node* node) const {
    if (!node) return nullptr;
    if (const auto it = items_.find(node); it != items_.end()) return it->second;
    // A node listed from a magic folder: searched among the entries.
    if (node->kind != NodeKind::DiskFolder && node->kind != NodeKind::DiskFile) return nullptr;
    return FindTreeItem(tree, [&](LPARAM data) { return reinterpret_cast<const Node*>(data) == node; });
}

// Records a project node's entry after InsertNode made it. folderItems_ keeps the order of making,
// in which a folder comes before the folders below it; Fill relies on that order when it expands
// from the back. Magic folders are left out of it, so their expanded state does not outlast a
// rebuild.
void ProjectPanel::Made(Node* node, HTREEITEM item) {
    items_[node] = item;
    if (node->kind == NodeKind::Root || node->kind == NodeKind::VirtualFolder) folderItems_.emplace_back(node, item);
}

// Takes null as "nothing to select", so callers can pass the result of AddEntry or ItemOf as it
// is. Making the entry visible also expands the collapsed folders above it.
void ProjectPanel::SelectEntry(HTREEITEM item) {
    if (!item) return;
    TreeView_EnsureVisible(tree, item);
    TreeView_SelectItem(tree, item);
}

// Inserts and records an entry for everything below the folder, whose own entry must exist
// already. With children A (holding a1) and b, the order is A, a1, b. Returns the entry made for
// select, or null when select is not below the folder.
HTREEITEM ProjectPanel::FillBelow(const Node* folder, HTREEITEM item, const Node* select) {
    HTREEITEM selected = nullptr;
    // Depth first with a stack of our own: the folders being filled, each with its next child.
    std::vector<std::tuple<const Node*, HTREEITEM, size_t>> filling;
    filling.emplace_back(folder, item, 0);
    while (!filling.empty()) {
        // These names refer into the last element of the vector. The emplace_back at the end of
        // the loop may move the elements, so none of them may be used after it.
        auto& [above, entry, next] = filling.back();
        if (next >= above->children.size()) {
            filling.pop_back();
            continue;
        }
        // The position moves on before the insertion is tried. A child whose entry cannot be made
        // is then passed over with everything below it, and the loop does not try it forever.
        Node* child = above->children[next++].get();
        HTREEITEM made = InsertNode(entry, child);
        if (!made) continue;
        Made(child, made);
        if (child == select) selected = made;
        if (child->kind == NodeKind::VirtualFolder) filling.emplace_back(child, made, 0);
    }
    return selected;
}

// Expects the node to be in its parent's child list already. Gives null when there is no tree, no
// parent, no entry for the parent, or when the insertion fails; the node itself stays in the
// project in each of these cases.
HTREEITEM ProjectPanel::AddEntry(Node* node) {
    if (!tree || !node || !node->parent) return nullptr;
    HTREEITEM parent = ItemOf(node->parent);
    if (!parent) return nullptr;
    HTREEITEM made = InsertNode(parent, node);
    if (!made) return nullptr;
    Made(node, made);
    // A folder added with contents: the entries below it.
    if (node->kind == NodeKind::VirtualFolder) FillBelow(node, made, nullptr);
    // The parent may have been inserted as an empty folder, with a child count of 0. Without this
    // it would show no button to expand it.
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = parent;
    tv.cChildren = 1;
    TreeView_SetItem(tree, &tv);
    return made;
}

// Has to run while the node is still in its parent's child list: a list of exactly one child is
// how it knows that the parent is about to become empty. Taking the node out first would make a
// folder with two children look as if its last one went.
void ProjectPanel::DropEntry(HTREEITEM item, const Node* node) {
    if (!tree || !item || !node) return;
    const Node* parent = node->parent;
    // Its last child going, the parent's entry becomes as a folder without children is made: collapsed,
    // with nothing to expand.
    HTREEITEM above = parent && parent->children.size() == 1 ? ItemOf(parent) : nullptr;
    if (above) TreeView_Expand(tree, above, TVE_COLLAPSE);
    // The entries go, and with them the records of their nodes (TVN_DELETEITEM), before the nodes do.
    TreeView_DeleteItem(tree, item);
    if (above) {
        TVITEMW tv{};
        tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
        tv.hItem = above;
        tv.cChildren = 0;
        TreeView_SetItem(tree, &tv);
    }
}

namespace {
constexpr int kHeldNoticeMs = 8000;
}  // namespace

// Returns true when the file holds the tree. The unsaved mark is set before anything is tried and
// cleared on success alone, so each way of failing leaves it set for a later attempt.
bool ProjectPanel::Save() {
    if (!root) return false;
    unsaved = true;
    // A file that may not be written over is left untouched. leftAlone gives the particular reason
    // when there is one; otherwise the general text is shown.
    if (!writable) {
        dialogs::ShowError(frame ? frame->Window() : hwnd, Tr(L"Could not save the project."),
                           projectPath + L"\n" +
                               (leftAlone.empty() ? Tr(L"The file is not an Orvane project, so it is left as it is.")
                                                  : leftAlone));
        return false;
    }
    // What another program changed in the file since it was read (a pull) stays, merged item by item.
    std::unique_ptr<Node> merged;
    DWORD error = 0;
    const KeptWrite written = SaveProjectMerging(*root, projectPath, asRead, merged, &error);
    if (written == KeptWrite::Written) {
        unsaved = false;
        // A merge brought in changes from the file, so the merged tree takes the place of this
        // one. The entries are cleared first because they point to nodes that the assignment
        // destroys. Rebuild then finds no entries whose state it could keep, so the root alone is
        // expanded and nothing is selected.
        if (merged) {
            ClearEntries();
            root = std::move(merged);
            Rebuild(nullptr);
            UpdateView();
        }
        return true;
    }
    if (written == KeptWrite::Waiting) {
        // Another program holds it (a sync tool): the change stays unsaved here and is saved as soon as
        // that program lets go, with what the file then holds.
        if (frame)
            frame->Notify(Format(L"{0} is held by another program: the project is saved as soon as it lets go.",
                                 projectPath),
                          kHeldNoticeMs);
        // The callback holds a copy of the path and not this panel, which may be closed or show
        // another project when the file is released. It looks through the windows again and saves
        // each panel that still has this project open with unsaved changes.
        ReadKeptFileWhenLetGo(projectPath, [path = projectPath] {
            for (WindowHost* window : host::Windows())
                if (ProjectPanel* panel = ProjectPanelOf(window);
                    panel && panel->root && panel->unsaved && EqualsNoCase(panel->projectPath, path))
                    panel->Save();
        });
        return false;
    }
    // The file was refused before it could be merged. The refusal text is shown when there is one,
    // and the bare path when it is empty.
    if (written == KeptWrite::NotRead && error == ERROR_FILE_INVALID) {
        const std::wstring refusal = KeptFileRefusal(projectPath);
        dialogs::ShowError(frame ? frame->Window() : hwnd, Tr(L"Could not save the project."),
                           refusal.empty() ? projectPath : refusal);
        return false;
    }
    dialogs::ShowError(frame ? frame->Window() : hwnd, Tr(L"Could not save the project."),
                       projectPath + L"\n" + ErrorText(error));
    return false;
}

// Gathers the list anew on each call, walking magic folders on disk, so the cost grows with those
// folders. The list stops at kMaxProjectFiles.
std::vector<std::wstring> ProjectPanel::ProjectFiles() const {
    std::vector<std::wstring> files;
    if (root) root->CollectFiles(files);
    return files;
}

// Climbs from the selected node to the nearest folder that can own children. From a file listed
// inside a magic folder the way leads over the disk folders and the magic folder to the virtual
// folder or root holding it. Without a selection the root is the target.
Node* ProjectPanel::TargetFolder() const {
    if (!root) return nullptr;
    for (Node* node = NodeOf(tree ? TreeView_GetSelection(tree) : nullptr); node; node = node->parent)
        if (node->kind == NodeKind::Root || node->kind == NodeKind::VirtualFolder) return node;
    return root.get();
}

// A null target means the root. Folders become magic folders and any other path becomes a file
// entry, whether or not it exists. If the target holds D:\a.txt, adding d:\A.TXT and D:\src yields
// one new magic folder and a single save for the whole batch.
void ProjectPanel::AddPaths(Node* target, const std::vector<std::wstring>& paths) {
    if (!root || paths.empty()) return;
    if (!target) target = root.get();
    Node* last = nullptr;
    HTREEITEM lastItem = nullptr;
    HeldDrawing held(tree);
    for (const std::wstring& given : paths) {
        const std::wstring path = FullPath(given);
        if (FolderExists(path)) {
            last = target->Append(MakeNode(NodeKind::MagicFolder, {}, path));
            lastItem = AddEntry(last);
            continue;
        }
        // Compares within the target folder alone, so the same file may also stand in another
        // folder of the project. Files appended earlier in this loop are seen too, and a path
        // given twice is added once.
        const bool held = std::any_of(target->children.begin(), target->children.end(), [&](const auto& child) {
            return child->kind == NodeKind::File && EqualsNoCase(child->path, path);
        });
        if (held) continue;
        last = target->Append(MakeNode(NodeKind::File, {}, path));
        lastItem = AddEntry(last);
    }
    // Everything given was there already: nothing is written and the selection stays.
    if (!last) return;
    Save();
    SelectEntry(lastItem);
}

// Empties the tree view and returns the folders that were expanded, so that Fill can open them
// again. The project nodes themselves are untouched; nodes listed from disk are freed by the
// delete notices.
std::set<const Node*> ProjectPanel::ClearEntries() {
    std::set<const Node*> expanded;
    if (!tree) return expanded;
    for (const auto& [node, item] : folderItems_)
        if (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) expanded.insert(node);
    // The records go before the entries do. The notice sent for each deleted project entry then
    // finds nothing in items_ and has no folderItems_ list to search.
    folderItems_.clear();
    items_.clear();
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(tree);
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    return expanded;
}

// Makes all entries anew from the same nodes, which is why the node addresses in the expanded set
// still match. What magic folders had listed is dropped and read from disk again when they are
// next opened.
void ProjectPanel::Rebuild(const Node* select) { Fill(ClearEntries(), select); }

// Expects the tree view and both records to be empty, as ClearEntries leaves them. With no project
// open it adds nothing.
void ProjectPanel::Fill(const std::set<const Node*>& expanded, const Node* select) {
    if (!tree) return;
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    if (root) {
        HTREEITEM top = InsertNode(TVI_ROOT, root.get());
        if (top) Made(root.get(), top);
        HTREEITEM selected = root.get() == select ? top : nullptr;
        if (top)
            if (HTREEITEM below = FillBelow(root.get(), top, select)) selected = below;
        // Children first, then the entries above them, once every level is filled.
        for (auto it = folderItems_.rbegin(); it != folderItems_.rend(); ++it)
            if (it->second != top && expanded.count(it->first)) TreeView_Expand(tree, it->second, TVE_EXPAND);
        // The root is opened whatever the set says, which is why the loop above passes it over.
        if (top) TreeView_Expand(tree, top, TVE_EXPAND);
        if (selected) {
            TreeView_EnsureVisible(tree, selected);
            TreeView_SelectItem(tree, selected);
        }
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// Makes the entry and nothing else: the caller has to record it, with Made for a project node or
// in diskNodes_ for a listed one. The entry carries the plain node pointer, so the node must
// outlive it.
HTREEITEM ProjectPanel::InsertNode(HTREEITEM parent, Node* node) {
    const std::wstring text = node->DisplayName();
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    // The child count decides whether an entry can be expanded. For root and virtual folders it
    // follows the real list. Magic and disk folders claim a child without the disk being read;
    // ExpandDiskFolder sets the count to 0 when the listing turns out empty.
    switch (node->kind) {
        case NodeKind::Root:
        case NodeKind::VirtualFolder: insert.item.cChildren = node->children.empty() ? 0 : 1; break;
        case NodeKind::MagicFolder:
        case NodeKind::DiskFolder: insert.item.cChildren = 1; break;
        default: insert.item.cChildren = 0;
    }
    if (node->kind == NodeKind::Root) {
        insert.item.iImage = insert.item.iSelectedImage = StockIconIndex(SIID_STACK);
    } else if (!IsFolderKind(node->kind)) {
        insert.item.iImage = insert.item.iSelectedImage = FileIconIndex(FileName(node->path));
    } else {
        insert.item.iImage = FolderIconIndex(false);
        insert.item.iSelectedImage = FolderIconIndex(true);
    }
    return TreeView_InsertItem(tree, &insert);
}

// Lists one level of a magic or disk folder when it is first opened. Other kinds of entry are left
// alone, and so is a folder that has entries already; RefreshItem deletes those first to get a new
// listing.
void ProjectPanel::ExpandDiskFolder(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || (node->kind != NodeKind::MagicFolder && node->kind != NodeKind::DiskFolder)) return;
    if (TreeView_GetChild(tree, item)) return;
    std::vector<std::wstring> folders, files;
    // A disk folder has no filter of its own: it takes that of the magic folder it was reached
    // from, however deep it lies.
    ListFolder(node->path, MagicFilterOf(node), folders, files);
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    // The listed node knows its parent but is in no child list, so it is not part of the saved
    // project. Ownership passes to diskNodes_ before the insertion and ends with the entry's
    // delete notice. When the insertion fails no such notice will come, and the node is freed
    // here.
    auto add = [&](NodeKind kind, const std::wstring& name) {
        auto made = MakeNode(kind, {}, JoinPath(node->path, name));
        made->parent = node;
        Node* raw = made.release();
        diskNodes_.insert(raw);
        if (!InsertNode(item, raw)) {
            diskNodes_.erase(raw);
            delete raw;
        }
    };
    for (const std::wstring& name : folders) add(NodeKind::DiskFolder, name);
    for (const std::wstring& name : files) add(NodeKind::DiskFile, name);
    if (folders.empty() && files.empty()) {
        TVITEMW tv{};
        tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
        tv.hItem = item;
        tv.cChildren = 0;
        TreeView_SetItem(tree, &tv);
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
}

void ProjectPanel::RefreshItem(HTREEITEM item) {
    if (!item) return;
    while (HTREEITEM child = TreeView_GetChild(tree, item)) TreeView_DeleteItem(tree, child);
    // An earlier empty listing may have set the child count to 0, and an entry without children
    // cannot be expanded. The count goes back to 1 here, and ExpandDiskFolder sets it to 0 again
    // if the folder is still empty.
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.cChildren = 1;
    tv.stateMask = TVIS_EXPANDEDONCE;
    tv.state = 0;
    TreeView_SetItem(tree, &tv);
    // Listed here rather than through the expanding notice, which a tree view sends only once for
    // an entry expanded by the program.
    ExpandDiskFolder(item);
    TreeView_Expand(tree, item, TVE_EXPAND);
}

// Collapses the entries directly below the root. Folders deeper down keep their own state, so
// reopening one of these entries shows its contents as they were.
void ProjectPanel::CollapseAll() {
    HTREEITEM top = RootItem();
    if (!top) return;
    for (HTREEITEM child = TreeView_GetChild(tree, top); child; child = TreeView_GetNextSibling(tree, child))
        TreeView_Expand(tree, child, TVE_COLLAPSE);
    TreeView_Expand(tree, top, TVE_EXPAND);
}

// ---- Menus and item commands ----

void ProjectPanel::ShowContextMenu(HTREEITEM item, POINT screen) {
    if (!root) return;
    // A click beside the entries gets the root's menu.
    Node* node = item ? NodeOf(item) : root.get();
    if (!node) return;
    const HWND owner = hwnd;
    int chosen = 0;
    switch (node->kind) {
        case NodeKind::File:
            chosen = TrackPanelMenu(owner, screen, {{kItemOpen, L"&Open"}, {kItemShowOnDisk, L"Open Containing &Folder"},
                                                    {kItemCopyPath, L"Copy &Path"}, {0, nullptr},
                                                    {kItemRemove, L"&Remove from Project\tDel"}});
            break;
        case NodeKind::DiskFile:
            // A listed file is not an entry of the project, so there is nothing to remove.
            chosen = TrackPanelMenu(owner, screen, {{kItemOpen, L"&Open"}, {kItemShowOnDisk, L"Open Containing &Folder"},
                                                    {kItemCopyPath, L"Copy &Path"}});
            break;
        case NodeKind::Root:
            chosen = TrackPanelMenu(
                owner, screen,
                {{kItemAddCurrent, L"Add &Current File"}, {kItemAddFiles, L"Add &Files..."},
                 {kItemAddFolder, L"Add &Virtual Folder..."}, {kItemAddMagic, L"Add &Magic Folder..."}, {0, nullptr},
                 {kItemOpenAll, L"Open &All Files"}, {kItemFind, L"F&ind in Files..."}, {0, nullptr},
                 {kItemRename, L"Re&name\tF2"}, {kItemShowOnDisk, L"Open Project &Folder"}, {0, nullptr},
                 {kItemClose, L"&Close Project"}});
            break;
        case NodeKind::VirtualFolder:
            chosen = TrackPanelMenu(
                owner, screen,
                {{kItemAddCurrent, L"Add &Current File"}, {kItemAddFiles, L"Add &Files..."},
                 {kItemAddFolder, L"Add &Virtual Folder..."}, {kItemAddMagic, L"Add &Magic Folder..."}, {0, nullptr},
                 {kItemOpenAll, L"Open &All Files"}, {kItemFind, L"F&ind in Files..."}, {0, nullptr},
                 {kItemRename, L"Re&name\tF2"}, {kItemRemove, L"&Remove\tDel"}});
            break;
        case NodeKind::MagicFolder:
            chosen = TrackPanelMenu(owner, screen,
                                    {{kItemRefresh, L"Re&fresh\tF5"}, {kItemFind, L"F&ind in This Folder..."},
                                     {kItemShowOnDisk, L"Open in &Explorer"}, {kItemCopyPath, L"Copy &Path"},
                                     {0, nullptr}, {kItemEditFilter, L"Edit F&ilter..."}, {kItemRename, L"Re&name\tF2"},
                                     {kItemRemove, L"&Remove from Project\tDel"}});
            break;
        case NodeKind::DiskFolder:
            chosen = TrackPanelMenu(owner, screen,
                                    {{kItemRefresh, L"Re&fresh\tF5"}, {kItemFind, L"F&ind in This Folder..."},
                                     {kItemShowOnDisk, L"Open in &Explorer"}, {kItemCopyPath, L"Copy &Path"}});
            break;
    }
    // When the click hit no entry the root's menu was shown, so its command goes to the root
    // entry.
    if (chosen) RunItemCommand(chosen, item ? item : RootItem());
}

// The common road for menu choices, keys and double clicks. Some commands do not fit every kind of
// node, so cases such as the filter and the search check the kind themselves.
void ProjectPanel::RunItemCommand(int command, HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || !root) return;
    const HWND owner = frame ? frame->Window() : hwnd;
    switch (command) {
        case kItemOpen:
            if (frame) frame->OpenPaths({node->path}, true);
            break;
        case kItemAddCurrent: AddCurrentFile(); break;
        case kItemAddFiles: AddFiles(); break;
        case kItemAddFolder: AddVirtualFolder(); break;
        case kItemAddMagic: AddMagicFolder(); break;
        case kItemRename: TreeView_EditLabel(tree, item); break;
        case kItemRemove: Remove(item); break;
        case kItemEditFilter: {
            if (node->kind != NodeKind::MagicFolder) break;
            // The form edits a copy, so cancelling it leaves the node's filter as it was.
            std::wstring filter = node->filter;
            dialogs::Form form(Tr(L"Magic Folder Filter"), 420);
            form.AddEdit(Tr(L"File filter (e.g. *.cpp;*.h;!*.bak, empty = all)"), &filter);
            if (!form.Run(owner)) break;
            node->filter = CleanItemText(filter);
            Save();
            RefreshItem(item);
            break;
        }
        case kItemRefresh:
            // A folder on disk is listed again in place. For any other node the whole tree is
            // rebuilt from memory and the node selected again; the project file is not read.
            if (node->kind == NodeKind::MagicFolder || node->kind == NodeKind::DiskFolder) RefreshItem(item);
            else Rebuild(node);
            break;
        case kItemShowOnDisk:
            if (node->kind == NodeKind::Root) ShellOpen(projectPath, true);
            else ShellOpen(node->path, !IsFolderKind(node->kind));
            break;
        case kItemCopyPath: SetClipboardText(owner, node->path); break;
        case kItemOpenAll: OpenAllFiles(); break;
        case kItemFind: {
            std::vector<std::wstring> files;
            std::wstring label;
            if (node->kind == NodeKind::VirtualFolder) {
                node->CollectFiles(files);
                label = node->name;
            } else if (node->kind == NodeKind::MagicFolder || node->kind == NodeKind::DiskFolder) {
                // Walks the folder on disk with the filter the tree uses for it, including
                // subfolders that were never expanded.
                ScanFolder(node->path, MagicFilterOf(node), files);
                label = node->DisplayName();
            } else if (node->kind == NodeKind::Root) {
                files = ProjectFiles();
                label = Tr(L"Project Files");
            } else {
                break;
            }
            FindInFiles(files, label);
            break;
        }
        case kItemClose: Close(); break;
        default: break;
    }
}

// The root has no parent and cannot be removed. Nodes listed from disk do have one, but are not in
// its child list, so they are refused by kind.
void ProjectPanel::Remove(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || !node->parent ||
        (node->kind != NodeKind::VirtualFolder && node->kind != NodeKind::File && node->kind != NodeKind::MagicFolder))
        return;
    // The question is asked for a virtual folder with contents. An empty one, a file or a magic
    // folder goes at once.
    if (node->kind == NodeKind::VirtualFolder && !node->children.empty()) {
        const std::wstring question =
            Format(Tr(L"Remove the folder \"{0}\" and everything in it from the project?"), node->name);
        // Ask adds the one Cancel of its own.
        if (dialogs::Ask(frame ? frame->Window() : hwnd, question, Tr(L"Files on disk are not deleted."),
                         {Tr(L"Remove")}) != 0)
            return;
    }
    // Read before the removal, which destroys the node.
    Node* parent = node->parent;
    {
        // The node's entries go before the node does; the rest of the tree is left as it is.
        HeldDrawing held(tree);
        DropEntry(item, node);
        parent->Remove(node);
        SelectEntry(ItemOf(parent));
    }
    // Stands outside the scope above, so drawing is on again and the removal can be seen if saving
    // brings up a message.
    Save();
}

void ProjectPanel::EndLabelEdit(const NMTVDISPINFOW& info) {
    // The text is null when the edit was cancelled.
    if (!info.item.pszText) return;
    Node* node = NodeOf(info.item.hItem);
    if (!node) return;
    const std::wstring text = CleanItemText(info.item.pszText);
    // An empty name is refused except for a magic folder, which then shows the last part of its
    // path.
    if (text.empty() && node->kind != NodeKind::MagicFolder) return;
    node->name = text;
    Save();
    const std::wstring shown = node->DisplayName();
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = info.item.hItem;
    tv.pszText = const_cast<wchar_t*>(shown.c_str());
    HeldDrawing held(tree);
    TreeView_SetItem(tree, &tv);
}

LRESULT ProjectPanel::CustomDraw(NMTVCUSTOMDRAW* draw) {
    // Item notices are sent only when this answer asks for them; without it the colours below
    // would not be applied.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const Theme& theme = CurrentTheme();
    const Node* node = reinterpret_cast<const Node*>(draw->nmcd.lItemlParam);
    const bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0 ||
                          TreeView_GetSelection(tree) == reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    draw->clrText = theme.PanelText;
    // The file is looked for each time its entry is drawn, so one that vanished or came back
    // changes colour at the next repaint without a refresh. A selected entry skips the check and
    // keeps the normal text colour.
    if (!selected && node) {
        if (node->kind == NodeKind::Root) draw->clrText = theme.Accent;
        // Files on other hosts are drawn as present: merely showing a project must not contact them.
        else if (!IsFolderKind(node->kind) && !IsNetworkPath(node->path) && !FileExists(node->path))
            draw->clrText = theme.DimText;
    }
    draw->clrTextBk = selected ? theme.Selection : theme.PanelBack;
    return CDRF_DODEFAULT;
}

LRESULT ProjectPanel::OnNotify(NMHDR* header) {
    if (!tree || header->hwndFrom != tree) return 0;
    switch (header->code) {
        case NM_CUSTOMDRAW: return CustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
        case TVN_DELETEITEMW: {
            auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
            Node* node = reinterpret_cast<Node*>(view->itemOld.lParam);
            // Membership in the set tells a listed node from a project node by address alone,
            // without reading it. The set owned the node, so it is freed here, after its entry has
            // let go of it.
            if (diskNodes_.erase(node)) {
                delete node;
                return 0;
            }
            // A project node keeps its place in the tree; only the record of its entry goes.
            if (const auto it = items_.find(node); it != items_.end() && it->second == view->itemOld.hItem) {
                items_.erase(it);
                if (node->kind == NodeKind::VirtualFolder)
                    std::erase_if(folderItems_, [&](const auto& entry) { return entry.first == node; });
            }
            return 0;
        }
        case TVN_ITEMEXPANDINGW: {
            auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
            // The notice comes before the entry opens, so the listing is in place when it does.
            // Returning 0 lets the expansion go on.
            if (view->action & TVE_EXPAND) ExpandDiskFolder(view->itemNew.hItem);
            return 0;
        }
        case TVN_BEGINLABELEDITW: {
            auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
            const Node* node = NodeOf(info->item.hItem);
            const bool allowed = node && (node->kind == NodeKind::Root || node->kind == NodeKind::VirtualFolder ||
                                          node->kind == NodeKind::MagicFolder);
            // TRUE stops the edit before it starts: files and everything listed from disk show
            // names taken from their paths.
            if (!allowed) return TRUE;
            if (HWND edit = TreeView_GetEditControl(tree)) SetExplorerTheme(edit, IsDarkTheme());
            return FALSE;
        }
        // FALSE makes the tree view drop the typed text. EndLabelEdit sets the label itself,
        // because what is stored can differ: "a|b" becomes "a/b".
        case TVN_ENDLABELEDITW: EndLabelEdit(*reinterpret_cast<NMTVDISPINFOW*>(header)); return FALSE;
        case TVN_KEYDOWN: {
            const WORD key = reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey;
            HTREEITEM item = TreeView_GetSelection(tree);
            const Node* node = NodeOf(item);
            if (!node) return 0;
            // Entries listed from disk can be opened and refreshed by key, but not renamed or
            // removed.
            const bool disk = node->kind == NodeKind::DiskFolder || node->kind == NodeKind::DiskFile;
            if (key == VK_RETURN && !IsFolderKind(node->kind)) RunItemCommand(kItemOpen, item);
            else if (key == VK_F2 && !disk) TreeView_EditLabel(tree, item);
            else if (key == VK_DELETE && !disk && node->kind != NodeKind::Root) RunItemCommand(kItemRemove, item);
            else if (key == VK_F5) RunItemCommand(kItemRefresh, item);
            return 0;
        }
        case NM_DBLCLK: {
            HTREEITEM item = TreeView_GetSelection(tree);
            const Node* node = NodeOf(item);
            if (node && !IsFolderKind(node->kind)) {
                // TRUE keeps the tree view from handling the double click as well. For folders the
                // answer is 0, and its own expanding and collapsing goes ahead.
                RunItemCommand(kItemOpen, item);
                return TRUE;
            }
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

// Both the paths and the point are read before DragFinish, which frees the drop handle.
void ProjectPanel::OnDrop(HDROP drop) {
    const std::vector<std::wstring> paths = DroppedPaths(drop);
    POINT point{};
    DragQueryPoint(drop, &point);
    DragFinish(drop);
    TVHITTESTINFO hit{};
    hit.pt = point;
    // The entry under the pointer is selected first because TargetFolder goes by the selection. A
    // drop beside the entries leaves the selection alone, and that decides where the paths go.
    if (HTREEITEM item = TreeView_HitTest(tree, &hit)) TreeView_SelectItem(tree, item);
    if (root) AddPaths(TargetFolder(), paths);
    else if (frame) frame->OpenPaths(paths, true);
}

// Stands in front of the tree view's own procedure to catch dropped files and the end of the
// window. Everything else is passed on unchanged.
LRESULT CALLBACK ProjectTreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = static_cast<ProjectPanel*>(GetPropW(window, kPanelProperty));
    if (!panel || !panel->treeProc_) return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC own = panel->treeProc_;
    if (message == WM_DROPFILES) {
        panel->OnDrop(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    // The property and the replaced procedure are taken back with the window's last message, which
    // the tree view's own procedure still receives below to do its clean-up.
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kPanelProperty);
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    }
    return CallWindowProcW(own, window, message, wParam, lParam);
}

// Gives an empty string when there is no window, when it is not in Expert mode, or when it has no
// panels, no project panel or no open project. Callers can therefore take an empty result as "no
// project".
std::wstring ProjectPath(WindowHost* frame) {
    if (!frame || frame->Mode() != UiMode::Expert || !frame->Panels()) return {};
    auto* panel = static_cast<ProjectPanel*>(frame->Panels()->Get(kPanelProject, false));
    return panel && panel->root ? panel->projectPath : std::wstring();
}
