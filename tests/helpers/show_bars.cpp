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

Frame* g_frame = nullptr;

HWND Shown() { return g_frame->hwnd; }

// The chevron button's menu drops down once the window is painted; the menu's own loop runs the
// showcase's timer on, and ends when the showcase does.
void CALLBACK DropMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostMessageW(g_frame->toolBar.hwnd, kBarDefaultAction, 0, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    const std::wstring shape = argv[4];
    TheSettings.RestoreSession = false;
    g_frame = TheApp.NewFrame(UiMode::Simple);
    if (!g_frame) return 1;
    g_frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    g_frame->panes[g_frame->activePane].view.ReplaceSel("int main()\n{\n    return 0;\n}\n");
    // Switched from Simple mode, as a user does: the mode's notice shows in the status bar.
    const UiMode mode = shape == L"notice" ? UiMode::Advanced : UiMode::Expert;
    g_frame->SetMode(mode);
    const SIZE size = mode == UiMode::Advanced ? DefaultFrameSize(mode, DpiOf(nullptr)) : SIZE{560, 420};
    SetWindowPos(g_frame->hwnd, nullptr, 10, 10, size.cx, size.cy, SWP_NOZORDER);
    if (shape == L"chevron") SetTimer(nullptr, 0, 250, DropMenu);
    testsupport::RunShowcase(argv[1], argv[2], Shown);
    EndMenu();
    DestroyWindow(g_frame->hwnd);
    return 0;
}
