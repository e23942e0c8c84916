// What the rest of the program needs of the plug-ins: whether they are switched off for this run, and the
// folders of the turned-on plug-ins that contribute themes, clips or templates.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class Frame;

namespace plugins {

// Set at start-up when an argument is "-noplugins" or "/noplugins"; no plug-in contributes anything then.
extern bool Disabled;

// For each turned-on plug-in of the "plugins" folder of the data folder, in order of their ids, its
// sub-folder of that name when it exists as a folder. Empty when plug-ins are switched off for the run.
// A plug-in is a folder whose name does not begin with "." and that holds a "plugin.json"; it is turned
// off when its id (the folder name in lower case) is listed in the key "Off" of section "Plugins" of the
// settings file.
std::vector<std::wstring> PluginFolders(std::wstring_view sub);

// The "plugins" folder; tests may point it elsewhere (empty: back to the data folder's).
std::wstring PluginsFolder();
void SetPluginsFolder(std::wstring folder);

}  // namespace plugins

namespace ext {
// The Manage Plugins dialog. Until the plug-in manager exists a notice stands in for it.
void ManagePlugins(Frame* frame);
}  // namespace ext
