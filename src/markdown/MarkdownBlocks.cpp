// The block phase of the Markdown renderer (see MarkdownBlocks.h). Each line is matched once against
// the chain of open blocks; a line whose first non-space character cannot start a block skips the
// block-start tests, and only a "$$" line looks at the lines after it.
#include "markdown/MarkdownBlocks.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace md {

namespace {

// Whether a block of kind `kind` may be a child of an open block of kind `tip`.
bool Holds(BlockKind tip, BlockKind kind) {
    switch (tip) {
    case BlockKind::List: return kind == BlockKind::ListItem;
    case BlockKind::Root:
    case BlockKind::BlockQuote:
    case BlockKind::ListItem:
    // With the `default` case this makes OpenBlock close a paragraph, a heading or a code block
    // before adding anything, as they hold no children. Items go into lists only.
    case BlockKind::FootnoteDef: return kind != BlockKind::ListItem;
    default: return false;
    }
}

// Characters that may begin a block (besides indentation, which may begin indented code).
bool MayStartBlock(char c) {
    if (c >= '0' && c <= '9') return true;
    switch (c) {
    // Every character that TryStart tests for has to be listed here, or AddLine would skip the
    // tests and read the line as text. '=' stands for heading underlines; '|' and ':' can begin a
    // table's delimiter row.
    case '#': case '`': case '~': case '*': case '+': case '_': case '=': case '<': case '>':
    case '-': case '[': case '|': case ':': case '$': return true;
    default: return false;
    }
}

bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }

// Appends a line and its line feed with at most one allocation, still growing geometrically.
void AppendLine(std::string& text, std::string_view line) {
    const size_t needed = text.size() + line.size() + 1;
    // Reserving only `needed` could copy the whole text again for each line; doubling keeps the
    // total cost in proportion to its length.
    if (needed > text.capacity()) text.reserve(std::max(needed, 2 * text.capacity()));
    text.append(line);
    text += '\n';
}

// The length of the run of `c` at `pos`.
size_t RunLength(std::string_view text, size_t pos, char c) {
    size_t end = pos;
    while (end < text.size() && text[end] == c) ++end;
    return end - pos;
}

bool OnlySpaces(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The text of an ATX heading from the rest of its line: trimmed, without a closing run of "#" that
// stands alone or after a space.
std::string_view AtxHeadingText(std::string_view rest) {
    std::string_view text = TrimSpace(rest);
    const size_t keep = text.find_last_not_of('#');
    if (keep == std::string_view::npos) return {};
    // "Title ##" gives "Title", while "C#" keeps its sign because no space stands before it. A
    // heading of nothing but "#" has already returned empty text.
    if (keep + 1 < text.size() && (text[keep] == ' ' || text[keep] == '\t')) return TrimSpace(text.substr(0, keep + 1));
    return text;
}

// Three or more of `c` and nothing else but spaces.
bool IsThematicBreak(std::string_view text, char c) {
    size_t count = 0;
    for (char k : text) {
        if (k == c) ++count;
        else if (k != ' ') return false;
    }
    return count >= 3;
}

// Removes the trailing lines of an indented code block that hold nothing but spaces.
void DropTrailingBlankLines(std::string& text) {
    size_t end = text.size();
    while (end > 0) {
        const size_t lineEnd = end - 1;  // the line feed of the last line kept so far
        const size_t previous = lineEnd == 0 ? std::string::npos : text.rfind('\n', lineEnd - 1);
        const size_t lineStart = previous == std::string::npos ? 0 : previous + 1;
        // Spaces are skipped up to the line feed at the latest, so reaching lineEnd means a blank
        // line. From "a", a line of two spaces and an empty line, only "a" and its line feed
        // remain.
        if (text.find_first_not_of(' ', lineStart) < lineEnd) break;
        end = lineStart;
    }
    text.resize(end);
}

// A list is loose when a blank line separates two of its items or two blocks of one item.
bool IsLoose(const Block& list) {
    const auto separated = [](const Block* first) {
        for (const Block* b = first; b && b->next; b = b->next)
            if (b->lastLine + 1 < b->next->firstLine) return true;
        return false;
    };
    if (separated(list.firstChild)) return true;
    for (const Block* item = list.firstChild; item; item = item->next)
        if (separated(item->firstChild)) return true;
    return false;
}

}  // namespace

