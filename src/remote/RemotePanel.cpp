/*
 * Shows the servers, their folders and the recent remote files as a tree, and opens what the user
 * picks. Each item holds a raw pointer to a Node owned by nodes, and a Node of a server names it
 * by its index in connections, so Rebuild renews all three together. Load puts a placeholder under
 * an item and asks for the listing; Received queues the answer as a batch, and Fill inserts it
 * slice by slice through messages the panel posts to itself. Answers find their item again by
 * server and path, because the tree may have changed meanwhile.
 */
#include <winsock2.h>

#include "remote/RemotePanel.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "panels/Access.h"
#include "panels/ShellIcons.h"
#include "panels/TreePanel.h"
#include "remote/ConnectDialog.h"
#include "remote/Remote.h"
#include "remote/RemoteDocs.h"
#include "remote/RemotePending.h"
#include "shell/Frame.h"

namespace remote {

namespace {

// ASCII only, so the answer does not depend on the locale.
bool IsExtensionCharacter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

}  // namespace

std::wstring IconNameFor(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return L"x";
    const std::wstring extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 8 || !std::all_of(extension.begin(), extension.end(), IsExtensionCharacter))
        return L"x";
    return L"x." + extension;
}

}  // namespace remote

using remote::Saved;
using remote::ServerKey;

namespace {

// Shared by all panels. A hook that is set takes the place of the menu, the connect dialog, the
// listing or the opening of a file.
RemotePanel::TestHooks g_hooks;

// Context-menu commands.
enum { kMenuOpen = 1, kMenuRefresh = 2, kMenuDisconnect = 3, kMenuForget = 4, kMenuNew = 5 };

// A link can exist before its connection is open, so finding one is not enough.
bool Connected(const ServerKey& key) {
    const remote::Link* link = remote::FindLink(key);
    return link && link->connected;
}

// What follows the last slash once trailing slashes are gone; "/" has an empty name.
std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/srv/logs//" has been cut to "/srv/logs" here and gives "logs"; a path without a slash is
    // returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the chosen item's id, or 0 when the menu is dismissed. That is why the commands start at
// 1 and id 0 is free to mark a separator.
int TrackMenu(HWND owner, POINT screen, const std::vector<PanelMenuItem>& items) {
    if (g_hooks.menu) return g_hooks.menu(screen, items);
    HMENU menu = CreatePopupMenu();
    for (const PanelMenuItem& item : items) {
        if (item.id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), Tr(item.label));
    }
    const int id =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr));
    DestroyMenu(menu);
    return id;
}

}  // namespace

RemotePanel::TestHooks& RemotePanel::HooksForTests() { return g_hooks; }

// The items go first, while the nodes they point to still exist: members are destroyed only after
// this body.
RemotePanel::~RemotePanel() {
    if (tree) TreeView_DeleteAllItems(tree);
    if (hwnd) DestroyWindow(hwnd);
}

const wchar_t* RemotePanel::Title() const { return Tr(L"Server Files"); }

// The tree is made with no size and gets one from Layout. ThemeChanged and Rebuild both work on
// the tree, so they come after its creation.
bool RemotePanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    const int dpi = Dpi();
    tree = CreateWindowExW(0, WC_TREEVIEWW, L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASBUTTONS, 0,
                           0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
                           GetModuleHandleW(nullptr), nullptr);
    if (!tree) return false;
    TreeView_SetExtendedStyle(tree, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
    SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(static_cast<UINT>(dpi))), FALSE);
    TreeView_SetImageList(tree, TreeImageList(dpi), TVSIL_NORMAL);
    access::SetAccessibleName(tree, Tr(L"Server files"));
    ThemeChanged();
    Rebuild();
    return true;
}

