// Shows a Markdown document with the preview beside it (Ctrl+E) for a look at the pane and its
// splitter (scripts/screenshot.sh THEME preview). No browser engine shows a page under Wine: the pane
// ends in its text about the missing web browser component, which is what the picture shows there.
// Arguments: a file to write the window's screen rectangle to once it is painted, a file whose
// appearance closes it, "light" or "dark", and optionally "answer" (an assistant's answer in the pane,
// its request running and a replace offered) or "narrow" (the same in a narrow pane: icon buttons).
#include <windows.h>

#include <memory>
#include <string>

#include "../support/Showcase.h"
#include "ai/Ai.h"
#include "base/Text.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "markdown/PreviewIe.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

namespace {

Frame* g_frame = nullptr;

// The window once the pane has settled: an engine on screen, or the pane's text without one.
HWND Settled() {
    Preview* pane = preview::For(g_frame, false);
    return pane && (pane->noBrowser || (pane->shown && pane->shown->Ready())) ? g_frame->hwnd : nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    OleInitialize(nullptr);
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    // A page that never loads gives up after a short wait here, not the usual ten seconds.
    preview::Ie::SetLoadDeadlineForTests(300);
    g_frame = TheApp.NewFrame(UiMode::Advanced);
    if (!g_frame) return 1;
    SetWindowPos(g_frame->hwnd, nullptr, 10, 10, 1100, 560, SWP_NOZORDER);

    const std::wstring folder = testsupport::ShowcaseFolder(L"preview");
    const std::wstring file = folder + L"\\README.md";
    const char text[] =
        "# Orvane notes\n\n"
        "The preview shows the **rendered** document beside the editor and keeps both scrolled in step.\n\n"
        "- Ctrl+E shows or hides it\n"
        "- F12 switches to the reading view\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "| Key | Command |\n|---|---|\n| Ctrl+E | Preview |\n";
    if (!WriteWholeFile(file, text)) return 1;
    g_frame->OpenPaths({file}, true);
    g_frame->RunCommand(cmd::ViewMarkdownPreview);
    const std::wstring shape = argc > 4 ? argv[4] : L"";
    if (shape == L"answer" || shape == L"narrow") {
        // A translation of a selection still streaming: Stop and "Replace Selection" are both shown.
        AiState& state = AiStateFor(g_frame);
        state.job = std::make_unique<Job>();
        if (Document* doc = g_frame->ActiveDoc()) {
            AiAnswer& answer = state.answer;
            answer.present = answer.complete = answer.translation = answer.hadSelection = true;
            answer.command = cmd::AITranslate;
            answer.doc = doc;
            answer.docId = doc->id;
            answer.changeCount = doc->changeCount;
        }
        if (shape == L"narrow") {
            TheSettings.Layouts[static_cast<int>(g_frame->mode)].MarkdownSplit = 720;
            SetWindowPos(g_frame->hwnd, nullptr, 10, 10, 900, 560, SWP_NOZORDER);
        }
        if (Preview* pane = preview::For(g_frame, true)) pane->ShowAnswer(L"Why the preview keeps its place");
        preview::AnswerText(g_frame, "The page follows the end of the answer while it streams in.\n");
    }

    testsupport::RunShowcase(argv[1], argv[2], Settled);
    DestroyWindow(g_frame->hwnd);
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    OleUninitialize();
    return 0;
}
