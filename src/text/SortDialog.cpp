/*
 * The dialog's answers become a SortSpec, and the lines under the selection are sorted by it. For
 * a column key the rectangle is first read for its column range and then widened to whole lines.
 * Sorting works out a key and a number for each line up front, orders the lines by index through
 * one comparison, and drops duplicates last. The accepted answers and the refused digits flag are
 * kept in globals, so they outlast a single sort.
 */
#include "text/SortDialog.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "dialogs/Progress.h"
#include "document/EditorView.h"
#include "shell/Host.h"
#include "text/LineLists.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The dialog's values; the last ones accepted are kept for the rest of the run.
struct SortChoices {
    int order = 0;
    int compare = 0;
    int key = 0;
    int field = 1;
    std::wstring separator = L",";
    bool trim = false;
    bool unique = false;
};
SortChoices g_last;

DictionaryCompare g_dictionaryForTests = nullptr;
// Set once the system has refused the digits-as-numbers flag, so it is not asked again.
std::atomic<bool> g_digitsRefused{false};

int SystemDictionaryCompare(std::wstring_view a, std::wstring_view b) {
    const int lengthA = static_cast<int>(a.size());
    const int lengthB = static_cast<int>(b.size());
    int result = 0;
    if (!g_digitsRefused.load(std::memory_order_relaxed)) {
        result = CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS, a.data(),
                                 lengthA, b.data(), lengthB, nullptr, nullptr, 0);
        if (result == 0) g_digitsRefused = true;
    }
    // Without the flag (older systems and Wine refuse it), the plain dictionary order.
    if (result == 0)
        result = CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE, a.data(), lengthA, b.data(), lengthB,
                                 nullptr, nullptr, 0);
    // The last resort still returns the CSTR_ values, so the result reads the same whichever call
    // gave it.
    if (result == 0)
        result = CompareStringOrdinal(a.data(), lengthA, b.data(), lengthB, TRUE);
    // The CSTR_ values are 1, 2 and 3, so taking off 2 gives -1, 0 or 1. A failure is 0 and is
    // kept apart, since it would otherwise come out as -2 and read as less.
    return result == 0 ? 0 : result - CSTR_EQUAL;
}

int DictionaryOrder(std::wstring_view a, std::wstring_view b) {
    return g_dictionaryForTests ? g_dictionaryForTests(a, b) : SystemDictionaryCompare(a, b);
}

bool IsKeyBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimKey(std::string_view key) {
    while (!key.empty() && IsKeyBlank(key.front())) key.remove_prefix(1);
    while (!key.empty() && IsKeyBlank(key.back())) key.remove_suffix(1);
    return key;
}

