// The answers to completion, hover, document-symbol and code-action requests, read into the records
// the editor's features show and apply. Malformed entries are dropped without a word.
#pragma once
#include <string>
#include <vector>

#include "base/Json.h"
#include "lsp/Positions.h"

namespace lsp {

struct CompletionItem {
    std::string label;       // without leading blanks
    std::string insertText;
    Range range;             // where the insertion goes, when hasRange
    bool hasRange = false;   // the item came with its own text edit
    std::vector<TextEdit> additionalEdits;
};

struct CompletionList {
    std::vector<CompletionItem> items;  // by sort text, at most kMaxCompletionItems
    bool incomplete = false;            // asking again while typing may give other items
};

struct SymbolItem {
    std::string name;
    int kind = -1;   // the protocol's symbol kind, -1 when unusable
    int line = 0;    // the start line of the selection range, in server lines
    int depth = 0;   // 0 for top-level symbols
    friend bool operator==(const SymbolItem&, const SymbolItem&) = default;
};

struct CodeAction {
    std::string title;
    bool preferred = false;
    json::Value edit;     // a WorkspaceEdit or null
    json::Value command;  // a Command or null
    json::Value raw;      // the whole object, to resolve the action
};

constexpr size_t kMaxCompletionItems = 500;
// A longer hover text is cut to this many bytes and "..." follows.
constexpr size_t kMaxHoverBytes = 8192;
// The deepest symbol level read; deeper children are dropped.
constexpr int kMaxSymbolDepth = 32;

CompletionList ReadCompletion(const json::Value& result);
// The text of a hover answer; empty when there is nothing to show.
std::string HoverText(const json::Value& result);
// Appends one content value (a string, a marked string or markup content) to the hover text, after a
// blank line when the text is not empty.
void AppendHoverContent(const json::Value& content, std::string& out);
// Appends the symbols of a documentSymbol answer, each before its children; called with depth 0.
void ReadSymbols(const json::Value& value, int depth, std::vector<SymbolItem>& out);
// The enabled actions, preferred ones first, each group in the server's order.
std::vector<CodeAction> ReadCodeActions(const json::Value& result);

}  // namespace lsp
