// The installed plug-ins: one folder per plug-in in the plugins folder, named by its id. The scan lists them;
// installing writes a new copy beside the old one and swaps whole folders by renaming, so a scan sees a
// plug-in complete or not at all; removing moves the folder aside before deleting it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Manifest.h"

namespace plugins {

// One folder of the plugins folder.
struct Installed {
    Manifest manifest;  // only `id` (the folder name in lower case) and `name` when `error` is set
    std::wstring folder;
    bool code = false;  // a file "main.lua" directly in the folder
    int32_t themes = 0;
    int32_t clips = 0;
    int32_t templates = 0;
    std::wstring error;  // why the folder is not a good plug-in; empty when it is
};

// The plug-in folders, sorted by id; working folders (names beginning with ".") and files are skipped.
std::vector<Installed> Scan(const std::wstring& pluginsFolder);
// Installs a package that passed CheckPackage, replacing an installed copy of the same id.
bool Install(const Package& package, const std::wstring& pluginsFolder, std::wstring& error);
// Removes the plug-in of that id; true when it is not installed.
bool Remove(const std::wstring& pluginsFolder, std::string_view id, std::wstring& error);
// Deletes a file or a folder with everything in it; links are removed, never entered. True when nothing is
// left at the path.
bool DeleteTree(const std::wstring& path);
// The files matching the pattern in the folder, names beginning with "." not counted.
int32_t CountFiles(const std::wstring& folder, const std::wstring& pattern);

}  // namespace plugins
