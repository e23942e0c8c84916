// Orvane's Markdown renderer: one call turns a UTF-8 Markdown text into an HTML fragment, the title of
// its first heading and whether it holds maths or diagrams. CommonMark with tables, task lists,
// strikethrough, bare-URL and e-mail links, footnotes, dollar maths, "math" and "mermaid" fences,
// heading ids and source-line attributes. The preview, the HTML export and the assistant's answers use
// it; it keeps nothing between calls and never fails.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct MarkdownOptions {
    // Maps the destination of every link, autolink and image before it is written; empty: unchanged.
    std::function<std::string(const std::string& url, bool image)> rewriteUrl;
    // The highlighted HTML of a fenced code block's text, or "" for plain escaped text.
    std::function<std::string(const std::string& language, const std::string& code)> highlight;
    bool sourceLines = false;  // data-l="N" on blocks, N the 0-based source line
    bool maths = false;        // $...$, $$...$$ and "$$" blocks are maths
    bool rawHtml = false;      // HTML blocks and inline tags pass through; off: written as text
    bool images = false;       // images are img elements; off: links to the image
    bool diagrams = false;     // "mermaid" fences are diagram blocks
};

struct MarkdownResult {
    std::string html;
    std::string title;  // the plain text of the first non-empty heading
    bool hasMaths = false;
    bool hasDiagrams = false;
};

MarkdownResult MarkdownToHtml(std::string_view text, const MarkdownOptions& options);
// The work MarkdownToHtml does on a text, in the steps of its searches and walks: each byte a search
// ahead or back reads, each entry a walk over the emphasis or bracket stack passes, each line matched
// against the open blocks, each byte of alternative text and each table cell written. It grows linearly
// with the text, whatever the text holds.
uint64_t MarkdownWork(std::string_view text, const MarkdownOptions& options);

// Escapes the double quote, ampersand, less-than and greater-than signs; the apostrophe stays.
std::string HtmlEscape(std::string_view text);
// A javascript:, vbscript: or data: URL, its scheme read as browsers read it (ASCII case folded, tabs
// and line breaks dropped, leading spaces and controls skipped).
bool IsUnsafeUrl(std::string_view url);
// The id of a heading from its plain text, before it is made unique.
std::string HeadingSlug(std::string_view text);
