// Shows a window for a look at one of these (scripts/screenshot.sh THEME clipboard|charmap|spelling|project|workspace):
// the Clipboard History panel with a few entries, the Character Map panel on the Greek block, a C++
// document whose misspellings in comments and strings are marked by the real checker, or the Project
// panel with a virtual folder, files (one of them missing) and an expanded magic folder, or the Folder
// Workspace with two roots, one of them opened down to a folder of files. Arguments: a
// file to write the window's screen rectangle to once it is painted, a file whose appearance ends the
// program, "light" or "dark", and what to show.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "languages/Spelling.h"
#include "panels/CharMap.h"
#include "panels/ClipboardHistory.h"
#include "panels/FileBrowser.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

// Loaded into the document in each mode, not just for the spelling picture. The misspelt words sit
// in a line comment, a string and a block comment, and the function name LoadSetings carries one
// in an identifier as well.
const char kSource[] =
    "// Reads the setings file and aplies it to the editor.\n"
    "#include \"settings.h\"\n"
    "\n"
    "bool LoadSetings(const char* path, Settings& settings) {\n"
    "    FILE* file = fopen(path, \"rb\");\n"
    "    if (!file) return Fail(\"Could not open the fille\");\n"
    "    settings.Parse(file);  /* parsing is recieved from the reader */\n"
    "    return true;\n"
    "}\n";

}  // namespace

// Builds one window with the sample document, lets the branch named by the fourth argument set up
// its panel or marks, then lays the window out and hands it to RunShowcase. Exit code 2 stands for
// bad arguments, 1 for a window, panel or project that could not be had.
int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    const std::wstring what = argv[4];
    const bool spelling = what == L"spelling";
    // The spelling and workspace pictures use the Advanced window; the others use Expert.
    const bool advanced = spelling || what == L"workspace";
    Frame* frame = TheApp.NewFrame(advanced ? UiMode::Advanced : UiMode::Expert);
    if (!frame) return 1;
    // SWP_NOZORDER makes the null insert-after handle ignored, so only position and size change.
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1100, 720, SWP_NOZORDER);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, true);
    frame->SetLanguage(doc, Languages::Find("cpp"));
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(kSource));

    if (what == L"clipboard") {
        // The samples include a link, an entry with line breaks and one with an ampersand, which
        // Win32 text drawing can take for a mnemonic prefix.
        for (const wchar_t* text : {L"fclose(file);", L"https://example.org/docs/settings#loading",
                                    L"bool LoadSettings(const char* path, Settings& settings) {\r\n    return true;\r\n}",
                                    L"R&D notes", L"settings.Parse(file);"})
            ext::AddToClipboardHistory(text);
        frame->ShowPanel(kPanelClipboard, true);
        auto* panel = static_cast<ClipboardPanel*>(frame->panelHost->Get(kPanelClipboard, false));
        if (!panel) return 1;
        SendMessageW(panel->list, LB_SETCURSEL, 1, 0);
    } else if (what == L"charmap") {
        frame->ShowPanel(kPanelCharMap, true);
        auto* panel = static_cast<CharMapPanel*>(frame->panelHost->Get(kPanelCharMap, false));
        if (!panel) return 1;
        SendMessageW(panel->combo, CB_SETCURSEL, 4, 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the panel is told by hand; without
        // this the combo box would change and the panel would not hear of it.
        panel->OnCommand(CharMapPanel::kComboId, CBN_SELCHANGE, panel->combo);
        LVITEMW item{};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Item indexes count from zero, so 0x21 is the 34th cell. It is selected after the block
        // change, which concerns the same list.
        SendMessageW(panel->list, LVM_SETITEMSTATE, 0x21, reinterpret_cast<LPARAM>(&item));
    } else if (what == L"project") {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::wstring folder = JoinPath(temp, L"orvane-showcase-project");
        for (const wchar_t* name : {L"src\\main.cpp", L"src\\settings.h", L"src\\ui\\window.cpp", L"README.md",
                                    L"docs\\guide.md", L"docs\\notes.txt"}) {
            EnsureFolder(ParentFolder(JoinPath(folder, name)));
            WriteWholeFile(JoinPath(folder, name), "x");
        }
        const std::wstring path = JoinPath(folder, L"Website.ovproj");
        // Items nest by order: folder opens Sources, the three files after it belong to it, and
        // end closes it. The root's children are then Sources, Documentation and README.md.
        WriteWholeFile(path,
                       "[Project]\r\nName=Website\r\n[Items]\r\nItem0=folder|Sources\r\nItem1=file|src\\main.cpp\r\n"
                       "Item2=file|src\\settings.h\r\nItem3=file|src\\removed.cpp\r\nItem4=end\r\n"
                       "Item5=magic|docs|*.md;*.txt|Documentation\r\nItem6=file|README.md\r\n");
        if (!OpenProject(frame, path)) return 1;
        ProjectPanel* panel = ProjectPanelOf(frame);
        TreeView_Expand(panel->tree, panel->ItemOf(panel->root->children[0].get()), TVE_EXPAND);
        TreeView_Expand(panel->tree, panel->ItemOf(panel->root->children[1].get()), TVE_EXPAND);
        // With the items above, children[0] is Sources and its children[1] is src\settings.h.
        // Reordering the items changes what is selected.
        TreeView_SelectItem(panel->tree, panel->ItemOf(panel->root->children[0]->children[1].get()));
    } else if (what == L"workspace") {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::wstring site = JoinPath(temp, L"orvane-showcase-workspace\\website");
        const std::wstring tools = JoinPath(temp, L"orvane-showcase-workspace\\tools");
        // page2.html and page10.html tell number-aware sorting from plain text sorting, which
        // would put page10.html first.
        for (const std::wstring& name : {site + L"\\src\\main.cpp", site + L"\\src\\page2.html", site + L"\\src\\page10.html",
                                         site + L"\\assets\\logo.svg", site + L"\\README.md", site + L"\\build.py",
                                         site + L"\\.git\\HEAD", tools + L"\\deploy.ps1"}) {
            EnsureFolder(ParentFolder(name));
            WriteWholeFile(name, "x");
        }
        // Done before the panel is shown, because the lookup below counts on tools and site being
        // the first two roots.
        SettingsFile.RemoveSection(L"Workspace");
        frame->ShowPanel(kPanelFileBrowser, true);
        auto* panel = static_cast<FileBrowserPanel*>(frame->panelHost->Get(kPanelFileBrowser, false));
        if (!panel) return 1;
        panel->AddRoot(tools, false);
        panel->AddRoot(site, false);
        // Roots are found by position: tools was added first, so the sibling after the first root
        // is site.
        HTREEITEM root = TreeView_GetNextSibling(panel->tree, TreeView_GetRoot(panel->tree));
        // Takes the second row under site, which is src when assets is the only row before it. A
        // sample folder sorting ahead of src would shift this.
        HTREEITEM src = TreeView_GetNextSibling(panel->tree, TreeView_GetChild(panel->tree, root));
        TreeView_Expand(panel->tree, src, TVE_EXPAND);
        // The children of src are looked up after it is expanded, so rows added by the expansion
        // are found. The second one is page2.html if main.cpp, page2.html and page10.html stand in
        // number-aware order.
        TreeView_SelectItem(panel->tree, TreeView_GetNextSibling(panel->tree, TreeView_GetChild(panel->tree, src)));
    } else if (spelling) {
        // Runs once the text and the C++ language are set, as the marks depend on both.
        view.CheckSpelling(true);
    } else {
        // An unknown name is noticed only here, after the window has been made.
        return 2;
    }
    frame->Layout();
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    return 0;
}
