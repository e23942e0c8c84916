// Paragraph reflow: Wrap Lines at Width and Join Paragraph Lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class EditorView;
class WindowHost;

namespace ted {
// Text.Wrap (1212): asks for the column (first proposing the window's edge column), then reflows.
void WrapLinesDialog(WindowHost* frame, EditorView& view);
// Each paragraph of the selected lines (or of all) wrapped at the column, or with join made one line
// (Text.Unwrap, 1213).
void Reflow(EditorView& view, int column, bool join);

// The lines with each paragraph (a run of lines that are not blank) wrapped at the column (at least
// 10) or joined into one line, keeping its first line's indentation; blank lines stay as they are.
std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, int column, bool join);
// The words of the text filled into lines no longer than the width in characters (a longer word
// stands alone), each starting with the indentation; an empty text gives the indentation alone.
std::vector<std::string> WrapWords(std::string_view text, size_t width, std::string_view indentation);
}  // namespace ted
