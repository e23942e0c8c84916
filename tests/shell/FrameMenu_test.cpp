// The menu bar of each mode, its dynamic submenus and the status-bar popups, built for real windows
// under Wine and read back item by item.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <scintilla/Scintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "panels/Clips.h"
#include "plugins/Plugins.h"
#include "scripting/PluginScripts.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameCommands.h"
#include "shell/FrameMenu.h"
#include "shell/SaveDialogs.h"
#include "shell/MenuTestSupport.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

using menutest::Item;
using menutest::Items;

// Submenus count here too, so an index into the result is a position in the menu: "New from
// &Template" is entry 2 of the File menu, after two commands.
std::vector<std::wstring> Titles(HMENU menu) {
    std::vector<std::wstring> out;
    for (const Item& item : Items(menu)) out.push_back(item.text);
    return out;
}

// Looks one level deep and compares the whole title, so the "&" of the mnemonic has to be in it.
// Deeper menus are reached by nesting the calls.
HMENU Submenu(HMENU menu, const std::wstring& title) {
    for (const Item& item : Items(menu))
        if (item.submenu && item.text == title) return item.submenu;
    return nullptr;
}

// Ids in order with 0 for each separator (submenus left out).
std::vector<int> Ids(HMENU menu) {
    // With the submenus left out, neighbours in the result need not be neighbours in the menu. In
    // File, 0 follows FileNewWindow although the template submenu stands between them.
    std::vector<int> out;
    for (const Item& item : Items(menu))
        if (!item.submenu) out.push_back(item.id);
    return out;
}

// Searches depth first through all levels. A dynamic submenu that has not been opened is empty, so
// its commands are not found, and an id of 0 would match a separator.
bool Contains(HMENU menu, int id) {
    for (const Item& item : Items(menu)) {
        if (item.id == id) return true;
        if (item.submenu && Contains(item.submenu, id)) return true;
    }
    return false;
}

// Walks every menu under the bar (not the bar itself).
void Walk(HMENU menu, const std::function<void(HMENU, const std::wstring&)>& visit, const std::wstring& path) {
    // The visitor runs before the recursion reads the submenu. A visitor that fills a dynamic
    // submenu therefore gets the nested submenus it has just added walked as well.
    for (const Item& item : Items(menu))
        if (item.submenu) {
            visit(item.submenu, path + L"/" + item.text);
            Walk(item.submenu, visit, path + L"/" + item.text);
        }
}

// Gives the tests two sources of menus: bare bars from Bar(), which belong to no window and are
// destroyed here, and real windows from NewFrame(), whose menus go with the window. Popups that a
// test builds itself are destroyed by that test.
class FrameMenuTest : public testsupport::WindowTest {
protected:
    // Static functions are not virtual: this one hides the base's, which must therefore be called
    // by name. The shortcuts are loaded once for the suite, before a menu label is built.
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        LoadShortcuts();
    }

    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
    }

    void TearDown() override {
        // Closing windows can ask about unsaved documents, and a real dialog would wait for a
        // user. The hook answers No, so it has to be in place before DestroyWindows and may be
        // reset only after it.
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
        // Windows frees a menu together with the window it is attached to, and these have none.
        // DestroyMenu takes the submenus along.
        for (HMENU m : built_) DestroyMenu(m);
        DestroyWindows();
        savedlg::ResetHooks();
        // Comes after DestroyWindows, so that no window still shows a document when it is
        // forgotten.
        ForgetDocuments();
    }

    // Reads the settings at the time of the call, so a test changes a setting first and then
    // builds a new bar. Each call adds the bar's dynamic submenus to kinds_.
    HMENU Bar(UiMode mode) {
        HMENU bar = BuildMenuBar(mode, kinds_);
        built_.push_back(bar);
        return bar;
    }

    Frame* NewFrame(UiMode mode) {
        Frame* frame = TheApp.NewFrame(mode);
        // ASSERT_NE works only in functions returning void. This one reports the failure and
        // returns null, so callers check the result before using it.
        EXPECT_NE(frame, nullptr);
        if (frame) frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
        Pump();
        return frame;
    }

    // The submenus that are filled on opening, by handle, for bars built with Bar(). A real window
    // keeps its own map in menuKinds.
    std::unordered_map<HMENU, int> kinds_;
    std::vector<HMENU> built_;
    testsupport::TempDir temp_;
};

