// Shared by the Markdown tests: a printer of the block tree, one line per block, indented two spaces
// per level. The outline form keeps what the reference parsers report too (kind, first line, list
// kind, start and tightness, heading level, table alignments and row lines); the full form adds what
// each block keeps (text, fence info, HTML condition, footnote label, closing "$$" line).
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
    case md::BlockKind::Table: {
        out += " align=";
        for (char a : b.alignments) out += a ? a : '-';
        out += " rows=";
        for (size_t i = 0; i < b.rowLines.size(); ++i) out += (i ? "," : "") + std::to_string(b.rowLines[i]);
        break;
    }
    default: break;
    }
    if (full) {
        switch (b.kind) {
        case md::BlockKind::CodeBlock:
            out += b.fenced ? " fenced info=" + Quoted(b.info) : std::string(" indented");
            break;
        case md::BlockKind::HtmlBlock: out += " kind=" + std::to_string(b.htmlKind); break;
        case md::BlockKind::FootnoteDef: out += " label=" + Quoted(b.label); break;
        case md::BlockKind::MathsBlock: out += " close=" + std::to_string(b.closingLine); break;
        case md::BlockKind::Table:
            for (const std::string& row : b.rows) out += " " + Quoted(row);
            break;
        default: break;
        }
        switch (b.kind) {
        case md::BlockKind::Paragraph:
        case md::BlockKind::Heading:
        case md::BlockKind::CodeBlock:
        case md::BlockKind::HtmlBlock:
        case md::BlockKind::MathsBlock: out += " " + Quoted(b.text); break;
        default: break;
        }
    }
    out += "\n";
    for (const auto& child : b.children) PrintBlock(*child, level + 1, full, out);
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
