// The Terminal panel's input: keys to the shell (with the few the panel and the window keep), the
// control's focus reports, input method, clicks and wheel, and copying and pasting.
#include <windows.h>
#include <imm.h>
#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"
#include "terminal/Terminal.h"

namespace {

// 16,777,216 bytes. Paste compares this with what already waits for the shell, so the size of the
// new text is not counted, and a backlog of exactly this size still lets a paste through.
constexpr uint64_t kPasteBacklog = 16 * 1024 * 1024;

// The first call, with no buffer, returns the length in bytes, not characters: 6 bytes make a
// string of 3 units for the second call to fill. False means only that the control has no input
// context; an empty result returns true and leaves the text as it was.
bool RealImeResult(HWND control, std::wstring& text) {
    HIMC context = ImmGetContext(control);
    if (!context) return false;
    const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        text.assign(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
        ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
    }
    ImmReleaseContext(control, context);
    return true;
}

// 1 plus the line breaks (CR LF, CR or LF) that are not at the very end of the text.
size_t PasteLines(std::string_view text) {
    // For "a\r\nb\n" the CR LF counts once because b follows, and the last LF is at the end, so
    // the result is 2. A lone command with its line break stays at 1, and Paste does not ask.
    size_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (i + 1 < text.size()) ++lines;
    }
    return lines;
}

}  // namespace

// One instance shared by all terminals, handed out by mutable reference, so a caller can replace
// the functions through which keys and input method results are read.
TerminalKeyboard& TheTerminalKeyboard() {
    static TerminalKeyboard keyboard{.imeResult = RealImeResult};
    return keyboard;
}

// Input typed before the shell starts is queued. Without a session in any other state it is
// dropped.
void TerminalPanel::Send(const std::string& bytes) {
    if (bytes.empty()) return;
    if (session) session->Write(bytes);
    else if (shell == ShellState::None) pendingInput += bytes;
}

