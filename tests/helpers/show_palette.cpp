// Shows the command palette over a window holding a small C file, filtered by "view" so that the
// matched characters are bold and checked commands carry their mark, for a look at the popup
// (scripts/screenshot.sh THEME palette). Arguments: a file to write the window's screen rectangle to
// once it is painted, a file whose appearance ends the program, and optionally "dark".
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "dialogs/Palette.h"
#include "shell/App.h"
#include "shell/Frame.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    Frame* frame = testsupport::ShowcaseFrame(
        "#include <stdio.h>\n\nstruct Point {\n    int x, y;\n};\n\nint main(void) {\n    printf(\"hello\\n\");\n"
        "    return 0;\n}\n");
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 900, 560, SWP_NOZORDER);
    ShowPalette(frame, L"view");
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    return 0;
}
