// The folder workspace panel through a real window: roots and their stored list, listing, renaming
// with open documents, new items, the Recycle Bin, the terminal and the folder message's senders.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "panels/FileBrowser.h"
#include "panels/PanelHost.h"
#include "search/FindDialog.h"
#include "shell/FrameCommands.h"
#include "support/TestSupport.h"
#include "shell/Commands.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using testsupport::TempDir;
using testsupport::Upper;

// What the stand-in dialogs were asked and what they answer.
struct Answers {
    int ask = 0;
    std::vector<std::wstring> asked;   // the instruction of every question
    std::vector<std::wstring> errors;  // "instruction|content" of every error box
    std::wstring prompt;               // the name typed into a prompt; empty cancels
    std::vector<std::wstring> starts;  // "file|parameters|folder" of every program started
};
Answers answers;

int AskHook(HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>&) {
    answers.asked.push_back(instruction);
    return answers.ask;
}
void MessageHook(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    answers.errors.push_back(instruction + L"|" + content);
}
bool PromptHook(HWND, const std::wstring&, const std::wstring&, std::wstring& value) {
    if (answers.prompt.empty()) return false;
    value = answers.prompt;
    return true;
}
// Windows Terminal is asked of the real shell (Wine has none); everything else is only noted.
bool StarterHook(std::wstring_view, std::wstring_view file, std::wstring_view parameters, std::wstring_view folder) {
    answers.starts.push_back(std::wstring(file) + L"|" + std::wstring(parameters) + L"|" + std::wstring(folder));
    if (file != WindowsTerminalPath()) return true;
    const std::wstring f(file), p(parameters), d(folder);
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, f.c_str(), p.c_str(), d.c_str(), SW_SHOWNORMAL)) > 32;
}

class FileBrowserTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        SettingsFile.RemoveSection(L"Workspace");
        answers = {};
        hooks_.ask = AskHook;
        hooks_.message = MessageHook;
        hooks_.prompt = PromptHook;
        dialogs::SetHooksForTests(&hooks_);
        SetShellStarterForTests(StarterHook);
        frame_ = NewFrameWithUntitled(UiMode::Advanced);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        SetShellStarterForTests(nullptr);
        dialogs::SetHooksForTests(nullptr);
        SettingsFile.RemoveSection(L"Workspace");
        ResetSettings();
    }

    static FileBrowserPanel* PanelOf(Frame* frame) {
        frame->ShowPanel(kPanelFileBrowser, true);
        return static_cast<FileBrowserPanel*>(frame->panelHost->Get(kPanelFileBrowser, false));
    }
    FileBrowserPanel& Panel() {
        FileBrowserPanel* panel = PanelOf(frame_);
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    std::wstring Touch(const std::wstring& name, const std::string& bytes = "x") {
        EnsureFolder(ParentFolder(temp_ / name));
        WriteWholeFile(temp_ / name, bytes);
        return temp_ / name;
    }

    std::wstring Text(HTREEITEM item) {
        wchar_t text[MAX_PATH] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = MAX_PATH;
        TreeView_GetItem(Panel().tree, &tv);
        return text;
    }
    // The texts of the items below one (the roots for TVI_ROOT), space-separated.
    std::wstring Shown(HTREEITEM parent = TVI_ROOT) {
        HWND tree = Panel().tree;
        std::wstring out;
        HTREEITEM item = parent == TVI_ROOT ? TreeView_GetRoot(tree) : TreeView_GetChild(tree, parent);
        for (; item; item = TreeView_GetNextSibling(tree, item)) out += (out.empty() ? L"" : L" ") + Text(item);
        return out;
    }
    // The child of an item (a root for null) with that text.
    HTREEITEM Child(HTREEITEM parent, const std::wstring& text) {
        HWND tree = Panel().tree;
        HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
        for (; item; item = TreeView_GetNextSibling(tree, item))
            if (Text(item) == text) return item;
        return nullptr;
    }
    int ChildrenAnnounced(HTREEITEM item) {
        TVITEMW tv{};
        tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
        tv.hItem = item;
        TreeView_GetItem(Panel().tree, &tv);
        return tv.cChildren;
    }
    // Ends a label edit of the item with the text, as the tree reports it; the panel's answer.
    LRESULT EndEdit(HTREEITEM item, const std::wstring& text) {
        std::wstring typed = text;
        NMTVDISPINFOW info{};
        info.hdr.hwndFrom = Panel().tree;
        info.hdr.idFrom = FileBrowserPanel::kTreeId;
        info.hdr.code = TVN_ENDLABELEDITW;
        info.item.hItem = item;
        info.item.mask = TVIF_TEXT;
        info.item.pszText = typed.data();
        return Panel().OnNotify(&info.hdr);
    }
    void Key(WORD key) {
        TreeView_SelectItem(Panel().tree, TreeView_GetSelection(Panel().tree));
        NMTVKEYDOWN down{};
        down.hdr.hwndFrom = Panel().tree;
        down.hdr.code = TVN_KEYDOWN;
        down.wVKey = key;
        Panel().OnNotify(&down.hdr);
        Pump();
    }
    std::vector<std::wstring> Stored() { return StoredWorkspaceRoots(); }

    TempDir temp_;
    dialogs::Hooks hooks_;
    Frame* frame_ = nullptr;
};

