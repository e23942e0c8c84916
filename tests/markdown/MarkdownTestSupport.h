// Shared by the Markdown tests: a printer of the block tree, one line per block, indented two spaces
// per level. The outline form keeps what the reference parsers report too (kind, first line, list
// kind, start and tightness, heading level, table alignments and row lines, the info and text of code
// and the text of HTML blocks); the full form adds what each block keeps (paragraph and heading text,
// fenced or indented, HTML condition, table rows, footnote label, closing "$$" line).
#pragma once
#include <string>
#include <string_view>

#include "markdown/MarkdownBlocks.h"

namespace mdtest {

inline const char* KindName(md::BlockKind kind) {
    switch (kind) {
    case md::BlockKind::Root: return "Root";
    case md::BlockKind::BlockQuote: return "BlockQuote";
    case md::BlockKind::List: return "List";
    case md::BlockKind::ListItem: return "ListItem";
    case md::BlockKind::Paragraph: return "Paragraph";
    case md::BlockKind::Heading: return "Heading";
    case md::BlockKind::CodeBlock: return "CodeBlock";
    case md::BlockKind::HtmlBlock: return "HtmlBlock";
    case md::BlockKind::ThematicBreak: return "ThematicBreak";
    case md::BlockKind::Table: return "Table";
    case md::BlockKind::FootnoteDef: return "FootnoteDef";
    case md::BlockKind::MathsBlock: return "MathsBlock";
    }
    return "?";
}

// The text in double quotes with line feeds, quotes and backslashes escaped.
inline std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

// The text of an HTML block as the reference parsers keep it: without the final line feed and the
// lines of spaces before it.
inline std::string_view ReferenceHtmlText(std::string_view text) {
    for (;;) {
        size_t end = text.size();
        while (end > 0 && text[end - 1] == ' ') --end;
        if (end == 0 || text[end - 1] != '\n') return text;
        text = text.substr(0, end - 1);
    }
}

inline void PrintBlock(const md::Block& b, int level, bool full, std::string& out) {
    // The reference parsers drop a paragraph that held nothing but link reference definitions.
    if (!full && b.kind == md::BlockKind::Paragraph && md::TrimSpace(b.text).empty()) return;
    out += std::string(2 * level, ' ') + KindName(b.kind);
    if (b.kind != md::BlockKind::Root) out += "@" + std::to_string(b.firstLine);
    switch (b.kind) {
    case md::BlockKind::List:
        out += b.ordered ? " ordered start=" + std::to_string(b.start) : std::string(" bullet");
        out += b.tight ? " tight" : " loose";
        break;
    case md::BlockKind::Heading: out += " h" + std::to_string(b.level); break;
    case md::BlockKind::Table:
        out += " align=";
        for (char a : b.detail->alignments) out += a ? a : '-';
        out += " rows=";
        for (size_t i = 0; i < b.detail->rowLines.size(); ++i)
            out += (i ? "," : "") + std::to_string(b.detail->rowLines[i]);
        if (full)
            for (const std::string& row : b.detail->rows) out += " " + Quoted(row);
        break;
    case md::BlockKind::CodeBlock:
        if (full) out += b.fenced ? " fenced" : " indented";
        out += " info=" + Quoted(b.Info()) + " " + Quoted(b.text);
        break;
    case md::BlockKind::HtmlBlock:
        if (full) out += " kind=" + std::to_string(b.htmlKind);
        out += " " + Quoted(full ? std::string_view(b.text) : ReferenceHtmlText(b.text));
        break;
    case md::BlockKind::FootnoteDef:
        if (full) out += " label=" + Quoted(b.Label());
        break;
    case md::BlockKind::MathsBlock:
        if (full) out += " close=" + std::to_string(b.closingLine);
        break;
    default: break;
    }
    if (full && (b.kind == md::BlockKind::Paragraph || b.kind == md::BlockKind::Heading ||
                 b.kind == md::BlockKind::MathsBlock))
        out += " " + Quoted(b.text);
    out += "\n";
    for (const md::Block* child = b.firstChild; child; child = child->next) PrintBlock(*child, level + 1, full, out);
}

inline size_t ChildCount(const md::Block& b) {
    size_t n = 0;
    for (const md::Block* child = b.firstChild; child; child = child->next) ++n;
    return n;
}

inline std::string PrintTree(const md::Block& root, bool full) {
    std::string out;
    PrintBlock(root, 0, full, out);
    return out;
}

// The full print of a text's tree, then one line per link reference definition and footnote definition.
inline std::string ParseAndPrint(std::string_view text, bool maths) {
    md::Lines lines = md::SplitLines(text);
    md::BlockTree tree = md::ParseBlocks(lines, maths);
    std::string out = PrintTree(*tree.root, true);
    for (const auto& [label, ref] : tree.links)
        out += "ref " + Quoted(label) + " " + Quoted(ref.url) + " " + Quoted(ref.title) + "\n";
    for (const auto& [label, block] : tree.footnotes)
        out += "footnote " + Quoted(label) + "@" + std::to_string(block->firstLine) + "\n";
    return out;
}

}  // namespace mdtest
