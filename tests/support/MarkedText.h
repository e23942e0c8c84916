// Texts with their selections written in: "|" is a caret, "[" and "]" the anchor and the caret of a
// selection ("]ab[" is one made backwards); "\[", "\]" and "\|" stand for the bytes themselves.
// Used by the tests of editing commands and by helper programs that run them for outside checks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <scintilla/Scintilla.h>

#include "document/EditorView.h"

namespace testsupport {

struct MarkedText {
    std::string text;
    std::vector<std::pair<int64_t, int64_t>> selections;  // (anchor, caret), in document order
};

inline MarkedText ParseMarked(std::string_view marked) {
    MarkedText out;
    int64_t pendingAnchor = -1, pendingCaret = -1;
    for (size_t i = 0; i < marked.size(); ++i) {
        const char c = marked[i];
        const int64_t pos = static_cast<int64_t>(out.text.size());
        if (c == '\\' && i + 1 < marked.size() && (marked[i + 1] == '[' || marked[i + 1] == ']' || marked[i + 1] == '|')) {
            out.text += marked[++i];
        } else if (c == '|') {
            out.selections.emplace_back(pos, pos);
        } else if (c == '[' || c == ']') {
            (c == '[' ? pendingAnchor : pendingCaret) = pos;
            if (pendingAnchor >= 0 && pendingCaret >= 0) {
                out.selections.emplace_back(pendingAnchor, pendingCaret);
                pendingAnchor = pendingCaret = -1;
            }
        } else {
            out.text += c;
        }
    }
    return out;
}

inline std::string FormatMarked(std::string_view text, std::vector<std::pair<int64_t, int64_t>> selections) {
    std::sort(selections.begin(), selections.end(), [](const auto& a, const auto& b) {
        return std::min(a.first, a.second) < std::min(b.first, b.second);
    });
    std::string out;
    for (int64_t pos = 0; pos <= static_cast<int64_t>(text.size()); ++pos) {
        for (const auto& [anchor, caret] : selections) {
            if (anchor == caret) {
                if (pos == caret) out += '|';
            } else if (pos == std::min(anchor, caret)) {
                out += anchor < caret ? '[' : ']';
            } else if (pos == std::max(anchor, caret)) {
                out += anchor < caret ? ']' : '[';
            }
        }
        if (pos == static_cast<int64_t>(text.size())) break;
        const char c = text[static_cast<size_t>(pos)];
        if (c == '[' || c == ']' || c == '|') out += '\\';
        out += c;
    }
    return out;
}

// Gives the view the text with an empty undo history, the line-end mode and the selections.
inline void SetMarked(EditorView& view, std::string_view marked, int eolMode = SC_EOL_LF) {
    const MarkedText m = ParseMarked(marked);
    view.Call(SCI_SETREADONLY, 0);
    view.Call(SCI_CLEARALL);
    view.Call(SCI_ADDTEXT, m.text.size(), reinterpret_cast<sptr_t>(m.text.data()));
    view.Call(SCI_EMPTYUNDOBUFFER);
    view.Call(SCI_SETEOLMODE, static_cast<uptr_t>(eolMode));
    view.Call(SCI_SETMULTIPLESELECTION, 1);
    if (m.selections.empty()) view.SetSel(0, 0);
    for (size_t i = 0; i < m.selections.size(); ++i) {
        const auto [anchor, caret] = m.selections[i];
        view.Call(i == 0 ? SCI_SETSELECTION : SCI_ADDSELECTION, static_cast<uptr_t>(caret), anchor);
    }
}

inline std::string ReadMarked(const EditorView& view) {
    std::vector<std::pair<int64_t, int64_t>> selections;
    const int64_t count = view.Call(SCI_GETSELECTIONS);
    for (int64_t i = 0; i < count; ++i)
        selections.emplace_back(view.Call(SCI_GETSELECTIONNANCHOR, static_cast<uptr_t>(i)),
                                view.Call(SCI_GETSELECTIONNCARET, static_cast<uptr_t>(i)));
    return FormatMarked(view.TextRange(0, view.Call(SCI_GETLENGTH)), selections);
}

}  // namespace testsupport
