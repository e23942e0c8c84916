// Lua raises its errors with a long jump: in every function here the arguments are checked and errors
// raised while no object with a destructor lives; text the view hands back as a std::string is pushed
// in a helper whose temporaries end before anything can raise.
#include "scripting/EditorObject.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include <scintilla/Scintilla.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "document/EditorView.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

constexpr char kStructureError[] = "this Scintilla function takes a structure or pointer and cannot be called from Lua";

void PushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

void PushTextRange(lua_State* L, const EditorView& view, int64_t start, int64_t end) {
    PushString(L, view.TextRange(start, end));
}

int64_t Clamp(int64_t value, int64_t low, int64_t high) { return value < low ? low : (value > high ? high : value); }

// A string argument that a row reads by its length: the length must lie within the string, so the
// control never reads past it.
void CheckLength(lua_State* L, const SciApiRow& row, int position, uptr_t wParam) {
    size_t length = 0;
    lua_tolstring(L, position, &length);
    const auto asked = static_cast<lua_Integer>(wParam);
    if (asked < 0 || static_cast<size_t>(asked) > length)
        luaL_error(L, "%s: the length %I is outside its text of %I bytes", row.name, asked,
                   static_cast<lua_Integer>(length));
}

// A string result: the control is asked for the length, then fills a buffer of that length and one
// byte more. Where the row takes the buffer's length, the control ends its text with a NUL: when that
// NUL lies inside the length it answered, the answer counted it and it is no part of the text.
int StringResult(lua_State* L, const EditorView& view, const SciApiRow& row, uptr_t wParam) {
    sptr_t answered = view.Call(row.message, wParam, 0);
    const size_t size = answered > 0 ? static_cast<size_t>(answered) : 0;
    auto* buffer = static_cast<char*>(lua_newuserdatauv(L, size + 1, 0));
    std::memset(buffer, 0, size + 1);
    size_t text = size;
    if (row.flags & kSciLengthArgument) {
        buffer[size] = 1;
        view.Call(row.message, size, reinterpret_cast<sptr_t>(buffer));
        if (buffer[size] != 0 && size > 0) text = size - 1;
    } else {
        view.Call(row.message, wParam, reinterpret_cast<sptr_t>(buffer));
    }
    lua_pushlstring(L, buffer, text);
    return 1;
}

int PushResult(lua_State* L, const SciApiRow& row, sptr_t value) {
    switch (row.result) {
        case kSciAbsent: return 0;
        case kSciBoolean: lua_pushboolean(L, value != 0); return 1;
        default: lua_pushinteger(L, static_cast<lua_Integer>(value)); return 1;
    }
}

// ---- The hand-written methods (arguments from position 2, after the object) ----

int GetTextMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) {
        lua_pushliteral(L, "");
        return 1;
    }
    PushString(L, view->Text());
    return 1;
}

int SetTextMethod(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    const EditorView* view = LuaView();
    if (!view) return 0;
    view->Call(SCI_SETTARGETRANGE, 0, view->Call(SCI_GETLENGTH));
    view->Call(SCI_REPLACETARGET, length, reinterpret_cast<sptr_t>(text));
    return 0;
}

int GetSelTextMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) {
        lua_pushliteral(L, "");
        return 1;
    }
    PushString(L, view->SelText());
    return 1;
}

int ReplaceSelMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) return 0;
    // A Lua string always ends with a NUL: the control takes the text up to the first one.
    const char* text = luaL_checkstring(L, 2);
    view->Call(SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(text));
    return 0;
}

int GetLineMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) {
        lua_pushliteral(L, "");
        return 1;
    }
    const lua_Integer line = luaL_checkinteger(L, 2);
    if (line < 0 || line >= view->Call(SCI_GETLINECOUNT)) {
        lua_pushliteral(L, "");
        return 1;
    }
    const auto start = view->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    const auto end = view->Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
    PushTextRange(L, *view, start, end);
    return 1;
}

int TextRangeMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) {
        lua_pushliteral(L, "");
        return 1;
    }
    const lua_Integer end = luaL_checkinteger(L, 3);
    const lua_Integer start = luaL_checkinteger(L, 2);
    // Positions outside the text would size the buffer by the script's numbers.
    const int64_t length = view->Call(SCI_GETLENGTH);
    PushTextRange(L, *view, Clamp(start, 0, length), Clamp(end, 0, length));
    return 1;
}

int FindMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) return 0;
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    const lua_Integer flags = luaL_optinteger(L, 3, 0);
    const lua_Integer start = luaL_optinteger(L, 4, 0);
    const lua_Integer end = lua_isnoneornil(L, 5) ? view->Call(SCI_GETLENGTH) : luaL_checkinteger(L, 5);
    view->Call(SCI_SETSEARCHFLAGS, static_cast<uint32_t>(flags));
    view->Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(start), static_cast<sptr_t>(end));
    const sptr_t found = view->Call(SCI_SEARCHINTARGET, length, reinterpret_cast<sptr_t>(text));
    if (found < 0) return 0;
    lua_pushinteger(L, found);
    lua_pushinteger(L, view->Call(SCI_GETTARGETEND));
    return 2;
}

// editor:Send(message, wParam, lParam) goes by the row of its message: its parameters are read as the
// row's types say, a string result is read into a buffer of the size the control answers, and messages
// the table lacks or whose parameters are structures or pointers are refused.
int SendMethod(lua_State* L) {
    const EditorView* view = LuaView();
    if (!view) return 0;
    const lua_Integer message = luaL_checkinteger(L, 2);
    const SciApiRow* row =
        message >= 0 && message <= 0xFFFFFFFF ? FindSciMessage(static_cast<uint32_t>(message)) : nullptr;
    if (!row) return luaL_error(L, "editor:Send: %I is not a Scintilla message that scripts can send", message);
    uptr_t wParam = 0;
    if (row->wParam == kSciString) {
        wParam = static_cast<uptr_t>(SciArg(L, 3, kSciString));
    } else if (lua_type(L, 3) == LUA_TSTRING && !lua_isnumber(L, 3)) {
        wParam = 0;
    } else {
        wParam = static_cast<uptr_t>(luaL_optinteger(L, 3, 0));
    }
    if (row->lParam == kSciStructure || row->lParam == kSciPointer) return luaL_error(L, kStructureError);
    if (row->lParam == kSciStringResult) return StringResult(L, *view, *row, wParam);
    sptr_t lParam = 0;
    if (row->lParam == kSciString) {
        lParam = SciArg(L, 4, kSciString);
        if (row->flags & kSciLengthArgument) CheckLength(L, *row, 4, wParam);
    } else if (lua_isboolean(L, 4)) {
        lParam = lua_toboolean(L, 4) ? 1 : 0;
    } else {
        lParam = static_cast<sptr_t>(luaL_optinteger(L, 4, 0));
    }
    lua_pushinteger(L, static_cast<lua_Integer>(view->Call(row->message, wParam, lParam)));
    return 1;
}

// ---- Proxies of indexed properties ----

const SciApiRow& UpvalueRow(lua_State* L) {
    return *static_cast<const SciApiRow*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int EditorPropertyGet(lua_State* L) { return SciCall(L, UpvalueRow(L), 2); }

int EditorPropertySet(lua_State* L) {
    SciCall(L, UpvalueRow(L), 2);
    return 0;
}

void PushRowClosure(lua_State* L, const SciApiRow* row, lua_CFunction function) {
    lua_pushlightuserdata(L, const_cast<SciApiRow*>(row));
    lua_pushcclosure(L, function, 1);
}

using PropertyMap = std::map<std::string, EditorProperty, std::less<>>;

const PropertyMap& Properties() {
    static const PropertyMap map = [] {
        PropertyMap built;
        for (size_t i = 0; i < SciApiCount; ++i) {
            const SciApiRow& row = SciApi[i];
            if (row.kind != kSciGetter && row.kind != kSciSetter) continue;
            std::string name = row.name;
            const size_t at = name.find(row.kind == kSciGetter ? "Get" : "Set");
            if (at == std::string::npos) continue;
            name.erase(at, 3);
            EditorProperty& property = built[name];
            (row.kind == kSciGetter ? property.getter : property.setter) = &row;
        }
        return built;
    }();
    return map;
}

}  // namespace

const EditorMethod EditorMethods[] = {
    {"GetText", GetTextMethod},       {"SetText", SetTextMethod},   {"GetSelText", GetSelTextMethod},
    {"ReplaceSel", ReplaceSelMethod}, {"GetLine", GetLineMethod},   {"TextRange", TextRangeMethod},
    {"Find", FindMethod},             {"Send", SendMethod},         {nullptr, nullptr},
};

