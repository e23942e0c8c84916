// Shows the Keyboard Shortcuts dialog for a look at its layout (tests/shell/shortcuts_screenshot.sh).
// Arguments: a file to write the dialog's screen rectangle to once it is shown, a file whose
// appearance closes the dialog, and optionally "dark" for the dark theme.
// The dialog shows File.SaveAs selected with Ctrl+S captured, so that the status line has its
// longest case.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "../support/Showcase.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/ShortcutsDialog.h"

namespace {

std::wstring g_readyFile, g_doneFile;
HWND g_dialog = nullptr;
int g_stage = 0;
DWORD g_started = 0;

BOOL CALLBACK FindDialog(HWND window, LPARAM) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(window) &&
        GetWindowLongPtrW(window, DWLP_DLGPROC) != 0 && GetWindowLongPtrW(window, DWLP_USER) != 0) {
        g_dialog = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (GetTickCount() - g_started > 60000 && g_dialog) EndDialog(g_dialog, 0);
    if (!g_dialog) {
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, 0);
        return;
    }
    auto* state = reinterpret_cast<ShortcutsDialog*>(GetWindowLongPtrW(g_dialog, DWLP_USER));
    if (g_stage == 0) {
        for (size_t i = 0; i < state->shown.size(); ++i) {
            if (state->shown[i]->id != cmd::FileSaveAs) continue;
            LVITEMW item{};
            item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(state->list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
            SendMessageW(state->list, LVM_ENSUREVISIBLE, i, FALSE);
        }
        state->Capture(Shortcut{'S', kShortcutCtrl});
        SetFocus(state->keyBox);
        RedrawWindow(g_dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        g_stage = 1;
    } else if (testsupport::ShowcaseTick(g_dialog, g_stage, g_readyFile, g_doneFile, g_started)) {
        EndDialog(g_dialog, 0);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    bool dark = argc > 3 && std::wstring(argv[3]) == L"dark";
    testsupport::PrepareShowcase(dark);
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1260, 880, SWP_NOZORDER);
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    ShowShortcutsDialog(frame);
    DestroyWindow(frame->hwnd);
    return 0;
}
