// The command runner's shared pieces: the order in which the feature modules are offered a command,
// the generated id ranges, the view switches and panel commands, and the small texts that the
// window's own commands build.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Settings.h"
#include "shell/CommandTable.h"

class Frame;
class EditorView;
class Document;

// One feature module as the runner asks it: true when it handled the command.
struct CommandModule {
    const char* name;
    bool (*run)(Frame* frame, int id);
};
// Commands offered after the features above the macro-step boundary (src/app/Features.cpp) and before
// the macro step; the editor adds none, tests may put their own here.
std::vector<CommandModule>& CommandModules();
std::vector<CommandModule> DefaultCommandModules();

// The on/off field of the layout that the view switch flips, or null when the id is no view switch.
bool* SwitchFor(ModeLayout& layout, int id);
// The panel kind a panel command shows or hides, -1 for any other id.
int PanelKindOfCommand(int id);

// The text of the selection's replacement: the wide text as UTF-8.
void InsertText(EditorView& view, std::wstring_view text);
// Reads an answer of Edit > Insert Character ("20AC", "U+1F600", "#8364") as the UTF-16 text of one
// character; nothing for 0, values above 0x10FFFF and the surrogate codes 0xD800-0xDFFF.
std::optional<std::wstring> CodePointText(std::wstring_view answer);
// The parameters that open Windows Terminal in the folder: "-d" and the folder quoted so that any
// folder name (";" included, a trailing backslash included) reaches it as one argument.
std::wstring TerminalParameters(std::wstring_view folder);
// The text of Help > Keyboard Shortcuts for a mode.
std::wstring ShortcutsHelpText(UiMode mode);
// The texts of Help > Command Line Options and Help > About the Modes.
std::wstring CommandLineHelpText();
std::wstring ModesHelpText();
// The files of a session file's tabs that still exist, in file order: the first "|" field of every
// key named "Pane...Tab..." (any section).
std::vector<std::wstring> SessionTabPaths(const std::wstring& sessionFile);
// The read-me of the user's languages ("languages\_README.txt" of the data folder), written when it is
// missing; its path.
std::wstring UserLanguagesReadme();
// The sort order of Window > Sort Tabs: by name, or by full path.
bool TabOrderLess(const Document* a, const Document* b, bool byPath);
