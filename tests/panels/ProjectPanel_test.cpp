// The project panel through a real window in Expert mode: its two states, renaming, removing,
// drops, drawing, the expanded state, keys, and the project commands with the recent list.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "panels/FindResults.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "search/FindInFiles.h"
#include "search/Search.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using testsupport::TempDir;
using testsupport::Upper;

// What the stand-in dialogs were asked and what they answer.
struct Answers {
    int ask = -1;
    std::vector<std::vector<std::wstring>> asked;  // the buttons of every question
    std::vector<std::wstring> questions;           // the instruction of every question
    std::vector<std::wstring> errors;              // the instruction of every error box
    std::vector<std::wstring> errorTexts;          // and its content
    std::wstring saveFile;
    // The Find form: what it showed, and what the user changes before OK (or Cancel).
    std::wstring formTitle, formOk, formNote;
    std::wstring shownWhat;
    bool shownCase = false, shownWord = false;
    int shownMode = -1;
    std::wstring typeWhat;
    bool setCase = false, setWord = false;
    int setMode = 0;
    bool formOkPressed = true;
    int forms = 0;
    // What happens elsewhere while a question waits for its answer.
    void (*whileAsking)() = nullptr;
};
Answers answers;

int AskHook(HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>& buttons) {
    answers.asked.push_back(buttons);
    answers.questions.push_back(instruction);
    if (answers.whileAsking) answers.whileAsking();
    return answers.ask;
}
void MessageHook(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    answers.errors.push_back(instruction);
    answers.errorTexts.push_back(content);
}
// The Find in project files form: its fields in order are the text, the two checks, the mode and the note.
bool FormHook(HWND, dialogs::Form& form) {
    ++answers.forms;
    answers.formTitle = form.title;
    answers.formOk = form.okCaption;
    for (dialogs::Form::Field& field : form.fields) {
        switch (field.kind) {
            case dialogs::Form::Kind::Edit:
                answers.shownWhat = *field.text;
                *field.text = answers.typeWhat;
                break;
            case dialogs::Form::Kind::Check:
                if (field.label == L"Match case") {
                    answers.shownCase = *field.flag;
                    *field.flag = answers.setCase;
                } else {
                    answers.shownWord = *field.flag;
                    *field.flag = answers.setWord;
                }
                break;
            case dialogs::Form::Kind::Radio:
                answers.shownMode = *field.number;
                *field.number = answers.setMode;
                break;
            case dialogs::Form::Kind::Note: answers.formNote = field.label; break;
            default: break;
        }
    }
    return answers.formOkPressed;
}
std::wstring SaveFileHook(HWND, const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                          const std::wstring&, const std::wstring&) {
    return answers.saveFile;
}
bool PromptHook(HWND, const std::wstring&, const std::wstring&, std::wstring&) { return true; }

class ProjectPanelTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        answers = {};
        hooks_.ask = AskHook;
        hooks_.message = MessageHook;
        hooks_.saveFile = SaveFileHook;
        hooks_.prompt = PromptHook;
        hooks_.form = FormHook;
        dialogs::SetHooksForTests(&hooks_);
        savedSearch_ = TheSearchOptions;
        frame_ = NewFrameWithUntitled(UiMode::Advanced);
    }
    void TearDown() override {
        StopFindInFiles();
        Pump();
        TheSearchOptions = savedSearch_;
        DestroyWindows();
        ForgetDocuments();
        dialogs::SetHooksForTests(nullptr);
        ResetSettings();
    }

    ProjectPanel& Panel() {
        ProjectPanel* panel = ProjectPanelOf(frame_);
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // A project file with the items lines; the path.
    std::wstring WriteProject(const std::wstring& name, const std::string& items) {
        const std::wstring path = temp_ / name;
        WriteWholeFile(path, "[Project]\r\nName=P\r\n[Items]\r\n" + items);
        return path;
    }
    std::wstring Touch(const std::wstring& name) {
        EnsureFolder(ParentFolder(temp_ / name));
        WriteWholeFile(temp_ / name, "x");
        return temp_ / name;
    }

    // The entries below one entry as their texts, "+" before an expanded one, nested in brackets.
    std::wstring Shown(HTREEITEM parent = TVI_ROOT) {
        HWND tree = Panel().tree;
        std::wstring out;
        HTREEITEM item = parent == TVI_ROOT ? TreeView_GetRoot(tree) : TreeView_GetChild(tree, parent);
        for (; item; item = TreeView_GetNextSibling(tree, item)) {
            wchar_t text[260] = {};
            TVITEMW tv{};
            tv.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE;
            tv.hItem = item;
            tv.pszText = text;
            tv.cchTextMax = 260;
            tv.stateMask = TVIS_EXPANDED;
            TreeView_GetItem(tree, &tv);
            if (!out.empty()) out += L" ";
            const bool open = (tv.state & TVIS_EXPANDED) != 0;
            out += (open ? L"+" : L"") + std::wstring(text);
            if (open && TreeView_GetChild(tree, item)) out += L"[" + Shown(item) + L"]";
        }
        return out;
    }

    HTREEITEM Find(const std::wstring& text) {
        ProjectPanel& panel = Panel();
        for (const Node* node : AllNodes(panel.root.get()))
            if (node->DisplayName() == text) return panel.ItemOf(node);
        return nullptr;
    }
    static std::vector<const Node*> AllNodes(const Node* node) {
        std::vector<const Node*> out;
        if (!node) return out;
        out.push_back(node);
        for (const auto& child : node->children)
            for (const Node* n : AllNodes(child.get())) out.push_back(n);
        return out;
    }

    // Edits the entry's label as the user would, typing the text and pressing Enter.
    void Rename(HTREEITEM item, const std::wstring& text) {
        HWND tree = Panel().tree;
        HWND edit = TreeView_EditLabel(tree, item);
        ASSERT_NE(edit, nullptr);
        SetWindowTextW(edit, text.c_str());
        TreeView_EndEditLabelNow(tree, FALSE);
        Pump();
    }

    void Key(WORD key) {
        SendMessageW(Panel().tree, WM_KEYDOWN, key, 0);
        SendMessageW(Panel().tree, WM_KEYUP, key, 0);
        Pump();
    }

    std::string FileText(const std::wstring& path) {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    // A project of the files name0 ... name(count - 1) (made on disk), opened in the panel.
    void OpenProjectOf(int count, const wchar_t* prefix = L"f") {
        std::string items;
        for (int i = 0; i < count; ++i) {
            const std::wstring name = prefix + std::to_wstring(i) + L".txt";
            Touch(name);
            items += "Item" + std::to_string(i) + "=file|" + ToUtf8(name) + "\r\n";
        }
        ASSERT_TRUE(Panel().Open(WriteProject(L"many.ovproj", items)));
    }
    // The paths of the window's tabs in the first pane.
    static std::vector<std::wstring> TabNames(Frame* frame) {
        std::vector<std::wstring> names;
        for (const auto& tab : frame->panes[0].tabs) names.push_back(tab.doc->path.empty() ? L"" : FileName(tab.doc->path));
        return names;
    }
    FindResultsPanel* Results() { return FindResultsPanelOf(frame_, false); }
    // Runs the window's messages until the Find Results panel's search block has its final header.
    std::string WaitForTheSearch() {
        for (int i = 0; i < 1000; ++i) {
            Pump();
            if (Results()) {
                std::string header = Results()->view.LineText(0);
                if (!header.empty() && header.find("(searching...)") == std::string::npos) return header;
            }
            Sleep(10);
        }
        ADD_FAILURE() << "the search did not end";
        return {};
    }
    // The file names of the file lines in the Find Results panel.
    std::vector<std::wstring> ResultFiles() {
        std::vector<std::wstring> names;
        if (!Results()) return names;
        for (const auto& entry : Results()->entries)
            if (entry.kind == FindResultsPanel::kFileHeader) names.push_back(FileName(entry.path));
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir temp_;
    dialogs::Hooks hooks_;
    Frame* frame_ = nullptr;
    SearchOptions savedSearch_;
};

TEST_F(ProjectPanelTest, WithoutAProjectTheNoteAndTwoButtonsShow) {
    ASSERT_EQ(frame_->mode, UiMode::Advanced);
    EXPECT_EQ(ProjectPath(frame_), L"");
    // A command that needs a project shows the panel, raises the window and says what to do.
    RunProjectCommand(frame_, cmd::ProjectSave);
    EXPECT_EQ(frame_->mode, UiMode::Expert);
    ProjectPanel& panel = Panel();
    EXPECT_TRUE(frame_->panelHost->IsShown(kPanelProject));
    EXPECT_EQ(frame_->noticeText, L"Open or create a project first (Project > New Project).");
    EXPECT_EQ(panel.root, nullptr);
    ASSERT_EQ(panel.toolBar.buttons.size(), 2u);
    EXPECT_EQ(panel.toolBar.buttons[0].id, ProjectPanel::kNewId);
    EXPECT_EQ(panel.toolBar.buttons[1].id, ProjectPanel::kOpenId);
    EXPECT_TRUE(IsWindowVisible(panel.note));
    EXPECT_FALSE(IsWindowVisible(panel.tree));
    EXPECT_EQ(testsupport::WindowText(panel.note).rfind(L"No project is open.\r\n\r\nA project collects", 0), 0u);

    ASSERT_TRUE(panel.Open(WriteProject(L"a.ovproj", "Item0=file|x.txt\r\n")));
    EXPECT_FALSE(IsWindowVisible(panel.note));
    EXPECT_TRUE(IsWindowVisible(panel.tree));
    EXPECT_EQ(panel.toolBar.buttons.size(), 6u);
    EXPECT_EQ(Shown(), L"+P[x.txt]");
    EXPECT_EQ(ProjectPath(frame_), temp_ / L"a.ovproj");
    // In Advanced mode a window has no project to tell, although its panel still holds one.
    frame_->SetMode(UiMode::Advanced);
    EXPECT_EQ(ProjectPath(frame_), L"");
}

TEST_F(ProjectPanelTest, RenamingCleansTheTextAndKeepsOrRestoresNames) {
    EnsureFolder(temp_ / L"src");
    const std::wstring path =
        WriteProject(L"r.ovproj", "Item0=folder|Pages\r\nItem1=end\r\nItem2=magic|src||Label\r\nItem3=file|f.txt\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    struct Case {
        const wchar_t* entry;
        const wchar_t* typed;
        const wchar_t* shown;
        const char* stored;
    };
    const Case cases[] = {
        {L"Pages", L" a|b ", L"a/b", "Item0=folder|a/b\r\n"},
        {L"a/b", L"   ", L"a/b", "Item0=folder|a/b\r\n"},
        {L"Label", L"", L"src", "Item2=magic|src||\r\n"},
        {L"src", L"Sources|Old ", L"Sources/Old", "Item2=magic|src||Sources/Old\r\n"},
        {L"P", L"Renamed", L"Renamed", "Name=Renamed\r\n"},
        {L"Renamed", L"\t", L"Renamed", "Name=Renamed\r\n"},
    };
    for (const Case& c : cases) {
        HTREEITEM item = Find(c.entry);
        ASSERT_NE(item, nullptr) << ToUtf8(c.entry);
        Rename(item, c.typed);
        EXPECT_NE(Find(c.shown), nullptr) << ToUtf8(c.typed) << " " << ToUtf8(Shown());
        EXPECT_NE(FileText(path).find(c.stored), std::string::npos) << ToUtf8(c.typed) << "\n" << FileText(path);
    }
    // A file entry refuses editing: F2 opens no edit box.
    TreeView_SelectItem(panel.tree, Find(L"f.txt"));
    Key(VK_F2);
    EXPECT_EQ(TreeView_GetEditControl(panel.tree), nullptr);
    // The edit box goes with the focus, which another program coming to the front takes.
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        TreeView_SelectItem(panel.tree, Find(L"a/b"));
        Key(VK_F2);
        EXPECT_NE(TreeView_GetEditControl(panel.tree), nullptr);
        TreeView_EndEditLabelNow(panel.tree, TRUE);
    });
}

