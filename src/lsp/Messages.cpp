/*
 * Builds the JSON trees the client sends, from the inside out: positions and ranges go into
 * parameter objects, and those go into an envelope that adds the method and, for a request, the
 * id. Answers to a server's own requests take the same base message but carry a result or an error
 * in place of a method. Nothing here sends a message or keeps state between calls, so the builders
 * can be called in any order.
 */
#include "lsp/Messages.h"

#include "base/Text.h"
#include "dialogs/About.h"
#include "lsp/Uri.h"

namespace lsp {

namespace {

json::Value TextDocument(const std::string& uri) { return MakeObject({{"uri", uri}}); }

// The id pointer tells the two kinds apart: with an id the server owes an answer, with null the
// message is a notification. It is read only during the call, so MakeRequest can pass the address
// of its own parameter.
json::Value Envelope(std::string_view method, json::Value params, const int64_t* id) {
    json::Value message = MakeMessage(method);
    if (id) message.Set("id", *id);
    if (!params.IsNull()) message.Set("params", std::move(params));
    return message;
}

// Announces a capability that has no options to state.
json::Value EmptyObject() { return json::Value(json::Kind::Object); }

}  // namespace

json::Value MakeObject(std::vector<json::Member> members) {
    json::Value object(json::Kind::Object);
    object.members = std::move(members);
    return object;
}

json::Value MakeStringArray(const std::vector<std::string>& strings) {
    // The kind is set before the loop, so an empty list still gives an array.
    json::Value array(json::Kind::Array);
    for (const std::string& s : strings) array.Append(s);
    return array;
}

json::Value MakeMessage(std::string_view method) {
    json::Value message = MakeObject({{"jsonrpc", "2.0"}});
    // Answers pass an empty method, because a message with both an id and a method would be read
    // as a request.
    if (!method.empty()) message.Set("method", method);
    return message;
}

json::Value MakeRequest(int64_t id, std::string_view method, json::Value params) {
    return Envelope(method, std::move(params), &id);
}

json::Value MakeNotification(std::string_view method, json::Value params) {
    return Envelope(method, std::move(params), nullptr);
}

json::Value MakeResult(const json::Value& id, json::Value result) {
    json::Value message = MakeMessage({});
    message.Set("id", id);
    // The result is set without a null test, unlike the params in Envelope: a successful answer
    // needs this member even when there is nothing to return.
    message.Set("result", std::move(result));
    return message;
}

// For id 7 and the default code this gives
// {"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":...}}. An answer has either "error" or
// "result", so no result is set.
json::Value MakeError(const json::Value& id, std::string_view message, int64_t code) {
    json::Value error = MakeMessage({});
    error.Set("id", id);
    error.Set("error", MakeObject({{"code", code}, {"message", message}}));
    return error;
}

json::Value PositionJson(Position position) {
    return MakeObject({{"line", position.line}, {"character", position.character}});
}

json::Value RangeJson(const Range& range) {
    return MakeObject({{"start", PositionJson(range.start)}, {"end", PositionJson(range.end)}});
}

json::Value DocParams(const std::string& uri) { return MakeObject({{"textDocument", TextDocument(uri)}}); }

json::Value PositionParams(const std::string& uri, Position position) {
    return MakeObject({{"textDocument", TextDocument(uri)}, {"position", PositionJson(position)}});
}

json::Value ReferenceParams(const std::string& uri, Position position) {
    json::Value params = PositionParams(uri, position);
    // The protocol requires this context; true makes the server list the symbol's declaration
    // along with its uses.
    params.Set("context", MakeObject({{"includeDeclaration", true}}));
    return params;
}

json::Value CompletionParams(const std::string& uri, Position position, int triggerCharacter) {
    // Only the low byte counts: '.' gives kind 2 with ".", while 0 gives kind 1, and so would 256,
    // whose low byte is 0.
    const char trigger = static_cast<char>(triggerCharacter & 0xFF);
    json::Value context = MakeObject({{"triggerKind", trigger ? 2 : 1}});
    if (trigger) context.Set("triggerCharacter", std::string(1, trigger));
    json::Value params = PositionParams(uri, position);
    params.Set("context", std::move(context));
    return params;
}

json::Value RenameParams(const std::string& uri, Position position, std::string_view newName) {
    json::Value params = PositionParams(uri, position);
    params.Set("newName", newName);
    return params;
}

json::Value FormattingParams(const std::string& uri, const std::optional<Range>& range, int tabSize,
                             bool insertSpaces) {
    json::Value params = DocParams(uri);
    if (range) params.Set("range", RangeJson(*range));
    params.Set("options", MakeObject({{"tabSize", tabSize}, {"insertSpaces", insertSpaces}}));
    return params;
}

json::Value CodeActionParams(const std::string& uri, const Range& range, const std::vector<json::Value>& diagnostics) {
    // The kind is set first so that a request without diagnostics still sends an empty array,
    // which the protocol requires here.
    json::Value list(json::Kind::Array);
    list.items = diagnostics;
    return MakeObject({{"textDocument", TextDocument(uri)},
                       {"range", RangeJson(range)},
                       {"context", MakeObject({{"diagnostics", std::move(list)}})}});
}

json::Value DidOpenParams(const std::string& uri, std::string_view languageId, int64_t version, std::string text) {
    json::Value document = MakeObject({{"uri", uri}, {"languageId", languageId}, {"version", version}});
    // The text may be a whole document. Members in a braced list are copied into the vector, so
    // the text goes in afterwards through Set, with a move.
    document.Set("text", std::move(text));
    json::Value params;
    params.Set("textDocument", std::move(document));
    return params;
}

// Gives {"textDocument":{"uri":...,"version":5},"contentChanges":[{"text":...}]} for version 5. As
// in DidOpenParams, the text is moved from value to value and kept out of the braced lists, which
// would copy it.
json::Value DidChangeParams(const std::string& uri, int64_t version, std::string text) {
    json::Value change;
    change.Set("text", std::move(text));
    json::Value changes;
    changes.Append(std::move(change));
    json::Value params = MakeObject({{"textDocument", MakeObject({{"uri", uri}, {"version", version}})}});
    params.Set("contentChanges", std::move(changes));
    return params;
}

std::string ClientVersion() { return ToUtf8(dialogs::VersionText()); }

json::Value InitializeParams(int64_t processId, std::wstring_view folder, std::string_view version) {
    std::string uri = PathToUri(folder);
    json::Value workspaceFolders(json::Kind::Array);
    // This entry copies uri, so it has to be built before the return statement moves uri into
    // "rootUri". For the folder C:\src\app the name is "app".
    workspaceFolders.Append(MakeObject({{"uri", uri}, {"name", ToUtf8(FileName(folder))}}));
    return MakeObject({{"processId", processId},
                       {"clientInfo", MakeObject({{"name", "Orvane"}, {"version", version}})},
                       {"rootUri", std::move(uri)},
                       {"workspaceFolders", std::move(workspaceFolders)},
                       {"capabilities", ClientCapabilities()}});
}

// Servers shape their answers by what is announced here, so a capability may be added only
// together with the code that handles it.
json::Value ClientCapabilities() {
    const json::Value yes(true);
    // The empty "resourceOperations" list announces no creating, renaming or deleting of files.
    // ReadWorkspaceEdit matches this: it skips such entries and marks the edit as skipped.
    json::Value workspace = MakeObject(
        {{"applyEdit", yes},
         {"workspaceEdit", MakeObject({{"documentChanges", yes}, {"resourceOperations", json::Value(json::Kind::Array)}})}});
    // Without snippet support, servers must send plain completion text, free of tab stops and
    // placeholders.
    json::Value completion = MakeObject(
        {{"contextSupport", yes}, {"completionItem", MakeObject({{"snippetSupport", false}})}});
    // "resolveSupport" lets a server leave out an action's edit until the client asks for it, so
    // an action may arrive without one. "codeActionLiteralSupport" allows full action objects in
    // the answer, not just commands.
    json::Value codeAction = MakeObject(
        {{"isPreferredSupport", yes},
         {"disabledSupport", yes},
         {"resolveSupport", MakeObject({{"properties", MakeStringArray({"edit"})}})},
         {"codeActionLiteralSupport",
          MakeObject({{"codeActionKind",
                       MakeObject({{"valueSet", MakeStringArray({"", "quickfix", "refactor", "refactor.extract",
                                                                 "refactor.inline", "refactor.rewrite", "source",
                                                                 "source.organizeImports"})}})}})}});
    // The order in "contentFormat" is a preference: plain text before Markdown. With
    // "hierarchicalDocumentSymbolSupport" a server may answer with nested symbols.
    json::Value textDocument = MakeObject({
        {"synchronization", MakeObject({{"didSave", yes}})},
        {"publishDiagnostics", MakeObject({{"versionSupport", yes}})},
        {"completion", std::move(completion)},
        {"hover", MakeObject({{"contentFormat", MakeStringArray({"plaintext", "markdown"})}})},
        {"definition", EmptyObject()},
        {"references", EmptyObject()},
        {"documentSymbol", MakeObject({{"hierarchicalDocumentSymbolSupport", yes}})},
        {"formatting", EmptyObject()},
        {"rangeFormatting", EmptyObject()},
        {"rename", MakeObject({{"prepareSupport", yes}})},
        {"codeAction", std::move(codeAction)},
    });
    // The encodings are in order of preference. UTF-8 characters are already byte columns, while
    // UTF-16 ones make ByteOffset walk the line; UTF-16 stays listed because every server must
    // support it.
    return MakeObject({{"general", MakeObject({{"positionEncodings", MakeStringArray({"utf-8", "utf-16"})}})},
                       {"window", MakeObject({{"workDoneProgress", yes}})},
                       {"workspace", std::move(workspace)},
                       {"textDocument", std::move(textDocument)}});
}

}  // namespace lsp
