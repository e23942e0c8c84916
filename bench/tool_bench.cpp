// A captured external tool that writes a large text: the tool's output taken into a new document and
// into the Output panel, as Start runs it, timed from the start to the end notice, with the peak memory.
//   tool_bench FILE         prints "document_seconds <s>", "panel_seconds <s>", "bytes <n>" (the text
//                           the new document got), "peak_bytes <n>" and "base_bytes <n>"
//   tool_bench --cat FILE   the tool itself: copies the file to standard output
#include <windows.h>
#include <psapi.h>

#include <scintilla/Scintilla.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Languages.h"
#include "panels/Output.h"
#include "scripting/ToolRun.h"
#include "scripting/Tools.h"
#include "shell/App.h"
#include "shell/Frame.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

int Cat(const wchar_t* path) {
    HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return 1;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<char> buffer(1 << 16);
    DWORD got = 0, written = 0;
    while (ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
        if (!WriteFile(out, buffer.data(), got, &written, nullptr)) break;
    CloseHandle(in);
    return 0;
}

// Runs the tool to its end with the messages of this thread; the seconds it took.
double RunToEnd(Frame* frame, const std::wstring& path, int output) {
    const auto start = std::chrono::steady_clock::now();
    if (!Start(frame, ExePath(), L"--cat \"" + path + L"\"", L"", kToolInputNone, output, L"Writer")) return -1;
    MSG msg;
    while (CurrentToolRun && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--cat") return Cat(argv[2]);
    if (argc < 2) {
        fwprintf(stderr, L"usage: tool_bench FILE\n");
        return 2;
    }
    const std::wstring path = FullPath(argv[1]);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.DetectChanges = false;
    Languages::Load();
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return 1;
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);

    const size_t base = PeakWorkingSet();
    const double documentSeconds = RunToEnd(frame, path, kToolOutputNewDocument);
    Document* made = frame->ActiveDoc();
    const size_t bytes = made ? made->Utf8Text().size() : 0;
    // The document goes before the panel's run, so that each run's memory stands on its own.
    if (made) frame->CloseDoc(made, false);
    const double panelSeconds = RunToEnd(frame, path, kToolOutputPanel);
    OutputPanel* panel = frame->GetOutputPanel(false);
    const size_t panelBytes = panel ? static_cast<size_t>(panel->view.Call(SCI_GETLENGTH)) : 0;
    const size_t peak = PeakWorkingSet();
    printf("document_seconds %.3f\npanel_seconds %.3f\nbytes %zu\npanel_bytes %zu\npeak_bytes %zu\nbase_bytes %zu\n",
           documentSeconds, panelSeconds, bytes, panelBytes, peak, base);
    DestroyWindow(frame->hwnd);
    return documentSeconds < 0 || panelSeconds < 0 ? 1 : 0;
}
