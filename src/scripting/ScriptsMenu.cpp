// The scripts folder and Tools > Scripts: the script files and registered commands as menu entries,
// running them, running the current document, a new script from a template, and the plug-ins' commands.
#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "scripting/LuaModule.h"
#include "scripting/PluginScripts.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/Host.h"

// Filled by ScriptMenuItems and read by RunScript, so an index means the file it meant when the
// menu was last built, even if the folder has changed since.
std::vector<std::wstring> ScriptFiles;

namespace {

// The samples written into a new scripts folder, and the text of a new script.
constexpr char kStartupSample[] =
    "-- startup.lua runs when Orvane starts (Expert mode scripting).\r\n"
    "-- Register commands that appear in Tools > Scripts:\r\n"
    "orvane.register(\"Insert ISO date\", function()\r\n"
    "  editor:ReplaceSel(os.date(\"%Y-%m-%d\"))\r\n"
    "end)\r\n"
    "-- React to events (\"open\", \"save\", \"switch\"):\r\n"
    "-- orvane.on(\"save\", function(path) orvane.message(\"Saved \" .. path) end)\r\n";

constexpr char kBoldSample[] =
    "-- Example: wraps the selection in a <b> tag; appears in Tools > Scripts.\r\n"
    "local s = editor:GetSelText()\r\n"
    "editor:ReplaceSel(\"<b>\" .. s .. \"</b>\")\r\n";

constexpr char kNewScriptTemplate[] =
    "-- Orvane Lua script\r\n"
    "-- editor: the Scintilla API of the current view, e.g. editor:GetSelText(), editor:ReplaceSel(s),\r\n"
    "--         editor.CurrentPos, editor:LineFromPosition(pos), editor:GotoLine(n)\r\n"
    "-- orvane: orvane.message(s), orvane.prompt(title, default), orvane.command(\"Line.SortAsc\"),\r\n"
    "--         orvane.open(path), orvane.filePath(), orvane.register(name, fn), orvane.on(\"save\", fn)\r\n"
    "\r\n"
    "local text = editor:GetSelText()\r\n"
    "if text == \"\" then\r\n"
    "  orvane.message(\"Select some text first\")\r\n"
    "else\r\n"
    "  editor:ReplaceSel(text:upper())\r\n"
    "end\r\n";

std::wstring ScriptsPath() { return DataPath(L"scripts"); }

// Compiles the text as source (a precompiled chunk could bring the program down: Lua does not check
// them) and runs it in the global environment; errors are reported.
void RunChunk(std::string_view text, const std::string& chunkName) {
    if (!LuaState()) return;
    lua_State* L = ExistingLuaState();
    // A text that does not compile is reported and not called. Otherwise the chunk is on the stack
    // for LuaCall, with no arguments and no results.
    if (LuaReportError(luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t"))) LuaCall(0, 0);
}

// "@" and the name, as Lua's messages show a file's name.
std::string ChunkName(const std::wstring& name) {
    std::string chunk(1, '@');
    chunk += ToUtf8(name);
    return chunk;
}

EditorView& ActiveView(WindowHost* frame) { return frame->ActiveView(); }

}  // namespace

// sizeof counts the terminating zero of the literal, which is not part of the text, so one is
// taken off.
std::string_view StartupSampleText() { return {kStartupSample, sizeof kStartupSample - 1}; }
std::string_view BoldSampleText() { return {kBoldSample, sizeof kBoldSample - 1}; }
std::string_view NewScriptText() { return {kNewScriptTemplate, sizeof kNewScriptTemplate - 1}; }

void MakeScriptsFolder(const std::wstring& folder) {
    if (FolderExists(folder)) return;
    // Makes missing parent folders too, so the data folder need not exist yet.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    WriteWholeFileSafely(JoinPath(folder, L"Bold selection (HTML).lua"), BoldSampleText());
    WriteWholeFileSafely(JoinPath(folder, L"startup.lua"), StartupSampleText());
}

std::wstring ScriptsFolder() {
    const std::wstring folder = ScriptsPath();
    MakeScriptsFolder(folder);
    return folder;
}

std::vector<std::wstring> ScriptMenuItems() {
    const std::wstring folder = ScriptsFolder();
    // Emptied before the search, so a folder without scripts does not leave the names of the last
    // menu behind.
    ScriptFiles.clear();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(JoinPath(folder, L"*.lua").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // The first match is already in found when the search opens, so it is handled before
        // FindNextFileW overwrites it.
        do {
            const std::wstring name = found.cFileName;
            // Compared without regard to case, as Windows treats file names: "Startup.LUA" is left
            // out as well.
            if (CompareStringOrdinal(name.c_str(), -1, L"startup.lua", -1, TRUE) != CSTR_EQUAL)
                ScriptFiles.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Runs of digits compare as numbers, so "Step 2" comes before "Step 10". Sorting comes before
    // the labels are made, so that label and file share an index.
    std::sort(ScriptFiles.begin(), ScriptFiles.end(),
              [](const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
    std::vector<std::wstring> labels;
    for (const std::wstring& name : ScriptFiles) labels.push_back(FileStem(name));
    // Registered commands follow the files; RunScript relies on this order when it subtracts the
    // number of files from the index.
    for (const ScriptCommand& command : ScriptCommands) labels.push_back(Format(L"{0}  (registered)", command.label));
    return labels;
}

std::vector<std::wstring> RegisteredScriptCommands() {
    std::vector<std::wstring> labels;
    for (const PluginCommand& command : PluginCommands) {
        // A command whose plug-in index is out of range still gets a label, with an empty name, so
        // the labels stay in step with the positions in PluginCommands.
        const bool known = command.plugin >= 0 && static_cast<size_t>(command.plugin) < LoadedPlugins.size();
        labels.push_back(
            Format(L"{0}: {1}", known ? LoadedPlugins[static_cast<size_t>(command.plugin)].name : std::wstring(), command.label));
    }
    return labels;
}

// Indexes count the files first and then the registered commands: with three files, index 1 runs
// the second file and index 4 runs ScriptCommands[1].
void RunScript(WindowHost* frame, int index) {
    if (!frame || index < 0) return;
    // Declared before the ScriptUndo objects, so it is destroyed after them: the undo step closes
    // while the run still counts as going on.
    LuaRunScope run;
    const size_t at = static_cast<size_t>(index);
    if (at < ScriptFiles.size()) {
        std::string text;
        // A file deleted since the menu was built can't be read, and nothing runs.
        if (!ReadWholeFile(JoinPath(ScriptsPath(), ScriptFiles[at]), text)) return;
        // luaL_loadbufferx, unlike luaL_loadfilex, does not skip a byte-order mark; left in, it
        // would be a syntax error at the start of the script.
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        ScriptUndo undo(ActiveView(frame));
        RunChunk(text, ChunkName(ScriptFiles[at]));
        return;
    }
    // Can't wrap below zero, because smaller indexes have returned above.
    const size_t command = at - ScriptFiles.size();
    if (command >= ScriptCommands.size() || !LuaState()) return;
    lua_rawgeti(ExistingLuaState(), LUA_REGISTRYINDEX, ScriptCommands[command].ref);
    ScriptUndo undo(ActiveView(frame));
    LuaCall(0, 0);
}

void RunPluginCommand(WindowHost* frame, int index) {
    // Asks for the state that already exists, since the references in PluginCommands have a
    // meaning only in the registry of the state that made them.
    lua_State* L = ExistingLuaState();
    if (!frame || !L || index < 0 || static_cast<size_t>(index) >= PluginCommands.size()) return;
    LuaRunScope run;
    lua_rawgeti(L, LUA_REGISTRYINDEX, PluginCommands[static_cast<size_t>(index)].ref);
    ScriptUndo undo(ActiveView(frame));
    LuaCall(0, 0);
}

void RunCurrentScript(WindowHost* frame) {
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    if (!doc) return;
    // Takes the text from the document and not from its file, so unsaved changes run too and an
    // untitled document can be run.
    const std::string text = doc->Utf8Text();
    LuaRunScope run;
    // No undo group: each change the script makes is a step of its own.
    RunChunk(text, ChunkName(doc->DisplayName()));
}

void NewScript(WindowHost* frame) {
    if (!frame) return;
    const std::wstring folder = ScriptsFolder();
    Document* doc = TheApp.AddDoc(Document::NewUntitled(TheApp.NextUntitledNumber()));
    doc->SetTextNoUndo(NewScriptText());
    frame->ShowDoc(doc, true, frame->ActivePane(), true);
    // If no language is found under "lua", the document keeps the one it has and is still shown
    // with the template.
    if (const Language* lua = Languages::Find("lua")) frame->SetLanguage(doc, lua);
    frame->Notify(Format(L"Save the script in {0} to see it in Tools > Scripts.", folder), 8000);
}

void OpenScriptsFolder() { ShellOpen(ScriptsFolder(), false); }

void ReloadScripts() {
    ScriptsFolder();
    // Set before the reload, so that ExpertStarted, which returns at once when the flag is set,
    // does not run the start-up a second time.
    ScriptsStarted = true;
    LuaReload();
    // Also when the rebuild waits for the running script to return.
    if (WindowHost* frame = host::Latest()) frame->Notify(Tr(L"Scripts reloaded."), 5000);
}