// Whole lists are compared, so an added, missing or moved menu fails. The last title is the name
// of the mode itself.
TEST_F(FrameMenuTest, TheMenusOfEachMode) {
    EXPECT_EQ(Titles(Bar(UiMode::Simple)),
              (std::vector<std::wstring>{L"&File", L"&Edit", L"&View", L"&Help", L"Simple"}));
    EXPECT_EQ(Titles(Bar(UiMode::Advanced)),
              (std::vector<std::wstring>{L"&File", L"&Edit", L"&Search", L"&View", L"E&ncoding", L"&Language",
                                         L"T&ools", L"&Window", L"&Help", L"Advanced"}));
    EXPECT_EQ(Titles(Bar(UiMode::Expert)),
              (std::vector<std::wstring>{L"&File", L"&Edit", L"&Search", L"&View", L"E&ncoding", L"&Language",
                                         L"&Text", L"&Project", L"T&ools", L"&Window", L"&Help", L"Expert"}));

    // The mode item sits at the right end with its id and popup.
    HMENU bar = Bar(UiMode::Advanced);
    // The API checks the structure size, which must be set before the call; the other fields start
    // at zero.
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU;
    // TRUE makes the number a position instead of an id. The Advanced bar has ten items, so count
    // - 1 is 9, the mode item.
    ASSERT_TRUE(GetMenuItemInfoW(bar, GetMenuItemCount(bar) - 1, TRUE, &info));
    EXPECT_EQ(info.wID, 1303u);
    EXPECT_TRUE(info.fType & MFT_RIGHTJUSTIFY);
    EXPECT_EQ(Ids(info.hSubMenu), (std::vector<int>{cmd::ModeSimple, cmd::ModeAdvanced, cmd::ModeExpert, 0,
                                                    cmd::ModeSettings, cmd::HelpModes}));
}

TEST_F(FrameMenuTest, SeparatorsOnlyBetweenItemsAndNoCommandAboveTheMode) {
    for (UiMode mode : {UiMode::Simple, UiMode::Advanced, UiMode::Expert}) {
        // Forgets the previous mode's bar, so that only dynamic submenus of the current one are
        // skipped below.
        kinds_.clear();
        HMENU bar = Bar(mode);
        Walk(bar,
             [&](HMENU menu, const std::wstring& path) {
                 if (kinds_.count(menu)) return;  // dynamic: empty until opened
                 const std::vector<Item> items = Items(menu);
                 // Inside the lambda a failed ASSERT leaves only the lambda, and the walk goes on
                 // with the next menu. It also keeps front() and back() away from an empty list.
                 ASSERT_FALSE(items.empty()) << ToUtf8(path);
                 EXPECT_FALSE(items.front().separator) << ToUtf8(path);
                 EXPECT_FALSE(items.back().separator) << ToUtf8(path);
                 for (size_t i = 1; i < items.size(); ++i)
                     EXPECT_FALSE(items[i].separator && items[i - 1].separator) << ToUtf8(path) << " at " << i;
                 // The mode rule is checked for ids from 1001 to 1364. 1303 is left out because it
                 // is the mode item on the bar, as read in the test before.
                 for (const Item& item : items)
                     if (item.id >= 1001 && item.id <= 1364 && item.id != 1303)
                         { EXPECT_TRUE(CommandAllowed(item.id, mode)) << ToUtf8(path) << " " << item.id; }
             },
             L"");
    }
}

