#include "scripting/Tools.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Process.h"
#include "base/RunCommand.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/ProjectPanel.h"
#include "scripting/ToolRun.h"
#include "shell/Host.h"

std::vector<Tool> ToolList;
bool ToolsLoaded = false;

namespace {

constexpr wchar_t kSectionPrefix[] = L"Tool";

std::wstring SectionOf(size_t n) { return kSectionPrefix + std::to_wstring(n); }

// The list as "tools.ini" held it when it was last read or written (or the built-in tools shown in its
// place), by which a save merges what another program changed since; and whether a save waits for the
// file, which another program holds.
KeptEntries g_asRead;
bool g_waiting = false;

constexpr wchar_t kFieldBreak = L'\x1F';

std::vector<Tool> ToolsOf(const IniFile& file) {
    std::vector<Tool> tools;
    for (const std::wstring& section : file.NumberedSections(kSectionPrefix, L"Name")) {
        Tool tool;
        tool.name = file.GetString(section, L"Name", L"");
        tool.command = file.GetString(section, L"Command", L"");
        tool.arguments = file.GetString(section, L"Arguments", L"");
        tool.folder = file.GetString(section, L"Folder", L"");
        tool.languages = file.GetString(section, L"Languages", L"");
        tool.input = file.GetInt(section, L"Input", 0);
        tool.output = file.GetInt(section, L"Output", 0);
        tool.save = file.GetInt(section, L"Save", 0);
        tools.push_back(std::move(tool));
    }
    return tools;
}

IniFile FileOf(const std::vector<Tool>& tools) {
    IniFile file;
    for (size_t n = 0; n < tools.size(); ++n) {
        const Tool& tool = tools[n];
        const std::wstring section = SectionOf(n);
        file.SetString(section, L"Name", tool.name);
        file.SetString(section, L"Command", tool.command);
        file.SetString(section, L"Arguments", tool.arguments);
        file.SetString(section, L"Folder", tool.folder);
        file.SetString(section, L"Languages", tool.languages);
        file.SetString(section, L"Input", std::to_wstring(tool.input));
        file.SetString(section, L"Output", std::to_wstring(tool.output));
        file.SetString(section, L"Save", std::to_wstring(tool.save));
    }
    return file;
}

// A tool is named by its name (tools of one name by their turn among them) and holds all its fields.
KeptEntries EntriesOf(const std::vector<Tool>& tools) {
    KeptEntries entries;
    std::unordered_map<std::wstring, int> seen;
    for (const Tool& tool : tools) {
        const std::wstring value = tool.command + kFieldBreak + tool.arguments + kFieldBreak + tool.folder +
                                   kFieldBreak + tool.languages + kFieldBreak + std::to_wstring(tool.input) +
                                   kFieldBreak + std::to_wstring(tool.output) + kFieldBreak + std::to_wstring(tool.save);
        const std::wstring key = Lower(tool.name) + L"#" + std::to_wstring(seen[Lower(tool.name)]++);
        entries.push_back({key, value, tool.name});
    }
    return entries;
}

std::vector<Tool> ToolsOf(const KeptEntries& entries) {
    std::vector<Tool> tools;
    for (const KeptEntry& entry : entries) {
        const std::vector<std::wstring> f = Split(entry.value, kFieldBreak);
        auto field = [&](size_t i) { return i < f.size() ? f[i] : std::wstring(); };
        tools.push_back(Tool{entry.label, field(0), field(1), field(2), field(3), _wtoi(field(4).c_str()),
                             _wtoi(field(5).c_str()), _wtoi(field(6).c_str())});
    }
    return tools;
}

const KeptFormat& ToolsFormat() {
    static const KeptFormat format{
        ParseIniEntries([](const IniFile& file) { return EntriesOf(ToolsOf(file)); }),
        [](const KeptEntries& entries, std::string_view) { return FileOf(ToolsOf(entries)).Text(); }};
    return format;
}

KeptReadOptions ReadOptions() { return KeptOptions(KeptKind::Tools); }

// Once another program lets go of the file, the tools are read again, and a save that waited is made.
void ReadAgainOnceLetGo() {
    ReadKeptFileWhenLetGo(ToolsFilePath(), [] {
        ToolsLoaded = true;
        LoadTools();
    });
}

}  // namespace

