// Test helper that writes and reads language-server messages, for the check against real servers
// (tests/lsp/check_lsp_peers.sh):
//   lsp_tool initialize FOLDER OUT   writes the "initialize" request (id 1) for the workspace folder
//   lsp_tool caps ANSWER OUT         reads a server's answer to it and writes the capabilities as
//                                    "name=value" lines
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/Json.h"
#include "base/Text.h"
#include "lsp/Messages.h"
#include "lsp/ServerCaps.h"

namespace {

std::string CapsText(const lsp::ServerCaps& caps) {
    const std::pair<const char*, bool> flags[] = {
        {"openClose", caps.openClose},
        {"change", caps.change},
        {"save", caps.save},
        {"completion", caps.completion},
        {"hover", caps.hover},
        {"definition", caps.definition},
        {"references", caps.references},
        {"documentSymbol", caps.documentSymbol},
        {"rename", caps.rename},
        {"prepareRename", caps.prepareRename},
        {"formatting", caps.formatting},
        {"rangeFormatting", caps.rangeFormatting},
        {"codeAction", caps.codeAction},
        {"codeActionResolve", caps.codeActionResolve},
    };
    std::string out = std::string("units=") + (caps.units == lsp::Units::Utf8 ? "utf-8" : "utf-16") + "\n";
    for (const auto& [name, on] : flags) out += std::string(name) + "=" + (on ? "1" : "0") + "\n";
    return out + "triggerCharacters=" + caps.triggerCharacters + "\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 99;
    if (wcscmp(argv[1], L"initialize") == 0) {
        const json::Value request = lsp::MakeRequest(
            1, "initialize", lsp::InitializeParams(GetCurrentProcessId(), argv[2], lsp::ClientVersion()));
        return WriteWholeFile(argv[3], json::ToText(request)) ? 0 : 3;
    }
    if (wcscmp(argv[1], L"caps") == 0) {
        std::string bytes;
        if (!ReadWholeFile(argv[2], bytes)) return 2;
        std::optional<json::Value> answer = json::Parse(bytes);
        if (!answer) return 1;
        return WriteWholeFile(argv[3], CapsText(lsp::ReadServerCaps(answer->Get("result")))) ? 0 : 3;
    }
    return 99;
}