BlockDetail& Block::Detail() {
    // Made on first use, so blocks that need no table rows, fence info or footnote label don't pay
    // for the allocation.
    if (!detail) detail = std::make_unique<BlockDetail>();
    return *detail;
}

Block* BlockArena::Make() {
    if (chunks_.empty() || chunks_.back().size() == kChunk) {
        chunks_.emplace_back();
        // The whole chunk is reserved at once, so emplace_back never moves the blocks already in
        // it. The tree links blocks by raw pointers, which a reallocation would leave dangling.
        chunks_.back().reserve(kChunk);
    }
    return &chunks_.back().emplace_back();
}

BlockParser::BlockParser(Block& root, BlockArena& arena, LinkRefMap& links, FootnoteMap& footnotes, bool maths,
                         const Lines& lines, uint64_t& work)
    : root_(root),
      arena_(arena),
      links_(links),
      footnotes_(footnotes),
      maths_(maths),
      lines_(lines),
      work_(work),
      tip_(&root) {
    root_.kind = BlockKind::Root;
    root_.open = true;
    root_.depth = 1;
}

void BlockParser::SetLine(std::string_view line) {
    line_ = line;
    offset_ = 0;
    blank_ = false;
}

// Measures from offset_, not from the line's start, so indentation is relative to the containers
// whose markers are already consumed. It must run again after each change of offset_ before these
// fields are read.
void BlockParser::Recompute() {
    size_t i = offset_;
    while (i < line_.size() && line_[i] == ' ') ++i;
    firstNonSpace_ = i;
    indent_ = static_cast<int32_t>(i - offset_);
    blank_ = i == line_.size();
    indented_ = indent_ >= 4;
}

// A block that reached this line reached it for all its ancestors too, so the walk stops at the
// first block that has it already.
void BlockParser::Touch(Block* block) {
    for (; block && block->lastLine != index_; block = block->parent) block->lastLine = index_;
}

// Works in three steps: follow the open blocks this line continues, open the blocks that start on
// it, then give what is left to the innermost one. offset_ moves right through all three, past
// whatever each block has consumed.
void BlockParser::AddLine(std::string_view line, int32_t index) {
    if (!tip_) return;  // finished
    index_ = index;
    SetLine(line);
    oldTip_ = tip_;

    // Follow the open blocks as far as this line continues them.
    Block* container = &root_;
    // Only the last child at each level can still be open, so this walk covers the whole chain of
    // open blocks.
    while (container->lastChild && container->lastChild->open) {
        ++work_;
        Block* child = container->lastChild;
        Recompute();
        const Match match = MatchContainer(child);
        if (match == Match::Fails) break;
        if (match == Match::TakesLine) return;
        container = child;
    }
    // The blocks that failed to match stay open for now, because the line may turn out to continue
    // their paragraph lazily. CloseUnmatched closes them once that is ruled out.
    lastMatched_ = container;
    allClosed_ = container == oldTip_;
    Recompute();

    // Open new blocks.
    const BlockKind matched = container->kind;
    // These three hold literal text, so nothing inside them can start a block.
    if (matched != BlockKind::CodeBlock && matched != BlockKind::HtmlBlock && matched != BlockKind::MathsBlock) {
        for (;;) {
            if (!indented_ && (blank_ || !MayStartBlock(line_[firstNonSpace_]))) {
                offset_ = firstNonSpace_;
                break;
            }
            // The answer is 0 for no block, 1 for a container, whose remaining text may start
            // another block, and 2 for a leaf, which ends the search. "> - # a" goes through 1, 1
            // and 2.
            const int started = TryStart(container);
            if (started == 0) {
                offset_ = firstNonSpace_;
                break;
            }
            container = tip_;
            if (started == 2) break;
            Recompute();
        }
    }

    // A paragraph line that lost its containers is still the paragraph's (lazy continuation).
    if (!allClosed_) {
        // After "> a", the line "b" fails the quote but starts no block, so it joins the quote's
        // paragraph. Touch then extends the quote over this line as well.
        if (!blank_ && tip_->kind == BlockKind::Paragraph) {
            AppendLine(tip_->text, Rest());
            Touch(tip_);
            return;
        }
        CloseUnmatched();
    }

    // The rest of the line goes to the block reached.
    Block* tip = tip_;
    switch (tip->kind) {
    case BlockKind::Table:
        // TryTable leaves offset_ at the end of the delimiter row, so that row is not stored as a
        // body row.
        if (!blank_ && offset_ < line_.size()) {
            BlockDetail& table = tip->Detail();
            table.rows.emplace_back(Rest());
            table.rowLines.push_back(index_);
            Touch(tip);
        }
        break;
    case BlockKind::Paragraph:
    case BlockKind::CodeBlock:
    case BlockKind::HtmlBlock:
    case BlockKind::MathsBlock:
        // On the line of an opening fence Rest() is empty, so the text begins with an empty line;
        // CloseBlock removes it.
        AppendLine(tip->text, Rest());
        // A blank line in a fenced or HTML block is content and extends it. In indented code it
        // may prove to be trailing, so it does not, and IsLoose can see the gap.
        if (!blank_ || (tip->kind == BlockKind::CodeBlock && tip->fenced) || tip->kind == BlockKind::HtmlBlock)
            Touch(tip);
        // The line that opened the block is tested as well, so an HTML or maths block may begin
        // and end on one line.
        if (tip->kind == BlockKind::HtmlBlock && tip->htmlKind >= 1 && tip->htmlKind <= 5 &&
            HtmlBlockEnds(tip->htmlKind, Rest()))
            CloseBlock(tip);
        else if (tip->kind == BlockKind::MathsBlock && tip->closingLine == index_)
            CloseBlock(tip);
        break;
    default:
        if (offset_ < line_.size() && !blank_) {
            Recompute();
            offset_ = firstNonSpace_;
            // When the tip is a list whose items are closed, OpenBlock closes the list first,
            // since it cannot hold a paragraph.
            Block* paragraph = OpenBlock(BlockKind::Paragraph);
            AppendLine(paragraph->text, Rest());
        }
        break;
    }
}

