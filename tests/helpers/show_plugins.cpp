// Shows the Manage Plugins dialog over an Expert window with a few installed and catalogue plug-ins, for a
// look at its layout (scripts/screenshot.sh THEME plugins). Arguments: a file to write the dialog's screen
// rectangle to once it is painted, a file whose appearance closes it, and "light" or "dark". The plug-ins
// live in a temporary folder removed at the end; the catalogue address is a closed loopback port.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "plugins/Installed.h"
#include "plugins/ManagePlugins.h"
#include "plugins/Plugins.h"

namespace {

void Write(const std::wstring& folder, const std::wstring& name, const std::string& text) {
    const std::wstring path = JoinPath(folder, name);
    EnsureFolder(ParentFolder(path));
    WriteWholeFile(path, text);
}

plugins::Entry EntryOf(const char* id, const wchar_t* name, const wchar_t* version, update::VersionNumbers numbers,
                       update::VersionNumbers oldest) {
    plugins::Entry entry;
    entry.manifest.id = id;
    entry.manifest.name = name;
    entry.manifest.versionText = version;
    entry.manifest.version = std::move(numbers);
    entry.manifest.oldest = std::move(oldest);
    entry.manifest.description = L"Shown in the catalogue.";
    entry.themes = 2;
    return entry;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("print('hello')\n");
    if (!frame) return 1;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring root = std::wstring(base) + L"orvane-show-plugins-" + std::to_wstring(GetCurrentProcessId());
    Write(root, L"word-count\\plugin.json",
          R"({"id":"word-count","name":"Word Count","version":"1.2","orvane":"1.0","author":"Ann Example",)"
          R"("description":"Counts the words of the document and of the selection."})");
    Write(root, L"word-count\\main.lua", "orvane.register('Count', function() end)\n");
    Write(root, L"paper\\plugin.json", R"({"id":"paper","name":"Paper Themes","version":"2.0","orvane":"1.0"})");
    Write(root, L"paper\\themes\\paper.ini", "[Theme]\nName=Paper\n");
    Write(root, L"broken\\plugin.json", "{");
    plugins::SetPluginsFolder(root);
    SettingsFile.SetString(L"Plugins", L"Catalogue", L"word-count");
    SettingsFile.SetString(L"Plugins", L"Off", L"paper");
    SettingsFile.SetString(L"Plugins", L"Url", L"http://127.0.0.1:9/plugins.json");
    plugins::KeepCatalogue({EntryOf("word-count", L"Word Count", L"1.3", {1, 3}, {1, 0}),
                            EntryOf("csv-tools", L"CSV Tools", L"0.9", {0, 9}, {1, 0}),
                            EntryOf("future", L"Future Plugin", L"3.0", {3, 0}, {9, 0})});
    testsupport::WatchDialog(argv[1], argv[2]);
    ext::ManagePlugins(frame);
    DestroyWindow(frame->hwnd);
    plugins::DeleteTree(root);
    return 0;
}
