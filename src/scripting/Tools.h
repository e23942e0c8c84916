// External tools: the table of tools kept in "tools.ini" (with the built-in list when there is no
// file), and the $(NAME) variables of their command lines, expanded to facts of the active document.
// Running a tool is in ToolRun.h; the Tools menu and the dialogs list and edit the table.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class WindowHost;
struct KeptRead;

// What a tool reads on its standard input.
enum ToolInput { kToolInputNone = 0, kToolInputSelection = 1, kToolInputDocument = 2 };
// Where its output goes.
enum ToolOutput { kToolOutputPanel = 0, kToolOutputReplace = 1, kToolOutputNewDocument = 2, kToolOutputOwnWindow = 3 };
// What is saved before it runs.
enum ToolSave { kToolSaveNothing = 0, kToolSaveCurrent = 1, kToolSaveAll = 2 };

// One external tool. Numbers outside the enumerations above are kept as they were read.
struct Tool {
    std::wstring name;
    std::wstring command;    // the program; may hold variables
    std::wstring arguments;  // may hold variables
    std::wstring folder;     // the working folder; may hold variables; empty = the program's own
    std::wstring languages;  // language ids separated by ";"; empty = every document
    int input = kToolInputNone;
    int output = kToolOutputPanel;
    int save = kToolSaveNothing;

    bool operator==(const Tool&) const = default;
};

// The tools in the order of the menu and the dialog, and whether they were read (once per process).
extern std::vector<Tool> ToolList;
extern bool ToolsLoaded;

// The file "tools.ini" in the data folder.
std::wstring ToolsFilePath();
// Reads the list once per process: the file's tools, or the built-in ones when there is none or it
// cannot be read (told once, KeptFile.h; such a file is not written in this run). A file that another
// program held is read again at each call until it reads whole.
void LoadTools();
// Reads the tools of a file: Tool0, Tool1, ... up to the first section that is missing or has no
// Name. False (and the list untouched) when the file could not be read (lines that cannot be read are
// passed over, though the file is then not written); `how` says how reading went.
bool ReadToolsFile(std::wstring_view path, std::vector<Tool>& tools, KeptRead* how = nullptr);
// Writes the whole list over "tools.ini": tools another program changed in the file since it was read
// are merged tool by tool (the list then holds the merge). A file another program holds is written
// once it lets go (ToolsWaitForFile meanwhile), with what it then holds. False when it could not be
// written, or was left alone for not being read whole (the old file is then intact and the list in
// memory stays as it is).
bool SaveTools();
// Whether a save of the list waits for "tools.ini", which another program holds.
bool ToolsWaitForFile();
bool WriteToolsFile(std::wstring_view path, const std::vector<Tool>& tools);
// Sets the list to the eight built-in tools; writes nothing.
void DefaultTools();
std::vector<Tool> BuiltInTools();

// ---- Variables ----

// The facts a command line may name, as text.
struct ToolFacts {
    std::wstring path;           // $(FULL_CURRENT_PATH): empty for an untitled document or none
    std::wstring directory;      // $(CURRENT_DIRECTORY): the path's folder, else the current folder
    std::wstring fileName;       // $(FILE_NAME)
    std::wstring namePart;       // $(NAME_PART)
    std::wstring extPart;        // $(EXT_PART): ".ext" in lower case, or empty
    std::wstring word;           // $(CURRENT_WORD)
    std::wstring line;           // $(CURRENT_LINE), 1-based
    std::wstring column;         // $(CURRENT_COLUMN), 1-based, tabs reaching the next tab stop
    std::wstring selection;      // $(SELECTION)
    std::wstring programFolder;  // $(ORVANE_DIRECTORY)
    std::wstring projectFolder;  // $(PROJECT_DIR): the open project's folder, else the directory
};

// The facts that come from a path (path, directory, file name, name and extension parts); the
// directory of an empty path is the current folder, and so is the project folder.
ToolFacts PathFacts(std::wstring_view path);
// Every fact of the window: its active document and the caret and selection of its active view.
ToolFacts GatherToolFacts(WindowHost* frame);

// Where one variable's value landed in an expanded text.
struct ExpandedValue {
    size_t start = 0;
    size_t length = 0;
    const wchar_t* variable = L"";  // the name, as "$(SELECTION)"
};

// Replaces every variable of the text by its value, in one pass from left to right: a value is never
// looked at again, so a value holding a variable's name keeps it. Names are case-sensitive; other
// names stay as they are. With `values`, each replacement is recorded there.
std::wstring ExpandToolVariables(const ToolFacts& facts, std::wstring_view text,
                                 std::vector<ExpandedValue>* values = nullptr);
// The same with the facts of the window; a text without "$(" is returned as it is and nothing is
// asked of the window.
std::wstring ExpandToolVariables(WindowHost* frame, std::wstring_view text);

// The command line a tool's program is started with: the program, quoted when it holds a blank, and
// its arguments. The command interpreter gets its "/c" or "/k" command as "/d /v:off /s /c "<command>"",
// which it runs exactly as given, every quote kept: the text typed after "/c" becomes that command as
// cmd.exe would read it without "/s" (a leading quote and the last one dropped), except that a first
// quoted stretch naming a file it can run keeps its quotes, whatever that name holds. A batch file
// is started the same way through the interpreter, its name always quoted (a bare name by the path the
// system folders or PATH give, as a program's bare name is found). Whether the program is the
// interpreter or a batch file goes by the file the system starts, however it is spelled (case, trailing
// dots and spaces). Relative names are looked for in the folder (empty: the current one).
std::wstring ToolCommandLine(std::wstring_view command, std::wstring_view arguments, std::wstring_view folder);

// The texts of one run with their variables expanded, or the variable whose value was refused.
struct ExpandedTool {
    std::wstring command;
    std::wstring arguments;  // for a program but the interpreter, as they stand in `line`
    std::wstring folder;
    std::wstring line;     // the command line to start (ToolCommandLine of the texts)
    std::wstring refused;  // empty when the run may go ahead
};
// Expands a tool's command, arguments and folder (the folder as given without expandFolder) and builds
// its command line. A value is refused when it holds a double quote (it would end or start a quoted
// stretch). Where the command interpreter reads the line (cmd.exe, a batch file) a value is also
// refused when it holds a line break, a "%" while the interpreter's command holds another one (a
// variable's name between them would be replaced), a "!" with delayed expansion on, or one of
// & | < > ^ ( ) outside the quoted stretches of that command; and anywhere among the interpreter's
// switches. A value's backslashes that stand before a double quote are doubled wherever a program's
// start-up code splits the text (every program but the interpreter's own commands and batch files), so
// that a value ending in a backslash, such as the root of a drive, never takes the quote and the
// arguments after it.
ExpandedTool ExpandToolTexts(const ToolFacts& facts, std::wstring_view command, std::wstring_view arguments,
                             std::wstring_view folder, bool expandFolder = true);

// Expands the texts with the window's facts and starts the tool (ToolRun.h); a refused value stops it
// with a notice naming the variable. True when it was started.
bool ExpandAndStartTool(WindowHost* frame, const std::wstring& name, const std::wstring& command,
                        const std::wstring& arguments, const std::wstring& folder, int input, int output);