void RemotePanel::ThemeChanged() {
    if (!hwnd) return;
    const Theme& theme = CurrentTheme();
    EnumChildWindows(hwnd, ThemeChildProc, theme.dark ? 1 : 0);
    if (tree) {
        // Set after the child windows were themed, so the panel's own colours are the last ones
        // the tree is given.
        TreeView_SetBkColor(tree, theme.PanelBack);
        TreeView_SetTextColor(tree, theme.PanelText);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

void RemotePanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    // The image list is made for one DPI, so the tree needs another one after a change.
    if (tree) TreeView_SetImageList(tree, TreeImageList(dpi), TVSIL_NORMAL);
}

void RemotePanel::Focus() {
    if (tree) SetFocus(tree);
}

LRESULT RemotePanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == remote::kPanelMessage) {
        // lParam is never read: anyone can post this message.
        if (wParam == remote::kPanelSelect) DrainSelections();
        else if (wParam == remote::kPanelFill) Fill();
        else Relabel();
        return 0;
    }
    if (message == WM_CONTEXTMENU) {
        // The signed macros matter: a screen to the left of or above the primary one has negative
        // coordinates, and the keyboard sends -1, -1.
        ShowMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    return Panel::HandleMessage(message, wParam, lParam);
}

void RemotePanel::Layout(int width, int height) {
    // A panel squeezed below nothing gives negative sizes, which become 0.
    if (tree) MoveWindow(tree, 0, 0, std::max(width, 0), std::max(height, 0), TRUE);
}

LRESULT RemotePanel::OnNotify(NMHDR* header) {
    if (!header || header->idFrom != static_cast<UINT_PTR>(kTreeId) || header->hwndFrom != tree) return 0;
    switch (header->code) {
        case TVN_ITEMEXPANDINGW: {
            auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
            // Collapsing comes through the same notification and needs no listing.
            if ((info->action & TVE_EXPAND) == 0) return 0;
            Node* node = reinterpret_cast<Node*>(info->itemNew.lParam);
            // The first expansion asks for the listing. Returning 0 afterwards lets the tree go on
            // with the expansion, which then shows the placeholder.
            if (node && node->isFolder && !node->loaded) Load(info->itemNew.hItem, node);
            return 0;
        }
        case NM_DBLCLK:
        // Returning 1 keeps the tree from its own double-click handling, which would toggle a
        // folder that Open has just toggled.
        case NM_RETURN: Open(); return 1;
        case TVN_KEYDOWN:
            if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey == VK_RETURN) {
                Open();
                return 1;
            }
            return 0;
        default: return 0;
    }
}

// Callers check the result as well as the item, since an item that was looked up may be missing.
RemotePanel::Node* RemotePanel::NodeOf(HTREEITEM item) const { return reinterpret_cast<Node*>(TreeItemData(tree, item)); }

HTREEITEM RemotePanel::Insert(HTREEITEM parent, const std::wstring& text, int image, std::unique_ptr<Node> node) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    // A folder claims to have children before any are inserted, which gives it the expand button
    // that leads to its first listing.
    insert.item.cChildren = node->isFolder ? 1 : 0;
    // The item gets the bare pointer and nodes keeps the ownership. Growing the container moves
    // only the owning pointers, so the address stays good.
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    HTREEITEM item = TreeView_InsertItem(tree, &insert);
    // Kept until the next rebuild even when the item goes, so a pointer an item held stays valid.
    nodes.push_back(std::move(node));
    return item;
}

// The usual port 22 is left out: user "ann" on "files" reads "ann@files", and with port 2222
// "ann@files:2222".
std::wstring RemotePanel::ConnectionLabel(const Saved& conn) const {
    std::wstring label = SafeText(conn.user, 260) + L"@" + SafeText(conn.host, 260);
    if (conn.port != 22) label += L":" + std::to_wstring(conn.port);
    if (Connected(conn)) label += Tr(L" (connected)");
    return label;
}

// The node remembers the position in connections, so between rebuilds that list may only grow at
// its end or have entries replaced in place.
HTREEITEM RemotePanel::AddConnection(size_t index) {
    auto node = std::make_unique<Node>();
    node->index = static_cast<int>(index);
    node->isFolder = true;
    return Insert(nullptr, ConnectionLabel(connections[index]), StockIconIndex(SIID_SERVER), std::move(node));
}

