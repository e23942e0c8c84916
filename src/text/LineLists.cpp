#include "text/LineLists.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string_view>
#include <unordered_set>

#include "base/Text.h"
#include "shell/CommandTable.h"
#include "text/Transform.h"

namespace text {

bool OrdinalLess(const std::wstring& a, const std::wstring& b, bool ignoreCase) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                ignoreCase) == CSTR_LESS_THAN;
}

bool NumberLess(bool aIsNumber, double a, bool bIsNumber, double b, bool ascending) {
    if (aIsNumber != bIsNumber) return aIsNumber;
    if (!aIsNumber) return false;
    return ascending ? a < b : a > b;
}

namespace {

void SortNumbers(std::vector<std::string>& lines, bool ascending) {
    std::vector<double> values(lines.size());
    std::vector<bool> numbers(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) numbers[i] = LineNumber(lines[i], values[i]);
    // Numbers first in both directions; lines that are not numbers are equal among themselves.
    SortByPermutation(lines, [&](uint64_t a, uint64_t b) {
        return NumberLess(numbers[a], values[a], numbers[b], values[b], ascending);
    });
}

ted::LineTransform LineListTransform(int id) {
    switch (id) {
    case cmd::LineReverse:
        return ReverseLines;
    case cmd::LineShuffle:
        return ShuffleLines;
    case cmd::LineRemoveDuplicates:
        return RemoveDuplicateLines;
    case cmd::LineRemoveConsecutiveDuplicates:
        return RemoveConsecutiveDuplicateLines;
    case cmd::LineRemoveEmpty:
    case cmd::LineRemoveBlank:
        return [id](std::vector<std::string>& lines) { RemoveEmptyLines(lines, id); };
    default:
        return [id](std::vector<std::string>& lines) { SortLines(lines, id); };
    }
}

}  // namespace

bool LineNumber(std::string_view line, double& value) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    // MinGW's own C99 conversion reads hexadecimal whatever the runtime, but takes its decimal point
    // from the C library's locale, which a script may change: the number is cut where that point
    // stands, and the full stop is written as it.
    std::string text(line.substr(start));
    const char point = *localeconv()->decimal_point;
    if (point != '.' && point != '\0') {
        text.resize(std::min(text.size(), text.find(point)));
        std::replace(text.begin(), text.end(), '.', point);
    }
    char* end = nullptr;
    value = __mingw_strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(value);
}

void SortLines(std::vector<std::string>& lines, int id) {
    if (id == cmd::LineSortNumAsc || id == cmd::LineSortNumDesc) {
        SortNumbers(lines, id == cmd::LineSortNumAsc);
        return;
    }
    std::vector<std::wstring> wide;
    wide.reserve(lines.size());
    for (const std::string& line : lines) wide.push_back(ToWide(line));
    switch (id) {
    case cmd::LineSortAsc:
    case cmd::LineSortAscCI: {
        const bool ignoreCase = id == cmd::LineSortAscCI;
        SortByPermutation(lines, [&](uint64_t a, uint64_t b) { return OrdinalLess(wide[a], wide[b], ignoreCase); });
        break;
    }
    case cmd::LineSortDesc:
    case cmd::LineSortDescCI: {
        const bool ignoreCase = id == cmd::LineSortDescCI;
        SortByPermutation(lines, [&](uint64_t a, uint64_t b) { return OrdinalLess(wide[b], wide[a], ignoreCase); });
        break;
    }
    case cmd::LineSortLength:
        SortByPermutation(lines, [&](uint64_t a, uint64_t b) { return wide[a].size() < wide[b].size(); });
        break;
    default:
        break;
    }
}

void ReverseLines(std::vector<std::string>& lines) { std::reverse(lines.begin(), lines.end()); }

void ShuffleLines(std::vector<std::string>& lines) {
    std::mt19937 generator(std::random_device{}());
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t j = std::uniform_int_distribution<size_t>(0, i)(generator);
        if (j != i) std::swap(lines[i], lines[j]);
    }
}

void RemoveDuplicateLines(std::vector<std::string>& lines) {
    // The set views the lines where they stand; they move only once every line is decided.
    std::unordered_set<std::string_view> seen;
    seen.reserve(lines.size());
    std::vector<bool> keep(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) keep[i] = seen.insert(lines[i]).second;
    seen.clear();
    KeepMarkedLines(lines, keep);
}

void KeepMarkedLines(std::vector<std::string>& lines, const std::vector<bool>& keep) {
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i >= keep.size() || !keep[i]) continue;
        if (kept != i) lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.resize(kept);
}

void RemoveConsecutiveDuplicateLines(std::vector<std::string>& lines) {
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

void RemoveEmptyLines(std::vector<std::string>& lines, int id) {
    const bool blank = id == cmd::LineRemoveBlank;
    std::erase_if(lines, [&](const std::string& line) { return line.empty() || (blank && Trim(line).empty()); });
}

void LineListCommand(WindowHost*, EditorView& view, int id) {
    ted::TransformLines(view, LineListTransform(id));
}

}  // namespace text