// The tree's own keys, typed with the focus in it, go through the program's loop as typed keys do and
// reach the tree before the window's shortcuts: F2 renames, F5 refreshes, Delete removes, Enter opens.
// The window's F2 (next bookmark) and F5 (the time and date typed into the document) took them first.
TEST_F(ProjectPanelTest, TheTreesKeysReachItBeforeTheWindowsShortcuts) {
    LoadShortcuts();  // the window's default keys, as after start-up
    EnsureFolder(temp_ / L"disk");
    Touch(L"file.txt");
    const std::wstring path = WriteProject(
        L"keys.ovproj", "Item0=folder|V\r\nItem1=end\r\nItem2=magic|disk||\r\nItem3=file|file.txt\r\nItem4=file|gone.txt\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    EditorView& editor = ActiveView(frame_);
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        // The edit box goes with the focus, which another program coming to the front takes.
        ASSERT_EQ(testsupport::GiveFocus(frame_->hwnd, panel.tree), panel.tree);
        TreeView_SelectItem(panel.tree, Find(Find(L"V") ? L"V" : L"Keys"));
        testsupport::PressThroughTheLoop(panel.tree, VK_F2);
        HWND edit = TreeView_GetEditControl(panel.tree);
        ASSERT_NE(edit, nullptr) << "F2 edits no label";
        SetWindowTextW(edit, L"Keys");
        testsupport::PressThroughTheLoop(edit, VK_RETURN);
        EXPECT_EQ(TreeView_GetEditControl(panel.tree), nullptr);
        EXPECT_NE(Find(L"Keys"), nullptr);
    });
    EXPECT_NE(FileText(path).find("Item0=folder|Keys\r\n"), std::string::npos) << FileText(path);
    // F5 on the magic folder lists what came on disk since it was listed.
    TreeView_Expand(panel.tree, Find(L"disk"), TVE_EXPAND);
    Touch(L"disk\\new.txt");
    TreeView_SelectItem(panel.tree, Find(L"disk"));
    testsupport::PressThroughTheLoop(panel.tree, VK_F5);
    EXPECT_EQ(Shown(), L"+P[Keys +disk[new.txt] file.txt gone.txt]");
    EXPECT_EQ(editor.Text(), "") << "F5 typed the time and date";
    EXPECT_FALSE(editor.Call(SCI_GETMODIFY));
    // Delete removes the selected item, and Enter opens the file selected.
    TreeView_SelectItem(panel.tree, Find(L"gone.txt"));
    testsupport::PressThroughTheLoop(panel.tree, VK_DELETE);
    EXPECT_EQ(Shown(), L"+P[Keys +disk[new.txt] file.txt]");
    TreeView_SelectItem(panel.tree, Find(L"file.txt"));
    testsupport::PressThroughTheLoop(panel.tree, VK_RETURN);
    ASSERT_NE(frame_->ActiveDoc(), nullptr);
    EXPECT_EQ(FileName(frame_->ActiveDoc()->path), L"file.txt");
    // With Ctrl held, F2 is the window's again: it is no key of the tree's.
    TreeView_SelectItem(panel.tree, Find(L"Keys"));
    MSG ctrlF2{panel.tree, WM_KEYDOWN, VK_F2, 0};
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE ctrl = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_FALSE(frame_->panelHost->OwnsKey(ctrlF2));
    keys[VK_CONTROL] = ctrl;
    SetKeyboardState(keys);
    EXPECT_TRUE(frame_->panelHost->OwnsKey(ctrlF2));
}

TEST_F(ProjectPanelTest, RemoveAsksOnlyForAFolderWithContents) {
    const std::wstring path = WriteProject(
        L"d.ovproj",
        "Item0=folder|Full\r\nItem1=file|a.txt\r\nItem2=end\r\nItem3=folder|Empty\r\nItem4=end\r\nItem5=file|b.txt\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));

    // Cancel keeps the folder; the question offers Remove alone beside the box's own Cancel.
    answers.ask = -1;
    panel.RunItemCommand(kItemRemove, Find(L"Full"));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], std::vector<std::wstring>{L"Remove"});
    EXPECT_NE(Find(L"Full"), nullptr);

    answers.ask = 0;
    panel.RunItemCommand(kItemRemove, Find(L"Full"));
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(Find(L"Full"), nullptr);
    EXPECT_EQ(TreeView_GetSelection(panel.tree), panel.RootItem()) << "the parent is selected";

    // An empty folder and a file go at once (Delete on the selected entry); Delete on the root does nothing.
    TreeView_SelectItem(panel.tree, Find(L"Empty"));
    Key(VK_DELETE);
    TreeView_SelectItem(panel.tree, Find(L"b.txt"));
    Key(VK_DELETE);
    TreeView_SelectItem(panel.tree, panel.RootItem());
    Key(VK_DELETE);
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(Shown(), L"P") << "an empty root has nothing to expand";
    EXPECT_EQ(FileText(path), "[Project]\r\nName=P\r\nVersion=1\r\n\r\n");
}

// Counts the entries the tree view is asked to make and to delete while it lives.
class EntryWork {
public:
    explicit EntryWork(HWND tree) {
        tree_ = tree;
        made_ = deleted_ = 0;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Seen, nullptr, GetCurrentThreadId());
    }
    ~EntryWork() { UnhookWindowsHookEx(hook_); }
    EntryWork(const EntryWork&) = delete;
    EntryWork& operator=(const EntryWork&) = delete;
    std::pair<int, int> MadeAndDeleted() const { return {made_, deleted_}; }

private:
    static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent->hwnd == tree_) {
            if (sent->message == TVM_INSERTITEMW) ++made_;
            // One for each entry the deletion takes with it: the notices of the deleted entries.
        }
        if (code == HC_ACTION && sent->message == WM_NOTIFY &&
            reinterpret_cast<const NMHDR*>(sent->lParam)->hwndFrom == tree_ &&
            reinterpret_cast<const NMHDR*>(sent->lParam)->code == TVN_DELETEITEMW)
            ++deleted_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND tree_ = nullptr;
    static inline int made_ = 0, deleted_ = 0;
    HHOOK hook_ = nullptr;
};

