#include "terminal/TerminalFeature.h"

#include "base/Text.h"
#include "shell/Features.h"
#include "terminal/Terminal.h"

namespace {

bool IsKeyboardMessage(UINT message) { return message >= WM_KEYDOWN && message <= WM_UNICHAR; }

// Every key for a terminal's control goes to its shell, before the accelerators; true when used.
bool TerminalKeys(MSG& msg) {
    if (!IsKeyboardMessage(msg.message)) return false;
    TerminalPanel* panel = nullptr;
    for (TerminalPanel* p : TerminalPanels())
        if (p && p->view.hwnd && p->view.hwnd == msg.hwnd) {
            panel = p;
            break;
        }
    if (!panel) return false;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return panel->KeyDown(msg);
        case WM_CHAR: {
            const wchar_t unit = static_cast<wchar_t>(msg.wParam);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                panel->pendingSurrogate = unit;
                return true;
            }
            if (unit < 0x20 || unit == 0x7F || panel->shell == TerminalPanel::ShellState::Ended) return true;
            std::wstring text;
            if (panel->pendingSurrogate && unit >= 0xDC00 && unit <= 0xDFFF) text += panel->pendingSurrogate;
            text += unit;
            panel->pendingSurrogate = 0;
            panel->Send(ToUtf8(text));
            return true;
        }
        case WM_KEYUP:
        case WM_DEADCHAR: return true;
        case WM_SYSKEYUP:
            if (msg.wParam != VK_MENU) return true;
            if (panel->altMark) {
                panel->altMark = false;
                return true;
            }
            return false;
        default: return false;
    }
}

// The terminal in one window: its commands, its question before the window closes, and the focus it
// keeps.
class TerminalPart final : public WindowPart {
public:
    explicit TerminalPart(WindowHost& window) : window_(window) {}

    // Closing or merging the window ends the shell: asked while programs still run in it.
    bool MayClose(bool) override { return ext::TerminalMayClose(&window_); }
    bool Run(int id) override { return ext::TerminalCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return ext::TerminalCommandState(&window_, id); }
    // The terminal's control, when it held the focus last and its panel shows.
    HWND FocusTarget() override {
        const TerminalPanel* terminal = ext::TerminalOf(&window_);
        if (terminal && terminal->holdsFocus && terminal->view.hwnd && terminal->hwnd &&
            (GetWindowLongPtrW(terminal->hwnd, GWL_STYLE) & WS_VISIBLE))
            return terminal->view.hwnd;
        return nullptr;
    }

private:
    WindowHost& window_;
};

class TerminalFeature final : public Feature {
public:
    const char* Name() const override { return "terminal"; }
    void Start() override { SetPanelMaker(kPanelTerminal, &NewPanel<TerminalPanel>); }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<TerminalPart>(window); }
    bool PreTranslate(MSG& message) override { return TerminalKeys(message); }
};

}  // namespace

std::unique_ptr<Feature> MakeTerminalFeature() { return std::make_unique<TerminalFeature>(); }
