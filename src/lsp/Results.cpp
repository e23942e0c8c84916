/*
 * Turns the JSON results of completion, hover, symbol and code action requests into plain
 * structures for the features that show them. Each reader checks the kinds of the members it
 * depends on and skips entries it can't use, so one bad entry doesn't cost the rest. Ranges and
 * text edits go through the readers of Positions.h. Limits on completion items, hover bytes and
 * symbol depth bound what a large answer can produce. Completion items and code actions are also
 * put in order here, so callers can take them as they come.
 */
#include "lsp/Results.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace lsp {

namespace {

// An item of a completion answer with the key it sorts by.
struct Noted {
    // Item and key both point into the answer, so sorting moves no JSON; they hold only as long as
    // the answer does.
    const json::Value* item;
    std::string_view key;
};

std::string_view WithoutLeadingBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
    return text.substr(i);
}

// Markdown shows code blocks as plain lines: the fence lines go, with or without a language name.
std::string WithoutFences(std::string_view text) {
    std::string kept;
    size_t start = 0;
    // The `<=` lets the empty piece after a final line feed count as a line; the step past the end
    // then stops the loop. "```cpp\nint x;\n```" gives "int x;\n". Each kept line gains a line
    // feed, and AppendHoverContent trims the surplus.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Only a fence at the very start of a line is dropped; an indented one stays in the text.
        if (line.substr(0, 3) != "```") {
            kept += line;
            kept += '\n';
        }
        start = end + 1;
    }
    return kept;
}

}  // namespace

CompletionList ReadCompletion(const json::Value& result) {
    CompletionList list;
    list.incomplete = result.IsObject() && IsTrue(result.Get("isIncomplete"));
    // The answer is either a bare array, which can't say it is incomplete, or an object with
    // "items".
    const json::Value& items = result.IsArray() ? result : result.Get("items");
    std::vector<Noted> noted;
    for (const json::Value& item : items.IsArray() ? items.items : json::NullValue().items) {
        const json::Value& label = item.Get("label");
        if (!label.IsString() || label.text.empty()) continue;
        const json::Value& sortText = item.Get("sortText");
        // The label stands in only when "sortText" is not a string; an empty "sortText" is used as
        // it is and sorts first.
        noted.push_back(Noted{&item, sortText.IsString() ? sortText.text : label.text});
    }
    // Sorting comes before the limit below, so the cut drops the items that sort last. Equal keys
    // keep the server's order.
    std::stable_sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) { return a.key < b.key; });
    for (const Noted& n : noted) {
        if (list.items.size() >= kMaxCompletionItems) {
            // A list cut here is marked incomplete even when the server called it complete, since
            // matching items may have been left out.
            list.incomplete = true;
            break;
        }
        const json::Value& item = *n.item;
        const std::string_view label = WithoutLeadingBlanks(item.Get("label").text);
        // A label of nothing but blanks passed the first check and is dropped here.
        if (label.empty()) continue;
        CompletionItem out;
        out.label = label;
        // Extra edits that can't all be read are none: the item goes in without them.
        out.additionalEdits = ReadTextEdits(item.Get("additionalTextEdits")).value_or(std::vector<TextEdit>());
        // The text to insert comes from "textEdit", else "insertText", else the label without its
        // leading blanks. Only the first brings a range.
        if (std::optional<TextEdit> edit = ReadTextEdit(item.Get("textEdit"))) {
            out.insertText = std::move(edit->newText);
            out.range = edit->range;
            out.hasRange = true;
        } else {
            const json::Value& insertText = item.Get("insertText");
            out.insertText = insertText.IsString() ? insertText.text : std::string(label);
        }
        list.items.push_back(std::move(out));
    }
    return list;
}

void AppendHoverContent(const json::Value& content, std::string& out) {
    std::string text;
    if (content.IsString()) {
        text = WithoutFences(content.text);
    } else if (content.Has("value")) {
        const json::Value& value = content.Get("value");
        const json::Value& kind = content.Get("kind");
        // Fences are removed only when the kind is "markdown"; a value with another kind, or none,
        // keeps its lines as they are.
        if (value.IsString()) text = kind.IsString() && kind.text == "markdown" ? WithoutFences(value.text) : value.text;
    } else {
        return;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    // Follows the check for empty text, so blank parts leave no gap between the others.
    if (!out.empty()) out += "\n\n";
    out += text;
}

std::string HoverText(const json::Value& result) {
    std::string text;
    const json::Value& contents = result.Get("contents");
    if (contents.IsArray()) {
        for (const json::Value& content : contents.items) AppendHoverContent(content, text);
    } else {
        AppendHoverContent(contents, text);
    }
    if (text.size() > kMaxHoverBytes) {
        // The cut moves back to the start of a character, so no UTF-8 sequence is split. The dots
        // come on top: the result can be 3 bytes over the limit.
        text.resize(CharStart(text, kMaxHoverBytes));
        text += "...";
    }
    return text;
}

// Writes the tree as a flat list, each parent before its children, with `depth` keeping the
// nesting. Levels beyond the limit are left out, which also bounds the recursion.
void ReadSymbols(const json::Value& value, int depth, std::vector<SymbolItem>& out) {
    if (depth > kMaxSymbolDepth || !value.IsArray()) return;
    for (const json::Value& symbol : value.items) {
        const json::Value& name = symbol.Get("name");
        const json::Value& kind = symbol.Get("kind");
        if (!name.IsString() || !kind.IsNumber()) continue;
        // Nested symbols carry "selectionRange", the name itself, and "range", the whole body;
        // flat ones have the range inside "location". The name's line is preferred.
        const json::Value& where = symbol.Has("selectionRange") ? symbol.Get("selectionRange")
                                   : symbol.Has("range")        ? symbol.Get("range")
                                                                : symbol.Get("location").Get("range");
        std::optional<Range> range = ReadRange(where);
        // A symbol without a readable range is skipped along with its children.
        if (!range) continue;
        // A fraction such as 2.5 and any negative number both become -1, and the upper bound keeps
        // the cast to int from overflowing.
        const int64_t kindNumber = ClampedInt(kind, -1, std::numeric_limits<int32_t>::max(), -1);
        out.push_back(SymbolItem{name.text, static_cast<int>(kindNumber), range->start.line, depth});
        ReadSymbols(symbol.Get("children"), depth + 1, out);
    }
}

std::vector<CodeAction> ReadCodeActions(const json::Value& result) {
    std::vector<CodeAction> actions;
    if (!result.IsArray()) return actions;
    for (const json::Value& item : result.items) {
        const json::Value& title = item.Get("title");
        if (!title.IsString() || item.Has("disabled")) continue;
        CodeAction action;
        action.title = title.text;
        action.preferred = IsTrue(item.Get("isPreferred"));
        action.raw = item;
        // "command" is a string in a bare Command but an object in a code action, so its kind
        // tells the two forms apart.
        if (item.Get("command").IsString()) {
            action.command = item;  // a bare Command
        } else {
            action.edit = item.Get("edit");
            action.command = item.Get("command");
        }
        actions.push_back(std::move(action));
    }
    // Preferred actions move to the front; within both groups the server's order stays.
    std::stable_partition(actions.begin(), actions.end(), [](const CodeAction& a) { return a.preferred; });
    return actions;
}

}  // namespace lsp
