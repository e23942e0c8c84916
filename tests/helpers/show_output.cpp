// Shows a window whose bottom region holds the Output panel with the messages of a build and a test
// run (gcc errors and warnings, an MSVC-style line, a Python traceback, a node stack frame), coloured
// by their kind, for a look at the panel (scripts/screenshot.sh THEME output). Arguments: a file to
// write the window's screen rectangle to once it is painted, a file whose appearance ends the
// program, optionally "dark" for the dark theme.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "panels/Output.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

const char kSource[] =
    "#include <stdio.h>\n"
    "\n"
    "int main(void) {\n"
    "    int count = 0\n"
    "    printf(\"%d\\n\", total);\n"
    "    return 0;\n"
    "}\n";

const char kOutput[] =
    "> make all\n"
    "gcc -Wall -c src/main.c -o build/main.o\n"
    "src/main.c: In function 'main':\n"
    "src/main.c:5:5: error: expected ',' or ';' before 'printf'\n"
    "src/main.c:5:21: error: 'total' undeclared (first use in this function)\n"
    "src/main.c:4:9: warning: unused variable 'count' [-Wunused-variable]\n"
    "src\\util.c(12,5): error C2065: 'buffer': undeclared identifier\n"
    "make: *** [Makefile:8: build/main.o] Error 1\n"
    "> python tools/check.py\n"
    "Traceback (most recent call last):\n"
    "  File \"tools/check.py\", line 7, in <module>\n"
    "    main()\n"
    "ValueError: invalid literal for int() with base 10: 'x'\n"
    "> node scripts/build.js\n"
    "TypeError: Cannot read properties of undefined (reading 'length')\n"
    "    at parse (C:\\app\\scripts\\build.js:10:4)\n"
    "> Exit code: 1\n";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    TheSettings.Layouts[UiMode::Advanced].BottomHeight = 340;  // room for every line of the output

    const std::wstring folder = testsupport::ShowcaseFolder(L"output");
    EnsureFolder(folder + L"\\src");
    const std::wstring path = folder + L"\\src\\main.c";
    if (!WriteWholeFile(path, kSource)) return 1;
    Frame* frame = testsupport::ShowcaseFileFrame(UiMode::Advanced, path);
    if (!frame) return 1;

    OutputPanel* panel = OutputPanelOf(frame, true);
    if (!panel) return 1;
    panel->baseFolder = folder;
    panel->Append(kOutput);
    // The first error, as a double-click on it would open it.
    panel->OpenLocation(3);
    frame->Layout();
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    DeleteFileW(path.c_str());
    RemoveDirectoryW((folder + L"\\src").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