// The same of every dynamic submenu once it has opened, in a window of each mode: a list whose closing
// command a mode leaves out must not leave the separator before it (View > Theme ended with one in
// Simple and Advanced windows).
TEST_F(FrameMenuTest, OpenedDynamicMenusHaveSeparatorsOnlyBetweenItems) {
    TheSettings.RecentFiles = {L"C:\\f.txt"};
    for (UiMode mode : {UiMode::Simple, UiMode::Advanced, UiMode::Expert}) {
        Frame* frame = NewFrame(mode);
        ASSERT_NE(frame, nullptr);
        int opened = 0;
        Walk(frame->menu,
             [&](HMENU menu, const std::wstring& path) {
                 // Fixed menus are covered by the test above; here only those that the window
                 // fills are opened.
                 if (!frame->menuKinds.count(menu)) return;
                 ++opened;
                 // Called directly, the handler fills the menu without a popup having to appear on
                 // the screen.
                 frame->OnInitMenuPopup(menu);
                 const std::vector<Item> items = Items(menu);
                 if (items.empty()) return;
                 EXPECT_FALSE(items.front().separator) << ToUtf8(path);
                 EXPECT_FALSE(items.back().separator) << ToUtf8(path);
                 for (size_t i = 1; i < items.size(); ++i)
                     EXPECT_FALSE(items[i].separator && items[i - 1].separator) << ToUtf8(path) << " at " << i;
             },
             L"");
        // Without this the test would pass even if the walk met no dynamic submenu at all.
        EXPECT_GT(opened, 0);
    }
    // The settings are global and outlive the test.
    TheSettings.RecentFiles.clear();
}

