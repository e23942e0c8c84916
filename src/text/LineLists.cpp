#include "text/LineLists.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string_view>
#include <cstring>

#include "base/Text.h"
#include "dialogs/Progress.h"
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

// A line's place in a sort: what decides most comparisons without reading the line (two keys, the
// second for the lines whose first is alike: lines often share their first bytes), and its index,
// which also keeps equal lines in their order.
struct Keyed {
    uint64_t key;
    uint64_t key2;
    uint64_t index;
};

// The bits of a finite double in an order that unsigned comparison keeps.
uint64_t OrderedBits(double value) {
    if (value == 0) value = 0;  // -0 and 0 are equal numbers
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

// A byte of well-formed UTF-8 in UTF-16 order: the lead bytes of the supplementary characters (F0 to
// F4) go below those of U+E000 to U+FFFF (EE, EF), as their surrogates do in UTF-16.
unsigned UnitOrderByte(unsigned char byte) {
    if (byte >= 0xF0 && byte <= 0xF7) return byte - 2u;
    if (byte == 0xEE || byte == 0xEF) return byte + 8u;
    return byte;
}

unsigned char AsciiUpper(unsigned char byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

// Eight bytes of the line from `from` as a big-endian number, in the order the sort compares them.
uint64_t PrefixKey(std::string_view line, bool ignoreCase, size_t from = 0) {
    uint64_t key = 0;
    for (size_t i = from; i < from + 8; ++i) {
        unsigned byte = 0;
        if (i < line.size()) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            byte = ignoreCase ? AsciiUpper(c) : UnitOrderByte(c);
        }
        key = key << 8 | byte;
    }
    return key;
}

int CompareSizes(size_t a, size_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// ASCII texts ignoring case as CompareStringOrdinal does: both in capitals.
int CompareAsciiIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned x = AsciiUpper(static_cast<unsigned char>(a[i]));
        const unsigned y = AsciiUpper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return CompareSizes(a.size(), b.size());
}

// The UTF-16 length of a well-formed UTF-8 line: one unit per character, two for the supplementary.
uint64_t Utf16Units(std::string_view line) {
    uint64_t units = 0;
    for (const char c : line) {
        const unsigned char byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

template <typename Line>
void Reorder(std::vector<Line>& lines, const std::vector<Keyed>& order) {
    std::vector<Line> sorted;
    sorted.reserve(lines.size());
    for (const Keyed& k : order) {
        sorted.push_back(std::move(lines[k.index]));
        dialogs::StopPoint();
    }
    lines = std::move(sorted);
}

// Sorts by the keys, ties broken by full(a, b) (below, at or above 0) and then by the lines' order;
// descending turns the first two over.
template <typename Line, typename Full>
void SortKeyed(std::vector<Line>& lines, std::vector<Keyed>& keyed, bool descending, Full&& full) {
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        dialogs::StopPoint();
        int c = a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
        if (c == 0) c = a.key2 < b.key2 ? -1 : (a.key2 > b.key2 ? 1 : 0);
        if (c == 0) c = full(std::string_view(lines[a.index]), std::string_view(lines[b.index]));
        if (c != 0) return descending ? c > 0 : c < 0;
        return a.index < b.index;
    });
    Reorder(lines, keyed);
}

template <typename Line>
void SortNumbers(std::vector<Line>& lines, bool ascending) {
    // Numbers first in both directions, by value; lines that are not numbers after them, in their order.
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        double value = 0;
        const bool number = LineNumber(lines[i], value);
        const uint64_t bits = OrderedBits(value);
        keyed.push_back({number ? (ascending ? bits : ~bits) : UINT64_MAX, 0, i});
        dialogs::StopPoint();
    }
    SortKeyed(lines, keyed, false, [](std::string_view, std::string_view) { return 0; });
}

