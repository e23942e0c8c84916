/*
 * Keeps the one Lua state that scripts share, from its creation on first need to its closing.
 * LuaStartup loads the plugins and the startup file into it; LuaShutdown closes it and empties the
 * tables of commands and handlers that scripts filled. LuaCall runs a function with a traceback
 * and reports its error, on top of LuaProtectedCall, which puts the run under a limit. LuaRunScope
 * counts nested runs, so that a reload asked for by running code waits until the outermost run has
 * ended.
 */
#include "scripting/LuaHost.h"

#include <windows.h>

#include <scintilla/Scintilla.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "scripting/EditorObject.h"
#include "scripting/LuaBudget.h"
#include "scripting/LuaConsole.h"
#include "scripting/LuaModule.h"
#include "scripting/LuaWatch.h"
#include "scripting/PluginScripts.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

lua_State* g_state = nullptr;
// The number of live LuaRunScope objects; LuaReload closes the state at once only when it is 0.
int g_runDepth = 0;
bool g_resetPending = false;
// While this is set LuaReload ignores requests, or a startup script that asks for a reload would
// be run again without end.
bool g_startupRunning = false;
void (*g_pluginLoader)() = nullptr;

struct LuaConstant {
    const char* name;
    lua_Integer value;
};
constexpr LuaConstant kConstants[] = {
    {"SCFIND_MATCHCASE", SCFIND_MATCHCASE},
    {"SCFIND_WHOLEWORD", SCFIND_WHOLEWORD},
    // Regular expressions of the C++11 flavour, as the program's own searches use them.
    {"SCFIND_REGEXP", SCFIND_REGEXP | SCFIND_CXX11REGEX},
    {"SCFIND_WORDSTART", SCFIND_WORDSTART},
    {"SC_EOL_CRLF", SC_EOL_CRLF},
    {"SC_EOL_LF", SC_EOL_LF},
    {"SC_EOL_CR", SC_EOL_CR},
};

// The folder of the program's file, with its trailing separator.
std::string ProgramFolderPrefix() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    std::wstring path(buffer, n);
    const size_t slash = path.find_last_of(L"\\/");
    return ToUtf8(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1));
}

// package.path holds only the scripts folder; package.cpath only the templates inside the program's
// folder, so that a require that misses never loads a library from the current folder.
void SetPackagePaths(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const std::string path = ToUtf8(JoinPath(JoinPath(DataFolder(), L"scripts"), L"?.lua"));
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -2, "path");
    lua_getfield(L, -1, "cpath");
    const std::string cpath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    const std::string prefix = ProgramFolderPrefix();
    std::string kept;
    for (const std::string& piece : Split(cpath, ';')) {
        const bool inProgramFolder = !prefix.empty() && piece.size() > prefix.size() &&
                                     EqualsNoCase(ToWide(piece.substr(0, prefix.size())), ToWide(prefix)) &&
                                     piece.find("..") == std::string::npos;
        if (!inProgramFolder) continue;
        if (!kept.empty()) kept += ';';
        kept += piece;
    }
    lua_pushlstring(L, kept.data(), kept.size());
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
}

// Whether the error text's traceback names something besides the main chunk and host functions.
bool InformativeTraceback(std::string_view lines) {
    for (const std::string& line : Split(lines, '\n')) {
        const std::string piece = Trim(line);
        // 13 is the length of "in main chunk", the end of a traceback line such as "startup.lua:3:
        // in main chunk".
        const bool mainChunk = piece.size() >= 13 && piece.compare(piece.size() - 13, 13, "in main chunk") == 0;
        if (!piece.empty() && !mainChunk && piece != "[C]: in ?") return true;
    }
    return false;
}

// Compiles the file's bytes as text only and runs them; a missing or unreadable file is passed over.
void RunStartupFile(const std::wstring& path, const char* chunkName) {
    if (!FileExists(path)) return;
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || !LuaState()) return;
    // Lua does not check precompiled chunks: a malformed one could bring the program down.
    if (LuaReportError(luaL_loadbufferx(g_state, bytes.data(), bytes.size(), chunkName, "t")))
        LuaCall(0, 0, LuaLimit::Automatic);
}

