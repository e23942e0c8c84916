/*
 * Pads, unpads and sorts the columns of delimited text. AlignText and SortText turn one string of
 * whole records into another. AlignColumns and SortByColumn wrap them for a view: RecordRange
 * widens the selection to whole records, the caret's place is noted, dialogs::RunCopyEdit runs the
 * work, and then the caret is put back or the rewritten records are selected. SortDialog collects
 * the choices, keeps two of them in the globals SortCompareAs and SortDescending, and calls
 * SortByColumn. RecordWalker and SplitRecords must agree on where records end, as the range cut by
 * the first is split by the second.
 */
#include "languages/CsvColumns.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "languages/CsvFields.h"
#include "languages/CsvFormat.h"
#include "languages/CsvValues.h"
#include "languages/DisplayWidth.h"
#include "shell/Host.h"

namespace csv {

int SortCompareAs = kSortAutomatic;
// The index of the radio button picked in SortDialog, 0 ascending and 1 descending, hence an int
// and not a bool.
int SortDescending = 0;

namespace {

// Walks bytes with the quoting rules of SplitRecords and tells where records end outside quotes.
struct RecordWalker {
    char delimiter;
    // These starting values fit the first byte of a record, so a walk has to begin at a record's
    // start.
    bool inQuotes = false;
    bool atFieldStart = true;

    // Steps over the byte at i (and the quote or LF paired with it); returns the number of bytes taken
    // and sets lineBreak when they were a line break outside quotes.
    size_t Step(const char* bytes, size_t i, size_t n, bool& lineBreak) {
        lineBreak = false;
        const char c = bytes[i];
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote is taken as a pair; read singly, its first half would close the
                // field and a later line break inside the quotes would end the record too early.
                if (i + 1 < n && bytes[i + 1] == '"') return 2;
                // atFieldStart is still false here, so a further quote in the same field, as in
                // "a" "b, does not open quotes again.
                inQuotes = false;
            }
            return 1;
        }
        if (c == '\r' || c == '\n') {
            lineBreak = true;
            atFieldStart = true;
            return (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? 2 : 1;
        }
        inQuotes = OpensQuotes(c, delimiter, atFieldStart);
        return 1;
    }
};


// The end of a field's content: its end less trailing blanks, unless it is a quoted field left open.
size_t ContentEnd(std::string_view record, const FieldSpan& f, char d) {
    size_t end = f.end;
    // In a closed field the closing quote stops the loop, so blanks inside the quotes stay; in an
    // open one the trailing blanks are part of the value.
    if (!f.quoted || f.closed)
        while (end > f.start && IsBlank(record[end - 1], d)) --end;
    return end;
}

// For a field of nothing but blanks this gives the field's end while ContentEnd gives its start.
// Callers take the larger of the two before subtracting, as the offsets are unsigned and would
// wrap.
size_t ContentStart(std::string_view record, const FieldSpan& f, char d) {
    size_t start = f.start;
    while (start < f.end && IsBlank(record[start], d)) ++start;
    return start;
}

int64_t LineCount(EditorView& view) { return view.Call(SCI_GETLINECOUNT); }

std::string LineWithoutBreak(EditorView& view, int64_t line) { return view.LineText(line); }

// The field of the record at the offset, and its index: the first whose end is at or beyond it, else
// the last.
std::pair<size_t, FieldSpan> FieldAt(std::string_view record, char d, size_t offset) {
    std::pair<size_t, FieldSpan> found{0, {}};
    size_t index = 0;
    ForEachField(record, d, [&](const FieldSpan& f) {
        found = {index++, f};
        // An offset on a delimiter belongs to the field before it: in a,b offset 1 gives field 0
        // and offset 2 gives field 1. An empty record still sets found, because ForEachField
        // reports one empty field for it.
        return f.end < offset;
    });
    return found;
}

// The field of the record of that index, or its last field when it has fewer.
FieldSpan NthField(std::string_view record, char d, size_t wanted) {
    FieldSpan found;
    size_t index = 0;
    ForEachField(record, d, [&](const FieldSpan& f) {
        found = f;
        // The index is compared before it is raised: for wanted 1 the walk goes on after field 0
        // and stops after field 1.
        return index++ < wanted;
    });
    return found;
}

// The user's default locale's sort key of a UTF-8 text: digits compared as numbers and case ignored
// where the system supports that, else case ignored alone.
std::string CollationKey(std::string_view text) {
    const std::wstring wide = ToWide(text);
    if (wide.empty()) return {};
    static const DWORD kFlags[2] = {LCMAP_SORTKEY | LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS,
                                    LCMAP_SORTKEY | NORM_IGNORECASE};
    for (DWORD flags : kFlags) {
        // The first call only measures. With LCMAP_SORTKEY the size is in bytes, not wide
        // characters, which is why the buffer is a byte string behind a cast.
        const int n = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr, 0);
        if (n <= 0) continue;
        std::string key(static_cast<size_t>(n), '\0');
        const int got = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(), static_cast<int>(wide.size()),
                                      reinterpret_cast<LPWSTR>(key.data()), n, nullptr, nullptr, 0);
        if (got <= 0) continue;
        key.resize(static_cast<size_t>(got));
        // The key ends with a zero byte, which the comparison must not see.
        while (!key.empty() && key.back() == '\0') key.pop_back();
        return key;
    }
    // Reached when both flag sets fail. Such texts share the empty key, so among themselves they
    // keep their order in the stable sort.
    return {};
}

