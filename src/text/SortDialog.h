// The Sort Lines dialog: lines sorted by a chosen key (the whole line, the columns of a column
// selection, a numbered field) and comparison, ascending or descending, duplicates optionally dropped.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EditorView;
class WindowHost;

namespace ted {
// Text.Sort (1206).
void SortDialog(WindowHost* frame, EditorView& view);

// The dialog's choices, in the order of its lists.
enum class SortCompare { Ordinal = 0, IgnoreCase = 1, Natural = 2, Numbers = 3, Length = 4, Dictionary = 5 };
enum class SortKey { WholeLine = 0, Columns = 1, Field = 2 };

struct SortSpec {
    bool descending = false;
    SortCompare compare = SortCompare::Ordinal;
    SortKey key = SortKey::WholeLine;
    int field = 1;                  // counted from 1
    std::string separator = ",";    // UTF-8, tabs already in place; empty splits at ","
    bool trim = false;              // spaces, tabs, CR and LF off both ends of the key
    bool removeDuplicates = false;  // by the whole line, the first in sorted order kept
    int64_t firstColumn = 0;        // the columns of the key: [firstColumn, endColumn)
    int64_t endColumn = INT_MAX;
    int tabWidth = 8;
};

// The key of a line (before trimming): the line, the characters starting inside the column range
// (a tab reaching the next multiple of the tab width), or the field (empty when there are fewer).
std::string SortKeyOf(std::string_view line, const SortSpec& spec);
// Sorts the lines stably by their keys as asked; descending swaps the whole comparison.
void SortLinesBy(std::vector<std::string>& lines, const SortSpec& spec);
void SortLinesBy(std::vector<std::string_view>& lines, const SortSpec& spec);

// The locale's dictionary order with digits as numbers: negative, zero or positive. Tests replace it
// (null restores the system's).
using DictionaryCompare = int (*)(std::wstring_view a, std::wstring_view b);
void SetDictionaryCompareForTests(DictionaryCompare compare);
}  // namespace ted
