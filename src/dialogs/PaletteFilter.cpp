// The palette's filter: keeps the items whose label holds the typed characters in order, ranks them by
// a fuzzy score that favours word starts and runs of adjacent characters, and fills the list.
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "dialogs/Palette.h"

namespace {
// At most this many characters of the edit box are read.
constexpr int kQueryBuffer = 512;
}  // namespace

// Example: "of" against "Open File" hits positions 0 and 5, both word starts, so the sum is 9 + 9
// and the score 4 * 18 - 9 / 8 - 0 = 71. "op" hits 0 and 1: 9, then 1 + 5 for the adjacent letter,
// which gives 59.
bool PaletteMatch(std::wstring_view query, std::wstring_view label, int32_t& score, std::vector<int32_t>& matches) {
    matches.clear();
    const size_t m = query.size(), n = label.size();
    size_t i = 0;
    // Starting at -1 would give a match at position 0 the bonus for adjacency.
    int64_t previous = -2;
    int32_t sum = 0;
    for (size_t j = 0; i < m && j < n; ++j) {
        if (towlower(query[i]) != towlower(label[j])) continue;
        const wchar_t c = label[j];
        const bool wordStart = j == 0 || !iswalnum(label[j - 1]) || (iswupper(c) && iswlower(label[j - 1]));
        int32_t bonus = wordStart ? 9 : 1;
        if (static_cast<int64_t>(j) == previous + 1) bonus += 5;
        sum += bonus;
        previous = static_cast<int64_t>(j);
        matches.push_back(static_cast<int32_t>(j));
        ++i;
    }
    const int32_t first = matches.empty() ? 0 : matches.front();
    // The score goes negative for a weak match far into a label: one mid-word letter at position
    // 10 of 20 gives 4 - 2 - 10 = -8, and FilterText drops that item.
    score = 4 * sum - static_cast<int32_t>(n / 8) - first;
    return i == m;
}

// The pointers in visible lead into items, so they are gathered afresh after each Collect.
void Palette::FilterText(const std::wstring& text) {
    Collect(text);
    const bool modeChar = !text.empty() && (text[0] == L'@' || text[0] == L'#' || text[0] == L':');
    const std::wstring_view query = modeChar ? std::wstring_view(text).substr(1) : std::wstring_view(text);
    visible.clear();
    for (Item& item : items) {
        if (item.kind == kLine) {
            visible.push_back(&item);
            continue;
        }
        item.matches.clear();
        item.score = 0;
        if (query.empty()) {
            visible.push_back(&item);
            continue;
        }
        if (PaletteMatch(query, item.label, item.score, item.matches) && item.score >= 0)
            visible.push_back(&item);
        else
            item.matches.clear();
    }
    // The sort is stable, so items with equal scores stay in the order Collect gave them.
    if (!query.empty())
        std::stable_sort(visible.begin(), visible.end(), [](const Item* a, const Item* b) { return a->score > b->score; });
    // Cut after the sort, so that the best matches are the ones kept.
    if (visible.size() > kMaxVisible) visible.resize(kMaxVisible);

    if (!list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const Item* item : visible)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ItemText(*item).c_str()));
    SendMessageW(list, LB_SETCURSEL, visible.empty() ? static_cast<WPARAM>(-1) : 0, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    Layout();
}

void Palette::Filter() {
    wchar_t buffer[kQueryBuffer] = {};
    if (edit) GetWindowTextW(edit, buffer, kQueryBuffer);
    FilterText(buffer);
}
