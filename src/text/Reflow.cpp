#include "text/Reflow.h"

#include <algorithm>

#include "base/Settings.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "shell/Host.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The last column confirmed in the Wrap Lines dialog; 0 until one was.
int g_wrapColumn = 0;
constexpr int kNarrowestColumn = 10;

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), IsBlankByte); }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<std::string> WrapWords(std::string_view text, size_t width, std::string_view indentation) {
    std::vector<std::string> result;
    std::string current(indentation);
    const size_t indentLength = text::CharacterCount(indentation);
    size_t length = indentLength;
    bool holdsWord = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string_view word = text.substr(i, end - i);
        const size_t wordLength = text::CharacterCount(word);
        if (holdsWord && length + 1 + wordLength > width) {
            result.push_back(std::move(current));
            current.assign(indentation);
            length = indentLength;
            holdsWord = false;
        }
        if (holdsWord) {
            current += ' ';
            ++length;
        }
        current.append(word);
        length += wordLength;
        holdsWord = true;
        i = end;
    }
    if (holdsWord || result.empty()) result.push_back(std::move(current));
    return result;
}

std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, int column, bool join) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size();) {
        if (IsBlankLine(lines[i])) {
            out.push_back(lines[i++]);
            continue;
        }
        const std::string& first = lines[i];
        const std::string indentation = first.substr(0, first.find_first_not_of(" \t"));
        std::string joined;
        for (; i < lines.size() && !IsBlankLine(lines[i]); ++i) {
            if (!joined.empty()) joined += ' ';
            joined.append(TrimBlanks(lines[i]));
        }
        if (join) {
            out.push_back(indentation + joined);
        } else {
            for (std::string& line : WrapWords(joined, static_cast<size_t>(std::max(column, kNarrowestColumn)), indentation))
                out.push_back(std::move(line));
        }
    }
    return out;
}

void Reflow(EditorView& view, int column, bool join) {
    TransformLines(view, [&](std::vector<std::string>& lines) { lines = ReflowLines(lines, column, join); });
}

void WrapLinesDialog(WindowHost* frame, EditorView& view) {
    if (g_wrapColumn == 0 && frame)
        g_wrapColumn = TheSettings.Layouts[static_cast<size_t>(frame->Mode())].EdgeColumn;
    if (g_wrapColumn == 0) g_wrapColumn = DefaultLayout(UiMode::Simple).EdgeColumn;
    dialogs::Form form(Tr(L"Wrap Lines"), 380);
    form.AddNumber(Tr(L"Wrap at column"), &g_wrapColumn, kNarrowestColumn, 10000);
    form.AddNote(Tr(L"Paragraphs (separated by blank lines) are re-flowed, keeping their indentation."));
    if (form.Run(frame ? frame->Window() : nullptr)) Reflow(view, g_wrapColumn, false);
}

}  // namespace ted
