// The clips, the clipboard history and the projects as the registry knows them.
#include "panels/PanelsFeature.h"

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/ClipboardHistory.h"
#include "panels/Clips.h"
#include "panels/FileBrowser.h"
#include "panels/ProjectPanel.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace {

// The generated ids of File > New from Template and Project > Recent Projects.
using idrange::kProjectFirst, idrange::kProjectLast, idrange::kTemplateFirst, idrange::kTemplateLast,
    idrange::kTemplatesFolder;

// The window's own half of the clips feature. It holds a reference to its window, so it must not
// outlive it.
class ClipsPart final : public WindowPart {
public:
    explicit ClipsPart(WindowHost& window) : window_(window) {}

    // The result tells whether the id belongs to this part, not whether the command changed
    // anything: false is returned for other ids alone.
    bool Run(int id) override {
        if (id != cmd::EditExpandSnippet) return false;
        Document* doc = window_.ActiveDoc();
        EditorView& view = window_.ActiveView();
        // Expansion is tried only when the active pane has an editor window and shows the active
        // document. The notice appears only after a try that found no clip; without a document or
        // an editor the command does nothing, silently, and still counts as handled.
        if (doc && view.hwnd && view.doc == doc && !ExpandClipAtCaret(&window_, view))
            window_.Notify(Tr(L"No text clip matches the word before the caret."), 5000);
        return true;
    }

private:
    WindowHost& window_;
};

// Fills the template menu: the templates with ids from their own range, then a separator and the
// command for their folder, whose id lies in a range of its own.
void FillTemplates(WindowHost&, HMENU menu) {
    AppendMenuList(menu, ListTemplates(), kTemplateFirst, kTemplateLast, true, L"(no templates)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kTemplatesFolder, Tr(L"Open Templates &Folder"));
}

class ClipsFeature final : public Feature {
public:
    const char* Name() const override { return "clips"; }
    void Start() override { SetPanelMaker(kPanelClips, &NewPanel<ClipsPanel>); }

    // Two ranges are registered because their handlers differ: a template is opened by its index,
    // while the folder command is a range of one id (first and last are the same) that ignores the
    // index.
    void Contribute(Contributions& contributions) override {
        contributions.ranges.push_back({kTemplateFirst, kTemplateLast, UiMode::Expert,
                                        [](WindowHost& window, int index) { NewFromTemplate(&window, index); },
                                        FillTemplates});
        contributions.ranges.push_back({kTemplatesFolder, kTemplatesFolder, UiMode::Expert,
                                        [](WindowHost&, int) {
                                            // The folders are made first, so that there is
                                            // something to open before any template was ever
                                            // saved.
                                            EnsureClipFolders();
                                            ShellOpen(JoinPath(DataFolder(), L"templates"), false);
                                        },
                                        nullptr});
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<ClipsPart>(window); }

    // Tab in an Expert window's editor expands the clip named by the word before the caret.
    bool PreTranslate(MSG& msg) override {
        // GetKeyState is negative while a key is down, so Shift+Tab and Ctrl+Tab are left alone.
        // This cheap test also spares other messages the walk over the windows.
        if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0)
            return false;
        // The message names only a window handle, so the editor it is meant for is found by
        // comparing that handle with both panes of every window. A pane without an editor window
        // is skipped.
        for (WindowHost* window : host::Windows()) {
            for (int pane = 0; pane < 2; ++pane) {
                EditorView& view = window->View(pane);
                if (!view.hwnd || view.hwnd != msg.hwnd) continue;
                // The expansion comes last because it edits the text; each test before it can
                // leave Tab to its usual work. An open autocompletion list keeps Tab for itself,
                // and with several selections, say 3 carets, SCI_GETSELECTIONS gives 3 and no clip
                // is expanded. When no clip matches, the result is false as well, without the
                // notice that the menu command gives.
                return window->Mode() == UiMode::Expert && TheSettings.SnippetTabExpand && !view.Call(SCI_AUTOCACTIVE) &&
                       view.Call(SCI_GETSELECTIONS) == 1 && ExpandClipAtCaret(window, view);
            }
        }
        // The key went to something other than an editor pane, such as a panel's control.
        return false;
    }
};

class ClipboardHistoryPart final : public WindowPart {
public:
    explicit ClipboardHistoryPart(WindowHost& window) : window_(window) {}