// Whether an open block goes on through this line, consuming its markers. A closing fence closes its
// code block here and takes the whole line.
BlockParser::Match BlockParser::MatchContainer(Block* block) {
    switch (block->kind) {
    case BlockKind::BlockQuote:
        if (indented_ || blank_ || line_[firstNonSpace_] != '>') return Match::Fails;
        offset_ = firstNonSpace_ + 1;
        if (CharAt(offset_) == ' ') ++offset_;
        // Touched here because a bare ">" reaches no block inside the quote, yet still belongs to
        // it.
        Touch(block);
        return Match::Continues;
    case BlockKind::ListItem: {
        // For " - a" the marker indent is 1 and the content offset 2, so later lines need 3 spaces
        // to stay in the item.
        const int32_t need = block->markerIndent + block->contentOffset;
        if (blank_) {
            // An item whose first line was empty may take its content from the next line, but a
            // blank line there ends it.
            if (!block->firstChild) return Match::Fails;
            offset_ = firstNonSpace_;
            return Match::Continues;
        }
        if (indent_ < need) return Match::Fails;
        offset_ += need;
        return Match::Continues;
    }
    case BlockKind::Paragraph:
    case BlockKind::Table: return blank_ ? Match::Fails : Match::Continues;
    case BlockKind::Heading:
    case BlockKind::ThematicBreak: return Match::Fails;
    case BlockKind::CodeBlock:
        if (block->fenced) {
            if (!indented_ && CharAt(firstNonSpace_) == block->fenceChar) {
                const size_t run = RunLength(line_, firstNonSpace_, block->fenceChar);
                // The closing fence must be at least as long as the opening one, with nothing but
                // spaces after it, so code can show a shorter fence as text.
                if (static_cast<int32_t>(run) >= block->fenceLength && OnlySpaces(line_.substr(firstNonSpace_ + run))) {
                    Touch(block);
                    CloseBlock(block);
                    return Match::TakesLine;
                }
            }
            // Code under an indented fence loses at most the fence's own indentation; a line with
            // less loses what it has.
            for (int32_t k = 0; k < block->fenceIndent && CharAt(offset_) == ' '; ++k) ++offset_;
            return Match::Continues;
        }
        if (indented_) {
            offset_ += 4;
            return Match::Continues;
        }
        if (blank_) {
            offset_ = firstNonSpace_;
            return Match::Continues;
        }
        return Match::Fails;
    // Kinds 1 to 5 run through blank lines until HtmlBlockEnds finds their end; the others stop at
    // a blank line.
    case BlockKind::HtmlBlock: return (!blank_ || (block->htmlKind >= 1 && block->htmlKind <= 5)) ? Match::Continues : Match::Fails;
    case BlockKind::FootnoteDef:
        if (blank_) {
            offset_ = firstNonSpace_;
            return Match::Continues;
        }
        if (indented_) {
            offset_ += 4;
            return Match::Continues;
        }
        return Match::Fails;
    // A list leaves the decision to its items, and a maths block had its closing line fixed when
    // it was opened.
    case BlockKind::Root:
    case BlockKind::List:
    case BlockKind::MathsBlock: return Match::Continues;
    }
    return Match::Fails;
}

