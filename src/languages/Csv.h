// The Columns menu of CSV documents: its commands, their enabled and checked states, and the caret's
// column name for the status bar. Everything acts on the active tab of the window's active pane.
#pragma once
#include <optional>
#include <string>

class WindowHost;

namespace csv {
// " · " and the caret's column name for a CSV document in the active pane; empty otherwise.
std::wstring ColumnStatus(WindowHost* window);
// The CSV commands (1312-1319); false when the id is not one of them or does not apply.
bool OnCommand(WindowHost* window, int id);
std::optional<bool> CommandChecked(WindowHost* window, int id);
std::optional<bool> CommandEnabled(WindowHost* window, int id);
}  // namespace csv
