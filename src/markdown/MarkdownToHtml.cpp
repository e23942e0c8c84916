#include "markdown/MarkdownToHtml.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "markdown/MarkdownBlocks.h"
#include "markdown/MarkdownInline.h"
#include "markdown/MarkdownScan.h"

using md::Block;
using md::BlockKind;
using md::InlineKind;

namespace {

// The page never grows past this many bytes per byte of Markdown plus the floor, however the text is
// made: whatever expands (short table rows filled to their header's width, a long reference used over
// and over, deep quotes and lists, task boxes, footnote marks, source-line attributes) is written only
// while the page so far, that markup and the rest of the document written plainly still fit. Past that,
// the rest is written plainly: its texts escaped in <pre> blocks, table rows with the cells they have.
constexpr size_t kPagePerByte = 10;
constexpr size_t kPageFloor = size_t{1} << 20;
// Kept aside from that for what follows the last check: the closing tags of the elements still open
// (quotes and lists nest at most kMaxBlockDepth deep) and the <pre> tags around plain text between them.
constexpr size_t kClosingBytes = 8192;
// What reference links may copy from their definitions in one document, and what the empty cells
// that fill short table rows may take in all, each besides the document's own size: the rest of a long
// table keeps the cells its rows have.
constexpr size_t kReferenceBytesFloor = 65536;
constexpr size_t kFillBytesFloor = 262144;

// The most bytes that writing one source byte plainly can take: escaped, or a tab made spaces, or a
// NUL made U+FFFD.
size_t PlainBytes(unsigned char c) {
    switch (c) {
    case '"': return 6;
    case '&': return 5;
    case '<': case '>': case '\t': return 4;
    case '\0': return 3;
    default: return 1;
    }
}

// For each line as SplitLines numbers them, the most bytes that the lines from it to the end take when
// written plainly (a line feed each); one more entry, 0, for the end.
std::vector<uint64_t> PlainCostsFrom(std::string_view text) {
    std::vector<uint64_t> costs;
    size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size()) {
        uint64_t cost = 1;
        for (; i < text.size() && text[i] != '\n' && text[i] != '\r'; ++i) cost += PlainBytes(static_cast<unsigned char>(text[i]));
        costs.push_back(cost);
        if (i < text.size()) i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    }
    costs.push_back(0);
    for (size_t k = costs.size() - 1; k-- > 0;) costs[k] += costs[k + 1];
    return costs;
}

void AppendEscaped(std::string& out, std::string_view text) {
    size_t done = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity;
        switch (text[i]) {
        case '"': entity = "&quot;"; break;
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: continue;
        }
        out.append(text.substr(done, i - done));
        out += entity;
        done = i + 1;
    }
    out.append(text.substr(done));
}

// Walks one text's blocks and inlines and writes the HTML; lives for one call.
class HtmlWriter {
public:
    HtmlWriter(const MarkdownOptions& options, const md::BlockTree& tree, std::string_view text)
        : options_(options),
          footnoteDefs_(tree.footnotes),
          inlines_(&tree.links, &tree.footnotes, options.maths),
          restCosts_(PlainCostsFrom(text)),
          limit_(kPageFloor - kClosingBytes + kPagePerByte * text.size()),
          fillBytes_(kFillBytesFloor + text.size()) {
        inlines_.LimitReferenceBytes(kReferenceBytesFloor + text.size());
        // Footnotes are written at the end, wherever they stand: their plain cost stays set aside
        // until then.
        for (const auto& [label, def] : footnoteDefs_) footnoteCost_ += CostOfLines(def->firstLine, def->lastLine + 1);
    }

