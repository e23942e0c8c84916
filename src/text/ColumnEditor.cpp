#include "text/ColumnEditor.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <climits>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "document/EditorView.h"
#include "shell/Host.h"
#include "text/NumberBase.h"

namespace text {
namespace {

constexpr int kBases[] = {10, 16, 8, 2};
constexpr int kRepeatMax = 100000;

// The dialog's values; the last ones accepted are kept for the rest of the run.
struct ColumnChoices {
    int kind = 0;  // 0 text, 1 numbers
    std::wstring text;
    int initial = 1;
    int increase = 1;
    int repeat = 1;
    bool zeros = false;
    int base = 0;  // index into kBases
};
ColumnChoices g_last;

}  // namespace

std::string FormatInBase(int64_t value, int base) {
    // The magnitude as unsigned, so the lowest value has one too.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = ted::ToBase(magnitude, base);
    if (value < 0) digits.insert(digits.begin(), '-');
    return digits;
}

std::vector<std::string> ColumnValues(const ColumnFill& fill, size_t count) {
    std::vector<std::string> values;
    values.reserve(count);
    const int64_t repeat = std::max<int64_t>(fill.repeat, 1);
    size_t longest = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!fill.numbers) {
            values.push_back(fill.text);
            continue;
        }
        // Wraps rather than overflows where a huge document meets extreme numbers.
        const uint64_t step = static_cast<uint64_t>(static_cast<int64_t>(i) / repeat) * static_cast<uint64_t>(fill.increase);
        values.push_back(FormatInBase(static_cast<int64_t>(step + static_cast<uint64_t>(fill.initial)), fill.base));
        longest = std::max(longest, values.back().size());
    }
    if (fill.numbers && fill.zeros) {
        for (std::string& value : values) {
            const size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
            value.insert(sign, longest - value.size(), '0');
        }
    }
    return values;
}

std::vector<ColumnTarget> ColumnTargets(const EditorView& view) {
    std::vector<ColumnTarget> targets;
    const sptr_t count = view.Call(SCI_GETSELECTIONS);
    if (count <= 1 && !view.Call(SCI_SELECTIONISRECTANGLE)) {
        const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
        const int64_t column = view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(caret));
        const int64_t last = view.Call(SCI_GETLINECOUNT) - 1;
        for (int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret)); line <= last; ++line)
            targets.push_back({line, column});
    } else {
        for (sptr_t i = 0; i < count; ++i) {
            const sptr_t start = view.Call(SCI_GETSELECTIONNSTART, static_cast<uptr_t>(i));
            const int64_t virtualSpace = view.Call(SCI_GETSELECTIONNSTARTVIRTUALSPACE, static_cast<uptr_t>(i));
            targets.push_back({view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start)),
                               view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(start)) + virtualSpace});
        }
    }
    std::sort(targets.begin(), targets.end(), [](const ColumnTarget& a, const ColumnTarget& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return targets;
}

void InsertAtColumns(const EditorView& view, const std::vector<ColumnTarget>& targets,
                     const std::vector<std::string>& values) {
    const size_t count = std::min(targets.size(), values.size());
    view.Call(SCI_BEGINUNDOACTION);
    // From the last target back, so the positions of the ones still to come stay where they were.
    for (size_t i = count; i-- > 0;) {
        const ColumnTarget& target = targets[i];
        const sptr_t position = view.Call(SCI_FINDCOLUMN, static_cast<uptr_t>(target.line), target.column);
        const int64_t reached = view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(position));
        std::string insertion;
        if (reached < target.column) insertion.assign(static_cast<size_t>(target.column - reached), ' ');
        insertion += values[i];
        if (!insertion.empty()) view.InsertText(position, insertion);
    }
    view.Call(SCI_ENDUNDOACTION);
}

void ColumnEditor(WindowHost* frame, EditorView& view) {
    // The form works on a copy, so a cancelled dialog leaves the kept values alone.
    ColumnChoices c = g_last;
    dialogs::Form form(Tr(L"Column Editor"), 420);
    form.AddRadio(Tr(L"Insert"), {Tr(L"Text"), Tr(L"Numbers")}, &c.kind);
    form.AddEdit(Tr(L"Text"), &c.text);
    form.AddNumber(Tr(L"Initial number"), &c.initial, INT_MIN, INT_MAX);
    form.AddNumber(Tr(L"Increase by"), &c.increase, INT_MIN, INT_MAX);
    form.AddNumber(Tr(L"Repeat each"), &c.repeat, 1, kRepeatMax);
    form.AddCheck(Tr(L"Leading zeros"), &c.zeros);
    form.AddRadio(Tr(L"Format"), {Tr(L"Decimal"), Tr(L"Hexadecimal"), Tr(L"Octal"), Tr(L"Binary")}, &c.base);
    form.AddNote(Tr(L"Inserts at the caret column on every line of a column (Alt+drag) selection, or from the "
                    L"current line to the end of the document."));
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    g_last = c;
    if (view.ReadOnly()) return;

    ColumnFill fill;
    fill.numbers = c.kind == 1;
    fill.text = ToUtf8(c.text);
    fill.initial = c.initial;
    fill.increase = c.increase;
    fill.repeat = std::clamp(c.repeat, 1, kRepeatMax);
    fill.zeros = c.zeros;
    fill.base = kBases[std::clamp(c.base, 0, 3)];
    const std::vector<ColumnTarget> targets = ColumnTargets(view);
    InsertAtColumns(view, targets, ColumnValues(fill, targets.size()));
}

}  // namespace text
