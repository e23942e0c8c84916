/*
 * Gives each Lua plug-in its own environment table and runs its main.lua there, with names it does
 * not define read from the shared globals. LoadPluginScripts builds the environment and binds the
 * plug-in's index into the C functions it installs, so PluginRegister and PluginRequire know which
 * plug-in calls them. A require goes through FindPluginModule and LoadPluginChunk, which compile
 * modules against the same environment as main.lua. The index is a position in LoadedPlugins and
 * is also stored in PluginCommands, so entries must keep their places while the Lua state lives.
 */
#include "scripting/PluginScripts.h"

#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/Text.h"
#include "base/Translate.h"
#include "plugins/Plugins.h"
#include "scripting/LuaHost.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/Host.h"

std::vector<LoadedPlugin> LoadedPlugins;

namespace {

// Dots become backslashes later, so a name must not yield a root, a drive or a parent folder:
// "net.http" passes, while ".a", "a..b" and "a/b" do not.
bool IsModuleName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.' || name.back() == '.' ||
        name.find("..") != std::string_view::npos)
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_'))
            return false;
    return true;
}

// A folder does not count: one called "x.lua" lets the search go on to "x\init.lua".
bool IsPlainFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Compiles the text as a chunk of the plug-in: the chunk with the plug-in's environment as its _ENV, or the
// compile message, on the stack.
bool CompileInPlugin(lua_State* L, int plugin, const std::string& text, const std::string& chunkName) {
    if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LoadedPlugins[static_cast<size_t>(plugin)].env);
    // The only upvalue of a compiled text is _ENV, so replacing it redirects its global names.
    // lua_setupvalue pops the value only on success; the other case pops it here, leaving just the
    // chunk.
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    return true;
}

void SetField(lua_State* L, const char* key, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

}  // namespace

std::string StripUtf8Bom(std::string text) {
    // Three bytes must be there before they are read; a text of just the mark comes back empty.
    if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    return text;
}

bool LoadPluginChunk(lua_State* L, int plugin, const std::wstring& path, const std::string& chunkName) {
    std::string text;
    if (!ReadWholeFile(path, text)) {
        // Drops the "@" that marks a file name for Lua: "@demo/util.lua" gives "demo/util.lua
        // can't be read".
        const std::string message = chunkName.substr(chunkName.starts_with('@') ? 1 : 0) + " can't be read";
        lua_pushlstring(L, message.data(), message.size());
        return false;
    }
    return CompileInPlugin(L, plugin, StripUtf8Bom(std::move(text)), chunkName);
}

int FindPluginModule(lua_State* L, int plugin, int nameIndex) {
    size_t length = 0;
    const char* bytes = lua_tolstring(L, nameIndex, &length);
    if (!bytes || plugin < 0 || static_cast<size_t>(plugin) >= LoadedPlugins.size()) return 0;
    const std::string name(bytes, length);
    if (!IsModuleName(name)) return 0;
    const LoadedPlugin& owner = LoadedPlugins[static_cast<size_t>(plugin)];
    const std::wstring relative = ReplaceAll(ToWide(name), L".", L"\\");
    for (const std::wstring& candidate : {relative + L".lua", relative + L"\\init.lua"}) {
        const std::wstring path = JoinPath(owner.folder, candidate);
        if (!IsPlainFile(path)) continue;
        const std::string chunkName = "@" + owner.id + "/" + ToUtf8(ReplaceAll(candidate, L"\\", L"/"));
        // The first candidate that exists decides. If it can't be read or compiled, that is an
        // error, not a reason to try init.lua or the global require.
        return LoadPluginChunk(L, plugin, path, chunkName) ? 1 : -1;
    }
    return 0;
}

