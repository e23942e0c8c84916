// Shows an Expert window with a Python document and the Text Clips panel, a clip selected so that its
// preview shows, for a look at the panel (scripts/screenshot.sh THEME clips). Arguments: a file to write
// the window's screen rectangle to once it is painted, a file whose appearance ends the program, and
// optionally "dark" for the dark theme.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "panels/Clips.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {
// Removes the default files and their two folders.
void RemoveShowcaseFolder(const std::wstring& folder) {
    for (const wchar_t* sub : {L"clips", L"templates"}) {
        const std::wstring dir = JoinPath(folder, sub);
        for (const std::vector<DefaultFile>* files : {&DefaultClipFiles(), &DefaultTemplateFiles()})
            for (const DefaultFile& file : *files) DeleteFileW(JoinPath(dir, file.name).c_str());
        RemoveDirectoryW(dir.c_str());
    }
    RemoveDirectoryW(folder.c_str());
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;

    // The default libraries, written afresh into a folder of the showcase's own.
    const std::wstring folder = testsupport::ShowcaseFolder(L"clips");
    SetClipDataFolderForTests(folder);
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1100, 720, SWP_NOZORDER);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, true);
    frame->SetLanguage(doc, Languages::Find("python"));
    const std::string text = "def greet(name):\n    print(f\"Hello, {name}!\")\n";
    frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));

    frame->ShowPanel(kPanelClips, true);
    auto* panel = static_cast<ClipsPanel*>(frame->panelHost->Get(kPanelClips, false));
    if (!panel) return 1;
    SendMessageW(panel->list, LB_SETCURSEL, 6, 0);
    panel->ShowPreview();
    frame->Layout();
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    RemoveShowcaseFolder(folder);
    return 0;
}
