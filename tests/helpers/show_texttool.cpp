// Shows the dialog of one of the text tools over a window with a few lines, for a look at it
// (scripts/screenshot.sh THEME numberlines|prefixsuffix|wrap|align|repeat|numberbase|columneditor|
// sortlines|filterlines|statistics|summary).
// Arguments: a file to write the dialog's screen rectangle to once it is painted, a file whose
// appearance closes it, "light" or "dark", and the tool.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "text/TextCommands.h"

namespace {

struct Tool {
    const wchar_t* name;
    int command;
};
constexpr Tool kTools[] = {
    {L"numberlines", cmd::TextNumberLines}, {L"prefixsuffix", cmd::TextPrefixSuffix}, {L"wrap", cmd::TextWrap},
    {L"align", cmd::TextAlign},             {L"repeat", cmd::TextRepeat},             {L"numberbase", cmd::ConvertNumberBase},
    {L"columneditor", cmd::EditColumnEditor}, {L"sortlines", cmd::TextSort},          {L"filterlines", cmd::TextFilter},
    {L"statistics", cmd::TextStatistics},   {L"summary", cmd::ViewSummary},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    int command = 0;
    for (const Tool& tool : kTools)
        if (std::wstring(argv[4]) == tool.name) command = tool.command;
    if (!command) return 2;
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    Frame* frame = testsupport::ShowcaseFrame("width = 1000\nheight = 0x2A0\nname = \"window\"\n");
    if (!frame) return 1;
    EditorView& view = frame->panes[frame->activePane].view;
    // 0x2A0, for the tools that work on a selection; the reports cover the whole document.
    if (command != cmd::TextStatistics && command != cmd::ViewSummary) view.SetSel(22, 27);

    testsupport::WatchDialog(argv[1], argv[2]);
    // The text commands pass the text tools' ids on; the Column Editor and the summary are the window's.
    if (!text::Run(frame, view, command)) frame->RunCommand(command);
    DestroyWindow(frame->hwnd);
    return 0;
}
