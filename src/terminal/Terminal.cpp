#include "terminal/Terminal.h"

#include "base/Translate.h"

bool TerminalPanel::KeyDown(const MSG&) { return false; }
bool TerminalPanel::MayClose() { return true; }
void TerminalPanel::Send(const std::string&) {}

std::vector<TerminalPanel*>& TerminalPanels() {
    static std::vector<TerminalPanel*> panels;
    return panels;
}

namespace term {
std::vector<Screen*>& OpenScreens() {
    static std::vector<Screen*> screens;
    return screens;
}
}  // namespace term

namespace ext {
std::vector<ShellChoice> TerminalShellChoices() {
    return {{L"", Tr(L"Automatic")},
            {L"pwsh", L"PowerShell 7"},
            {L"powershell", L"Windows PowerShell"},
            {L"cmd", Tr(L"Command Prompt")}};
}
bool TerminalCommand(Frame*, int) { return false; }
std::optional<bool> TerminalCommandState(Frame*, int) { return std::nullopt; }
bool TerminalMayClose(Frame* frame) {
    TerminalPanel* panel = TerminalOf(frame);
    return !panel || panel->MayClose();
}
TerminalPanel* TerminalOf(Frame*) { return nullptr; }
}  // namespace ext
