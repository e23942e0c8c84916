// Lua scripting, macros and external tools, as the main window and start-up see them. The Lua state,
// its events and the console (LuaHost.h), the editor object (EditorObject.h) and the scripts menu
// (ScriptsMenu.cpp), macros (Macros.h) and external tools (Tools.h, ToolRun.h, ToolsMenu.h).
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/LuaHost.h"
#include "scripting/Macros.h"
#include "scripting/ToolRun.h"

class WindowHost;
class Document;
class EditorView;
struct lua_State;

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
void RunScript(WindowHost* frame, int index);
std::vector<std::wstring> ToolMenuItems(Document* doc);
void RunTool(WindowHost* frame, int index);
// The labels of the Plugins menu: "plug-in name: label" of each plug-in command.
std::vector<std::wstring> RegisteredScriptCommands();

// ---- Dialogs and commands of the Tools, Macro and Script menus ----
void RunCommandDialog(WindowHost* frame);
void ExternalToolsDialog(WindowHost* frame);
// Runs the active document's text as a script, named by the document; each change is its own undo step.
void RunCurrentScript(WindowHost* frame);
// A new untitled Lua document with the script template, and a notice naming the scripts folder.
void NewScript(WindowHost* frame);
// Opens the scripts folder (made when missing) in the shell.
void OpenScriptsFolder();
// Starts scripting when it has not started, and rebuilds the Lua state: at once, or when the outermost
// script run returns. "Scripts reloaded." is shown at once either way.
void ReloadScripts();

// One command a plug-in registered: the plug-in's index in LoadedPlugins (PluginScripts.h), the label
// and the reference of its Lua function in the Lua registry.
struct PluginCommand {
    int plugin = 0;
    std::wstring label;
    int ref = 0;
};
// The plug-ins' commands, in the order of their command ids (6500 and up).
extern std::vector<PluginCommand> PluginCommands;

// Runs the plug-in command at the index (no Lua state or an index past the list: nothing) in a
// LuaRunScope with one undo action on the window's active view.
void RunPluginCommand(WindowHost* frame, int index);
