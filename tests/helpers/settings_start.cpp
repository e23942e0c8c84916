// Does what the program does with its settings at start and exit: finds the data folder, reads
// "Orvane.ini" and the shortcuts in it, and at exit saves what the run changed. With the argument
// "change" the run changes one setting, the tab width, to 7. What the exit tells the user in an error
// box is written to "told.txt" beside the program instead of shown: its instruction and content, a line each.
// Exit code: 0 saved in a portable data folder, 1 saved elsewhere, 2 the save failed.
#include <windows.h>

#include <cwchar>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "shell/Commands.h"
#include "shell/Startup.h"

int wmain(int argc, wchar_t** argv) {
    static dialogs::Hooks hooks;
    hooks.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
        WriteWholeFile(JoinPath(ExeFolder(), L"told.txt"), ToUtf8(instruction + L"\n" + content));
    };
    dialogs::SetHooksForTests(&hooks);
    DataFolder();
    StartSettings();
    LoadShortcuts();
    if (argc > 1 && std::wcscmp(argv[1], L"change") == 0) TheSettings.TabWidth = 7;
    if (!SaveSettingsAtExit()) return 2;
    return IsPortable() ? 0 : 1;
}
