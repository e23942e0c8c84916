/*
 * Pins the JSON text that the builders of client messages and their parameters produce. A table
 * pairs built values with literals and compares them as text through json::ToText, so the order of
 * members counts as much as their values. The initialize parameters have their own test, whose
 * expected text is put together from a folder's URI and name. Both tests compare against
 * kCapabilities, so a change to the announced capabilities needs that one literal changed and no
 * other. Nothing here starts a server or needs a window.
 */
#include "lsp/Messages.h"

#include <gtest/gtest.h>

#include "lsp/LspTestSupport.h"

namespace {

using lsptest::Parsed;

// Line and character differ on purpose: a builder that swapped them would write
// "line":7,"character":3 and fail.
constexpr lsp::Position kAt{3, 7};
// The four numbers 1, 2, 4 and 0 all differ, so that mixing up start and end, or line and
// character, shows in the text.
constexpr lsp::Range kSpan{{1, 2}, {4, 0}};
// Already percent-encoded. The builders must write a URI as it is given: encoding it again would
// turn %20 into %2520.
const std::string kUri = "file:///C:/src/a%20b.cpp";

// The capabilities as written, member for member in their order.
constexpr const char kCapabilities[] =
    R"({"general":{"positionEncodings":["utf-8","utf-16"]},)"
    R"("window":{"workDoneProgress":true},)"
    R"("workspace":{"applyEdit":true,"workspaceEdit":{"documentChanges":true,"resourceOperations":[]}},)"
    R"("textDocument":{"synchronization":{"didSave":true},"publishDiagnostics":{"versionSupport":true},)"
    R"("completion":{"contextSupport":true,"completionItem":{"snippetSupport":false}},)"
    R"("hover":{"contentFormat":["plaintext","markdown"]},"definition":{},"references":{},)"
    R"("documentSymbol":{"hierarchicalDocumentSymbolSupport":true},"formatting":{},"rangeFormatting":{},)"
    R"("rename":{"prepareSupport":true},)"
    R"("codeAction":{"isPreferredSupport":true,"disabledSupport":true,"resolveSupport":{"properties":["edit"]},)"
    R"("codeActionLiteralSupport":{"codeActionKind":{"valueSet":["","quickfix","refactor","refactor.extract",)"
    R"("refactor.inline","refactor.rewrite","source","source.organizeImports"]}}}}})";

}  // namespace

