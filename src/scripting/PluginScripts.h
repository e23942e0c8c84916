// The plug-ins' Lua code: each plug-in's "main.lua" and its modules run in an environment table of their
// own, with a `plugin` table describing it, an `orvane` table whose `register` files commands under the
// plug-in, and a `require` that loads modules from the plug-in's folder before it falls back to the global
// one. User-interface thread only; the registrations live as long as the Lua state.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

// One plug-in whose code was set up, in load order: its position is its plug-in index.
struct LoadedPlugin {
    std::string id;
    std::wstring name;
    std::wstring version;
    std::wstring folder;
    int env = -2;  // registry reference of its environment table (LUA_NOREF until made)
};
extern std::vector<LoadedPlugin> LoadedPlugins;

// Sets up and runs "main.lua" of every plug-in of plugins::LuaPlugins, each in its own environment.
void LoadPluginScripts();

// `orvane.register` and `require` inside a plug-in (upvalue 1: the plug-in index; `require`'s upvalue 2:
// its module cache).
int PluginRegister(lua_State* L);
int PluginRequire(lua_State* L);
// Looks for the module named at the stack index in the plug-in's folder: 1 with the loaded chunk pushed,
// 0 when the plug-in has no such module or the name breaks the rules (the global require handles it), -1
// with an error message pushed.
int FindPluginModule(lua_State* L, int plugin, int nameIndex);
// Reads and compiles a file of the plug-in as text with the plug-in's environment: true with the chunk
// pushed, false with an error message pushed.
bool LoadPluginChunk(lua_State* L, int plugin, const std::wstring& path, const std::string& chunkName);
// The text without a leading UTF-8 byte-order mark (only when more text follows it).
std::string StripUtf8Bom(std::string text);