TEST_F(FileBrowserTest, RootsAreOneEachInAnyCaseAndADriveRootShowsWhole) {
    FileBrowserPanel& panel = Panel();
    EXPECT_STREQ(panel.Title(), L"Folder Workspace");
    EnsureFolder(temp_ / L"proj");
    panel.AddRoot(temp_ / L"proj", true);
    panel.AddRoot(Upper(temp_ / L"proj"), true);
    panel.AddRoot(temp_ / L"proj\\", true);  // the same folder, written with its separator
    panel.AddRoot(L"C:\\", true);
    EXPECT_EQ(Shown(), L"proj C:\\");
    EXPECT_EQ(panel.Roots(), (std::vector<std::wstring>{temp_ / L"proj", L"C:\\"}));
    EXPECT_EQ(Stored(), panel.Roots());
    // Adding the first again selects it and stores nothing new.
    panel.AddRoot(Upper(temp_ / L"proj"), true);
    EXPECT_EQ(TreeView_GetSelection(panel.tree), TreeView_GetRoot(panel.tree));
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(FileBrowserTest, ListingSkipsVersionFoldersAndHiddenEntriesAndSortsAsTheShellDoes) {
    for (const wchar_t* name : {L"w\\b10.txt", L"w\\b2.txt", L"w\\A.txt", L"w\\sub10\\x", L"w\\sub2\\x", L"w\\.git\\x",
                                L"w\\.svn\\x", L"w\\.hg\\x", L"w\\hidden.txt", L"w\\system.txt",
                                L"w\\only\\.git\\HEAD", L"w\\only\\secret.txt"})
        Touch(name);
    ASSERT_TRUE(SetFileAttributesW((temp_ / L"w\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW((temp_ / L"w\\system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW((temp_ / L"w\\only\\secret.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(GetFileAttributesW((temp_ / L"w\\hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"w", false);
    HTREEITEM root = TreeView_GetRoot(panel.tree);
    // Folders first; a name ending in 2 before the same ending in 10.
    EXPECT_EQ(Shown(root), L"only sub2 sub10 A.txt b2.txt b10.txt");
    // A folder holding only skipped entries loses its expand button when first opened.
    HTREEITEM only = Child(root, L"only");
    EXPECT_EQ(ChildrenAnnounced(only), 1);
    TreeView_Expand(panel.tree, only, TVE_EXPAND);
    EXPECT_EQ(Shown(only), L"");
    EXPECT_EQ(ChildrenAnnounced(only), 0);
    // Listed once: a file made later shows only after a refresh, which keeps the folder open.
    Touch(L"w\\c.txt");
    TreeView_Expand(panel.tree, root, TVE_COLLAPSE);
    TreeView_Expand(panel.tree, root, TVE_EXPAND);
    EXPECT_EQ(Shown(root).find(L"c.txt"), std::wstring::npos);
    TreeView_SelectItem(panel.tree, root);
    Key(VK_F5);
    root = TreeView_GetRoot(panel.tree);
    EXPECT_EQ(Shown(root), L"only sub2 sub10 A.txt b2.txt b10.txt c.txt");
    EXPECT_TRUE(TreeView_GetItemState(panel.tree, root, TVIS_EXPANDED) & TVIS_EXPANDED);
    // A folder that cannot be listed shows nothing.
    DeleteFileW((temp_ / L"w\\sub10\\x").c_str());
    RemoveDirectoryW((temp_ / L"w\\sub10").c_str());
    HTREEITEM gone = Child(root, L"sub10");
    TreeView_Expand(panel.tree, gone, TVE_EXPAND);
    EXPECT_EQ(Shown(gone), L"");
}

// The tree's own keys, typed with the focus in it, go through the program's loop and reach the tree
// before the window's shortcuts: F5 lists the folders again and F2 edits a name. The window's F5 typed
// the time and date into the document, and its F2 went to the next bookmark.
TEST_F(FileBrowserTest, TheTreesKeysReachItBeforeTheWindowsShortcuts) {
    LoadShortcuts();  // the window's default keys, as after start-up
    Touch(L"k\\a.txt");
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"k", false);
    HTREEITEM root = TreeView_GetRoot(panel.tree);
    TreeView_Expand(panel.tree, root, TVE_EXPAND);
    Touch(L"k\\b.txt");
    EditorView& editor = frame_->panes[frame_->activePane].view;
    TreeView_SelectItem(panel.tree, root);
    testsupport::PressThroughTheLoop(panel.tree, VK_F5);
    EXPECT_EQ(Shown(TreeView_GetRoot(panel.tree)), L"a.txt b.txt");
    EXPECT_EQ(editor.Text(), "") << "F5 typed the time and date";
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        ASSERT_EQ(testsupport::GiveFocus(frame_->hwnd, panel.tree), panel.tree);
        TreeView_SelectItem(panel.tree, Child(TreeView_GetRoot(panel.tree), L"a.txt"));
        testsupport::PressThroughTheLoop(panel.tree, VK_F2);
        EXPECT_NE(TreeView_GetEditControl(panel.tree), nullptr) << "F2 edits no name";
        TreeView_EndEditLabelNow(panel.tree, TRUE);
    });
}

TEST_F(FileBrowserTest, RenamingMovesOpenDocumentsAlongWithTheirFileOrFolder) {
    const std::wstring open = Touch(L"r\\a.txt");
    const std::wstring inside = Touch(L"r\\src\\deep\\x.txt");
    const std::wstring beside = Touch(L"r\\srcold\\y.txt");  // starts like the folder but is not in it
    Touch(L"r\\taken.txt");
    Document* a = OpenAsDocument(open);
    Document* x = OpenAsDocument(inside);
    Document* y = OpenAsDocument(beside);
    frame_->ShowDoc(a, true, -1, false);
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"r", false);
    HTREEITEM root = TreeView_GetRoot(panel.tree);

    EXPECT_EQ(EndEdit(Child(root, L"a.txt"), L"b.txt"), TRUE);
    EXPECT_EQ(a->path, temp_ / L"r\\b.txt");
    EXPECT_TRUE(FileExists(temp_ / L"r\\b.txt"));
    EXPECT_EQ(panel.NodeOf(Child(root, L"a.txt"))->path, temp_ / L"r\\b.txt");  // the label is the tree's to keep

    HTREEITEM src = Child(root, L"src");
    TreeView_Expand(panel.tree, src, TVE_EXPAND);
    EXPECT_EQ(EndEdit(src, L"lib"), TRUE);
    EXPECT_EQ(x->path, temp_ / L"r\\lib\\deep\\x.txt");
    EXPECT_EQ(y->path, beside);
    EXPECT_FALSE(FolderExists(temp_ / L"r\\src"));
    // The items below it were read again from the new place.
    HTREEITEM deep = TreeView_GetChild(panel.tree, src);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(panel.NodeOf(deep)->path, temp_ / L"r\\lib\\deep");
    // Saving the moved document writes into the new folder and never makes the old one again.
    ASSERT_TRUE(frame_->SaveDoc(x));
    EXPECT_FALSE(FolderExists(temp_ / L"r\\src"));

    // An existing name, a separator in the name, and an empty or cancelled edit all leave everything.
    struct Case {
        const wchar_t* typed;
        LRESULT answer;
        const wchar_t* error;
    };
    const Case cases[] = {{L"taken.txt", FALSE, L"Could not rename.|"},
                          {L"..\\out.txt", FALSE, L"Could not rename.|"},
                          {L"..", FALSE, L"Could not rename.|"},
                          {L"b.txt:hidden", FALSE, L"Could not rename.|"},
                          {L"", FALSE, nullptr}};
    for (const Case& c : cases) {
        answers.errors.clear();
        HTREEITEM item = Child(root, L"a.txt");
        EXPECT_EQ(EndEdit(item, c.typed), c.answer) << ToUtf8(c.typed);
        EXPECT_EQ(a->path, temp_ / L"r\\b.txt") << ToUtf8(c.typed);
        if (c.error) {
            ASSERT_EQ(answers.errors.size(), 1u) << ToUtf8(c.typed);
            EXPECT_EQ(answers.errors[0].rfind(c.error, 0), 0u) << ToUtf8(answers.errors[0]);
        } else {
            EXPECT_TRUE(answers.errors.empty());
        }
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(temp_ / L"r\\taken.txt", bytes));
    EXPECT_EQ(bytes, "x");
    EXPECT_TRUE(FileExists(temp_ / L"r\\b.txt"));
    // A root's label cannot be edited.
    NMTVDISPINFOW begin{};
    begin.hdr.hwndFrom = panel.tree;
    begin.hdr.code = TVN_BEGINLABELEDITW;
    begin.item.hItem = root;
    EXPECT_EQ(panel.OnNotify(&begin.hdr), TRUE);
}

TEST_F(FileBrowserTest, NewFilesAndFoldersAreMadeOpenedAndNeverOverwrite) {
    Touch(L"n\\a.txt", "keep");
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"n", false);
    HTREEITEM root = TreeView_GetRoot(panel.tree);
    HTREEITEM file = Child(root, L"a.txt");

    // From a file the new item goes into its folder.
    answers.prompt = L"new.txt";
    panel.RunItemCommand(FileBrowserPanel::kNewFile, file);
    EXPECT_TRUE(FileExists(temp_ / L"n\\new.txt"));
    EXPECT_EQ(Shown(TreeView_GetRoot(panel.tree)), L"a.txt new.txt");
    ASSERT_NE(frame_->ActiveDoc(), nullptr);
    EXPECT_EQ(frame_->ActiveDoc()->path, temp_ / L"n\\new.txt");

    answers.prompt = L"docs";
    panel.RunItemCommand(FileBrowserPanel::kNewFolder, TreeView_GetRoot(panel.tree));
    EXPECT_TRUE(FolderExists(temp_ / L"n\\docs"));
    EXPECT_EQ(Shown(TreeView_GetRoot(panel.tree)), L"docs a.txt new.txt");

    // An existing file or folder of that name is refused, and nothing is written.
    for (const wchar_t* taken : {L"a.txt", L"A.TXT", L"docs"}) {
        answers.errors.clear();
        answers.prompt = taken;
        panel.RunItemCommand(FileBrowserPanel::kNewFile, TreeView_GetRoot(panel.tree));
        ASSERT_EQ(answers.errors.size(), 1u) << ToUtf8(taken);
        EXPECT_EQ(answers.errors[0], std::wstring(taken) + L" already exists.|");
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(temp_ / L"n\\a.txt", bytes));
    EXPECT_EQ(bytes, "keep");
    // A name that Rename refuses is refused here too, with the system's reason: nothing is made in
    // another folder.
    for (const wchar_t* name : {L"missing\\x.txt", L"..\\out.txt", L"../out.txt", L"..", L".", L"a.txt:hidden"}) {
        for (int command : {FileBrowserPanel::kNewFile, FileBrowserPanel::kNewFolder}) {
            answers.errors.clear();
            answers.prompt = name;
            panel.RunItemCommand(command, TreeView_GetRoot(panel.tree));
            ASSERT_EQ(answers.errors.size(), 1u) << ToUtf8(name);
            EXPECT_EQ(answers.errors[0], L"Could not create " + std::wstring(name) + L"|" + ErrorText(ERROR_INVALID_NAME));
        }
    }
    EXPECT_FALSE(FileExists(temp_ / L"out.txt"));
    EXPECT_FALSE(FolderExists(temp_ / L"out.txt"));
    // Cancelling the prompt makes nothing.
    answers.errors.clear();
    answers.prompt.clear();
    panel.RunItemCommand(FileBrowserPanel::kNewFolder, TreeView_GetRoot(panel.tree));
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_EQ(Shown(TreeView_GetRoot(panel.tree)), L"docs a.txt new.txt");
}

