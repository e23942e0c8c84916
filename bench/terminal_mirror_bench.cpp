// How fast the Terminal panel draws a flood of shell output (bench/terminal_mirror_bench.sh runs xterm
// beside it on the same display).
//   terminal_mirror_bench.exe FILE
// Shows a Terminal panel in a window of 1000 x 600 and lets a stand-in for the shell's process replay
// the file at full speed, in reads of 64 KiB on its own thread, as the pseudo console's reader would.
// Runs the window's messages until the panel has drawn the shell's end, then prints one line:
// "bytes N seconds S refreshes K longest_ms L p99_ms P lines D", where a refresh is one message of the
// panel that draws (its wake-up and its timers) and D the lines the panel's document received.
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "shell/Features.h"
#include "terminal/Terminal.h"

namespace {

std::string g_bytes;

class Replay final : public term::ShellProcess {
public:
    ~Replay() override {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    uint32_t Start(const proc::Spec&, proc::Handlers handlers) override {
        reader_ = std::thread([this, handlers = std::move(handlers)] {
            constexpr size_t kRead = 64 * 1024;
            for (size_t at = 0; at < g_bytes.size() && !stop_; at += kRead)
                handlers.output(std::string_view(g_bytes).substr(at, kRead));
            handlers.exit(0);
        });
        return 0;
    }
    void Write(std::string) override {}
    void Kill() override { stop_ = true; }
    void Resize(int16_t, int16_t) override {}
    uint64_t PendingInput() const override { return 0; }
    std::vector<std::wstring> ChildNames() override { return {}; }

private:
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fwprintf(stderr, L"usage: terminal_mirror_bench FILE\n");
        return 2;
    }
    DWORD error = 0;
    if (!ReadWholeFile(argv[1], g_bytes, &error)) {
        fwprintf(stderr, L"cannot read %ls (error %lu)\n", argv[1], error);
        return 1;
    }
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    // As the editor: the features start before the languages are loaded (the log and CSV lexers join
    // them then).
    RegisterFeatures(Features());
    StartFeatures();
    Languages::Load();
    TheSettings.Shell = L"cmd";
    term::SetShellProcessFactoryForTests([]() -> std::unique_ptr<term::ShellProcess> { return std::make_unique<Replay>(); });

    HWND top = CreateWindowExW(0, L"STATIC", L"Terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 600, nullptr,
                               nullptr, nullptr, nullptr);
    auto panel = std::make_unique<TerminalPanel>();
    if (!top || !panel->Create(top)) {
        fwprintf(stderr, L"no window\n");
        return 1;
    }
    RECT client{};
    GetClientRect(top, &client);
    SetWindowPos(panel->hwnd, HWND_TOP, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW);
    panel->Shown();
    const uint64_t linesBefore = panel->end;

    std::vector<double> refreshes;
    const double t0 = Now();
    panel->StartShell();
    MSG msg;
    while (panel->shell != TerminalPanel::ShellState::Ended) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) break;
        const bool draws = msg.hwnd == panel->hwnd && (msg.message == WM_TIMER || msg.message == term::kWakeMessage);
        const double start = draws ? Now() : 0;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (draws) refreshes.push_back((Now() - start) * 1000);
    }
    const double seconds = Now() - t0;
    std::sort(refreshes.begin(), refreshes.end());
    const double longest = refreshes.empty() ? 0 : refreshes.back();
    const double p99 = refreshes.empty() ? 0 : refreshes[std::min(refreshes.size() - 1, refreshes.size() * 99 / 100)];
    printf("bytes %zu seconds %.4f refreshes %zu longest_ms %.2f p99_ms %.2f lines %llu\n", g_bytes.size(), seconds,
           refreshes.size(), longest, p99, static_cast<unsigned long long>(panel->end - linesBefore));
    fflush(stdout);
    panel.reset();
    DestroyWindow(top);
    term::SetShellProcessFactoryForTests(nullptr);
    return 0;
}
