// Opens a file into a document with the default settings and saves it to another file, printing the
// times, the encoding found and whether the document keeps style bytes. bench/run.sh measures the
// process's peak memory from outside (Wine reports no peak of its own).
// Usage: DocumentBench.exe FILE OUT
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"
#include "shell/Features.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: DocumentBench FILE OUT\n");
        return 2;
    }
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    // As the editor: what opening a document finds through the features is there.
    RegisterFeatures(Features());
    StartFeatures();
    WorkerHost();
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    std::wstring error;
    OpenOptions options;
    options.noLargeFile = true;  // load the whole file, whatever its size
    auto doc = Document::Open(argv[1], options, error);
    auto t1 = Clock::now();
    if (!doc) {
        fwprintf(stderr, L"open failed: %ls\n", error.c_str());
        return 1;
    }
    if (!doc->Save(argv[2], error)) {
        fwprintf(stderr, L"save failed: %ls\n", error.c_str());
        return 1;
    }
    auto t2 = Clock::now();
    printf("open_seconds %.3f\nsave_seconds %.3f\ncode_page %u%s\nstyled %s\n",
           std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(),
           doc->encoding.codePage, doc->encoding.bom ? " bom" : "", doc->noStyling ? "no" : "yes");
    return 0;
}