struct SortKey {
    int kind = 2;  // 0 a value (or any text in Text mode), 1 other text, 2 empty
    double value = 0;
    std::string collation;
};

int CompareBytes(const std::string& a, const std::string& b) {
    // memcmp compares unsigned bytes, the order sort keys are made for; when one key is the
    // beginning of the other, the shorter goes first.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Whether the record holds a quoted field that is still open at its end.
bool OpensUnclosedQuote(std::string_view text, const RecordSpan& record, char d) {
    // Asking for field SIZE_MAX walks to the last field. That one is enough to look at, because an
    // unclosed quote takes in the rest of the record.
    const FieldSpan last = NthField(text.substr(record.start, record.end - record.start), d, SIZE_MAX);
    return last.quoted && !last.closed;
}


}  // namespace

// ---- The range and the replacement ----

Range RecordRange(EditorView& view, char delimiter) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    if (view.SelectionEmpty()) return {0, length, true};
    const int64_t selStart = view.Call(SCI_GETSELECTIONSTART), selEnd = view.Call(SCI_GETSELECTIONEND);
    const int64_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(selStart));
    int64_t lastLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(selEnd));
    if (lastLine > firstLine && view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(lastLine)) == selEnd) --lastLine;
    const int64_t firstLineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(firstLine));
    const int64_t lastLineEnd = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(lastLine));
    // This points into the editor's own buffer, so nothing may change the document until both
    // walks below are done.
    const char* bytes = reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER));
    const size_t n = static_cast<size_t>(length);

    RecordWalker walker{delimiter};
    size_t recordStart = 0;
    bool lineBreak = false;
    // Whether a line starts inside quotes depends on the text before it, so the walk begins at
    // byte 0 and its cost grows with the selection's offset.
    for (size_t i = 0; i < static_cast<size_t>(firstLineStart);) {
        i += walker.Step(bytes, i, n, lineBreak);
        if (lineBreak) recordStart = i;
    }
    Range range;
    // A first line that starts inside quotes continues an earlier record, so the range goes back
    // to that record's start. With a,"x on one line and y",b on the next, selecting the second
    // line gives start 0, not 5.
    range.start = walker.inQuotes ? static_cast<int64_t>(recordStart) : firstLineStart;
    range.end = length;
    RecordWalker on{delimiter};
    for (size_t i = static_cast<size_t>(range.start); i < n;) {
        const size_t taken = on.Step(bytes, i, n, lineBreak);
        // Breaks before the end of the last selected line are passed over, and a quoted field can
        // carry the range beyond that line. For lines a, b and c with LF breaks and b selected,
        // start is 2, lastLineEnd is 3 and the LF at 3 gives the range 2 to 3. Without such a
        // break the range runs to the document's end.
        if (lineBreak && static_cast<int64_t>(i) >= lastLineEnd) {
            range.end = static_cast<int64_t>(i);
            break;
        }
        i += taken;
    }
    return range;
}