// A thread that presses a button of the next dialog box this thread shows (within ten seconds).
std::thread answerer;
std::atomic<int> answered{0};
void AnswerNextDialog(int button) {
    answered = 0;
    const DWORD owner = GetCurrentThreadId();
    answerer = std::thread([owner, button] {
        for (int attempt = 0; attempt < 200 && !answered; ++attempt) {
            Sleep(50);
            EnumThreadWindows(
                owner,
                [](HWND window, LPARAM lParam) -> BOOL {
                    wchar_t name[16] = {};
                    GetClassNameW(window, name, 16);
                    if (wcscmp(name, L"#32770") || !IsWindowVisible(window)) return TRUE;
                    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(lParam), 0);
                    answered = 1;
                    return FALSE;
                },
                button);
        }
    });
}
int WaitForAnswer() {
    if (answerer.joinable()) answerer.join();
    return answered;
}

// Whether the Recycle Bin, as the shell lists it, holds an item of that name.
bool InRecycleBin(const std::wstring& name) {
    bool found = false;
    IShellFolder* desktop = nullptr;
    PIDLIST_ABSOLUTE bin = nullptr;
    IShellFolder* folder = nullptr;
    IEnumIDList* items = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &bin)) &&
        SUCCEEDED(desktop->BindToObject(bin, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) &&
        folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) == S_OK) {
        PITEMID_CHILD child = nullptr;
        while (!found && items->Next(1, &child, nullptr) == S_OK) {
            STRRET text{};
            wchar_t shown[MAX_PATH] = {};
            if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &text)))
                StrRetToBufW(&text, child, shown, MAX_PATH);
            found = name == shown;
            CoTaskMemFree(child);
        }
    }
    if (items) items->Release();
    if (folder) folder->Release();
    if (bin) CoTaskMemFree(bin);
    if (desktop) desktop->Release();
    return found;
}

