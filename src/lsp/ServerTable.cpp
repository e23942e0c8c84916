/*
 * Keeps the table of language servers in memory, reads it from and writes it to an ini file, and
 * finds the programs its rows name. Rows are turned into keyed entries and back, because the
 * kept-file functions compare and merge entries, not rows. Loading and saving share the global
 * table: its last read state is the base for merges, and its waiting flag marks a save held up by
 * another program. Looking up a language loads the table first, so callers need no separate load.
 */
#include "lsp/ServerTable.h"

#include <shlwapi.h>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/RunCommand.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "lsp/Lsp.h"

#include <unordered_map>

namespace lsp {

ServerTable Servers;

namespace {

constexpr wchar_t kFileName[] = L"lsp.ini";
constexpr wchar_t kFolderPrefix[] = L"Folder";
// Environment values this long are not taken as install folders.
constexpr size_t kMaxFolderVariable = MAX_PATH;

std::wstring g_pathForTests;

constexpr wchar_t kSectionPrefix[] = L"Server";

std::wstring SectionName(size_t index) { return kSectionPrefix + std::to_wstring(index); }

// Ids are trimmed and empty ones dropped: " rust ; ;go" gives "rust" and "go".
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
    // The call returns 0 for a variable that is not set, and the size it needs when the buffer is
    // too small. Both are refused here, so the buffer is read only when it was filled completely.
    if (length == 0 || length >= kMaxFolderVariable) return {};
    return std::wstring(buffer, length);
}

// ---- The rows as entries of a merge ----

constexpr wchar_t kFieldBreak = L'\x1F';

// The result has no gaps: row i comes from the section numbered i, which the writer below relies
// on when it numbers sections from 0.
std::vector<ServerSpec> ReadRows(const IniFile& file) {
    std::vector<ServerSpec> rows;
    for (const std::wstring& section : file.NumberedSections(kSectionPrefix, L"Name")) {
        ServerSpec row;
        row.name = file.GetString(section, L"Name", L"");
        row.program = file.GetString(section, L"Program", L"");
        row.arguments = file.GetString(section, L"Arguments", L"");
        row.languages = SplitLanguages(file.GetString(section, L"Languages", L""));
        row.folders = file.GetList(section, kFolderPrefix);
        row.fromFile = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

// A row is named by its name (rows of one name by their turn among them), and holds all its fields.
KeptEntries EntriesOf(const std::vector<ServerSpec>& rows) {
    KeptEntries entries;
    std::unordered_map<std::wstring, int> seen;
    for (const ServerSpec& row : rows) {
        // The order of the parts is fixed: program, arguments, joined languages, then one part per
        // folder. RowsOf reads them back by position, so a new field has to be added in both
        // places and before the folders.
        std::wstring value = row.program + kFieldBreak + row.arguments + kFieldBreak + JoinLanguages(row.languages);
        for (const std::wstring& folder : row.folders) value += kFieldBreak + folder;
        // Case is ignored in the key and a count keeps equal names apart: rows "Rust" and "rust"
        // become "rust#0" and "rust#1". A renamed row therefore has a new key and counts as
        // another entry.
        const std::wstring key = Lower(row.name) + L"#" + std::to_wstring(seen[Lower(row.name)]++);
        entries.push_back({key, std::move(value), row.name});
    }
    return entries;
}

// The reverse of EntriesOf. The name comes from the label, since the key holds it only in lower
// case with its count attached.
std::vector<ServerSpec> RowsOf(const KeptEntries& entries) {
    std::vector<ServerSpec> rows;
    for (const KeptEntry& entry : entries) {
        const std::vector<std::wstring> fields = Split(entry.value, kFieldBreak);
        ServerSpec row;
        row.name = entry.label;
        row.program = fields.size() > 0 ? fields[0] : std::wstring();
        row.arguments = fields.size() > 1 ? fields[1] : std::wstring();
        // Exactly as the row had them, empty ids too.
        if (fields.size() > 2 && !fields[2].empty())
            for (const std::wstring& id : Split(fields[2], L';')) row.languages.push_back(ToUtf8(id));
        // Everything from the fourth part on is a folder. The minimum keeps the start within the
        // list when an entry has fewer than three parts.
        row.folders.assign(fields.begin() + std::min<size_t>(3, fields.size()), fields.end());
        row.fromFile = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The file's rows, and the file with the table's rows written onto it in place.
const KeptFormat& ServersFormat() {
    static const KeptFormat format{
        ParseIniEntries([](const IniFile& file) { return EntriesOf(ReadRows(file)); }),
        [](const KeptEntries& entries, std::string_view onto) {
            IniFile file;
            if (!onto.empty()) file.Parse(onto);
            // Counted in the text being written onto, not taken from the table, since the file may
            // have changed since it was read. With 5 rows there and 3 to write, Server3 and
            // Server4 are removed and Server0 to Server2 are set anew.
            const size_t had = ReadRows(file).size();
            const std::vector<ServerSpec> rows = RowsOf(entries);
            for (size_t i = rows.size(); i < had; ++i) file.RemoveSection(SectionName(i));
            for (size_t i = 0; i < rows.size(); ++i) {
                const ServerSpec& row = rows[i];
                const std::wstring section = SectionName(i);
                file.SetString(section, L"Name", row.name);
                file.SetString(section, L"Program", row.program);
                file.SetString(section, L"Arguments", row.arguments);
                file.SetString(section, L"Languages", JoinLanguages(row.languages));
                file.SetList(section, kFolderPrefix, row.folders);
            }
            return file.Bytes();
        }};
    return format;
}

KeptReadOptions ReadOptions() { return KeptOptions(KeptKind::Servers, 1, true); }

// Once another program lets go of the file: the table read again, and a save that waited written.
void ReadAgainOnceLetGo() {
    ReadKeptFileWhenLetGo(ServersPath(), [] {
        // Taken before loading, because LoadServers may replace the rows. Comparing entries shows
        // whether anything in the table really changed, and the running servers are disturbed only
        // then.
        const KeptEntries before = EntriesOf(Servers.rows);
        LoadServers();
        // The documents' servers follow a table that changed.
        if (EntriesOf(Servers.rows) != before) ::ext::LspSettingsChanged();
    });
}

}  // namespace

std::wstring SaveServersProblem(DWORD error) {
    const std::wstring refusal = KeptFileRefusal(ServersPath());
    return refusal.empty() ? ErrorText(error) : refusal;
}

std::wstring ServersPath() { return g_pathForTests.empty() ? DataPath(kFileName) : g_pathForTests; }

void SetServersPathForTests(std::wstring path) { g_pathForTests = std::move(path); }

void LoadServers() {
    const std::wstring path = ServersPath();
    // A table once loaded is read again only while its file is held or a save is waiting;
    // otherwise this returns at once, which makes it cheap to call before each lookup.
    if (Servers.loaded && !KeptFileHeld(path) && !Servers.waiting) return;
    const bool first = !Servers.loaded;
    Servers.loaded = true;
    // Only the first load clears the table. On a later attempt the rows may hold edits that have
    // not reached the file, and these must survive until they are merged below.
    if (first) {
        Servers.waiting = false;
        Servers.rows.clear();
        Servers.fileRows = 0;
        Servers.asRead.clear();
    }
    IniFile file;
    const KeptRead how = ReadKeptIni(path, file, ReadOptions());
    TellKeptRead(path, how);
    if (how.status == KeptRead::Held) {
        ReadAgainOnceLetGo();
        return;
    }
    // The rows stay as they are when the file could not be read whole: empty after a first load,
    // the earlier ones otherwise.
    if (how.status != KeptRead::Whole) return;
    const std::vector<ServerSpec> rows = ReadRows(file);
    const KeptEntries read = EntriesOf(rows);
    Servers.fileRows = rows.size();
    if (Servers.waiting) {
        // Rows saved while another program held the file join the file's own, and are written.
        Servers.rows = RowsOf(MergeKeptEntries(path, Servers.asRead, EntriesOf(Servers.rows), read));
        // Must be set before saving: SaveServers merges against this state, and the older one
        // would make changes just merged in look like new ones from the other program.
        Servers.asRead = read;
        SaveServers();
        return;
    }
    Servers.rows = rows;
    Servers.asRead = read;
}

DWORD SaveServers() {
    const std::wstring path = ServersPath();
    // A read-only file is kept as it is: Windows refuses to replace one, and so does every system here.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
    // The file is changed, not replaced: what the user wrote beside the table stays. One that was not
    // read whole in this run is left as it is; one another program changed since is merged row by row.
    KeptEntries mine = EntriesOf(Servers.rows);
    DWORD error = 0;
    const KeptWrite written = WriteKeptEntries(path, ServersFormat(), ReadOptions(), Servers.asRead, mine, &error);
    switch (written) {
        case KeptWrite::Written:
            // The entries may have taken in rows that another program changed, so the table is
            // rebuilt from them and matches what was written. Pointers into the old rows are no
            // longer valid.
            Servers.rows = RowsOf(mine);
            Servers.fileRows = Servers.rows.size();
            Servers.waiting = false;
            return 0;
        case KeptWrite::Waiting:
            // Waiting counts as success for the caller, who has to look at this flag to tell it
            // from a finished write. The flag also makes the next LoadServers read the file and
            // merge.
            Servers.waiting = true;
            TellKeptRead(path, KeptRead{KeptRead::Held, error});
            ReadAgainOnceLetGo();
            return 0;
        // Returning 0 here would report a save that did not happen, so a failure without an error
        // code gets one.
        default: return error ? error : ERROR_FILE_INVALID;
    }
}

// The result points into the table or to the one built-in row. It is good only until the table is
// next loaded, saved or edited, so callers that need it longer must copy the row.
const ServerSpec* SpecFor(std::string_view languageId) {
    if (languageId.empty()) return nullptr;
    LoadServers();
    for (const ServerSpec& row : Servers.rows)
        for (const std::string& id : row.languages)
            if (id == languageId) return &row;
    // The ids are judged one by one: if a row of the file lists only "c", then "cpp" still goes to
    // the built-in row.
    if (languageId != "c" && languageId != "cpp") return nullptr;
    // One object serves all calls and is filled again each time, so a changed setting takes effect
    // at the next lookup, also for pointers handed out earlier.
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
    // The name as given is tried first, so one that already has its extension is found at once.
    // For "gopls" the order is gopls, gopls.exe, gopls.cmd, gopls.bat, and the first hit wins.
    for (const wchar_t* suffix : {L"", L".exe", L".cmd", L".bat"}) {
        std::wstring found = proc::FindProgram(given + suffix);
        if (!found.empty()) return found;
    }
    return {};
}

std::wstring ClangdProgram(std::wstring_view setting) {
    if (!setting.empty()) {
        const std::wstring given(setting);
        // A setting that leads to no file gives an empty result, without falling back to the
        // search below.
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
        // An unset variable must be skipped, or the relative part would be looked up without its
        // folder.
        if (folder.empty()) continue;
        found = ExistingFile(JoinPath(folder, relative));
        if (!found.empty()) return found;
    }
    return {};
}

std::wstring ClangdArguments(const Workspace& workspace) {
    std::wstring arguments = L"--header-insertion=never --header-insertion-decorators=0";
    // The option and its folder are quoted together, so a folder with spaces still reaches clangd
    // as one argument.
    if (!workspace.compileCommandsDir.empty())
        arguments += L" " + proc::QuoteArg(L"--compile-commands-dir=" + workspace.compileCommandsDir);
    return arguments;
}

}  // namespace lsp