void ReplaceChangedLines(EditorView& view, int64_t start, std::string_view oldText, std::string_view newText) {
    size_t head = 0, tail = 0;
    dialogs::CommonEnds(oldText, newText, true, head, tail);
    // Both sizes are compared, since head can equal the old size when the new text merely adds
    // lines at the end. Returning here also avoids opening an undo action for nothing.
    if (head == oldText.size() && head == newText.size()) return;
    view.Call(SCI_BEGINUNDOACTION);
    // head and tail must not overlap in either text, or the unsigned length passed to substr would
    // wrap.
    dialogs::ReplaceInPieces(view, start + static_cast<int64_t>(head), start + static_cast<int64_t>(oldText.size() - tail),
                             newText.substr(head, newText.size() - tail - head));
    view.Call(SCI_ENDUNDOACTION);
}

// ---- The caret ----

CaretField SaveCaretField(EditorView& view, char delimiter) {
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    CaretField cf;
    cf.line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    cf.firstVisibleLine = view.Call(SCI_GETFIRSTVISIBLELINE);
    const int64_t lineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(cf.line));
    // Fields are counted from the start of the caret's line, not of its record. RestoreCaretField
    // counts the same way, so the pair agrees even on a line that continues a quoted field.
    const std::string line = LineWithoutBreak(view, cf.line);
    const size_t at = static_cast<size_t>(caret - lineStart);
    FieldSpan f;
    std::tie(cf.field, f) = FieldAt(line, delimiter, at);
    const size_t contentStart = ContentStart(line, f, delimiter);
    const size_t contentEnd = ContentEnd(line, f, delimiter);
    // Clamps the caret into the content, so the difference cannot go below 0. With two blanks, ab
    // and two more blanks at the line's start, the content is 2 to 4: a caret at 1 gives offset 0,
    // at 3 gives 1 and at 6 gives 2.
    cf.offset = std::min(std::max(contentEnd, contentStart), at) - std::min(contentStart, at);
    return cf;
}

void RestoreCaretField(EditorView& view, const CaretField& cf, char delimiter) {
    const int64_t line = std::min(cf.line, LineCount(view) - 1);
    const int64_t lineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    const std::string text = LineWithoutBreak(view, line);
    const FieldSpan f = NthField(text, delimiter, cf.field);
    const size_t contentStart = ContentStart(text, f, delimiter);
    const size_t contentEnd = ContentEnd(text, f, delimiter);
    const int64_t caret =
        lineStart + static_cast<int64_t>(std::min(std::max(contentEnd, contentStart), contentStart + cf.offset));
    view.SetSel(caret, caret);
    view.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(cf.firstVisibleLine));
    // Comes after the first visible line is set, so that the caret ends up in view even if the old
    // scroll position no longer shows it.
    view.ScrollCaret();
}

// ---- Align and unalign ----

