// The Server Files panel: one tree of the saved and live connections, "New Connection..." and the
// recent remote files. Expanding a connection or folder lists it on the server; the listing comes
// back through remote::Browse and goes into the tree in slices of 100 items, one posted message each.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/Panel.h"
#include "panels/PanelHost.h"
#include "remote/Links.h"
#include "remote/Saved.h"
#include "remote/Sftp.h"

class Frame;

namespace remote {

// The panel window's own message: wParam 0 relabel, 1 select the connections Open from Server left in
// the pending list (the message carries no pointer: lParam is never read), 2 go on filling.
constexpr UINT kPanelMessage = WM_APP + 2;
constexpr WPARAM kPanelRelabel = 0, kPanelSelect = 1, kPanelFill = 2;

// What a file name shows as its icon: "x" and the extension when the name ends in "." and 1 to 8
// ASCII letters or digits, else "x" alone. No file is ever looked at.
std::wstring IconNameFor(const std::wstring& name);

}  // namespace remote

class RemotePanel : public Panel {
public:
    struct Node {
        int index = -1;       // the connection; -1 for items of none
        std::string path;     // on the server; empty for a connection until its first listing
        bool isFolder = false;
        bool loaded = false;  // a listing was started
        bool isNew = false;
        bool isRecentGroup = false;
        bool isLink = false;  // a symbolic link: a folder only once following it says so
        bool placeholder = false;  // stands in for the entries of a listing that runs
        remote::Saved conn;   // a recent file's connection
    };
    struct Batch {
        remote::ServerKey key;
        int index = -1;
        std::string itemPath;  // how the listed item is found again
        std::string folder;    // as the server resolved it
        std::vector<sftp::Entry> entries;
        size_t next = 0;
        bool more = false;  // the folder holds, or may hold, entries that were not read
    };
    static constexpr int kTreeId = 100;
    static constexpr size_t kSlice = 100;

    ~RemotePanel() override;
    int Kind() const override { return kPanelServerFiles; }
    const wchar_t* Title() const override;
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;
    // The tree's Enter (open).
    bool OwnsKey(const MSG& msg) const override { return PlainKeyIn(msg, tree, {VK_RETURN}); }

    void Rebuild();
    void Relabel();
    void Select(const remote::Saved& conn);
    void NewConnection();
    void Load(HTREEITEM item, Node* node);
    void Received(const remote::ServerKey& key, const std::string& itemPath, sftp::Listing listing,
                  const std::string& folder);
    void Failed(const remote::ServerKey& key, const std::string& itemPath, const std::wstring& message, bool cancelled);
    void Fill();
    HTREEITEM FindItem(const remote::ServerKey& key, const std::string& path) const;
    HTREEITEM FindUnder(HTREEITEM item, const std::string& path) const;
    void Open();
    // A link the server says leads to a folder becomes a folder item and is listed.
    void LinkIsFolder(const remote::ServerKey& key, const std::string& path);
    void ShowMenu(POINT screen);
    std::wstring ConnectionLabel(const remote::Saved& conn) const;
    Node* NodeOf(HTREEITEM item) const;

    HWND tree = nullptr;
    std::vector<remote::Saved> connections;
    std::vector<std::unique_ptr<Node>> nodes;
    std::deque<Batch> pending;
    // The listings started before their connection was open (connection and item path): their
    // placeholders say "Connecting..." until it opens, then "Reading...".
    std::vector<std::pair<remote::ServerKey, std::string>> connecting;

    // Tests stand in for the context menu (given the point and the items, answering the chosen id, 0
    // for none), for opening a file (with what a link does when it leads to a folder, empty for anything
    // else), for the Connect dialog and for listing a folder (nothing comes back then: the test hands
    // the listing to Received). Empty ones are the real ones.
    struct TestHooks {
        std::function<int(POINT, const std::vector<PanelMenuItem>&)> menu;
        std::function<void(WindowHost*, const remote::Saved&, const std::string&, std::function<void()> whenFolder)> open;
        std::function<bool(HWND, remote::Saved&)> connect;
        std::function<void(const remote::Saved&, const std::string&)> browse;
    };
    static TestHooks& HooksForTests();

private:
    HTREEITEM Insert(HTREEITEM parent, const std::wstring& text, int image, std::unique_ptr<Node> node);
    HTREEITEM AddConnection(size_t index);
    HTREEITEM ShowNote(HTREEITEM item, const std::wstring& text);
    void SetText(HTREEITEM item, const std::wstring& text);
    void DeleteChildren(HTREEITEM item);
    void Expand(HTREEITEM item);
    void DrainSelections();
};