// True means the key is used up; false leaves it to the window and its accelerators. The order of
// the checks matters: the panel's own keys come first, then those left to the window, and what
// remains goes to the shell.
bool TerminalPanel::KeyDown(const MSG& msg) {
    const TerminalKeyboard& keys = TheTerminalKeyboard();
    const auto vk = static_cast<UINT>(msg.wParam);
    if (vk == VK_SHIFT || vk == VK_CONTROL) return false;
    if (vk == VK_MENU) {
        // Each press of Alt starts unmarked. If a key is then sent to the shell with Alt held, the
        // mark is set and TerminalKeys swallows Alt's release, which would otherwise activate the
        // window's menu.
        altMark = false;
        return false;
    }
    if (vk == VK_LWIN || vk == VK_RWIN || vk == VK_NUMLOCK || vk == VK_SCROLL || vk == VK_CAPITAL) return false;
    const bool ctrl = keys.keyState(VK_CONTROL) < 0;
    const bool shift = keys.keyState(VK_SHIFT) < 0;
    const bool alt = (HIWORD(msg.lParam) & KF_ALTDOWN) || keys.keyState(VK_MENU) < 0;

    // Must come before the test further down that leaves every other Ctrl+Shift combination to the
    // window.
    if (ctrl && shift && !alt && (vk == 'C' || vk == 'V')) {
        if (vk == 'C') Copy();
        else Paste();
        return true;
    }
    if (ctrl && !shift && !alt && vk == VK_INSERT) {
        Copy();
        return true;
    }
    if (shift && !ctrl && !alt && (vk == VK_INSERT || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME || vk == VK_END)) {
        // Keeps one line of the previous page in view: 24 lines on screen scroll by 23. At least
        // one line moves even in a tiny panel.
        const auto page = std::max<sptr_t>(view.Call(SCI_LINESONSCREEN) - 1, 1);
        switch (vk) {
            case VK_INSERT: Paste(); break;
            case VK_PRIOR: view.Call(SCI_LINESCROLL, 0, -page); break;
            case VK_NEXT: view.Call(SCI_LINESCROLL, 0, page); break;
            case VK_HOME: view.Call(SCI_SETFIRSTVISIBLELINE, 0); break;
            default: ScrollToBottom(); break;
        }
        return true;
    }
    const uint8_t modifiers = static_cast<uint8_t>((ctrl ? kShortcutCtrl : 0) | (shift ? kShortcutShift : 0) |
                                                   (alt ? kShortcutAlt : 0));
    // The shortcut that toggles this panel has to work from inside it. Modifiers are compared
    // exactly, so the same key with another modifier can still reach the shell.
    for (const Shortcut& shortcut : ShortcutsOf(cmd::PanelTerminal))
        if (shortcut.key == vk && shortcut.modifiers == modifiers) return false;
    if ((ctrl && shift) || (ctrl && vk == VK_TAB) || (alt && (vk == VK_F4 || vk == VK_SPACE)) || vk == VK_APPS)
        return false;
    if (ctrl && !shift && !alt) {
        // With a selection Ctrl+C copies. The selection is then cleared, so a second Ctrl+C goes
        // to the shell as a key.
        if (vk == 'C' && !view.SelectionEmpty()) {
            Copy();
            view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
            UpdateCaret();
            return true;
        }
        // On the alternate screen Ctrl+V is left to the program running there.
        if (vk == 'V' && !(screen->publishedModes.load() & term::AltScreen)) {
            Paste();
            return true;
        }
    }
    // With no shell left, Return starts a new one and the other keys that get this far are
    // swallowed.
    if (shell == ShellState::Ended) {
        if (vk == VK_RETURN) RestartShell();
        return true;
    }

    const UINT scan = (static_cast<UINT>(msg.lParam) >> 16) & 0xFF;
    const bool special = vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE;
    BYTE state[256] = {};
    wchar_t units[4] = {};
    int count = 0;
    if (keys.keyboardState(state)) count = keys.toUnicode(vk, scan, state, units, 4, 4, keys.layout(0));
    // Windows reports AltGr as Ctrl+Alt. If the layout yields a printable character, as AltGr+Q
    // gives @ on a German keyboard, the key is text and not a control combination.
    const bool altGr = ctrl && alt && count >= 1 && units[0] >= 0x20;
    // Keys without a character, such as arrows, have a count of 0 and are encoded. A dead key
    // gives a negative count and so takes the other branch.
    if (special || ((ctrl || alt || count == 0) && !altGr)) {
        term::KeyEvent key;
        key.vk = vk;
        key.scan = scan;
        key.ch = count == 1 ? static_cast<uint16_t>(units[0]) : 0;
        key.ctrl = ctrl;
        // With both Alt keys down the event is reported as the right one only.
        const bool rightDown = keys.keyState(VK_RMENU) < 0;
        key.leftAlt = alt && !rightDown;
        key.rightAlt = alt && rightDown;
        key.shift = shift;
        key.enhanced = (msg.lParam >> 24) & 1;
        key.repeat = LOWORD(msg.lParam);
        Send(term::Screen::EncodeKey(key, screen->publishedModes.load()));
        if (alt) altMark = true;
    } else {
        // Nothing is sent here: the translated text comes back as WM_CHAR, which TerminalKeys
        // sends as UTF-8.
        keys.translate(&msg);
    }
    AfterInput();
    return true;
}

