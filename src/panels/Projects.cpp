// Whole projects: open, new, close and the Add commands of the project panel, the window's Project
// menu and the recent-projects list.
#include <windows.h>

#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "search/Find.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/SaveDialogs.h"

namespace {

constexpr int kNoticeMs = 5000;
// Shared by the open and save dialogs; NewProject also passes the same extension, without its dot,
// as the default one.
const wchar_t* const kProjectPattern = L"*.ovproj";

// Dialogs belong to the window when the panel has one, and otherwise to the panel itself.
HWND OwnerOf(const ProjectPanel& panel) { return panel.frame ? panel.frame->Window() : panel.hwnd; }

// Up to this many files Open All opens without asking.
constexpr size_t kOpenAllWithoutAsking = 40;
// The failures one box names before it only counts the rest.
constexpr size_t kFailuresNamed = 10;

// One box for every file Open All could not read (a project of thousands of unreadable files must
// not give one modal box per file): one failure is named with its reason, more are listed.
void ReportOpenFailures(HWND owner, const std::vector<OpenFailure>& failures) {
    // OpenAllFiles calls this after every run, so an empty list must show no box.
    if (failures.empty()) return;
    if (failures.size() == 1) {
        dialogs::ShowError(owner, Format(Tr(L"Could not open {0}"), FileName(failures[0].path)), failures[0].reason);
        return;
    }
    std::wstring content;
    // With 12 failures the box has ten lines, each a file name and its reason, followed by "...
    // and 2 more."; with exactly ten the extra line is left out.
    for (size_t i = 0; i < failures.size() && i < kFailuresNamed; ++i) {
        if (!content.empty()) content += L"\n";
        content += FileName(failures[i].path) + L": " + failures[i].reason;
    }
    if (failures.size() > kFailuresNamed)
        content += L"\n" + Sprintf(Tr(L"... and %zu more."), failures.size() - kFailuresNamed);
    dialogs::ShowError(owner, Sprintf(Tr(L"%zu files could not be opened."), failures.size()), content);
}

}  // namespace

// Resets the state kept per project along with the tree, so nothing of the old project can reach
// the new file. The values set here suit a new project; Open puts in what it learned from the file
// afterwards. No entries are made: a caller that passes a tree must run Rebuild, and every caller
// runs UpdateView.
void ProjectPanel::ReplaceTree(std::unique_ptr<Node> newRoot, std::wstring path) {
    // The entries point into the old tree: they go first.
    ClearEntries();
    root = std::move(newRoot);
    projectPath = std::move(path);
    unsaved = false;
    writable = true;
    leftAlone.clear();
    asRead.clear();
}

// The file is loaded completely before the open project is touched, so a failed load reports its
// reason and leaves the current tree, path and entries in place.
bool ProjectPanel::Open(const std::wstring& given) {
    const std::wstring path = FullPath(given);
    // Both sides are full paths and compared without case, so another spelling of the open file
    // does not load it a second time and discard the present tree.
    if (root && EqualsNoCase(projectPath, path)) return true;
    bool isProject = false;
    std::wstring why;
    std::unique_ptr<Node> loaded = LoadProject(path, &isProject, &why);
    if (!loaded) {
        dialogs::ShowError(OwnerOf(*this), Tr(L"Could not open the project."), why.empty() ? path : path + L"\n" + why);
        return false;
    }
    // Must be taken before the move below, which leaves `loaded` null.
    KeptEntries read = ProjectEntries(*loaded, path);
    ReplaceTree(std::move(loaded), path);
    // These three follow ReplaceTree because it clears them; set earlier, a file that is not a
    // project would count as writable again.
    asRead = std::move(read);
    writable = isProject;
    leftAlone = why;
    AddRecentProject(TheSettings.RecentProjects, path);
    Rebuild(nullptr);
    UpdateView();
    return true;
}

