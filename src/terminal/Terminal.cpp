#include "terminal/Terminal.h"

bool TerminalPanel::KeyDown(const MSG&) { return false; }
bool TerminalPanel::MayClose() { return true; }
void TerminalPanel::Send(const std::string&) {}

std::vector<TerminalPanel*>& TerminalPanels() {
    static std::vector<TerminalPanel*> panels;
    return panels;
}

namespace ext {
bool TerminalCommand(Frame*, int) { return false; }
std::optional<bool> TerminalCommandState(Frame*, int) { return std::nullopt; }
bool TerminalMayClose(Frame* frame) {
    TerminalPanel* panel = TerminalOf(frame);
    return !panel || panel->MayClose();
}
TerminalPanel* TerminalOf(Frame*) { return nullptr; }
}  // namespace ext