TEST_F(FileBrowserTest, RecyclingAsksMovesToTheTrashAndReportsAFailure) {
    wchar_t unique[64];
    _snwprintf(unique, 64, L"orvane-recycled-%lu-%llu.txt", GetCurrentProcessId(), GetTickCount64());
    Touch(std::wstring(L"t\\") + unique, "recycled");
    Touch(L"t\\vanishing.txt");
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"t", false);
    HTREEITEM root = TreeView_GetRoot(panel.tree);

    // Delete on a root does nothing at all.
    TreeView_SelectItem(panel.tree, root);
    Key(VK_DELETE);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(panel.Roots().size(), 1u);

    // Declined: the file stays.
    answers.ask = -1;
    TreeView_SelectItem(panel.tree, Child(root, unique));
    Key(VK_DELETE);
    EXPECT_EQ(answers.asked, std::vector<std::wstring>{std::wstring(L"Move ") + unique + L" to the Recycle Bin?"});
    EXPECT_TRUE(FileExists(temp_ / L"t\\" + unique));

    answers.ask = 0;
    EXPECT_TRUE(panel.Recycle(Child(root, unique)));
    EXPECT_FALSE(FileExists(temp_ / L"t\\" + unique));
    EXPECT_EQ(Child(root, unique), nullptr);
    // Under Wine the bin is the desktop's trash.
    EXPECT_TRUE(InRecycleBin(unique));

    // A file gone behind the panel's back cannot go to the bin: the shell asks before deleting for good.
    // Declined, nothing more is said; accepted, the deletion fails and that is said. The item stays.
    DeleteFileW((temp_ / L"t\\vanishing.txt").c_str());
    struct Case {
        int button;
        size_t errors;
    };
    for (const Case c : {Case{IDNO, 0}, Case{IDYES, 1}}) {
        answers.errors.clear();
        AnswerNextDialog(c.button);
        EXPECT_FALSE(panel.Recycle(Child(root, L"vanishing.txt")));
        EXPECT_EQ(WaitForAnswer(), 1) << "the question before deleting for good";
        ASSERT_EQ(answers.errors.size(), c.errors);
        if (c.errors)
            { EXPECT_EQ(answers.errors[0].rfind(L"Could not move vanishing.txt to the Recycle Bin.|", 0), 0u); }
        EXPECT_NE(Child(root, L"vanishing.txt"), nullptr);
    }
}