// Tries the block kinds in an order that matters: a "---" under a paragraph must be read as a
// heading underline before it can be a thematic break, and "- - -" as a break before it can be a
// list. CloseUnmatched runs only once a kind is certain, so that a 0 normally leaves lazy
// continuation possible.
int BlockParser::TryStart(Block* container) {
    const size_t fns = firstNonSpace_;
    const char c = CharAt(fns);
    // Past this depth quotes, footnotes and list items no longer open, and their markers stay
    // text. This bounds the nesting that input can cause; leaf blocks still start.
    const bool tooDeep = container->depth > kMaxBlockDepth;
    if (!indented_) {
        if (c == '>' && !tooDeep) {
            offset_ = fns + 1;
            if (CharAt(offset_) == ' ') ++offset_;
            CloseUnmatched();
            OpenBlock(BlockKind::BlockQuote);
            return 1;
        }
        if (c == '#') {
            const size_t run = RunLength(line_, fns, '#');
            // "#tag" has no space after the run and seven signs are too many, so both stay
            // paragraph text.
            if (run <= 6 && (fns + run == line_.size() || line_[fns + run] == ' ')) {
                CloseUnmatched();
                Block* heading = OpenBlock(BlockKind::Heading);
                heading->level = static_cast<int32_t>(run);
                heading->text.assign(AtxHeadingText(line_.substr(fns + run)));
                offset_ = line_.size();
                return 2;
            }
        }
        if (const size_t fence = FenceLength()) {
            CloseUnmatched();
            Block* code = OpenBlock(BlockKind::CodeBlock);
            code->fenced = true;
            code->fenceChar = c;
            code->fenceLength = static_cast<int32_t>(fence);
            code->fenceIndent = indent_;
            code->Detail().info = Unescape(TrimSpace(line_.substr(fns + fence)));
            offset_ = line_.size();
            return 2;
        }
        if (c == '$' && maths_ && CharAt(fns + 1) == '$' && CharAt(fns + 2) != '$') {
            // The end is looked up before anything is opened, so a "$$" that is never closed stays
            // ordinary text instead of taking in the rest of the document.
            const int32_t closing = MathsBlockEnd(container);
            if (closing >= 0) {
                offset_ = fns + 2;
                CloseUnmatched();
                OpenBlock(BlockKind::MathsBlock)->closingLine = closing;
                return 2;
            }
        }
        if (c == '<') {
            // Also true when the line would continue an unmatched paragraph lazily, so that case
            // is judged like a direct interruption.
            const bool afterParagraph = container->kind == BlockKind::Paragraph ||
                                        (!allClosed_ && !blank_ && tip_->kind == BlockKind::Paragraph);
            if (const int kind = HtmlBlockStart(line_.substr(fns), afterParagraph)) {
                CloseUnmatched();
                // offset_ is left alone, so AddLine stores the opening line with its indentation
                // and tag.
                OpenBlock(BlockKind::HtmlBlock)->htmlKind = kind;
                return 2;
            }
        }
        // The paragraph must have been matched, not just be open: after "> a", a "---" without its
        // own ">" closes the quote and becomes a thematic break.
        if (container->kind == BlockKind::Paragraph) {
            if (TryTable(container) == 2) return 2;
            if ((c == '=' || c == '-') && OnlySpaces(line_.substr(fns + RunLength(line_, fns, c)))) {
                CloseUnmatched();
                // Link definitions are taken out first. When nothing else is left there is no
                // heading text, and the line goes on to the tests below.
                ExtractLinkRefDefs(container);
                if (!IsBlank(container->text)) {
                    container->kind = BlockKind::Heading;
                    container->level = c == '=' ? 1 : 2;
                    container->text = std::string(TrimSpace(container->text));
                    Touch(container);
                    offset_ = line_.size();
                    return 2;
                }
            }
        }
        if ((c == '*' || c == '-' || c == '_') && IsThematicBreak(line_.substr(fns), c)) {
            CloseUnmatched();
            OpenBlock(BlockKind::ThematicBreak);
            offset_ = line_.size();
            return 2;
        }
        if (c == '[' && CharAt(fns + 1) == '^' && !tooDeep) {
            const size_t close = line_.find(']', fns + 2);
            if (close != std::string_view::npos && close > fns + 2 && CharAt(close + 1) == ':') {
                const std::string_view label = line_.substr(fns + 2, close - fns - 2);
                if (label.find(' ') == std::string_view::npos) {
                    CloseUnmatched();
                    Block* definition = OpenBlock(BlockKind::FootnoteDef);
                    definition->Detail().label = NormalizeLabel(label);
                    // For a repeated label the map keeps the first definition; the later one still
                    // becomes a block in the tree.
                    footnotes_.try_emplace(definition->detail->label, definition);
                    offset_ = close + 2;
                    while (CharAt(offset_) == ' ') ++offset_;
                    return 1;
                }
            }
        }
    }

    ListMarker marker;
    if ((!indented_ || container->kind == BlockKind::List) && !tooDeep && ParseListMarker(container, marker)) {
        CloseUnmatched();
        // A different bullet or delimiter starts a new list, so "- a" followed by "* b" makes two.
        // `start` is set only with the list, from its first item.
        if (tip_->kind != BlockKind::List || tip_->ordered != marker.ordered || tip_->bullet != marker.bullet ||
            tip_->delimiter != marker.delimiter) {
            Block* list = OpenBlock(BlockKind::List);
            list->ordered = marker.ordered;
            list->bullet = marker.bullet;
            list->delimiter = marker.delimiter;
            list->start = marker.start;
        }
        Block* item = OpenBlock(BlockKind::ListItem);
        item->markerIndent = marker.markerIndent;
        item->contentOffset = marker.contentOffset;
        return 1;
    }

    // Asks about tip_, not the container, because an indented line after an open paragraph
    // continues it even when its containers did not match. Only 4 spaces are consumed; any more
    // belong to the code.
    if (indented_ && tip_->kind != BlockKind::Paragraph && !blank_ && container->kind != BlockKind::Table) {
        offset_ += 4;
        CloseUnmatched();
        OpenBlock(BlockKind::CodeBlock);
        return 2;
    }
    return 0;
}