std::wstring ToolsFilePath() { return JoinPath(DataFolder(), L"tools.ini"); }

void LoadTools() {
    const std::wstring path = ToolsFilePath();
    // A file another program held is read again until it reads whole, its tools then taking the place
    // of the built-in ones shown meanwhile.
    if (ToolsLoaded && !KeptFileHeld(path) && !g_waiting) return;
    const bool first = !ToolsLoaded;
    ToolsLoaded = true;
    if (first) g_waiting = false;
    KeptRead read;
    std::vector<Tool> tools;
    const bool readable = ReadToolsFile(path, tools, &read);
    TellKeptRead(path, read);
    if (!readable) {
        if (first) {
            DefaultTools();
            // The file holds none of them, or, held by another program, they only stand in its place.
            g_asRead = read.status == KeptRead::Held ? EntriesOf(ToolList) : KeptEntries{};
        }
        if (read.status == KeptRead::Held) ReadAgainOnceLetGo();
        return;
    }
    const KeptEntries file = EntriesOf(tools);
    if (g_waiting && read.status == KeptRead::Whole) {
        // Tools saved while another program held the file join the file's own, and are written.
        ToolList = ToolsOf(MergeKeptEntries(path, g_asRead, EntriesOf(ToolList), file));
        g_asRead = file;
        SaveTools();
        return;
    }
    ToolList = std::move(tools);
    g_asRead = file;
}

bool ToolsWaitForFile() { return g_waiting; }

bool ReadToolsFile(std::wstring_view path, std::vector<Tool>& tools, KeptRead* how) {
    IniFile file;
    const KeptRead read = ReadKeptIni(std::wstring(path), file, ReadOptions());
    if (how) *how = read;
    if (!read.Readable()) return false;
    tools = ToolsOf(file);
    return true;
}

bool SaveTools() {
    const std::wstring path = ToolsFilePath();
    KeptEntries mine = EntriesOf(ToolList);
    DWORD error = 0;
    switch (WriteKeptEntries(path, ToolsFormat(), ReadOptions(), g_asRead, mine, &error)) {
        case KeptWrite::Written:
            ToolList = ToolsOf(mine);
            g_waiting = false;
            return true;
        case KeptWrite::Waiting:
            // Kept, not refused: written as soon as the other program lets go of the file.
            g_waiting = true;
            TellKeptRead(path, KeptRead{KeptRead::Held, error});
            ReadAgainOnceLetGo();
            return true;
        default: SetLastError(error ? error : ERROR_FILE_INVALID); return false;
    }
}

bool WriteToolsFile(std::wstring_view path, const std::vector<Tool>& tools) {
    return SaveKeptIni(std::wstring(path), FileOf(tools));
}

std::vector<Tool> BuiltInTools() {
    const std::wstring here = L"$(CURRENT_DIRECTORY)";
    return {
        {L"Run current file", L"cmd.exe", L"/c \"$(FULL_CURRENT_PATH)\"", here, L"batch", 0, 0, 1},
        {L"Python: run current file", L"python", L"-u \"$(FULL_CURRENT_PATH)\"", here, L"python", 0, 0, 1},
        {L"Node.js: run current file", L"node", L"\"$(FULL_CURRENT_PATH)\"", here, L"javascript", 0, 0, 1},
        {L"PowerShell: run current script", L"powershell.exe",
         L"-NoProfile -ExecutionPolicy Bypass -File \"$(FULL_CURRENT_PATH)\"", here, L"powershell", 0, 0, 1},
        {L"Lua: run current file (Orvane)", L"", L"", L"", L"lua", 0, 0, 0},
        {L"Sort selection with sort.exe", L"sort.exe", L"", L"", L"", 1, 1, 0},
        {L"Command Prompt here", L"cmd.exe", L"", here, L"", 0, 3, 0},
        {L"PowerShell here", L"powershell.exe", L"-NoExit", here, L"", 0, 3, 0},
    };
}

