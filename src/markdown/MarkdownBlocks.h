// The block phase of the Markdown renderer: lines in, a tree of blocks out, with the link reference
// definitions and footnote definitions it met. CommonMark's block structure plus tables, footnote
// definitions and "$$" maths blocks. No inline parsing happens here: paragraphs, headings and table
// rows keep their raw text, each in one string that the inline phase reads in place.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/MarkdownScan.h"

namespace md {

enum class BlockKind : uint8_t {
    Root = 0,
    BlockQuote = 1,
    List = 2,
    ListItem = 3,
    Paragraph = 4,
    Heading = 5,
    CodeBlock = 6,
    HtmlBlock = 7,
    ThematicBreak = 8,
    Table = 9,
    FootnoteDef = 10,
    MathsBlock = 11,
};

// What fenced code blocks, footnote definitions and tables keep beyond the fields every block has;
// the other blocks go without, which keeps the common block small.
struct BlockDetail {
    std::string info;   // CodeBlock: the info string, trimmed and unescaped
    std::string label;  // FootnoteDef: the normalized label
    // Table: one alignment per column ('l', 'c', 'r' or 0); the raw rows from their first non-space
    // character, header first; the line of each row.
    std::vector<char> alignments;
    std::vector<std::string> rows;
    std::vector<int32_t> rowLines;
};

// One block of the tree. Only the fields of its kind mean anything. The tree's arena owns every block;
// the links between blocks own nothing.
struct Block {
    BlockKind kind = BlockKind::Root;
    bool open = true;  // from creation until BlockParser::CloseBlock
    // List
    bool ordered = false;
    bool tight = true;   // until found loose
    char bullet = 0;     // '-', '+' or '*'; 0 for ordered lists
    char delimiter = 0;  // '.' or ')'; 0 for bullet lists
    // CodeBlock
    bool fenced = false;
    char fenceChar = 0;
    int32_t firstLine = 0;
    // The last line that added text to the block or to one inside it; blank lines count only inside
    // fenced code and HTML blocks.
    int32_t lastLine = 0;
    uint32_t start = 1;  // List
    // ListItem: spaces before the marker (relative to the enclosing container), and columns from the
    // marker's start to the item's content.
    int32_t markerIndent = 0;
    int32_t contentOffset = 0;
    int32_t level = 0;  // Heading: 1 to 6
    // CodeBlock
    int32_t fenceLength = 0;
    int32_t fenceIndent = 0;
    int32_t htmlKind = 0;      // HtmlBlock: its start condition, 1 to 7
    int32_t closingLine = -1;  // MathsBlock: the line that holds the closing "$$"
    int32_t depth = 1;         // the blocks on the chain from here up to the root, both included
    // The tree: children in document order, linked through `next`.
    Block* parent = nullptr;
    Block* firstChild = nullptr;
    Block* lastChild = nullptr;
    Block* next = nullptr;
    // Paragraph, code, HTML and maths blocks: their lines, each with a line feed; Heading: its text.
    std::string text;
    std::unique_ptr<BlockDetail> detail;

    // The detail, made on first use.
    BlockDetail& Detail();
    std::string_view Info() const { return detail ? std::string_view(detail->info) : std::string_view(); }
    std::string_view Label() const { return detail ? std::string_view(detail->label) : std::string_view(); }
};

// Where the blocks of one tree live: made in chunks, never freed one by one, all destroyed with the
// arena. Blocks keep their addresses when the arena is moved.
class BlockArena {
public:
    Block* Make();

private:
    static constexpr size_t kChunk = 128;
    std::vector<std::vector<Block>> chunks_;
};

// Normalized label -> its definition block (owned by the tree); the first definition wins.
using FootnoteMap = std::map<std::string, Block*, std::less<>>;

// The most blocks a chain from the root may hold before a quote, list item or footnote opens.
constexpr int32_t kMaxBlockDepth = 64;

// A list item marker as read at the start of a line.
struct ListMarker {
    bool ordered = false;
    char bullet = 0;
    char delimiter = 0;
    uint32_t start = 1;
    int32_t markerIndent = 0;
    int32_t contentOffset = 0;
};

// Builds the tree one line at a time. The root, the maps and the lines outlive the parser.
class BlockParser {
public:
    // `lines` are the text's lines, which a "$$" line looks ahead in.
    BlockParser(Block& root, BlockArena& arena, LinkRefMap& links, FootnoteMap& footnotes, bool maths,
                const Lines& lines, uint64_t& work);

    // Processes the line of that index.
    void AddLine(std::string_view line, int32_t index);
    // Finishes an open block; its parent becomes the tip.
    void CloseBlock(Block* block);
    // Closes every block that is still open, innermost first.
    void Finish();
    // The innermost open block, or null once the root is closed.
    Block* Tip() const { return tip_; }

private:
    Block* OpenBlock(BlockKind kind);
    void CloseUnmatched();
    int TryStart(Block* container);
    bool ParseListMarker(Block* container, ListMarker& marker);
    size_t FenceLength() const;
    int TryTable(Block* paragraph);
    int32_t MathsBlockEnd(Block* container);
    void ExtractLinkRefDefs(Block* paragraph);
    enum class Match { Fails, Continues, TakesLine };
    Match MatchContainer(Block* block);

    void Recompute();
    void SetLine(std::string_view line);
    // The rest of the line from the offset.
    std::string_view Rest() const { return line_.substr(offset_); }
    char CharAt(size_t pos) const { return pos < line_.size() ? line_[pos] : '\0'; }
    void Touch(Block* block);

    Block& root_;
    BlockArena& arena_;
    LinkRefMap& links_;
    FootnoteMap& footnotes_;
    const bool maths_;
    const Lines& lines_;
    uint64_t& work_;  // open blocks matched and bytes looked at beyond the current line
    Block* tip_;
    Block* oldTip_ = nullptr;
    Block* lastMatched_ = nullptr;
    std::string_view line_;
    size_t offset_ = 0;
    size_t firstNonSpace_ = 0;
    int32_t indent_ = 0;
    int32_t index_ = 0;
    bool blank_ = false;
    bool indented_ = false;
    bool allClosed_ = true;
};

// A parsed text: the tree and the two maps the inline phase reads.
struct BlockTree {
    BlockArena arena;
    Block* root = arena.Make();
    LinkRefMap links;
    FootnoteMap footnotes;
    uint64_t work = 0;  // what the block phase did to make it (see MarkdownWork)
};

// The block tree of a text's lines, every block closed. The tree copies what it keeps of the lines,
// which may go once it is made.
BlockTree ParseBlocks(const Lines& lines, bool maths);

}  // namespace md
