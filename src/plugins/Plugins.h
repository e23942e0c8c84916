// The user's plug-in state (section "Plugins" of the settings file) and what the installed plug-ins
// contribute: which plug-ins' Lua code runs, which of their folders hold themes, clips or templates, which
// installed plug-in has an update in the last catalogue, and the reload after every change of that state.
// User-interface thread only.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Installed.h"

class WindowHost;

namespace plugins {

// Set at start-up when an argument is "-noplugins" or "/noplugins"; no plug-in contributes anything then.
// The stored state is left as it is.
extern bool PluginsDisabled;
// Whether the program's arguments turn every plug-in off: one is "-noplugins" or "/noplugins" (any case).
bool NoPluginsSwitch(const std::vector<std::wstring>& args);

// One plug-in whose Lua code runs.
struct LuaPlugin {
    std::string id;
    std::wstring name;
    std::wstring version;  // as written in its plugin.json
    std::wstring folder;
};

// The catalogue address: "Url" of [Plugins] unchanged, or the built-in one when it is missing or empty.
std::wstring CatalogueUrl();
// The ids of a name list of [Plugins] ("Off", "Catalogue"): split at ";", trimmed, lower-cased; empty pieces
// dropped, order and duplicates kept.
std::vector<std::string> ReadList(std::wstring_view key);
// Removes every copy of the id from the list, appends it once when `add`, and stores the list sorted (the key
// removed when the list is empty). The settings file is not saved here.
void SetInList(std::wstring_view key, std::string_view id, bool add);
bool IsOn(std::string_view id);
bool FromCatalogue(std::string_view id);
// A good plug-in that fits this program's version.
bool Usable(const Installed& installed);
// The program's version numbers.
VersionNumbers ProgramVersion();

// The last catalogue fetched in this run; absent until a fetch succeeds.
const std::optional<std::vector<Entry>>& LastCatalogue();
void KeepCatalogue(std::vector<Entry> entries);
// The catalogue entry that updates a plug-in installed from the catalogue, or none.
std::optional<Entry> UpdateFor(const Installed& installed);

// The usable, turned-on plug-ins with a "main.lua", in order of their ids; empty with PluginsDisabled.
std::vector<LuaPlugin> LuaPlugins();
// For each usable, turned-on plug-in in order of their ids, its sub-folder of that name when it is a
// folder; empty with PluginsDisabled.
std::vector<std::wstring> PluginFolders(std::wstring_view sub);

// "Word Count 1.2"; the name alone without a version text.
std::wstring DisplayName(const Manifest& manifest);
// "It has Lua code, themes (2)." or "Nothing Orvane uses."
std::wstring DescribeContents(const Contents& contents);

// After a change of plug-in state: saves the settings, reloads the Lua state, the clip libraries (and
// every clips panel) and the theme list, and applies the theme again.
void ApplyChanges();

// The "plugins" folder; tests may point it elsewhere (empty: back to the data folder's).
std::wstring PluginsFolder();
void SetPluginsFolder(std::wstring folder);

}  // namespace plugins

namespace ext {
// The Manage Plugins dialog for the window (ManagePlugins.cpp); returns when it is closed.
void ManagePlugins(WindowHost* window);
}  // namespace ext
