#include "git/Git.h"

namespace ext {
bool GitCommand(Frame*, int) { return false; }
std::optional<bool> GitCommandState(Frame*, int) { return std::nullopt; }
std::optional<bool> GitToggleState(Frame*, int) { return std::nullopt; }
void GitFrameClosed(Frame*) {}
void GitOnUpdateUI(Frame*) {}
void GitUpdate(Frame*) {}
}  // namespace ext

namespace git {
void RequestDiff(Document*, bool) {}
}  // namespace git