std::string AlignText(std::string_view text, char d, bool align) {
    const std::vector<RecordSpan> records = SplitRecords(text, d);
    // The fields are walked one at a time: a record of millions of fields holds only their widths.
    std::vector<int> widths;
    if (align) {
        for (const RecordSpan& r : records) {
            const std::string_view record = text.substr(r.start, r.end - r.start);
            size_t j = 0;
            ForEachField(record, d, [&](const FieldSpan& f) {
                const std::string_view all = record.substr(f.start, f.end - f.start);
                // Measuring stops at a field that holds a line break, because what follows it sits
                // on another line and cannot line up. The writing pass below leaves the same
                // fields alone through broken.
                if (all.find_first_of("\r\n") != std::string_view::npos) return false;
                // Leading blanks count towards the width and are kept when written, while trailing
                // ones are dropped. Old padding is therefore not measured, and aligning twice
                // gives the same text as aligning once.
                const int width = DisplayWidth(record.substr(f.start, ContentEnd(record, f, d) - f.start));
                if (widths.size() <= j) widths.resize(j + 1, 0);
                // A record's last field is measured too, though it gets no padding itself, since
                // other records may have more fields after that column.
                widths[j] = std::max(widths[j], width);
                ++j;
                return true;
            });
        }
    }
    std::string out;
    out.reserve(text.size() + text.size() / 4 + 16);
    for (const RecordSpan& r : records) {
        const std::string_view record = text.substr(r.start, r.end - r.start);
        bool broken = false;
        size_t j = 0;
        ForEachField(record, d, [&](const FieldSpan& f) {
            if (j > 0) out += d;
            const std::string_view all = record.substr(f.start, f.end - f.start);
            // A record that ends with a delimiter still has an empty field after it, so the field
            // before that delimiter is not the last and is padded.
            const bool last = f.end >= record.size();
            if (align) {
                // Once set, broken holds for the rest of the record, and those fields are copied
                // byte for byte with their blanks.
                if (!broken && all.find_first_of("\r\n") != std::string_view::npos) broken = true;
                if (broken) {
                    out += all;
                } else {
                    const std::string_view written = record.substr(f.start, ContentEnd(record, f, d) - f.start);
                    out += written;
                    if (!last && j < widths.size()) {
                        // For the records a,b and ccc,d the first width is 3, so a gets 3 - 1 = 2
                        // spaces and the line becomes a, two spaces, then the delimiter and b.
                        const int pad = widths[j] - DisplayWidth(written);
                        if (pad > 0) out.append(static_cast<size_t>(pad), ' ');
                    }
                }
            } else {
                const size_t s = ContentStart(record, f, d);
                // For a field of blanks ContentEnd lies before s; the max turns that into length 0
                // and the field is written empty.
                out += record.substr(s, std::max(ContentEnd(record, f, d), s) - s);
            }
            ++j;
            return true;
        });
        // Copies the record's own line break, whichever kind it is; the length is 0 for a last
        // record without one.
        out += text.substr(r.end, r.next - r.end);
    }
    return out;
}

void AlignColumns(EditorView& view, Document* doc, bool align) {
    const char d = FormatFor(doc, &view).delimiter;
    const Range range = RecordRange(view, d);
    const CaretField cf = SaveCaretField(view, d);
    dialogs::CopyEdit edit;
    edit.instruction = Tr(align ? L"Aligning columns..." : L"Unaligning columns...");
    // There is one span, so in[0], out[0] and result.lengths[0] all refer to this range.
    edit.spans = {{range.start, range.end}};
    edit.wholeLines = true;
    // The lambda holds references to locals of this call, so it must not be run after the call
    // returns.
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0] = AlignText(in[0], d, align);
        return true;
    };
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    if (result.end != dialogs::EditEnd::Changed && result.end != dialogs::EditEnd::Unchanged) return;
    // For a partial range the rewritten records are selected, using their new length, so the
    // command can be repeated on the same records.
    if (range.wholeDocument) RestoreCaretField(view, cf, d);
    else view.SetSel(range.start, range.start + result.lengths[0]);
}

// ---- Sorting ----

bool DayFirstFor(const std::vector<std::string>& values) {
    int dayFirst = 0, monthFirst = 0;
    for (const std::string& value : values) {
        const int hint = DayOrderHint(TrimField(value));
        if (hint == 1) ++dayFirst;
        else if (hint == 2) ++monthFirst;
    }
    // A plain majority decides: two day-first hints against one month-first give true. A tie,
    // including no hints at all, falls to the locale.
    if (dayFirst != monthFirst) return dayFirst > monthFirst;
    return ShortDateDayFirst();
}

int ResolveCompareMode(const std::vector<std::string>& values, bool dayFirst) {
    bool any = false, allNumbers = true, allDates = true;
    for (const std::string& raw : values) {
        const std::string_view value = TrimField(raw);
        if (value.empty()) continue;
        any = true;
        const bool number = ParseNumber(value).has_value();
        allNumbers = allNumbers && number;
        // A value that reads as a number does not count as a date, so one number among dates makes
        // the column Text rather than Dates.
        allDates = allDates && !number && ParseDate(value, dayFirst).has_value();
    }
    // Has to come before the tests below: with no values, allNumbers and allDates are both still
    // true.
    if (!any) return kSortText;
    if (allNumbers) return kSortNumbers;
    if (allDates) return kSortDates;
    return kSortText;
}