void DefaultTools() { ToolList = BuiltInTools(); }

// ---- Variables ----

ToolFacts PathFacts(std::wstring_view path) {
    ToolFacts facts;
    facts.path.assign(path);
    if (path.empty()) {
        facts.directory = CurrentFolder();
    } else {
        facts.directory = ParentFolder(path);
        const auto separator = LastSeparator(path);
        facts.fileName.assign(separator ? path.substr(*separator + 1) : path);
        facts.namePart = FileStem(path);
        const std::wstring extension = FileExtension(path);
        if (!extension.empty()) facts.extPart = L"." + extension;
    }
    facts.projectFolder = facts.directory;
    facts.programFolder = ExeFolder();
    return facts;
}

ToolFacts GatherToolFacts(WindowHost* frame) {
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    ToolFacts facts = PathFacts(doc ? std::wstring_view(doc->path) : std::wstring_view());
    if (frame) {
        const EditorView& view = frame->ActiveView();
        if (view.doc && view.hwnd) {
            const auto pos = static_cast<int64_t>(view.Call(SCI_GETCURRENTPOS));
            const auto wordStart = static_cast<int64_t>(view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(pos), 1));
            const auto wordEnd = static_cast<int64_t>(view.Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(pos), 1));
            facts.word = ToWide(view.TextRange(wordStart, wordEnd));
            facts.line = std::to_wstring(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(pos)) + 1);
            facts.column = std::to_wstring(view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(pos)) + 1);
            facts.selection = ToWide(view.SelText());
        }
        const std::wstring project = ProjectPath(frame);
        if (!project.empty()) facts.projectFolder = ParentFolder(project);
    }
    return facts;
}

std::wstring ExpandToolVariables(const ToolFacts& facts, std::wstring_view text, std::vector<ExpandedValue>* values) {
    const std::array<std::pair<const wchar_t*, const std::wstring*>, 11> table{{
        {L"$(FULL_CURRENT_PATH)", &facts.path},
        {L"$(CURRENT_DIRECTORY)", &facts.directory},
        {L"$(FILE_NAME)", &facts.fileName},
        {L"$(NAME_PART)", &facts.namePart},
        {L"$(EXT_PART)", &facts.extPart},
        {L"$(CURRENT_WORD)", &facts.word},
        {L"$(CURRENT_LINE)", &facts.line},
        {L"$(CURRENT_COLUMN)", &facts.column},
        {L"$(SELECTION)", &facts.selection},
        {L"$(ORVANE_DIRECTORY)", &facts.programFolder},
        {L"$(PROJECT_DIR)", &facts.projectFolder},
    }};
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t found = text.find(L"$(", i);
        if (found == std::wstring_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, found - i));
        bool replaced = false;
        for (const auto& [name, value] : table) {
            const std::wstring_view n(name);
            if (text.substr(found, n.size()) != n) continue;
            if (values) values->push_back(ExpandedValue{out.size(), value->size(), name});
            out.append(*value);
            i = found + n.size();
            replaced = true;
            break;
        }
        if (!replaced) {
            out.push_back(L'$');
            i = found + 1;
        }
    }
    return out;
}

std::wstring ExpandToolVariables(WindowHost* frame, std::wstring_view text) {
    if (text.size() < 2 || text.find(L"$(") == std::wstring_view::npos) return std::wstring(text);
    return ExpandToolVariables(GatherToolFacts(frame), text);
}

namespace {

// A text with, for each character, the value it came from (an index into the expanded values) or -1
// for text typed into the tool.
struct Marked {
    std::wstring text;
    std::vector<int> owner;

