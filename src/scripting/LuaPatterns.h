// Lua's pattern functions for the scripts' state: string.find, string.match, string.gmatch and
// string.gsub matched by the program's own matcher, with the patterns, results and error messages of
// Lua's string library, which counts its steps and asks the watch on scripts (LuaWatch.h) every so many
// whether the run is to stop, so that a pattern that backtracks without end is stopped by Esc or the
// time limit like any other script code; and string.rep, which refuses a result that the state's memory
// budget cannot hold before it allocates anything, and fills what it makes by doubling.
#pragma once

struct lua_State;

// Puts them into the state's string table (which strings' methods come from too).
void OpenWatchedPatterns(lua_State* L);
