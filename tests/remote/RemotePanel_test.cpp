// The Server Files panel in a window: listings handed to it directly or fetched from the fixture's
// OpenSSH server (tests/remote/ssh_fixture.sh), filled in slices; finding items by path; the menu;
// the connections it lists; and a WM_APP+2 posted by another program.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Credentials.h"
#include "dialogs/Dialogs.h"
#include "panels/PanelHost.h"
#include "panels/ShellIcons.h"
#include "remote/Links.h"
#include "remote/RemoteFile.h"
#include "remote/RemotePanel.h"
#include "remote/RemotePending.h"
#include "remote/Saved.h"
#include "support/WindowTest.h"

using namespace remote;
using testsupport::Pump;

namespace {

Saved Conn(std::string user, std::string host, int port = 22) {
    Saved s;
    s.user = std::move(user);
    s.host = std::move(host);
    s.port = port;
    return s;
}

sftp::Entry Entry(std::string name, bool folder = false) {
    sftp::Entry e;
    e.name = std::move(name);
    e.attrs.permissions = folder ? 040755 : 0100644;
    return e;
}

sftp::Listing Numbered(int count, int folders = 0) {
    sftp::Listing listing;
    for (int i = 0; i < count; ++i) {
        char name[16];
        snprintf(name, sizeof name, "f%05d", i);
        listing.entries.push_back(Entry(name, i < folders));
    }
    return listing;
}

std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[600] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 600;
    TreeView_GetItem(tree, &tv);
    return text;
}

int ItemImage(HWND tree, HTREEITEM item) {
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_HANDLE;
    tv.hItem = item;
    TreeView_GetItem(tree, &tv);
    return tv.iImage;
}

// The texts of the item's children (of the roots for null).
std::vector<std::wstring> Children(HWND tree, HTREEITEM parent) {
    std::vector<std::wstring> texts;
    for (HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); item;
         item = TreeView_GetNextSibling(tree, item))
        texts.push_back(ItemText(tree, item));
    return texts;
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::wstring& text) {
    for (HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); item;
         item = TreeView_GetNextSibling(tree, item))
        if (ItemText(tree, item) == text) return item;
    return nullptr;
}

struct BrowseCall {
    Saved conn;
    std::string folder;
};

class RemotePanelTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetSavedFileForTests(dir.Path() + L"\\remote.ini");
        RemotePanel::TestHooks& hooks = RemotePanel::HooksForTests();
        hooks = {};
        hooks.browse = [this](const Saved& conn, const std::string& folder) { browsed.push_back({conn, folder}); };
        hooks.open = [this](WindowHost*, const Saved& conn, const std::string& path, std::function<void()> whenFolder) {
            opened.push_back(conn.user + "@" + conn.host + ":" + std::to_string(conn.port) + path);
            followed = std::move(whenFolder);
        };
        hooks.menu = [this](POINT at, const std::vector<PanelMenuItem>& items) {
            menuPoint = at;
            menuItems.clear();
            for (const PanelMenuItem& item : items) menuItems.push_back(item.id == 0 ? L"-" : item.label);
            return menuChoice;
        };
    }
    void TearDown() override {
        RemotePanel::HooksForTests() = {};
        for (Link* link : std::vector<Link*>(Links())) DropLink(link->conn);
        DestroyWindows();
        ForgetDocuments();
        SetSavedFileForTests(std::wstring());
    }

    RemotePanel* MakePanel() {
        frame = NewFrameWithUntitled(UiMode::Advanced);
        if (!frame) return nullptr;
        frame->ShowPanel(kPanelServerFiles, true);
        frame->Layout();
        Pump();
        auto* panel = static_cast<RemotePanel*>(frame->panelHost->Get(kPanelServerFiles, false));
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    // Runs one of the panel's own WM_APP+2 messages; false when none was waiting.
    static bool FillOne(RemotePanel* panel) {
        MSG msg;
        if (!PeekMessageW(&msg, panel->hwnd, kPanelMessage, kPanelMessage, PM_REMOVE)) return false;
        DispatchMessageW(&msg);
        return true;
    }

    // Shows the context menu as Shift+F10 does and answers it with the command.
    void KeyboardMenu(RemotePanel* panel, int command) {
        menuChoice = command;
        SendMessageW(panel->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->tree), MAKELPARAM(-1, -1));
        menuChoice = 0;
    }

    testsupport::TempDir dir;
    Frame* frame = nullptr;
    std::vector<BrowseCall> browsed;
    std::vector<std::string> opened;
    std::function<void()> followed;  // what the last open does when the server says it is a folder
    POINT menuPoint{};
    std::vector<std::wstring> menuItems;
    int menuChoice = 0;
};

}  // namespace

