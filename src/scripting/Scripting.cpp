#include "scripting/Scripting.h"

#include <scintilla/Scintilla.h>

extern "C" {
#include <lua.h>
}

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/EditorView.h"
#include "shell/Frame.h"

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
std::wstring ScriptsFolder() {
    const std::wstring folder = DataPath(L"scripts");
    EnsureFolder(folder);
    return folder;
}
std::vector<std::wstring> ScriptMenuItems() { return {}; }
void RunScript(Frame*, int) {}
std::vector<std::wstring> ToolMenuItems(Document*) { return {}; }
void RunTool(Frame*, int) {}
std::vector<std::wstring> RegisteredScriptCommands() {
    std::vector<std::wstring> labels;
    for (const PluginCommand& command : PluginCommands) labels.push_back(Format(L"{0}: {1}", command.plugin, command.title));
    return labels;
}

namespace {

void NotAvailable(Frame* frame, const wchar_t* what) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(what)), 5000);
}

int g_runDepth = 0;
bool g_reloadPending = false;

}  // namespace

void RunCommandDialog(Frame* frame) { NotAvailable(frame, L"The Run Command dialog"); }
void ExternalToolsDialog(Frame* frame) { NotAvailable(frame, L"The External Tools dialog"); }
void SaveMacroDialog(Frame* frame) { NotAvailable(frame, L"Saving macros"); }
void RunMacroMultipleDialog(Frame* frame) { NotAvailable(frame, L"Running a macro several times"); }
void DeleteMacroDialog(Frame* frame) { NotAvailable(frame, L"Managing macros"); }
void RunCurrentScript(Frame* frame) { NotAvailable(frame, L"Lua scripting"); }
void NewScript(Frame* frame) { NotAvailable(frame, L"Lua scripting"); }

void OpenScriptsFolder() { ShellOpen(ScriptsFolder(), false); }

void ReloadScripts() {
    if (g_runDepth > 0) {
        g_reloadPending = true;
        return;
    }
    LuaShutdown();
    LuaStartup();
}

std::shared_ptr<ToolRun> RunningTool;
std::vector<PluginCommand> PluginCommands;

lua_State* LuaState() { return nullptr; }

bool LuaCall(int arguments, int results) {
    lua_State* L = LuaState();
    if (!L) return false;
    if (lua_pcall(L, arguments, results, 0) == LUA_OK) return true;
    const char* message = lua_tostring(L, -1);
    dialogs::ShowError(nullptr, Tr(L"The script failed."), message ? ToWide(message) : std::wstring());
    lua_pop(L, 1);
    return false;
}

LuaRunScope::LuaRunScope() { ++g_runDepth; }

LuaRunScope::~LuaRunScope() {
    if (--g_runDepth == 0 && g_reloadPending) {
        g_reloadPending = false;
        LuaShutdown();
        LuaStartup();
    }
}

int LuaRunScope::Depth() { return g_runDepth; }

ScriptUndo::ScriptUndo(EditorView& view) : view_(view) {
    if (view_.hwnd) view_.Call(SCI_BEGINUNDOACTION);
}

ScriptUndo::~ScriptUndo() {
    if (view_.hwnd) view_.Call(SCI_ENDUNDOACTION);
}

void RunPluginCommand(EditorView& view, int index) {
    lua_State* L = LuaState();
    if (!L || index < 0 || static_cast<size_t>(index) >= PluginCommands.size()) return;
    LuaRunScope run;
    lua_rawgeti(L, LUA_REGISTRYINDEX, PluginCommands[static_cast<size_t>(index)].ref);
    ScriptUndo undo(view);
    LuaCall(0, 0);
}