std::string SortText(std::string_view text, char d, size_t column, bool descending, int compareAs,
                     size_t headerRows, std::string_view eol, size_t& rows) {
    rows = 0;
    const std::vector<RecordSpan> records = SplitRecords(text, d);
    // A record that opens a quote it never closes runs to the end of the text: it stays last, whole.
    const size_t open = !records.empty() && OpensUnclosedQuote(text, records.back(), d) ? 1 : 0;
    // This also keeps the subtraction below from wrapping. With a header and an open last record,
    // at least four records are needed.
    if (records.size() < headerRows + open + 2) return std::string(text);
    const size_t count = records.size() - headerRows - open;

    // The whole column is read first, because the day order and the automatic mode depend on all
    // its values before a key can be made. A record too short to have the column gives an empty
    // value.
    std::vector<std::string> values(count);
    for (size_t k = 0; k < count; ++k) {
        const RecordSpan& r = records[headerRows + k];
        values[k] = FieldValue(text.substr(r.start, r.end - r.start), d, column);
    }
    const bool dayFirst = DayFirstFor(values);
    const int mode = compareAs == kSortAutomatic ? ResolveCompareMode(values, dayFirst) : compareAs;

    std::vector<SortKey> keys(count);
    for (size_t k = 0; k < count; ++k) {
        const std::string_view value = TrimField(values[k]);
        SortKey& key = keys[k];
        // Empty values, and those of blanks alone, keep the default kind 2.
        if (value.empty()) continue;
        if (mode == kSortNumbers) {
            if (auto number = ParseNumber(value)) {
                key.kind = 0;
                key.value = *number;
                continue;
            }
        } else if (mode == kSortDates) {
            if (auto date = ParseDate(value, dayFirst)) {
                key.kind = 0;
                key.value = static_cast<double>(*date);
                continue;
            }
        }
        // In Numbers or Dates mode this is reached by values that do not parse, which are ranked
        // after those that do and compared as text.
        key.kind = mode == kSortText ? 0 : 1;
        key.collation = CollationKey(value);
    }

    const bool byValue = mode == kSortNumbers || mode == kSortDates;
    // Positions are sorted instead of records, so keys and records stay in place and no text moves
    // until the output is built.
    std::vector<size_t> order(count);
    for (size_t k = 0; k < count; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const SortKey& x = keys[a];
        const SortKey& y = keys[b];
        // Kinds are compared before the direction is applied, so empties come last either way. In
        // Numbers mode 10, abc, an empty value and 9 sort to 9, 10, abc, empty ascending and to
        // 10, 9, abc, empty descending.
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.kind == 2) return false;
        int c;
        if (x.kind == 0 && byValue) c = x.value < y.value ? -1 : (x.value > y.value ? 1 : 0);
        else c = CompareBytes(x.collation, y.collation);
        // Equal keys give false in both directions, so ties keep their document order even when
        // descending.
        return descending ? c > 0 : c < 0;
    });

    // Every record keeps its own line break. Only when the last sorted record had none (the text or the
    // range ends there) does the record placed last go without, and the one that had none get eol.
    std::string out;
    out.reserve(text.size() + eol.size() * 2);
    auto lineBreak = [&](const RecordSpan& r) { return text.substr(r.end, r.next - r.end); };
    // headerRows has to be 0 or 1, the values SortByColumn passes, as one header record is written
    // here.
    if (headerRows == 1) {
        const RecordSpan& h = records[0];
        out += text.substr(h.start, h.end - h.start);
        out += h.next > h.end ? lineBreak(h) : eol;
    }
    // Example with LF: b, a break, then a without one has the records 0-1 and 2-3, and the second
    // has next equal to end. Sorted, a comes first and gets eol, while b comes last and loses its
    // break.
    const bool endsBare = records[headerRows + count - 1].next == records[headerRows + count - 1].end;
    for (size_t k = 0; k < count; ++k) {
        const RecordSpan& r = records[headerRows + order[k]];
        out += text.substr(r.start, r.end - r.start);
        if (k + 1 == count && endsBare) continue;
        out += r.next > r.end ? lineBreak(r) : eol;
    }
    // The last sorted record had a break in this case, as the open record followed it, so the open
    // one still starts on a new line.
    if (open) out += text.substr(records.back().start);
    rows = count;
    return out;
}

