/*
 * Exercises the table of language servers: reading its rows from an INI file, choosing the row for
 * a language, writing the table back and locating server programs and clangd on disk. The table
 * tests share process-wide state (lsp::Servers, the file path and TheSettings.Clangd), which a
 * scope object points at a temporary folder and resets afterwards. Their usual path is text
 * written to the file, LoadServers, an edit of lsp::Servers.rows, SaveServers, then a reload and a
 * comparison of rows flattened to strings. The search tests build small folder trees and replace
 * environment variables instead.
 */
#include "lsp/ServerTable.h"

#include <gtest/gtest.h>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/ProcessHelpers.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "support/TestSupport.h"

using proctest::ScopedVariable;
using testsupport::TempDir;

namespace {

// The table read from an "lsp.ini" of the test's own, forgotten again at the end of the scope.
class TableScope {
public:
    TableScope() {
        lsp::Servers = {};
        lsp::SetServersPathForTests(Path());
    }
    // The body runs before dir_ is destroyed, so the process-wide path stops naming the folder
    // before the folder goes. Clangd is cleared here because a test may set it while the scope
    // lives.
    ~TableScope() {
        lsp::Servers = {};
        lsp::SetServersPathForTests(L"");
        TheSettings.Clangd.clear();
    }
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;

    std::wstring Path() const { return dir_ / L"lsp.ini"; }
    void Write(std::string_view text) const { ASSERT_TRUE(WriteWholeFile(Path(), text)); }
    std::string Text() const {
        std::string bytes;
        ReadWholeFile(Path(), bytes);
        return bytes;
    }
    // Reads the file again as a new process would.
    void Reload() const {
        // A fresh table drops the loaded mark along with the rows. Without that, LoadServers would
        // keep what is in memory and a comparison after a save would say nothing about the file.
        lsp::Servers = {};
        lsp::LoadServers();
    }

private:
    TempDir dir_;
};

// "name|program|arguments|lang,lang|folder,folder" for each row.
std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const lsp::ServerSpec& row : lsp::Servers.rows) {
        std::string line = ToUtf8(row.name) + "|" + ToUtf8(row.program) + "|" + ToUtf8(row.arguments) + "|";
        for (size_t i = 0; i < row.languages.size(); ++i) line += (i ? "," : "") + row.languages[i];
        line += "|";
        for (size_t i = 0; i < row.folders.size(); ++i) line += (i ? "," : "") + ToUtf8(row.folders[i]);
        EXPECT_TRUE(row.fromFile) << line;
        rows.push_back(line);
    }
    return rows;
}

std::wstring MakeFile(const std::wstring& path) {
    EnsureFolder(ParentFolder(path));
    EXPECT_TRUE(WriteWholeFile(path, "x"));
    return path;
}

}  // namespace

TEST(LspServerTable, ReadsRowsUpToTheFirstGap) {
    struct Case {
        const char* name;
        const char* file;  // null: no file
        std::vector<std::string> rows;
    };
    // Name decides where the table ends: with Name in Server0 and Server2 only, the look at
    // Server1 fails and C is never reached. The value " cpp ; ;c" splits into three pieces, which
    // trim to "cpp", "" and "c", and the empty one is dropped. Folder0, Folder1 and Folder3 give x
    // and y, as the count stops at the missing Folder2.
    const Case cases[] = {
        {"no file", nullptr, {}},
        {"one full row",
         "[Server0]\nName=Python\nProgram=pylsp\nArguments=-v --check\nLanguages=python\nFolder0=C:\\a\nFolder1=D:\\b c\n",
         {"Python|pylsp|-v --check|python|C:\\a,D:\\b c"}},
        {"missing keys are empty", "[Server0]\nName=Bare\n", {"Bare||||"}},
        {"a gap hides the rest", "[Server0]\nName=A\n[Server2]\nName=C\n", {"A||||"}},
        {"a first row without a name hides all", "[Server0]\nProgram=x\n[Server1]\nName=B\n", {}},
        {"languages trimmed, empty pieces dropped", "[server0]\nname=L\nlanguages= cpp ; ;c\n", {"L|||cpp,c|"}},
        {"folders up to the first missing number", "[Server0]\nName=F\nFolder0=x\nFolder1=y\nFolder3=z\n", {"F||||x,y"}},
        {"rows in file order", "[Server1]\nName=B\n[Server0]\nName=A\n", {"A||||", "B||||"}},
    };
    for (const Case& c : cases) {
        TableScope table;
        if (c.file) table.Write(c.file);
        lsp::LoadServers();
        // A missing file also counts as read: it gives an empty table with the mark set, not a
        // failure.
        EXPECT_TRUE(lsp::Servers.loaded) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
    }
    // The file is read once: later changes on disk count from the next start.
    TableScope table;
    table.Write("[Server0]\nName=First\n");
    lsp::LoadServers();
    table.Write("[Server0]\nName=Second\n");
    lsp::LoadServers();
    EXPECT_EQ(Rows(), std::vector<std::string>{"First||||"});
}