    void Reserve(size_t bytes) { html_.reserve(bytes); }
    void WriteBlock(Block* block, bool tight);
    void WriteFootnotes();
    MarkdownResult Result() {
        ClosePlain();
        MarkdownResult result;
        result.html = std::move(html_);
        result.title = std::move(title_);
        result.hasMaths = hasMaths_;
        result.hasDiagrams = hasDiagrams_;
        return result;
    }
    uint64_t Work() const { return work_ + inlines_.Work(); }

private:
    void Attribute(int32_t line) {
        if (!options_.sourceLines || inFootnotes_) return;
        html_ += " data-l=\"";
        html_ += std::to_string(line);
        html_ += '"';
    }
    // The plain cost of lines [from, to) of the text.
    uint64_t CostOfLines(int32_t from, int32_t to) const {
        const auto at = [&](int32_t line) {
            return restCosts_[static_cast<size_t>(std::clamp<int64_t>(line, 0, static_cast<int64_t>(restCosts_.size()) - 1))];
        };
        return from < to ? at(from) - at(to) : 0;
    }
    // Whether `markup` more bytes fit on the page with everything from the line on still to be written
    // plainly; once they do not, the writer stays plain.
    bool Fits(int32_t line, size_t markup) {
        if (!plain_ && !Room(line, markup)) plain_ = true;
        return !plain_;
    }
    bool Room(int32_t line, size_t markup) const {
        const uint64_t rest = (inFootnotes_ ? 0 : CostOfLines(line, INT32_MAX)) + footnoteCost_;
        return html_.size() + markup + rest <= limit_;
    }
    // Plain text goes into one <pre> until markup follows.
    void WritePlainText(std::string_view text) {
        if (text.empty()) return;
        if (!preOpen_) html_ += "<pre>";
        preOpen_ = true;
        AppendEscaped(html_, text);
        if (text.back() != '\n') html_ += '\n';
    }
    void ClosePlain() {
        if (preOpen_) html_ += "</pre>\n";
        preOpen_ = false;
    }
    // Closing markup of an element opened before the writer went plain.
    void Close(std::string_view tag) {
        ClosePlain();
        html_ += tag;
    }
    void WritePlain(Block* block);
    void RenderInlines(std::string_view text, std::string* plain, int32_t line);
    void WriteInlines(int32_t parent, std::string* plain, int32_t line);
    void WriteList(Block* list);
    void WriteCode(Block* block);
    void WriteDisplayMaths(Block* block, std::string_view text);
    void WriteTable(Block* block);
    std::string UniqueId(const std::string& slug);
    std::string RewriteUrl(const std::string& url, bool image) const {
        return options_.rewriteUrl ? options_.rewriteUrl(url, image) : url;
    }
    void WriteTitle(std::string& out, const std::string& title) {
        if (title.empty()) return;
        out += " title=\"";
        AppendEscaped(out, title);
        out += '"';
    }

    const MarkdownOptions& options_;
    const md::FootnoteMap& footnoteDefs_;
    md::InlineParser inlines_;
    std::string html_;
    std::string title_;
    bool hasMaths_ = false;
    bool hasDiagrams_ = false;
    std::map<std::string, int> slugCounts_;
    std::set<std::string> usedIds_;
    std::vector<std::string> footnoteOrder_;
    std::map<std::string, int, std::less<>> footnoteNumbers_;
    bool inFootnotes_ = false;
    const std::vector<uint64_t> restCosts_;  // per line: the plain cost from it to the end
    const size_t limit_;                     // the most bytes the page may take
    uint64_t footnoteCost_ = 0;              // the plain cost of the footnotes not yet written
    bool plain_ = false;                     // the page reached its limit: the rest is written plainly
    bool preOpen_ = false;
    size_t fillBytes_;  // what empty cells may still take
    uint64_t work_ = 0;
};

// Markup that one element of each kind may take, its closing tag included, beyond its text.
constexpr size_t kElementMarkup = 64;
// A list item: its tags, a task box, a source-line attribute.
constexpr size_t kItemMarkup = 192;

std::string HtmlWriter::UniqueId(const std::string& slug) {
    // A suffix is raised until the id is free: after "A" and "A" (a, a-1), a heading "A-1" gets
    // a-1-1, not a second a-1.
    int& count = slugCounts_[slug];
    std::string id = count == 0 ? slug : slug + "-" + std::to_string(count);
    while (usedIds_.count(id)) id = slug + "-" + std::to_string(++count);
    ++count;
    usedIds_.insert(id);
    return id;
}

void HtmlWriter::RenderInlines(std::string_view text, std::string* plain, int32_t line) {
    WriteInlines(inlines_.Parse(text), plain, line);
}

