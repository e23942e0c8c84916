// The Keyboard Shortcuts dialog: every command with its shortcuts, a filter, a box that captures a key
// combination, and the buttons that give it to a command or take shortcuts away. Every change takes
// effect at once and is kept in the settings section "Shortcuts".
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shell/Commands.h"

class Frame;

// Control ids of the dialog.
namespace shortcuts_ids {
enum : int {
    kSearch = 4100,
    kList = 4101,
    kKeyBox = 4102,
    kAssign = 4103,
    kAdd = 4104,
    kClear = 4105,
    kReset = 4106,
    kResetAll = 4107,
    kStatus = 4108,
};
}

// The dialog's state; lives on the stack of ShowShortcutsDialog while the dialog runs.
struct ShortcutsDialog {
    Frame* owner = nullptr;      // the window that opened the dialog (its window owns the dialog)
    HFONT font = nullptr;        // the dialog's font for its DPI, deleted on WM_DESTROY
    HWND list = nullptr;
    HWND keyBox = nullptr;
    HWND status = nullptr;
    HWND search = nullptr;
    HWND searchLabel = nullptr;
    HWND keyLabel = nullptr;
    std::vector<const Command*> shown;  // row i of the list is shown[i]
    Shortcut captured;                   // key 0 while nothing is captured

    HWND dialog = nullptr;
    UINT dpi = 96;

    void Create(HWND window);
    // Places the controls for the dialog's DPI; returns the client size.
    SIZE Layout();
    void Fill(int32_t selectId);
    void UpdateStatus();
    // The command of the selected list item, null when none is selected.
    const Command* Selected() const;
    void Assign(bool add);
    void Clear();
    void Reset();
    void ResetAll();
    void ApplyChanges(int32_t selectId);
    // Takes a key press of the key box (the modifier bits in the accelerator layout).
    void Capture(Shortcut shortcut);
};

// Runs the dialog modally over the window (centred on the work area without one) and returns when it
// is closed. Every change reaches the menus and tool bars of all windows at once.
void ShowShortcutsDialog(Frame* frame);

INT_PTR CALLBACK ShortcutsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Every current shortcut of the command, translated, joined by "  /  ".
std::wstring ShortcutsTextOf(int32_t id);