bool BlockParser::ParseListMarker(Block* container, ListMarker& marker) {
    if (indent_ >= 4) return false;
    const size_t at = firstNonSpace_;
    const char c = CharAt(at);
    // True only for a matched paragraph. After "1. a", the line "2. b" fails the item and stops at
    // the list, so the limits on interrupting a paragraph don't apply to it.
    const bool afterParagraph = container->kind == BlockKind::Paragraph;
    size_t width;
    if (c == '-' || c == '+' || c == '*') {
        marker.ordered = false;
        marker.bullet = c;
        width = 1;
    } else {
        size_t digits = 0;
        uint32_t start = 0;
        // Ten digits are read so that a number that is too long can be told from one of nine, the
        // longest accepted. The value may wrap at ten, but it is then rejected; nine digits fit.
        while (digits < 10 && CharAt(at + digits) >= '0' && CharAt(at + digits) <= '9') {
            start = start * 10 + static_cast<uint32_t>(CharAt(at + digits) - '0');
            ++digits;
        }
        const char delimiter = CharAt(at + digits);
        if (digits == 0 || digits > 9 || (delimiter != '.' && delimiter != ')')) return false;
        // Keeps a wrapped sentence whose next line begins with "1998. " from turning into a list.
        if (afterParagraph && start != 1) return false;
        marker.ordered = true;
        marker.delimiter = delimiter;
        marker.start = start;
        width = digits + 1;
    }
    const size_t after = at + width;
    if (after < line_.size() && line_[after] != ' ') return false;
    const bool restBlank = OnlySpaces(line_.substr(std::min(after, line_.size())));
    if (afterParagraph && restBlank) return false;
    marker.markerIndent = indent_;
    const size_t spaces = RunLength(line_, std::min(after, line_.size()), ' ');
    // Up to 4 spaces after the marker belong to it: "-   a" has content offset 4. From 5 on, only
    // one does and the rest indents code, so "-" and 6 spaces give offset 2 with 5 spaces left
    // over. An empty item also counts one space.
    if (spaces == 0 || spaces >= 5 || restBlank) {
        marker.contentOffset = static_cast<int32_t>(width + 1);
        offset_ = after + (spaces > 0 ? 1 : 0);
    } else {
        marker.contentOffset = static_cast<int32_t>(width + spaces);
        offset_ = after + spaces;
    }
    return true;
}