void HtmlWriter::WriteInlines(int32_t parent, std::string* plain, int32_t line) {
    // Emphasis and links may nest deeply: the tree is walked by its links. The children of an image go
    // to its alternative text instead of the page; images inside it add their plain text to that same
    // text as it is made, so nested images never copy one another's alternative text. Once the page is
    // full the rest is written as its text, and only elements already opened are closed.
    struct ImageFrame {
        std::string* out;
        std::string* plain;
        bool hasMaths;
        std::string html;  // the children's HTML, dropped
        std::string alt;
    };
    std::unique_ptr<ImageFrame> image;  // the outermost image being written
    int innerImages = 0;                // images open inside it
    std::string* out = &html_;
    std::vector<bool> opened;  // per open emphasis, strong, strikethrough or link: whether its tag was written
    int linkDepth = 0;
    // Markup is written to the page only while it fits; inside an image it goes to the dropped HTML.
    const auto markup = [&](size_t bytes) { return out != &html_ || Fits(line, bytes); };
    const auto enter = [&](int32_t index) -> bool {
        const md::Inline& n = inlines_.Node(index);
        switch (n.kind) {
        case InlineKind::Text:
            AppendEscaped(*out, n.content);
            if (plain) *plain += n.content;
            return false;
        case InlineKind::SoftBreak:
            *out += '\n';
            if (plain) *plain += ' ';
            return false;
        case InlineKind::HardBreak:
            *out += markup(kElementMarkup) ? "<br>\n" : "\n";
            if (plain) *plain += ' ';
            return false;
        case InlineKind::Code:
            if (markup(kElementMarkup)) {
                *out += "<code>";
                AppendEscaped(*out, n.content);
                *out += "</code>";
            } else {
                AppendEscaped(*out, n.content);
            }
            if (plain) *plain += n.content;
            return false;
        case InlineKind::RawHtml:
            if (options_.rawHtml || (!n.content.empty() && n.content[0] == '&')) *out += n.content;
            else AppendEscaped(*out, n.content);
            return false;
        case InlineKind::Emphasis:
        case InlineKind::Strong:
        case InlineKind::Strikethrough:
            opened.push_back(markup(kElementMarkup));
            if (opened.back())
                *out += n.kind == InlineKind::Emphasis ? "<em>" : n.kind == InlineKind::Strong ? "<strong>" : "<del>";
            return true;
        case InlineKind::Link: {
            const std::string url = RewriteUrl(n.content, false);
            opened.push_back((options_.rawHtml || !IsUnsafeUrl(url)) &&
                             markup(kElementMarkup + 6 * (url.size() + n.title.size())));
            if (!opened.back()) return true;
            *out += "<a href=\"";
            AppendEscaped(*out, url);
            *out += '"';
            WriteTitle(*out, n.title);
            *out += '>';
            ++linkDepth;
            return true;
        }
        case InlineKind::Image: {
            if (image) {
                ++innerImages;
                return true;
            }
            image = std::make_unique<ImageFrame>();
            image->out = out;
            image->plain = plain;
            image->hasMaths = hasMaths_;
            out = &image->html;
            plain = &image->alt;
            return true;
        }
        case InlineKind::FootnoteRef: {
            auto [it, added] = footnoteNumbers_.try_emplace(n.content, 0);
            if (added) {
                footnoteOrder_.push_back(n.content);
                it->second = static_cast<int>(footnoteOrder_.size());
            }
            if (!markup(kElementMarkup)) return false;
            const std::string number = std::to_string(it->second);
            *out += "<sup class=\"fnref\"><a href=\"#fn-" + number + "\"";
            if (added) *out += " id=\"fnref-" + number + "\"";
            *out += ">" + number + "</a></sup>";
            return false;
        }
        case InlineKind::Maths:
        case InlineKind::DisplayMaths:
            if (markup(kElementMarkup)) {
                *out += n.kind == InlineKind::Maths ? "<span class=\"math\">" : "<span class=\"math display\">";
                AppendEscaped(*out, n.content);
                *out += "</span>";
                hasMaths_ = true;
            } else {
                AppendEscaped(*out, n.content);
            }
            if (plain) *plain += n.content;
            return false;
        case InlineKind::Root:
            return true;
        }
        return false;
    };
    const auto leave = [&](int32_t index) {
        const md::Inline& n = inlines_.Node(index);
        switch (n.kind) {
        case InlineKind::Emphasis:
        case InlineKind::Strong:
        case InlineKind::Strikethrough:
            if (opened.back())
                *out += n.kind == InlineKind::Emphasis ? "</em>" : n.kind == InlineKind::Strong ? "</strong>" : "</del>";
            opened.pop_back();
            break;
        case InlineKind::Link:
            if (opened.back()) {
                *out += "</a>";
                --linkDepth;
            }
            opened.pop_back();
            break;
        case InlineKind::Image: {
            if (innerImages > 0) {
                --innerImages;
                break;
            }
            const std::unique_ptr<ImageFrame> frame = std::move(image);
            work_ += frame->alt.size();
            out = frame->out;
            plain = frame->plain;
            hasMaths_ = frame->hasMaths;
            if (plain) *plain += frame->alt;
            const std::string url = RewriteUrl(n.content, options_.images);
            if (!markup(kElementMarkup + 6 * (url.size() + frame->alt.size() + n.title.size()))) {
                AppendEscaped(*out, frame->alt);
                break;
            }
            if (options_.images) {
                *out += "<img src=\"";
                AppendEscaped(*out, url);
                *out += "\" alt=\"";
                AppendEscaped(*out, frame->alt);
                *out += '"';
                WriteTitle(*out, n.title);
                *out += '>';
                break;
            }
            const std::string_view text = frame->alt.empty() ? std::string_view(url) : std::string_view(frame->alt);
            if (linkDepth == 0 && !IsUnsafeUrl(url)) {
                *out += "<a href=\"";
                AppendEscaped(*out, url);
                *out += '"';
                WriteTitle(*out, n.title);
                *out += '>';
                AppendEscaped(*out, text);
                *out += "</a>";
            } else {
                AppendEscaped(*out, frame->alt);
            }
            break;
        }
        default:
            break;
        }
    };
    int32_t current = inlines_.Node(parent).firstChild;
    while (current != -1) {
        const bool container = enter(current);
        if (container && inlines_.Node(current).firstChild != -1) {
            current = inlines_.Node(current).firstChild;
            continue;
        }
        if (container) leave(current);
        while (inlines_.Node(current).next == -1) {
            current = inlines_.Node(current).parent;
            if (current == parent) break;
            leave(current);
        }
        current = current == parent ? -1 : inlines_.Node(current).next;
    }
}

