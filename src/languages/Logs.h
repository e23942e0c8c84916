// Log files, as the window's once-a-second check of followed documents sees them. Until log support
// exists a grown file is always reloaded whole.
#pragma once
#include <optional>

class WindowHost;
class Document;

namespace logs {
// Appends only the new end of a followed file that grew; false when a full reload is needed.
bool AppendTail(WindowHost* window, Document* doc);
// Search > Go to Time and View > Log Highlights.
void GoToTime(WindowHost* window);
void LogHighlights(WindowHost* window);
std::optional<bool> CommandChecked(WindowHost* window, int id);
std::optional<bool> CommandEnabled(WindowHost* window, int id);
}  // namespace logs
