// Bold and italic for Markdown documents: wraps every selection in asterisks, or takes the emphasis
// of that kind away again when it already covers the selection; with an empty selection it acts on
// the emphasis around the caret, the word at the caret, or inserts an empty pair.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class EditorView;

namespace mdedit {

// One emphasis found in a text: count delimiters at opener and count at closer, the content between.
struct EmphasisSpan {
    int64_t opener = 0;
    int64_t closer = 0;
    int count = 1;  // 1 italic, 2 bold

    bool operator==(const EmphasisSpan&) const = default;
};

// The emphasis spans of '*' and '_' that the CommonMark delimiter rules give in the text taken alone,
// in the order they close; escapes and code spans are passed over.
std::vector<EmphasisSpan> FindEmphasis(std::string_view text);

// Deletes the span's delimiters (the span's offsets are relative to base) and returns start and end
// moved with the text.
std::pair<int64_t, int64_t> RemoveEmphasis(const EditorView& view, int64_t base, const EmphasisSpan& span,
                                           int64_t start, int64_t end);
// A non-empty selection [start, end): its new bounds.
std::pair<int64_t, int64_t> ToggleEmphasisRange(const EditorView& view, int64_t start, int64_t end, int count);
// An empty selection: the new (anchor, caret).
std::pair<int64_t, int64_t> ToggleEmphasisAtCaret(const EditorView& view, int64_t caret, int count);
// The Bold (count 2) and Italic (count 1) commands over every selection, as one undo step.
void ToggleEmphasis(const EditorView& view, int count);

}  // namespace mdedit