// Walks the line a character at a time, counting columns, and keeps the characters that start
// inside the range. With tab width 4 and columns 1 to 4 (end excluded), "a", tab, "b" gives just
// the tab: "a" starts at 0, the tab at 1 and "b" at 4.
std::string ColumnsOf(std::string_view line, const SortSpec& spec) {
    std::string key;
    int64_t column = 0;
    // At least 1, because the tab step divides by it.
    const int64_t tab = std::max(spec.tabWidth, 1);
    for (size_t i = 0; i < line.size() && column < spec.endColumn;) {
        const unsigned char lead = static_cast<unsigned char>(line[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A character cut short by the end of the line is taken as far as it goes.
        const size_t taken = std::min(length, line.size() - i);
        if (column >= spec.firstColumn) key.append(line.substr(i, taken));
        column = lead == '\t' ? (column / tab + 1) * tab : column + 1;
        i += taken;
    }
    return key;
}

// Steps from separator to separator, matching a longer one whole and giving quotes no meaning. In
// "a,b,,d" field 3 is empty because nothing lies between its separators, and field 5 is empty
// because the line runs out.
std::string FieldOf(std::string_view line, const SortSpec& spec) {
    const std::string_view separator = spec.separator.empty() ? std::string_view(",") : std::string_view(spec.separator);
    int field = 1;
    size_t start = 0;
    while (true) {
        const size_t at = line.find(separator, start);
        const size_t end = at == std::string_view::npos ? line.size() : at;
        if (field == spec.field) return std::string(line.substr(start, end - start));
        if (at == std::string_view::npos) return std::string();
        start = at + separator.size();
        ++field;
    }
}

}  // namespace

void SetDictionaryCompareForTests(DictionaryCompare compare) { g_dictionaryForTests = compare; }

std::string SortKeyOf(std::string_view line, const SortSpec& spec) {
    switch (spec.key) {
    case SortKey::Columns:
        return ColumnsOf(line, spec);
    case SortKey::Field:
        return FieldOf(line, spec);
    default:
        return std::string(line);
    }
}

namespace {

template <typename Line>
void SortBy(std::vector<Line>& lines, const SortSpec& spec) {
    const size_t count = lines.size();
    std::vector<std::wstring> keys(count);
    std::vector<double> values(count);
    std::vector<bool> numbers(count);
    for (size_t i = 0; i < count; ++i) {
        std::string key = SortKeyOf(lines[i], spec);
        // A view into key, so it must be used before this pass of the loop ends.
        const std::string_view used = spec.trim ? TrimKey(key) : std::string_view(key);
        keys[i] = ToWide(used);
        // Trimmed here even when spec.trim is off, so blanks around a number do not matter to it.
        numbers[i] = text::LineNumber(TrimKey(used), values[i]);
    }
    // The arguments are indexes into keys, values and numbers, which stay in the lines' original
    // order during the sort.
    auto less = [&](uint64_t a, uint64_t b) {
        dialogs::StopPoint();
        const std::wstring& ka = keys[a];
        const std::wstring& kb = keys[b];
        switch (spec.compare) {
        case SortCompare::Ordinal:
        case SortCompare::IgnoreCase:
            return text::OrdinalLess(ka, kb, spec.compare == SortCompare::IgnoreCase);
        case SortCompare::Natural:
            return StrCmpLogicalW(ka.c_str(), kb.c_str()) < 0;
        case SortCompare::Numbers:
            return text::NumberLess(numbers[a], values[a], numbers[b], values[b], true);
        case SortCompare::Length:
            // Counted in UTF-16 units, so a character outside the basic plane counts as 2.
            return ka.size() < kb.size();
        case SortCompare::Dictionary:
            return DictionaryOrder(ka, kb) < 0;
        }
        return false;
    };
    if (spec.descending) {
        // The arguments are swapped rather than the result negated: a negated less would call two
        // equal keys less both ways, which is no valid order, and equal lines would lose their
        // original order.
        text::SortByPermutation(lines, [&](uint64_t a, uint64_t b) { return less(b, a); });
    } else {
        text::SortByPermutation(lines, less);
    }
    // Lines that share a key but differ elsewhere both stay: sorted by field 2, "a,1" and "b,1"
    // are two lines.
    if (spec.removeDuplicates) text::RemoveDuplicateLines(lines);
}

}  // namespace

void SortLinesBy(std::vector<std::string>& lines, const SortSpec& spec) { SortBy(lines, spec); }
void SortLinesBy(std::vector<std::string_view>& lines, const SortSpec& spec) { SortBy(lines, spec); }

void SortDialog(WindowHost* frame, EditorView& view) {
    // The form works on a copy, so a cancelled dialog leaves the kept values alone.
    SortChoices c = g_last;
    dialogs::Form form(Tr(L"Sort Lines"), 460);
    form.AddRadio(Tr(L"Order"), {Tr(L"Ascending"), Tr(L"Descending")}, &c.order);
    form.AddChoice(Tr(L"Compare as"),
                   {Tr(L"Text (case-sensitive)"), Tr(L"Text (ignore case)"), Tr(L"Natural (file2 before file10)"),
                    Tr(L"Numbers"), Tr(L"Length"), Tr(L"Dictionary order (locale-aware)")},
                   &c.compare);
    form.AddChoice(Tr(L"Sort key"), {Tr(L"Whole line"), Tr(L"Columns of the column selection"), Tr(L"Field number")},
                   &c.key);
    form.AddNumber(Tr(L"Field number"), &c.field, 1, 1000);
    form.AddEdit(Tr(L"Field separator"), &c.separator);
    form.AddCheck(Tr(L"Ignore leading whitespace"), &c.trim);
    form.AddCheck(Tr(L"Remove duplicate lines"), &c.unique);
    form.AddNote(Tr(L"Sorts the selected lines, or the whole document when nothing is selected. Use \\t as the "
                    L"separator for tabs."));
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    // Kept before the column selection is checked, so the choices survive when that check ends the
    // command.
    g_last = c;

    SortSpec spec;
    spec.descending = c.order == 1;
    // The list index is cast straight to the enum, so the lists above must keep the enum's order,
    // and a new entry needs a higher limit here.
    spec.compare = static_cast<SortCompare>(std::clamp(c.compare, 0, 5));
    spec.key = static_cast<SortKey>(std::clamp(c.key, 0, 2));
    spec.field = std::clamp(c.field, 1, 1000);
    spec.separator = TypedText(c.separator);
    spec.trim = c.trim;
    spec.removeDuplicates = c.unique;
    spec.tabWidth = static_cast<int>(view.Call(SCI_GETTABWIDTH));
    if (spec.key == SortKey::Columns) {
        if (!view.Call(SCI_SELECTIONISRECTANGLE)) {
            Notify(Tr(L"Make a column selection (Alt+drag) to sort by columns."));
            return;
        }
        const sptr_t anchor = view.Call(SCI_GETRECTANGULARSELECTIONANCHOR);
        const sptr_t caret = view.Call(SCI_GETRECTANGULARSELECTIONCARET);
        const int64_t anchorColumn = view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(anchor)) +
                                     view.Call(SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE);
        const int64_t caretColumn = view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(caret)) +
                                    view.Call(SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE);
        // The rectangle may be dragged either way, hence min and max. One with no width makes each
        // key empty, so the lines keep their order.
        spec.firstColumn = std::min(anchorColumn, caretColumn);
        spec.endColumn = std::max(anchorColumn, caretColumn);
        // The whole lines of the rectangle are sorted.
        const sptr_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(std::min(anchor, caret)));
        const sptr_t lastLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(std::max(anchor, caret)));
        // Done after the columns are read, since this replaces the rectangle. The selection ends
        // before the last line's break.
        view.SetSel(view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(firstLine)),
                    view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(lastLine)));
    }
    // The lines are views, so sorting moves or drops views and leaves the text they point at
    // alone.
    TransformLineSpans(view, [&](std::vector<std::string_view>& lines) {
        SortLinesBy(lines, spec);
        return true;
    });
}

}  // namespace ted
