// Lua scripting, macros and external tools, as the main window and start-up see them. The Lua state,
// its events and the console (LuaHost.h), the editor object (EditorObject.h) and the scripts menu
// (ScriptsMenu.cpp) are built; until the rest exists no macro is recorded and the tool list is empty.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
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

// The "scripts" folder of the data folder, made with the two sample scripts when it does not exist (a
// folder that exists gets nothing, even when the samples were deleted).
std::wstring ScriptsFolder();
// The same for any folder: made with the samples when it does not exist.
void MakeScriptsFolder(const std::wstring& folder);
// The samples and the text of a new script.
std::string_view StartupSampleText();
std::string_view BoldSampleText();
std::string_view NewScriptText();
// The file names of the script entries of the last ScriptMenuItems, in menu order.
extern std::vector<std::wstring> ScriptFiles;
// The labels of Tools > Scripts: the ".lua" files of the scripts folder but "startup.lua", by name in
// the shell's order and without extension, then the commands registered by scripts. Rebuilds ScriptFiles.
std::vector<std::wstring> ScriptMenuItems();
// Runs the menu entry at the index: a script file (a leading byte-order mark dropped) or a registered
// command, as one undo step on the window's active view. An index that names nothing runs nothing.
void RunScript(Frame* frame, int index);
std::vector<std::wstring> ToolMenuItems(Document* doc);
void RunTool(Frame* frame, int index);
// The labels of the Plugins menu: "plug-in: title" of each plug-in command.
std::vector<std::wstring> RegisteredScriptCommands();

// ---- Dialogs and commands of the Tools, Macro and Script menus ----
void RunCommandDialog(Frame* frame);
void ExternalToolsDialog(Frame* frame);
void SaveMacroDialog(Frame* frame);
void RunMacroMultipleDialog(Frame* frame);
void DeleteMacroDialog(Frame* frame);
// Runs the active document's text as a script, named by the document; each change is its own undo step.
void RunCurrentScript(Frame* frame);
// A new untitled Lua document with the script template, and a notice naming the scripts folder.
void NewScript(Frame* frame);
// Opens the scripts folder (made when missing) in the shell.
void OpenScriptsFolder();
// Starts scripting when it has not started, and rebuilds the Lua state: at once, or when the outermost
// script run returns. "Scripts reloaded." is shown at once either way.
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
// LuaRunScope with one undo action on the window's active view.
void RunPluginCommand(Frame* frame, int index);