// A change of a big project makes and deletes only the entries it touches: every change made the whole
// tree of entries again, so that with 20,000 items each rename, removal or addition held the window for
// seconds. Counted in entries, not timed. What the tree shows afterwards is as a new tree would show it.
TEST_F(ProjectPanelTest, AChangeMakesAndDeletesOnlyTheEntriesItTouches) {
    std::string items = "Item0=folder|V\r\nItem1=file|v1.txt\r\nItem2=file|v2.txt\r\nItem3=end\r\n"
                        "Item4=folder|Lone\r\nItem5=file|lone.txt\r\nItem6=end\r\n";
    for (int i = 0; i < 2000; ++i) items += "Item" + std::to_string(i + 7) + "=file|f" + std::to_string(i) + ".txt\r\n";
    const std::wstring path = WriteProject(L"big.ovproj", items);
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    TreeView_Expand(panel.tree, Find(L"V"), TVE_EXPAND);
    TreeView_Expand(panel.tree, Find(L"Lone"), TVE_EXPAND);
    auto shownStart = [&] { return Shown().substr(0, 40); };
    struct Step {
        const char* name;
        std::function<void()> change;
        std::pair<int, int> work;  // entries made, entries deleted
        const wchar_t* shown;      // the start of what the tree shows afterwards
    };
    const Step steps[] = {
        {"rename a folder", [&] { Rename(Find(L"V"), L"W"); }, {0, 0}, L"+P[+W[v1.txt v2.txt] +Lone[lone.txt] f0.t"},
        {"remove a file", [&] { panel.RunItemCommand(kItemRemove, Find(L"f7.txt")); }, {0, 1},
         L"+P[+W[v1.txt v2.txt] +Lone[lone.txt] f0.t"},
        {"remove a folder with two files", [&] { answers.ask = 0; panel.RunItemCommand(kItemRemove, Find(L"W")); },
         {0, 3}, L"+P[+Lone[lone.txt] f0.txt f1.txt f2.txt "},
        {"remove the last file of a folder", [&] { panel.RunItemCommand(kItemRemove, Find(L"lone.txt")); }, {0, 1},
         L"+P[Lone f0.txt f1.txt f2.txt f3.txt f4.tx"},
        {"add a file to the empty folder", [&] { panel.AddPaths(panel.root->children[0].get(), {Touch(L"new.txt")}); },
         {1, 0}, L"+P[+Lone[new.txt] f0.txt f1.txt f2.txt f"},
        {"add a virtual folder", [&] { RunProjectCommand(frame_, cmd::ProjectAddFolder); }, {1, 0},
         L"+P[+Lone[new.txt New Folder] f0.txt f1.tx"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::pair<int, int> work;
        {
            EntryWork counted(panel.tree);
            step.change();
            Pump();
            work = counted.MadeAndDeleted();
        }
        EXPECT_EQ(work, step.work);
        EXPECT_EQ(shownStart(), std::wstring(step.shown).substr(0, 40));
    }
    // The new folder is selected, and the file says what the tree shows.
    EXPECT_EQ(panel.NodeOf(TreeView_GetSelection(panel.tree))->name, L"New Folder");
    const std::string saved = FileText(path);
    EXPECT_EQ(saved.find("Item0=folder|Lone\r\nItem1=file|new.txt\r\nItem2=folder|New Folder\r\nItem3=end\r\n"
                         "Item4=end\r\nItem5=file|f0.txt\r\n"),
              saved.find("Item0=")) << saved.substr(0, 300);
    EXPECT_EQ(saved.find("f7.txt"), std::string::npos);
}

// Drops the files on the tree at a client point, as Explorer would.
void DropFiles(HWND tree, const std::vector<std::wstring>& paths, POINT point) {
    std::wstring list;
    for (const std::wstring& p : paths) list += p + L'\0';
    list += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(tree, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

TEST_F(ProjectPanelTest, DropsOnAFileGoIntoItsVirtualFolder) {
    const std::wstring path = WriteProject(L"drop.ovproj", "Item0=folder|V\r\nItem1=file|in.txt\r\nItem2=end\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    TreeView_Expand(panel.tree, Find(L"V"), TVE_EXPAND);
    RECT rect{};
    ASSERT_TRUE(TreeView_GetItemRect(panel.tree, Find(L"in.txt"), &rect, TRUE));
    const POINT onFile{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    EnsureFolder(temp_ / L"folder");
    DropFiles(panel.tree, {Touch(L"one.txt"), Touch(L"two.txt"), temp_ / L"missing.txt"}, onFile);
    // Again, with another letter case and a folder: the files are there already, the folder is added twice.
    DropFiles(panel.tree, {Upper(temp_ / L"ONE.txt"), temp_ / L"folder"}, onFile);
    DropFiles(panel.tree, {temp_ / L"folder"}, onFile);
    const Node* v = panel.root->children[0].get();
    std::vector<std::wstring> names;
    for (const auto& child : v->children) names.push_back(child->DisplayName() + (child->kind == NodeKind::MagicFolder ? L"/" : L""));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"in.txt", L"one.txt", L"two.txt", L"missing.txt", L"folder/", L"folder/"}));
    EXPECT_EQ(panel.NodeOf(TreeView_GetSelection(panel.tree)), v->children.back().get());
    EXPECT_NE(FileText(path).find("Item4=file|missing.txt\r\n"), std::string::npos) << FileText(path);
}

TEST_F(ProjectPanelTest, MissingFilesAreDrawnDimmedButNetworkPathsAreNeverProbed) {
    const std::wstring path = WriteProject(L"draw.ovproj", "Item0=file|here.txt\r\nItem1=file|gone.txt\r\n"
                                                           "Item2=file|\\\\nohost.invalid\\share\\x.txt\r\n");
    Touch(L"here.txt");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    const Theme& theme = CurrentTheme();
    auto colour = [&](const wchar_t* entry, bool selected) {
        HTREEITEM item = Find(entry);
        NMTVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = panel.tree;
        draw.nmcd.hdr.idFrom = ProjectPanel::kTreeId;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
        draw.nmcd.uItemState = selected ? CDIS_SELECTED : 0;
        draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(panel.NodeOf(item));
        SendMessageW(panel.hwnd, WM_NOTIFY, ProjectPanel::kTreeId, reinterpret_cast<LPARAM>(&draw));
        return std::make_pair(draw.clrText, draw.clrTextBk);
    };
    EXPECT_EQ(colour(L"P", false).first, theme.Accent);
    EXPECT_EQ(colour(L"here.txt", false), std::make_pair(theme.PanelText, theme.PanelBack));
    EXPECT_EQ(colour(L"gone.txt", false).first, theme.DimText);
    EXPECT_EQ(colour(L"gone.txt", true), std::make_pair(theme.PanelText, theme.Selection));
    EXPECT_EQ(colour(L"x.txt", false).first, theme.PanelText) << "a UNC path is drawn as present";
    Touch(L"gone.txt");
    EXPECT_EQ(colour(L"gone.txt", false).first, theme.PanelText);
}

TEST_F(ProjectPanelTest, ExpandedFoldersSurviveRebuildsAndMagicFoldersListOnDemand) {
    Touch(L"disk\\b.txt");
    Touch(L"disk\\a.txt");
    Touch(L"disk\\sub\\c.txt");
    Touch(L"disk\\skip.bak");
    EnsureFolder(temp_ / L"empty");
    const std::wstring path = WriteProject(
        L"x.ovproj", "Item0=folder|A\r\nItem1=folder|A1\r\nItem2=file|f1.txt\r\nItem3=end\r\nItem4=end\r\n"
                     "Item5=folder|B\r\nItem6=file|f2.txt\r\nItem7=end\r\nItem8=magic|disk|!*.bak|\r\nItem9=magic|empty||\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    EXPECT_EQ(Shown(), L"+P[A B disk empty]") << "only the root is expanded after opening";
    TreeView_Expand(panel.tree, Find(L"A"), TVE_EXPAND);
    TreeView_Expand(panel.tree, Find(L"A1"), TVE_EXPAND);
    TreeView_Expand(panel.tree, panel.ItemOf(panel.root->children[2].get()), TVE_EXPAND);
    Pump();
    EXPECT_EQ(Shown(), L"+P[+A[+A1[f1.txt]] B +disk[sub a.txt b.txt] empty]");
    // A file made meanwhile shows after Refresh (F5) on the folder, not before.
    Touch(L"disk\\0.txt");
    TreeView_Expand(panel.tree, Find(L"disk"), TVE_COLLAPSE);
    TreeView_Expand(panel.tree, Find(L"disk"), TVE_EXPAND);
    EXPECT_EQ(Shown(), L"+P[+A[+A1[f1.txt]] B +disk[sub a.txt b.txt] empty]");
    TreeView_SelectItem(panel.tree, Find(L"disk"));
    Key(VK_F5);
    EXPECT_EQ(Shown(), L"+P[+A[+A1[f1.txt]] B +disk[sub 0.txt a.txt b.txt] empty]");

    // A rebuild keeps the expanded virtual folders and the selection; magic folders come back collapsed.
    panel.Rebuild(panel.root->children[1].get());
    EXPECT_EQ(Shown(), L"+P[+A[+A1[f1.txt]] B disk empty]");
    EXPECT_EQ(panel.NodeOf(TreeView_GetSelection(panel.tree)), panel.root->children[1].get());

    // An empty magic folder loses its button when expanded; Refresh gives it back and lists again.
    HTREEITEM empty = Find(L"empty");
    TreeView_Expand(panel.tree, empty, TVE_EXPAND);
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = empty;
    TreeView_GetItem(panel.tree, &tv);
    EXPECT_EQ(tv.cChildren, 0);
    Touch(L"empty\\new.txt");
    panel.RunItemCommand(kItemRefresh, empty);
    EXPECT_EQ(Shown(), L"+P[+A[+A1[f1.txt]] B disk +empty[new.txt]]");

    // Collapse all leaves the root's own entries.
    panel.OnCommand(ProjectPanel::kCollapseId, 0, nullptr);
    EXPECT_EQ(Shown(), L"+P[A B disk empty]");
}

TEST_F(ProjectPanelTest, OpenCloseCyclesAndTheRecentList) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 21; ++i)
        paths.push_back(WriteProject(L"p" + std::to_wstring(i) + L".ovproj", "Item0=magic|.||\r\nItem1=folder|V\r\nItem2=file|a.txt\r\n"));
    ProjectPanel& panel = Panel();
    for (int round = 0; round < 3; ++round) {
        for (const std::wstring& path : paths) {
            ASSERT_TRUE(panel.Open(path));
            // Entries of disk nodes and expanded folders are about when the tree goes.
            TreeView_Expand(panel.tree, Find(L"V"), TVE_EXPAND);
            TreeView_Expand(panel.tree, panel.ItemOf(panel.root->children[0].get()), TVE_EXPAND);
            if (round == 1) { ASSERT_TRUE(panel.Close()); }
        }
    }
    ASSERT_EQ(TheSettings.RecentProjects.size(), 20u);
    EXPECT_EQ(TheSettings.RecentProjects.front(), paths[20]);
    EXPECT_EQ(TheSettings.RecentProjects.back(), paths[1]);

    // The open project again, in other letter case: nothing reloads, the list stays.
    const Node* before = panel.root.get();
    ASSERT_TRUE(panel.Open(Upper(paths[20])));
    EXPECT_EQ(panel.root.get(), before);
    // Another one listed already moves to the front, also when the list spells it in another case.
    TheSettings.RecentProjects[3] = Upper(TheSettings.RecentProjects[3]);
    const std::wstring moved = paths[17];
    ASSERT_TRUE(panel.Open(moved));
    EXPECT_EQ(TheSettings.RecentProjects.size(), 20u);
    EXPECT_EQ(TheSettings.RecentProjects[0], moved);
    EXPECT_EQ(std::count_if(TheSettings.RecentProjects.begin(), TheSettings.RecentProjects.end(),
                            [&](const std::wstring& p) { return EqualsNoCase(p, moved); }),
              1);

    // An unreadable file leaves the open project open.
    EXPECT_FALSE(panel.Open(temp_ / L"nothing.ovproj"));
    EXPECT_EQ(answers.errors, std::vector<std::wstring>{L"Could not open the project."});
    EXPECT_EQ(panel.projectPath, moved);

    // A recent entry whose file is gone: Keep leaves it, the first button removes exactly it.
    DeleteFileW(paths[5].c_str());
    const auto position = std::find(TheSettings.RecentProjects.begin(), TheSettings.RecentProjects.end(), paths[5]) -
                          TheSettings.RecentProjects.begin();
    answers.ask = 1;
    OpenRecentProject(frame_, static_cast<int>(position));
    EXPECT_EQ(TheSettings.RecentProjects.size(), 20u);
    answers.ask = 0;
    OpenRecentProject(frame_, static_cast<int>(position));
    EXPECT_EQ(TheSettings.RecentProjects.size(), 19u);
    EXPECT_EQ(std::count(TheSettings.RecentProjects.begin(), TheSettings.RecentProjects.end(), paths[5]), 0);
    EXPECT_EQ(answers.asked.back(), (std::vector<std::wstring>{L"Remove from List", L"Keep"}));
}

// The list may change while the question about a vanished project waits (another window opens a project):
// the answer removes the entry it asked about, wherever that is now, and no other.
TEST_F(ProjectPanelTest, AVanishedRecentProjectIsRemovedByItsPathAfterTheQuestion) {
    const std::wstring gone = temp_ / L"gone.ovproj", kept = temp_ / L"kept.ovproj";
    TheSettings.RecentProjects = {gone, kept};
    answers.ask = 0;
    answers.whileAsking = [] {
        TheSettings.RecentProjects.insert(TheSettings.RecentProjects.begin(), L"C:\\other.ovproj");
    };
    OpenRecentProject(frame_, 0);
    EXPECT_EQ(TheSettings.RecentProjects, (std::vector<std::wstring>{L"C:\\other.ovproj", kept}));
}

TEST_F(ProjectPanelTest, AProjectNestedTooDeepIsRefusedAndTheDeepestFolderTakesNoFolder) {
    std::string items;
    for (int i = 0; i < 10000; ++i) items += "Item" + std::to_string(i) + "=folder|F" + std::to_string(i) + "\r\n";
    const std::wstring deep = WriteProject(L"deep.ovproj", items);
    EXPECT_FALSE(Panel().Open(deep));
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(answers.errors[0], L"Could not open the project.");
    EXPECT_EQ(answers.errorTexts[0], deep + L"\nIts folders are nested more than 256 levels deep.");
    EXPECT_FALSE(Panel().root);

    items.clear();
    for (size_t i = 0; i < kMaxProjectDepth; ++i) items += "Item" + std::to_string(i) + "=folder|F" + std::to_string(i) + "\r\n";
    const std::wstring limit = WriteProject(L"limit.ovproj", items);
    ASSERT_TRUE(Panel().Open(limit));
    HTREEITEM last = Find(L"F255");
    ASSERT_NE(last, nullptr);
    TreeView_SelectItem(Panel().tree, last);
    frame_->noticeText.clear();
    Panel().AddVirtualFolder();
    EXPECT_EQ(frame_->noticeText, L"Virtual folders nest at most 256 levels deep.");
    EXPECT_EQ(Find(L"New Folder"), nullptr);
    // One level up there is room.
    TreeView_SelectItem(Panel().tree, Find(L"F254"));
    Panel().AddVirtualFolder();
    EXPECT_NE(Find(L"New Folder"), nullptr);
}

TEST_F(ProjectPanelTest, CloseKeepsTheProjectWhenTheSaveFailsUnlessTheUserSaysSo) {
    const std::wstring folder = temp_ / L"gone";
    EnsureFolder(folder);
    const std::wstring path = folder + L"\\c.ovproj";
    WriteWholeFile(path, "[Items]\r\nItem0=file|a.txt\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    // The folder goes: nothing can be written there any more, and the next change stays unsaved.
    TempDir::RemoveTree(folder);
    RunProjectCommand(frame_, cmd::ProjectAddFolder);  // the prompt answers OK with "New Folder"
    EXPECT_EQ(answers.errors, std::vector<std::wstring>{L"Could not save the project."});
    answers.ask = -1;
    EXPECT_FALSE(panel.Close());
    EXPECT_EQ(answers.errors, (std::vector<std::wstring>(2, L"Could not save the project.")));
    EXPECT_NE(panel.root, nullptr);
    EXPECT_EQ(Shown(), L"+c[a.txt New Folder]");
    answers.ask = 0;
    EXPECT_TRUE(panel.Close());
    EXPECT_EQ(panel.root, nullptr);
    EXPECT_FALSE(IsWindowVisible(panel.tree));
}

// The file is written only for a change made in this window, so what another window or program
// wrote since stays when this one closes the project; and never over a file that is no project.
TEST_F(ProjectPanelTest, OnlyChangesOfThisWindowAreWrittenAndOnlyOverAProject) {
    const std::wstring path = WriteProject(L"shared.ovproj", "Item0=file|a.txt\r\n");
    ProjectPanel& panel = Panel();
    ASSERT_TRUE(panel.Open(path));
    const std::string later =
        "[Project]\r\nName=P\r\n[Items]\r\nItem0=file|a.txt\r\nItem1=file|b.txt\r\n[Notes]\r\nkept=1\r\n";
    WriteWholeFile(path, later);
    ASSERT_TRUE(panel.Close());
    EXPECT_EQ(FileText(path), later);
    EXPECT_TRUE(answers.errors.empty());

    // A change is written at once through a temporary file of its own: a file that happens to bear
    // the name "<project>.tmp" is not taken for one.
    WriteWholeFile(path + L".tmp", "mine");
    ASSERT_TRUE(panel.Open(path));
    RunProjectCommand(frame_, cmd::ProjectAddFolder);  // the prompt answers OK with "New Folder"
    EXPECT_NE(FileText(path).find("Item2=folder|New Folder\r\nItem3=end\r\n"), std::string::npos) << FileText(path);
    EXPECT_EQ(FileText(path + L".tmp"), "mine");
    RunProjectCommand(frame_, cmd::ProjectSave);
    EXPECT_EQ(frame_->noticeText, L"Project saved.");

    // A file of something else opens as an empty project but is never written over; an empty file
    // is a project with nothing in it yet.
    const std::wstring notes = temp_ / L"notes.ovproj";
    WriteWholeFile(notes, "just some notes\r\n");
    ASSERT_TRUE(panel.Open(notes));
    RunProjectCommand(frame_, cmd::ProjectAddFolder);
    ASSERT_EQ(answers.errorTexts.size(), 1u);
    EXPECT_EQ(answers.errorTexts[0], notes + L"\nThe file is not an Orvane project, so it is left as it is.");
    answers.ask = 0;  // close without the change
    EXPECT_TRUE(panel.Close());
    EXPECT_EQ(answers.errors, (std::vector<std::wstring>(2, L"Could not save the project.")));
    EXPECT_EQ(FileText(notes), "just some notes\r\n");
    const std::wstring empty = temp_ / L"empty.ovproj";
    WriteWholeFile(empty, "");
    ASSERT_TRUE(panel.Open(empty));
    RunProjectCommand(frame_, cmd::ProjectAddFolder);
    EXPECT_EQ(FileText(empty), "[Project]\r\nName=empty\r\nVersion=1\r\n\r\n[Items]\r\nItem0=folder|New Folder\r\nItem1=end\r\n\r\n");
}

TEST_F(ProjectPanelTest, CommandsCreateSaveAndAddThroughTheMenu) {
    answers.saveFile = temp_ / L"Made.ovproj";
    RunProjectCommand(frame_, cmd::ProjectNew);
    ProjectPanel& panel = Panel();
    ASSERT_NE(panel.root, nullptr);
    EXPECT_EQ(panel.root->name, L"Made");
    EXPECT_EQ(FileText(temp_ / L"Made.ovproj"), "[Project]\r\nName=Made\r\nVersion=1\r\n\r\n");
    EXPECT_EQ(TheSettings.RecentProjects, std::vector<std::wstring>{temp_ / L"Made.ovproj"});
    EXPECT_EQ(frame_->noticeText.rfind(L"Project created.", 0), 0u);

    RunProjectCommand(frame_, cmd::ProjectAddFolder);  // the prompt answers OK with "New Folder"
    EXPECT_EQ(Shown(), L"+Made[New Folder]");
    EXPECT_EQ(panel.NodeOf(TreeView_GetSelection(panel.tree))->name, L"New Folder");
    // The untitled document cannot be added.
    RunProjectCommand(frame_, cmd::ProjectAddCurrent);
    EXPECT_EQ(frame_->noticeText, L"Save the document first to add it to the project.");
    RunProjectCommand(frame_, cmd::ProjectSave);
    EXPECT_EQ(frame_->noticeText, L"Project saved.");
    EXPECT_EQ(ProjectPath(frame_), temp_ / L"Made.ovproj");
}

// ---- Open All and Find in project files ----

TEST_F(ProjectPanelTest, OpenAllOpensFortyFilesWithoutAQuestionAndAsksForMore) {
    OpenProjectOf(40);
    RunProjectCommand(frame_, cmd::ProjectOpenAll);
    EXPECT_TRUE(answers.questions.empty());
    std::vector<std::wstring> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(L"f" + std::to_wstring(i) + L".txt");
    EXPECT_EQ(TabNames(frame_), expected);  // in project order, in place of the untouched untitled tab
    EXPECT_EQ(TheSettings.RecentFiles.front(), FullPath(temp_ / L"f39.txt"));
    EXPECT_TRUE(answers.errors.empty());

    // 41 files: a question with the count, whose one button of its own is "Open" (Cancel is the box's).
    DestroyWindows();
    ForgetDocuments();
    frame_ = NewFrameWithUntitled(UiMode::Expert);
    OpenProjectOf(41, L"g");
    answers.ask = -1;
    RunProjectCommand(frame_, cmd::ProjectOpenAll);
    EXPECT_EQ(answers.questions, std::vector<std::wstring>{L"Open all 41 project files?"});
    EXPECT_EQ(answers.asked.back(), std::vector<std::wstring>{L"Open"});
    EXPECT_EQ(frame_->panes[0].tabs.size(), 1u);  // cancelled: nothing opened
    answers.ask = 0;
    frame_->RunCommand(cmd::ProjectOpenAll);
    EXPECT_EQ(frame_->panes[0].tabs.size(), 41u);
    // Opened without taking the active tab: the first file took the untitled tab's place, the rest
    // stayed behind it.
    EXPECT_EQ(FileName(frame_->ActiveDoc()->path), L"g0.txt");
}

TEST_F(ProjectPanelTest, OpenAllOfAnEmptyProjectSaysSoAndOpensNothing) {
    ASSERT_TRUE(Panel().Open(WriteProject(L"empty.ovproj", "")));
    frame_->RunCommand(cmd::ProjectOpenAll);
    EXPECT_EQ(frame_->noticeText, L"The project has no files.");
    EXPECT_EQ(frame_->panes[0].tabs.size(), 1u);
}

TEST_F(ProjectPanelTest, OpenAllActivatesFilesAnotherWindowShowsThereAndBringsItForward) {
    OpenProjectOf(3);
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);
    other->OpenPaths({temp_ / L"f0.txt", temp_ / L"f2.txt", temp_ / L"f1.txt"}, true);
    // This window shows f0 itself; f1 and f2 only the other window shows.
    frame_->OpenPaths({temp_ / L"f0.txt"}, true);
    ASSERT_TRUE(testsupport::BringForward(frame_->hwnd));
    const size_t docs = OpenDocuments().size();
    const ULONGLONG asked = GetTickCount64();
    frame_->RunCommand(cmd::ProjectOpenAll);
    EXPECT_EQ(TabNames(frame_), std::vector<std::wstring>{L"f0.txt"});
    EXPECT_EQ(OpenDocuments().size(), docs);
    EXPECT_EQ(FileName(other->ActiveDoc()->path), L"f2.txt");  // the last one activated there
    // Brought forward: activated by the command (another program on the display may take the
    // foreground right after, so the foreground itself proves nothing).
    EXPECT_GE(other->lastActivation, asked);
}

TEST_F(ProjectPanelTest, OpenAllReportsEveryFileItCouldNotReadInOneBox) {
    OpenProjectOf(14, L"u");
    // Thirteen of them are held without sharing, so they cannot be read.
    std::vector<HANDLE> held;
    const auto hold = [&](int i) {
        const std::wstring path = temp_ / (L"u" + std::to_wstring(i) + L".txt");
        held.push_back(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    };
    for (int i = 1; i <= 13; ++i) hold(i);
    frame_->RunCommand(cmd::ProjectOpenAll);
    EXPECT_EQ(TabNames(frame_), std::vector<std::wstring>{L"u0.txt"});
    ASSERT_EQ(answers.errors, std::vector<std::wstring>{L"13 files could not be opened."});
    // Ten are named with their reason, the rest counted.
    const std::wstring& content = answers.errorTexts[0];
    EXPECT_EQ(content.rfind(L"u1.txt: ", 0), 0u) << ToUtf8(content);
    EXPECT_NE(content.find(L"\nu10.txt: "), std::wstring::npos);
    EXPECT_EQ(content.find(L"u11.txt"), std::wstring::npos);
    EXPECT_NE(content.find(L"... and 3 more."), std::wstring::npos);

    // One file alone is named in the instruction, as a single open would.
    answers.errors.clear();
    answers.errorTexts.clear();
    DestroyWindows();
    ForgetDocuments();
    frame_ = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_TRUE(Panel().Open(WriteProject(L"one.ovproj", "Item0=file|u0.txt\r\nItem1=file|u13.txt\r\n")));
    frame_->RunCommand(cmd::ProjectOpenAll);
    for (HANDLE h : held) CloseHandle(h);
    EXPECT_EQ(answers.errors, std::vector<std::wstring>{L"Could not open u13.txt"});
    ASSERT_EQ(answers.errorTexts.size(), 1u);
    EXPECT_FALSE(answers.errorTexts[0].empty());
}

TEST_F(ProjectPanelTest, FindInProjectFilesTakesTheFormsValuesAndSearchesTheListOnly) {
    WriteWholeFile(temp_ / L"a.txt", "needle here\n");
    WriteWholeFile(temp_ / L"b.txt", "Needle there\n");
    WriteWholeFile(temp_ / L"outside.txt", "needle outside\n");  // beside the project, not in it
    ASSERT_TRUE(Panel().Open(WriteProject(L"find.ovproj", "Item0=file|a.txt\r\nItem1=file|b.txt\r\n")));
    TheSearchOptions = {};
    TheSearchOptions.what = "last";
    TheSearchOptions.with = "kept";
    TheSearchOptions.wrap = false;
    TheSearchOptions.matchCase = true;
    TheSearchOptions.mode = SearchMode::Extended;

    // Cancel, and OK with an empty text, do nothing.
    answers.formOkPressed = false;
    answers.typeWhat = L"needle";
    frame_->RunCommand(cmd::ProjectFindInFiles);
    answers.formOkPressed = true;
    answers.typeWhat.clear();
    frame_->RunCommand(cmd::ProjectFindInFiles);
    EXPECT_EQ(answers.forms, 2);
    EXPECT_EQ(TheSearchOptions.what, "last");
    EXPECT_EQ(Results(), nullptr);

    // Without a selection the form starts from the last search.
    EXPECT_EQ(answers.formTitle, L"Find in Project Files");
    EXPECT_EQ(answers.formOk, L"Find All");
    EXPECT_EQ(answers.formNote, L"2 files will be searched. Results appear in the Find Results panel.");
    EXPECT_EQ(answers.shownWhat, L"last");
    EXPECT_TRUE(answers.shownCase);
    EXPECT_FALSE(answers.shownWord);
    EXPECT_EQ(answers.shownMode, 1);

    answers.typeWhat = L"needle";
    answers.setCase = false;
    answers.setWord = true;
    answers.setMode = 2;
    frame_->RunCommand(cmd::ProjectFindInFiles);
    // The form's values become the last search; the rest of it stays.
    EXPECT_EQ(TheSearchOptions.what, "needle");
    EXPECT_FALSE(TheSearchOptions.matchCase);
    EXPECT_TRUE(TheSearchOptions.wholeWord);
    EXPECT_EQ(TheSearchOptions.mode, SearchMode::RegularExpression);
    EXPECT_EQ(TheSearchOptions.with, "kept");
    EXPECT_FALSE(TheSearchOptions.wrap);
    WaitForTheSearch();
    EXPECT_EQ(ResultFiles(), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));

    // A selection in the editor is the starting text.
    EditorView& editor = frame_->panes[frame_->activePane].view;
    editor.Call(SCI_SETREADONLY, 0);
    editor.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("pick me"));
    editor.SetSel(0, 4);
    answers.typeWhat.clear();
    frame_->RunCommand(cmd::ProjectFindInFiles);
    EXPECT_EQ(answers.shownWhat, L"pick");

    // An empty list is said at once.
    Panel().FindInFiles({}, L"Empty");
    EXPECT_EQ(frame_->noticeText, L"There are no files to search.");
}

