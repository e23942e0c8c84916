// CSV documents, as the status bar sees them. Until CSV support exists no document has columns.
#pragma once
#include <string>

class Frame;

namespace csv {
// " · " and the caret's column name for a CSV document in the active pane; empty otherwise.
std::wstring ColumnStatus(Frame* frame);
}  // namespace csv
