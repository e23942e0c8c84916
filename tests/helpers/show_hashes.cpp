// Shows what the hash commands show, for a look at them (scripts/screenshot.sh THEME
// hash|hash512|hashfiles|hashprogress): the SHA-256 or SHA-512 box of a small document, the Hash Files
// report of two files, one of them missing, or the progress dialog of Hash Files over a file of 40 MiB
// read slowly. Arguments: a file to write the box's screen rectangle to once it is painted, a file
// whose appearance closes it, "light" or "dark", and "digest", "digest512", "files" or "progress".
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

std::vector<std::wstring> g_files;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("The quick brown fox jumps over the lazy dog.\n");
    if (!frame) return 1;
    EditorView& view = frame->panes[frame->activePane].view;

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"orvane-hashes-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    if (!WriteWholeFile(file, "The quick brown fox jumps over the lazy dog.\n")) return 1;
    g_files = {file, std::wstring(temp) + L"no such file.txt"};
    dialogs::Hooks hooks;
    hooks.openFiles = [](HWND, const std::wstring&, bool, std::optional<Encoding>*) { return g_files; };
    dialogs::SetHooksForTests(&hooks);

    const std::wstring kind = argv[4];
    if (kind == L"progress") {
        // Slow reads keep the dialog up part-way until the picture is taken; its Cancel ends them.
        if (!WriteWholeFile(file, std::string(40u << 20, 'x'))) return 1;
        g_files = {file};
        ted::SetHashReadFaultForTests([](uint64_t) {
            Sleep(300);
            return false;
        });
    }
    testsupport::WatchDialog(argv[1], argv[2]);
    if (kind == L"files" || kind == L"progress") {
        ted::HashFiles(frame);
    } else {
        ted::HashDialog(frame, view, kind == L"digest512" ? cmd::HashSHA512 : cmd::HashSHA256);
    }
    dialogs::SetHooksForTests(nullptr);
    DeleteFileW(file.c_str());
    DestroyWindow(frame->hwnd);
    return 0;
}