TEST_F(FrameMenuTest, TheFileMenuInOrder) {
    using namespace cmd;
    HMENU file = Submenu(Bar(UiMode::Expert), L"&File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Titles(file)[2], L"New from &Template");
    EXPECT_EQ(Ids(file), (std::vector<int>{FileNew, FileNewWindow, 0, FileOpen, FileOpenFolder, RemoteOpenFromServer,
                                           FileReopenClosed, FileReload, FileEditWholeFile, 0, FileSave, FileSaveAs,
                                           FileSaveCopy, FileSaveAll, FileRename, 0, FileClose, FileCloseAll,
                                           FileCloseOthers, FileCloseUnchanged, 0, FileExplorer, FileTerminal,
                                           FileProperties, FileRecycle, 0, FileLoadSession, FileSaveSession, 0,
                                           FilePageSetup, FilePrint, FileExportHtml, 0, FileExit}));
    // The text before the tab is the label; Windows shows what follows it in the shortcut column.
    EXPECT_EQ(Items(file)[0].text, MenuItemLabel(FileNew));
    EXPECT_NE(Items(file)[0].text.find(L"\tCtrl+N"), std::wstring::npos);
}

TEST_F(FrameMenuTest, SimpleAndAdvancedDifferences) {
    HMENU simple = Bar(UiMode::Simple);
    HMENU file = Submenu(simple, L"&File");
    // The Simple bar has no Encoding, Search or Language menu. Encoding and line endings are found
    // under File, Find and bookmarks under Edit, and languages under View.
    EXPECT_NE(Submenu(file, L"&Encoding"), nullptr);
    EXPECT_NE(Submenu(file, L"Reopen &with Encoding"), nullptr);
    EXPECT_EQ(Ids(Submenu(file, L"&Line Endings")), (std::vector<int>{cmd::EolCrLf, cmd::EolLf, cmd::EolCr}));
    HMENU edit = Submenu(simple, L"&Edit");
    EXPECT_TRUE(Contains(edit, cmd::SearchFind));
    EXPECT_NE(Submenu(edit, L"&Bookmarks"), nullptr);
    HMENU view = Submenu(simple, L"&View");
    EXPECT_NE(Submenu(view, L"&Syntax Highlighting"), nullptr);
    EXPECT_EQ(Ids(view).back(), cmd::ToolsPreferences);
    EXPECT_NE(Submenu(Submenu(view, L"&Syntax Highlighting"), L"&More Languages"), nullptr);

    HMENU advancedTools = Submenu(Bar(UiMode::Advanced), L"T&ools");
    // Counted without submenus: entry 1 of the ids, whatever submenus stand before it in the menu.
    EXPECT_EQ(Ids(advancedTools)[1], cmd::ToolsStop);
    EXPECT_EQ(Submenu(advancedTools, L"External &Tools"), nullptr);
    HMENU expertTools = Submenu(Bar(UiMode::Expert), L"T&ools");
    EXPECT_NE(Submenu(expertTools, L"External &Tools"), nullptr);
    EXPECT_FALSE(Contains(expertTools, cmd::ToolsStop));  // in Expert it lives in the tools' own popup

    // The AI and remote settings take their items away.
    EXPECT_NE(Submenu(Submenu(Bar(UiMode::Expert), L"&Edit"), L"AI Comman&ds"), nullptr);
    // The submenu was found with the settings still on, just above. Only a bar built from here on
    // can show the change.
    TheSettings.AiEnabled = false;
    TheSettings.RemoteEnabled = false;
    HMENU off = Bar(UiMode::Expert);
    EXPECT_EQ(Submenu(Submenu(off, L"&Edit"), L"AI Comman&ds"), nullptr);
    EXPECT_FALSE(Contains(off, cmd::RemoteOpenFromServer));
    EXPECT_FALSE(Contains(off, cmd::PanelServerFiles));
    EXPECT_TRUE(Contains(Bar(UiMode::Expert), cmd::PanelHideAll));
}

TEST_F(FrameMenuTest, DynamicMenusFillWhenTheyOpen) {
    Frame* frame = NewFrame(UiMode::Expert);
    HMENU recent = nullptr, windows = nullptr;
    // Menus are looked up by kind, not by title. The map holds two sorts of number: DynamicMenu
    // values for the window's own lists, and the first id of a range for lists such as templates
    // and plug-ins.
    for (auto& [menu, kind] : frame->menuKinds) {
        if (kind == static_cast<int>(DynamicMenu::RecentFiles)) recent = menu;
        if (kind == static_cast<int>(DynamicMenu::Windows)) windows = menu;
    }
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(windows, nullptr);

    frame->OnInitMenuPopup(recent);
    std::vector<Item> items = Items(recent);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, L"(empty)");
    EXPECT_TRUE(items[0].state & MFS_GRAYED);
    EXPECT_EQ(items[2].id, cmd::FileOpenAllRecent);
    EXPECT_TRUE(items[2].state & MFS_GRAYED);  // nothing to open

    TheSettings.RecentFiles.clear();
    for (int i = 1; i <= 35; ++i) TheSettings.RecentFiles.push_back(L"C:\\f&" + std::to_wstring(i) + L".txt");
    // Opening again replaces the old content: the four items from before are gone, and 35 files
    // give 30 entries.
    frame->OnInitMenuPopup(recent);
    items = Items(recent);
    ASSERT_EQ(items.size(), 33u);  // 30 files, a separator and two commands
    // The leading "&" makes the digit a mnemonic, which can be one key only, so the tenth entry
    // has none. The "&" of the file name is doubled, since Windows would otherwise underline the
    // next character. Ids count from 5000, so the 30th file has 5029.
    EXPECT_EQ(items[0].text, L"&1  C:\\f&&1.txt");
    EXPECT_EQ(items[0].id, 5000);
    EXPECT_EQ(items[9].text, L"10    C:\\f&&10.txt");
    EXPECT_EQ(items[29].id, 5029);
    EXPECT_FALSE(items[32].state & MFS_GRAYED);

    // The tab list: numbered across both panes, "&" doubled, the right view marked, only the active
    // tab of the active pane checked.
    Document* amp = TheApp.NewUntitled();
    amp->title = L"R&D";
    amp->isVirtual = true;
    frame->ShowDoc(amp, true, -1, false);
    // The document stays in the left pane as well, which is why R&D appears below as both tab 2
    // and tab 3.
    frame->MoveToOtherView(true);
    frame->OnInitMenuPopup(windows);
    items = Items(windows);
    std::vector<Item> tabs;
    // Tab entries have ids from 6150 on, so the third is 6152. The menu's other commands lie below
    // and are filtered out.
    for (const Item& item : items)
        if (item.id >= 6150) tabs.push_back(item);
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0].text, L"&1  Untitled 1");
    EXPECT_EQ(tabs[1].text, L"&2  R&&D");
    EXPECT_EQ(tabs[2].text, L"&3  R&&D  (right view)");
    EXPECT_EQ(tabs[2].id, 6152);
    EXPECT_FALSE(tabs[0].state & MFS_CHECKED);
    EXPECT_FALSE(tabs[1].state & MFS_CHECKED);
    EXPECT_TRUE(tabs[2].state & MFS_CHECKED);

    // Templates and plug-in commands: the placeholder says why the list is empty; plug-in labels
    // show "&" as it is.
    HMENU templates = nullptr, plugins = nullptr;
    for (auto& [menu, kind] : frame->menuKinds) {
        if (kind == idrange::kTemplateFirst) templates = menu;
        if (kind == idrange::kPluginFirst) plugins = menu;
    }
    ASSERT_NE(templates, nullptr);
    ASSERT_NE(plugins, nullptr);
    // A fresh data folder gets the six default templates, in the shell's order of names.
    const std::wstring dataFolder = SetClipDataFolderForTests(temp_.Path());
    frame->OnInitMenuPopup(templates);
    items = Items(templates);
    const std::vector<std::wstring> defaults = {L"Batch file.cmd",        L"C++ program.cpp",  L"HTML5 page.html",
                                                L"PowerShell script.ps1", L"Python script.py", L"README.md"};
    ASSERT_EQ(items.size(), defaults.size() + 2);
    // Ids follow the position: 6050 for the first template, 6055 for the sixth. The folder command
    // keeps the fixed id 6149 however many templates there are.
    for (size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(items[i].text, defaults[i]);
        EXPECT_EQ(items[i].id, 6050 + static_cast<int>(i));
    }
    EXPECT_EQ(items.back().id, 6149);
    EXPECT_EQ(items.back().text, L"Open Templates &Folder");
    // An ampersand in a file name is shown, not taken as a mnemonic.
    WriteWholeFile(temp_ / L"templates\\A&B.txt", "x");
    // The folder is read again at each opening. The new file comes first because "A&B.txt" sorts
    // before "Batch file.cmd".
    frame->OnInitMenuPopup(templates);
    EXPECT_EQ(Items(templates)[0].text, L"A&&B.txt");
    // An empty templates folder: the placeholder.
    CreateDirectoryW((temp_ / L"none").c_str(), nullptr);
    // The templates folder must exist beforehand, or the data folder would count as fresh and get
    // the default files. CreateDirectoryW makes one level per call, hence two calls.
    CreateDirectoryW((temp_ / L"none\\templates").c_str(), nullptr);
    SetClipDataFolderForTests(temp_ / L"none");
    frame->OnInitMenuPopup(templates);
    items = Items(templates);
    // Put back before the ASSERT below, which could leave the test early.
    SetClipDataFolderForTests(dataFolder);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, L"(no templates)");
    EXPECT_EQ(items[2].id, 6149);
    frame->OnInitMenuPopup(plugins);
    EXPECT_EQ(Items(plugins)[0].text, L"(no plugin commands)");
    plugins::PluginsDisabled = true;
    frame->OnInitMenuPopup(plugins);
    EXPECT_EQ(Items(plugins)[0].text, L"(plugins are off: Orvane was started with -noplugins)");
    plugins::PluginsDisabled = false;
    LoadedPlugins.push_back(LoadedPlugin{"qa", L"Q&A", L"1.0", L"", 0});
    PluginCommands.push_back(PluginCommand{0, L"Ask", 1});
    frame->OnInitMenuPopup(plugins);
    items = Items(plugins);
    // The plug-in lists are global, so the made-up entries go before the ASSERT can end the test.
    // The items have been read already.
    PluginCommands.clear();
    LoadedPlugins.clear();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, L"Q&&A: Ask");
    EXPECT_EQ(items[0].id, 6500);
    EXPECT_EQ(items[2].id, cmd::PluginsManage);
}

