// The column commands of a CSV document: lining the fields up with spaces, taking that padding out
// again, and sorting the records by one column. Each works on the records the selection touches (or
// the whole document) and replaces only the lines that changed, as one undo step, so bookmarks and
// folds elsewhere survive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Document;
class EditorView;
class WindowHost;

namespace csv {

// The caret as a place in a field, so it comes back to the same place after padding changed.
struct CaretField {
    int64_t line = 0;
    size_t field = 0;
    size_t offset = 0;  // within the field's content (without its blanks)
    int64_t firstVisibleLine = 0;
};

// What a command works on: whole records, from a record's start to the break that ends the last.
struct Range {
    int64_t start = 0;
    int64_t end = 0;
    bool wholeDocument = false;
};

// How the Sort by Column dialog compares values.
enum SortMode { kSortAutomatic = 0, kSortText = 1, kSortNumbers = 2, kSortDates = 3 };
// The dialog's last choices, kept for the rest of the process.
extern int SortCompareAs;
extern int SortDescending;

// The whole document when nothing is selected; else the records that hold the selected lines, a
// selection ending at the start of a later line leaving that line out.
Range RecordRange(EditorView& view, char delimiter);
// Replaces the document's text from start, which reads old, by new: only the lines between their
// common beginning and end, in one undo step. Nothing happens when the two are equal.
void ReplaceChangedLines(EditorView& view, int64_t start, std::string_view oldText, std::string_view newText);
CaretField SaveCaretField(EditorView& view, char delimiter);
void RestoreCaretField(EditorView& view, const CaretField& field, char delimiter);

// The text of the records with every field but the last padded to its column's display width
// (align), or with the blanks around the fields taken out (unalign). Pure.
std::string AlignText(std::string_view text, char delimiter, bool align);
// Aligns or unaligns the records of the range in the view.
void AlignColumns(EditorView& view, Document* doc, bool align);

// The records of the text sorted by one column, the first headerRows records staying first, each
// with its own line break. When the text ends without one, the record placed last has none and the
// record that had none gets eol. A last record that opens a quote it never closes stays last, whole.
// rows receives the number of records sorted: 0, and the text unchanged, when there were fewer than
// two.
std::string SortText(std::string_view text, char delimiter, size_t column, bool descending, int compareAs,
                     size_t headerRows, std::string_view eol, size_t& rows);
// The records of the range in the view sorted by one column; the header record stays first when the
// header flag is set and the range starts at the document's start. Returns the number of records
// sorted, 0 when there were fewer than two (nothing changes then).
size_t SortByColumn(EditorView& view, Document* doc, size_t column, bool descending, int compareAs, bool header);
// The Sort by Column dialog, then the sort.
void SortDialog(WindowHost* window, EditorView& view, Document* doc);

// The mode Automatic stands for over these values (Text, Numbers or Dates), with the day order.
int ResolveCompareMode(const std::vector<std::string>& values, bool dayFirst);
// Whether the dates among the values are read day first: by their vote, else by the user's locale.
bool DayFirstFor(const std::vector<std::string>& values);

}  // namespace csv