size_t BlockParser::FenceLength() const {
    const char c = CharAt(firstNonSpace_);
    if (c != '`' && c != '~') return 0;
    const size_t run = RunLength(line_, firstNonSpace_, c);
    if (run < 3) return 0;
    // With a backtick later on the line, as in "```a```", this is inline code. Tilde fences have
    // no such limit.
    if (c == '`' && line_.find('`', firstNonSpace_ + run) != std::string_view::npos) return 0;
    return run;
}

int BlockParser::TryTable(Block* paragraph) {
    std::vector<char> alignments;
    if (!ParseDelimiterRow(line_.substr(firstNonSpace_), alignments)) return 0;
    std::string& text = paragraph->text;
    // The last line of the paragraph so far is the header candidate; the line feed that AppendLine
    // put after it is left out.
    const size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t previous = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const size_t headerStart = previous == std::string::npos ? 0 : previous + 1;
    std::string header = text.substr(headerStart, end - headerStart);
    work_ += header.size() + line_.size() + 1;
    // A header with a different number of cells leaves the paragraph untouched, and the caller
    // goes on to its other tests.
    if (SplitTableRow(header).size() != alignments.size()) return 0;

    CloseUnmatched();
    const int32_t headerLine =
        paragraph->firstLine + static_cast<int32_t>(std::count(text.begin(), text.begin() + headerStart, '\n'));
    Block* table = paragraph;
    // A header that is the whole paragraph turns that block into the table. Otherwise the lines
    // above it stay a paragraph and the table opens after it, with firstLine set back from the
    // delimiter row to the header.
    if (headerStart == 0) {
        paragraph->kind = BlockKind::Table;
        text.clear();
    } else {
        text.resize(headerStart);
        CloseBlock(paragraph);
        table = OpenBlock(BlockKind::Table);
        table->firstLine = headerLine;
    }
    BlockDetail& detail = table->Detail();
    detail.alignments = std::move(alignments);
    detail.rows.push_back(std::move(header));
    detail.rowLines.push_back(headerLine);
    Touch(table);
    offset_ = line_.size();
    return 2;
}

// Returns the index of the line that closes the block, or -1 when it would not close.
// DollarRunState answers 1 for a closing line and -1 for one that rules the block out; with other
// values the search goes on to the next line.
int32_t BlockParser::MathsBlockEnd(Block* container) {
    const int sameLine = DollarRunState(line_.substr(firstNonSpace_ + 2));
    if (sameLine == 1) return index_;
    if (sameLine == -1) return -1;

    // Outermost first, as AddLine matches them. Lists are left out since they consume nothing of a
    // line.
    std::vector<const Block*> chain;
    for (const Block* b = container; b; b = b->parent)
        if (b->kind == BlockKind::BlockQuote || b->kind == BlockKind::ListItem || b->kind == BlockKind::FootnoteDef)
            chain.push_back(b);
    std::reverse(chain.begin(), chain.end());

    // The search reuses SetLine and Recompute, which overwrite the parser's current line, so that
    // state is kept here and put back before returning.
    const auto saved = std::make_tuple(line_, offset_, firstNonSpace_, indent_, blank_, indented_);
    int32_t result = -1;
    bool previousBlank = false;
    for (size_t k = static_cast<size_t>(index_) + 1; k < lines_.size(); ++k) {
        SetLine(lines_[k]);
        work_ += lines_[k].size() + chain.size() + 1;
        bool continues = true;
        for (const Block* b : chain) {
            Recompute();
            if (b->kind == BlockKind::BlockQuote) {
                // The containers are followed by the same rules as in MatchContainer but without
                // lazy continuation: a line that drops a ">" or the indentation ends the search
                // with -1.
                continues = !indented_ && CharAt(firstNonSpace_) == '>';
                if (continues) offset_ = firstNonSpace_ + 1 + (CharAt(firstNonSpace_ + 1) == ' ' ? 1 : 0);
            } else if (!blank_) {
                const int32_t need = b->kind == BlockKind::ListItem ? b->markerIndent + b->contentOffset : 4;
                continues = indent_ >= need;
                if (continues) offset_ += need;
            }
            if (!continues) break;
        }
        if (!continues) break;
        Recompute();
        if (!indented_ && FenceLength() != 0) break;
        const int state = DollarRunState(Rest());
        if (state == -1) break;
        if (state == 1) {
            // Indented text after a blank line reads as code, so a closing run there does not
            // count and the result stays -1.
            if (!(indented_ && previousBlank)) result = static_cast<int32_t>(k);
            break;
        }
        previousBlank = blank_;
    }
    std::tie(line_, offset_, firstNonSpace_, indent_, blank_, indented_) = saved;
    return result;
}