TEST_F(FileBrowserTest, TheTerminalStartsInTheFolderWithoutItOnTheCommandLine) {
    // A name that would end the terminal's argument and start a command of its own.
    Touch(L"a;calc & echo\\f.txt");
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"a;calc & echo", false);
    HTREEITEM root = TreeView_GetRoot(panel.tree);
    const std::wstring folder = temp_ / L"a;calc & echo";
    struct Case {
        HTREEITEM item;
        const wchar_t* what;
    };
    const Case cases[] = {{root, L"the folder"}, {Child(root, L"f.txt"), L"a file in it"}};
    for (const Case& c : cases) {
        answers.starts.clear();
        panel.RunItemCommand(FileBrowserPanel::kOpenTerminal, c.item);
        // Wine has no Windows Terminal: the command prompt follows, in the same folder.
        EXPECT_EQ(answers.starts, (std::vector<std::wstring>{WindowsTerminalPath() + L"|-d .|" + folder,
                                                             CommandPromptPath() + L"||" + folder}))
            << ToUtf8(c.what);
    }
    // A drive root keeps its backslash as the working folder.
    panel.AddRoot(L"C:\\", false);
    answers.starts.clear();
    panel.RunItemCommand(FileBrowserPanel::kOpenTerminal, Child(nullptr, L"C:\\"));
    ASSERT_EQ(answers.starts.size(), 2u);
    EXPECT_EQ(answers.starts[1], CommandPromptPath() + L"||C:\\");
}

