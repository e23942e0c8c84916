#include "git/Git.h"

#include <map>

#include "document/Marks.h"

namespace {
// The last-change note slot of each window.
std::map<Frame*, EolNote>& Notes() {
    static std::map<Frame*, EolNote> notes;
    return notes;
}
}  // namespace

namespace ext {
bool GitCommand(Frame*, int) { return false; }
std::optional<bool> GitCommandState(Frame*, int) { return std::nullopt; }
std::optional<bool> GitToggleState(Frame*, int) { return std::nullopt; }
void GitFrameClosed(Frame* frame) { Notes().erase(frame); }
void GitOnUpdateUI(Frame*) {}
void GitUpdate(Frame*) {}
void GitApplySettings() {}
}  // namespace ext

namespace git {
void RequestDiff(Document*, bool) {}
HWND WorkerWindow() { return nullptr; }
EolNote& LastChangeNote(Frame* frame) { return Notes()[frame]; }
}  // namespace git
