// Shows the window bars where they are short of room, for a look at them (scripts/screenshot.sh THEME
// notice|toolbar|chevron): an Advanced window at the size it first opens with, or an Expert window too
// narrow for its tool bar, whose last buttons are in the chevron button, with that button's menu
// dropped down for "chevron"; each just switched from Simple mode, its mode notice in the status bar.
// Arguments: a file to write the window's screen rectangle to once it is painted, a file whose
// appearance closes it, "light" or "dark", and "notice", "toolbar" or "chevron".
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "shell/App.h"
#include "shell/BarDrawing.h"
#include "shell/Frame.h"
#include "shell/FrameLayout.h"

namespace {

std::wstring g_readyFile, g_doneFile;
Frame* g_frame = nullptr;
int g_stage = 0;
DWORD g_started = 0;

bool g_dropMenu = false;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // The chevron button's menu drops down once the window is painted; the menu's own loop runs this
    // timer on.
    if (g_dropMenu && g_stage == 5) PostMessageW(g_frame->toolBar.hwnd, kBarDefaultAction, 0, 0);
    if (!testsupport::ShowcaseTick(g_frame->hwnd, g_stage, g_readyFile, g_doneFile, g_started)) return;
    EndMenu();
    PostQuitMessage(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    const std::wstring shape = argv[4];
    TheSettings.RestoreSession = false;
    const bool notice = shape == L"notice";
    g_dropMenu = shape == L"chevron";
    g_frame = TheApp.NewFrame(UiMode::Simple);
    if (!g_frame) return 1;
    g_frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    g_frame->panes[g_frame->activePane].view.ReplaceSel("int main()\n{\n    return 0;\n}\n");
    // Switched from Simple mode, as a user does: the mode's notice shows in the status bar.
    const UiMode mode = notice ? UiMode::Advanced : UiMode::Expert;
    g_frame->SetMode(mode);
    const SIZE size = notice ? DefaultFrameSize(mode, DpiOf(nullptr)) : SIZE{560, 420};
    SetWindowPos(g_frame->hwnd, nullptr, 10, 10, size.cx, size.cy, SWP_NOZORDER);

    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(g_frame->hwnd);
    return 0;
}
