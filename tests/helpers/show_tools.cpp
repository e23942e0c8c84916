// Shows the External Tools dialog with the built-in tools over an Expert window, for a look at its
// layout (scripts/screenshot.sh THEME tools). Arguments: a file to write the dialog's screen rectangle
// to once it is painted, a file whose appearance closes it, and "light" or "dark". Nothing is written.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "scripting/Scripting.h"
#include "scripting/Tools.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("print('hello')\n");
    if (!frame) return 1;
    ToolList = BuiltInTools();
    ToolsLoaded = true;
    testsupport::WatchDialog(argv[1], argv[2]);
    ExternalToolsDialog(frame);
    DestroyWindow(frame->hwnd);
    return 0;
}
