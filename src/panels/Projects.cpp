// The Project commands and the recent projects, until the project panel exists: the commands say so in
// a notice, and a recent project whose file is gone can still be dropped from the list.
#include <windows.h>

#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"

namespace {
void NoProjectPanel(Frame* frame) { frame->Notify(Format(L"{0} is not available yet.", Tr(L"The project panel")), 5000); }
}  // namespace

void Frame::ProjectCommand(int) { NoProjectPanel(this); }

void Frame::OpenRecentProject(int index) {
    if (index < 0 || static_cast<size_t>(index) >= TheSettings.RecentProjects.size()) return;
    const std::wstring path = TheSettings.RecentProjects[static_cast<size_t>(index)];
    if (!FileExists(path)) {
        if (savedlg::Ask(hwnd, Format(L"{0} no longer exists.", path), Tr(L"Remove it from the recent projects list?"),
                         {Tr(L"&Remove")}, 0) == 0)
            std::erase(TheSettings.RecentProjects, path);
        return;
    }
    NoProjectPanel(this);
}
