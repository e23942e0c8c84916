// What the helper programs that show a window for a screenshot (scripts/screenshot.sh) share: the
// program's own start-up for the look of its windows, in the light or the dark theme.
#pragma once
#include <windows.h>

#include <scintilla/Scintilla.h>

#include "../shell/CommonControls6.h"
#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Languages.h"
#include "shell/Commands.h"

namespace testsupport {

// Default settings and shortcuts, the theme, the editing control's classes and the languages.
inline void PrepareShowcase(bool dark) {
    UseCommonControls6();
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    SettingsFile.Parse("");
    LoadShortcuts();
    InitDarkMode();
    SetThemeName(dark ? L"Dark" : L"Light");
    ApplyAppDarkMode(dark);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    Languages::Load();
    TheSettings.DetectChanges = false;
}

}  // namespace testsupport