// An error outside every protected call: Lua ends the program after this returns.
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    OutputDebugStringA(message ? message : "Lua panic");
    return 0;
}

}  // namespace

bool LuaState() {
    if (g_state) return true;
    // As luaL_newstate makes it, but with the scripts' memory budget and without warnings.
    lua_State* L = lua_newstate(LuaBudget::Allocate, &LuaMemory());
    if (!L) return false;
    lua_atpanic(L, Panic);
    lua_setwarnf(L, nullptr, nullptr);
    luaL_openlibs(L);
    LuaWatchState(L);
    // Set after luaL_openlibs, which would otherwise put the standard print back.
    lua_pushcfunction(L, LuaOutput);
    lua_setglobal(L, "print");
    PushOrvaneModule(L);
    lua_setglobal(L, "orvane");
    // The first table becomes editor, the second its metatable. The first is left empty because
    // Lua consults __index and __newindex only for keys the table lacks.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, EditorIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, EditorNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "editor");
    for (const LuaConstant& constant : kConstants) {
        lua_pushinteger(L, constant.value);
        lua_setglobal(L, constant.name);
    }
    SetPackagePaths(L);
    g_state = L;
    return true;
}

lua_State* ExistingLuaState() { return g_state; }

int LuaTracebackHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    // Level 1 starts the traceback at the function that raised the error, leaving out this
    // handler. An error value that is neither string nor number reads as "error".
    luaL_traceback(L, L, message ? message : "error", 1);
    return 1;
}

int LuaProtectedCall(int arguments, int results, int handler, LuaLimit limit) {
    lua_State* L = g_state;
    if (!L) return LUA_ERRRUN;
    int status = LUA_OK;
    {
        LuaWatchedRun watch(limit);
        status = lua_pcall(L, arguments, results, handler);
    }
    // What a script filled the memory with is mostly garbage once its run failed.
    if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT);
    return status;
}

bool LuaCall(int arguments, int results, LuaLimit limit) {
    lua_State* L = g_state;
    if (!L) return false;
    // With one argument and a top of 5 the function is at 4; the handler goes in there and moves
    // the function to 5 and its argument to 6.
    const int function = lua_gettop(L) - arguments;
    lua_pushcfunction(L, LuaTracebackHandler);
    lua_insert(L, function);
    const int status = LuaProtectedCall(arguments, results, function, limit);
    // Takes the handler out from beneath the results or the error message, so the message is on
    // top for LuaReportError.
    lua_remove(L, function);
    return LuaReportError(status);
}

std::string TrimTraceback(std::string_view text) {
    constexpr std::string_view kMarker = "\nstack traceback:";
    const size_t at = text.find(kMarker);
    if (at == std::string_view::npos) return std::string(text);
    // A traceback that names only the main chunk and "[C]: in ?" adds nothing to the message and
    // is cut off.
    if (InformativeTraceback(text.substr(at + kMarker.size()))) return std::string(text);
    return std::string(text.substr(0, at));
}

bool LuaReportError(int status) {
    if (status == LUA_OK) return true;
    lua_State* L = g_state;
    std::string text = "(error object is not a string)";
    if (L) {
        if (const char* message = lua_tostring(L, -1)) {
            size_t length = 0;
            // Read again with its length, so that a message containing zero bytes is kept whole.
            lua_tolstring(L, -1, &length);
            text.assign(message, length);
        }
        text = TrimTraceback(text);
        // The error value is consumed here, so callers must not pop it after a false return.
        lua_pop(L, 1);
    }
    if (status == LUA_ERRMEM)
        text += ToUtf8(Format(L" (scripts may hold {0} at most)", FormatSize(LuaMemory().limit)));
    const std::wstring wide = ToWide(text);
    LuaConsoleWrite(ToUtf8(Format(L"Lua error: {0}", ReplaceAll(wide, L"\n", L"\r\n"))) + "\r\n");
    if (WindowHost* frame = host::Latest()) {
        // The notice takes only the first line; the console above has the whole text with its
        // traceback.
        const size_t newline = wide.find(L'\n');
        frame->Notify(Format(L"Lua error: {0}", newline == std::wstring::npos ? wide : wide.substr(0, newline)), 8000);
    }
    return false;
}