// The sorts by the UTF-16 forms of the lines, for lines that are not all well-formed UTF-8 (whose
// UTF-16 forms hold replacement characters) or, ignoring case, not all ASCII.
template <typename Line>
void SortWide(std::vector<Line>& lines, int id) {
    std::vector<std::wstring> wide;
    wide.reserve(lines.size());
    for (const Line& line : lines) {
        wide.push_back(ToWide(line));
        dialogs::StopPoint();
    }
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) keyed.push_back({0, 0, i});
    const bool ignoreCase = id == cmd::LineSortAscCI || id == cmd::LineSortDescCI;
    const bool descending = id == cmd::LineSortDesc || id == cmd::LineSortDescCI;
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        dialogs::StopPoint();
        if (id == cmd::LineSortLength) return wide[a.index].size() < wide[b.index].size();
        return descending ? OrdinalLess(wide[b.index], wide[a.index], ignoreCase)
                          : OrdinalLess(wide[a.index], wide[b.index], ignoreCase);
    });
    wide = {};
    Reorder(lines, keyed);
}

template <typename Line>
void SortLinesOf(std::vector<Line>& lines, int id) {
    if (id == cmd::LineSortNumAsc || id == cmd::LineSortNumDesc) {
        SortNumbers(lines, id == cmd::LineSortNumAsc);
        return;
    }
    if (id != cmd::LineSortAsc && id != cmd::LineSortDesc && id != cmd::LineSortAscCI && id != cmd::LineSortDescCI &&
        id != cmd::LineSortLength)
        return;
    const bool ignoreCase = id == cmd::LineSortAscCI || id == cmd::LineSortDescCI;
    // The bytes stand for the UTF-16 units only where every line is well-formed (ignoring case: ASCII).
    for (const Line& line : lines) {
        dialogs::StopPoint();
        if (ignoreCase ? IsAscii(line) : WellFormedUtf8(line)) continue;
        SortWide(lines, id);
        return;
    }
    // Made as the keys come, not cleared first: the stop is looked at between the lines throughout.
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size());
    if (id == cmd::LineSortLength) {
        for (size_t i = 0; i < lines.size(); ++i) {
            keyed.push_back({Utf16Units(lines[i]), 0, i});
            dialogs::StopPoint();
        }
        SortKeyed(lines, keyed, false, [](std::string_view, std::string_view) { return 0; });
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        keyed.push_back({PrefixKey(lines[i], ignoreCase), PrefixKey(lines[i], ignoreCase, 8), i});
        dialogs::StopPoint();
    }
    const bool descending = id == cmd::LineSortDesc || id == cmd::LineSortDescCI;
    if (ignoreCase)
        SortKeyed(lines, keyed, descending, CompareAsciiIgnoringCase);
    else
        SortKeyed(lines, keyed, descending, CompareAsUtf16);
}

// A line's hash for the duplicate search: eight bytes at a time.
uint64_t LineHash(std::string_view line) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ line.size();
    size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, line.data() + i, 8);
        h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t rest = 0;
    std::memcpy(&rest, line.data() + i, line.size() - i);
    h = (h ^ rest) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

template <typename Line>
void RemoveDuplicatesOf(std::vector<Line>& lines) {
    // An open table of line numbers (plus one; 0 is free), twice as many places as lines at least: no
    // line is copied or kept apart from the list.
    size_t places = 16;
    while (places < lines.size() * 2) places *= 2;
    std::vector<uint64_t> table(places, 0);
    std::vector<bool> keep(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line(lines[i]);
        size_t at = LineHash(line) & (places - 1);
        bool seen = false;
        while (table[at] != 0) {
            if (std::string_view(lines[table[at] - 1]) == line) {
                seen = true;
                break;
            }
            at = (at + 1) & (places - 1);
        }
        if (!seen) table[at] = i + 1;
        keep[i] = !seen;
        dialogs::StopPoint();
    }
    table = {};
    KeepMarkedLines(lines, keep);
}

template <typename Line>
void KeepMarked(std::vector<Line>& lines, const std::vector<bool>& keep) {
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i >= keep.size() || !keep[i]) continue;
        if (kept != i) lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.resize(kept);
}

template <typename Line>
void ShuffleOf(std::vector<Line>& lines) {
    std::mt19937 generator(std::random_device{}());
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t j = std::uniform_int_distribution<size_t>(0, i)(generator);
        if (j != i) std::swap(lines[i], lines[j]);
    }
}

bool BlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

template <typename Line>
void RemoveEmptyOf(std::vector<Line>& lines, int id) {
    const bool blank = id == cmd::LineRemoveBlank;
    std::erase_if(lines, [&](const Line& line) { return line.empty() || (blank && BlankLine(line)); });
}

