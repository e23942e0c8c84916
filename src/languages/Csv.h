// CSV documents, as the status bar sees them. Until CSV support exists no document has columns.
#pragma once
#include <optional>
#include <string>

class Frame;

namespace csv {
// " · " and the caret's column name for a CSV document in the active pane; empty otherwise.
std::wstring ColumnStatus(Frame* frame);
// The CSV commands (1312-1319); false when the id is not one of them or does not apply.
bool OnCommand(Frame* frame, int id);
std::optional<bool> CommandChecked(Frame* frame, int id);
std::optional<bool> CommandEnabled(Frame* frame, int id);
}  // namespace csv