void HtmlWriter::WritePlain(Block* block) {
    switch (block->kind) {
    case BlockKind::BlockQuote:
    case BlockKind::List:
    case BlockKind::ListItem:
    case BlockKind::Root:
        for (Block* child = block->firstChild; child; child = child->next) WritePlain(child);
        break;
    case BlockKind::Paragraph:
    case BlockKind::Heading:
    case BlockKind::CodeBlock:
    case BlockKind::HtmlBlock:
    case BlockKind::MathsBlock:
        WritePlainText(block->text);
        break;
    case BlockKind::Table:
        for (const std::string& row : block->Detail().rows) WritePlainText(row);
        break;
    case BlockKind::ThematicBreak:
    case BlockKind::FootnoteDef:
        break;
    }
}

void HtmlWriter::WriteBlock(Block* block, bool tight) {
    size_t markup = kElementMarkup;
    switch (block->kind) {
    case BlockKind::ListItem:
    case BlockKind::Root:
    case BlockKind::FootnoteDef:
    case BlockKind::Table:  // counts its rows itself
        markup = 0;
        break;
    case BlockKind::Heading:
        markup += block->text.size();  // the id
        break;
    case BlockKind::CodeBlock:
        markup += 6 * block->Info().size();  // the language
        break;
    default:
        break;
    }
    if (plain_ || (markup > 0 && !Fits(block->firstLine, markup))) {
        WritePlain(block);
        return;
    }
    switch (block->kind) {
    case BlockKind::BlockQuote:
        html_ += "<blockquote";
        Attribute(block->firstLine);
        html_ += ">\n";
        for (Block* child = block->firstChild; child; child = child->next) WriteBlock(child, false);
        Close("</blockquote>\n");
        break;
    case BlockKind::List:
        WriteList(block);
        break;
    case BlockKind::ListItem:
    case BlockKind::Root:
        for (Block* child = block->firstChild; child; child = child->next) WriteBlock(child, tight);
        break;
    case BlockKind::Paragraph: {
        const std::string_view text = md::TrimSpace(block->text);
        if (text.empty()) break;
        if (!tight) {
            html_ += "<p";
            Attribute(block->firstLine);
            html_ += '>';
        }
        RenderInlines(text, nullptr, block->firstLine);
        html_ += tight ? "\n" : "</p>\n";
        break;
    }
    case BlockKind::Heading: {
        // The id comes from the heading's plain text, which is only known once its inlines are written.
        std::string plain;
        const size_t innerStart = html_.size();
        RenderInlines(md::TrimSpace(block->text), &plain, block->firstLine);
        const std::string inner = html_.substr(innerStart);
        html_.resize(innerStart);
        const std::string_view trimmed = md::TrimSpace(plain);
        if (title_.empty()) title_ = std::string(trimmed);
        std::string slug = HeadingSlug(trimmed);
        if (slug.empty()) slug = "section";
        const std::string level = std::to_string(block->level);
        html_ += "<h" + level + " id=\"";
        AppendEscaped(html_, UniqueId(slug));
        html_ += '"';
        Attribute(block->firstLine);
        html_ += '>';
        html_ += inner;
        html_ += "</h" + level + ">\n";
        break;
    }
    case BlockKind::CodeBlock:
        WriteCode(block);
        break;
    case BlockKind::HtmlBlock:
        if (options_.rawHtml) {
            html_ += block->text;
        } else {
            if (!tight) {
                html_ += "<p";
                Attribute(block->firstLine);
                html_ += '>';
            }
            AppendEscaped(html_, md::TrimSpace(block->text));
            html_ += tight ? "\n" : "</p>\n";
        }
        break;
    case BlockKind::ThematicBreak:
        html_ += "<hr";
        Attribute(block->firstLine);
        html_ += ">\n";
        break;
    case BlockKind::Table:
        WriteTable(block);
        break;
    case BlockKind::MathsBlock:
        WriteDisplayMaths(block, block->text);
        break;
    case BlockKind::FootnoteDef:
        break;
    }
}