TEST_F(FileBrowserTest, FindInFolderFillsTheFindInFilesFolder) {
    Touch(L"f\\sub\\a.txt");
    FileBrowserPanel& panel = Panel();
    panel.AddRoot(temp_ / L"f", false);
    HTREEITEM sub = Child(TreeView_GetRoot(panel.tree), L"sub");
    TreeView_Expand(panel.tree, sub, TVE_EXPAND);
    panel.RunItemCommand(FileBrowserPanel::kFindInFolder, Child(sub, L"a.txt"));
    ASSERT_NE(FindDialogWindow(), nullptr);
    EXPECT_EQ(FindDialogTab(), 2);
    EXPECT_EQ(testsupport::WindowText(GetDlgItem(FindDialogWindow(), kFindFolder)), temp_ / L"f\\sub");
}

TEST_F(FileBrowserTest, TheFolderMessageCountsOnlyWhenThisWindowSendsIt) {
    EnsureFolder(temp_ / L"sent");
    EnsureFolder(temp_ / L"forged");
    // OpenPaths hands a folder over as its own send.
    frame_->OpenPaths({temp_ / L"sent"}, true);
    FileBrowserPanel& panel = Panel();
    EXPECT_EQ(panel.Roots(), std::vector<std::wstring>{temp_ / L"sent"});

    // The same message with a pointer that is valid in this process, but not from that send.
    const std::wstring forged = temp_ / L"forged";
    const LPARAM pointer = reinterpret_cast<LPARAM>(forged.c_str());
    EXPECT_EQ(SendMessageW(panel.hwnd, kMsgAddWorkspaceFolder, 0, pointer), 0);
    PostMessageW(panel.hwnd, kMsgAddWorkspaceFolder, 0, pointer);
    Pump();
    {
        // Marked for another path, the message is not this one.
        const std::wstring other = temp_ / L"sent";
        const WorkspaceFolderSend sending(other.c_str());
        SendMessageW(panel.hwnd, kMsgAddWorkspaceFolder, 0, pointer);
    }
    EXPECT_EQ(panel.Roots().size(), 1u);

    // Another program sends it and posts it while this thread runs its messages.
    const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"workspace_sender.exe");
    for (const wchar_t* how : {L"send", L"post"}) {
        wchar_t args[96];
        _snwprintf(args, 96, L"%llx %llx %ls", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(panel.hwnd)),
                   static_cast<unsigned long long>(pointer), how);
        testsupport::Child child;
        ASSERT_TRUE(child.Start(helper, args, temp_.Path()));
        const ULONGLONG end = GetTickCount64() + 15000;
        while (GetTickCount64() < end &&
               MsgWaitForMultipleObjects(1, &child.pi.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0)
            Pump();
        Pump();
        DWORD code = 12345;
        GetExitCodeProcess(child.pi.hProcess, &code);
        EXPECT_EQ(code, 0u) << ToUtf8(how);
        // Even while this thread's own send is marked, a message from elsewhere is not that send.
        {
            const WorkspaceFolderSend sending(forged.c_str());
            Pump();
        }
        EXPECT_EQ(panel.Roots().size(), 1u) << ToUtf8(how);
    }
    EXPECT_EQ(Stored(), std::vector<std::wstring>{temp_ / L"sent"});
}

