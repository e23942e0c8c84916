#include "text/Transform.h"

#include <algorithm>
#include <cstdint>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "shell/App.h"
#include "shell/Host.h"
#include "text/TextLines.h"

namespace ted {
namespace {

constexpr int kNoticeMilliseconds = 5000;

// One selection's new text, waiting until every selection has been transformed.
struct PendingReplacement {
    std::string text;
    int64_t end = 0;
    int64_t start = 0;
};

void (*g_beepForTests)(unsigned) = nullptr;

}  // namespace

void Notify(const std::wstring& text) {
    if (WindowHost* frame = host::Latest()) frame->Notify(text, kNoticeMilliseconds);
    if (g_beepForTests) {
        g_beepForTests(MB_ICONWARNING);
    } else {
        MessageBeep(MB_ICONWARNING);
    }
}

void SetNotifyBeepForTests(void (*beep)(unsigned type)) { g_beepForTests = beep; }

std::string TypedText(const std::wstring& typed, const char* lineBreak) {
    std::wstring text = typed;
    if (lineBreak) text = ReplaceAll(std::move(text), L"\\n", ToWide(lineBreak));
    return ToUtf8(ReplaceAll(std::move(text), L"\\t", L"\t"));
}

void TransformSelections(EditorView& view, const TextTransform& transform) {
    if (view.ReadOnly()) return;
    const sptr_t count = view.Call(SCI_GETSELECTIONS);
    if (count <= 1) {
        int64_t start = view.Call(SCI_GETSELECTIONSTART);
        int64_t end = view.Call(SCI_GETSELECTIONEND);
        const bool selected = start != end;
        if (!selected) {
            start = 0;
            end = view.Call(SCI_GETLENGTH);
        }
        std::string text = view.TextRange(start, end);
        if (transform(text)) text::ReplaceRange(view, start, end, text, selected);
        return;
    }

    std::vector<PendingReplacement> pending;
    for (sptr_t i = 0; i < count; ++i) {
        PendingReplacement r;
        r.start = view.Call(SCI_GETSELECTIONNSTART, static_cast<uptr_t>(i));
        r.end = view.Call(SCI_GETSELECTIONNEND, static_cast<uptr_t>(i));
        if (r.end <= r.start) continue;
        r.text = view.TextRange(r.start, r.end);
        if (!transform(r.text)) return;  // one refusal keeps every selection as it was
        pending.push_back(std::move(r));
    }
    std::sort(pending.begin(), pending.end(),
              [](const PendingReplacement& a, const PendingReplacement& b) { return a.start < b.start; });
    // From the end backwards, so the positions of the replacements still to come stay valid.
    view.Call(SCI_BEGINUNDOACTION);
    for (auto r = pending.rbegin(); r != pending.rend(); ++r) view.ReplaceRange(r->start, r->end, r->text);
    view.Call(SCI_ENDUNDOACTION);
}

void TransformLines(EditorView& view, const LineTransform& transform) {
    TransformLinesIf(view, [&](std::vector<std::string>& lines) {
        transform(lines);
        return true;
    });
}

bool TransformLinesIf(EditorView& view, const CheckedLineTransform& transform) {
    if (view.ReadOnly()) return false;
    const bool whole = view.SelectionEmpty();
    int64_t start = 0;
    int64_t end = 0;
    text::LineRange(view, start, end, whole);
    bool endedWithBreak = false;
    std::vector<std::string> lines = text::SplitLines(view.TextRange(start, end), &endedWithBreak);
    if (!transform(lines)) return false;
    const std::string joined = text::JoinLines(lines, view.EolText(), whole && endedWithBreak);
    text::ReplaceRange(view, start, end, joined, !whole);
    return true;
}

}  // namespace ted