    // Claims the paste command even when the user picks nothing from the menu, since the menu's
    // outcome is not looked at.
    bool Run(int id) override {
        if (id != cmd::EditPasteFromHistory) return false;
        ext::ShowClipboardHistoryMenu(&window_);
        return true;
    }

private:
    WindowHost& window_;
};

class ClipboardHistoryFeature final : public Feature {
public:
    const char* Name() const override { return "clipboard"; }
    // Only the function that makes the panel is registered here; a window makes its own panel on
    // first use.
    void Start() override { SetPanelMaker(kPanelClipboard, &NewPanel<ClipboardPanel>); }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<ClipboardHistoryPart>(window); }
    // Copied text goes into one history with no window named, whereas the menu is shown for a
    // particular window.
    void ClipboardCopied(const std::wstring& text) override { ext::AddToClipboardHistory(text); }
};

class ProjectsPart final : public WindowPart {
public:
    explicit ProjectsPart(WindowHost& window) : window_(window) {}

    bool Run(int id) override {
        // The ids share one call, and RunProjectCommand tells them apart. A new project command
        // must be listed here too, or Run returns false for it and it never gets there.
        switch (id) {
            case cmd::ProjectNew:
            case cmd::ProjectOpen:
            case cmd::ProjectSave:
            case cmd::ProjectClose:
            case cmd::ProjectAddCurrent:
            case cmd::ProjectAddFiles:
            case cmd::ProjectAddFolder:
            case cmd::ProjectAddMagicFolder:
            case cmd::ProjectFindInFiles:
            case cmd::ProjectOpenAll: RunProjectCommand(&window_, id); return true;
            default: return false;
        }
    }

private:
    WindowHost& window_;
};

class ProjectsFeature final : public Feature {
public:
    const char* Name() const override { return "projects"; }
    // The project panel, and the folder workspace beside it.
    void Start() override {
        SetPanelMaker(kPanelFileBrowser, &NewPanel<FileBrowserPanel>);
        SetPanelMaker(kPanelProject, &NewPanel<ProjectPanel>);
    }

    void Contribute(Contributions& contributions) override {
        contributions.ranges.push_back(
            {kProjectFirst, kProjectLast, UiMode::Expert,
             [](WindowHost& window, int index) { OpenRecentProject(&window, index); },
             [](WindowHost&, HMENU menu) {
                 // The list is read from the settings each time the menu is filled. The handler
                 // above receives an index and no path, so the ids have to follow the order of
                 // this list.
                 AppendMenuList(menu, TheSettings.RecentProjects, kProjectFirst, kProjectLast, true, L"(empty)");
             }});
        // A folder goes to the Folder Workspace (never in Simple mode); a project file (a folder of that
        // name is a folder) to the project panel, which raises its window to Expert mode.
        contributions.openers.push_back({[](const std::wstring& path) { return FolderExists(path); }, UiMode::Advanced,
                                         UiMode::Advanced, OpenWorkspaceFolder});
        contributions.openers.push_back(
            {[](const std::wstring& path) { return IsProjectFileName(path); }, UiMode::Simple, UiMode::Expert,
             [](WindowHost& window, const std::wstring& path) { OpenProject(&window, path); }});
        // The window's open project; a project file that is gone is named in the window's notice.
        contributions.sessionFields.push_back({L"Project", [](WindowHost& window) { return ProjectPath(&window); },
                                               [](WindowHost& window, const std::wstring& path) {
                                                   // Checked before OpenProject, so a missing file
                                                   // leaves the window's project untouched, and false
                                                   // reports the failure. True means only that the file
                                                   // existed and opening was attempted, as
                                                   // OpenProject's own outcome is not passed on.
                                                   if (!FileExists(path)) return false;
                                                   OpenProject(&window, path);
                                                   return true;
                                               }});
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<ProjectsPart>(window); }
};

}  // namespace

// The feature classes are local to this source, so these three functions are the way to create
// them, and callers see them as plain Feature objects that they own.
std::unique_ptr<Feature> MakeClipsFeature() { return std::make_unique<ClipsFeature>(); }
std::unique_ptr<Feature> MakeClipboardHistoryFeature() { return std::make_unique<ClipboardHistoryFeature>(); }
std::unique_ptr<Feature> MakeProjectsFeature() { return std::make_unique<ProjectsFeature>(); }