TEST_F(ProjectPanelTest, FindInAMagicFolderSearchesTheFilesItsFilterAdmitsInEverySubfolder) {
    EnsureFolder(temp_ / L"src\\deep");
    WriteWholeFile(temp_ / L"src\\one.cpp", "needle\n");
    WriteWholeFile(temp_ / L"src\\deep\\two.cpp", "needle\n");
    WriteWholeFile(temp_ / L"src\\skip.txt", "needle\n");
    ASSERT_TRUE(Panel().Open(WriteProject(L"m.ovproj", "Item0=magic|src|*.cpp|\r\n")));
    ProjectPanel& panel = Panel();
    HTREEITEM item = nullptr;
    for (const Node* node : AllNodes(panel.root.get()))
        if (node->kind == NodeKind::MagicFolder) item = panel.ItemOf(node);
    ASSERT_NE(item, nullptr);
    answers.typeWhat = L"needle";
    panel.RunItemCommand(kItemFind, item);
    EXPECT_EQ(answers.formTitle, L"Find in src");
    EXPECT_EQ(answers.formNote, L"2 files will be searched. Results appear in the Find Results panel.");
    WaitForTheSearch();
    EXPECT_EQ(ResultFiles(), (std::vector<std::wstring>{L"one.cpp", L"two.cpp"}));
}

}  // namespace
