// Whole projects: open, new, close and the Add commands of the project panel, the window's Project
// menu and the recent-projects list.
#include <windows.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"

namespace {

constexpr int kNoticeMs = 5000;
const wchar_t* const kProjectPattern = L"*.ovproj";

HWND OwnerOf(const ProjectPanel& panel) { return panel.frame ? panel.frame->hwnd : panel.hwnd; }

void NotAvailableYet(Frame* frame, const wchar_t* what) {
    if (frame) frame->Notify(Format(Tr(L"{0} is not available yet."), Tr(what)), kNoticeMs);
}

}  // namespace

void ProjectPanel::ReplaceTree(std::unique_ptr<Node> newRoot, std::wstring path) {
    // The entries point into the old tree: they go first.
    ClearEntries();
    root = std::move(newRoot);
    projectPath = std::move(path);
}

bool ProjectPanel::Open(const std::wstring& given) {
    const std::wstring path = FullPath(given);
    if (root && EqualsNoCase(projectPath, path)) return true;
    std::unique_ptr<Node> loaded = LoadProject(path);
    if (!loaded) {
        dialogs::ShowError(OwnerOf(*this), Tr(L"Could not open the project."), path);
        return false;
    }
    ReplaceTree(std::move(loaded), path);
    AddRecentProject(TheSettings.RecentProjects, path);
    Rebuild(nullptr);
    UpdateView();
    return true;
}

void ProjectPanel::OpenDialog() {
    const std::wstring folder = root ? ProjectFolderOf(projectPath) : std::wstring();
    const std::vector<std::wstring> chosen = dialogs::OpenFiles(OwnerOf(*this), folder, false, nullptr,
                                                                Tr(L"Open Project"), Tr(L"Orvane project"), kProjectPattern);
    if (!chosen.empty()) Open(chosen.front());
}

void ProjectPanel::NewProject() {
    const std::wstring chosen = dialogs::SaveFile(OwnerOf(*this), L"New Project.ovproj", Tr(L"New Project"),
                                                  Tr(L"Orvane project"), kProjectPattern, L"ovproj", L"");
    if (chosen.empty()) return;
    const std::wstring path = FullPath(chosen);
    ReplaceTree(MakeNode(NodeKind::Root, FileStem(path)), path);
    if (!Save()) {
        // The new, empty project stays open; it is not recent until it has been written.
        Rebuild(nullptr);
        UpdateView();
        return;
    }
    AddRecentProject(TheSettings.RecentProjects, path);
    Rebuild(nullptr);
    UpdateView();
    if (frame)
        frame->Notify(Tr(L"Project created. Add files with Project > Add Files, or drop them on the project panel."),
                      kNoticeMs);
}

bool ProjectPanel::Close() {
    if (!root) return true;
    if (!Save()) {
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
    std::wstring name = L"New Folder";
    if (!dialogs::Prompt(OwnerOf(*this), std::wstring(Tr(L"Add Virtual Folder")), std::wstring(Tr(L"Folder name:")), name))
        return;
    name = CleanItemText(name);
    if (name.empty()) return;
    const Node* added = target->Append(MakeNode(NodeKind::VirtualFolder, name));
    Save();
    Rebuild(added);
}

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
    const Node* added = target->Append(MakeNode(NodeKind::MagicFolder, {}, FullPath(folder), CleanItemText(filter)));
    Save();
    Rebuild(added);
}

void ProjectPanel::FindInFiles(const std::vector<std::wstring>&, const std::wstring&) {
    NotAvailableYet(frame, L"Find in project files");
}

void ProjectPanel::OpenAllFiles() { NotAvailableYet(frame, L"Opening all project files"); }

// ---- The window's entry points ----

ProjectPanel* Frame::GetProjectPanel() {
    if (!panelHost) return nullptr;
    if (!panelHost->IsShown(kPanelProject)) {
        if (mode != UiMode::Expert) SetMode(UiMode::Expert);
        panelHost->Show(kPanelProject, true);
        Layout();
        UpdateToolBar();
    }
    return dynamic_cast<ProjectPanel*>(panelHost->Get(kPanelProject, false));
}

bool Frame::OpenProject(const std::wstring& path) {
    ProjectPanel* panel = GetProjectPanel();
    return panel && panel->Open(path);
}

void Frame::ProjectCommand(int id) {
    ProjectPanel* panel = GetProjectPanel();
    if (!panel) return;
    if (id == cmd::ProjectNew) return panel->NewProject();
    if (id == cmd::ProjectOpen) return panel->OpenDialog();
    if (!panel->root) {
        Notify(Tr(L"Open or create a project first (Project > New Project)."), kNoticeMs);
        return;
    }
    switch (id) {
        case cmd::ProjectSave:
            if (panel->Save()) Notify(Tr(L"Project saved."), kNoticeMs);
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

void Frame::OpenRecentProject(int index) {
    auto& recent = TheSettings.RecentProjects;
    if (index < 0 || static_cast<size_t>(index) >= recent.size()) return;
    const std::wstring path = recent[static_cast<size_t>(index)];
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (savedlg::Ask(hwnd, Tr(L"The project file no longer exists."), path,
                         {Tr(L"Remove from List"), Tr(L"Keep")}) == 0)
            recent.erase(recent.begin() + index);
        return;
    }
    if (ProjectPanel* panel = GetProjectPanel()) panel->Open(path);
}
