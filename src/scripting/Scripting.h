// Lua scripting, macros and external tools, as the main window and start-up see them. Until
// scripting exists no script runs, no macro is recorded and the tool and script lists are empty.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class Frame;
class Document;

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
