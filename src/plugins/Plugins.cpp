#include "plugins/Plugins.h"

#include <windows.h>

#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Frame.h"

namespace plugins {

bool Disabled = false;

namespace {
std::wstring& FolderOverride() {
    static std::wstring folder;
    return folder;
}


std::string LowerId(std::wstring name) {
    return ToUtf8(Lower(std::move(name)));
}

// The ids listed in "Off" of section "Plugins".
std::vector<std::string> TurnedOff() {
    std::vector<std::string> ids;
    for (const std::wstring& piece : Split(SettingsFile.GetString(L"Plugins", L"Off", L""), L';', true)) {
        std::wstring id = Trim(piece);
        if (!id.empty()) ids.push_back(LowerId(id));
    }
    return ids;
}
}  // namespace

std::wstring PluginsFolder() {
    return FolderOverride().empty() ? JoinPath(DataFolder(), L"plugins") : FolderOverride();
}

void SetPluginsFolder(std::wstring folder) { FolderOverride() = std::move(folder); }

std::vector<std::wstring> PluginFolders(std::wstring_view sub) {
    std::vector<std::wstring> result;
    if (Disabled) return result;
    std::wstring root = PluginsFolder();

    std::vector<std::pair<std::string, std::wstring>> found;  // (id, folder)
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(JoinPath(root, L"*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return result;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == L'.') continue;
        std::wstring folder = JoinPath(root, fd.cFileName);
        if (FileExists(JoinPath(folder, L"plugin.json"))) found.emplace_back(LowerId(fd.cFileName), folder);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> off = TurnedOff();
    for (const auto& [id, folder] : found) {
        if (std::find(off.begin(), off.end(), id) != off.end()) continue;
        std::wstring path = JoinPath(folder, sub);
        if (FolderExists(path)) result.push_back(path);
    }
    return result;
}

}  // namespace plugins

namespace ext {

void ManagePlugins(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"The plugin manager")), 5000);
}

}  // namespace ext
