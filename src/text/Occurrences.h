// Select All Occurrences: every other occurrence of the selected text (or, with nothing selected, of the
// whole word at the caret) selected beside it. The occurrences are found on a copy of the text off the
// window's thread, and at most kMostSelections selections are made: the editing control keeps its
// selections in a list it runs over at each one added and at each change of the text, so a million
// carets would hold the window for minutes at every key. User-interface thread only, but for
// FindOccurrences.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class EditorView;
class WindowHost;

namespace text {

// The most selections the command leaves, the one it started from among them.
constexpr size_t kMostSelections = 10000;

// Which bytes make words, as the control classes them (SCI_GETWORDCHARS); a byte of a character beyond
// ASCII in a UTF-8 text stands for its character, classed by its Unicode category.
struct WordBytes {
    bool word[256] = {};
    bool utf8 = true;
};

// The occurrences of needle in text, as the control's literal search with match case finds them one
// after another (each search going on after the last occurrence's end): those in [from, to) first, then
// those in [0, before); with wholeWord only those with no word character just before or after them (the
// needle begins and ends with word characters). At most `most` of them are kept, in that order; total
// counts them all. Stops early, giving false, when the work it runs in is asked to stop.
bool FindOccurrences(std::string_view text, std::string_view needle, bool wholeWord, const WordBytes& words,
                     size_t from, size_t before, size_t most, std::vector<std::pair<size_t, size_t>>& found,
                     size_t& total);

// Select.AllOccurrences, as above: Esc while it searches leaves the selection as it was.
void SelectAllOccurrences(WindowHost* frame, EditorView& view);

}  // namespace text
