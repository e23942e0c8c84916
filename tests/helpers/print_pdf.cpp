// Prints documents through File > Print to a real printer queue (tests/dialogs/check_print_pdf.sh points
// it at a cups-pdf queue): the print dialog is answered with a DC of the printer and the pages asked
// for, everything else is the program's own printing path. Arguments: the printer name and a folder
// for what the checks of the script need. Jobs, each a document named after it:
//   pages        five pages with header and footer, pages 2 to 4 asked for
//   auto-dark    the dark theme with "Automatic" colours, one page
//   screen-dark  the dark theme with "As on screen" colours, one page
// For each it writes JOB.expect: the header's file text and date as printed (the date before and
// after, in case the minute turned). It checks that the screen shows its own theme and marks again
// afterwards. Exit code 0 when every job was sent and every check held.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Printing.h"
#include "document/Styling.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"

namespace {

std::wstring g_printer;
DWORD g_flags = 0;
PRINTPAGERANGE g_range{};
int g_failures = 0;

void Fail(const char* what) {
    fprintf(stderr, "print_pdf: %s\n", what);
    ++g_failures;
}

HRESULT AnswerPrintDialog(PRINTDLGEXW* print) {
    print->hDC = CreateDCW(nullptr, g_printer.c_str(), nullptr, nullptr);
    if (!print->hDC) {
        fprintf(stderr, "print_pdf: no DC for the printer (error %lu)\n", GetLastError());
        return E_FAIL;
    }
    print->Flags = g_flags;
    print->nPageRanges = g_flags & PD_PAGENUMS ? 1 : 0;
    if (print->nPageRanges) print->lpPageRanges[0] = g_range;
    print->dwResultAction = PD_RESULT_PRINT;
    return S_OK;
}

// A dry run on the printer's DC: the pages are laid out and drawn but nothing is sent, to find where
// the fifth page starts.
std::vector<int64_t> g_starts;
const PrintCalls kDryRun{
    [](HDC, const DOCINFOW*) { return 1; },
    [](HDC) { return 1; },
    [](HDC) { return 1; },
    [](HDC) { return 1; },
    [](HDC) { return 1; },
    nullptr,
    [](HDC, int, int64_t start, int64_t) { g_starts.push_back(start); },
};

// Prints a document of the lines in a new window of the theme; with fivePages the document is first
// cut to end in the middle of its fifth page. Returns whether it was sent.
bool PrintJob(const std::wstring& folder, const std::wstring& name, int lines, bool dark, PrintColorMode mode,
              bool fivePages = false) {
    SetThemeName(dark ? L"Dark" : L"Light");
    TheSettings.ColorMode = static_cast<int>(mode);
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "Line " + std::to_string(i) + " of the " + ToUtf8(name) + " document\n";
    const std::wstring path = folder + L"\\" + name + L".txt";
    if (!WriteWholeFile(path, text)) return false;
    OpenRequest request;
    request.path = path;
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!doc || !frame) return false;
    frame->ShowDoc(doc, true, 0, false);
    EditorView& view = frame->panes[0].view;
    if (fivePages) {
        const DWORD flags = g_flags;
        g_flags = 0;
        g_starts.clear();
        SetPrintCallsForTests(&kDryRun);
        Print(frame);
        SetPrintCallsForTests(nullptr);
        g_flags = flags;
        if (g_starts.size() < 5) {
            Fail("the document is shorter than five pages");
            return false;
        }
        const int64_t cut = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(g_starts[4])) + 5;
        view.Call(SCI_SETSEL, static_cast<uptr_t>(view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(cut))),
                  view.Call(SCI_GETLENGTH));
        view.Call(SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(""));
        view.Call(SCI_SETSEL, 0, 0);
    }
    view.Call(SCI_MARKERADD, 0, kMarkerBookmark);
    const sptr_t back = view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT);
    const sptr_t bookmark = view.Call(SCI_MARKERSYMBOLDEFINED, kMarkerBookmark);
    const sptr_t spelling = view.Call(SCI_INDICGETSTYLE, kIndicatorSpelling);

    const std::wstring before = DateTimeText(false);
    Print(frame);
    const std::wstring after = DateTimeText(false);
    if (FILE* f = _wfopen((folder + L"\\" + name + L".expect").c_str(), L"wb")) {
        const std::string lines8 = ToUtf8(path) + "\n" + ToUtf8(before) + "\n" + ToUtf8(after) + "\n";
        fwrite(lines8.data(), 1, lines8.size(), f);
        fclose(f);
    }
    const bool sent = frame->noticeText.rfind(L"Sent ", 0) == 0;
    if (!sent) fprintf(stderr, "print_pdf: %s: %s\n", ToUtf8(name).c_str(), ToUtf8(frame->noticeText).c_str());
    if (view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT) != back) Fail("the screen's background did not come back");
    if (view.Call(SCI_MARKERSYMBOLDEFINED, kMarkerBookmark) != bookmark) Fail("the bookmark did not come back");
    if (view.Call(SCI_INDICGETSTYLE, kIndicatorSpelling) != spelling) Fail("the spelling marks did not come back");
    DestroyWindow(frame->hwnd);
    return sent;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    g_printer = argv[1];
    const std::wstring folder = argv[2];
    testsupport::PrepareShowcase(false);
    TheSettings.RestoreSession = false;
    static dialogs::Hooks hooks;
    hooks.printDialog = AnswerPrintDialog;
    dialogs::SetHooksForTests(&hooks);

    bool sent = true;
    g_flags = PD_PAGENUMS;
    g_range = PRINTPAGERANGE{2, 4};
    sent &= PrintJob(folder, L"pages", 600, false, PrintColorMode::Automatic, true);
    g_flags = 0;
    sent &= PrintJob(folder, L"auto-dark", 20, true, PrintColorMode::Automatic);
    sent &= PrintJob(folder, L"screen-dark", 20, true, PrintColorMode::AsOnScreen);
    dialogs::SetHooksForTests(nullptr);
    return sent && g_failures == 0 ? 0 : 1;
}