void ProjectPanel::OpenDialog() {
    // An empty folder gives the dialog no starting place when no project is open.
    const std::wstring folder = root ? ProjectFolderOf(projectPath) : std::wstring();
    const std::vector<std::wstring> chosen = dialogs::OpenFiles(OwnerOf(*this), folder, false, nullptr,
                                                                Tr(L"Open Project"), Tr(L"Orvane project"), kProjectPattern);
    if (!chosen.empty()) Open(chosen.front());
}

void ProjectPanel::NewProject() {
    const std::wstring chosen = dialogs::SaveFile(OwnerOf(*this), L"New Project.ovproj", Tr(L"New Project"),
                                                  Tr(L"Orvane project"), kProjectPattern, L"ovproj", std::wstring());
    if (chosen.empty()) return;
    const std::wstring path = FullPath(chosen);
    // The tree and path must be in place before Save, which writes the open project to its own
    // file.
    ReplaceTree(MakeNode(NodeKind::Root, FileStem(path)), path);
    // The new, empty project stays open either way; it is not recent until it has been written.
    const bool saved = Save();
    if (saved) AddRecentProject(TheSettings.RecentProjects, path);
    Rebuild(nullptr);
    UpdateView();
    // No notice after a failed write: Save has already reported that, and "Project created" would
    // contradict it.
    if (saved && frame)
        frame->Notify(Tr(L"Project created. Add files with Project > Add Files, or drop them on the project panel."),
                      kNoticeMs);
}

// With no project open this counts as closed and returns true. Save is tried only when `unsaved`
// is set; if it succeeds, no question is asked.
bool ProjectPanel::Close() {
    if (!root) return true;
    if (unsaved && !Save()) {
        // Closing now would throw the edits that could not be written away.
        if (dialogs::Ask(OwnerOf(*this), Tr(L"Close the project without its unsaved changes?"),
                         Tr(L"The changes that could not be saved are lost."), {Tr(L"Close Anyway")}) != 0)
            return false;
    }
    ReplaceTree(nullptr, {});
    UpdateView();
    return true;
}

void ProjectPanel::AddCurrentFile() {
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    // A document without a path has no file that a project entry could refer to, so the user is
    // told to save it first.
    if (doc && !doc->path.empty()) {
        AddPaths(TargetFolder(), {doc->path});
        return;
    }
    if (frame) frame->Notify(Tr(L"Save the document first to add it to the project."), kNoticeMs);
}

void ProjectPanel::AddFiles() {
    Node* target = TargetFolder();
    const std::vector<std::wstring> chosen =
        dialogs::OpenFiles(OwnerOf(*this), ProjectFolderOf(projectPath), true, nullptr, Tr(L"Add Files to Project"));
    if (!chosen.empty()) AddPaths(target, chosen);
}

void ProjectPanel::AddVirtualFolder() {
    Node* target = TargetFolder();
    if (!target) return;
    // The new folder would lie one level below the target, so a target already at the limit is
    // refused.
    if (target->Depth() >= kMaxProjectDepth) {
        // The file would not open again.
        if (frame) frame->Notify(Format(L"Virtual folders nest at most {0} levels deep.", kMaxProjectDepth), kNoticeMs);
        return;
    }
    std::wstring name = L"New Folder";
    if (!dialogs::Prompt(OwnerOf(*this), std::wstring(Tr(L"Add Virtual Folder")), std::wstring(Tr(L"Folder name:")), name))
        return;
    // Cleaning may leave nothing of what was typed, so the empty check comes after it.
    name = CleanItemText(name);
    if (name.empty()) return;
    // The node joins the tree first because AddEntry expects one already appended as its parent's
    // last child. A failed Save does not take it out again: the folder stays visible and the
    // change stays unsaved.
    Node* added = target->Append(MakeNode(NodeKind::VirtualFolder, name));
    HTREEITEM item = AddEntry(added);
    Save();
    SelectEntry(item);
}

