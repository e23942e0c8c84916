#include "scripting/Scripting.h"

#include "base/Settings.h"

bool MacroRecording = false;
std::vector<MacroStep> RecordedMacro;
std::vector<SavedMacro> SavedMacros;

void LoadMacros() {}
std::vector<std::wstring> MacroNames() {
    std::vector<std::wstring> names;
    for (const SavedMacro& m : SavedMacros) names.push_back(m.name);
    return names;
}
void RecordMacroCommand(int id) {
    MacroStep step;
    step.command = id;
    RecordedMacro.push_back(step);
}
void RecordMacroMessage(unsigned, WPARAM, LPARAM) {}
void ToggleMacroRecording(Frame*) {}
void PlayMacro(Frame*, const std::vector<MacroStep>&, int, bool) {}

void LuaFire(const char*, Document*) {}
void LuaStartup() {}
void LuaShutdown() {}
std::wstring ScriptsFolder() { return DataPath(L"scripts"); }
std::vector<std::wstring> ScriptMenuItems() { return {}; }
void RunScript(Frame*, int) {}
std::vector<std::wstring> ToolMenuItems(Document*) { return {}; }
void RunTool(Frame*, int) {}
std::vector<std::wstring> RegisteredScriptCommands() { return {}; }
