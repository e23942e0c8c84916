// Shows the dialog of one of the text tools over a window with a few lines, for a look at it
// (scripts/screenshot.sh THEME numberlines|prefixsuffix|wrap|align|repeat|numberbase).
// Arguments: a file to write the dialog's screen rectangle to once it is painted, a file whose
// appearance closes it, "light" or "dark", and the tool.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "text/TextTools.h"

namespace {

std::wstring g_readyFile, g_doneFile;
HWND g_box = nullptr;
int g_stage = 0;
DWORD g_started = 0;

BOOL CALLBACK FindBox(HWND window, LPARAM) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(window)) {
        g_box = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_box) {
        EnumThreadWindows(GetCurrentThreadId(), FindBox, 0);
        return;
    }
    if (testsupport::ShowcaseTick(g_box, g_stage, g_readyFile, g_doneFile, g_started))
        PostMessageW(g_box, WM_COMMAND, IDCANCEL, 0);
}

struct Tool {
    const wchar_t* name;
    int command;
};
constexpr Tool kTools[] = {
    {L"numberlines", cmd::TextNumberLines}, {L"prefixsuffix", cmd::TextPrefixSuffix}, {L"wrap", cmd::TextWrap},
    {L"align", cmd::TextAlign},             {L"repeat", cmd::TextRepeat},             {L"numberbase", cmd::ConvertNumberBase},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    int command = 0;
    for (const Tool& tool : kTools)
        if (std::wstring(argv[4]) == tool.name) command = tool.command;
    if (!command) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    EditorView& view = frame->panes[frame->activePane].view;
    view.ReplaceSel("width = 1000\nheight = 0x2A0\nname = \"window\"\n");
    view.SetSel(20, 25);  // 0x2A0, for the tools that work on a selection

    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    ted::Run(frame, view, command);
    DestroyWindow(frame->hwnd);
    return 0;
}