TEST(RemotePanelIcons, MadeUpNamesByExtension) {
    const struct {
        const wchar_t* name;
        const wchar_t* icon;
    } cases[] = {
        {L"notes.txt", L"x.txt"},       {L"archive.tar.gz", L"x.gz"},  {L".bashrc", L"x.bashrc"},
        {L"a.abcdefgh", L"x.abcdefgh"}, {L"a.abcdefghi", L"x"},        {L"na\u00efve.t\u00ebxt", L"x"},
        {L"caf\u00e9.md", L"x.md"},     {L"Makefile", L"x"},           {L"name.", L"x"},
        {L"odd.t-t", L"x"},             {L"UPPER.TXT", L"x.TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(IconNameFor(c.name), c.icon) << ToUtf8(c.name);
}

TEST_F(RemotePanelTest, FillsInSlicesInArrivalOrderAndMatchesListingsByPath) {
    ASSERT_TRUE(StoreSaved({Conn("ann", "files.example")}));
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    ASSERT_EQ(Children(tree, nullptr), (std::vector<std::wstring>{L"ann@files.example", L"New Connection..."}));
    const ServerKey key("ann", "files.example", 22);
    HTREEITEM conn = TreeView_GetRoot(tree);

    // Expanding lists "." for a connection without a start folder; the item takes the resolved folder.
    TreeView_SelectItem(tree, conn);
    panel->Open();
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].folder, ".");
    EXPECT_EQ(Children(tree, conn), std::vector<std::wstring>{L"Connecting..."});
    sftp::Listing first = Numbered(247, 3);
    first.entries.push_back(Entry("notes.txt"));
    first.entries.push_back(Entry("archive.tar.gz"));
    first.entries.push_back(Entry("Makefile"));
    panel->Received(key, "", first, "/home/ann");
    EXPECT_EQ(panel->NodeOf(conn)->path, "/home/ann");
    EXPECT_EQ(Children(tree, conn).size(), 100u);
    ASSERT_TRUE(FillOne(panel));
    EXPECT_EQ(Children(tree, conn).size(), 200u);
    ASSERT_TRUE(FillOne(panel));
    EXPECT_EQ(Children(tree, conn).size(), 250u);
    EXPECT_FALSE(FillOne(panel));
    HTREEITEM folder0 = ChildNamed(tree, conn, L"f00000");
    ASSERT_TRUE(folder0);
    EXPECT_EQ(panel->NodeOf(folder0)->path, "/home/ann/f00000");
    EXPECT_TRUE(panel->NodeOf(folder0)->isFolder);
    EXPECT_FALSE(panel->NodeOf(ChildNamed(tree, conn, L"f00003"))->isFolder);
    EXPECT_EQ(ItemImage(tree, folder0), FolderIconIndex(false));
    EXPECT_EQ(ItemImage(tree, ChildNamed(tree, conn, L"notes.txt")), FileIconIndex(L"x.txt"));
    EXPECT_EQ(ItemImage(tree, ChildNamed(tree, conn, L"archive.tar.gz")), FileIconIndex(L"x.gz"));
    EXPECT_EQ(ItemImage(tree, ChildNamed(tree, conn, L"Makefile")), FileIconIndex(L"x"));

    // Above the listing's limit: 10,000 items, then a note that there are more, uncounted.
    sftp::Listing big = Numbered(static_cast<int>(sftp::kListingLimit));
    big.more = true;
    panel->Received(key, "/home/ann/f00000", big, "/home/ann/f00000");
    int messages = 0;
    while (FillOne(panel)) ++messages;
    EXPECT_EQ(messages, 99);
    std::vector<std::wstring> bigChildren = Children(tree, folder0);

    ASSERT_EQ(bigChildren.size(), sftp::kListingLimit + 1);
    EXPECT_EQ(bigChildren.back(), L"More than 10,000 entries: the rest are not shown");
    EXPECT_EQ(panel->NodeOf(ChildNamed(tree, folder0, L"f09999"))->path, "/home/ann/f00000/f09999");
    // A listing the server was too slow to finish says how many came and that there may be more.
    HTREEITEM folder1 = ChildNamed(tree, conn, L"f00001");
    sftp::Listing slow = Numbered(1234);
    slow.more = true;
    panel->Received(key, "/home/ann/f00001", slow, "/home/ann/f00001");
    while (FillOne(panel)) {
    }
    EXPECT_EQ(Children(tree, folder1).back(), L"The server was slow: 1,234 shown, there may be more");

    // Two listings that came back together: the second waits for the first.
    HTREEITEM folder2 = ChildNamed(tree, conn, L"f00002");
    panel->Received(key, "/home/ann/f00001", Numbered(150), "/home/ann/f00001");
    panel->Received(key, "/home/ann/f00002", Numbered(20), "/home/ann/f00002");
    EXPECT_EQ(Children(tree, folder1).size(), 100u);
    EXPECT_EQ(Children(tree, folder2).size(), 0u);
    ASSERT_TRUE(FillOne(panel));
    EXPECT_EQ(Children(tree, folder1).size(), 150u);
    EXPECT_EQ(Children(tree, folder2).size(), 0u);
    ASSERT_TRUE(FillOne(panel));
    EXPECT_EQ(Children(tree, folder2).size(), 20u);
    EXPECT_FALSE(FillOne(panel));

    // Refresh of the connection deletes its folders: a listing for one of them is dropped; once the
    // connection is filled again, a listing goes under the new item of its path.
    browsed.clear();
    TreeView_SelectItem(tree, conn);
    KeyboardMenu(panel, 2);
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].folder, "/home/ann");
    EXPECT_EQ(Children(tree, conn), std::vector<std::wstring>{L"Connecting..."});
    panel->Received(key, "/home/ann/f00001", Numbered(5), "/home/ann/f00001");
    EXPECT_FALSE(FillOne(panel));
    EXPECT_EQ(Children(tree, conn), std::vector<std::wstring>{L"Connecting..."});
    sftp::Listing again;
    again.entries = {Entry("f00001", true), Entry("x.txt")};
    panel->Received(key, "/home/ann", again, "/home/ann");
    HTREEITEM renewed = ChildNamed(tree, conn, L"f00001");
    ASSERT_TRUE(renewed);
    panel->Received(key, "/home/ann/f00001", Numbered(5), "/home/ann/f00001");
    EXPECT_EQ(Children(tree, renewed).size(), 5u);

    // A failed listing shows its text under the item and lists again on the next expansion; a
    // cancelled one shows nothing.
    browsed.clear();
    TreeView_Expand(tree, renewed, TVE_COLLAPSE | TVE_COLLAPSERESET);
    panel->NodeOf(renewed)->loaded = false;
    TreeView_SelectItem(tree, renewed);
    panel->Open();
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].folder, "/home/ann/f00001");
    panel->Failed(key, "/home/ann/f00001", L"Permission denied.", false);
    EXPECT_EQ(Children(tree, renewed), std::vector<std::wstring>{L"Permission denied."});
    EXPECT_FALSE(panel->NodeOf(renewed)->loaded);
    panel->Open();  // collapses the error
    panel->Open();  // and lists again
    EXPECT_EQ(browsed.size(), 2u);
    panel->Failed(key, "/home/ann/f00001", L"cancelled", true);
    EXPECT_TRUE(Children(tree, renewed).empty());
}

