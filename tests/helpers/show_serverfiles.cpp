// Shows an Advanced window whose left region holds the Server Files panel: two saved connections, one
// of them connected and expanded with a listing of folders and files, a live connection that is not
// saved, and the Recent Files group open, for a look at the panel (scripts/screenshot.sh THEME
// serverfiles). Nothing connects: the listing is handed to the panel as a server would send it.
// Arguments: a file to write the window's screen rectangle to once it is painted, a file whose
// appearance ends the program, optionally "dark" for the dark theme.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "panels/PanelHost.h"
#include "remote/Links.h"
#include "remote/RemotePanel.h"
#include "remote/Saved.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

remote::Saved Conn(const char* user, const char* host, int port) {
    remote::Saved s;
    s.user = user;
    s.host = host;
    s.port = port;
    return s;
}

sftp::Entry Entry(const char* name, bool folder, uint64_t size = 0) {
    sftp::Entry e;
    e.name = name;
    e.attrs.permissions = folder ? 040755 : 0100644;
    e.attrs.size = size;
    return e;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    const std::wstring folder = testsupport::ShowcaseFolder(L"serverfiles");
    remote::SetSavedFileForTests(folder + L"\\remote.ini");
    const remote::Saved web = Conn("ada", "web01.example.org", 22), build = Conn("deploy", "build.example.org", 2222);
    remote::StoreSaved({web, build});
    remote::AddRecent(web, "/etc/nginx/nginx.conf");
    remote::AddRecent(build, "/home/deploy/release/notes.md");
    remote::AddRecent(web, "/var/www/site/index.html");
    // Listings stay with the panel: nothing goes to a server.
    RemotePanel::HooksForTests().browse = [](const remote::Saved&, const std::string&) {};

    const std::wstring path = folder + L"\\deploy.sh";
    WriteWholeFile(path, "#!/bin/sh\nset -e\nrsync -a build/ web01.example.org:/var/www/site/\n");
    Frame* frame = testsupport::ShowcaseFileFrame(UiMode::Advanced, path);
    if (!frame) return 1;
    remote::GetLink(web);
    remote::GetLink(Conn("root", "10.0.0.7", 22));
    remote::SetConnected(web, true);
    frame->ShowPanel(kPanelServerFiles, true);
    frame->Layout();
    auto* panel = static_cast<RemotePanel*>(frame->panelHost->Get(kPanelServerFiles, false));
    if (!panel) return 1;
    HTREEITEM first = TreeView_GetRoot(panel->tree);
    TreeView_SelectItem(panel->tree, first);
    panel->Open();
    sftp::Listing listing;
    listing.entries = {Entry("backups", true), Entry("logs", true),          Entry("site", true),
                       Entry(".bashrc", false), Entry("deploy.log", false), Entry("notes.txt", false),
                       Entry("release.tar.gz", false)};
    panel->Received(remote::ServerKey(web), "", listing, "/home/ada");
    for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(panel->tree, item)) {
        wchar_t text[64] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = 64;
        TreeView_GetItem(panel->tree, &tv);
        if (std::wstring(text) == L"Recent Files") TreeView_Expand(panel->tree, item, TVE_EXPAND);
    }
    TreeView_SelectItem(panel->tree, TreeView_GetChild(panel->tree, first));
    panel->Relabel();
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    return 0;
}
