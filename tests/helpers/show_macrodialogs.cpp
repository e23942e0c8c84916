// Shows the Run a Macro Multiple Times dialog or the Delete Saved Macro dialog with a few saved macros,
// for a look at them (scripts/screenshot.sh THEME macrorun|macrodelete). Arguments: a file to write the
// dialog's screen rectangle to once it is painted, a file whose appearance closes it, "light" or "dark",
// and "run" or "delete".
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "scripting/Macros.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("first line\nsecond line\n");
    if (!frame) return 1;
    MacroStep step;
    ParseMacroStep(L"S|2170|0|s# ", step);
    RecordedMacro = {step};
    SavedMacros = {{L"Comment lines", {step}}, {L"Tidy & go", {step}}, {L"Wrap in tags", {step}}};
    RunMultipleRemembered.times = 12;
    testsupport::WatchDialog(argv[1], argv[2]);
    if (std::wstring(argv[4]) == L"delete")
        DeleteMacroDialog(frame);
    else
        RunMacroMultipleDialog(frame);
    DestroyWindow(frame->hwnd);
    return 0;
}
