// Shows what the hash commands show, for a look at them (scripts/screenshot.sh THEME hash|hashfiles):
// the SHA-256 box of a small document, or the Hash Files report of two files, one of them missing.
// Arguments: a file to write the box's screen rectangle to once it is painted, a file whose
// appearance closes it, "light" or "dark", and "digest" or "files".
#include <windows.h>

#include <string>
#include <vector>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "text/Hashes.h"

namespace {

std::wstring g_readyFile, g_doneFile;
std::vector<std::wstring> g_files;
HWND g_box = nullptr;
int g_stage = 0;
DWORD g_started = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_box) {
        g_box = testsupport::VisibleDialogOfThisThread();
        return;
    }
    if (testsupport::ShowcaseTick(g_box, g_stage, g_readyFile, g_doneFile, g_started))
        PostMessageW(g_box, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    EditorView& view = frame->panes[frame->activePane].view;
    view.ReplaceSel("The quick brown fox jumps over the lazy dog.\n");

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"orvane-hashes-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    if (!WriteWholeFile(file, "The quick brown fox jumps over the lazy dog.\n")) return 1;
    g_files = {file, std::wstring(temp) + L"no such file.txt"};
    dialogs::Hooks hooks;
    hooks.openFiles = [](HWND, const std::wstring&, bool, std::optional<Encoding>*) { return g_files; };
    dialogs::SetHooksForTests(&hooks);

    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    if (std::wstring(argv[4]) == L"files") {
        ted::HashFiles(frame);
    } else {
        ted::HashDialog(frame, view, cmd::HashSHA256);
    }
    dialogs::SetHooksForTests(nullptr);
    DeleteFileW(file.c_str());
    DestroyWindow(frame->hwnd);
    return 0;
}
