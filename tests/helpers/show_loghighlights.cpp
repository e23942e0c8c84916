// Shows the Log Highlights dialog with a rule of every colour over a window whose selection offers a
// new rule, for a look at its swatches (scripts/screenshot.sh THEME loghighlights). Arguments: a file
// to write the dialog's screen rectangle to once it is painted, a file whose appearance closes it, and
// "light" or "dark".
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "languages/LogHighlights.h"
#include "languages/LogRules.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("2026-10-29 14:30:05 ERROR connection refused by peer\n");
    if (!frame) return 1;
    EditorView& view = frame->panes[frame->activePane].view;
    view.SetSel(37, 44);  // "refused"

    logs::LoadRules();
    logs::RuleList() = {{L"ERROR", false, true, 0},          {L"timeout", false, false, 1},
                        {L"disk (full|quota)", true, false, 2}, {L"user=alice", false, false, 3},
                        {L"GET /api/", false, false, 4},        {std::wstring(), false, false, 5}};
    logs::CompileRules();
    testsupport::WatchDialog(argv[1], argv[2]);
    logs::LogHighlights(frame);
    DestroyWindow(frame->hwnd);
    return 0;
}
