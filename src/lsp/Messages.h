// The JSON-RPC messages the editor sends to language servers: the envelopes, the parameters of every
// request and notification the client uses, and the "initialize" parameters with the client's
// capabilities. Each builder returns a fresh value; the server object numbers the requests and the
// transport writes them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"
#include "lsp/Positions.h"

namespace lsp {

// An object with these members in this order.
json::Value MakeObject(std::vector<json::Member> members);
json::Value MakeStringArray(const std::vector<std::string>& strings);
// {"jsonrpc":"2.0"}, then "method" when it is not empty.
json::Value MakeMessage(std::string_view method);

// Envelopes. A request or notification without parameters (null params, as "shutdown" and "exit") has
// no "params" member: JSON-RPC allows only an object or an array there.
json::Value MakeRequest(int64_t id, std::string_view method, json::Value params = {});
json::Value MakeNotification(std::string_view method, json::Value params = {});
// The answer to a server's request; its id (a number or a string) is copied unchanged.
json::Value MakeResult(const json::Value& id, json::Value result);
constexpr int64_t kInvalidRequest = -32600;
constexpr int64_t kMethodNotFound = -32601;
constexpr int64_t kInvalidParams = -32602;
// Refuses a server's request, as an unknown method (-32601) unless another code is given.
json::Value MakeError(const json::Value& id, std::string_view message, int64_t code = kMethodNotFound);

// Parameters; uri is the document's file URI.
json::Value PositionJson(Position position);
json::Value RangeJson(const Range& range);
// {"textDocument":{"uri": uri}}
json::Value DocParams(const std::string& uri);
json::Value PositionParams(const std::string& uri, Position position);
json::Value ReferenceParams(const std::string& uri, Position position);
// A trigger character (its low byte; 0 = none) makes the context "triggerKind" 2 with that character.
json::Value CompletionParams(const std::string& uri, Position position, int triggerCharacter);
json::Value RenameParams(const std::string& uri, Position position, std::string_view newName);
// With a range for "textDocument/rangeFormatting", without for "textDocument/formatting".
json::Value FormattingParams(const std::string& uri, const std::optional<Range>& range, int tabSize,
                             bool insertSpaces);
// The diagnostics are the objects the server published, in order.
json::Value CodeActionParams(const std::string& uri, const Range& range, const std::vector<json::Value>& diagnostics);
json::Value DidOpenParams(const std::string& uri, std::string_view languageId, int64_t version, std::string text);
// Documents are always sent whole: one content change with the complete text and no range.
json::Value DidChangeParams(const std::string& uri, int64_t version, std::string text);

// The program's version as the client names itself to servers ("major.minor.patch").
std::string ClientVersion();
// The "initialize" parameters: the process id, the workspace folder as root and as the one workspace
// folder (named by its last path component), the client's name and version and its capabilities.
json::Value InitializeParams(int64_t processId, std::wstring_view folder, std::string_view version);
// What the client announces, always the same.
json::Value ClientCapabilities();

}  // namespace lsp
