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

// Rows with fewer cells than their table's header get empty ones, up to this many in a document plus
// one for each byte of its text; past that they keep only the cells they have. A long header over many
// one-cell rows would otherwise make HTML without end (2,000 columns and 70,000 rows fit in 143 KB).
constexpr size_t kFilledCellsFloor = 65536;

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
    HtmlWriter(const MarkdownOptions& options, const md::BlockTree& tree, size_t textBytes)
        : options_(options),
          footnoteDefs_(tree.footnotes),
          inlines_(&tree.links, &tree.footnotes, options.maths),
          fillableCells_(kFilledCellsFloor + textBytes) {}

    void Reserve(size_t bytes) { html_.reserve(bytes); }
    void WriteBlock(Block* block, bool tight);
    void WriteFootnotes();
    MarkdownResult Result() {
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
    void RenderInlines(std::string_view text, std::string* plain);
    void WriteInlines(int32_t parent, std::string* plain);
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
    size_t fillableCells_;  // empty cells that short table rows may still get
    uint64_t work_ = 0;
};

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

void HtmlWriter::RenderInlines(std::string_view text, std::string* plain) {
    WriteInlines(inlines_.Parse(text), plain);
}

void HtmlWriter::WriteInlines(int32_t parent, std::string* plain) {
    // Emphasis and links may nest deeply: the tree is walked by its links. The children of an image go
    // to its alternative text instead of the page; images inside it add their plain text to that same
    // text as it is made, so nested images never copy one another's alternative text.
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
    std::vector<bool> linkWritten;  // per open link: whether its <a> was written
    int linkDepth = 0;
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
            *out += "<br>\n";
            if (plain) *plain += ' ';
            return false;
        case InlineKind::Code:
            *out += "<code>";
            AppendEscaped(*out, n.content);
            *out += "</code>";
            if (plain) *plain += n.content;
            return false;
        case InlineKind::RawHtml:
            if (options_.rawHtml || (!n.content.empty() && n.content[0] == '&')) *out += n.content;
            else AppendEscaped(*out, n.content);
            return false;
        case InlineKind::Emphasis: *out += "<em>"; return true;
        case InlineKind::Strong: *out += "<strong>"; return true;
        case InlineKind::Strikethrough: *out += "<del>"; return true;
        case InlineKind::Link: {
            const std::string url = RewriteUrl(n.content, false);
            linkWritten.push_back(options_.rawHtml || !IsUnsafeUrl(url));
            if (!linkWritten.back()) return true;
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
            const std::string number = std::to_string(it->second);
            *out += "<sup class=\"fnref\"><a href=\"#fn-" + number + "\"";
            if (added) *out += " id=\"fnref-" + number + "\"";
            *out += ">" + number + "</a></sup>";
            return false;
        }
        case InlineKind::Maths:
        case InlineKind::DisplayMaths:
            *out += n.kind == InlineKind::Maths ? "<span class=\"math\">" : "<span class=\"math display\">";
            AppendEscaped(*out, n.content);
            *out += "</span>";
            if (plain) *plain += n.content;
            hasMaths_ = true;
            return false;
        case InlineKind::Root:
            return true;
        }
        return false;
    };
    const auto leave = [&](int32_t index) {
        const md::Inline& n = inlines_.Node(index);
        switch (n.kind) {
        case InlineKind::Emphasis: *out += "</em>"; break;
        case InlineKind::Strong: *out += "</strong>"; break;
        case InlineKind::Strikethrough: *out += "</del>"; break;
        case InlineKind::Link:
            if (linkWritten.back()) {
                *out += "</a>";
                --linkDepth;
            }
            linkWritten.pop_back();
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
            if (options_.images) {
                *out += "<img src=\"";
                AppendEscaped(*out, RewriteUrl(n.content, true));
                *out += "\" alt=\"";
                AppendEscaped(*out, frame->alt);
                *out += '"';
                WriteTitle(*out, n.title);
                *out += '>';
                break;
            }
            const std::string url = RewriteUrl(n.content, false);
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

void HtmlWriter::WriteBlock(Block* block, bool tight) {
    switch (block->kind) {
    case BlockKind::BlockQuote:
        html_ += "<blockquote";
        Attribute(block->firstLine);
        html_ += ">\n";
        for (Block* child = block->firstChild; child; child = child->next) WriteBlock(child, false);
        html_ += "</blockquote>\n";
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
        RenderInlines(text, nullptr);
        html_ += tight ? "\n" : "</p>\n";
        break;
    }
    case BlockKind::Heading: {
        // The id comes from the heading's plain text, which is only known once its inlines are written.
        std::string inner, plain;
        std::swap(inner, html_);
        RenderInlines(md::TrimSpace(block->text), &plain);
        std::swap(inner, html_);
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
            std::string& t = first->text;
            if (t.size() > 2 && t[0] == '[' && t[2] == ']' && (t[1] == ' ' || t[1] == 'x' || t[1] == 'X') &&
                (t.size() == 3 || t[3] == ' ' || t[3] == '\n')) {
                task = t[1] == ' ' ? 1 : 2;
                t.erase(0, t.size() > 3 ? 4 : 3);
            }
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
    for (Block* item = list->firstChild; item; item = item->next, ++index) {
        html_ += "<li";
        if (tasks[index]) html_ += " class=\"task\"";
        Attribute(item->firstLine);
        html_ += '>';
        if (tasks[index] == 2)
            html_ += "<span class=\"cb on\" role=\"checkbox\" aria-checked=\"true\" aria-disabled=\"true\"></span>";
        else if (tasks[index] == 1)
            html_ += "<span class=\"cb\" role=\"checkbox\" aria-checked=\"false\" aria-disabled=\"true\"></span>";
        if (!list->tight) html_ += '\n';
        for (Block* child = item->firstChild; child; child = child->next) WriteBlock(child, list->tight);
        if (list->tight && !html_.empty() && html_.back() == '\n') html_.pop_back();
        html_ += "</li>\n";
    }
    html_ += list->ordered ? "</ol>\n" : "</ul>\n";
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
    html_ += "<pre";
    Attribute(block->firstLine);
    html_ += "><code";
    if (!language.empty()) {
        html_ += " class=\"language-";
        AppendEscaped(html_, language);
        html_ += '"';
    }
    html_ += '>';
    std::string highlighted;
    if (!language.empty() && options_.highlight) highlighted = options_.highlight(language, std::string(text));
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
    const auto align = [&](size_t column) -> const char* {
        switch (table.alignments[column]) {
        case 'l': return " style=\"text-align:left\"";
        case 'c': return " style=\"text-align:center\"";
        case 'r': return " style=\"text-align:right\"";
        default: return "";
        }
    };
    const auto writeRow = [&](size_t row, const char* cellTag) {
        const std::vector<std::string> cells =
            row < table.rows.size() ? md::SplitTableRow(table.rows[row]) : std::vector<std::string>();
        size_t written = columns;
        if (cells.size() < columns) {
            const size_t missing = std::min(columns - cells.size(), fillableCells_);
            fillableCells_ -= missing;
            written = cells.size() + missing;
        }
        work_ += written + 1;
        for (size_t column = 0; column < written; ++column) {
            html_ += '<';
            html_ += cellTag;
            html_ += align(column);
            html_ += '>';
            if (column < cells.size()) RenderInlines(md::TrimSpace(cells[column]), nullptr);
            html_ += "</";
            html_ += cellTag;
            html_ += '>';
        }
    };
    html_ += "<table";
    Attribute(block->firstLine);
    html_ += ">\n<thead>\n<tr>";
    writeRow(0, "th");
    html_ += "</tr>\n</thead>\n";
    if (table.rows.size() > 1) {
        html_ += "<tbody>\n";
        for (size_t row = 1; row < table.rows.size(); ++row) {
            html_ += "<tr";
            const int32_t line = row < table.rowLines.size() ? table.rowLines[row] : -1;
            Attribute(line >= 0 ? line : block->firstLine);
            html_ += '>';
            writeRow(row, "td");
            html_ += "</tr>\n";
        }
        html_ += "</tbody>\n";
    }
    html_ += "</table>\n";
}

void HtmlWriter::WriteFootnotes() {
    if (footnoteOrder_.empty()) return;
    inFootnotes_ = true;
    html_ += "<section class=\"footnotes\">\n<ol>\n";
    // Footnotes first referenced inside this section are appended to the order as it is walked.
    for (size_t i = 0; i < footnoteOrder_.size(); ++i) {
        const auto it = footnoteDefs_.find(footnoteOrder_[i]);
        const std::string number = std::to_string(i + 1);
        html_ += "<li id=\"fn-" + number + "\">\n";
        if (it != footnoteDefs_.end())
            for (Block* child = it->second->firstChild; child; child = child->next) WriteBlock(child, false);
        const std::string back = " <a href=\"#fnref-" + number + "\" class=\"fnback\">&#8617;</a>";
        if (html_.size() >= 5 && html_.compare(html_.size() - 5, 5, "</p>\n") == 0) html_.insert(html_.size() - 5, back);
        else html_ += back;
        html_ += "</li>\n";
    }
    html_ += "</ol>\n</section>\n";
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
    HtmlWriter writer(options, tree, text.size());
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
