// The one Lua state of the process and how Lua code runs in it: the state with its libraries, the
// orvane module, the editor object and the constants; protected calls with a traceback; the report of a
// Lua error in the console and a notice; the guard that defers a rebuild of the state until the outermost
// run returns; the start of scripting ("startup.lua" after the plug-ins); the events fired to scripts; and
// the guard that makes one script run one undo step. User-interface thread only.
#pragma once
#include <string>
#include <string_view>

#include "scripting/LuaWatch.h"

class Document;
class EditorView;
struct lua_State;

// Makes the state when there is none; true when one exists afterwards. Nothing is read or run here.
bool LuaState();
// The state, or null when none exists (events and plug-in commands never make one).
lua_State* ExistingLuaState();

// Calls the function below its arguments on the stack in protected mode with LuaTracebackHandler as
// message handler, within the limit's time and the memory budget (LuaWatch.h). True with the results on
// the stack; false with nothing left after the error was reported (LuaReportError).
bool LuaCall(int arguments, int results, LuaLimit limit = LuaLimit::User);
// lua_pcall within the same bounds, reporting nothing: its status.
int LuaProtectedCall(int arguments, int results, int handler, LuaLimit limit = LuaLimit::User);
// Status 0: true. Otherwise the error value on top of the stack is reported in the Lua console and as an
// 8000 ms notice of the latest window, popped, and the answer is false.
bool LuaReportError(int status);
// The message handler of LuaCall: its argument (a string or number; else "error") with Lua's traceback.
int LuaTracebackHandler(lua_State* L);
// The text without its "stack traceback:" part when that names nothing but the main chunk and host
// functions.
std::string TrimTraceback(std::string_view text);

// Around every run of Lua code started from outside Lua. The outermost one carries out a rebuild of the
// state asked for while it ran.
class LuaRunScope {
public:
    LuaRunScope();
    ~LuaRunScope();
    LuaRunScope(const LuaRunScope&) = delete;
    LuaRunScope& operator=(const LuaRunScope&) = delete;
    // The number of runs in progress.
    static int Depth();
};

// Rebuilds the state (shutdown, then startup): at once when no Lua code runs, after the outermost run
// otherwise, and not at all when asked for while startup runs.
void LuaReload();
// Whether scripting has started: the first Expert window, or Script.Reload, starts it.
extern bool ScriptsStarted;
// Once scripting has started: the plug-ins' code, then "startup.lua", each chunk on its own, in the state
// made when needed.
void LuaStartup();
// Closes the state and empties every registration that lives as long as it.
void LuaShutdown();
// The plug-ins' code of startup (LoadPluginScripts); tests may put a loader of their own in its place.
void LuaLoadPlugins();
void SetLuaPluginLoaderForTests(void (*loader)());

// Calls every handler registered for the event with the document's path (empty for none or an untitled
// one). Nothing when no state exists. Handlers may close the document: callers hold it in a KeptDoc.
void LuaFire(const char* event, Document* doc);

// One undo step around a script run: the view's document gets an extra reference and an undo action that
// is closed on that same document, even when the script showed another one or closed it meanwhile.
class ScriptUndo {
public:
    explicit ScriptUndo(EditorView& view);
    ~ScriptUndo();
    ScriptUndo(const ScriptUndo&) = delete;
    ScriptUndo& operator=(const ScriptUndo&) = delete;

private:
    void* doc_ = nullptr;
};

