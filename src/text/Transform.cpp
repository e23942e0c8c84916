#include "text/Transform.h"

#include <algorithm>
#include <cstdint>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/EditorView.h"
#include "text/TextLines.h"

namespace ted {
namespace {

using Spans = std::vector<std::pair<int64_t, int64_t>>;
using Texts = std::vector<std::string>;

const wchar_t* Instruction() { return L"Changing the text..."; }

// After an edit of one span: the new text selected, or the caret at the span's start, as
// text::ReplaceRange leaves them. True when the work went through (changed or not).
bool Settle(EditorView& view, const dialogs::EditResult& result, int64_t start, bool select) {
    if (result.end == dialogs::EditEnd::Changed) {
        const int64_t caret = select ? start + result.lengths[0] : start;
        // Not SCI_SETSEL: scrolling the caret into view lays out its whole line, which for a text of one
        // line of many MiB (an encoded document) takes seconds. The caret's line comes into view alone.
        view.Call(SCI_SETSELECTION, static_cast<uptr_t>(caret), start);
        const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
        const int64_t first = view.Call(SCI_GETFIRSTVISIBLELINE);
        const int64_t shown = view.Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(line));
        if (shown < first || shown >= first + view.Call(SCI_LINESONSCREEN)) view.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(shown));
        return true;
    }
    return result.end == dialogs::EditEnd::Unchanged;
}

// The selections with text in them, in document order; with at most one selection, that one or (none
// selected) the whole document, and whether it was selected.
Spans SelectionSpans(const EditorView& view, bool& selected) {
    Spans spans;
    const sptr_t count = view.Call(SCI_GETSELECTIONS);
    if (count <= 1) {
        int64_t start = view.Call(SCI_GETSELECTIONSTART);
        int64_t end = view.Call(SCI_GETSELECTIONEND);
        selected = start != end;
        if (!selected) {
            start = 0;
            end = view.Call(SCI_GETLENGTH);
        }
        spans.emplace_back(start, end);
        return spans;
    }
    selected = true;
    return view.SelectedSpans();
}

// Runs the recode over every selection: one refusal changes none of them.
dialogs::EditEnd EditSelections(EditorView& view, const TextRecode& recode, const std::wstring& instruction) {
    if (view.ReadOnly()) return dialogs::EditEnd::ReadOnly;
    bool selected = false;
    const Spans spans = SelectionSpans(view, selected);
    if (spans.empty()) return dialogs::EditEnd::Unchanged;
    dialogs::CopyEdit edit;
    edit.instruction = instruction.empty() ? Tr(Instruction()) : instruction;
    edit.spans = spans;
    edit.work = [&](const Texts& in, Texts& out, dialogs::Progress&) {
        for (size_t i = 0; i < in.size(); ++i)
            if (!recode(in[i], out[i])) return false;
        return true;
    };
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    if (spans.size() == 1 && view.Call(SCI_GETSELECTIONS) <= 1) Settle(view, result, spans[0].first, selected);
    return result.end;
}

// The whole lines under the selection (or the document) and how they come back.
struct Lines {
    bool whole = false;
    int64_t start = 0;
    int64_t end = 0;
    std::string eol;

    explicit Lines(const EditorView& view) : whole(view.SelectionEmpty()), eol(view.EolText()) {
        text::LineRange(view, start, end, whole);
    }
};

// Runs make(old text, whether a final break is kept when the old text had one, new text) over the
// lines; true when the lines were written back.
template <typename Make>
bool EditLines(EditorView& view, Make&& make) {
    if (view.ReadOnly()) return false;
    const Lines lines(view);
    dialogs::CopyEdit edit;
    edit.instruction = Tr(Instruction());
    edit.spans = {{lines.start, lines.end}};
    edit.work = [&](const Texts& in, Texts& out, dialogs::Progress&) { return make(in[0], lines, out[0]); };
    return Settle(view, dialogs::RunCopyEdit(view, edit), lines.start, !lines.whole);
}

}  // namespace

void Notify(const std::wstring& text) {
    if (dialogs::TellAfterWork(text)) return;
    dialogs::Warn(text);
}

void SetNotifyBeepForTests(void (*beep)(unsigned type)) { dialogs::SetWarnBeepForTests(beep); }

std::string TypedText(const std::wstring& typed, const char* lineBreak) {
    std::wstring text = typed;
    if (lineBreak) text = ReplaceAll(std::move(text), L"\\n", ToWide(lineBreak));
    return ToUtf8(ReplaceAll(std::move(text), L"\\t", L"\t"));
}

void TransformSelections(EditorView& view, const TextTransform& transform) {
    EditSelections(
        view,
        [&](std::string_view text, std::string& out) {
            out.assign(text);
            return transform(out);
        },
        {});
}

dialogs::EditEnd RecodeSelections(EditorView& view, const TextRecode& recode, const std::wstring& instruction) {
    return EditSelections(view, recode, instruction);
}

void TransformLines(EditorView& view, const LineTransform& transform) {
    TransformLinesIf(view, [&](std::vector<std::string>& lines) {
        transform(lines);
        return true;
    });
}

bool TransformLinesIf(EditorView& view, const CheckedLineTransform& transform) {
    return EditLines(view, [&](std::string_view text, const Lines& range, std::string& out) {
        bool endedWithBreak = false;
        std::vector<std::string> lines = text::SplitLines(text, &endedWithBreak);
        if (!transform(lines)) return false;
        out = text::JoinLines(lines, range.eol.c_str(), range.whole && endedWithBreak);
        return true;
    });
}

bool RecodeLines(EditorView& view, const TextRecode& recode) {
    return EditLines(view, [&](std::string_view text, const Lines&, std::string& out) { return recode(text, out); });
}

bool TransformLineSpans(EditorView& view, const LineSpanTransform& transform) {
    return EditLines(view, [&](std::string_view text, const Lines& range, std::string& out) {
        bool endedWithBreak = false;
        std::vector<std::string_view> lines = text::SplitLineSpans(text, &endedWithBreak);
        if (!transform(lines)) return false;
        out = text::JoinSpans(lines, range.eol, range.whole && endedWithBreak);
        return true;
    });
}

void RewriteLines(EditorView& view, const LineWriter& writer) {
    EditLines(view, [&](std::string_view text, const Lines& range, std::string& out) {
        out.reserve(text.size() + text.size() / 8);
        const bool endedWithBreak = text::ForEachLine(text, [&](std::string_view line, size_t index) {
            if (index) out += range.eol;
            writer(line, index, out);
            dialogs::StopPoint();
        });
        if (range.whole && endedWithBreak) out += range.eol;
        return true;
    });
}

}  // namespace ted
