// Align by Separator: lines padded so that their separators stand in one column.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class EditorView;
class WindowHost;

namespace ted {
// Text.Align (1214).
void AlignDialog(WindowHost* frame, EditorView& view);

// The lines with spaces put before the first separator of each (or every one, making columns) so
// that they stand in one column; lines without the separator stay as they are. With keepSpace one
// space stands between the widest cell and the separator; one always follows it.
void AlignLines(std::vector<std::string>& lines, std::string_view separator, bool every, bool keepSpace);
}  // namespace ted
