// The line sorts and the line-list commands (reverse, shuffle, remove duplicate, empty or blank
// lines) of the editor's text commands. Each is a line transform: it gets the lines without their
// breaks and changes the list in place; the command runs it over the selected lines, or all lines.
#pragma once
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

class EditorView;
class WindowHost;

namespace text {
// Line.SortAsc ... Line.RemoveBlank (1053-1065) on the selected lines, or on all lines.
void LineListCommand(WindowHost* frame, EditorView& view, int id);

// A stable sort by the order of the id (Line.SortAsc ... Line.SortLength): ordinal or
// case-ignoring UTF-16 order, ascending or descending; numbers first by value, the other lines after
// them in their old order; or length in UTF-16 units. The lines may be views into one text (the
// commands sort those); each list operation below takes either kind.
void SortLines(std::vector<std::string>& lines, int id);
void SortLines(std::vector<std::string_view>& lines, int id);

// The value of a line for the numeric sorts: the longest number that C's strtod reads after the
// leading spaces and tabs, with "." as the decimal point. False when nothing is read or the value is
// not finite (an overflow, "inf", "nan").
bool LineNumber(std::string_view line, double& value);
// Ordinal UTF-16 order of two texts, ignoring case when asked.
bool OrdinalLess(const std::wstring& a, const std::wstring& b, bool ignoreCase);
// The order of the numeric sorts: lines that are numbers first, by value ascending or descending; the
// other lines are equal among themselves.
bool NumberLess(bool aIsNumber, double a, bool bIsNumber, double b, bool ascending);

// Sorts a permutation of the lines with the comparison of line indexes, then moves the lines once
// into their new order.
template <typename Line, typename Less>
void SortByPermutation(std::vector<Line>& lines, Less less) {
    std::vector<uint64_t> order(lines.size());
    std::iota(order.begin(), order.end(), uint64_t{0});
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<Line> sorted;
    sorted.reserve(lines.size());
    for (const uint64_t i : order) sorted.push_back(std::move(lines[i]));
    lines = std::move(sorted);
}

void ReverseLines(std::vector<std::string>& lines);
void ReverseLines(std::vector<std::string_view>& lines);
// A fresh order, every permutation equally likely, from a generator seeded by the system's random
// source on every call.
void ShuffleLines(std::vector<std::string>& lines);
void ShuffleLines(std::vector<std::string_view>& lines);
// Keeps the first of each set of byte-for-byte equal lines, where it stood.
void RemoveDuplicateLines(std::vector<std::string>& lines);
void RemoveDuplicateLines(std::vector<std::string_view>& lines);
// Keeps the lines whose mark is set (a line past the marks is dropped), in their order.
void KeepMarkedLines(std::vector<std::string>& lines, const std::vector<bool>& keep);
void KeepMarkedLines(std::vector<std::string_view>& lines, const std::vector<bool>& keep);
// Keeps the first of each run of equal neighbouring lines.
void RemoveConsecutiveDuplicateLines(std::vector<std::string>& lines);
void RemoveConsecutiveDuplicateLines(std::vector<std::string_view>& lines);
// Line.RemoveEmpty drops the lines of no bytes; Line.RemoveBlank also those of only spaces, tabs, CR
// and LF.
void RemoveEmptyLines(std::vector<std::string>& lines, int id);
void RemoveEmptyLines(std::vector<std::string_view>& lines, int id);

// Whether every byte is ASCII.
bool IsAscii(std::string_view text);
// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate or value past U+10FFFF).
bool WellFormedUtf8(std::string_view text);
// The order of two well-formed UTF-8 texts as their UTF-16 forms compare unit by unit (code point
// order but for the characters from U+E000 up, which UTF-16 puts after the supplementary ones): below,
// at or above 0.
int CompareAsUtf16(std::string_view a, std::string_view b);
}  // namespace text
