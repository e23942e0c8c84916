#include "text/Comments.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace text {
namespace {

constexpr int kNoticeMilliseconds = 5000;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

// Whether the text is exactly one block comment: it opens and closes with the markers, and no end
// marker inside closes the opening one before the last (nested pairs are counted).
bool IsOneBlockComment(std::string_view text, const std::string& open, const std::string& close) {
    if (text.size() < open.size() + close.size()) return false;
    if (text.substr(0, open.size()) != open || text.substr(text.size() - close.size()) != close) return false;
    const size_t closing = text.size() - close.size();
    int depth = 0;
    size_t pos = open.size();
    while (pos < closing) {
        if (pos + open.size() <= closing && text.substr(pos, open.size()) == open) {
            ++depth;
            pos += open.size();
        } else if (pos + close.size() <= closing && text.substr(pos, close.size()) == close) {
            if (depth == 0) return false;
            --depth;
            pos += close.size();
        } else {
            ++pos;
        }
    }
    return true;
}

// The new text selected, without scrolling: the caret's line comes into view by itself when it is off
// the screen (scrolling a long line into view lays it out whole).
void SelectNew(EditorView& view, int64_t start, int64_t end) {
    view.Call(SCI_SETSELECTION, U(end), start);
    const int64_t shown = view.Call(SCI_VISIBLEFROMDOCLINE, U(view.Call(SCI_LINEFROMPOSITION, U(end))));
    const int64_t first = view.Call(SCI_GETFIRSTVISIBLELINE);
    if (shown < first || shown >= first + view.Call(SCI_LINESONSCREEN)) view.Call(SCI_SETFIRSTVISIBLELINE, U(shown));
}

// The text of the selection (or of the caret's line from its indentation) made one block comment, or
// one taken apart, on a copy off the window's thread.
void ToggleBlock(EditorView& view, const std::string& open, const std::string& close) {
    int64_t start = view.Call(SCI_GETSELECTIONSTART);
    int64_t end = view.Call(SCI_GETSELECTIONEND);
    if (start == end) {
        const int64_t line = view.Call(SCI_LINEFROMPOSITION, U(start));
        start = view.Call(SCI_GETLINEINDENTPOSITION, U(line));
        end = view.Call(SCI_GETLINEENDPOSITION, U(line));
    }
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Commenting...");
    edit.spans = {{start, end}};
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        const std::string& text = in[0];
        if (IsOneBlockComment(text, open, close)) {
            std::string_view inner(text);
            inner = inner.substr(open.size(), inner.size() - open.size() - close.size());
            if (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
            if (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
            out[0] = inner;
        } else {
            out[0].reserve(text.size() + open.size() + close.size() + 2);
            out[0] = open + " ";
            out[0] += text;
            out[0] += " " + close;
        }
        return true;
    };
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    if (result.end == dialogs::EditEnd::Changed || result.end == dialogs::EditEnd::Unchanged)
        SelectNew(view, start, start + result.lengths[0]);
}

// The column a tab at column reaches.
int64_t NextTab(int64_t column, int64_t width) { return (column / width + 1) * width; }

// The line comments of the whole lines in text (lines of the document, without the last one's break)
// toggled: taken off when every line with text starts with the marker after its indentation, else put
// on every such line at the smallest indentation of them, so that the markers stand in one column.
// Blank lines stay as they are; false when every line is blank.
bool ToggleLineComments(std::string_view text, const std::string& marker, int64_t tabWidth, std::string& out) {
    struct Line {
        size_t start, indent, end;  // its start, its first byte after the indentation, its end before its break
    };
    std::vector<Line> lines;
    bool allCommented = true;
    bool anyText = false;
    int64_t indentation = INT64_MAX;
    for (size_t at = 0;;) {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        size_t indent = at;
        int64_t column = 0;
        while (indent < end && (text[indent] == ' ' || text[indent] == '\t')) {
            column = text[indent] == '\t' ? NextTab(column, tabWidth) : column + 1;
            ++indent;
        }
        lines.push_back({at, indent, end});
        if (indent < end) {
            anyText = true;
            indentation = std::min(indentation, column);
            if (text.substr(indent, std::min(marker.size(), end - indent)) != marker) allCommented = false;
        }
        dialogs::StopPoint();
        if (end >= text.size()) break;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    if (!anyText) return false;
    out.reserve(text.size() + (allCommented ? 0 : lines.size() * (marker.size() + 1)));
    size_t copied = 0;  // text before this is in out
    for (const Line& line : lines) {
        if (line.indent == line.end) continue;
        if (allCommented) {
            out.append(text.substr(copied, line.indent - copied));
            size_t past = line.indent + marker.size();
            if (past < text.size() && text[past] == ' ') ++past;
            copied = past;
        } else {
            // Where the smallest indentation's column falls in this line: before a tab that passes it.
            size_t at = line.start;
            for (int64_t column = 0; column < indentation && at < line.indent; ++at) {
                column = text[at] == '\t' ? NextTab(column, tabWidth) : column + 1;
                if (column > indentation) break;
            }
            out.append(text.substr(copied, at - copied));
            out += marker;
            out += ' ';
            copied = at;
        }
        dialogs::StopPoint();
    }
    out.append(text.substr(copied));
    return true;
}

void ToggleLines(EditorView& view, const std::string& marker) {
    const int64_t selectionEnd = view.Call(SCI_GETSELECTIONEND);
    const int64_t first = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONSTART)));
    int64_t last = view.Call(SCI_LINEFROMPOSITION, U(selectionEnd));
    if (last > first && selectionEnd == view.Call(SCI_POSITIONFROMLINE, U(last))) --last;
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, U(first));
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, U(last));
    const int64_t tabWidth = std::max<int64_t>(1, view.Call(SCI_GETTABWIDTH));
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Commenting...");
    edit.spans = {{start, end}};
    edit.wholeLines = true;
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        return ToggleLineComments(in[0], marker, tabWidth, out[0]);
    };
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    if (result.end == dialogs::EditEnd::Changed) SelectNew(view, start, start + result.lengths[0]);
}

}  // namespace

void ToggleComment(EditorView& view, bool block) {
    if (!view.doc || view.ReadOnly()) return;
    std::string line;
    std::string open;
    std::string close;
    if (const Language* language = view.doc->language) {
        line = language->lineComment;
        open = language->blockStart;
        close = language->blockEnd;
    }
    if (!block && !line.empty()) {
        ToggleLines(view, line);
    } else if (!open.empty()) {
        ToggleBlock(view, open, close);
    } else if (!line.empty()) {
        ToggleLines(view, line);
    } else if (WindowHost* frame = host::Latest()) {
        frame->Notify(Tr(L"This language has no comment syntax."), kNoticeMilliseconds);
    }
}

}  // namespace text
