// The editor object of scripts: the global `editor` drives the editing control of the view the user
// works in. Eight hand-written methods cover the common text operations; every other name is a
// Scintilla function, getter or setter (SciApi.h), called as a method (editor:GetLength()) or reached
// as a property named without its "Get" or "Set" (editor.CurrentPos = 0, editor.StyleFore[5] = 255).
// Errors are Lua errors; functions here raise them only while no C++ object with a destructor lives.
#pragma once
#include <cstdint>
#include <string_view>

#include "scripting/SciApi.h"

class EditorView;
struct lua_State;

// The view scripts act on: the active pane's view of the latest window that is not closing; null when
// there is none. Asked again on every call.
EditorView* LuaView();

// A property: its getter and setter rows, either of which may be null.
struct EditorProperty {
    const SciApiRow* getter = nullptr;
    const SciApiRow* setter = nullptr;
};
// The property of that exact name, or null. The map is built on first use and kept.
const EditorProperty* FindEditorProperty(std::string_view name);
// The number of properties (for tests).
size_t EditorPropertyCount();

// A hand-written method of the editor object.
struct EditorMethod {
    const char* name;
    int (*function)(lua_State*);
};
// GetText, SetText, GetSelText, ReplaceSel, GetLine, TextRange, Find and Send, ended by a null row.
extern const EditorMethod EditorMethods[];

// The metamethods of `editor`: reading and assigning a name.
int EditorIndex(lua_State* L);
int EditorNewIndex(lua_State* L);
// The host function of a row's method value; upvalue 1 is the row (light userdata).
int SciMethod(lua_State* L);
// Calls the row with its Scintilla arguments from position first on; returns the number of results.
int SciCall(lua_State* L, const SciApiRow& row, int first);
// One argument as a wParam or lParam of the type: the Lua argument at the position. A string (a number
// is turned into its string in place) is passed as the Lua string's own NUL-terminated bytes, valid
// while the argument stays on the stack, so nothing is copied and nothing needs freeing when a later
// argument raises an error.
intptr_t SciArg(lua_State* L, int position, uint32_t type);