// Several rows guard one edge each. The id 9007199254740993 is 2^53 + 1, which a double can't
// hold, so an id that went through one would come out as ...992. The trigger 0x13A is cut to its
// low byte 0x3A, a colon, and trigger 0 means that the user asked: triggerKind 1 and no
// triggerCharacter. An id of the server goes back in the kind it came in, string or number.
TEST(LspMessages, BuildersWriteTheirExactJson) {
    // The two have different members, and the second has no range. The code action row expects
    // both back unchanged, with their members in the same order, so the builder may neither fill
    // in nor drop anything.
    const std::vector<json::Value> diagnostics = {
        Parsed(R"({"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":3}},"message":"m","code":"E1"})"),
        Parsed(R"({"message":"second","severity":2})")};
    // To cover a new builder, add a row. The values are built while the table is initialised, so
    // the builders have run before the first comparison.
    struct Case {
        // Serves only to tell which row failed.
        const char* name;
        json::Value built;
        // Compact text without blanks between the tokens; one blank more would fail the row.
        const char* json;
    } cases[] = {
        {"request", lsp::MakeRequest(42, "textDocument/hover", lsp::PositionParams(kUri, kAt)),
         R"({"jsonrpc":"2.0","method":"textDocument/hover","id":42,"params":{"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"position":{"line":3,"character":7}}})"},
        // Without parameters there is no "params" member: JSON-RPC allows only an object or an array.
        {"shutdown", lsp::MakeRequest(9007199254740993, "shutdown"),
         R"({"jsonrpc":"2.0","method":"shutdown","id":9007199254740993})"},
        {"exit", lsp::MakeNotification("exit"), R"({"jsonrpc":"2.0","method":"exit"})"},
        {"notification", lsp::MakeNotification("textDocument/didSave", lsp::DocParams(kUri)),
         R"({"jsonrpc":"2.0","method":"textDocument/didSave","params":{"textDocument":{"uri":"file:///C:/src/a%20b.cpp"}}})"},
        {"empty array params", lsp::MakeNotification("x", json::Value(json::Kind::Array)),
         R"({"jsonrpc":"2.0","method":"x","params":[]})"},
        {"message", lsp::MakeMessage("m"), R"({"jsonrpc":"2.0","method":"m"})"},
        {"message without method", lsp::MakeMessage(""), R"({"jsonrpc":"2.0"})"},
        {"result for a string id", lsp::MakeResult(json::Value("srv-7"), json::Value()),
         R"({"jsonrpc":"2.0","id":"srv-7","result":null})"},
        {"result for a number id", lsp::MakeResult(json::Value(5), Parsed(R"({"applied":true})")),
         R"({"jsonrpc":"2.0","id":5,"result":{"applied":true}})"},
        {"error", lsp::MakeError(json::Value("a\"b"), "Unhandled method workspace/x"),
         R"({"jsonrpc":"2.0","id":"a\"b","error":{"code":-32601,"message":"Unhandled method workspace/x"}})"},
        {"object", lsp::MakeObject({{"b", 1}, {"a", "x"}, {"b2", false}}), R"({"b":1,"a":"x","b2":false})"},
        {"string array", lsp::MakeStringArray({"", "a", "\u00e9"}), "[\"\",\"a\",\"\u00e9\"]"},
        {"position", lsp::PositionJson({0, 2147483647}), R"({"line":0,"character":2147483647})"},
        {"range", lsp::RangeJson(kSpan), R"({"start":{"line":1,"character":2},"end":{"line":4,"character":0}})"},
        {"doc", lsp::DocParams(kUri), R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"}})"},
        {"references", lsp::ReferenceParams(kUri, kAt),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"position":{"line":3,"character":7},"context":{"includeDeclaration":true}})"},
        {"completion invoked", lsp::CompletionParams(kUri, kAt, 0),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"position":{"line":3,"character":7},"context":{"triggerKind":1}})"},
        {"completion after a full stop", lsp::CompletionParams(kUri, kAt, '.'),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"position":{"line":3,"character":7},"context":{"triggerKind":2,"triggerCharacter":"."}})"},
        {"completion trigger low byte", lsp::CompletionParams(kUri, kAt, 0x13A),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"position":{"line":3,"character":7},"context":{"triggerKind":2,"triggerCharacter":":"}})"},
        {"rename", lsp::RenameParams(kUri, kAt, "new_name"),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"position":{"line":3,"character":7},"newName":"new_name"})"},
        {"formatting", lsp::FormattingParams(kUri, std::nullopt, 4, true),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"options":{"tabSize":4,"insertSpaces":true}})"},
        {"range formatting", lsp::FormattingParams(kUri, kSpan, 8, false),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"range":{"start":{"line":1,"character":2},"end":{"line":4,"character":0}},"options":{"tabSize":8,"insertSpaces":false}})"},
        {"code actions without diagnostics", lsp::CodeActionParams(kUri, kSpan, {}),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"range":{"start":{"line":1,"character":2},"end":{"line":4,"character":0}},"context":{"diagnostics":[]}})"},
        {"code actions with diagnostics", lsp::CodeActionParams(kUri, {{0, 0}, {0, 0}}, diagnostics),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp"},"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},"context":{"diagnostics":[)"
         R"({"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":3}},"message":"m","code":"E1"},{"message":"second","severity":2}]}})"},
        {"did open", lsp::DidOpenParams(kUri, "cpp", 1, "int main() {}\r\n\t\"x\"\n"),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp","languageId":"cpp","version":1,"text":"int main() {}\r\n\t\"x\"\n"}})"},
        {"did change", lsp::DidChangeParams(kUri, 17, ""),
         R"({"textDocument":{"uri":"file:///C:/src/a%20b.cpp","version":17},"contentChanges":[{"text":""}]})"},
        {"capabilities", lsp::ClientCapabilities(), kCapabilities},
    };
    // EXPECT rather than ASSERT, so that one wrong row does not hide the results of those after
    // it.
    for (const Case& c : cases) EXPECT_EQ(json::ToText(c.built), c.json) << c.name;
}

// The folder goes in as a Windows path and comes out in two forms: as a URI with forward slashes
// and percent-encoding, and as a plain name for display. Thus "my project" keeps its blank in the
// name while the URI has %20.
TEST(LspMessages, InitializeNamesTheFolderAndTheClient) {
    struct Case {
        const wchar_t* folder;
        // Expected twice in the message, as rootUri and as the uri of the single workspace folder.
        // A drive path gives three slashes after "file:"; a network path gives two, since its
        // server takes the place of the host.
        const char* uri;
        // The last component of the folder, whichever slash stands before it: "E:/mixed/sep" gives
        // "sep". It is not percent-encoded.
        const char* name;
    } cases[] = {
        {L"C:\\work\\my project", "file:///C:/work/my%20project", "my project"},
        // A drive root has no last component: the name is empty.
        {L"D:\\", "file:///D:/", ""},
        {L"\\\\server\\share\\caf\u00e9", "file://server/share/caf%C3%A9", "caf\u00e9"},
        {L"E:/mixed/sep", "file:///E:/mixed/sep", "sep"},
    };
    for (const Case& c : cases) {
        // The first piece is made a std::string because two plain literals can't be joined with +.
        // The process id and version in it must match the arguments passed to InitializeParams
        // below.
        const std::string expected = std::string(R"({"processId":4242,"clientInfo":{"name":"Orvane","version":"9.8.7"},)") +
                                     R"("rootUri":")" + c.uri + R"(","workspaceFolders":[{"uri":")" + c.uri +
                                     R"(","name":")" + c.name + R"("}],"capabilities":)" + kCapabilities + "}";
        EXPECT_EQ(json::ToText(lsp::InitializeParams(4242, c.folder, "9.8.7")), expected) << c.uri;
    }
}
