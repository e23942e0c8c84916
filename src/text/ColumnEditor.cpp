/*
 * Turns the dialog's choices and the view's selections into a rewritten block of lines.
 * ColumnEditor fills a ColumnFill from the form, ColumnTargets lists the places, and
 * InsertAtColumns checks the number range before handing the block to RunCopyEdit, whose work
 * calls InsertColumnValues. A target's index in the sorted list decides its number, so the order
 * of the targets sets both where values go and what they are. The range check must come before the
 * values are made, as ColumnValue itself wraps silently. The last accepted choices are the one
 * state kept between runs.
 */
#include "text/ColumnEditor.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <climits>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "dialogs/Form.h"
#include "document/EditorView.h"
#include "shell/Host.h"
#include "text/NumberBase.h"
#include "text/Transform.h"

namespace text {
namespace {

// In the order of the Format radio buttons, whose index picks the base; the two lists must change
// together.
constexpr int kBases[] = {10, 16, 8, 2};
constexpr int kRepeatMax = 100000;

// The dialog's values; the last ones accepted are kept for the rest of the run.
struct ColumnChoices {
    int kind = 0;  // 0 text, 1 numbers
    std::wstring text;
    int64_t initial = 1;
    int64_t increase = 1;
    int repeat = 1;
    bool zeros = false;
    int base = 0;  // index into kBases
};
// Written only when the dialog is accepted, and read to fill the next one.
ColumnChoices g_last;

}  // namespace

// Negative values are a sign and a magnitude, not two's complement: -255 in base 16 gives "-FF".
std::string FormatInBase(int64_t value, int base) {
    // The magnitude as unsigned, so the lowest value has one too.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = ted::ToBase(magnitude, base);
    if (value < 0) digits.insert(digits.begin(), '-');
    return digits;
}

bool ColumnNumbersFit(const ColumnFill& fill, size_t count) {
    // The test for zero also keeps count - 1 below from wrapping round.
    if (!fill.numbers || count == 0) return true;
    // The numbers run straight from the first to the last, so they all fit when the last one does.
    const auto repeat = static_cast<size_t>(std::max<int64_t>(fill.repeat, 1));
    const auto steps = static_cast<__int128>((count - 1) / repeat);
    // The product of two 64-bit values needs 128 bits. With initial 10, increase 5, repeat 2 and 5
    // targets, steps is 4 / 2 = 2 and the last number is 20.
    const __int128 last = static_cast<__int128>(fill.initial) + steps * fill.increase;
    return last >= INT64_MIN && last <= INT64_MAX;
}

std::string ColumnValue(const ColumnFill& fill, size_t index) {
    if (!fill.numbers) return fill.text;
    // A repeat below 1 counts as 1, which also rules out a division by zero. With repeat 3,
    // indexes 0 to 2 get the initial number and 3 to 5 the next one.
    const int64_t repeat = std::max<int64_t>(fill.repeat, 1);
    // Counted modulo 2^64, which gives the true value whenever ColumnNumbersFit: the sum may pass
    // the edge of 64 bits on the way and come back.
    const uint64_t step = static_cast<uint64_t>(static_cast<int64_t>(index) / repeat) * static_cast<uint64_t>(fill.increase);
    return FormatInBase(static_cast<int64_t>(step + static_cast<uint64_t>(fill.initial)), fill.base);
}

size_t PadWidth(const ColumnFill& fill, size_t count) {
    if (!fill.numbers || !fill.zeros) return 0;
    size_t longest = 0;
    // The last number need not be the longest: counting down from 100 the first one is, and a
    // minus sign adds to the length as well. Hence the look at the whole run.
    for (size_t i = 0; i < count; ++i) longest = std::max(longest, ColumnValue(fill, i).size());
    return longest;
}

void AppendPadded(std::string& out, std::string value, size_t width) {
    if (value.size() < width) {
        // Zeros go behind the sign: "-5" at width 4 becomes "-005". A width of 0, which PadWidth
        // gives for text and unpadded numbers, leaves the value alone.
        const size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
        value.insert(sign, width - value.size(), '0');
    }
    out += value;
}

std::vector<std::string> ColumnValues(const ColumnFill& fill, size_t count) {
    std::vector<std::string> values;
    values.reserve(count);
    const size_t width = PadWidth(fill, count);
    for (size_t i = 0; i < count; ++i) {
        std::string value;
        AppendPadded(value, ColumnValue(fill, i), width);
        values.push_back(std::move(value));
    }
    return values;
}

namespace {

// The bytes of the UTF-8 character at i as the editing control steps over it: a well-formed sequence
// whole, any other byte alone.
size_t CharacterLength(std::string_view line, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    // C0 and C1 could only begin overlong forms and F5 upwards would pass 0x10FFFF, so these count
    // as single bytes, like ASCII and stray continuation bytes.
    const size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (i + length > line.size()) return 1;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return 1;
    return length;
}

}  // namespace

ColumnPlace FindColumnIn(std::string_view line, int64_t column, int tabWidth) {
    // Keeps the division below valid for a tab width of 0 or less.
    const int64_t tab = std::max(tabWidth, 1);
    ColumnPlace place;
    while (place.column < column && place.offset < line.size()) {
        if (line[place.offset] == '\t') {
            // A tab leads to the next multiple of the tab width: from column 5 with width 4 to (5
            // / 4 + 1) * 4 = 8.
            const int64_t next = (place.column / tab + 1) * tab;
            // Stopping before the tab leaves the column short of the target, and the caller fills
            // the gap with spaces. For column 2 in a line that starts with a tab of width 4, two
            // spaces and the value go in front of the tab.
            if (next > column) break;
            place.column = next;
            ++place.offset;
        } else {
            ++place.column;
            place.offset += CharacterLength(line, place.offset);
        }
    }
    return place;
}

std::string InsertColumnValues(std::string_view text, int64_t firstLine, const std::vector<ColumnTarget>& targets,
                               const ColumnFill& fill, int tabWidth) {
    // Measured over the whole target list before the first line is written, so that numbers on
    // different lines get the same length.
    const size_t width = PadWidth(fill, targets.size());
    std::string out;
    out.reserve(text.size() + targets.size() * (fill.numbers ? 8 : fill.text.size() + 1));
    size_t next = 0;  // the first target not yet placed
    int64_t line = firstLine;
    const size_t n = text.size();
    // lineStart may equal n: text that is empty or ends in a break still has a last empty line,
    // which can hold a target. The loop ends at the break further down.
    for (size_t lineStart = 0; lineStart <= n;) {
        size_t lineEnd = lineStart;
        while (lineEnd < n && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
        const std::string_view content = text.substr(lineStart, lineEnd - lineStart);
        size_t written = 0;  // bytes of the line already copied
        // Targets must be sorted by line and column, and none may lie before firstLine, or `next`
        // would stop there and the rest would get nothing. Columns are looked up in the original
        // line, so a value inserted earlier on the line does not shift the later ones.
        for (; next < targets.size() && targets[next].line == line; ++next) {
            const ColumnPlace place = FindColumnIn(content, targets[next].column, tabWidth);
            out += content.substr(written, place.offset - written);
            written = place.offset;
            if (place.column < targets[next].column) out.append(static_cast<size_t>(targets[next].column - place.column), ' ');
            AppendPadded(out, ColumnValue(fill, next), width);
        }
        out += content.substr(written);
        if (lineEnd == n) break;
        // CR LF counts as one break; taken as two it would throw the line count off against the
        // targets.
        const size_t breakEnd = text[lineEnd] == '\r' && lineEnd + 1 < n && text[lineEnd + 1] == '\n' ? lineEnd + 2 : lineEnd + 1;
        out += text.substr(lineEnd, breakEnd - lineEnd);
        lineStart = breakEnd;
        ++line;
        dialogs::StopPoint();
    }
    return out;
}

std::vector<ColumnTarget> ColumnTargets(const EditorView& view) {
    std::vector<ColumnTarget> targets;
    const sptr_t count = view.Call(SCI_GETSELECTIONS);
    // A column selection one line high also has a count of 1, so the rectangle test is needed to
    // send it to the other branch.
    if (count <= 1 && !view.Call(SCI_SELECTIONISRECTANGLE)) {
        const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
        const int64_t column = view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(caret));
        const int64_t first = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
        int64_t last = view.Call(SCI_GETLINECOUNT) - 1;
        // The empty place after a final line break is no line of text: it gets nothing.
        if (last > first && view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(last)) == view.Call(SCI_GETLENGTH)) --last;
        // The caret's own line is included even when it is the empty last one, because the check
        // above drops the last line only if it lies below the caret.
        for (int64_t line = first; line <= last; ++line) targets.push_back({line, column});
    } else {
        for (sptr_t i = 0; i < count; ++i) {
            const sptr_t start = view.Call(SCI_GETSELECTIONNSTART, static_cast<uptr_t>(i));
            // Virtual space is the distance past the end of the line. Adding it gives the column
            // the user sees, and the insertion then fills that gap with real spaces.
            const int64_t virtualSpace = view.Call(SCI_GETSELECTIONNSTARTVIRTUALSPACE, static_cast<uptr_t>(i));
            targets.push_back({view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start)),
                               view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(start)) + virtualSpace});
        }
    }
    // Selections need not come in document order, for example when a column was dragged upwards.
    // Sorting makes numbers run from top to bottom and meets the order InsertColumnValues relies
    // on.
    std::sort(targets.begin(), targets.end(), [](const ColumnTarget& a, const ColumnTarget& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return targets;
}

void InsertAtColumns(EditorView& view, const std::vector<ColumnTarget>& targets, const ColumnFill& fill) {
    // Also guards front() and back() below, which need at least one target.
    if (targets.empty()) return;
    if (!ColumnNumbersFit(fill, targets.size())) {
        ted::Notify(Format(L"The last of the {0} numbers would be beyond 64 bits ({1} to {2}): nothing was inserted.",
                           targets.size(), INT64_MIN, INT64_MAX));
        return;
    }
    const int64_t firstLine = targets.front().line;
    const int64_t lastLine = targets.back().line;
    const int tabWidth = static_cast<int>(view.Call(SCI_GETTABWIDTH));
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Inserting at the column...");
    // The span starts at the beginning of the first line, so columns can be counted from 0, and
    // ends before the last line's break, which stays untouched.
    edit.spans = {{view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(firstLine)),
                   view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(lastLine))}};
    // One span goes in, so there is one string to read and one to write. The captures are
    // references to locals and parameters of this function, so the work must be over before it
    // returns.
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0] = InsertColumnValues(in[0], firstLine, targets, fill, tabWidth);
        return true;
    };
    dialogs::RunCopyEdit(view, edit);
}

