// Shows the Find dialog on one of its tabs over a window with a little text, for a look at it
// (scripts/screenshot.sh THEME find|replace|files|mark). Arguments: a file to write the dialog's
// screen rectangle to once it is painted, a file whose appearance ends the program, the tab (0 Find,
// 1 Replace, 2 Find in Files, 3 Mark) and optionally "dark" for the dark theme.
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <cstdio>
#include <string>

#include "../support/Showcase.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

const char kText[] =
    "The quick brown fox jumps over the lazy dog.\n"
    "A fox is quick; a dog is lazy.\n"
    "Foxes and dogs.\n";

std::wstring g_readyFile, g_doneFile;
int g_stage = 0;
DWORD g_started = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = FindDialogWindow();
    if (g_stage < 10) {
        ++g_stage;  // a few ticks for the painting to reach the screen
    } else if (g_stage == 10 && dialog) {
        RECT r;
        GetWindowRect(dialog, &r);
        if (FILE* f = _wfopen(g_readyFile.c_str(), L"w")) {
            fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            fclose(f);
        }
        g_stage = 11;
    } else if (GetFileAttributesW(g_doneFile.c_str()) != INVALID_FILE_ATTRIBUTES ||
               GetTickCount() - g_started > 60000) {
        PostQuitMessage(0);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    const int tab = _wtoi(argv[3]);
    testsupport::PrepareShowcase(argc > 4 && std::wstring(argv[4]) == L"dark");
    TheSettings.RestoreSession = false;
    TheSettings.FindHistory = {L"fox", L"lazy"};
    TheSettings.FilterHistory = {L"*.txt;*.md"};
    TheSettings.DirHistory = {L"C:\\Users\\ada\\Documents"};

    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1100, 640, SWP_NOZORDER);
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, true);
    EditorView& view = frame->panes[frame->activePane].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(kText));
    view.SetSel(17, 17);  // inside "fox"
    ShowFindDialog(frame, tab);
    // A status line with something in it.
    if (tab == 0) RunFindCommand(kFindCount);
    else if (tab == 3) RunFindCommand(kFindMarkAll);

    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