// The node is made only after both the folder dialog and the filter form are accepted, so
// cancelling either changes nothing.
void ProjectPanel::AddMagicFolder() {
    Node* target = TargetFolder();
    if (!target) return;
    const std::wstring folder = dialogs::PickFolder(OwnerOf(*this), ProjectFolderOf(projectPath), Tr(L"Add Magic Folder"));
    if (folder.empty()) return;
    std::wstring filter;
    dialogs::Form form(Tr(L"Add Magic Folder"), 420);
    form.AddNote(Tr(L"A magic folder shows the folder's current contents. Leave the filter empty to show every file."));
    form.AddEdit(Tr(L"File filter (e.g. *.cpp;*.h;!*.bak)"), &filter);
    if (!form.Run(OwnerOf(*this))) return;
    Node* added = target->Append(MakeNode(NodeKind::MagicFolder, {}, FullPath(folder), CleanItemText(filter)));
    HTREEITEM item = AddEntry(added);
    Save();
    SelectEntry(item);
}

void ProjectPanel::FindInFiles(const std::vector<std::wstring>& files, const std::wstring& label) {
    if (!frame) return;
    if (files.empty()) {
        frame->Notify(Tr(L"There are no files to search."), kNoticeMs);
        return;
    }
    // Works on a copy: the shared options change only once the form is accepted with some text, so
    // a cancelled search leaves the last one as it was.
    SearchOptions options = TheSearchOptions;
    const EditorView& editor = frame->ActiveView();
    // Selected text in the active editor takes precedence over the last search text. The form
    // edits wide text, and the result goes back to UTF-8 below.
    std::wstring what = ToWide(editor.hwnd && !editor.SelectionEmpty() ? editor.SelText() : options.what);
    bool matchCase = options.matchCase, wholeWord = options.wholeWord;
    int mode = static_cast<int>(options.mode);
    dialogs::Form form(Format(Tr(L"Find in {0}"), label), 420);
    form.AddEdit(Tr(L"Find what"), &what);
    form.AddCheck(Tr(L"Match case"), &matchCase);
    form.AddCheck(Tr(L"Whole word"), &wholeWord);
    form.AddRadio(Tr(L"Search mode"), {Tr(L"Normal"), Tr(L"Extended (\\n, \\t, \\x..)"), Tr(L"Regular expression")},
                  &mode);
    form.AddNote(Sprintf(Tr(L"%zu files will be searched. Results appear in the Find Results panel."), files.size()));
    form.okCaption = Tr(L"Find All");
    if (!form.Run(OwnerOf(*this)) || what.empty()) return;
    options.what = ToUtf8(what);
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    // The radio index is cast directly, so the three labels above must stay in the order of the
    // SearchMode values; the clamp keeps the index within them.
    options.mode = static_cast<SearchMode>(std::clamp(mode, 0, 2));
    TheSearchOptions = options;
    StartFindInFiles(frame, {}, L"", options, false, false, false, files);
}

void ProjectPanel::OpenAllFiles() {
    if (!frame) return;
    const std::vector<std::wstring> files = ProjectFiles();
    if (files.empty()) {
        frame->Notify(Tr(L"The project has no files."), kNoticeMs);
        return;
    }
    // Forty files open at once, forty-one ask first; any answer but button 0 opens nothing.
    if (files.size() > kOpenAllWithoutAsking &&
        dialogs::Ask(OwnerOf(*this), Sprintf(Tr(L"Open all %zu project files?"), files.size()), {}, {Tr(L"Open")}) != 0)
        return;
    // A file that another window shows and this one does not is activated there; the rest open here,
    // in list order, without taking the active tab.
    WindowHost* here = frame;
    WindowHost* last = nullptr;  // the window of the last file handled elsewhere, while no later file opened here
    std::vector<std::wstring> toOpen;
    for (const std::wstring& path : files) {
        Document* open = TheApp.FindDoc(FullPath(path));
        WindowHost* elsewhere = nullptr;
        // A document this window also shows is not looked for elsewhere and goes to OpenPaths with
        // the rest. The loop has no early exit, so among several other windows the last one listed
        // is taken.
        if (open && !here->HasDoc(open))
            for (WindowHost* other : host::Windows())
                if (other != here && other->HasDoc(open)) elsewhere = other;
        if (elsewhere) {
            elsewhere->ActivateDoc(open);
            last = elsewhere;
        } else {
            toOpen.push_back(path);
            last = nullptr;
        }
    }
    std::vector<OpenFailure> failures;
    {
        // The block ends the wait cursor before the failure box appears.
        dialogs::WaitCursor wait;
        here->OpenPaths(toOpen, false, &failures);
    }
    ReportOpenFailures(here->Window(), failures);
    // The file handled last decides which window ends in front. If the list ends with a file shown
    // elsewhere, that window is raised; if a file for this window follows it, `last` is null again
    // and nothing is raised.
    if (last && last->Window()) SetForegroundWindow(last->Window());
}