void ColumnEditor(WindowHost* frame, EditorView& view) {
    // The form works on a copy, so a cancelled dialog leaves the kept values alone.
    ColumnChoices c = g_last;
    dialogs::Form form(Tr(L"Column Editor"), 420);
    form.AddRadio(Tr(L"Insert"), {Tr(L"Text"), Tr(L"Numbers")}, &c.kind);
    form.AddEdit(Tr(L"Text"), &c.text);
    // Typed numbers beyond 64 bits are refused, not taken for the nearest that fits.
    bool initialBeyond = false, increaseBeyond = false;
    // The form writes through these pointers into c and the flags, which therefore have to outlive
    // Run.
    form.AddNumber(Tr(L"Initial number"), &c.initial, INT64_MIN, INT64_MAX, &initialBeyond);
    form.AddNumber(Tr(L"Increase by"), &c.increase, INT64_MIN, INT64_MAX, &increaseBeyond);
    form.AddNumber(Tr(L"Repeat each"), &c.repeat, 1, kRepeatMax);
    form.AddCheck(Tr(L"Leading zeros"), &c.zeros);
    form.AddRadio(Tr(L"Format"), {Tr(L"Decimal"), Tr(L"Hexadecimal"), Tr(L"Octal"), Tr(L"Binary")}, &c.base);
    form.AddNote(Tr(L"Inserts at the caret column on every line of a column (Alt+drag) selection, or from the "
                    L"current line to the end of the document."));
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    // Kept before the checks below, so the choices come back next time even if the view is
    // read-only or a number is refused.
    g_last = c;
    if (view.ReadOnly()) return;
    // The flags matter only for numbers; a number out of range does not stop the insertion of
    // text.
    if (c.kind == 1 && (initialBeyond || increaseBeyond)) {
        ted::Notify(Format(initialBeyond ? L"The initial number is beyond 64 bits ({0} to {1}): nothing was inserted."
                                         : L"The increase is beyond 64 bits ({0} to {1}): nothing was inserted.",
                           INT64_MIN, INT64_MAX));
        return;
    }

    ColumnFill fill;
    fill.numbers = c.kind == 1;
    fill.text = ToUtf8(c.text);
    fill.initial = c.initial;
    fill.increase = c.increase;
    fill.repeat = std::clamp(c.repeat, 1, kRepeatMax);
    fill.zeros = c.zeros;
    // The clamp keeps the index inside the four entries of kBases.
    fill.base = kBases[std::clamp(c.base, 0, 3)];
    InsertAtColumns(view, ColumnTargets(view), fill);
}

}  // namespace text