// A list operation that always goes through.
ted::LineSpanTransform Always(std::function<void(std::vector<std::string_view>&)> op) {
    return [op = std::move(op)](std::vector<std::string_view>& lines) {
        op(lines);
        return true;
    };
}

ted::LineSpanTransform LineListTransform(int id) {
    using Spans = std::vector<std::string_view>;
    switch (id) {
    case cmd::LineReverse:
        return Always([](Spans& lines) { ReverseLines(lines); });
    case cmd::LineShuffle:
        return Always([](Spans& lines) { ShuffleLines(lines); });
    case cmd::LineRemoveDuplicates:
        return Always([](Spans& lines) { RemoveDuplicateLines(lines); });
    case cmd::LineRemoveConsecutiveDuplicates:
        return Always([](Spans& lines) { RemoveConsecutiveDuplicateLines(lines); });
    case cmd::LineRemoveEmpty:
    case cmd::LineRemoveBlank:
        return Always([id](Spans& lines) { RemoveEmptyLines(lines, id); });
    default:
        return Always([id](Spans& lines) { SortLines(lines, id); });
    }
}

}  // namespace

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool WellFormedUtf8(std::string_view text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned low = 0x80, high = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > n) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

int CompareAsUtf16(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return CompareSizes(a.size(), b.size());
    const unsigned x = UnitOrderByte(static_cast<unsigned char>(a[i]));
    const unsigned y = UnitOrderByte(static_cast<unsigned char>(b[i]));
    return x < y ? -1 : 1;
}

bool LineNumber(std::string_view line, double& value) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    // MinGW's own C99 conversion reads hexadecimal whatever the runtime, but takes its decimal point
    // from the C library's locale, which a script may change: the number is cut where that point
    // stands, and the full stop is written as it. Short lines are read from a buffer on the stack.
    constexpr size_t kOnStack = 128;
    char stack[kOnStack + 1];
    std::string heap;
    const std::string_view rest = line.substr(start);
    char* text = stack;
    if (rest.size() > kOnStack) {
        heap.assign(rest);
        text = heap.data();
    } else {
        std::memcpy(stack, rest.data(), rest.size());
        stack[rest.size()] = '\0';
    }
    const char point = *localeconv()->decimal_point;
    if (point != '.' && point != '\0') {
        if (char* cut = std::strchr(text, point)) *cut = '\0';
        std::replace(text, text + std::strlen(text), '.', point);
    }
    char* end = nullptr;
    value = __mingw_strtod(text, &end);
    return end != text && std::isfinite(value);
}

void SortLines(std::vector<std::string>& lines, int id) { SortLinesOf(lines, id); }
void SortLines(std::vector<std::string_view>& lines, int id) { SortLinesOf(lines, id); }

void ReverseLines(std::vector<std::string>& lines) { std::reverse(lines.begin(), lines.end()); }
void ReverseLines(std::vector<std::string_view>& lines) { std::reverse(lines.begin(), lines.end()); }

void ShuffleLines(std::vector<std::string>& lines) { ShuffleOf(lines); }
void ShuffleLines(std::vector<std::string_view>& lines) { ShuffleOf(lines); }

void RemoveDuplicateLines(std::vector<std::string>& lines) { RemoveDuplicatesOf(lines); }
void RemoveDuplicateLines(std::vector<std::string_view>& lines) { RemoveDuplicatesOf(lines); }

void KeepMarkedLines(std::vector<std::string>& lines, const std::vector<bool>& keep) { KeepMarked(lines, keep); }
void KeepMarkedLines(std::vector<std::string_view>& lines, const std::vector<bool>& keep) { KeepMarked(lines, keep); }

void RemoveConsecutiveDuplicateLines(std::vector<std::string>& lines) {
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}
void RemoveConsecutiveDuplicateLines(std::vector<std::string_view>& lines) {
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

void RemoveEmptyLines(std::vector<std::string>& lines, int id) { RemoveEmptyOf(lines, id); }
void RemoveEmptyLines(std::vector<std::string_view>& lines, int id) { RemoveEmptyOf(lines, id); }

void LineListCommand(WindowHost*, EditorView& view, int id) {
    ted::TransformLineSpans(view, LineListTransform(id));
}

}  // namespace text