// Each dynamic submenu of the bar is empty until it opens, and then its own list fills it: the
// window's (recent files, themes, windows) and those of the features' id ranges.
TEST_F(FrameMenuTest, EachDynamicSubmenuFillsWithItsOwnList) {
    Frame* frame = NewFrame(UiMode::Expert);
    // Set after the window was created, which is early enough: the lists are read when a submenu
    // opens.
    TheSettings.RecentFiles = {L"C:\\f.txt"};
    TheSettings.RecentProjects = {L"C:\\p\\a&b.ovproj"};
    struct Case {
        std::vector<std::wstring> path;
        const wchar_t* first;  // the first item's text, null: not looked at
        // 0 where there is no command to look for, as with the empty list of saved macros.
        int id;                // an item the list always has
    } cases[] = {
        {{L"&File", L"New from &Template"}, nullptr, idrange::kTemplatesFolder},
        {{L"&File", L"Recent &Files"}, L"&1  C:\\f.txt", cmd::FileClearRecent},
        {{L"&View", L"T&heme"}, nullptr, cmd::ToolsStyles},
        {{L"&Project", L"&Recent Projects"}, L"C:\\p\\a&&b.ovproj", idrange::kProjectFirst},
        {{L"T&ools", L"External &Tools"}, nullptr, cmd::ToolsConfigure},
        {{L"T&ools", L"&Macro", L"Saved &Macros"}, L"(no saved macros)", 0},
        {{L"T&ools", L"&Scripts (Lua)"}, nullptr, cmd::ScriptReload},
        {{L"T&ools", L"Pl&ugins"}, L"(no plugin commands)", cmd::PluginsManage},
        {{L"&Window"}, nullptr, cmd::WindowList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path.back()));
        HMENU menu = frame->menu;
        // Goes down one level per title. Once a title is not found, menu stays null to the end of
        // the path and the ASSERT reports it.
        for (const std::wstring& title : c.path) menu = menu ? Submenu(menu, title) : nullptr;
        ASSERT_NE(menu, nullptr);
        // Holds only before the first opening, so each case needs a submenu that no earlier case
        // has opened.
        EXPECT_TRUE(Items(menu).empty());
        frame->OnInitMenuPopup(menu);
        const std::vector<Item> items = Items(menu);
        ASSERT_FALSE(items.empty());
        if (c.first) { EXPECT_EQ(items[0].text, c.first); }
        if (c.id) { EXPECT_TRUE(Contains(menu, c.id)); }
    }
    TheSettings.RecentFiles.clear();
    TheSettings.RecentProjects.clear();
}

