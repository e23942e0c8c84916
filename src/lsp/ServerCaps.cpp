/*
 * Turns the JSON a language server sends into plain structs for the rest of the program. Each
 * reader starts from a struct holding its defaults and overwrites a field only after checking the
 * kind of the JSON value, so a badly formed message costs single fields or list items. Only a
 * progress report can be refused as a whole. The readers share no state and may be called in any
 * order.
 */
#include "lsp/ServerCaps.h"

namespace lsp {

namespace {

// A provider member turns its feature on as options (an object) or as true.
bool Offered(const json::Value& provider) { return provider.IsObject() || (provider.IsBool() && provider.boolean); }

// The sync member comes in two forms. An object sets all three flags; a bare number speaks only of
// changes, so 2 gives change = true and 0 gives false while openClose and save keep their
// defaults. With any other kind the defaults stand.
void ReadSync(const json::Value& sync, ServerCaps& caps) {
    if (sync.IsObject()) {
        const json::Value& change = sync.Get("change");
        caps.openClose = IsTrue(sync.Get("openClose"));
        caps.change = change.IsInt() && change.integer != 0;
        caps.save = Offered(sync.Get("save"));
    } else if (sync.IsNumber()) {
        caps.change = sync.IsInt() && sync.integer != 0;
    }
}

}  // namespace

ServerCaps ReadServerCaps(const json::Value& result) {
    ServerCaps caps;
    const json::Value& c = result.Get("capabilities");
    const json::Value& encoding = c.Get("positionEncoding");
    // Only the exact text "utf-8" selects bytes; any other answer, or none, means UTF-16.
    caps.units = encoding.IsString() && encoding.text == "utf-8" ? Units::Utf8 : Units::Utf16;
    ReadSync(c.Get("textDocumentSync"), caps);
    const json::Value& completion = c.Get("completionProvider");
    const json::Value& rename = c.Get("renameProvider");
    const json::Value& codeAction = c.Get("codeActionProvider");
    caps.completion = Offered(completion);
    caps.hover = Offered(c.Get("hoverProvider"));
    caps.definition = Offered(c.Get("definitionProvider"));
    caps.references = Offered(c.Get("referencesProvider"));
    caps.documentSymbol = Offered(c.Get("documentSymbolProvider"));
    caps.rename = Offered(rename);
    // A plain true offers rename without the prepare step; only the options object can add it.
    caps.prepareRename = rename.IsObject() && IsTrue(rename.Get("prepareProvider"));
    caps.formatting = Offered(c.Get("documentFormattingProvider"));
    caps.rangeFormatting = Offered(c.Get("documentRangeFormattingProvider"));
    caps.codeAction = Offered(codeAction);
    caps.codeActionResolve = codeAction.IsObject() && IsTrue(codeAction.Get("resolveProvider"));
    const json::Value& triggers = completion.Get("triggerCharacters");
    if (triggers.IsArray()) {
        // The result is one string with a byte per trigger, so longer ones are left out: "." is
        // kept, "->" is not.
        for (const json::Value& t : triggers.items)
            if (t.IsString() && t.text.size() == 1) caps.triggerCharacters += t.text;
    }
    return caps;
}

PublishedDiagnostics ReadDiagnostics(const json::Value& params) {
    PublishedDiagnostics published;
    const json::Value& uri = params.Get("uri");
    if (uri.IsString()) published.uri = uri.text;
    const json::Value& version = params.Get("version");
    // A number that is no integer still counts as a version and becomes 0; a value of another kind
    // leaves the version unset.
    if (version.IsNumber()) published.version = version.IsInt() ? version.integer : 0;
    const json::Value& list = params.Get("diagnostics");
    if (!list.IsArray()) return published;
    for (const json::Value& item : list.items) {
        // The limit counts diagnostics kept, not items seen, so skipped items use up none of it.
        if (published.diagnostics.size() >= kMaxDiagnostics) break;
        std::optional<Range> range = ReadRange(item.Get("range"));
        const json::Value& message = item.Get("message");
        if (!range || !message.IsString()) continue;
        const json::Value& severity = item.Get("severity");
        published.diagnostics.push_back(
            Diagnostic{*range, static_cast<int>(ClampedInt(severity, 1, 4, 1)), message.text, item});
    }
    return published;
}

std::optional<Progress> ReadProgress(const json::Value& params) {
    Progress progress;
    const json::Value& token = params.Get("token");
    // Tokens are compared as text from here on: the number 7 and the string "7" both give "7".
    if (token.IsString()) progress.token = token.text;
    else if (token.IsNumber()) progress.token = token.IsInt() ? std::to_string(token.integer) : "0";
    else return std::nullopt;
    const json::Value& value = params.Get("value");
    const json::Value& kind = value.Get("kind");
    if (!kind.IsString() || (kind.text != "begin" && kind.text != "report" && kind.text != "end"))
        return std::nullopt;
    const json::Value& title = value.Get("title");
    if (title.IsString()) progress.title = title.text;
    const json::Value& percentage = value.Get("percentage");
    // Without a number the percentage stays -1, which differs from a reported 0.
    if (percentage.IsNumber()) progress.percentage = static_cast<int>(ClampedInt(percentage, 0, 100, 0));
    progress.end = kind.text == "end";
    return progress;
}

}  // namespace lsp