    void Add(std::wstring_view more, int from = -1) {
        text += more;
        owner.insert(owner.end(), more.size(), from);
    }
    void Add(const Marked& more, size_t start = 0, size_t count = std::wstring::npos) {
        count = std::min(count, more.text.size() - std::min(start, more.text.size()));
        if (count == 0) return;
        text.append(more.text, start, count);
        owner.insert(owner.end(), more.owner.begin() + static_cast<ptrdiff_t>(start),
                     more.owner.begin() + static_cast<ptrdiff_t>(start + count));
    }
    Marked Part(size_t start, size_t count = std::wstring::npos) const {
        Marked part;
        part.Add(*this, start, count);
        return part;
    }
};

Marked Typed(std::wstring_view text) {
    Marked marked;
    marked.Add(text);
    return marked;
}

// The expanded text with each value's characters marked by its index in `values`.
Marked MarkValues(std::wstring_view expanded, const std::vector<ExpandedValue>& values, int firstIndex) {
    Marked marked = Typed(expanded);
    for (size_t k = 0; k < values.size(); ++k)
        std::fill_n(marked.owner.begin() + static_cast<ptrdiff_t>(values[k].start), values[k].length,
                    firstIndex + static_cast<int>(k));
    return marked;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Whether a quoted stretch at the start of the interpreter's command names a file it can run, looked
// for as the interpreter would: in the folder (a relative name), with the usual extensions, and for a
// bare name on the PATH.
bool NamesProgramFile(std::wstring_view name, std::wstring_view folder) {
    if (name.empty() || name.find_first_of(L"*?\"") != std::wstring_view::npos) return false;
    const bool bare = name.find_first_of(L"\\/:") == std::wstring_view::npos;
    const bool absolute = name.size() >= 2 && (name[1] == L':' || (name[0] == L'\\' && name[1] == L'\\'));
    const std::wstring path = absolute ? std::wstring(name) : JoinPath(folder.empty() ? CurrentFolder() : folder, name);
    for (const wchar_t* extension : {L"", L".exe", L".com", L".bat", L".cmd"}) {
        if (FileExists(path + extension)) return true;
        if (bare && !proc::FindProgram(std::wstring(name) + extension).empty()) return true;
    }
    return false;
}

// A program's start-up code reads a run of backslashes that a double quote ends as half as many
// backslashes, and the quote as text when their number is odd; anywhere else a backslash is itself. So
// each backslash of a value in such a run is doubled: the program then reads the value as it is, and
// the quote as it was typed ("$(CURRENT_DIRECTORY)" at the root of a drive stays one argument).
// `escapes` says, by position, whether the text is read by such start-up code.
Marked DoubleValueBackslashes(const Marked& text, const std::vector<bool>& escapes) {
    Marked out;
    const std::wstring& s = text.text;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = i;
        while (end < s.size() && s[end] == L'\\') ++end;
        if (end == i) {
            end = s.find(L'\\', i);
            if (end == std::wstring::npos) end = s.size();
            out.Add(text, i, end - i);
            i = end;
            continue;
        }
        const bool beforeQuote = end < s.size() && s[end] == L'"' && escapes[i];
        for (size_t k = i; k < end; ++k) {
            out.Add(text, k, 1);
            if (beforeQuote && text.owner[k] >= 0) out.Add(text, k, 1);
        }
        i = end;
    }
    return out;
}

// The interpreter's own commands, which read their arguments themselves, never through a program's
// start-up code. Those that hand their arguments on (call, start, if, for) are not among them.
bool IsInterpreterOwnCommand(std::wstring_view word) {
    static constexpr std::wstring_view kOwn[] = {
        L"assoc", L"break", L"cd",     L"chdir", L"cls",  L"color",    L"copy",   L"date",   L"del",
        L"dir",   L"echo",  L"endlocal", L"erase", L"exit", L"ftype",  L"goto",   L"md",     L"mkdir",
        L"mklink", L"move", L"path",   L"pause", L"popd", L"prompt",   L"pushd",  L"rd",     L"rem",
        L"ren",   L"rename", L"rmdir", L"set",   L"setlocal", L"shift", L"time",  L"title",  L"type",
        L"ver",   L"verify", L"vol"};
    size_t letters = 0;
    while (letters < word.size() && std::iswalpha(word[letters])) ++letters;
    // "echo." and "cd\" are the commands too.
    if (letters < word.size() && std::wstring_view(L".\\/:").find(word[letters]) == std::wstring_view::npos) return false;
    const std::wstring name = Lower(std::wstring(word.substr(0, letters)));
    return std::find(std::begin(kOwn), std::end(kOwn), name) != std::end(kOwn);
}

// For each position of the interpreter's command, whether what stands there reaches a program that
// splits it by the start-up code's rules: every command of the line (they are separated by unquoted
// & | ( ) and line breaks) but the interpreter's own ones and batch files, which it reads itself.
std::vector<bool> ReadByPrograms(std::wstring_view command) {
    std::vector<bool> escapes(command.size(), true);
    size_t start = 0;
    while (start < command.size()) {
        bool inQuotes = false;
        size_t end = start;
        for (; end < command.size(); ++end) {
            const wchar_t c = command[end];
            if (c == L'"') inQuotes = !inQuotes;
            else if (!inQuotes && std::wstring_view(L"&|()\r\n").find(c) != std::wstring_view::npos) break;
        }
        size_t w = start;
        while (w < end && (IsBlank(command[w]) || command[w] == L'@')) ++w;
        std::wstring_view word;
        if (w < end && command[w] == L'"') {
            const size_t close = command.find(L'"', w + 1);
            word = command.substr(w + 1, (close == std::wstring_view::npos || close > end ? end : close) - w - 1);
        } else {
            size_t e = w;
            while (e < end && !IsBlank(command[e]) && std::wstring_view(L"<>\"").find(command[e]) == std::wstring_view::npos)
                ++e;
            word = command.substr(w, e - w);
        }
        if (IsInterpreterOwnCommand(word) || proc::IsBatchFile(word))
            std::fill(escapes.begin() + static_cast<ptrdiff_t>(start), escapes.begin() + static_cast<ptrdiff_t>(end),
                      false);
        start = end + 1;
    }
    return escapes;
}

Marked DoubleValueBackslashes(const Marked& text) {
    return DoubleValueBackslashes(text, std::vector<bool>(text.text.size(), true));
}

Marked DoubleValueBackslashesForInterpreter(const Marked& command) {
    return DoubleValueBackslashes(command, ReadByPrograms(command.text));
}

// A command line as the program will read it.
struct BuiltLine {
    Marked line;            // what the process is started with
    bool interpreter = false;  // the command interpreter reads `command`
    bool understood = true;    // false: cmd.exe with no "/c" or "/k" command found
    bool delayed = false;      // "!" expands (delayed expansion switched on)
    size_t programEnd = 0;     // the end of the program's name in `line`
    std::vector<int> inSwitches;  // values standing among the interpreter's switches
    Marked command;            // the text the interpreter runs, exactly
    Marked arguments;          // for another program: its arguments as they stand in `line`
};

// The interpreter runs its "/c" text S as it is when started with "/s /c "S"": it drops the first and
// the last quote of the line and keeps everything between. The text typed after "/c" is turned into S
// as cmd.exe reads it without "/s" (a leading quote and the last one go), except that a first quoted
// stretch naming a file keeps its quotes: a name can then no longer make the interpreter drop them.
BuiltLine BuildLine(const Marked& command, const Marked& arguments, std::wstring_view folder) {
    BuiltLine built;
    Marked first;
    const bool quoted = !command.text.empty() && command.text[0] == L'"';
    const bool addQuotes = QuoteIfNeeded(command.text).size() != command.text.size();
    const std::wstring program = proc::FirstWord(QuoteIfNeeded(command.text));

    if (proc::IsBatchFile(program)) {
        // Started through the interpreter, as Windows would start it, with its name always quoted. A bare
        // name is looked for where a program's is (the system folders, then PATH) and given by the path
        // found: the interpreter would look in the current folder first, and may not take the name as
        // the system spells it ("x.bat." is x.bat).
        const bool bare = program.find_first_of(L"\\/:") == std::wstring::npos;
        const std::wstring found = bare ? proc::FindProgram(program) : std::wstring();
        Marked inner;
        if (!found.empty()) {
            inner.Add(L"\"" + found + L"\"");
        } else if (quoted) {
            inner.Add(command);
        } else {
            inner.Add(L"\"");
            inner.Add(command);
            inner.Add(L"\"");
        }
        if (!arguments.text.empty()) {
            inner.Add(L" ");
            inner.Add(arguments);
        }
        inner = DoubleValueBackslashesForInterpreter(inner);
        built.interpreter = true;
        built.line.Add(L"cmd.exe /d /v:off /s /c \"");
        built.programEnd = built.line.text.size();
        built.line.Add(inner);
        built.line.Add(L"\"");
        built.command = std::move(inner);
        return built;
    }

    if (addQuotes) first.Add(L"\"");
    first.Add(command);
    if (addQuotes) first.Add(L"\"");
    Marked whole = first;
    if (!arguments.text.empty()) {
        whole.Add(L" ");
        whole.Add(arguments);
    }
    built.programEnd = first.text.size();
    if (!proc::IsCommandInterpreter(program)) {
        built.line = std::move(first);
        if (!arguments.text.empty()) {
            built.arguments = DoubleValueBackslashes(arguments);
            built.line.Add(L" ");
            built.line.Add(built.arguments);
        }
        return built;
    }

    built.interpreter = true;
    const std::wstring& text = whole.text;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == L'"') {
        const size_t close = text.find(L'"', i + 1);
        i = close == std::wstring::npos ? text.size() : close + 1;
    } else {
        while (i < text.size() && !IsBlank(text[i])) ++i;
    }
    const size_t programWordEnd = i;
    Marked switches;
    bool hasD = false, hasV = false, hasS = false;
    std::optional<size_t> commandAt;
    wchar_t commandSwitch = L'c';
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        if (text[i] != L'/') break;
        size_t end = i + 1;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != L'/') ++end;
        const std::wstring name = Lower(text.substr(i + 1, end - i - 1));
        if (!name.empty() && (name[0] == L'c' || name[0] == L'k')) {
            commandSwitch = name[0];
            commandAt = i + 2;
            break;
        }
        if (name == L"s") {
            hasS = true;
        } else {
            if (name == L"d") hasD = true;
            if (!name.empty() && name[0] == L'v') {
                hasV = true;
                built.delayed = name != L"v:off";
            }
            switches.Add(L" ");
            switches.Add(whole, i, end - i);
        }
        i = end;
    }
    size_t at = commandAt ? *commandAt : text.size();
    while (at < text.size() && IsBlank(text[at])) ++at;
    for (size_t k = programWordEnd; k < at; ++k)
        if (whole.owner[k] >= 0) built.inSwitches.push_back(whole.owner[k]);
    if (!commandAt) {
        // Nothing for the interpreter to run from this line: it is left as it is.
        built.understood = i >= text.size();
        built.programEnd = programWordEnd;
        built.line = std::move(whole);
        return built;
    }

    Marked typed = whole.Part(at);
    const std::wstring& s = typed.text;
    bool dropQuotes = false;
    if (!s.empty() && s[0] == L'"') {
        if (hasS || (s.size() > 1 && s[1] == L'"')) {
            dropQuotes = true;
        } else {
            const size_t close = s.find(L'"', 1);
            dropQuotes = close == std::wstring::npos || !NamesProgramFile(std::wstring_view(s).substr(1, close - 1), folder);
        }
    }
    if (dropQuotes) {
        const size_t last = s.rfind(L'"');
        Marked inner = typed.Part(1, last == 0 ? std::wstring::npos : last - 1);
        if (last != 0) inner.Add(typed, last + 1);
        typed = std::move(inner);
    }

    built.line.Add(first);
    if (!hasD) built.line.Add(L" /d");
    if (!hasV) built.line.Add(L" /v:off");
    built.line.Add(switches);
    built.line.Add(commandSwitch == L'k' ? L" /s /k \"" : L" /s /c \"");
    typed = DoubleValueBackslashesForInterpreter(typed);
    built.line.Add(typed);
    built.line.Add(L"\"");
    built.command = std::move(typed);
    return built;
}