size_t SortByColumn(EditorView& view, Document* doc, size_t column, bool descending, int compareAs, bool header) {
    const char d = FormatFor(doc, &view).delimiter;
    const Range range = RecordRange(view, d);
    // A range that starts further down has no header in it, so its first record is sorted like the
    // others.
    const size_t headerRows = header && range.start == 0 ? 1 : 0;
    const std::string eol = view.EolText();
    size_t rows = 0;
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Sorting rows...");
    edit.spans = {{range.start, range.end}};
    edit.wholeLines = true;
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0] = SortText(in[0], d, column, descending, compareAs, headerRows, eol, rows);
        // rows was set by SortText through the reference and tells whether there was anything to
        // sort.
        return rows > 0;
    };

    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    // Sorting moves the records, so the caret keeps its line number and display column rather than
    // following its record. SCI_FINDCOLUMN below stops at the line's end when the new line is
    // shorter.
    const int64_t caretColumn = view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(caret));
    const int64_t firstVisible = view.Call(SCI_GETFIRSTVISIBLELINE);
    const dialogs::EditResult result = dialogs::RunCopyEdit(view, edit);
    // Returns 0 even if the work had already set rows, so SortDialog does not announce a sort that
    // was not applied.
    if (result.end != dialogs::EditEnd::Changed && result.end != dialogs::EditEnd::Unchanged) return 0;
    if (range.wholeDocument) {
        const int64_t target = std::min(line, LineCount(view) - 1);
        const int64_t pos = view.Call(SCI_FINDCOLUMN, static_cast<uptr_t>(target), caretColumn);
        view.SetSel(pos, pos);
        view.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(firstVisible));
        view.ScrollCaret();
    } else {
        view.SetSel(range.start, range.start + result.lengths[0]);
    }
    return rows;
}

void SortDialog(WindowHost* window, EditorView& view, Document* doc) {
    const Format& format = FormatFor(doc, &view);
    // The names are copied, and format is not read once the dialog has opened; SortByColumn asks
    // FormatFor for the delimiter again.
    const std::vector<std::wstring> names = format.columnNames;
    if (names.empty()) return;
    // The caret may be in a field beyond the known columns, so it is limited to the last one.
    // names is not empty here, so size() - 1 cannot wrap.
    int column = static_cast<int>(std::min(names.size() - 1, view.CsvColumnAtCaret(format.delimiter)));
    bool header = format.header;

    dialogs::Form form(Tr(L"Sort by Column"), 420);
    form.AddChoice(Tr(L"Column"), names, &column);
    form.AddRadio(Tr(L"Order"), {Tr(L"Ascending"), Tr(L"Descending")}, &SortDescending);
    // The chosen index is stored as the mode itself, so these entries must stay in the order of
    // SortMode.
    form.AddChoice(Tr(L"Compare as"), {Tr(L"Automatic"), Tr(L"Text"), Tr(L"Numbers"), Tr(L"Dates")}, &SortCompareAs);
    form.AddCheck(Tr(L"First row is a header"), &header);
    form.okCaption = Tr(L"Sort");
    if (!form.Run(window ? window->Window() : nullptr)) return;
    // Tested after the dialog, since the active document or its read-only state may differ by
    // then. A null window gets as far as the dialog but ends here.
    if (view.ReadOnly() || !window || window->ActiveDoc() != doc) return;
    // Guards the cast to size_t and the index into names below: a negative column would become a
    // huge one.
    column = std::clamp(column, 0, static_cast<int>(names.size()) - 1);
    SortCompareAs = std::clamp(SortCompareAs, 0, 3);
    size_t rows;
    {
        // The inner block ends the wait cursor before the notification is shown.
        dialogs::WaitCursor wait;
        rows = SortByColumn(view, doc, static_cast<size_t>(column), SortDescending == 1, SortCompareAs, header);
    }
    // The leading :: selects the global text function, because Format inside csv names a type.
    if (rows > 0)
        window->Notify(::Format(L"Sorted {0} rows by {1}.", FormatNumber(static_cast<int64_t>(rows)),
                             names[static_cast<size_t>(column)]),
                      5000);
}

}  // namespace csv