TEST_F(FileBrowserTest, TwoWindowsKeepEachOthersRootsAndMissingRootsStayStored) {
    for (const wchar_t* name : {L"one", L"two", L"three"}) EnsureFolder(temp_ / name);
    SettingsFile.SetList(L"Workspace", L"Root", {temp_ / L"gone", temp_ / L"one"});
    FileBrowserPanel& first = Panel();
    // A root whose folder is gone is not shown, and stays stored.
    EXPECT_EQ(first.Roots(), std::vector<std::wstring>{temp_ / L"one"});
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);
    FileBrowserPanel* second = PanelOf(other);
    ASSERT_NE(second, nullptr);
    first.AddRoot(temp_ / L"two", true);
    second->AddRoot(temp_ / L"three", true);
    EXPECT_EQ(Stored(), (std::vector<std::wstring>{temp_ / L"gone", temp_ / L"one", temp_ / L"two", temp_ / L"three"}));
    // Removing a root from one window leaves the other's.
    first.RunItemCommand(FileBrowserPanel::kRemoveRoot, Child(nullptr, L"two"));
    EXPECT_EQ(first.Roots(), std::vector<std::wstring>{temp_ / L"one"});
    EXPECT_EQ(Stored(), (std::vector<std::wstring>{temp_ / L"gone", temp_ / L"one", temp_ / L"three"}));
    // A new window starts with every stored root that exists.
    Frame* third = NewFrameWithUntitled(UiMode::Advanced);
    FileBrowserPanel* latest = PanelOf(third);
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->Roots(), (std::vector<std::wstring>{temp_ / L"one", temp_ / L"three"}));
}

}  // namespace

