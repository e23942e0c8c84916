// The whitespace commands: trimming, line breaks to spaces, tabs and spaces, squeezing.
#pragma once
#include <string>
#include <string_view>

class EditorView;

namespace text {
// Blank.TrimTrailing ... Blank.Squeeze (1079-1086) on the selected lines, or on all lines.
void WhitespaceOp(EditorView& view, int id);

// The per-line conversions between tabs and spaces, with the tab width w (at least 1). A column
// counts one for each character, whatever its width on the screen, and a tab moves to the next
// multiple of w.
std::string TabsToSpaces(std::string_view line, int w);
// The indentation rewritten as tabs, and spaces for what is left over before the text.
std::string LeadingSpacesToTabs(std::string_view line, int w);
// Every run of spaces that reaches tab stops written with tabs, as long as each tab stands for at
// least two columns; tabs are expanded first.
std::string SpacesToTabs(std::string_view line, int w);
}  // namespace text
