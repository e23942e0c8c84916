// Lua scripting, macros and external tools, as the main window and start-up see them. Until
// scripting exists no script runs, no macro is recorded and the tool and script lists are empty.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/Process.h"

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

// Calls the handlers of a script event ("open", "switch" or "save") with the document's path.
void LuaFire(const char* event, Document* doc);
// Runs "startup.lua" and the plug-ins' scripts; LuaShutdown closes the Lua state.
void LuaStartup();
void LuaShutdown();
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
// Reloads the scripts: at once, or when the outermost script run returns.
void ReloadScripts();

// The external tool run in progress: its cancel flag and its child process. Null when none runs.
struct ToolRun {
    std::atomic<bool> cancel{false};
    proc::Process process;
};
extern std::shared_ptr<ToolRun> RunningTool;

// One command a plug-in registered: the plug-in, the title and the reference of its Lua function in
// the Lua registry.
struct PluginCommand {
    std::wstring plugin;
    std::wstring title;
    int ref = 0;
};
// The plug-ins' commands, in the order of their command ids (6500 and up).
extern std::vector<PluginCommand> PluginCommands;

// The application's Lua state; null until scripting has started.
lua_State* LuaState();
// Calls the function on the Lua stack (below its arguments) in protected mode; false on an error,
// which is reported to the user.
bool LuaCall(int arguments, int results);

// Around one script run: the outermost run carries out a reload asked for while it ran.
class LuaRunScope {
public:
    LuaRunScope();
    ~LuaRunScope();
    LuaRunScope(const LuaRunScope&) = delete;
    LuaRunScope& operator=(const LuaRunScope&) = delete;
    // The number of runs in progress.
    static int Depth();
};

// Makes every change to the view's document during the scope one undo action.
class ScriptUndo {
public:
    explicit ScriptUndo(EditorView& view);
    ~ScriptUndo();
    ScriptUndo(const ScriptUndo&) = delete;
    ScriptUndo& operator=(const ScriptUndo&) = delete;

private:
    EditorView& view_;
};

// Runs the plug-in command at the index (no Lua state or an index past the list: nothing) in a
// LuaRunScope with one undo action on the view.
void RunPluginCommand(EditorView& view, int index);