void HtmlWriter::WriteList(Block* list) {
    // 0: not a task item; 1: open; 2: ticked.
    std::vector<int> tasks;
    bool anyTask = false;
    for (Block* item = list->firstChild; item; item = item->next) {
        int task = 0;
        Block* first = item->firstChild;
        if (first && first->kind == BlockKind::Paragraph) {
            const std::string& t = first->text;
            if (t.size() > 2 && t[0] == '[' && t[2] == ']' && (t[1] == ' ' || t[1] == 'x' || t[1] == 'X') &&
                (t.size() == 3 || t[3] == ' ' || t[3] == '\n'))
                task = t[1] == ' ' ? 1 : 2;
        }
        anyTask = anyTask || task != 0;
        tasks.push_back(task);
    }
    html_ += list->ordered ? "<ol" : "<ul";
    if (list->ordered && list->start != 1) html_ += " start=\"" + std::to_string(list->start) + "\"";
    if (anyTask) html_ += " class=\"tasks\"";
    Attribute(list->firstLine);
    html_ += ">\n";
    size_t index = 0;
    Block* item = list->firstChild;
    for (; item && Fits(item->firstLine, kItemMarkup); item = item->next, ++index) {
        html_ += "<li";
        if (tasks[index]) html_ += " class=\"task\"";
        Attribute(item->firstLine);
        html_ += '>';
        if (tasks[index]) {
            // The box stands for the marker, which leaves the item's text.
            std::string& t = item->firstChild->text;
            t.erase(0, t.size() > 3 ? 4 : 3);
        }
        if (tasks[index] == 2)
            html_ += "<span class=\"cb on\" role=\"checkbox\" aria-checked=\"true\" aria-disabled=\"true\"></span>";
        else if (tasks[index] == 1)
            html_ += "<span class=\"cb\" role=\"checkbox\" aria-checked=\"false\" aria-disabled=\"true\"></span>";
        if (!list->tight) html_ += '\n';
        for (Block* child = item->firstChild; child; child = child->next) WriteBlock(child, list->tight);
        if (list->tight && !html_.empty() && html_.back() == '\n') html_.pop_back();
        Close("</li>\n");
    }
    Close(list->ordered ? "</ol>\n" : "</ul>\n");
    // Items past the page's limit follow the list as they stand.
    for (; item; item = item->next) WritePlain(item);
}