// Builds the tree anew, with saved connections first, then live links that are not saved, the item
// for a new connection and the recent files. Folders that were listed are forgotten, and each is
// read again when it is next expanded.
void RemotePanel::Rebuild() {
    if (!tree) return;
    // Items before nodes: the other way round the tree would hold pointers to freed nodes for a
    // moment.
    TreeView_DeleteAllItems(tree);
    nodes.clear();
    connecting.clear();
    connections = remote::LoadSaved();
    for (const remote::Link* link : remote::Links()) {
        // Compared by user, host and port only, so a saved server that is also connected is listed
        // once.
        const bool listed = std::any_of(connections.begin(), connections.end(),
                                        [&](const Saved& s) { return ServerKey(s).Matches(link->conn.user, link->conn.host, link->conn.port); });
        if (listed) continue;
        Saved live;
        live.user = link->conn.user;
        live.host = link->conn.host;
        live.port = link->conn.port;
        connections.push_back(live);
    }
    for (size_t i = 0; i < connections.size(); ++i) AddConnection(i);

    auto addNew = std::make_unique<Node>();
    addNew->isNew = true;
    Insert(nullptr, Tr(L"New Connection..."), StockIconIndex(SIID_SERVER), std::move(addNew));

    const std::vector<remote::RecentEntry> recent = remote::RecentFiles();
    if (recent.empty()) return;
    auto group = std::make_unique<Node>();
    group->isRecentGroup = true;
    group->isFolder = true;
    // Its children are inserted right here, so expanding the group must not ask a server for a
    // listing.
    group->loaded = true;
    HTREEITEM groupItem = Insert(nullptr, Tr(L"Recent Files"), FolderIconIndex(false), std::move(group));
    for (const remote::RecentEntry& entry : recent) {
        auto node = std::make_unique<Node>();
        // A recent file carries its own server instead of an index, because that server need not
        // be in connections. Open tells these items by the host and port set here.
        node->conn = entry.conn;
        node->path = entry.path;
        const std::wstring text = remote::ServerText(BaseName(entry.path)) + L" (" + SafeText(entry.conn.host, 260) + L")";
        Insert(groupItem, text, FileIconIndex(L"x"), std::move(node));
    }
}

void RemotePanel::SetText(HTREEITEM item, const std::wstring& text) {
    // The structure wants a writable buffer, so the text is copied.
    std::wstring copy = text;
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = copy.data();
    TreeView_SetItem(tree, &tv);
}

// Brings the server labels up to date without a rebuild, so open folders stay open. It then goes
// through the listings that waited for a connection and turns their "Connecting..." into
// "Reading..." once the link is open.
void RemotePanel::Relabel() {
    if (!tree) return;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        const Node* node = NodeOf(item);
        if (!node || node->index < 0 || node->index >= static_cast<int>(connections.size())) continue;
        SetText(item, ConnectionLabel(connections[static_cast<size_t>(node->index)]));
    }
    // The connection of a listing that waited for it is open: the listing is being read now.
    std::erase_if(connecting, [&](const std::pair<ServerKey, std::string>& waiting) {
        // The item is found again by key and path, since its handle may belong to a tree that has
        // been rebuilt.
        HTREEITEM item = FindItem(waiting.first, waiting.second);
        HTREEITEM child = item ? TreeView_GetChild(tree, item) : nullptr;
        const Node* node = NodeOf(child);
        if (!node || !node->placeholder) return true;  // listed, failed, or gone meanwhile
        // Kept in the list, so a later call looks at it again.
        if (!Connected(waiting.first)) return false;
        SetText(child, Tr(L"Reading..."));
        return true;
    });
}

void RemotePanel::DrainSelections() {
    // The connections come from the pending list; the message itself carries nothing.
    for (const Saved& conn : remote::TakePendingSelections()) Select(conn);
}

void RemotePanel::Expand(HTREEITEM item) {
    Node* node = NodeOf(item);
    // A programmatic expansion tells the tree's owner only the first time: list directly.
    if (node && node->isFolder && !node->loaded) Load(item, node);
    else TreeView_Expand(tree, item, TVE_EXPAND);
}