EditorView* LuaView() {
    WindowHost* frame = host::Latest();
    if (!frame) return nullptr;
    return &frame->ActiveView();
}

const EditorProperty* FindEditorProperty(std::string_view name) {
    const PropertyMap& map = Properties();
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

size_t EditorPropertyCount() { return Properties().size(); }

intptr_t SciArg(lua_State* L, int position, uint32_t type) {
    switch (type) {
        case kSciAbsent: return 0;
        case kSciBoolean: return lua_toboolean(L, position) ? 1 : 0;
        case kSciString: return reinterpret_cast<intptr_t>(luaL_checklstring(L, position, nullptr));
        case kSciStructure:
        case kSciPointer: return luaL_error(L, kStructureError);
        default:
            if (lua_isboolean(L, position)) return lua_toboolean(L, position) ? 1 : 0;
            if (lua_isnoneornil(L, position)) return 0;
            return static_cast<intptr_t>(luaL_checkinteger(L, position));
    }
}

int SciCall(lua_State* L, const SciApiRow& row, int first) {
    const EditorView* view = LuaView();
    if (!view) return luaL_error(L, "no editor");
    // One string alone stands for the length and the text, where the row's wParam is that length.
    if ((row.flags & kSciLengthArgument) && row.wParam == kSciInteger && row.lParam == kSciString &&
        lua_type(L, first) == LUA_TSTRING && lua_gettop(L) == first) {
        size_t length = 0;
        const char* text = lua_tolstring(L, first, &length);
        return PushResult(L, row, view->Call(row.message, length, reinterpret_cast<sptr_t>(text)));
    }
    uptr_t wParam = 0;
    int position = first;
    if (row.wParam != kSciAbsent) {
        wParam = static_cast<uptr_t>(SciArg(L, first, row.wParam));
        position = first + 1;
    }
    if (row.lParam == kSciStringResult) return StringResult(L, *view, row, wParam);
    const sptr_t lParam = row.lParam == kSciAbsent ? 0 : SciArg(L, position, row.lParam);
    if ((row.flags & kSciLengthArgument) && row.lParam == kSciString) CheckLength(L, row, position, wParam);
    return PushResult(L, row, view->Call(row.message, wParam, lParam));
}

int SciMethod(lua_State* L) { return SciCall(L, UpvalueRow(L), lua_istable(L, 1) ? 2 : 1); }

int EditorIndex(lua_State* L) {
    size_t length = 0;
    const char* key = luaL_checklstring(L, 2, &length);
    const std::string_view name(key, length);
    for (const EditorMethod* method = EditorMethods; method->name; ++method) {
        if (name == method->name) {
            lua_pushcfunction(L, method->function);
            return 1;
        }
    }
    if (const SciApiRow* row = FindSciRow(name)) {
        PushRowClosure(L, row, SciMethod);
        return 1;
    }
    const EditorProperty* property = FindEditorProperty(name);
    if (!property) return 0;
    if (property->getter && property->getter->wParam == kSciAbsent) return SciCall(L, *property->getter, 3);
    lua_newtable(L);
    lua_newtable(L);
    if (property->getter) {
        PushRowClosure(L, property->getter, EditorPropertyGet);
        lua_setfield(L, -2, "__index");
    }
    if (property->setter) {
        PushRowClosure(L, property->setter, EditorPropertySet);
        lua_setfield(L, -2, "__newindex");
    }
    lua_setmetatable(L, -2);
    return 1;
}

int EditorNewIndex(lua_State* L) {
    size_t length = 0;
    const char* key = luaL_checklstring(L, 2, &length);
    const EditorProperty* property = FindEditorProperty(std::string_view(key, length));
    if (!property || !property->setter) return luaL_error(L, "editor.%s cannot be set", key);
    const EditorView* view = LuaView();
    if (!view) return 0;
    const SciApiRow& setter = *property->setter;
    if (setter.wParam != kSciAbsent && setter.lParam != kSciAbsent)
        return luaL_error(L, "editor.%s is indexed; use editor.%s[index] = value", key, key);
    const intptr_t value = SciArg(L, 3, setter.wParam != kSciAbsent ? setter.wParam : setter.lParam);
    if (setter.wParam != kSciAbsent)
        view->Call(setter.message, static_cast<uptr_t>(value), 0);
    else
        view->Call(setter.message, 0, value);
    return 0;
}
