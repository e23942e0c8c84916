// The ways in which the text tools and most text commands change a view (a text transform over each
// selection, a line transform over the selected lines) and the notice of a tool's refusal. Every one
// runs through dialogs::RunCopyEdit: the transform works on a copy on a thread of its own while the
// window answers, Esc stops it, and the change lands as one undo step of only the bytes that changed.
// Transforms are pure: they may not touch windows, and a refusal's notice (Notify) waits for the end.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class EditorView;
class WindowHost;
namespace dialogs {
enum class EditEnd;
}

namespace ted {

// Changes the text in place; false leaves the document alone (the transform has said why).
using TextTransform = std::function<bool(std::string& text)>;
// Makes the new text (out, empty at first) from the old one; false as above. For transforms that build
// a new text anyway, which then costs no copy of the old.
using TextRecode = std::function<bool(std::string_view text, std::string& out)>;
// Changes, removes, adds or reorders the lines (without their breaks) in place.
using LineTransform = std::function<void(std::vector<std::string>& lines)>;

// A transient notice of 5000 ms in the window activated last, then the warning beep (the beep
// alone when every window is closing). Called by a transform at work, it is shown once the work ended.
void Notify(const std::wstring& text);
// Test seam: replaces MessageBeep for the notice's beep; null restores it.
void SetNotifyBeepForTests(void (*beep)(unsigned type));

// Applies the transform to the text of each non-empty selection, or of the whole document when
// nothing is selected. With several selections one refusal changes none of them, and all are
// written back to front in one undo group. A read-only view is left alone silently.
void TransformSelections(EditorView& view, const TextTransform& transform);
// The same for a transform that builds its text anew; instruction, when given, heads the progress dialog.
// How it ended (dialogs/CopyEdit.h).
dialogs::EditEnd RecodeSelections(EditorView& view, const TextRecode& recode, const std::wstring& instruction = {});

// Applies the transform to the whole lines under the selection (or to all lines) and writes them
// back with the document's line break, as one undo step; a final break is kept only for the whole
// document. A read-only view is left alone silently.
void TransformLines(EditorView& view, const LineTransform& transform);
// The same with a transform that may refuse: false leaves the document alone. True when the lines
// were written back (read-only views and refusals give false).
using CheckedLineTransform = std::function<bool(std::vector<std::string>& lines)>;
bool TransformLinesIf(EditorView& view, const CheckedLineTransform& transform);

// The text of the whole lines under the selection (or of the document, its final break included) made
// anew at once; the new text is selected when lines were, else the caret goes to the start. True when
// it was written back.
bool RecodeLines(EditorView& view, const TextRecode& recode);

// The lines as views into the copy of the text, without their breaks: a transform that only reorders,
// drops or narrows lines (a view may be made to look at any bytes of the copy) holds no line of its own.
// False leaves the document alone. True when the lines were written back.
using LineSpanTransform = std::function<bool(std::vector<std::string_view>& lines)>;
bool TransformLineSpans(EditorView& view, const LineSpanTransform& transform);
// Each line written anew: appends the new line (without a break) to out. The lines run in order, index
// counting from 0; the framework puts the document's breaks between them.
using LineWriter = std::function<void(std::string_view line, size_t index, std::string& out)>;
void RewriteLines(EditorView& view, const LineWriter& writer);

// A text typed into a text tool's dialog, in UTF-8: backslash n stands for the line break when one
// is given (first), backslash t for a tab.
std::string TypedText(const std::wstring& typed, const char* lineBreak = nullptr);

}  // namespace ted
