// The data folder and the settings record.
#pragma once
#include <string>
#include <string_view>

// The folder of the program's own files (settings, session, themes, translations ...).
const std::wstring& DataFolder();
std::wstring DataPath(std::wstring_view name);
// True when the data folder is the program's own folder.
bool IsPortable();
