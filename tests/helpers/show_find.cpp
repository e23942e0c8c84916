// Shows the Find dialog on one of its tabs over a window with a little text, for a look at it
// (scripts/screenshot.sh THEME find|replace|files|mark). Arguments: a file to write the dialog's
// screen rectangle to once it is painted, a file whose appearance ends the program, the tab (0 Find,
// 1 Replace, 2 Find in Files, 3 Mark) and optionally "dark" for the dark theme.
#include <windows.h>

#include <scintilla/Scintilla.h>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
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

    testsupport::RunShowcase(argv[1], argv[2], FindDialogWindow);
    return 0;
}
