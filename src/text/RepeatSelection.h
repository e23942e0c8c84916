// Repeat Selection: the selected text repeated a chosen number of times.
#pragma once
#include <string>
#include <string_view>

class EditorView;
class WindowHost;

namespace ted {
// Text.Repeat (1218): one non-empty selection, repeated 1 to 100,000 times with an optional separator.
void RepeatSelection(WindowHost* frame, EditorView& view);

// The text times times, with the separator between each two copies (none after the last).
std::string RepeatText(std::string_view text, int times, std::string_view separator);
}  // namespace ted
