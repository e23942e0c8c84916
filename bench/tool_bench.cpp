// A captured external tool that writes a large text: the tool's output taken into a new document or into
// the Output panel, as Start runs it, timed from the start to the end notice, with the peak memory; and
// the same program's output read through the process layer and dropped, the least any capture takes.
//   tool_bench document FILE   prints "seconds <s>", "bytes <n>" (the text the new document got),
//                              "peak_bytes <n>" and "base_bytes <n>"
//   tool_bench panel FILE      the same for the Output panel ("bytes": what the panel holds)
//   tool_bench pipe FILE       prints "seconds <s>" and "bytes <n>": the output read and dropped through
//                              the process layer
//   tool_bench floor FILE      the same through the least reader of a pipe there is: one blocking read of
//                              kFloorRead bytes after another, dropped
//   tool_bench touch BYTES     prints "seconds <s>": writing that much freshly allocated memory once, as
//                              any program that keeps the output pays for its pages
//   tool_bench --cat FILE      the tool itself: copies the file to standard output in writes of 128 KiB,
//                              as cat does
#include <windows.h>
#include <psapi.h>

#include <scintilla/Scintilla.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Process.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "panels/Output.h"
#include "scripting/ToolRun.h"
#include "scripting/Tools.h"
#include "shell/Features.h"
#include "shell/App.h"
#include "shell/Frame.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

using Clock = std::chrono::steady_clock;

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

int Cat(const wchar_t* path) {
    HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return 1;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<char> buffer(128 << 10);
    DWORD got = 0, written = 0;
    while (ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
        if (!WriteFile(out, buffer.data(), got, &written, nullptr)) break;
    CloseHandle(in);
    return 0;
}

std::wstring CatArguments(const std::wstring& path) { return L"--cat \"" + path + L"\""; }
std::wstring CatCommand(const std::wstring& path) { return QuoteIfNeeded(ExePath()) + L" " + CatArguments(path); }

constexpr DWORD kFloorRead = 1 << 20;

// The tool's output read through an anonymous pipe by blocking reads, and dropped.
int Floor(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE ours = nullptr, theirs = nullptr;
    if (!CreatePipe(&ours, &theirs, &inherit, kFloorRead)) return 1;
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = theirs;
    startup.hStdError = theirs;
    PROCESS_INFORMATION info{};
    std::wstring line = CatCommand(path);
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return 1;
    CloseHandle(theirs);
    std::vector<char> buffer(kFloorRead);
    uint64_t bytes = 0;
    DWORD got = 0;
    while (ReadFile(ours, buffer.data(), kFloorRead, &got, nullptr)) bytes += got;
    WaitForSingleObject(info.hProcess, INFINITE);
    printf("seconds %.3f\nbytes %llu\n", std::chrono::duration<double>(Clock::now() - start).count(),
           static_cast<unsigned long long>(bytes));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(ours);
    return 0;
}

int Touch(size_t bytes) {
    const auto start = Clock::now();
    auto* memory = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!memory) return 1;
    memset(memory, 1, bytes);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    printf("seconds %.3f\nsum %d\n", seconds, memory[bytes / 2] + memory[bytes - 1]);
    VirtualFree(memory, 0, MEM_RELEASE);
    return 0;
}

// Runs the tool to its end with the messages of this thread; the seconds it took.
double RunToEnd(Frame* frame, const std::wstring& path, int output) {
    const auto start = Clock::now();
    if (!Start(frame, ExePath(), CatArguments(path), L"", kToolInputNone, output, L"Writer")) return -1;
    MSG msg;
    while (CurrentToolRun && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Pipe(const std::wstring& path) {
    proc::Process process;
    proc::Spec spec;
    spec.commandLine = CatCommand(path);
    spec.readSize = kToolReadSize;
    std::atomic<uint64_t> bytes{0};
    proc::Handlers handlers;
    handlers.output = [&](std::string_view chunk) { bytes += chunk.size(); };
    const auto start = Clock::now();
    if (process.Start(spec, std::move(handlers))) return 1;
    process.CloseInput();
    process.Wait();
    printf("seconds %.3f\nbytes %llu\n", std::chrono::duration<double>(Clock::now() - start).count(),
           static_cast<unsigned long long>(bytes.load()));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--cat") return Cat(argv[2]);
    if (argc < 3) {
        fwprintf(stderr, L"usage: tool_bench document|panel|pipe|floor FILE, tool_bench touch BYTES\n");
        return 2;
    }
    const std::wstring mode = argv[1];
    if (mode == L"touch") return Touch(static_cast<size_t>(_wcstoui64(argv[2], nullptr, 10)));
    const std::wstring path = FullPath(argv[2]);
    if (mode == L"pipe") return Pipe(path);
    if (mode == L"floor") return Floor(path);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.DetectChanges = false;
    RegisterFeatures(Features());
    StartFeatures();
    Languages::Load();
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return 1;
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);

    const size_t base = PeakWorkingSet();
    const bool panel = mode == L"panel";
    const double seconds = RunToEnd(frame, path, panel ? kToolOutputPanel : kToolOutputNewDocument);
    // Taken before the text is looked at below.
    const size_t peak = PeakWorkingSet();
    size_t bytes = 0;
    if (panel) {
        OutputPanel* output = OutputPanelOf(frame, false);
        bytes = output ? static_cast<size_t>(output->view.Call(SCI_GETLENGTH)) : 0;
    } else if (Document* made = frame->ActiveDoc()) {
        HostLease lease(*made);
        bytes = static_cast<size_t>(WorkerHost().Call(SCI_GETLENGTH));
    }
    printf("seconds %.3f\nbytes %zu\npeak_bytes %zu\nbase_bytes %zu\n", seconds, bytes, peak, base);
    DestroyWindow(frame->hwnd);
    return seconds < 0 ? 1 : 0;
}