LuaRunScope::LuaRunScope() { ++g_runDepth; }

LuaRunScope::~LuaRunScope() {
    // The depth is already 0 and the flag cleared when the reload starts, so the scope LuaStartup
    // opens can end without starting another.
    if (g_runDepth-- == 1 && g_resetPending) {
        g_resetPending = false;
        LuaShutdown();
        LuaStartup();
    }
}

int LuaRunScope::Depth() { return g_runDepth; }

void LuaReload() {
    if (g_runDepth <= 0) {
        LuaShutdown();
        LuaStartup();
    } else if (!g_startupRunning) {
        g_resetPending = true;
    }
}

void LuaLoadPlugins() {
    if (g_pluginLoader)
        g_pluginLoader();
    else
        LoadPluginScripts();
}

void SetLuaPluginLoaderForTests(void (*loader)()) { g_pluginLoader = loader; }

bool ScriptsStarted = false;

void LuaStartup() {
    // Until ScriptsStarted is set, a reload only closes the state and loads nothing.
    if (!ScriptsStarted) return;
    g_startupRunning = true;
    {
        LuaRunScope run;
        LuaLoadPlugins();
        RunStartupFile(JoinPath(JoinPath(DataFolder(), L"scripts"), L"startup.lua"), "@startup.lua");
        // Cleared inside the block, before the destructor of run looks at it.
        g_resetPending = false;
    }
    g_startupRunning = false;
}

void LuaShutdown() {
    if (g_state) {
        // Called before lua_close, while the state is still valid.
        LuaWatchClosing(g_state);
        lua_close(g_state);
        g_state = nullptr;
    }
    ScriptCommands.clear();
    // The handlers are registry references of the closed state and would mean nothing in the next
    // one.
    EventHandlers.clear();
    PluginCommands.clear();
    LoadedPlugins.clear();
}

void LuaFire(const char* event, Document* doc) {
    lua_State* L = g_state;
    if (!L || !event) return;
    const auto entry = EventHandlers.find(event);
    if (entry == EventHandlers.end()) return;
    // Keeps the state open until the last handler has returned, even if an earlier one asks for a
    // reload.
    LuaRunScope run;
    // Handlers registered by a handler are first called at the next event.
    const std::vector<int> handlers = entry->second;
    const std::string path = doc ? ToUtf8(doc->path) : std::string();
    for (int ref : handlers) {
        lua_rawgeti(g_state, LUA_REGISTRYINDEX, ref);
        lua_pushlstring(g_state, path.data(), path.size());
        // A failing handler is reported and the loop goes on to the next.
        LuaCall(1, 0, LuaLimit::Automatic);
    }
}

ScriptUndo::ScriptUndo(EditorView& view) {
    if (!view.hwnd) return;
    doc_ = reinterpret_cast<void*>(view.Call(SCI_GETDOCPOINTER));
    if (!doc_) return;
    // The reference keeps the document alive if the script closes its view, so the destructor can
    // still end the undo group.
    view.Call(SCI_ADDREFDOCUMENT, 0, reinterpret_cast<sptr_t>(doc_));
    view.Call(SCI_BEGINUNDOACTION);
}

ScriptUndo::~ScriptUndo() {
    if (!doc_) return;
    EditorView& host = WorkerHost();
    // The view may be gone or show another document by now. The undo group belongs to the
    // document, so another editor that holds it for a moment can end it.
    host.Call(SCI_SETDOCPOINTER, 0, reinterpret_cast<sptr_t>(doc_));
    host.Call(SCI_ENDUNDOACTION);
    // Makes the worker editor let go of the document before the constructor's reference is given
    // back.
    host.Call(SCI_SETDOCPOINTER, 0, 0);
    host.Call(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<sptr_t>(doc_));
}
