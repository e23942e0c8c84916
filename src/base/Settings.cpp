#include "base/Settings.h"

#include <shlobj.h>
#include <windows.h>

#include "base/Text.h"

namespace {
struct DataFolderChoice {
    std::wstring folder;
    bool portable = false;
};

const DataFolderChoice& Choice() {
    static const DataFolderChoice choice = [] {
        DataFolderChoice c;
        std::wstring exeFolder = ExeFolder();
        if (FileExists(JoinPath(exeFolder, L"Orvane.ini")) || FileExists(JoinPath(exeFolder, L"portable"))) {
            c.folder = exeFolder;
            c.portable = true;
            return c;
        }
        PWSTR roaming = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)) && roaming)
            c.folder = JoinPath(roaming, L"Orvane");
        CoTaskMemFree(roaming);
        return c;
    }();
    return choice;
}
}  // namespace

const std::wstring& DataFolder() { return Choice().folder; }
std::wstring DataPath(std::wstring_view name) { return JoinPath(DataFolder(), name); }
bool IsPortable() { return Choice().portable; }
