// Log files, as the window's once-a-second check of followed documents sees them. Until log support
// exists a grown file is always reloaded whole.
#pragma once

class Frame;
class Document;

namespace logs {
// Appends only the new end of a followed file that grew; false when a full reload is needed.
bool AppendTail(Frame* frame, Document* doc);
}  // namespace logs
