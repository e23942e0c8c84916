// Lua scripting, macros and external tools, as the main window and start-up see them. The Lua state,
// its events and the console are built (LuaHost.h); until the rest exists no script file runs, no macro
// is recorded and the tool and script lists are empty.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "scripting/LuaHost.h"
#include "scripting/ToolRun.h"

class Frame;
class Document;
class EditorView;
struct lua_State;

// One recorded step of a macro: an editing-control message, or a command when command is not 0.
struct MacroStep {
    unsigned message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string text;  // the text a message carried
    int command = 0;
};

struct SavedMacro {
    std::wstring name;
    std::vector<MacroStep> steps;
};

// True while a macro is being recorded.
extern bool MacroRecording;
// The steps of the macro recorded last.
extern std::vector<MacroStep> RecordedMacro;
// The saved macros, in the order of their command ids (5850 and up).
extern std::vector<SavedMacro> SavedMacros;

// Reads "macros.ini" at start.
void LoadMacros();
std::vector<std::wstring> MacroNames();
void RecordMacroCommand(int id);
void RecordMacroMessage(unsigned message, WPARAM wParam, LPARAM lParam);
void ToggleMacroRecording(Frame* frame);
void PlayMacro(Frame* frame, const std::vector<MacroStep>& steps, int times, bool untilEnd);

// The "scripts" folder of the data folder.
std::wstring ScriptsFolder();
std::vector<std::wstring> ScriptMenuItems();
void RunScript(Frame* frame, int index);
std::vector<std::wstring> ToolMenuItems(Document* doc);
void RunTool(Frame* frame, int index);
std::vector<std::wstring> RegisteredScriptCommands();

// ---- Dialogs and commands of the Tools, Macro and Script menus ----
void RunCommandDialog(Frame* frame);
void ExternalToolsDialog(Frame* frame);
void SaveMacroDialog(Frame* frame);
void RunMacroMultipleDialog(Frame* frame);
void DeleteMacroDialog(Frame* frame);
// Runs the active document as a script.
void RunCurrentScript(Frame* frame);
// Starts a new script document.
void NewScript(Frame* frame);
// Opens the scripts folder (made when missing) in the shell.
void OpenScriptsFolder();
// Starts scripting when it has not started, and rebuilds the Lua state: at once, or when the outermost
// script run returns.
void ReloadScripts();

// One command a plug-in registered: the plug-in, the title and the reference of its Lua function in
// the Lua registry.
struct PluginCommand {
    std::wstring plugin;
    std::wstring title;
    int ref = 0;
};
// The plug-ins' commands, in the order of their command ids (6500 and up).
extern std::vector<PluginCommand> PluginCommands;

// Runs the plug-in command at the index (no Lua state or an index past the list: nothing) in a
// LuaRunScope with one undo action on the view.
void RunPluginCommand(EditorView& view, int index);