// ---- The window's entry points ----

ProjectPanel* ProjectPanelOf(WindowHost* window) {
    PanelHost* panels = window ? window->Panels() : nullptr;
    if (!panels) return nullptr;
    // Shown before Get, so that the panel can exist by the time it is looked up. The cast gives
    // null when there is none, which callers must check.
    if (!panels->IsShown(kPanelProject)) window->ShowPanel(kPanelProject, true);
    return dynamic_cast<ProjectPanel*>(panels->Get(kPanelProject, false));
}

bool OpenProject(WindowHost* window, const std::wstring& path) {
    ProjectPanel* panel = ProjectPanelOf(window);
    return panel && panel->Open(path);
}

void RunProjectCommand(WindowHost* window, int id) {
    ProjectPanel* panel = ProjectPanelOf(window);
    if (!panel) return;
    // New and Open come before the check for an open project because they are the commands that
    // work without one.
    if (id == cmd::ProjectNew) return panel->NewProject();
    if (id == cmd::ProjectOpen) return panel->OpenDialog();
    if (!panel->root) {
        window->Notify(Tr(L"Open or create a project first (Project > New Project)."), kNoticeMs);
        return;
    }
    switch (id) {
        case cmd::ProjectSave:
            // Every change is written at once: only one whose write failed is left to save.
            if (!panel->unsaved || panel->Save()) window->Notify(Tr(L"Project saved."), kNoticeMs);
            break;
        case cmd::ProjectClose: panel->Close(); break;
        case cmd::ProjectAddCurrent: panel->AddCurrentFile(); break;
        case cmd::ProjectAddFiles: panel->AddFiles(); break;
        case cmd::ProjectAddFolder: panel->AddVirtualFolder(); break;
        case cmd::ProjectAddMagicFolder: panel->AddMagicFolder(); break;
        case cmd::ProjectFindInFiles: panel->FindInFiles(panel->ProjectFiles(), Tr(L"Project Files")); break;
        case cmd::ProjectOpenAll: panel->OpenAllFiles(); break;
        default: break;
    }
}

void OpenRecentProject(WindowHost* window, int index) {
    auto& recent = TheSettings.RecentProjects;
    // The negative check must precede the cast, which would turn -1 into a huge index. With three
    // entries, 0 to 2 pass.
    if (!window || index < 0 || static_cast<size_t>(index) >= recent.size()) return;
    // A copy, not a reference: Open reorders this list through AddRecentProject, and the erase
    // below must not compare against an element it is moving.
    const std::wstring path = recent[static_cast<size_t>(index)];
    if (!FileExists(path)) {
        // The list may change while the question waits (another window opens a project): the answer
        // removes the entry asked about, wherever it is by then.
        if (savedlg::Ask(window->Window(), Tr(L"The project file no longer exists."), path,
                         {Tr(L"Remove from List"), Tr(L"Keep")}) == 0)
            std::erase(recent, path);
        return;
    }
    if (ProjectPanel* panel = ProjectPanelOf(window)) panel->Open(path);
}