// Definitions count only at the start of the paragraph, one directly after another; the first text
// that is not one stops the loop.
void BlockParser::ExtractLinkRefDefs(Block* paragraph) {
    const std::string_view text = paragraph->text;
    size_t pos = 0;
    while (pos < text.size() && text[pos] == '[') {
        const size_t used = ParseLinkRefDef(text.substr(pos), links_);
        if (used == 0) break;
        pos += used;
    }
    // Erased once, after the loop, because `text` is a view into this very string.
    if (pos > 0) paragraph->text.erase(0, pos);
}

// Climbs from the tip to the nearest block that can hold the new one, closing the others. A
// ListItem may be asked for only while a List is the tip; no other block holds one, and the climb
// would run past the root.
Block* BlockParser::OpenBlock(BlockKind kind) {
    while (!Holds(tip_->kind, kind)) CloseBlock(tip_);
    Block* block = arena_.Make();
    block->kind = kind;
    block->parent = tip_;
    block->firstLine = block->lastLine = index_;
    block->depth = tip_->depth + 1;
    (tip_->lastChild ? tip_->lastChild->next : tip_->firstChild) = block;
    tip_->lastChild = block;
    // Starts at the parent: the new block has this line already, so a walk from it would stop at
    // once and leave its ancestors behind.
    Touch(tip_);
    tip_ = block;
    return block;
}

// Has to run before OpenBlock, so that the new block hangs under the last matched container.
// Further calls on the same line do nothing, as allClosed_ is set.
void BlockParser::CloseUnmatched() {
    if (allClosed_) return;
    while (oldTip_ && oldTip_ != lastMatched_) {
        Block* parent = oldTip_->parent;
        CloseBlock(oldTip_);
        oldTip_ = parent;
    }
    allClosed_ = true;
}

// Finishes what can be settled only with the block's full content, once, guarded by `open`.
// Children close before their parents, so a list's line numbers are complete when IsLoose reads
// them.
void BlockParser::CloseBlock(Block* block) {
    if (block->open) {
        block->open = false;
        switch (block->kind) {
        case BlockKind::List: block->tight = !IsLoose(*block); break;
        case BlockKind::Paragraph: ExtractLinkRefDefs(block); break;
        case BlockKind::CodeBlock:
            if (block->fenced) {
                // Drops the empty first line that the opening fence left in the text.
                const size_t firstEnd = block->text.find('\n');
                block->text.erase(0, firstEnd == std::string::npos ? block->text.size() : firstEnd + 1);
            } else {
                DropTrailingBlankLines(block->text);
            }
            break;
        case BlockKind::MathsBlock: {
            std::string_view text = TrimSpace(block->text);
            // The closing "$$" was stored with the last line, so it is cut off here: "x" followed
            // by a line "$$" leaves "x".
            if (text.ends_with("$$")) text = TrimSpace(text.substr(0, text.size() - 2));
            block->text = std::string(text);
            break;
        }
        default: break;
        }
    }
    tip_ = block->parent;
}

// Closing the root leaves tip_ null, and that is how AddLine knows to ignore further lines.
void BlockParser::Finish() {
    while (tip_) CloseBlock(tip_);
}

BlockTree ParseBlocks(const Lines& lines, bool maths) {
    BlockTree tree;
    // The parser fills the tree's members through references, and it gets all the lines besides
    // receiving them one by one, because MathsBlockEnd has to look ahead.
    BlockParser parser(*tree.root, tree.arena, tree.links, tree.footnotes, maths, lines, tree.work);
    for (size_t i = 0; i < lines.size(); ++i) parser.AddLine(lines[i], static_cast<int32_t>(i));
    parser.Finish();
    return tree;
}

}  // namespace md
