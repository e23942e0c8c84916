#include "languages/Logs.h"

namespace logs {
bool AppendTail(Frame*, Document*) { return false; }
void GoToTime(Frame*) {}
void LogHighlights(Frame*) {}
std::optional<bool> CommandChecked(Frame*, int) { return std::nullopt; }
std::optional<bool> CommandEnabled(Frame*, int) { return std::nullopt; }
}  // namespace logs