void HtmlWriter::WriteCode(Block* block) {
    std::string_view text = block->text;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::string_view info = block->Info();
    const std::string language(info.substr(0, info.find_first_of(" \t{,")));
    if (language == "math") {
        WriteDisplayMaths(block, text);
        return;
    }
    if (language == "mermaid" && options_.diagrams) {
        html_ += "<pre class=\"mermaid\"";
        Attribute(block->firstLine);
        html_ += '>';
        AppendEscaped(html_, text);
        html_ += "</pre>\n";
        hasDiagrams_ = true;
        return;
    }
    std::string highlighted;
    if (!language.empty() && options_.highlight) highlighted = options_.highlight(language, std::string(text));
    // Colouring that would not fit leaves the code plain.
    if (!Room(block->firstLine, kElementMarkup + highlighted.size())) highlighted.clear();
    html_ += "<pre";
    Attribute(block->firstLine);
    html_ += "><code";
    if (!language.empty()) {
        html_ += " class=\"language-";
        AppendEscaped(html_, language);
        html_ += '"';
    }
    html_ += '>';
    if (!highlighted.empty()) html_ += highlighted;
    else AppendEscaped(html_, text);
    html_ += "</code></pre>\n";
}

void HtmlWriter::WriteDisplayMaths(Block* block, std::string_view text) {
    html_ += "<div class=\"math display\"";
    Attribute(block->firstLine);
    html_ += '>';
    AppendEscaped(html_, md::TrimSpace(text));
    html_ += "</div>\n";
    hasMaths_ = true;
}

void HtmlWriter::WriteTable(Block* block) {
    const md::BlockDetail& table = block->Detail();
    const size_t columns = table.alignments.size();
    const auto align = [&](size_t column) -> std::string_view {
        switch (table.alignments[column]) {
        case 'l': return " style=\"text-align:left\"";
        case 'c': return " style=\"text-align:center\"";
        case 'r': return " style=\"text-align:right\"";
        default: return "";
        }
    };
    // The markup of the cells before each column: what a row takes for its cells, and the empty cells
    // that fill a short row, cost a subtraction.
    std::vector<size_t> cellMarkup(columns + 1, 0);
    for (size_t column = 0; column < columns; ++column)
        cellMarkup[column + 1] = cellMarkup[column] + 9 + align(column).size();
    constexpr size_t kRowMarkup = 48;  // <tr>, its source line and </tr>, the table's own tags

    // A row is written with the cells it has, and filled up to the header's width while that fits;
    // once not even its own cells fit, the table ends there and the rest of its rows follow plainly.
    const auto writeRow = [&](size_t row, const char* cellTag, int32_t line) -> bool {
        const std::vector<std::string> cells =
            row < table.rows.size() ? md::SplitTableRow(table.rows[row]) : std::vector<std::string>();
        const size_t own = std::min(cells.size(), columns);
        if (!Fits(line, kRowMarkup + cellMarkup[own])) return false;
        const size_t fill = cellMarkup[columns] - cellMarkup[own];
        const bool filled = fill <= fillBytes_ && Room(line, kRowMarkup + cellMarkup[columns]);
        if (filled) fillBytes_ -= fill;
        const size_t written = filled ? columns : own;
        work_ += written + 1;
        if (row > 0) {
            html_ += "<tr";
            Attribute(line);
            html_ += '>';
        }
        for (size_t column = 0; column < written; ++column) {
            html_ += '<';
            html_ += cellTag;
            html_ += align(column);
            html_ += '>';
            if (column < cells.size()) RenderInlines(md::TrimSpace(cells[column]), nullptr, line);
            html_ += "</";
            html_ += cellTag;
            html_ += '>';
        }
        if (row > 0) html_ += "</tr>\n";
        return true;
    };
    if (!Fits(block->firstLine, kRowMarkup + cellMarkup[columns])) {
        WritePlain(block);
        return;
    }
    html_ += "<table";
    Attribute(block->firstLine);
    html_ += ">\n<thead>\n<tr>";
    writeRow(0, "th", block->firstLine);
    html_ += "</tr>\n</thead>\n";
    size_t row = 1;
    if (table.rows.size() > 1) {
        html_ += "<tbody>\n";
        for (; row < table.rows.size(); ++row) {
            const int32_t line = row < table.rowLines.size() && table.rowLines[row] >= 0 ? table.rowLines[row] : block->firstLine;
            if (plain_ || !writeRow(row, "td", line)) break;
        }
        Close("</tbody>\n");
    }
    Close("</table>\n");
    for (; row < table.rows.size(); ++row) WritePlainText(table.rows[row]);
}

