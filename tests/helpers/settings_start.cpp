// Does what the program does with its settings at start and exit: finds the data folder, loads
// "Orvane.ini", applies it, and saves it again.
// Exit code: 0 saved in a portable data folder, 1 saved elsewhere, 2 the save failed.
#include <windows.h>

#include "base/Settings.h"

int wmain(int, wchar_t**) {
    DataFolder();
    SettingsFile.Load(DataPath(L"Orvane.ini"));
    LoadSettings();
    if (!SaveSettings()) return 2;
    return IsPortable() ? 0 : 1;
}
