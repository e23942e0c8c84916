#include "scripting/Tools.h"

#include <scintilla/Scintilla.h>

#include <array>

#include "base/IniFile.h"
#include "base/Process.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/ProjectPanel.h"
#include "scripting/ToolRun.h"
#include "shell/Frame.h"

std::vector<Tool> ToolList;
bool ToolsLoaded = false;

namespace {

std::wstring SectionOf(size_t n) { return L"Tool" + std::to_wstring(n); }

}  // namespace

std::wstring ToolsFilePath() { return JoinPath(DataFolder(), L"tools.ini"); }

void LoadTools() {
    if (ToolsLoaded) return;
    ToolsLoaded = true;
    if (!ReadToolsFile(ToolsFilePath(), ToolList)) DefaultTools();
}

bool ReadToolsFile(std::wstring_view path, std::vector<Tool>& tools) {
    IniFile file;
    if (!file.Load(path)) return false;
    tools.clear();
    for (size_t n = 0;; ++n) {
        const std::wstring section = SectionOf(n);
        if (!file.Has(section, L"Name")) break;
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
    return true;
}

bool SaveTools() { return WriteToolsFile(ToolsFilePath(), ToolList); }

bool WriteToolsFile(std::wstring_view path, const std::vector<Tool>& tools) {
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
    return file.Save(path);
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

ToolFacts GatherToolFacts(Frame* frame) {
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    ToolFacts facts = PathFacts(doc ? std::wstring_view(doc->path) : std::wstring_view());
    if (frame) {
        const EditorView& view = frame->panes[frame->activePane].view;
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

std::wstring ExpandToolVariables(Frame* frame, std::wstring_view text) {
    if (text.size() < 2 || text.find(L"$(") == std::wstring_view::npos) return std::wstring(text);
    return ExpandToolVariables(GatherToolFacts(frame), text);
}

bool ReadsCommandLineAsShell(std::wstring_view program) {
    const auto separator = LastSeparator(program);
    const std::wstring name(separator ? program.substr(*separator + 1) : program);
    if (EqualsNoCase(name, L"cmd") || EqualsNoCase(name, L"cmd.exe")) return true;
    const std::wstring extension = FileExtension(name);
    return extension == L"bat" || extension == L"cmd";
}

ExpandedTool ExpandToolTexts(const ToolFacts& facts, std::wstring_view command, std::wstring_view arguments,
                             std::wstring_view folder) {
    ExpandedTool result;
    std::vector<ExpandedValue> commandValues, argumentValues;
    result.command = ExpandToolVariables(facts, command, &commandValues);
    result.arguments = ExpandToolVariables(facts, arguments, &argumentValues);
    result.folder = ExpandToolVariables(facts, folder);

    // Where each value stands in the command line that Start builds.
    const std::wstring first = QuoteIfNeeded(result.command);
    const size_t shift = first.size() == result.command.size() ? 0 : 1;
    std::wstring line = first;
    if (!result.arguments.empty()) line += L" " + result.arguments;
    std::vector<ExpandedValue> values;
    for (ExpandedValue v : commandValues) {
        v.start += shift;
        values.push_back(v);
    }
    for (ExpandedValue v : argumentValues) {
        v.start += first.size() + 1;
        values.push_back(v);
    }

    for (const ExpandedValue& v : values)
        if (std::wstring_view(line).substr(v.start, v.length).find(L'"') != std::wstring_view::npos) {
            result.refused = v.variable;
            return result;
        }
    if (!ReadsCommandLineAsShell(proc::FirstWord(line))) return result;
    for (const ExpandedValue& v : values) {
        const std::wstring_view value = std::wstring_view(line).substr(v.start, v.length);
        size_t quotes = 0;
        for (size_t k = 0; k < v.start; ++k)
            if (line[k] == L'"') ++quotes;
        const bool quoted = quotes % 2 == 1;
        if (value.find_first_of(L"\r\n%") != std::wstring_view::npos ||
            (!quoted && value.find_first_of(L"&|<>^") != std::wstring_view::npos)) {
            result.refused = v.variable;
            return result;
        }
    }
    return result;
}

bool ExpandAndStartTool(Frame* frame, const std::wstring& name, const std::wstring& command,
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
    return Start(frame, texts.command, texts.arguments, texts.folder, input, output, name);
}
