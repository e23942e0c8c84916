// Shows the Language Servers dialog with a few rows over an Expert window, for a look at its layout
// (scripts/screenshot.sh THEME servers). Arguments: a file to write the dialog's screen rectangle to
// once it is painted, a file whose appearance closes it, and "light" or "dark". Nothing is written.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "lsp/Commands.h"
#include "lsp/ServerTable.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("print('hello')\n");
    if (!frame) return 1;
    lsp::Servers.rows.clear();
    const struct {
        const wchar_t* name;
        const wchar_t* program;
        const wchar_t* arguments;
        std::vector<std::string> languages;
    } rows[] = {
        {L"pylsp", L"C:\\Python312\\Scripts\\pylsp.exe", L"-v", {"python"}},
        {L"rust-analyzer", L"rust-analyzer.exe", L"", {"rust"}},
        {L"gopls", L"C:\\Users\\me\\go\\bin\\gopls.exe", L"serve", {"go"}},
        {L"typescript-language-server", L"typescript-language-server.cmd", L"--stdio", {"javascript", "typescript"}},
    };
    for (const auto& r : rows) {
        lsp::ServerSpec spec;
        spec.name = r.name;
        spec.program = r.program;
        spec.arguments = r.arguments;
        spec.languages = r.languages;
        spec.fromFile = true;
        lsp::Servers.rows.push_back(spec);
    }
    lsp::Servers.loaded = true;
    testsupport::WatchDialog(argv[1], argv[2]);
    lsp::ConfigureServers(frame);
    DestroyWindow(frame->hwnd);
    return 0;
}
