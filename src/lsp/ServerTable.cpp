#include "lsp/ServerTable.h"

#include <shlwapi.h>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/RunCommand.h"
#include "base/Settings.h"
#include "base/Text.h"

namespace lsp {

ServerTable Servers;

namespace {

constexpr wchar_t kFileName[] = L"lsp.ini";
constexpr wchar_t kFolderPrefix[] = L"Folder";
// Environment values this long are not taken as install folders.
constexpr size_t kMaxFolderVariable = MAX_PATH;

std::wstring g_pathForTests;

std::wstring SectionName(size_t index) { return L"Server" + std::to_wstring(index); }

std::vector<std::string> SplitLanguages(std::wstring_view value) {
    std::vector<std::string> ids;
    for (const std::wstring& piece : Split(value, L';', true)) {
        std::wstring id = Trim(piece);
        if (!id.empty()) ids.push_back(ToUtf8(id));
    }
    return ids;
}

std::wstring JoinLanguages(const std::vector<std::string>& ids) {
    std::wstring joined;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) joined += L';';
        joined += ToWide(ids[i]);
    }
    return joined;
}

// The full path of an existing file (not a folder), or empty.
std::wstring ExistingFile(std::wstring path) { return FileExists(path) ? path : std::wstring(); }

std::wstring Variable(const wchar_t* name) {
    wchar_t buffer[kMaxFolderVariable + 1];
    DWORD length = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(kMaxFolderVariable + 1));
    if (length == 0 || length >= kMaxFolderVariable) return {};
    return std::wstring(buffer, length);
}

}  // namespace

std::wstring SaveServersProblem(DWORD error) {
    const std::wstring refusal = KeptFileRefusal(ServersPath());
    return refusal.empty() ? ErrorText(error) : refusal;
}

std::wstring ServersPath() { return g_pathForTests.empty() ? DataPath(kFileName) : g_pathForTests; }

void SetServersPathForTests(std::wstring path) { g_pathForTests = std::move(path); }

void LoadServers() {
    if (Servers.loaded) return;
    Servers.loaded = true;
    Servers.rows.clear();
    Servers.fileRows = 0;
    IniFile file;
    const std::wstring path = ServersPath();
    const KeptRead read = ReadKeptIni(path, file, kKeptIniInPlace);
    TellKeptRead(path, read);
    if (read.status != KeptRead::Whole) return;
    for (size_t i = 0;; ++i) {
        const std::wstring section = SectionName(i);
        if (!file.Has(section, L"Name")) break;
        ServerSpec row;
        row.name = file.GetString(section, L"Name", L"");
        row.program = file.GetString(section, L"Program", L"");
        row.arguments = file.GetString(section, L"Arguments", L"");
        row.languages = SplitLanguages(file.GetString(section, L"Languages", L""));
        row.folders = file.GetList(section, kFolderPrefix);
        row.fromFile = true;
        Servers.rows.push_back(std::move(row));
    }
    Servers.fileRows = Servers.rows.size();
}

DWORD SaveServers() {
    const std::wstring path = ServersPath();
    // A read-only file is kept as it is: Windows refuses to replace one, and so does every system here.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
    // The file is changed, not replaced: what the user wrote beside the table stays. One that is there
    // and cannot be read now, or was not read whole in this run, is left as it is.
    IniFile file;
    const KeptRead read = ReadKeptIni(path, file, kKeptIniInPlace);
    TellKeptRead(path, read);
    if (!KeptFileWritable(path)) return read.error ? read.error : ERROR_FILE_INVALID;
    DWORD error = 0;
    for (size_t i = Servers.rows.size(); i < Servers.fileRows; ++i) file.RemoveSection(SectionName(i));
    for (size_t i = 0; i < Servers.rows.size(); ++i) {
        const ServerSpec& row = Servers.rows[i];
        const std::wstring section = SectionName(i);
        file.SetString(section, L"Name", row.name);
        file.SetString(section, L"Program", row.program);
        file.SetString(section, L"Arguments", row.arguments);
        file.SetString(section, L"Languages", JoinLanguages(row.languages));
        file.SetList(section, kFolderPrefix, row.folders);
    }
    if (!SaveKeptIni(path, file)) {
        error = GetLastError();
        return error ? error : ERROR_WRITE_FAULT;
    }
    Servers.fileRows = Servers.rows.size();
    return 0;
}

const ServerSpec* SpecFor(std::string_view languageId) {
    if (languageId.empty()) return nullptr;
    LoadServers();
    for (const ServerSpec& row : Servers.rows)
        for (const std::string& id : row.languages)
            if (id == languageId) return &row;
    if (languageId != "c" && languageId != "cpp") return nullptr;
    static ServerSpec clangd;
    clangd.name = L"clangd";
    clangd.program = TheSettings.Clangd;
    clangd.fromFile = false;
    return &clangd;
}

std::wstring ServerProgram(std::wstring_view program) {
    if (program.empty()) return {};
    const std::wstring given(program);
    if (!PathIsRelativeW(given.c_str())) return ExistingFile(given);
    if (given.find_first_of(L"\\/:") != std::wstring::npos) return {};
    for (const wchar_t* suffix : {L"", L".exe", L".cmd", L".bat"}) {
        std::wstring found = proc::FindProgram(given + suffix);
        if (!found.empty()) return found;
    }
    return {};
}

std::wstring ClangdProgram(std::wstring_view setting) {
    if (!setting.empty()) {
        const std::wstring given(setting);
        return ExistingFile(PathIsRelativeW(given.c_str()) ? proc::FindProgram(given) : given);
    }
    std::wstring found = proc::FindProgram(L"clangd.exe");
    if (!found.empty()) return found;
    const std::pair<const wchar_t*, const wchar_t*> places[] = {
        {L"ProgramW6432", L"LLVM\\bin\\clangd.exe"},
        {L"ProgramFiles(x86)", L"LLVM\\bin\\clangd.exe"},
        {L"LOCALAPPDATA", L"Programs\\LLVM\\bin\\clangd.exe"},
    };
    for (const auto& [variable, relative] : places) {
        std::wstring folder = Variable(variable);
        if (folder.empty()) continue;
        found = ExistingFile(JoinPath(folder, relative));
        if (!found.empty()) return found;
    }
    return {};
}

std::wstring ClangdArguments(const Workspace& workspace) {
    std::wstring arguments = L"--header-insertion=never --header-insertion-decorators=0";
    if (!workspace.compileCommandsDir.empty())
        arguments += L" " + proc::QuoteArg(L"--compile-commands-dir=" + workspace.compileCommandsDir);
    return arguments;
}

}  // namespace lsp
