// The orvane module: how scripts talk to the program outside the editing control (notices, boxes, the
// console, documents, commands, modes, the clipboard), and the registrations of event handlers and
// script commands that live as long as the Lua state.
#pragma once
#include <map>
#include <string>
#include <vector>

struct lua_State;

// The handlers given to orvane.on: event name (UTF-8, exact) to registry references, in registration order.
extern std::map<std::string, std::vector<int>> EventHandlers;

// A command registered with orvane.register: its label and the registry reference of its function.
struct ScriptCommand {
    std::wstring label;
    int ref = -1;
};
// In the order of first registration; labels are unique, compared exactly.
extern std::vector<ScriptCommand> ScriptCommands;

// Pushes a new module table with its 21 functions and the field "version".
void PushOrvaneModule(lua_State* L);
// orvane.output, which is also the global print: its arguments as tostring gives them, TAB-separated,
// as one line of the Lua console.
int LuaOutput(lua_State* L);

// The program's version as scripts see it ("1.4.2").
std::string ScriptVersionText();