TEST_F(RemotePanelTest, LinksToFoldersOpenAsFoldersAndNamesNeverLookAlike) {
    ASSERT_TRUE(StoreSaved({Conn("ann", "files.example")}));
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    const ServerKey key("ann", "files.example", 22);
    HTREEITEM conn = TreeView_GetRoot(tree);
    sftp::Entry link = Entry("to-dir");
    link.attrs.permissions = 0120777;
    sftp::Listing top;
    top.entries = {Entry("a\x01" "b"), Entry("a\x02" "b"), Entry("a b"), Entry("a b "), Entry("bad\xff"),
                   Entry("bad\xfe"), link, Entry("plain.txt")};
    panel->Received(key, "", top, "/home/ann");
    EXPECT_EQ(Children(tree, conn), (std::vector<std::wstring>{L"a\\x01b", L"a\\x02b", L"a b", L"a b\\x20", L"bad\\xff",
                                                               L"bad\\xfe", L"to-dir", L"plain.txt"}));

    // Opening a file says nothing more; opening a link asks the server where it leads.
    TreeView_SelectItem(tree, ChildNamed(tree, conn, L"plain.txt"));
    panel->Open();
    EXPECT_FALSE(followed);
    HTREEITEM linkItem = ChildNamed(tree, conn, L"to-dir");
    TreeView_SelectItem(tree, linkItem);
    panel->Open();
    EXPECT_EQ(opened.back(), "ann@files.example:22/home/ann/to-dir");
    ASSERT_TRUE(followed);
    EXPECT_TRUE(browsed.empty());
    // To a folder: the item becomes one and is listed; its children go on from the link's path.
    followed();
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].folder, "/home/ann/to-dir");
    EXPECT_TRUE(panel->NodeOf(linkItem)->isFolder);
    EXPECT_EQ(ItemImage(tree, linkItem), FolderIconIndex(false));
    EXPECT_EQ(Children(tree, linkItem), std::vector<std::wstring>{L"Connecting..."});
    sftp::Listing inside;
    inside.entries = {Entry("sub", true), Entry("in.txt")};
    panel->Received(key, "/home/ann/to-dir", inside, "/srv/real-dir");
    EXPECT_EQ(Children(tree, linkItem), (std::vector<std::wstring>{L"sub", L"in.txt"}));
    HTREEITEM sub = ChildNamed(tree, linkItem, L"sub");
    EXPECT_EQ(panel->NodeOf(sub)->path, "/home/ann/to-dir/sub");
    sftp::Listing deeper;
    deeper.entries = {Entry("deep.txt")};
    panel->Received(key, "/home/ann/to-dir/sub", deeper, "/srv/real-dir/sub");
    EXPECT_EQ(Children(tree, sub), std::vector<std::wstring>{L"deep.txt"});
    // Opened again, it toggles like any folder.
    panel->Open();
    EXPECT_FALSE(TreeView_GetItemState(tree, linkItem, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(browsed.size(), 1u);
}

TEST_F(RemotePanelTest, FindsItemsByWholePathSteps) {
    ASSERT_TRUE(StoreSaved({Conn("ann", "files.example"), Conn("ann", "files.example", 2222)}));
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    const ServerKey key("ann", "files.example", 22), other("ann", "files.example", 2222);
    sftp::Listing top;
    top.entries = {Entry("b", true), Entry("bc", true)};
    panel->Received(key, "", top, "/a");
    sftp::Listing underB;
    underB.entries = {Entry("c", true)};
    panel->Received(key, "/a/b", underB, "/a/b");
    sftp::Listing underBc;
    underBc.entries = {Entry("x")};
    panel->Received(key, "/a/bc", underBc, "/a/bc");
    HTREEITEM conn = TreeView_GetRoot(tree);
    HTREEITEM b = ChildNamed(tree, conn, L"b"), bc = ChildNamed(tree, conn, L"bc");
    const struct {
        const ServerKey* key;
        const char* path;
        HTREEITEM expected;
    } cases[] = {
        {&key, "", conn},
        {&key, "/a", conn},
        {&key, "/a/b", b},
        {&key, "/a/bc", bc},
        {&key, "/a/bc/x", ChildNamed(tree, bc, L"x")},
        {&key, "/a/b/c", ChildNamed(tree, b, L"c")},
        {&key, "/a/b/x", nullptr},
        {&key, "/a/bcx", nullptr},
        {&key, "/a/b/", nullptr},
        {&other, "/a/b", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(panel->FindItem(*c.key, c.path), c.expected) << c.path;
}

TEST_F(RemotePanelTest, RecentFilesNewConnectionAndTheMenu) {
    ASSERT_TRUE(StoreSaved({Conn("ann", "files.example")}));
    ASSERT_TRUE(AddRecent(Conn("old", "zero.example", 0), "/srv/notes.txt"));
    ASSERT_TRUE(AddRecent(Conn("bob", "files.example", 2222), "/srv/dir//"));
    ASSERT_TRUE(AddRecent(Conn("cy", "root.example"), "/"));
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    ASSERT_EQ(Children(tree, nullptr),
              (std::vector<std::wstring>{L"ann@files.example", L"New Connection...", L"Recent Files"}));
    HTREEITEM group = ChildNamed(tree, nullptr, L"Recent Files");
    EXPECT_FALSE(TreeView_GetItemState(tree, group, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(Children(tree, group),
              (std::vector<std::wstring>{L" (root.example)", L"dir (files.example)", L"notes.txt (zero.example)"}));

    // A recent file opens through its own connection; one stored with port 0 does nothing.
    TreeView_SelectItem(tree, ChildNamed(tree, group, L"notes.txt (zero.example)"));
    panel->Open();
    TreeView_SelectItem(tree, ChildNamed(tree, group, L"dir (files.example)"));
    panel->Open();
    EXPECT_EQ(opened, std::vector<std::string>{"bob@files.example:2222/srv/dir//"});

    // The menu, by item: Shift+F10 with nothing selected opens at the tree's corner.
    struct Case {
        const wchar_t* item;  // a root item, null for none
        std::vector<std::wstring> items;
    } cases[] = {
        {nullptr, {L"&New Connection..."}},
        {L"ann@files.example", {L"&Refresh", L"&Forget This Connection", L"-", L"&New Connection..."}},
        {L"New Connection...", {L"&New Connection..."}},
        {L"Recent Files", {L"&New Connection..."}},
    };
    for (const Case& c : cases) {
        TreeView_SelectItem(tree, c.item ? ChildNamed(tree, nullptr, c.item) : nullptr);
        KeyboardMenu(panel, 0);
        EXPECT_EQ(menuItems, c.items) << (c.item ? ToUtf8(c.item) : "none");
        if (!c.item) {
            POINT corner{0, 0};
            ClientToScreen(tree, &corner);
            EXPECT_EQ(menuPoint.x, corner.x);
            EXPECT_EQ(menuPoint.y, corner.y);
        }
    }
    // A file under a connection offers Open, and Open opens it through the connection.
    sftp::Listing listing;
    listing.entries = {Entry("a.txt")};
    panel->Received(ServerKey("ann", "files.example", 22), "", listing, "/home/ann");
    HTREEITEM file = TreeView_GetChild(tree, TreeView_GetRoot(tree));
    TreeView_SelectItem(tree, file);

    KeyboardMenu(panel, 1);
    EXPECT_EQ(menuItems, (std::vector<std::wstring>{L"&Open", L"-", L"&New Connection..."}));
    EXPECT_EQ(opened.back(), "ann@files.example:22/home/ann/a.txt");

    // New Connection from the menu: a connection neither saved nor live joins the end and is listed.
    Saved typed = Conn("dee", "new.example", 2200);
    typed.folder = "/var/www";
    RemotePanel::HooksForTests().connect = [&](HWND, Saved& conn) {
        conn = typed;
        return true;
    };
    browsed.clear();
    KeyboardMenu(panel, 5);
    std::vector<std::wstring> roots = Children(tree, nullptr);
    ASSERT_EQ(roots.back(), L"dee@new.example:2200");
    EXPECT_EQ(TreeView_GetSelection(tree), ChildNamed(tree, nullptr, L"dee@new.example:2200"));
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].folder, "/var/www");
    // A cancelled dialog changes nothing.
    RemotePanel::HooksForTests().connect = [](HWND, Saved&) { return false; };
    TreeView_SelectItem(tree, ChildNamed(tree, nullptr, L"New Connection..."));
    panel->Open();
    EXPECT_EQ(Children(tree, nullptr), roots);
}

TEST_F(RemotePanelTest, LiveConnectionsAndForget) {
    ASSERT_TRUE(StoreSaved({Conn("ann", "files.example")}));
    // A live link of a connection that was never saved is listed after the saved ones.
    const Saved live = Conn("bob", "live.example", 2222);
    ASSERT_TRUE(GetLink(live));
    ASSERT_TRUE(SaveCredential(PasswordKey(live), "secret"));
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    ASSERT_EQ(Children(tree, nullptr),
              (std::vector<std::wstring>{L"ann@files.example", L"bob@live.example:2222", L"New Connection..."}));

    // " (connected)" follows the link's state once the window's panels are asked to relabel.
    SetConnected(live, true);
    Pump();
    EXPECT_EQ(ItemText(tree, ChildNamed(tree, nullptr, L"bob@live.example:2222 (connected)")),
              L"bob@live.example:2222 (connected)");
    HTREEITEM item = ChildNamed(tree, nullptr, L"bob@live.example:2222 (connected)");
    sftp::Listing listing;
    listing.entries = {Entry("a.txt")};
    panel->Received(ServerKey(live), "", listing, "/home/bob");
    TreeView_SelectItem(tree, item);
    KeyboardMenu(panel, 0);
    EXPECT_EQ(menuItems,
              (std::vector<std::wstring>{L"&Refresh", L"&Disconnect", L"&Forget This Connection", L"-", L"&New Connection..."}));
    // Disconnect drops the link and the children; the mark goes when the link reports it.
    KeyboardMenu(panel, 3);
    EXPECT_EQ(FindLink(live), nullptr);
    EXPECT_TRUE(Children(tree, item).empty());
    EXPECT_FALSE(panel->NodeOf(item)->loaded);
    Pump();
    EXPECT_EQ(ItemText(tree, item), L"bob@live.example:2222");

    // Forget of a connection that is only live: link dropped, password deleted, item gone.
    ASSERT_TRUE(GetLink(live));
    panel->Rebuild();
    TreeView_SelectItem(tree, ChildNamed(tree, nullptr, L"bob@live.example:2222"));
    KeyboardMenu(panel, 4);
    EXPECT_EQ(FindLink(live), nullptr);
    EXPECT_FALSE(HasCredential(PasswordKey(live)));
    EXPECT_EQ(Children(tree, nullptr), (std::vector<std::wstring>{L"ann@files.example", L"New Connection..."}));
    // Forget of a saved one removes it from the file as well.
    TreeView_SelectItem(tree, TreeView_GetRoot(tree));
    KeyboardMenu(panel, 4);
    EXPECT_TRUE(LoadSaved().empty());
    EXPECT_EQ(Children(tree, nullptr), std::vector<std::wstring>{L"New Connection..."});
}

TEST_F(RemotePanelTest, SelectionsComeFromTheQueueNeverFromTheMessage) {
    ASSERT_TRUE(StoreSaved({Conn("ann", "files.example"), Conn("bob", "files.example")}));
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    const std::vector<std::wstring> roots = Children(tree, nullptr);
    // The tree may have selected its first item on taking the focus; the message must change nothing.
    const HTREEITEM before = TreeView_GetSelection(tree);

    // Another program posts "select" with a made-up pointer: nothing is read or freed, nothing selected.
    TakePendingSelections();
    testsupport::Child poster;
    wchar_t args[128];
    swprintf(args, 128, L"%llx 0x8002 1 dead0000beef", static_cast<unsigned long long>(reinterpret_cast<INT_PTR>(panel->hwnd)));
    ASSERT_TRUE(poster.Start(testsupport::TestBinFolder() + L"\\foreign_poster.exe", args, testsupport::TestBinFolder()));
    ASSERT_EQ(WaitForSingleObject(poster.pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(poster.pi.hProcess, &code);
    ASSERT_EQ(code, 0u);
    Pump();
    EXPECT_EQ(Children(tree, nullptr), roots);
    EXPECT_EQ(TreeView_GetSelection(tree), before);
    EXPECT_TRUE(browsed.empty());

    // What Open from Server leaves in the pending list is selected, with the given fields, and listed.
    Saved wanted = Conn("bob", "files.example");
    wanted.folder = "/srv";
    AddPendingSelection(wanted);
    PostMessageW(panel->hwnd, kPanelMessage, kPanelSelect, 0);
    Pump();
    HTREEITEM selected = TreeView_GetSelection(tree);
    ASSERT_TRUE(selected);
    EXPECT_EQ(ItemText(tree, selected), L"bob@files.example");
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].folder, "/srv");
}

namespace {

// A connection to one of the fixture's OpenSSH ports, saved, whose questions the test answers: its key
// is trusted and its password typed. False when the fixture is missing.
bool FixtureConnection(const char* wanted, Saved& conn) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\ssh_fixture\\";
    std::string ports, user;
    static std::string password;
    if (!ReadWholeFile(folder + L"ports", ports) || !ReadWholeFile(folder + L"user", user) ||
        !ReadWholeFile(folder + L"password", password))
        return false;
    std::istringstream in(ports);
    std::string name;
    int port = 0, found = 0;
    while (in >> name >> port)
        if (name == wanted) found = port;
    if (found == 0) return false;
    conn = Conn(user, "127.0.0.1", found);
    SetQuestionAnswerForTests([](const PendingQuestion& q) {
        sftp::Answer a;
        a.accepted = q.question.kind == 0 || q.question.kind == 2;  // trusts the fixture's key
        if (q.question.kind == 2) a.responses = {password};
        return a;
    });
    RemotePanel::HooksForTests().browse = nullptr;  // the real listing
    return StoreSaved({conn});
}

// Expands the first connection of the panel's tree, which lists it.
HTREEITEM ExpandFirst(RemotePanel* panel) {
    HTREEITEM item = TreeView_GetRoot(panel->tree);
    TreeView_SelectItem(panel->tree, item);
    panel->Open();
    return item;
}

// Runs messages until the item's first child is no placeholder any more (a generous limit).
void WaitForListing(HWND tree, HTREEITEM item) {
    const ULONGLONG start = GetTickCount64();
    auto waiting = [&] {
        const std::vector<std::wstring> children = Children(tree, item);
        return children.empty() || children[0] == L"Connecting..." || children[0] == L"Reading...";
    };
    while (waiting() && GetTickCount64() - start < 90000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
}

}  // namespace

// The connection's placeholder says "Connecting..." until the session is open, then "Reading..." while
// the server reads the folder (the port "slow" takes 15 s over its first folder); a folder listed on an
// open connection says "Reading..." at once.
TEST_F(RemotePanelTest, AListingSaysWhetherItConnectsOrReads) {
    Saved conn;
    ASSERT_TRUE(FixtureConnection("slow", conn)) << "the SSH fixture is missing: run the tests through ctest";
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    HTREEITEM item = ExpandFirst(panel);
    EXPECT_EQ(Children(tree, item), std::vector<std::wstring>{L"Connecting..."});
    const ULONGLONG start = GetTickCount64();
    auto connected = [&] {
        const Link* link = FindLink(conn);
        return link && link->connected;
    };
    while (!connected() && GetTickCount64() - start < 90000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    ASSERT_TRUE(connected());
    Pump();
    EXPECT_EQ(Children(tree, item), std::vector<std::wstring>{L"Reading..."});
    WaitForListing(tree, item);
    SetQuestionAnswerForTests(nullptr);
    HTREEITEM fixture = ChildNamed(tree, item, L"fixture");
    ASSERT_TRUE(fixture);
    TreeView_SelectItem(tree, fixture);
    panel->Open();
    EXPECT_EQ(Children(tree, fixture), std::vector<std::wstring>{L"Reading..."});
    WaitForListing(tree, fixture);
    EXPECT_TRUE(ChildNamed(tree, fixture, L"read"));
}

TEST_F(RemotePanelTest, ListsTheFixtureServer) {
    Saved conn;
    ASSERT_TRUE(FixtureConnection("sshd", conn)) << "the SSH fixture is missing: run the tests through ctest";
    const std::string user = conn.user;
    const int sshd = conn.port;
    RemotePanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    HWND tree = panel->tree;
    HTREEITEM item = ExpandFirst(panel);
    WaitForListing(tree, item);
    SetQuestionAnswerForTests(nullptr);
    // The empty start folder listed "." and the item took the folder the server resolved.
    const std::string home = panel->NodeOf(item)->path;
    EXPECT_EQ(home.rfind("/", 0), 0u) << home;
    EXPECT_NE(home, ".");
    ASSERT_FALSE(Children(tree, item).empty());
    HTREEITEM child = TreeView_GetChild(tree, item);
    EXPECT_EQ(panel->NodeOf(child)->path.rfind(home + "/", 0), 0u) << panel->NodeOf(child)->path;
    EXPECT_EQ(ItemText(tree, item), ToWide(user) + L"@127.0.0.1:" + std::to_wstring(sshd) + L" (connected)");

    // A file two folders down ("fixture/save/plain", tests/remote/make_sftp_files.py) opens as a
    // document bound to it.
    auto listed = [&](HTREEITEM folderItem) {
        TreeView_SelectItem(tree, folderItem);
        panel->Open();
        WaitForListing(tree, folderItem);
    };
    HTREEITEM fixture = ChildNamed(tree, item, L"fixture");
    ASSERT_TRUE(fixture);
    listed(fixture);

    // In "fixture/read": double-clicking a link to a folder lists that folder; a link loop says so.
    RemotePanel::HooksForTests().open = nullptr;
    HTREEITEM read = ChildNamed(tree, fixture, L"read");
    ASSERT_TRUE(read);
    listed(read);
    HTREEITEM toFolder = ChildNamed(tree, read, L"to-folder");
    ASSERT_TRUE(toFolder);
    TreeView_SelectItem(tree, toFolder);
    panel->Open();
    const ULONGLONG following = GetTickCount64();
    while (Children(tree, toFolder) != std::vector<std::wstring>{L"inside"} && GetTickCount64() - following < 90000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    EXPECT_EQ(Children(tree, toFolder), std::vector<std::wstring>{L"inside"});
    static std::vector<std::wstring> shown;
    shown.clear();
    dialogs::Hooks messages;
    messages.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
        shown.push_back(instruction + L" / " + content);
    };
    dialogs::SetHooksForTests(&messages);
    TreeView_SelectItem(tree, ChildNamed(tree, read, L"loop"));
    panel->Open();
    const ULONGLONG looping = GetTickCount64();
    while (shown.empty() && GetTickCount64() - looping < 90000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    dialogs::SetHooksForTests(nullptr);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Could not open loop / It's a link that leads round in a loop."});
    EXPECT_TRUE(Children(tree, ChildNamed(tree, read, L"loop")).empty());
    HTREEITEM save = ChildNamed(tree, fixture, L"save");
    ASSERT_TRUE(save);
    listed(save);
    HTREEITEM file = ChildNamed(tree, save, L"plain");
    ASSERT_TRUE(file);
    const std::string path = panel->NodeOf(file)->path;
    TreeView_SelectItem(tree, file);
    panel->Open();
    auto bound = [&] {
        for (const auto& doc : OpenDocuments())
            if (doc->remote && doc->remote->path == path) return true;
        return false;
    };
    const ULONGLONG opening = GetTickCount64();
    while (!bound() && GetTickCount64() - opening < 90000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    EXPECT_TRUE(bound()) << path;
    DropLink(conn);
    Pump();
    EXPECT_EQ(ItemText(tree, item), ToWide(user) + L"@127.0.0.1:" + std::to_wstring(sshd));
}