namespace {

std::wstring g_picked;
std::wstring PickFolderHook(HWND, const std::wstring&, const std::wstring&) { return g_picked; }

TEST_F(FileBrowserTest, ItemsOpenCopyAndDrawAsTheirKind) {
    const std::wstring file = Touch(L"k\\sub\\a.txt");
    hooks_.pickFolder = PickFolderHook;
    FileBrowserPanel& panel = Panel();
    // The tool bar's first button asks for a folder; cancelling adds nothing.
    g_picked.clear();
    panel.OnCommand(FileBrowserPanel::kAddFolderId, 0, nullptr);
    EXPECT_TRUE(panel.Roots().empty());
    g_picked = temp_ / L"k";
    panel.OnCommand(FileBrowserPanel::kAddFolderId, 0, nullptr);
    EXPECT_EQ(Stored(), std::vector<std::wstring>{temp_ / L"k"});
    HTREEITEM root = TreeView_GetRoot(panel.tree);
    HTREEITEM sub = Child(root, L"sub");
    TreeView_Expand(panel.tree, sub, TVE_EXPAND);
    HTREEITEM item = Child(sub, L"a.txt");

    // Enter on a folder does nothing; on a file it opens it.
    TreeView_SelectItem(panel.tree, sub);
    Key(VK_RETURN);
    EXPECT_EQ(frame_->ActiveDoc()->path, L"");
    TreeView_SelectItem(panel.tree, item);
    Key(VK_RETURN);
    EXPECT_EQ(frame_->ActiveDoc()->path, file);

    panel.RunItemCommand(FileBrowserPanel::kCopyPath, item);
    EXPECT_EQ(GetClipboardText(panel.hwnd), file);
    panel.RunItemCommand(FileBrowserPanel::kCopyName, item);
    EXPECT_EQ(GetClipboardText(panel.hwnd), L"a.txt");

    // Roots stand out in the accent colour until selected; everything selected uses the selection.
    const Theme& theme = CurrentTheme();
    struct Case {
        HTREEITEM item;
        bool selected;
        COLORREF text, back;
        const char* what;
    };
    const Case cases[] = {{root, false, theme.Accent, theme.PanelBack, "root"},
                          {root, true, theme.PanelText, theme.Selection, "selected root"},
                          {item, false, theme.PanelText, theme.PanelBack, "file"},
                          {item, true, theme.PanelText, theme.Selection, "selected file"}};
    for (const Case& c : cases) {
        NMTVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = panel.tree;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(c.item);
        draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(panel.NodeOf(c.item));
        draw.nmcd.uItemState = c.selected ? CDIS_SELECTED : 0;
        panel.OnNotify(&draw.nmcd.hdr);
        EXPECT_EQ(draw.clrText, c.text) << c.what;
        EXPECT_EQ(draw.clrTextBk, c.back) << c.what;
    }

    // Collapse all folds every root.
    panel.OnCommand(FileBrowserPanel::kCollapseId, 0, nullptr);
    EXPECT_FALSE(TreeView_GetItemState(panel.tree, root, TVIS_EXPANDED) & TVIS_EXPANDED);
    // Removing the last root empties the stored list.
    panel.RunItemCommand(FileBrowserPanel::kRemoveRoot, root);
    EXPECT_TRUE(panel.Roots().empty());
    EXPECT_TRUE(Stored().empty());
}

}  // namespace
