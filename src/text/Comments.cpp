#include "text/Comments.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Translate.h"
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

void ToggleBlock(EditorView& view, const std::string& open, const std::string& close) {
    int64_t start = view.Call(SCI_GETSELECTIONSTART);
    int64_t end = view.Call(SCI_GETSELECTIONEND);
    if (start == end) {
        const int64_t line = view.Call(SCI_LINEFROMPOSITION, U(start));
        start = view.Call(SCI_GETLINEINDENTPOSITION, U(line));
        end = view.Call(SCI_GETLINEENDPOSITION, U(line));
    }
    const std::string text = view.TextRange(start, end);
    std::string replacement;
    if (IsOneBlockComment(text, open, close)) {
        std::string_view inner(text);
        inner = inner.substr(open.size(), inner.size() - open.size() - close.size());
        if (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
        if (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
        replacement = inner;
    } else {
        replacement = open + " " + text + " " + close;
    }
    view.Call(SCI_BEGINUNDOACTION);
    view.ReplaceRange(start, end, replacement);
    view.Call(SCI_ENDUNDOACTION);
    view.SetSel(start, start + static_cast<int64_t>(replacement.size()));
}

void ToggleLines(EditorView& view, const std::string& marker) {
    const int64_t selectionEnd = view.Call(SCI_GETSELECTIONEND);
    const int64_t first = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONSTART)));
    int64_t last = view.Call(SCI_LINEFROMPOSITION, U(selectionEnd));
    if (last > first && selectionEnd == view.Call(SCI_POSITIONFROMLINE, U(last))) --last;

    const auto blank = [&](int64_t line) {
        return view.Call(SCI_GETLINEINDENTPOSITION, U(line)) == view.Call(SCI_GETLINEENDPOSITION, U(line));
    };
    bool allCommented = true;
    bool anyText = false;
    int64_t indentation = INT64_MAX;
    for (int64_t line = first; line <= last; ++line) {
        if (blank(line)) continue;
        anyText = true;
        indentation = std::min<int64_t>(indentation, view.Call(SCI_GETLINEINDENTATION, U(line)));
        const int64_t from = view.Call(SCI_GETLINEINDENTPOSITION, U(line));
        const int64_t to = std::min<int64_t>(from + static_cast<int64_t>(marker.size()),
                                             view.Call(SCI_GETLINEENDPOSITION, U(line)));
        if (view.TextRange(from, to) != marker) allCommented = false;
    }
    if (!anyText) return;

    const std::string inserted = marker + " ";
    view.Call(SCI_BEGINUNDOACTION);
    for (int64_t line = last; line >= first; --line) {
        if (blank(line)) continue;
        if (allCommented) {
            const int64_t from = view.Call(SCI_GETLINEINDENTPOSITION, U(line));
            int64_t length = static_cast<int64_t>(marker.size());
            if (view.Call(SCI_GETCHARAT, U(from + length)) == ' ') ++length;
            view.Call(SCI_DELETERANGE, U(from), length);
        } else {
            // At the smallest indentation of the lines, so that the markers stand in one column.
            view.InsertText(view.Call(SCI_FINDCOLUMN, U(line), indentation), inserted);
        }
    }
    view.Call(SCI_ENDUNDOACTION);
    view.SetSel(view.Call(SCI_POSITIONFROMLINE, U(first)), view.Call(SCI_GETLINEENDPOSITION, U(last)));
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
