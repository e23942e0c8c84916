#include <winsock2.h>

#include "remote/Remote.h"

#include <shlobj.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"


namespace remote {
std::wstring SshFolder() {
    if (!TheSettings.SshFolder.empty()) return TheSettings.SshFolder;
    PWSTR profile = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_CREATE, nullptr, &profile)) && profile)
        folder = profile;
    CoTaskMemFree(profile);
    return JoinPath(folder, L".ssh");
}
}  // namespace remote
