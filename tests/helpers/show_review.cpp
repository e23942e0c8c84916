// Shows a proposed change under review: the document and Claude's version side by side with the
// review bar above them (scripts/screenshot.sh THEME review). Arguments: a file to write the window's
// screen rectangle to once it is painted, a file whose appearance ends the program, and optionally
// "dark" for the dark theme.
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <string>

#include "../support/Showcase.h"
#include "ai/Ai.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

const char kText[] =
    "The meeting is on tuesday at 10am in the main hall.\n"
    "Please bring you're laptop and the the quarterly figures.\n"
    "We will discuss the budget, hiring, and and the new office.\n";

const char kProposed[] =
    "The meeting is on Tuesday at 10 am in the main hall.\n"
    "Please bring your laptop and the quarterly figures.\n"
    "We will discuss the budget, hiring and the new office.\n";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1260, 600, SWP_NOZORDER);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, true);
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(kText));

    AiState& state = AiStateFor(frame);
    Job job;
    job.command = 1327;
    job.doc = doc;
    job.docId = doc->id;
    job.rangeEnd = view.Call(SCI_GETLENGTH);
    ShowProposal(frame, state, job, doc, kProposed,
                 L"Fixed the capital of Tuesday, \"you're\", two doubled words and a comma.");
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    return 0;
}