// Rebuilds first, so that a connection saved or opened just now has an item to select. When no
// entry equals conn nothing is selected, which NewConnection checks for afterwards.
void RemotePanel::Select(const Saved& conn) {
    if (!tree) return;
    Rebuild();
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        const Node* node = NodeOf(item);
        if (!node || node->index < 0) continue;
        Saved& entry = connections[static_cast<size_t>(node->index)];
        if (!(entry == conn)) continue;
        // Load reads the server from this list, so the caller's own copy is put there before the
        // item is expanded.
        entry = conn;
        TreeView_SelectItem(tree, item);
        Expand(item);
        return;
    }
}

void RemotePanel::NewConnection() {
    Saved conn;
    HWND owner = frame ? frame->Window() : GetAncestor(hwnd, GA_ROOT);
    const bool ok = g_hooks.connect ? g_hooks.connect(owner, conn) : remote::ConnectDialog(owner, conn);
    if (!ok) return;
    Select(conn);
    // Found means that Select has already selected and expanded it; adding it again would show the
    // server twice.
    if (std::find(connections.begin(), connections.end(), conn) != connections.end()) return;
    // Neither saved nor live yet: it joins the list until the next rebuild.
    connections.push_back(conn);
    HTREEITEM item = AddConnection(connections.size() - 1);
    TreeView_SelectItem(tree, item);
    Expand(item);
}

