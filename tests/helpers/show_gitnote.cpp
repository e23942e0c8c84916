// Shows a C file whose caret line carries Git's last-change note and whose Git margin shows the hover
// tip of another line, for a look at both (scripts/screenshot.sh THEME gitnote). The text at HEAD and
// its blame are given here, so no git is needed. Arguments: a file to write the window's screen
// rectangle to once it is painted, a file whose appearance ends the program, and optionally "dark"
// for the dark theme.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "git/Git.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"

namespace {

const char kCommitted[] =
    "#include <stdio.h>\n"
    "#include <stdlib.h>\n"
    "\n"
    "/* Prints the sum of the numbers on the command line. */\n"
    "int main(int argc, char **argv) {\n"
    "    long total = 0;\n"
    "    for (int i = 1; i < argc; i++)\n"
    "        total += atol(argv[i]);\n"
    "    printf(\"%ld\\n\", total);\n"
    "    fflush(stdout);\n"
    "    return 0;\n"
    "}\n";

const char kEdited[] =
    "#include <stdio.h>\n"
    "#include <stdlib.h>\n"
    "#include <errno.h>\n"
    "\n"
    "/* Prints the sum of the numbers on the command line. */\n"
    "int main(int argc, char **argv) {\n"
    "    long long total = 0;\n"
    "    for (int i = 1; i < argc; i++)\n"
    "        total += strtoll(argv[i], NULL, 10);\n"
    "    printf(\"%ld\\n\", total);\n"
    "    return 0;\n"
    "}\n";

Frame* g_frame = nullptr;
Document* g_doc = nullptr;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;

    const std::wstring folder = testsupport::ShowcaseFolder(L"gitnote");
    const std::wstring path = folder + L"\\sum.c";
    if (!WriteWholeFile(path, kEdited)) return 1;
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 900, 520, SWP_NOZORDER);
    OpenRequest request;
    request.path = path;
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    if (!doc) return 1;
    frame->ShowDoc(doc, true, 0, true);

    GitState& state = git::StateOf(doc);
    state.path = doc->path;
    state.headText = std::make_shared<const std::string>(kCommitted);
    state.headBusy = true;  // there is no git here: the window's refresh must not ask it for HEAD
    git::Request marks;
    marks.kind = git::kMarksJob;
    marks.docId = doc->id;
    marks.headText = state.headText;
    marks.text = doc->Utf8Text();
    marks.changeCount = doc->changeCount;
    git::Result result;
    git::MarksJob(marks, result);
    git::UpdateDocViews(doc);
    git::ApplyMarks(doc, state, result);

    // Two commits: the first wrote the file, the second its loop.
    auto blame = std::make_shared<git::Blame>();
    const int64_t now = git::Now();
    blame->commits.push_back({"3f2a9c14e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a3", L"Ann Example", L"Add the sum program",
                              now - 40 * 86400});
    blame->commits.push_back({"9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c", L"Bob Writer", L"Read every argument",
                              now - 3 * 3600});
    blame->lineCommit = {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0};
    state.commit = blame->commits[0].id;
    state.blame = blame;

    frame->panes[0].view.GoToLine(7);
    git::ShowLastChange(frame);
    g_frame = frame;
    g_doc = doc;

    // The tip goes up once the window has settled (activating it takes tips down), and the picture is
    // taken a tick later, when the tip is painted.
    testsupport::RunShowcase(argv[1], argv[2], [] () -> HWND {
        static bool tipShown = false;
        if (tipShown) return g_frame->hwnd;
        tipShown = true;
        EditorView& view = g_frame->panes[0].view;
        marks::Hover hover;
        hover.frame = g_frame;
        hover.doc = g_doc;
        hover.line = 4;
        hover.margin = EditorView::kMarginGit;
        view.ShowCallTip(view.Call(SCI_POSITIONFROMLINE, 4), git::HoverText(hover));
        return nullptr;
    });
    DestroyWindow(frame->hwnd);
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
