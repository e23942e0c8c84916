/*
 * Puts a running number, or a fixed prefix and suffix, on lines of text. LineNumberer numbers one
 * line at a time, and both NumberLines and the dialog drive it, so they write the same result.
 * Each dialog binds its fields to the globals below, takes its values from them once the form is
 * confirmed, and passes RewriteLines a callback that appends the new line to out. The counter
 * lives in the LineNumberer, so lines must reach it in order and each run needs a fresh one.
 */
#include "text/NumberLines.h"

#include <climits>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "shell/Host.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The dialogs' last values, kept for the rest of the run.
int g_start = 1;
int g_step = 1;
int g_width = 0;
bool g_zeros = false;
std::wstring g_format = L"{n}. ";
bool g_skipBlankNumbering = false;
std::wstring g_prefix;
std::wstring g_suffix;
bool g_skipEmptyPrefix = true;

// An empty line counts as blank too, since the search finds nothing in it either.
bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string NumberText(int64_t number, int width, bool zeros) {
    std::string digits = std::to_string(number);
    // The width is a minimum and a longer number is never cut: 7 at width 3 gives "007", -5 at
    // width 4 gives "00-5". Testing for a positive width first keeps a negative one from turning
    // into a huge size_t.
    if (width > 0 && digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), zeros ? '0' : ' ');
    return digits;
}

void NumberLines(std::vector<std::string>& lines, const Numbering& numbering) {
    LineNumberer numberer(numbering);
    for (std::string& line : lines) {
        // Write appends to its output while reading the line, so the result is built apart and
        // moved in afterwards.
        std::string numbered;
        numberer.Write(line, numbered);
        line = std::move(numbered);
    }
}

LineNumberer::LineNumberer(const Numbering& numbering) : numbering_(numbering), counter_(numbering.start) {
    // The format cut at its "{n}"s once, so each line costs only its number.
    const std::string_view format = numbering.format;
    for (size_t from = 0;;) {
        const size_t at = format.find("{n}", from);
        // There is one piece more than there are "{n}"s: "[{n}] " gives "[" and "] ". A format
        // without "{n}" stays one piece, and no number is written.
        pieces_.emplace_back(format.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 3;
    }
}

void LineNumberer::Write(std::string_view line, std::string& out) {
    // Returning before the counter moves leaves no gap: "a", "", "b" from 1 get 1, nothing and 2.
    if (numbering_.skipBlank && IsBlankLine(line)) {
        out += line;
        return;
    }
    const std::string number = NumberText(counter_, numbering_.width, numbering_.zeros);
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (i) out += number;
        out += pieces_[i];
    }
    out += line;
    counter_ += numbering_.step;
}

void AddPrefixSuffix(std::vector<std::string>& lines, std::string_view prefix, std::string_view suffix,
                     bool skipEmpty) {
    for (std::string& line : lines) {
        if (skipEmpty && line.empty()) continue;
        line.insert(0, prefix);
        line.append(suffix);
    }
}

void NumberLinesDialog(WindowHost* frame, EditorView& view) {
    dialogs::Form form(Tr(L"Number Lines"), 420);
    form.AddNumber(Tr(L"Start at"), &g_start, INT_MIN, INT_MAX);
    form.AddNumber(Tr(L"Step"), &g_step, INT_MIN, INT_MAX);
    form.AddNumber(Tr(L"Minimum width"), &g_width, 0, 20);
    form.AddCheck(Tr(L"Pad with zeros"), &g_zeros);
    form.AddEdit(Tr(L"Prefix format"), &g_format);
    form.AddCheck(Tr(L"Skip empty lines"), &g_skipBlankNumbering);
    form.AddNote(Tr(L"{n} is replaced by the number, e.g. \"{n}. \", \"[{n}] \" or \"{n}\\t\"."));
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    Numbering numbering;
    numbering.start = g_start;
    numbering.step = g_step;
    numbering.width = g_width;
    numbering.zeros = g_zeros;
    numbering.format = TypedText(g_format);
    numbering.skipBlank = g_skipBlankNumbering;
    // Made outside the callback so that the count carries on from line to line.
    LineNumberer numberer(numbering);
    RewriteLines(view, [&](std::string_view line, size_t, std::string& out) { numberer.Write(line, out); });
}

void PrefixSuffixDialog(WindowHost* frame, EditorView& view) {
    dialogs::Form form(Tr(L"Add Prefix / Suffix"), 420);
    form.AddEdit(Tr(L"Prefix"), &g_prefix);
    form.AddEdit(Tr(L"Suffix"), &g_suffix);
    form.AddCheck(Tr(L"Skip empty lines"), &g_skipEmptyPrefix);
    form.AddNote(Tr(L"Use \\t for a tab."));
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    const std::string prefix = TypedText(g_prefix);
    const std::string suffix = TypedText(g_suffix);
    const bool skipEmpty = g_skipEmptyPrefix;
    RewriteLines(view, [&](std::string_view line, size_t, std::string& out) {
        // Only a line without any byte is skipped here, while one of spaces still gets both parts.
        if (skipEmpty && line.empty()) return;
        out += prefix;
        out += line;
        out += suffix;
    });
}

}  // namespace ted
