// The terminal panel, as the main window and the main loop see it. Until the terminal exists no
// window has one: every window may close and no key goes to a shell.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal/Screen.h"

class Frame;

class TerminalPanel {
public:
    enum class ShellState { NotStarted, Running, Ended, Failed };

    HWND hwnd = nullptr;             // the editing control that shows the screen
    wchar_t pendingSurrogate = 0;    // a high surrogate waiting for its low half
    bool altMark = false;            // the next key-up of Alt belongs to a key sent with Alt
    bool focused = false;            // the terminal held the keyboard focus last in its window
    ShellState shell = ShellState::NotStarted;

    // WM_KEYDOWN and WM_SYSKEYDOWN for the terminal; true when the key was used.
    bool KeyDown(const MSG& msg);
    // Asks before closing while programs still run; false keeps the window open.
    bool MayClose();
    // Writes UTF-8 bytes to the running shell.
    void Send(const std::string& bytes);
};

// The terminal panels of the process, in order of creation.
std::vector<TerminalPanel*>& TerminalPanels();

namespace term {
// The open terminal screens of the process (user-interface thread).
std::vector<Screen*>& OpenScreens();
}  // namespace term

namespace ext {
// A shell the terminal offers: its id in the setting Terminal/Shell and its display name.
struct ShellChoice {
    std::wstring id;
    std::wstring name;
};
// The shells offered in Preferences: first Automatic (the empty id), then each shell the terminal
// knows.
std::vector<ShellChoice> TerminalShellChoices();
bool TerminalCommand(Frame* frame, int id);
std::optional<bool> TerminalCommandState(Frame* frame, int id);
// True when the window's terminal may close (asking when a shell runs); true without a terminal.
bool TerminalMayClose(Frame* frame);
// The window's terminal panel, or null.
TerminalPanel* TerminalOf(Frame* frame);
}  // namespace ext
