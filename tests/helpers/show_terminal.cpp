// Shows an Expert window whose bottom region holds the Terminal panel with coloured shell output (a
// listing, a log, 256 and direct colours, faint and inverse text, a wrapped line and a prompt),
// replayed by a stand-in for the shell's process, with a word selected and the context menu open, for
// a look at the panel (scripts/screenshot.sh THEME terminal).
// Arguments: a file to write the window's screen rectangle to once it is painted, a file whose
// appearance ends the program, optionally "dark" for the dark theme.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <scintilla/Scintilla.h>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "terminal/Terminal.h"

namespace {

const char kOutput[] =
    "PS C:\\work\\orvane> ls\r\n"
    "\x1b[1;34msrc\x1b[0m  \x1b[1;34mtests\x1b[0m  \x1b[1;32mbuild.ps1\x1b[0m  README.md  \x1b[1;31mrelease.zip\x1b[0m  "
    "\x1b[1;36mlatest\x1b[0m\r\n"
    "PS C:\\work\\orvane> git log --oneline -3\r\n"
    "\x1b[33m6a0dd30\x1b[0m (\x1b[1;36mHEAD -> \x1b[1;32mmain\x1b[0m) README: the Not yet line wrapped\r\n"
    "\x1b[33m6401b7a\x1b[0m Markdown preview pane: modes and layout\r\n"
    "\x1b[33m8cc98ed\x1b[0m Preview: the engine and its site\r\n"
    "PS C:\\work\\orvane> .\\build.ps1\r\n"
    "\x1b[32mINFO \x1b[0m compiling 212 sources\r\n"
    "\x1b[33mWARN \x1b[0m \x1b[2munused variable 'count' in main.c:4\x1b[0m\r\n"
    "\x1b[1;31mERROR\x1b[0m main.c:5: expected ';' before 'printf'\r\n"
    "\x1b[38;5;208mpalette 208\x1b[0m \x1b[38;2;120;160;220mdirect colour\x1b[0m \x1b[7m inverse \x1b[0m "
    "\x1b[41;97m white on red \x1b[0m \x1b[1mbold\x1b[0m \x1b[3mitalic\x1b[0m \x1b[4munderline\x1b[0m\r\n"
    "A long line that the terminal wraps at its right margin, so that copying it gives one line again "
    "without a break where it wrapped.\r\n"
    "PS C:\\work\\orvane> ";

class Replay final : public term::ShellProcess {
public:
    ~Replay() override {
        if (reader_.joinable()) reader_.join();
    }
    uint32_t Start(const proc::Spec&, proc::Handlers handlers) override {
        reader_ = std::thread([handlers = std::move(handlers)] { handlers.output(kOutput); });
        return 0;
    }
    void Write(std::string) override {}
    void Kill() override {}
    void Resize(int16_t, int16_t) override {}
    uint64_t PendingInput() const override { return 0; }
    std::vector<std::wstring> ChildNames() override { return {}; }

private:
    std::thread reader_;
};

TerminalPanel* g_panel = nullptr;

// Once the output is drawn: a word selected and the context menu opened over the output.
void CALLBACK OpenMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const sptr_t line = g_panel->view.Call(SCI_POSITIONFROMLINE, 3);
    g_panel->view.SetSel(line, line + 7);
    RECT box{};
    GetWindowRect(g_panel->view.hwnd, &box);
    PostMessageW(g_panel->view.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(g_panel->view.hwnd),
                 MAKELPARAM(box.left + 420, box.top + 20));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    TheSettings.Layouts[UiMode::Expert].BottomHeight = 340;
    term::SetShellProcessFactoryForTests([]() -> std::unique_ptr<term::ShellProcess> { return std::make_unique<Replay>(); });

    Frame* frame = testsupport::ShowcaseFrame("int main(void) {\n    return 0;\n}\n");
    if (!frame) return 1;
    frame->ShowPanel(kPanelTerminal, true);
    TerminalPanel* panel = ext::TerminalOf(frame);
    if (!panel) return 1;
    panel->Focus();
    frame->Layout();
    g_panel = panel;
    SetTimer(nullptr, 0, 300, OpenMenu);
    // The open menu keeps the showcase's own timer from seeing the done file: once it is there, Esc
    // closes the menu from a thread of its own.
    const std::wstring done = argv[2];
    std::atomic<bool> finished{false};
    std::thread closer([&] {
        while (!finished) {
            Sleep(200);
            if (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
            keybd_event(VK_ESCAPE, 0, 0, 0);
            keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
        }
    });
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    finished = true;
    closer.join();
    return 0;
}
