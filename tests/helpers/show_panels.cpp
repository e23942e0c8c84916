// Shows a window whose bottom region holds the Find Results panel with two searches, the older one
// folded, for a look at the panel host and the panel (scripts/screenshot.sh THEME panels). Arguments:
// a file to write the window's screen rectangle to once it is painted, a file whose appearance ends the
// program, optionally "dark" for the dark theme, and optionally "search": then the panel is filled by
// Find All in the document and a Find in Files run over its folder (scripts/screenshot.sh THEME results).
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "panels/FindResults.h"
#include "search/Find.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"

namespace {

const char kSource[] =
    "// Reads the settings file and applies it.\n"
    "#include \"settings.h\"\n"
    "\n"
    "bool LoadSettings(const char* path, Settings& settings) {\n"
    "    FILE* file = fopen(path, \"rb\");\n"
    "    if (!file) return false;\n"
    "    settings.Parse(file);\n"
    "    fclose(file);\n"
    "    return true;\n"
    "}\n";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;

    const std::wstring folder = testsupport::ShowcaseFolder(L"panels");
    const std::wstring path = folder + L"\\settings.cpp";
    if (!WriteWholeFile(path, kSource)) return 1;
    Frame* frame = testsupport::ShowcaseFileFrame(UiMode::Advanced, path);
    if (!frame) return 1;
    Document* doc = frame->ActiveDoc();

    if (argc > 4 && std::wstring(argv[4]) == L"search") {
        const std::wstring header = folder + L"\\settings.h";
        const std::wstring notes = folder + L"\\notes.txt";
        WriteWholeFile(header, "#pragma once\n#include <cstdio>\n\nstruct Settings {\n    bool Parse(FILE* settings);\n};\n");
        WriteWholeFile(notes, "The settings file is read once at start-up.\n");
        TheSearchOptions.what = "settings";
        FindAll(frame, {doc});
        TheSearchOptions.matchCase = true;
        StartFindInFiles(frame, {folder}, L"*.cpp *.h *.txt", TheSearchOptions, true, false, false, {});
        // The run's batches arrive as messages: take them until the block has its final header.
        FindResultsPanel* panel = FindResultsPanelOf(frame, false);
        for (int i = 0; i < 500 && panel && panel->view.LineText(0).find("(searching...)") != std::string::npos; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(10);
        }
        frame->panes[0].view.GoToLine(4);
        frame->Layout();
        testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
        for (const std::wstring& file : {path, header, notes}) DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
        return 0;
    }

    FindResultsPanel* panel = FindResultsPanelOf(frame, true);
    if (!panel) return 1;
    panel->BeginSearch(L"Search \"fopen\"");
    panel->AddFile(path, doc->id, 1);
    panel->AddHit(path, doc->id, 4, "    FILE* file = fopen(path, \"rb\");", 21, 26);
    panel->EndSearch(L"Search \"fopen\" (1 hit in 1 file)");
    panel->BeginSearch(L"Search \"settings\"");
    panel->AddFile(path, doc->id, 3);
    panel->AddHit(path, doc->id, 0, "// Reads the settings file and applies it.", 13, 21);
    panel->AddHit(path, doc->id, 1, "#include \"settings.h\"", 10, 18);
    panel->AddHit(path, doc->id, 3, "bool LoadSettings(const char* path, Settings& settings) {", 46, 54);
    panel->AddFile(folder + L"\\settings.h", 0, 2);
    panel->AddHit(folder + L"\\settings.h", 0, 6, "struct Settings {", 7, 15);
    panel->AddHit(folder + L"\\settings.h", 0, 9, "\tvoid Parse(FILE* settings);", 18, 26);
    panel->EndSearch(L"Search \"settings\" (5 hits in 2 files)");
    frame->panes[0].view.GoToLine(4);
    frame->Layout();
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
