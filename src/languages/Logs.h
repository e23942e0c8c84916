// Log files as a window reaches them: the once-a-second check of followed documents, and the commands
// Search > Go to Time and View > Log Highlights.
#pragma once
#include <optional>

class WindowHost;
class Document;

namespace logs {
// Appends only the new end of a followed file that grew; false when a full reload is needed.
bool AppendTail(WindowHost* window, Document* doc);
// Runs Search > Go to Time or View > Log Highlights; false for any other command.
bool Command(WindowHost* window, int id);
// Search > Go to Time and View > Log Highlights.
void GoToTime(WindowHost* window);
void LogHighlights(WindowHost* window);
std::optional<bool> CommandChecked(WindowHost* window, int id);
std::optional<bool> CommandEnabled(WindowHost* window, int id);
}  // namespace logs
