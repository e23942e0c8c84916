// Log files, as the window's once-a-second check of followed documents sees them. Until log support
// exists a grown file is always reloaded whole.
#pragma once
#include <optional>

class Frame;
class Document;

namespace logs {
// Appends only the new end of a followed file that grew; false when a full reload is needed.
bool AppendTail(Frame* frame, Document* doc);
// Search > Go to Time and View > Log Highlights.
void GoToTime(Frame* frame);
void LogHighlights(Frame* frame);
std::optional<bool> CommandChecked(Frame* frame, int id);
std::optional<bool> CommandEnabled(Frame* frame, int id);
}  // namespace logs
