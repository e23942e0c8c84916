#include "plugins/Update.h"

#include <windows.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Frame.h"

namespace update {

int InstallKind() {
    if (!PackageFamilyName().empty()) return 3;
    DataFolder();  // works out IsPortable
    if (IsPortable() && EqualsNoCase(SettingsFile.GetString(L"Update", L"Package", L""), L"portable")) return 1;
    return 2;
}

bool DailyCheck() {
    const int kind = InstallKind();
    if (kind == 3) return false;
    if (TheSettings.Automatic == 1) return true;
    if (TheSettings.Automatic == 0) return false;
    return kind != 2;
}

}  // namespace update

namespace ext {

void CheckForUpdates(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"Checking for updates")), 5000);
}

}  // namespace ext