// Whether the value (by its index) could change what the command line does where it landed.
bool ValueRefused(const BuiltLine& built, int value) {
    const Marked& line = built.line;
    for (size_t k = 0; k < line.text.size(); ++k)
        if (line.owner[k] == value && line.text[k] == L'"') return true;
    if (!built.interpreter) return false;
    if (!built.understood) {
        for (size_t k = built.programEnd; k < line.text.size(); ++k)
            if (line.owner[k] == value && std::wstring_view(L"\r\n%!&|<>^()").find(line.text[k]) != std::wstring_view::npos)
                return true;
        return false;
    }
    // Among the interpreter's switches a value could add a switch of its own.
    if (std::find(built.inSwitches.begin(), built.inSwitches.end(), value) != built.inSwitches.end()) return true;

    const Marked& command = built.command;
    const size_t percents = std::count(command.text.begin(), command.text.end(), L'%');
    bool inQuotes = false;
    for (size_t k = 0; k < command.text.size(); ++k) {
        const wchar_t c = command.text[k];
        if (command.owner[k] == value) {
            // Read everywhere, between quotes too: line breaks end the command, "%NAME%" and, with
            // delayed expansion, "!NAME!" are replaced by variables.
            if (c == L'\r' || c == L'\n') return true;
            if (c == L'%' && percents > 1) return true;
            if (c == L'!' && built.delayed) return true;
            if (!inQuotes && std::wstring_view(L"&|<>^()").find(c) != std::wstring_view::npos) return true;
        }
        if (c == L'"') inQuotes = !inQuotes;
    }
    return false;
}

}  // namespace

