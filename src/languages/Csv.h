// The Columns menu of CSV documents: its commands, their enabled and checked states, and the caret's
// column name for the status bar. Everything acts on the active tab of the window's active pane.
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