// Unless handled is set, the control still gets the message, as it must for focus changes.
LRESULT TerminalPanel::ControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    const uint32_t modes = screen ? screen->publishedModes.load() : 0;
    switch (message) {
        case WM_SETFOCUS:
            holdsFocus = true;
            if (shell == ShellState::None && !session) SetTimer(hwnd, kTimerStart, 1, nullptr);
            if (modes & term::FocusEvents) Send("\x1b[I");
            return 0;
        case WM_KILLFOCUS: {
            const HWND next = reinterpret_cast<HWND>(wParam);
            // The flag is cleared only when the focus moves within the same window. When the user
            // switches to another window it stays set, so FocusTarget can give the focus back to
            // the terminal later.
            if (WindowHost* window = next ? Host() : nullptr; window && GetAncestor(next, GA_ROOT) == window->Window())
                holdsFocus = false;
            if (modes & term::FocusEvents) Send("\x1b[O");
            return 0;
        }
        case WM_CONTEXTMENU:
            // The casts to short keep the sign: 0xFFFF becomes -1, which marks the keyboard, and
            // screens left of or above the main one have negative coordinates.
            ContextMenu({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            handled = true;
            return 0;
        case WM_IME_COMPOSITION: {
            // Only finished text is sent; a composition still in progress is left to the control.
            if (!(lParam & GCS_RESULTSTR)) return 0;
            std::wstring text;
            if (!TheTerminalKeyboard().imeResult(control, text)) return 0;
            if (!text.empty()) Send(ToUtf8(text));
            handled = true;
            return 0;
        }
        case WM_LBUTTONUP: {
            handled = true;
            // The control finishes the click first, so that UpdateCaret sees the final selection
            // and moves the caret back only when nothing is selected.
            const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
            UpdateCaret();
            return result;
        }
        case WM_MOUSEWHEEL: {
            if (!(modes & term::AltScreen) || (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL)) return 0;
            // Fine wheels send less than WHEEL_DELTA, which is 120, at a time. Three steps of 50
            // add up to 150: one notch, with 30 kept. Division truncates towards zero, so
            // scrolling down keeps a negative remainder.
            const int total = wheelRemainder + GET_WHEEL_DELTA_WPARAM(wParam);
            const int notches = total / WHEEL_DELTA;
            wheelRemainder = total - notches * WHEEL_DELTA;
            term::KeyEvent key;
            key.vk = notches > 0 ? VK_UP : VK_DOWN;
            key.scan = notches > 0 ? 0x48 : 0x50;
            key.enhanced = true;
            std::string bytes;
            // Three arrow keys for each notch. With no full notch the string stays empty and Send
            // ignores it.
            for (int i = 0; i < 3 * std::abs(notches); ++i) bytes += term::Screen::EncodeKey(key, modes);
            Send(bytes);
            handled = true;
            return 0;
        }
        default: return 0;
    }
}

void TerminalPanel::Copy() {
    if (!view.hwnd || view.SelectionEmpty()) return;
    // A rectangular selection is not one continuous range, so TextBetween would take in text
    // outside its columns.
    const std::string text =
        view.Call(SCI_SELECTIONISRECTANGLE)
            ? view.SelText()
            : TextBetween(view.Call(SCI_GETSELECTIONSTART), view.Call(SCI_GETSELECTIONEND));
    SetClipboardText(view.hwnd, ToWide(text));
}

void TerminalPanel::Paste() {
    if (shell == ShellState::Ended || !view.hwnd) return;
    const std::string text = ToUtf8(GetClipboardText(view.hwnd));
    if (text.empty()) return;
    const uint32_t modes = screen->publishedModes.load();
    WindowHost* window = Host();
    // A program that asked for bracketed paste can tell pasted text from typed keys, so only other
    // programs get the question.
    if (!(modes & term::BracketedPaste)) {
        const size_t lines = PasteLines(text);
        if (lines > 1 &&
            dialogs::Ask(window ? window->Window() : hwnd,
                         Format(L"Paste {0} lines into the terminal?", FormatNumber(static_cast<int64_t>(lines))),
                         Tr(L"The shell may run each line as it arrives."), {Tr(L"&Paste")}) != 0)
            return;
    }
    // Checked before sending, so a paste is refused whole and never cut short.
    if (session && session->process->PendingInput() > kPasteBacklog) {
        if (window) window->Notify(Tr(L"The shell isn't reading what it was sent, so nothing was pasted."), 5000);
        return;
    }
    Send(term::Screen::FilterPaste(text, modes));
    AfterInput();
}