TEST_F(FrameMenuTest, EncodingPopupMarksOnlyTheCurrentEncoding) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->ActiveDoc()->encoding = Encoding{65001, true};
    HMENU popup = BuildEncodingPopup(frame);
    int checked = 0;
    // A std::function, because the lambda has to call itself by name. reopen turns true at the
    // "Reopen with Encoding" submenu and stays true for everything below it.
    std::function<void(HMENU, bool)> count = [&](HMENU menu, bool reopen) {
        // Opened before it is read; an unfilled submenu would pass the check without any item
        // being looked at.
        if (reopen) frame->OnInitMenuPopup(menu);
        for (const Item& item : Items(menu)) {
            if (item.submenu) {
                count(item.submenu, reopen || item.text == L"&Reopen with Encoding");
                continue;
            }
            if (item.state & MFS_CHECKED) {
                EXPECT_FALSE(reopen) << item.id;
                ++checked;
                // The id gives the index into EncodingList: 5500 is entry 0, 5503 would be entry
                // 3.
                EXPECT_EQ(EncodingList()[static_cast<size_t>(item.id - 5500)].encoding, (Encoding{65001, true}));
            }
        }
    };
    count(popup, false);
    // Counts over all levels, so a second mark in any submenu fails, and so does having none.
    EXPECT_EQ(checked, 1);
    DestroyMenu(popup);

    HMENU modes = BuildModeMenu(frame);
    std::vector<Item> items = Items(modes);
    ASSERT_EQ(items.size(), 6u);
    // Item 1 is Advanced, the mode this window was created with.
    EXPECT_TRUE(items[1].state & MFS_CHECKED);
    EXPECT_FALSE(items[0].state & MFS_CHECKED);
    EXPECT_NE(items[0].text.find(L"Simple - "), std::wstring::npos);
    EXPECT_NE(items[0].text.find(L"\t"), std::wstring::npos);
    DestroyMenu(modes);
}

}  // namespace
