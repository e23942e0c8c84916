// View > Log Highlights: a modal dialog that edits the log highlight rules (LogRules.h). The rule list
// and the colour choice are drawn here, each item with a swatch of the band the lexer lays under a
// matching line. Nothing changes before OK, which stores, compiles and pushes the rules in one step.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "languages/LogRules.h"

class WindowHost;

namespace logs {

// The dialog's control ids.
enum HighlightsControl : int {
    kHighlightsList = 4300,
    kHighlightsAdd = 4301,
    kHighlightsRemove = 4302,
    kHighlightsUp = 4303,
    kHighlightsDown = 4304,
    kHighlightsText = 4305,
    kHighlightsRegex = 4306,
    kHighlightsMatchCase = 4307,
    kHighlightsColour = 4308,
    kHighlightsNote = 4309,
};

// Selections longer than this, or spanning lines, are not offered as a new rule's text.
constexpr size_t kSuggestionMaxBytes = 200;

// The dialog's state for its lifetime, handed to the dialog procedure at creation.
struct HighlightsDialog {
    std::vector<RuleEntry> rules;  // the working copy
    std::wstring suggestion;       // the next new rule's text; emptied once used
    int selected = -1;             // the rule in the editing controls
    HFONT font = nullptr;          // owned; deleted with the window
    int dpi = 96;
    bool filling = false;          // the editing controls are being filled: their notifications are ignored
    HWND list = nullptr, colourCombo = nullptr, textLabel = nullptr, colourLabel = nullptr;
};

// The command.
void LogHighlights(WindowHost* window);
// A rule's label in the list: its text, or "(new rule)".
std::wstring RuleLabel(const RuleEntry& rule);
// Runs the dialog over the owner; true on OK, with state.rules the list to store.
bool RunHighlightsDialog(HWND owner, HighlightsDialog& state);
INT_PTR CALLBACK HighlightsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace logs