std::wstring ToolCommandLine(std::wstring_view command, std::wstring_view arguments, std::wstring_view folder) {
    return BuildLine(Typed(command), Typed(arguments), folder).line.text;
}

ExpandedTool ExpandToolTexts(const ToolFacts& facts, std::wstring_view command, std::wstring_view arguments,
                             std::wstring_view folder, bool expandFolder) {
    ExpandedTool result;
    std::vector<ExpandedValue> commandValues, argumentValues;
    result.command = ExpandToolVariables(facts, command, &commandValues);
    result.arguments = ExpandToolVariables(facts, arguments, &argumentValues);
    result.folder = expandFolder ? ExpandToolVariables(facts, folder) : std::wstring(folder);

    const int count = static_cast<int>(commandValues.size() + argumentValues.size());
    const BuiltLine built = BuildLine(MarkValues(result.command, commandValues, 0),
                                      MarkValues(result.arguments, argumentValues, static_cast<int>(commandValues.size())),
                                      result.folder);
    result.line = built.line.text;
    if (!built.interpreter) result.arguments = built.arguments.text;
    for (int v = 0; v < count; ++v)
        if (ValueRefused(built, v)) {
            const size_t n = static_cast<size_t>(v);
            result.refused = n < commandValues.size() ? commandValues[n].variable
                                                      : argumentValues[n - commandValues.size()].variable;
            break;
        }
    return result;
}

bool ExpandAndStartTool(WindowHost* frame, const std::wstring& name, const std::wstring& command,
                        const std::wstring& arguments, const std::wstring& folder, int input, int output) {
    const bool hasVariables = command.find(L"$(") != std::wstring::npos ||
                              arguments.find(L"$(") != std::wstring::npos || folder.find(L"$(") != std::wstring::npos;
    const ToolFacts facts = hasVariables ? GatherToolFacts(frame) : ToolFacts{};
    const ExpandedTool texts = ExpandToolTexts(facts, command, arguments, folder);
    if (!texts.refused.empty()) {
        if (frame)
            frame->Notify(Format(L"{0} was not run: the value of {1} cannot be put safely into its command line.",
                                 name, texts.refused),
                          8000);
        return false;
    }
    return Start(frame, texts.command, texts.arguments, texts.folder, input, output, name, texts.line);
}
