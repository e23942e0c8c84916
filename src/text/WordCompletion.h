// Word completion: the words of the document and the keywords of its language that begin with the
// word before the caret, offered in the editing control's completion list (Edit.Complete, and
// automatically while typing; text::ShowWordCompletion and text::MaybeCompleteWord are declared with
// the text commands).
#pragma once
#include <string>
#include <string_view>
#include <vector>

class EditorView;

namespace text {
// Appends the document words (3 to 79 bytes of letters, digits, underscores and non-ASCII bytes, not
// starting with a digit) each once, in the order of their first occurrence. The whole text up to 4 MiB
// is read in place, else 512 KiB on each side of the caret.
void CollectWords(const EditorView& view, std::vector<std::string>& words);
// The candidates longer than the prefix that begin with it ignoring ASCII case, in the list's order,
// joined by spaces, at most 300. The candidate list is kept until the document or its change count
// changes.
std::string CompletionList(const EditorView& view, std::string_view prefix);
}  // namespace text
