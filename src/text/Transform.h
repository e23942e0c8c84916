// The two ways in which the text tools and most text commands change a view (a text transform over
// each selection, a line transform over the selected lines) and the notice of a tool's refusal.
#pragma once
#include <functional>
#include <string>
#include <vector>

class EditorView;
class WindowHost;

namespace ted {

// Changes the text in place; false leaves the document alone (the transform has said why).
using TextTransform = std::function<bool(std::string& text)>;
// Changes, removes, adds or reorders the lines (without their breaks) in place.
using LineTransform = std::function<void(std::vector<std::string>& lines)>;

// A transient notice of 5000 ms in the window activated last, then the warning beep (the beep
// alone when every window is closing).
void Notify(const std::wstring& text);
// Test seam: replaces MessageBeep for the notice's beep; null restores it.
void SetNotifyBeepForTests(void (*beep)(unsigned type));

// Applies the transform to the text of each non-empty selection, or of the whole document when
// nothing is selected. With several selections one refusal changes none of them, and all are
// written back to front in one undo group. A read-only view is left alone silently.
void TransformSelections(EditorView& view, const TextTransform& transform);

// Applies the transform to the whole lines under the selection (or to all lines) and writes them
// back with the document's line break, as one undo step; a final break is kept only for the whole
// document. A read-only view is left alone silently.
void TransformLines(EditorView& view, const LineTransform& transform);
// The same with a transform that may refuse: false leaves the document alone. True when the lines
// were written back (read-only views and refusals give false).
using CheckedLineTransform = std::function<bool(std::vector<std::string>& lines)>;
bool TransformLinesIf(EditorView& view, const CheckedLineTransform& transform);

// A text typed into a text tool's dialog, in UTF-8: backslash n stands for the line break when one
// is given (first), backslash t for a tab.
std::string TypedText(const std::wstring& typed, const char* lineBreak = nullptr);

}  // namespace ted
