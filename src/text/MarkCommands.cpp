#include "text/MarkCommands.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/ControlDocument.h"
#include "document/EditorView.h"
#include "document/Styling.h"
#include "shell/CommandTable.h"
#include "text/TextCommands.h"

namespace text {
namespace {

constexpr int kMarkStyles = 5;
constexpr int kMaxSearches = 100000;
constexpr int kWholeWordMatchCase = SCFIND_WHOLEWORD | SCFIND_MATCHCASE;  // 6
constexpr int64_t kMaxHighlightedWord = 200;
// Above this length smart highlighting covers only the lines on screen, as it runs after every
// selection change.
constexpr int64_t kWholeDocumentHighlightLimit = 2097152;
constexpr int64_t kExtraHighlightedLines = 2;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

void ClearIndicator(EditorView& view, int indicator) {
    view.Call(SCI_SETINDICATORCURRENT, U(indicator));
    view.Call(SCI_INDICATORCLEARRANGE, 0, view.Call(SCI_GETLENGTH));
}

// The selected text, or the caret's word, with whole word and match case; selected text is found
// inside other words too.
void MarkStyle(EditorView& view, int style) {
    const bool wordAtCaret = view.SelectionEmpty();
    const std::string text = view.SelectionOrWord();
    if (text.empty() || text.find('\n') != std::string::npos) return;
    MarkAll(view, kIndicatorMark1 + style, text, wordAtCaret ? kWholeWordMatchCase : SCFIND_MATCHCASE, 0,
            view.Call(SCI_GETLENGTH), -1);
}

// The whole document, or from the first line on screen to two lines below the last.
void HighlightRange(const EditorView& view, int64_t& start, int64_t& end) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    start = 0;
    end = length;
    if (length <= kWholeDocumentHighlightLimit) return;
    const int64_t first = view.Call(SCI_DOCLINEFROMVISIBLE, U(view.Call(SCI_GETFIRSTVISIBLELINE)));
    const int64_t lastLine = std::max<int64_t>(0, view.Call(SCI_GETLINECOUNT) - 1);
    const int64_t last = std::min(first + view.Call(SCI_LINESONSCREEN) + kExtraHighlightedLines, lastLine);
    start = view.Call(SCI_POSITIONFROMLINE, U(first));
    end = view.Call(SCI_GETLINEENDPOSITION, U(last));
}

}  // namespace

void MarkAll(EditorView& view, int indicator, std::string_view text, int flags, int64_t start, int64_t end,
             int64_t skip) {
    if (text.empty()) return;
    view.Call(SCI_SETINDICATORCURRENT, U(indicator));
    view.Call(SCI_SETSEARCHFLAGS, U(flags));
    // The matches are found first and filled in together: filled one by one, each has the view ask the
    // system to redraw, which for 100,000 marks on a line held the window for seconds.
    std::vector<std::pair<int64_t, int64_t>> found;
    int64_t pos = start;
    for (int searches = 0; pos < end && searches < kMaxSearches; ++searches) {
        view.Call(SCI_SETTARGETRANGE, U(pos), end);
        const int64_t at = view.Call(SCI_SEARCHINTARGET, text.size(), reinterpret_cast<sptr_t>(text.data()));
        if (at < 0) break;
        const int64_t matchEnd = view.Call(SCI_GETTARGETEND);
        if (at != skip) found.emplace_back(at, matchEnd);
        pos = matchEnd > at ? matchEnd : at + 1;
    }
    control::FillIndicator(view, indicator, found);
}

void ClearMarks(EditorView& view, int style) {
    for (int n = 0; n < kMarkStyles; ++n)
        if (style < 0 || style == n) ClearIndicator(view, kIndicatorMark1 + n);
}

void MarkCommand(WindowHost*, EditorView& view, int id) {
    if (id >= cmd::MarkStyle1 && id < cmd::MarkStyle1 + kMarkStyles) {
        MarkStyle(view, id - cmd::MarkStyle1);
    } else if (id == cmd::MarkClearAll) {
        ClearMarks(view, -1);
    } else {
        ClearMarks(view, id - cmd::MarkClear1);
    }
}

// Paints the other occurrences of one selected whole word of at most 200 bytes; every call starts
// from a clear indicator.
void HighlightWord(EditorView& view, bool on) {
    if (!view.doc) return;
    ClearIndicator(view, kIndicatorSmartHighlight);
    if (!on || view.Call(SCI_GETSELECTIONS) != 1 || view.SelectionEmpty()) return;
    const int64_t selStart = view.Call(SCI_GETSELECTIONSTART);
    const int64_t selEnd = view.Call(SCI_GETSELECTIONEND);
    if (selEnd - selStart > kMaxHighlightedWord) return;
    // One word: the range starts and ends at word edges and holds word characters only.
    if (!view.Call(SCI_ISRANGEWORD, U(selStart), selEnd) || view.Call(SCI_WORDENDPOSITION, U(selStart), 1) != selEnd)
        return;
    const std::string word = view.TextRange(selStart, selEnd);
    int64_t start = 0;
    int64_t end = 0;
    HighlightRange(view, start, end);
    MarkAll(view, kIndicatorSmartHighlight, word, kWholeWordMatchCase, start, end, selStart);
}

}  // namespace text
