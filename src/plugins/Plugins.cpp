/*
 * Answers questions about plug-ins from three sources: the id lists in the settings file, a scan
 * of the plug-ins folder, and the catalogue kept in memory for this run. The lists are read again
 * on each question, so a change made through SetInList counts at once, even before it is saved.
 * LuaPlugins and PluginFolders put a fresh scan through the same filter: PluginsDisabled, then
 * Usable, then IsOn. Code that changes this state stores the change first and calls ApplyChanges
 * afterwards, which saves it and reloads what depends on it.
 */
#include "plugins/Plugins.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "base/Product.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "panels/Clips.h"
#include "plugins/Catalogue.h"
#include "scripting/LuaHost.h"
#include "shell/App.h"

namespace plugins {

bool PluginsDisabled = false;

bool NoPluginsSwitch(const std::vector<std::wstring>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::wstring& arg) {
        return EqualsNoCase(arg, L"-noplugins") || EqualsNoCase(arg, L"/noplugins");
    });
}

namespace {

constexpr wchar_t kSection[] = L"Plugins";

std::wstring& FolderOverride() {
    static std::wstring folder;
    return folder;
}

std::optional<std::vector<Entry>>& Catalogue() {
    static std::optional<std::vector<Entry>> entries;
    return entries;
}

// The comparison is exact and ReadList returns lower-cased ids, so `id` must be in lower case to
// be found.
bool InList(std::wstring_view key, std::string_view id) {
    const std::vector<std::string> ids = ReadList(key);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::wstring CatalogueUrl() {
    std::wstring url = SettingsFile.GetString(kSection, L"Url", L"");
    return url.empty() ? std::wstring(product::kPluginCatalogueUrl) : url;
}

std::vector<std::string> ReadList(std::wstring_view key) {
    std::vector<std::string> ids;
    const std::wstring value = SettingsFile.GetString(kSection, key, L"");
    size_t start = 0;
    // With `<=` a start equal to the size still runs once, for the empty piece after a final ";".
    // For "a; B ;" the pieces are "a", " B " and an empty one, which gives the ids "a" and "b";
    // the start then becomes 7, past the size of 6, and the loop ends.
    while (start <= value.size()) {
        size_t end = value.find(L';', start);
        if (end == std::wstring::npos) end = value.size();
        size_t first = start, last = end;
        while (first < last && std::iswspace(value[first])) ++first;
        while (last > first && std::iswspace(value[last - 1])) --last;
        if (last > first) {
            std::wstring piece = value.substr(first, last - first);
            CharLowerBuffW(piece.data(), static_cast<DWORD>(piece.size()));
            ids.push_back(WideToUtf8(piece));
        }
        start = end + 1;
    }
    return ids;
}

void SetInList(std::wstring_view key, std::string_view id, bool add) {
    std::vector<std::string> ids = ReadList(key);
    // Removing before appending keeps a repeated call from adding a second copy. The other ids are
    // written back as ReadList cleaned them, so their stored spelling may change too.
    std::erase(ids, std::string(id));
    if (add) ids.emplace_back(id);
    std::sort(ids.begin(), ids.end());
    std::wstring value;
    for (const std::string& each : ids) {
        if (!value.empty()) value += L';';
        value += Utf8ToWide(each);
    }
    if (value.empty())
        SettingsFile.RemoveKey(kSection, key);
    else
        SettingsFile.SetString(kSection, key, value);
}

// The list names what is turned off, so a plug-in that it does not mention is on.
bool IsOn(std::string_view id) { return !InList(L"Off", id); }

bool FromCatalogue(std::string_view id) { return InList(L"Catalogue", id); }

VersionNumbers ProgramVersion() {
    // A version text that cannot be parsed becomes an empty list, which CompareVersions treats
    // like 0.0.
    return update::ParseVersion(WideToUtf8(update::ThisVersion())).value_or(VersionNumbers{});
}

bool Usable(const Installed& installed) {
    return installed.error.empty() && Incompatibility(installed.manifest, ProgramVersion()).empty();
}

// The reference shows the live state: KeepCatalogue replaces the entries, so no pointer to one may
// be held across that call.
const std::optional<std::vector<Entry>>& LastCatalogue() { return Catalogue(); }

void KeepCatalogue(std::vector<Entry> entries) { Catalogue() = std::move(entries); }

void ForgetCatalogueForTests() { Catalogue().reset(); }

std::optional<Entry> UpdateFor(const Installed& installed) {
    if (!Catalogue() || !installed.error.empty() || !FromCatalogue(installed.manifest.id)) return std::nullopt;
    const Entry* entry = FindEntry(*Catalogue(), installed.manifest.id);
    // An equal version is no update: 1.2.0 is not offered over 1.2, but 1.10 is offered over 1.9.
    // An entry that does not fit this program's version is held back as well.
    if (!entry || update::CompareVersions(entry->manifest.version, installed.manifest.version) <= 0 ||
        !Incompatibility(entry->manifest, ProgramVersion()).empty())
        return std::nullopt;
    return *entry;
}

std::vector<LuaPlugin> LuaPlugins() {
    std::vector<LuaPlugin> result;
    if (PluginsDisabled) return result;
    for (const Installed& installed : Scan(PluginsFolder())) {
        if (!installed.code || !Usable(installed) || !IsOn(installed.manifest.id)) continue;
        result.push_back(LuaPlugin{installed.manifest.id, installed.manifest.name, installed.manifest.versionText,
                                   installed.folder});
    }
    return result;
}

std::vector<std::wstring> PluginFolders(std::wstring_view sub) {
    std::vector<std::wstring> result;
    if (PluginsDisabled) return result;
    for (const Installed& installed : Scan(PluginsFolder())) {
        if (!Usable(installed) || !IsOn(installed.manifest.id)) continue;
        std::wstring path = JoinPath(installed.folder, sub);
        if (FolderExists(path)) result.push_back(std::move(path));
    }
    return result;
}

std::wstring DisplayName(const Manifest& manifest) {
    return manifest.versionText.empty() ? manifest.name : manifest.name + L" " + manifest.versionText;
}

std::wstring DescribeContents(const Contents& contents) {
    std::vector<std::wstring> parts;
    // A count of zero adds no part: code with two themes and one template gives "It has Lua code,
    // themes (2), templates (1)."
    if (contents.code) parts.push_back(Tr(L"Lua code"));
    if (contents.themes) parts.push_back(Format(L"themes ({0})", contents.themes));
    if (contents.clips) parts.push_back(Format(L"clip libraries ({0})", contents.clips));
    if (contents.templates) parts.push_back(Format(L"templates ({0})", contents.templates));
    if (parts.empty()) return Tr(L"Nothing Orvane uses.");
    std::wstring joined;
    for (const std::wstring& part : parts) {
        if (!joined.empty()) joined += L", ";
        joined += part;
    }
    return Format(L"It has {0}.", joined);
}

void ApplyChanges() {
    // The theme list is loaded before the theme is resolved and applied, because the change may
    // have added or removed plug-in themes.
    SaveSettings();
    LuaReload();
    LoadClipLibraries();  // also refills every open clips panel
    LoadThemes();
    ResolveTheme();
    TheApp.ApplyTheme();
}

std::wstring PluginsFolder() {
    return FolderOverride().empty() ? JoinPath(DataFolder(), L"plugins") : FolderOverride();
}

void SetPluginsFolder(std::wstring folder) { FolderOverride() = std::move(folder); }

}  // namespace plugins
