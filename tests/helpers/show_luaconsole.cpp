// Shows an Expert window whose bottom region holds the Lua console after a few lines: values printed,
// a statement, print output, an error without and one with its traceback, and a line waiting in the
// input (scripts/screenshot.sh THEME luaconsole). Arguments: a file to write the window's screen
// rectangle to once it is painted, a file whose appearance ends the program, optionally "dark" for the
// dark theme.
#include <windows.h>

#include <cstring>
#include <string>

#include "../support/Showcase.h"
#include "panels/PanelHost.h"
#include "scripting/LuaConsole.h"
#include "shell/App.h"
#include "shell/Frame.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    TheSettings.Layouts[UiMode::Expert].BottomHeight = 300;
    Frame* frame = testsupport::ShowcaseFrame("-- a script's document\nlocal total = 0\n");
    if (!frame) return 1;
    frame->ShowPanel(kPanelLuaConsole, true);
    auto* console = dynamic_cast<LuaConsolePanel*>(frame->panelHost->Get(kPanelLuaConsole, false));
    if (!console) return 1;
    for (const char* line : {"= 6*7", "sqrt(2), pi", "greeting = 'hello'", "print(greeting, orvane.version)",
                             "nosuch()", "local function f() error('from f') end f()"}) {
        SetWindowTextW(console->input, std::wstring(line, line + strlen(line)).c_str());
        SendMessageW(console->input, WM_KEYDOWN, VK_RETURN, 0);
    }
    SetWindowTextW(console->input, L"orvane.documents()");
    console->Focus();
    frame->Layout();
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    return 0;
}
