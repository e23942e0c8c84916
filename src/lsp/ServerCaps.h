// What a language server says of itself and of the documents: its capabilities from the answer to
// "initialize", the problems of "textDocument/publishDiagnostics" and the reports of "$/progress".
// The server object reads them as they arrive; whatever is missing or of the wrong kind falls back to
// the defaults below.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "lsp/Positions.h"

namespace lsp {

// The units in which a server counts characters within a line.
enum class Units : int { Utf8 = 0, Utf16 = 1 };

struct ServerCaps {
    Units units = Units::Utf16;
    bool openClose = true;  // send didOpen and didClose
    bool change = true;     // send didChange (always with the whole text)
    bool save = false;      // send didSave
    bool completion = false;
    bool hover = false;
    bool definition = false;
    bool references = false;
    bool documentSymbol = false;
    bool rename = false;
    bool prepareRename = false;
    bool formatting = false;
    bool rangeFormatting = false;
    bool codeAction = false;
    bool codeActionResolve = false;
    std::string triggerCharacters;  // one byte each, in the server's order
};

struct Diagnostic {
    Range range;
    int severity = 1;  // 1 error, 2 warning, 3 information, 4 hint
    std::string message;
    json::Value raw;  // the object as the server sent it, for code-action requests
};

struct PublishedDiagnostics {
    std::string uri;  // empty when missing
    std::optional<int64_t> version;
    std::vector<Diagnostic> diagnostics;  // in the server's order
};

struct Progress {
    std::string token;
    std::string title;     // only "begin" reports have one
    int percentage = -1;   // 0 to 100, -1 when none was given
    bool end = false;      // this report ends the work
};

// Most diagnostics kept of one notification.
constexpr size_t kMaxDiagnostics = 2000;

// The "result" of the initialize answer.
ServerCaps ReadServerCaps(const json::Value& result);
// The params of "textDocument/publishDiagnostics".
PublishedDiagnostics ReadDiagnostics(const json::Value& params);
// The params of "$/progress"; none for a report without a usable token or kind.
std::optional<Progress> ReadProgress(const json::Value& params);

}  // namespace lsp