TEST(LspServerTable, FileRowsComeBeforeTheBuiltInClangd) {
    TableScope table;
    table.Write("[Server0]\nName=Upper\nLanguages=CPP\n[Server1]\nName=Mine\nLanguages=python;cpp\n"
                "[Server2]\nName=Late\nLanguages=cpp;c\n");
    TheSettings.Clangd = L"D:\\llvm\\clangd.exe";
    struct Case {
        const char* language;
        const wchar_t* server;  // null: none
    };
    const Case cases[] = {
        {"cpp", L"Mine"},     // the first row that lists it; "CPP" is another id
        {"python", L"Mine"},
        {"CPP", L"Upper"},
        {"c", L"Late"},
        {"rust", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const lsp::ServerSpec* spec = lsp::SpecFor(c.language);
        if (!c.server) {
            EXPECT_EQ(spec, nullptr) << c.language;
            continue;
        }
        ASSERT_NE(spec, nullptr) << c.language;
        EXPECT_EQ(spec->name, c.server) << c.language;
        EXPECT_TRUE(spec->fromFile) << c.language;
    }
    // Without a row for them, "c" and "cpp" get clangd with the setting of the moment.
    lsp::Servers.rows.resize(1);
    // The one row left is Upper, whose "CPP" matches neither id, so both lookups fall through to
    // the built-in entry.
    for (const char* language : {"c", "cpp"}) {
        const lsp::ServerSpec* spec = lsp::SpecFor(language);
        ASSERT_NE(spec, nullptr) << language;
        EXPECT_EQ(spec->name, L"clangd");
        EXPECT_EQ(spec->program, L"D:\\llvm\\clangd.exe");
        EXPECT_FALSE(spec->fromFile);
        EXPECT_TRUE(spec->arguments.empty() && spec->languages.empty() && spec->folders.empty());
    }
    TheSettings.Clangd = L"E:\\other\\clangd.exe";
    EXPECT_EQ(lsp::SpecFor("c")->program, L"E:\\other\\clangd.exe");
}

TEST(LspServerTable, SavingChangesOnlyTheTable) {
    TableScope table;
    table.Write("; the user's own notes\n"
                "[General]\nTheme=dark\n"
                "[Server0]\nName=Py\nProgram=pylsp\nNote=keep me\nLanguages=python\nFolder0=C:\\old\n"
                "[Server1]\nName=Go\nProgram=gopls\nLanguages=go\n"
                "[Server2]\nName=Dropped\n"
                "[Server4]\nName=Hidden\nProgram=behind-a-gap\n");
    lsp::LoadServers();
    // Three rows are read. Server4 stays out because Server3 is missing, so the save has to deal
    // with a section the table knows nothing of.
    ASSERT_EQ(lsp::Servers.rows.size(), 3u);
    lsp::Servers.rows.pop_back();
    lsp::Servers.rows[0].folders = {L"C:\\new"};  // as "Start Here" does
    // The empty piece is written as it stands, giving "a;;b" in the file, and is dropped on
    // reading, so the reloaded row lists a and b.
    lsp::Servers.rows[1].languages = {"a", "", "b"};
    lsp::Servers.rows[1].arguments = L"serve";
    ASSERT_EQ(lsp::SaveServers(), 0u);

    IniFile saved;
    saved.Parse(table.Text());
    EXPECT_EQ(saved.GetString(L"General", L"Theme", L""), L"dark");
    EXPECT_EQ(saved.GetString(L"Server0", L"Note", L""), L"keep me");
    EXPECT_EQ(saved.GetList(L"Server0", L"Folder"), std::vector<std::wstring>{L"C:\\new"});
    EXPECT_EQ(saved.GetString(L"Server1", L"Languages", L""), L"a;;b");
    EXPECT_EQ(saved.GetString(L"Server1", L"Arguments", L""), L"serve");
    // The removed row's section must lose its Name, since a Name left there would bring the row
    // back at the next load.
    EXPECT_FALSE(saved.Has(L"Server2", L"Name"));
    EXPECT_EQ(saved.GetString(L"Server4", L"Program", L""), L"behind-a-gap");
    EXPECT_EQ(table.Text().find("fromFile"), std::string::npos);
    table.Reload();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Py|pylsp||python|C:\\new", "Go|gopls|serve|a,b|"}));

    // A table that grows fills the numbers in order; saved twice, the file stays the same.
    lsp::Servers.rows.push_back({L"Rust", L"rust-analyzer", L"", {"rust"}, {}, true});
    ASSERT_EQ(lsp::SaveServers(), 0u);
    const std::string once = table.Text();
    ASSERT_EQ(lsp::SaveServers(), 0u);
    EXPECT_EQ(table.Text(), once);
    table.Reload();
    // The new row took the free number 2. Number 3 is still missing, so Hidden in Server4 stays
    // out and the count is 3, not 4.
    EXPECT_EQ(Rows().size(), 3u);

    // No file yet: it is made.
    TableScope fresh;
    // Puts the table in the state a load without a file leaves: marked as read, with no rows. The
    // path now belongs to fresh, so table is not used again.
    lsp::Servers.loaded = true;
    lsp::Servers.rows.push_back({L"Py", L"pylsp", L"", {"python"}, {L"C:\\w"}, true});
    ASSERT_EQ(lsp::SaveServers(), 0u);
    fresh.Reload();
    EXPECT_EQ(Rows(), std::vector<std::string>{"Py|pylsp||python|C:\\w"});
}

// An lsp.ini another program held when the table was first wanted is read again as soon as it can be:
// Configure Servers then shows the user's servers, and a server added while it was still held is
// written beside them, never over the first of them.
TEST(LspServerTable, AFileHeldAtStartIsReadAgainAndNeverWrittenOver) {
    TableScope table;
    // The records of held files are process-wide and TableScope does not reset them, so this test
    // clears them at its start, between its halves and at its end.
    ForgetKeptFilesForTests();
    const std::string users = "[Server0]\nName=Py\nProgram=pylsp\nLanguages=python\n";
    table.Write(users);
    ASSERT_TRUE(testsupport::HeldFile::Hold(table.Path()));
    lsp::LoadServers();
    // A file that exists but cannot be opened gives an empty table that is not final: the next
    // LoadServers reads again, unlike after a successful read.
    EXPECT_TRUE(lsp::Servers.rows.empty());
    testsupport::HeldFile::LetGo();
    lsp::LoadServers();  // Configure Servers asks for the table
    EXPECT_EQ(Rows(), std::vector<std::string>{"Py|pylsp||python|"});

    // Still held when Configure Servers shows the (empty) table, which gets a server and is confirmed.
    lsp::Servers = {};
    ForgetKeptFilesForTests();
    ASSERT_TRUE(testsupport::HeldFile::Hold(table.Path()));
    lsp::LoadServers();
    EXPECT_TRUE(lsp::Servers.rows.empty());
    lsp::Servers.rows.push_back({L"Go", L"gopls", L"", {"go"}, {}, true});
    // Zero here means the save was accepted, not that the file was written: the text is unchanged
    // until RetryHeldKeptFiles runs.
    EXPECT_EQ(lsp::SaveServers(), 0u);
    testsupport::HeldFile::LetGo();
    EXPECT_EQ(table.Text(), users);
    RetryHeldKeptFiles();
    table.Reload();
    // Py keeps Server0 and Go goes after it, although Go was the only row in memory when the save
    // was asked for.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Py|pylsp||python|", "Go|gopls||go|"}));
    ForgetKeptFilesForTests();
}

TEST(LspServerTable, FailedSaveReportsAndKeepsTheFile) {
    const std::string original = "[Server0]\nName=Py\nProgram=pylsp\n";
    auto changeTable = [] {
        lsp::LoadServers();
        lsp::Servers.rows.push_back({L"New", L"x", L"", {"x"}, {}, true});
    };
    // A read-only file cannot be replaced.
    {
        TableScope table;
        table.Write(original);
        changeTable();
        ASSERT_TRUE(SetFileAttributesW(table.Path().c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(lsp::SaveServers(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(table.Text(), original);
        EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(table.Path())).empty());
        // Windows does not delete read-only files, so the attribute has to go before the temporary
        // folder is removed.
        SetFileAttributesW(table.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A file that cannot be read now (another program holds it) is not overwritten with the table alone:
    // the save waits, and once the program lets go the table is written with what the file then holds.
    {
        TableScope table;
        table.Write(original);
        changeTable();
        // Share mode 0 refuses other opens until the handle is closed, so the save cannot read the
        // file to merge with it.
        HANDLE locked = CreateFileW(table.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(locked, INVALID_HANDLE_VALUE);
        EXPECT_EQ(lsp::SaveServers(), 0u);
        EXPECT_TRUE(lsp::Servers.waiting);
        CloseHandle(locked);
        EXPECT_EQ(table.Text(), original);
        table.Write(original + "[Server1]\nName=Added meanwhile\nProgram=y\n");
        RetryHeldKeptFiles();
        EXPECT_FALSE(lsp::Servers.waiting);
        table.Reload();
        // The file as changed holds Py and Added meanwhile; the table holds Py and New. The
        // table's rows keep their numbers, so New is written as Server1 and the foreign row moves
        // on to Server2.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Py|pylsp|||", "New|x||x|", "Added meanwhile|y|||"}));
    }
    // A data folder that went away.
    {
        TableScope table;
        TempDir gone;
        lsp::SetServersPathForTests(gone / L"missing\\lsp.ini");
        changeTable();
        EXPECT_EQ(lsp::SaveServers(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
}

TEST(LspServerTable, FindsServerPrograms) {
    TempDir dir;
    const std::wstring bin1 = dir / L"bin1", bin2 = dir / L"bin 2";
    const std::wstring serverCmd = MakeFile(bin1 + L"\\server.cmd");
    const std::wstring toolExe = MakeFile(bin2 + L"\\tool.exe");
    // Lies in the folder searched first, so finding tool.exe in the second one shows that the
    // suffix outranks the folder order.
    MakeFile(bin1 + L"\\tool.bat");
    const std::wstring plain = MakeFile(bin2 + L"\\plain");
    // Exists under the current folder set below, so the empty result for bin\server.exe is a
    // refusal and not a missing file.
    MakeFile(dir / L"bin\\server.exe");
    EnsureFolder(dir / L"folder.exe");
    ScopedVariable path(L"PATH", bin1 + L";" + bin2);
    proctest::ScopedCurrentFolder here(dir.Path());
    struct Case {
        std::wstring program;
        std::wstring found;
    };
    const Case cases[] = {
        {L"server", serverCmd},             // neither "server" nor "server.exe" exists
        {L"tool", toolExe},                 // ".exe" before ".bat", whatever the folder order
        {L"plain", plain},                  // the name itself first
        {L"server.cmd", serverCmd},
        {L"missing", L""},
        {L"bin\\server.exe", L""},          // a relative path with a folder is never searched
        {L"bin/server.exe", L""},
        {toolExe, toolExe},                 // an absolute path is taken when the file exists
        {dir / L"none.exe", L""},
        {dir / L"folder.exe", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_TRUE(EqualsNoCase(lsp::ServerProgram(c.program), c.found)) << ToUtf8(c.program);
}

TEST(LspServerTable, FindsClangd) {
    TempDir dir;
    const std::wstring onPath = MakeFile(dir / L"path\\clangd.exe");
    const std::wstring versioned = MakeFile(dir / L"path\\clangd-14.exe");
    const std::wstring x64 = MakeFile(dir / L"pf64\\LLVM\\bin\\clangd.exe");
    const std::wstring x86 = MakeFile(dir / L"pf86\\LLVM\\bin\\clangd.exe");
    const std::wstring local = MakeFile(dir / L"local\\Programs\\LLVM\\bin\\clangd.exe");
    const std::wstring empty = dir / L"empty";
    EnsureFolder(empty);
    // Every added "\." names the same folder again, so the value still leads to a real clangd
    // while its length reaches 260 or 261. Getting the 32-bit one shows that the length alone
    // ruled it out.
    std::wstring tooLong = dir / L"pf64";
    while (tooLong.size() < 260) tooLong += L"\\.";
    struct Case {
        const char* name;
        std::wstring setting, path, w6432, x86, localAppData;
        std::wstring found;
    };
    // The order PATH, 64-bit, 32-bit, user's programs is shown by emptying the earlier places. A
    // setting that names a missing file ends the search: PATH holds a clangd in that case and the
    // answer is still empty. A relative setting is looked up exactly as written, so "clangd-14"
    // does not find clangd-14.exe, where ServerProgram would try suffixes.
    const Case cases[] = {
        {"on PATH", L"", dir / L"path", dir / L"pf64", dir / L"pf86", dir / L"local", onPath},
        {"in the 64-bit program files", L"", empty, dir / L"pf64", dir / L"pf86", dir / L"local", x64},
        {"in the 32-bit program files", L"", empty, empty, dir / L"pf86", dir / L"local", x86},
        {"a variable of 260 characters is skipped", L"", empty, tooLong, dir / L"pf86", L"", x86},
        {"in the user's programs", L"", empty, L"", L"", dir / L"local", local},
        {"nowhere", L"", empty, empty, empty, empty, L""},
        {"the setting names a missing file", dir / L"nope\\clangd.exe", dir / L"path", dir / L"pf64", L"", L"", L""},
        {"the setting names a file", x86, dir / L"path", L"", L"", L"", x86},
        {"a relative setting is searched", L"clangd-14.exe", dir / L"path", L"", L"", L"", versioned},
        {"without suffixes", L"clangd-14", dir / L"path", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        // All four variables are replaced in each round, so a clangd installed on the machine
        // cannot be found.
        ScopedVariable path(L"PATH", c.path);
        ScopedVariable w6432(L"ProgramW6432", c.w6432);
        ScopedVariable x86(L"ProgramFiles(x86)", c.x86);
        ScopedVariable localAppData(L"LOCALAPPDATA", c.localAppData);
        EXPECT_TRUE(EqualsNoCase(lsp::ClangdProgram(c.setting), c.found)) << c.name << ": "
                                                                           << ToUtf8(lsp::ClangdProgram(c.setting));
    }
}

TEST(LspServerTable, ClangdArguments) {
    const std::wstring fixed = L"--header-insertion=never --header-insertion-decorators=0";
    struct Case {
        std::wstring compileCommands;
        std::wstring arguments;
    };
    // The switch is quoted as a whole, and only when the path has a space. In the last case the
    // path ends in a backslash, which is doubled before the closing quote: by the Windows rules
    // for command lines a single one would make that quote part of the argument. The first field
    // passed below, C:\src, shows up in none of the results.
    const Case cases[] = {
        {L"", fixed},
        {L"C:\\src\\build", fixed + L" --compile-commands-dir=C:\\src\\build"},
        {L"C:\\my project\\build", fixed + L" \"--compile-commands-dir=C:\\my project\\build\""},
        {L"C:\\my project\\", fixed + L" \"--compile-commands-dir=C:\\my project\\\\\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lsp::ClangdArguments({L"C:\\src", c.compileCommands}), c.arguments) << ToUtf8(c.compileCommands);
}
