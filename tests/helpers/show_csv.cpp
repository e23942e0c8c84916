// Shows a CSV document coloured by column, or its Sort by Column dialog, for a look at them
// (scripts/screenshot.sh THEME csv|csvsort). Arguments: a file to write the window's screen rectangle
// to once it is painted, a file whose appearance closes it, "light" or "dark", and "window" or "sort".
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "languages/CsvLexer.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

namespace {

std::wstring g_readyFile, g_doneFile;
Frame* g_frame = nullptr;
bool g_sort = false;
HWND g_window = nullptr;
int g_stage = 0;
DWORD g_started = 0;

const char kTable[] =
    "id,name,city,country,born,height,score,joined,team,notes\r\n"
    "1,Ada Lovelace,London,UK,1815-12-10,1.65,98.5,2024-01-15,red,\"wrote the first program\"\r\n"
    "2,Grace Hopper,New York,US,1906-12-09,1.68,97.25,2023-11-02,blue,compilers\r\n"
    "3,Alan Turing,London,UK,1912-06-23,1.75,99.0,2024-03-08,green,\"\"\"computable\"\" numbers\"\r\n"
    "4,Edsger Dijkstra,Rotterdam,NL,1930-05-11,1.80,96.75,2022-09-30,red,shortest paths\r\n"
    "5,Barbara Liskov,Los Angeles,US,1939-11-07,1.62,97.5,2024-02-19,blue,\"substitution,\r\n"
    "   over two lines\"\r\n"
    "6,Donald Knuth,Milwaukee,US,1938-01-10,1.93,99.5,2021-06-01,green,TeX\r\n"
    "7,Frances Allen,Peru,US,1932-08-04,1.70,95.0,2023-07-12,red,optimisation\r\n";

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_window) {
        if (g_sort) g_window = testsupport::VisibleDialogOfThisThread();
        else g_window = g_frame->hwnd;
        return;
    }
    if (!testsupport::ShowcaseTick(g_window, g_stage, g_readyFile, g_doneFile, g_started)) return;
    if (g_sort) PostMessageW(g_window, WM_COMMAND, IDCANCEL, 0);
    else PostQuitMessage(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    testsupport::PrepareShowcase(std::wstring(argv[3]) == L"dark");
    csv::RegisterLexer();
    g_sort = std::wstring(argv[4]) == L"sort";
    TheSettings.RestoreSession = false;
    g_frame = TheApp.NewFrame(UiMode::Advanced);
    if (!g_frame) return 1;
    SetWindowPos(g_frame->hwnd, nullptr, 10, 10, 1100, 420, SWP_NOZORDER);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"people-" + std::to_wstring(GetCurrentProcessId()) + L".csv";
    if (!WriteWholeFile(file, kTable)) return 1;
    g_frame->OpenPaths({file}, true);
    EditorView& view = g_frame->panes[g_frame->activePane].view;
    view.Call(SCI_GOTOPOS, view.Call(SCI_POSITIONFROMLINE, 2) + 18);  // in "city"
    g_frame->UpdateStatus();

    g_started = GetTickCount();
    SetTimer(nullptr, 0, 50, Tick);
    if (g_sort) {
        g_frame->RunCommand(cmd::ColumnsSort);
    } else {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    DestroyWindow(g_frame->hwnd);
    DeleteFileW(file.c_str());
    return 0;
}
