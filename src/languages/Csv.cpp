#include "languages/Csv.h"

namespace csv {
std::wstring ColumnStatus(Frame*) { return {}; }
bool OnCommand(Frame*, int) { return false; }
std::optional<bool> CommandChecked(Frame*, int) { return std::nullopt; }
std::optional<bool> CommandEnabled(Frame*, int) { return std::nullopt; }
}  // namespace csv