void RemotePanel::DeleteChildren(HTREEITEM item) {
    // With drawing on, the tree lays out all its open items again after each one deleted: a listing
    // that replaced a folder of a thousand items beside an open one of ten thousand held the window for
    // tens of seconds. Drawing off, the tree is laid out once, when it comes back on.
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    for (HTREEITEM child = TreeView_GetChild(tree, item); child;) {
        // Taken before the deletion, after which the child's handle can no longer lead to its
        // sibling.
        HTREEITEM next = TreeView_GetNextSibling(tree, child);
        TreeView_DeleteItem(tree, child);
        child = next;
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    // Turning drawing back on does not repaint by itself what changed while it was off.
    InvalidateRect(tree, nullptr, TRUE);
}

// Inserts a line of information under the item. The expansion comes after the insertion, because
// the tree does not expand an item that has no child yet.
HTREEITEM RemotePanel::ShowNote(HTREEITEM item, const std::wstring& text) {
    HTREEITEM note = Insert(item, text, StockIconIndex(SIID_INFO), std::make_unique<Node>());
    TreeView_Expand(tree, item, TVE_EXPAND);
    return note;
}

// Starts listing the item's folder and returns at once; Received or Failed finishes the work. The
// index check turns away items that belong to no server, such as the recent group.
void RemotePanel::Load(HTREEITEM item, Node* node) {
    if (!item || !node || node->index < 0 || node->index >= static_cast<int>(connections.size())) return;
    // Set before the answer arrives, so that expanding the item again meanwhile does not send a
    // second request. Failed takes it back.
    node->loaded = true;
    const Saved conn = connections[static_cast<size_t>(node->index)];
    // The item's own path wins, then the connection's starting folder, then ".", which leaves the
    // choice to the server.
    std::string folder = !node->path.empty() ? node->path : !conn.folder.empty() ? conn.folder : ".";
    DeleteChildren(item);
    const ServerKey key(conn);
    // Empty for a server that has not been listed yet; FindItem takes an empty path as the
    // server's own item.
    const std::string itemPath = node->path;
    // A connection that is open reads the folder at once; one that is not says so until it opens.
    const bool open = Connected(key);
    if (Node* placeholder = NodeOf(ShowNote(item, open ? Tr(L"Reading...") : Tr(L"Connecting..."))))
        placeholder->placeholder = true;
    // Relabel uses this entry to change the note once the connection is open.
    if (!open) connecting.emplace_back(key, itemPath);
    if (g_hooks.browse) {
        g_hooks.browse(conn, folder);
        return;
    }
    // The callbacks carry the key and path rather than the item or node, either of which a rebuild
    // may have removed by then. Browse runs them only while this panel's window exists.
    remote::Browse(
        hwnd, conn, folder,
        [this, key, itemPath](sftp::Listing&& listing, std::string&& resolved) {
            Received(key, itemPath, std::move(listing), resolved);
        },
        [this, key, itemPath](const std::wstring& message, bool cancelled) { Failed(key, itemPath, message, cancelled); });
}

// Takes a listing that arrived, clears the placeholder and queues the entries. If the item is gone
// by now, the listing is dropped.
void RemotePanel::Received(const ServerKey& key, const std::string& itemPath, sftp::Listing listing,
                           const std::string& folder) {
    HTREEITEM item = FindItem(key, itemPath);
    Node* node = NodeOf(item);
    if (!item || !node) return;
    // A server's item learns its real folder from the first answer: asked for ".", the server may
    // name "/home/ann", and the children's paths start from that.
    if (node->path.empty()) node->path = folder;
    // The item holds a listing now: expanding it while it fills must not list it again.
    node->loaded = true;
    DeleteChildren(item);
    Batch batch;
    batch.key = key;
    batch.index = node->index;
    // The item's path has just changed from empty to folder, so Fill has to look it up by the new
    // one.
    batch.itemPath = itemPath.empty() ? folder : itemPath;
    batch.folder = folder;
    batch.entries = std::move(listing.entries);
    batch.more = listing.more;
    pending.push_back(std::move(batch));
    // Only the first batch starts the filling. Later ones wait, since Fill posts a message for the
    // next batch when it finishes one.
    if (pending.size() == 1) Fill();
}

// Puts a note with the reason in place of the placeholder, or nothing after a cancellation.
void RemotePanel::Failed(const ServerKey& key, const std::string& itemPath, const std::wstring& message,
                         bool cancelled) {
    HTREEITEM item = FindItem(key, itemPath);
    Node* node = NodeOf(item);
    if (!item || !node) return;
    // Lets the user try again: once the item is collapsed, opening it asks the server anew.
    node->loaded = false;
    DeleteChildren(item);
    if (!cancelled) ShowNote(item, message);
}

// Inserts at most kSlice entries of the front batch and posts a message for the rest, so the
// window handles other input between the slices of a large folder.
void RemotePanel::Fill() {
    if (pending.empty() || !tree) return;
    Batch& batch = pending.front();
    // Looked up again for each slice, because the tree can change between two messages. If the
    // item is gone, the rest of the batch is dropped below.
    HTREEITEM parent = FindItem(batch.key, batch.itemPath);
    const size_t end = std::min(batch.next + kSlice, batch.entries.size());
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    if (parent) {
        // The children's paths go on from the path the tree knows the item by: under a link to a
        // folder that is the link's path, not the folder the server resolved it to.
        const std::string& base = batch.itemPath;
        // Avoids a double slash: "/" and "etc" give "/etc", while "/var" and "log" give
        // "/var/log".
        const std::string prefix = base.empty() || base.back() != '/' ? base + "/" : base;
        for (; batch.next < end; ++batch.next) {
            const sftp::Entry& entry = batch.entries[batch.next];
            auto node = std::make_unique<Node>();
            node->index = batch.index;
            node->path = prefix + entry.name;
            node->isFolder = sftp::IsFolder(entry.attrs);
            node->isLink = sftp::IsLink(entry.attrs);
            const std::wstring text = remote::ServerText(entry.name);
            // The image goes by the cleaned display text, reduced to its extension.
            const int image = node->isFolder ? FolderIconIndex(false) : FileIconIndex(remote::IconNameFor(text));
            Insert(parent, text, image, std::move(node));
        }
        TreeView_Expand(tree, parent, TVE_EXPAND);
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    if (parent && batch.next < batch.entries.size()) {
        PostMessageW(hwnd, remote::kPanelMessage, remote::kPanelFill, 0);
        // The batch stays at the front, and its next field tells the following call where to go
        // on.
        return;
    }
    if (parent && batch.more) {
        // Nothing counted the rest: a huge folder is never read to its end.
        const std::wstring text =
            batch.entries.size() >= sftp::kListingLimit
                ? Format(L"More than {0} entries: the rest are not shown",
                         FormatNumber(static_cast<int64_t>(sftp::kListingLimit)))
                : Format(L"The server was slow: {0} shown, there may be more",
                         FormatNumber(static_cast<int64_t>(batch.entries.size())));
        Insert(parent, text, StockIconIndex(SIID_INFO), std::make_unique<Node>());
    }
    // The reference batch ends its life here, so nothing below may use it.
    pending.pop_front();
    Relabel();
    if (!pending.empty()) PostMessageW(hwnd, remote::kPanelMessage, remote::kPanelFill, 0);
}

// Finds the item of a path on a server, or null. An empty path means the server's own item. Only
// the first matching server is searched, and by user, host and port, so a changed password or
// starting folder makes no difference.
HTREEITEM RemotePanel::FindItem(const ServerKey& key, const std::string& path) const {
    if (!tree) return nullptr;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        const Node* node = NodeOf(item);
        if (!node || node->index < 0 || node->index >= static_cast<int>(connections.size())) continue;
        if (!(ServerKey(connections[static_cast<size_t>(node->index)]).Matches(key.user, key.host, key.port))) continue;
        if (path.empty() || path == node->path) return item;
        return FindUnder(item, path);
    }
    return nullptr;
}

// Goes down only into folders whose path leads to the wanted one, so a lookup does not walk the
// whole tree. Notes and placeholders have no path and are passed over.
HTREEITEM RemotePanel::FindUnder(HTREEITEM item, const std::string& path) const {
    for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
        const Node* node = NodeOf(child);
        if (!node || node->path.empty()) continue;
        if (node->path == path) return child;
        // "/a/b" holds "/a/b/c" but not "/a/bc".
        if (node->isFolder && path.size() > node->path.size() && path.compare(0, node->path.size(), node->path) == 0 &&
            path[node->path.size()] == '/')
            if (HTREEITEM found = FindUnder(child, path)) return found;
    }
    return nullptr;
}