void HtmlWriter::WriteFootnotes() {
    if (footnoteOrder_.empty()) return;
    if (plain_) {
        // As they stand, after the rest.
        for (size_t i = 0; i < footnoteOrder_.size(); ++i) {
            const auto it = footnoteDefs_.find(footnoteOrder_[i]);
            if (it != footnoteDefs_.end())
                for (Block* child = it->second->firstChild; child; child = child->next) WritePlain(child);
        }
        return;
    }
    inFootnotes_ = true;
    html_ += "<section class=\"footnotes\">\n<ol>\n";
    // Footnotes first referenced inside this section are appended to the order as it is walked.
    for (size_t i = 0; i < footnoteOrder_.size(); ++i) {
        const auto it = footnoteDefs_.find(footnoteOrder_[i]);
        if (it == footnoteDefs_.end()) continue;
        Block* def = it->second;
        const uint64_t cost = CostOfLines(def->firstLine, def->lastLine + 1);
        if (plain_ || !Fits(def->firstLine, kItemMarkup)) {
            for (Block* child = def->firstChild; child; child = child->next) WritePlain(child);
        } else {
            const std::string number = std::to_string(i + 1);
            html_ += "<li id=\"fn-" + number + "\">\n";
            for (Block* child = def->firstChild; child; child = child->next) WriteBlock(child, false);
            ClosePlain();
            const std::string back = " <a href=\"#fnref-" + number + "\" class=\"fnback\">&#8617;</a>";
            if (html_.size() >= 5 && html_.compare(html_.size() - 5, 5, "</p>\n") == 0) html_.insert(html_.size() - 5, back);
            else html_ += back;
            html_ += "</li>\n";
        }
        footnoteCost_ -= std::min(footnoteCost_, cost);
    }
    Close("</ol>\n</section>\n");
    inFootnotes_ = false;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscaped(out, text);
    return out;
}

bool IsUnsafeUrl(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (scheme.empty() && static_cast<unsigned char>(c) <= ' ') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        scheme += c;
        if (scheme.size() > 10) return false;
    }
    return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

std::string HeadingSlug(std::string_view text) {
    std::string slug;
    slug.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || (c >= '0' && c <= '9') || c == '_') slug += ch;
        else if (c >= 'A' && c <= 'Z') slug += static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') slug += ch;
        else if (c == ' ' || c == '-') slug += '-';
    }
    return slug;
}

namespace {

MarkdownResult Render(std::string_view text, const MarkdownOptions& options, uint64_t* work) {
    const md::Lines lines = md::SplitLines(text);
    md::BlockTree tree = md::ParseBlocks(lines, options.maths);
    HtmlWriter writer(options, tree, text);
    // The HTML is usually a little longer than its Markdown: one reservation spares the copies of
    // a growing string, and pages reserved but never written cost nothing.
    writer.Reserve(text.size() + text.size() / 2);
    for (Block* child = tree.root->firstChild; child; child = child->next) writer.WriteBlock(child, false);
    writer.WriteFootnotes();
    if (work) *work = tree.work + writer.Work();
    return writer.Result();
}

}  // namespace

MarkdownResult MarkdownToHtml(std::string_view text, const MarkdownOptions& options) {
    return Render(text, options, nullptr);
}

uint64_t MarkdownWork(std::string_view text, const MarkdownOptions& options) {
    uint64_t work = 0;
    Render(text, options, &work);
    return work;
}