int PluginRegister(lua_State* L) {
    // A failed check leaves the function by a Lua error, so both come before the registry
    // reference and the C++ string are made.
    luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const int plugin = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    lua_pushvalue(L, 2);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 1, &length);
    std::wstring label = ToWide(std::string_view(bytes, length));
    for (PluginCommand& command : PluginCommands) {
        if (command.plugin == plugin && command.label == label) {
            // A label registered again by the same plug-in keeps its place in the list, and so its
            // command id; only the function changes, and the old one is released.
            luaL_unref(L, LUA_REGISTRYINDEX, command.ref);
            command.ref = ref;
            return 0;
        }
    }
    PluginCommands.push_back(PluginCommand{plugin, std::move(label), ref});
    return 0;
}

int PluginRequire(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_pushvalue(L, 1);
    // Only nil means not loaded yet, so a module that returned false is not run again.
    if (lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    const int plugin = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    const int found = FindPluginModule(L, plugin, 1);
    // The message is on top of the stack. Raising it here, after FindPluginModule has returned,
    // lets the strings in there be destroyed first.
    if (found < 0) return lua_error(L);
    if (found == 0) {
        // Reads the shared globals, not the plug-in's environment, so this does not come back to
        // PluginRequire.
        lua_getglobal(L, "require");
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    // A module that returns nothing is stored as true; a nil would leave the cache entry empty and
    // the next require would run the file again.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_settable(L, lua_upvalueindex(2));
    return 1;
}

void LoadPluginScripts() {
    for (const plugins::LuaPlugin& entry : plugins::LuaPlugins()) {
        if (!LuaState()) return;
        lua_State* L = ExistingLuaState();
        const int index = static_cast<int>(LoadedPlugins.size());
        // Added before any of the plug-in's code runs, because CompileInPlugin and
        // FindPluginModule look the index up.
        LoadedPlugins.push_back(LoadedPlugin{entry.id, entry.name, entry.version, entry.folder, LUA_NOREF});

        lua_newtable(L);  // the environment
        lua_newtable(L);
        lua_pushglobaltable(L);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);

        lua_newtable(L);
        SetField(L, "id", entry.id);
        SetField(L, "name", ToUtf8(entry.name));
        SetField(L, "version", ToUtf8(entry.version));
        SetField(L, "dir", ToUtf8(entry.folder));
        lua_setfield(L, -2, "plugin");

        lua_newtable(L);
        lua_pushinteger(L, index);
        lua_pushcclosure(L, PluginRegister, 1);
        lua_setfield(L, -2, "register");
        // Names other than register are found in the shared orvane table; the plug-in's own
        // register hides the shared one.
        lua_newtable(L);
        lua_getglobal(L, "orvane");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setfield(L, -2, "orvane");

        lua_pushinteger(L, index);
        lua_newtable(L);
        lua_pushcclosure(L, PluginRequire, 2);
        lua_setfield(L, -2, "require");

        // Pops the environment and keeps it alive in the registry, where CompileInPlugin fetches
        // it below.
        LoadedPlugins.back().env = luaL_ref(L, LUA_REGISTRYINDEX);

        std::string text;
        // Without a readable main.lua the entry stays, so the indexes of other plug-ins do not
        // shift.
        if (!ReadWholeFile(JoinPath(entry.folder, L"main.lua"), text)) continue;
        const std::string chunkName = "@" + entry.id + "/main.lua";
        const bool compiled = CompileInPlugin(L, index, StripUtf8Bom(std::move(text)), chunkName);
        if (!LuaReportError(compiled ? LUA_OK : LUA_ERRSYNTAX) || LuaCall(0, 0, LuaLimit::Automatic)) continue;
        // The Lua error named the file; the notice names the plug-in. The others still start.
        const LuaStop stop = LuaLastStop();
        if (stop == LuaStop::None) continue;
        if (WindowHost* frame = host::Latest())
            frame->Notify(stop == LuaStop::TimeUp
                              ? Format(L"The plug-in {0} took more than {1} seconds to start and was stopped.",
                                       entry.name, kLuaAutomaticLimitMs / 1000)
                              : Format(L"The start of the plug-in {0} was stopped.", entry.name),
                          8000);
    }
}