// Acts on the selected item. The checks go from special to general: the new connection, a recent
// file, items without a server, folders, and last the files, which need the server's entry in
// connections.
void RemotePanel::Open() {
    HTREEITEM item = TreeView_GetSelection(tree);
    Node* node = NodeOf(item);
    if (!item || !node) return;
    if (node->isNew) {
        NewConnection();
        return;
    }
    if (node->conn.port != 0 && !node->conn.host.empty()) {
        if (g_hooks.open) g_hooks.open(static_cast<Frame*>(frame), node->conn, node->path, {});
        else remote::OpenFile(static_cast<Frame*>(frame), node->conn, node->path);
        return;
    }
    if (node->index < 0) {
        if (node->isRecentGroup) TreeView_Expand(tree, item, TVE_TOGGLE);
        return;
    }
    if (node->isFolder) {
        const bool expanded = (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        // A folder whose listing failed is still expanded around its note: the first Open
        // collapses it, the next one loads it again.
        if (!node->loaded && !expanded) Load(item, node);
        else TreeView_Expand(tree, item, TVE_TOGGLE);
        return;
    }
    if (node->path.empty() || node->index >= static_cast<int>(connections.size())) return;
    const Saved conn = connections[static_cast<size_t>(node->index)];
    // Only following a link tells where it leads: to a folder, the item becomes one and is listed.
    std::function<void()> whenFolder;
    if (node->isLink) {
        const HWND panelWindow = hwnd;
        // Holds the key and path instead of the node, since following the link takes time and the
        // tree may be rebuilt before the answer.
        whenFolder = [this, panelWindow, key = ServerKey(conn), path = node->path] {
            if (IsWindow(panelWindow)) LinkIsFolder(key, path);
        };
    }
    if (g_hooks.open) g_hooks.open(static_cast<Frame*>(frame), conn, node->path, std::move(whenFolder));
    else remote::OpenFile(static_cast<Frame*>(frame), conn, node->path, std::move(whenFolder));
}

// Turns a link's item into a folder once the server has shown that it leads to one, then lists it.
// A link already turned into a folder by an earlier answer is only expanded.
void RemotePanel::LinkIsFolder(const ServerKey& key, const std::string& path) {
    HTREEITEM item = FindItem(key, path);
    Node* node = NodeOf(item);
    if (!item || !node || !node->isLink) return;
    if (!node->isFolder) {
        node->isFolder = true;
        TVITEMW tv{};
        tv.mask = TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
        tv.hItem = item;
        // The item was inserted as a file, without an expand button; this gives it one.
        tv.cChildren = 1;
        tv.iImage = tv.iSelectedImage = FolderIconIndex(false);
        TreeView_SetItem(tree, &tv);
    }
    Expand(item);
}

void RemotePanel::ShowMenu(POINT screen) {
    if (!tree) return;
    HTREEITEM item = nullptr;
    // The menu key and Shift+F10 send -1, -1, so the menu goes to the lower left corner of the
    // selected item's text, or to the tree's corner when that item is not visible.
    if (screen.x == -1 && screen.y == -1) {
        item = TreeView_GetSelection(tree);
        POINT corner{0, 0};
        RECT text{};
        if (item && TreeView_GetItemRect(tree, item, &text, TRUE)) corner = POINT{text.left, text.bottom};
        ClientToScreen(tree, &corner);
        screen = corner;
    } else {
        TVHITTESTINFO hit{};
        hit.pt = screen;
        ScreenToClient(tree, &hit.pt);
        item = TreeView_HitTest(tree, &hit);
        // A right click does not move the selection by itself, and Open works on the selected
        // item.
        if (item) TreeView_SelectItem(tree, item);
    }
    Node* node = NodeOf(item);
    const bool ofConnection = node && node->index >= 0 && node->index < static_cast<int>(connections.size());
    // A server's item sits at the top level; its folders and files carry the same index but have a
    // parent.
    const bool isConnectionItem = ofConnection && !TreeView_GetParent(tree, item);
    std::vector<PanelMenuItem> items;
    if (ofConnection) {
        if (node->isFolder) items.push_back({kMenuRefresh, L"&Refresh"});
        else items.push_back({kMenuOpen, L"&Open"});
        if (isConnectionItem) {
            if (Connected(connections[static_cast<size_t>(node->index)])) items.push_back({kMenuDisconnect, L"&Disconnect"});
            items.push_back({kMenuForget, L"&Forget This Connection"});
        }
        items.push_back({0, nullptr});
    }
    items.push_back({kMenuNew, L"&New Connection..."});
    const int command = TrackMenu(hwnd, screen, items);
    if (command == kMenuNew) {
        NewConnection();
        return;
    }
    if (!ofConnection) return;
    // A copy, because forgetting the connection rebuilds the list it comes from.
    const Saved conn = connections[static_cast<size_t>(node->index)];
    switch (command) {
        case kMenuOpen: Open(); break;
        case kMenuRefresh:
            // Without this Expand would only open the item and show the old listing.
            node->loaded = false;
            DeleteChildren(item);
            {
                TVITEMW tv{};
                tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
                tv.hItem = item;
                tv.cChildren = 1;
                TreeView_SetItem(tree, &tv);
            }
            // The reset also clears the tree's memory of having expanded the item once, so the
            // next expansion counts as the first.
            TreeView_Expand(tree, item, TVE_COLLAPSE | TVE_COLLAPSERESET);
            Expand(item);
            break;
        case kMenuDisconnect:
            remote::DropLink(conn);
            // The old listing goes with the connection; expanding the item later lists it anew,
            // which connects again.
            node->loaded = false;
            DeleteChildren(item);
            TreeView_Expand(tree, item, TVE_COLLAPSE | TVE_COLLAPSERESET);
            break;
        case kMenuForget:
            // Nothing asks first: what goes is a setting and a password the user can give again.
            remote::DropLink(conn);
            remote::Forget(conn);
            // The indexes in the nodes belong to the list as it was before, so the whole tree is
            // made again.
            Rebuild();
            break;
        default: break;
    }
}
