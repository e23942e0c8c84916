// The user's side of external tools: the Tools > External Tools submenu and what running one of its
// entries does before the tool starts, the External Tools dialog that edits the list, and the Run
// Command dialog that runs a one-off command line.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scripting/Tools.h"

class WindowHost;
class Document;

// Entry k of the External Tools submenu is the tool ToolList[ToolMenuMap[k]]; rebuilt by ToolMenuItems.
extern std::vector<int> ToolMenuMap;
// The submenu holds at most this many tools.
constexpr size_t kToolMenuLimit = 100;

// The save a tool or a command asks for before it runs (kToolSaveCurrent, kToolSaveAll; anything else
// saves nothing). False when a save was cancelled or failed: then nothing runs.
bool SaveBeforeRun(WindowHost* frame, int save);

// ---- The External Tools dialog ----

// Control ids, in tab order.
enum ToolsDialogControl : int {
    kToolsList = 3000,
    kToolsAdd = 3001,
    kToolsRemove = 3002,
    kToolsUp = 3003,
    kToolsDown = 3004,
    kToolName = 3010,
    kToolProgram = 3011,
    kToolBrowse = 3012,
    kToolArguments = 3013,
    kToolFolder = 3014,
    kToolLanguages = 3015,
    kToolInputBox = 3016,
    kToolOutputBox = 3017,
    kToolSaveBox = 3018,
    kToolsNote = 3030,
};
constexpr int kToolRows = 8;

// One open dialog: the working copy of the list, the selected tool (-1: none), the dialog's own font,
// whether the fields are being filled (their change notices are not the user's), the row labels.
struct ToolsDialogState {
    std::vector<Tool> tools;
    int selected = -1;
    HFONT font = nullptr;
    bool filling = false;
    HWND labels[kToolRows] = {};
    UINT dpi = 96;
};

// What the layout measures, in pixels of the dialog's font at its DPI.
struct ToolsLayoutTexts {
    int listButtons = 0;  // the widest of Add, Remove, Up, Down
    int labels = 0;       // the widest row label
    int ok = 0;
    int cancel = 0;
    std::function<int(int width)> noteHeight;  // the note's text wrapped to the width
    int comboHeights[3] = {};                  // the dropped height of Input, Output and Before running
};
// Where every control goes, and the client size.
struct ToolsLayout {
    RECT list{};
    RECT buttons[4]{};
    RECT labels[kToolRows]{};
    RECT fields[kToolRows]{};
    RECT browse{};
    RECT note{};
    RECT ok{}, cancel{};
    SIZE client{};
};
ToolsLayout ToolsDialogLayout(UINT dpi, const ToolsLayoutTexts& texts);

INT_PTR CALLBACK ToolsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Run Command ----

// The program and the arguments of a command line: a leading quoted program runs to its closing quote
// (the rest of the line without one); otherwise the program ends at the first space (a tab does not
// split). Both are trimmed of white space.
std::pair<std::wstring, std::wstring> SplitCommandLine(const std::wstring& line);
// Puts the command at the front of the history (exact comparison: another letter case is another
// command) and keeps the 20 most recent.
void RememberCommand(std::vector<std::wstring>& history, const std::wstring& command);
constexpr size_t kCommandHistoryLimit = 20;
