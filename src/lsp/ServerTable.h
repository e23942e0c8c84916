// The table of language servers: which server serves which language. It is the file "lsp.ini" in the
// data folder (one section "Server0", "Server1", ... per row) and one built-in row for clangd that
// serves "c" and "cpp" when no row of the file claims them. The attach logic looks rows up here; the
// server lifecycle finds the program to run and clangd's arguments here.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/KeptFile.h"

namespace lsp {

// One row of the table.
struct ServerSpec {
    std::wstring name;       // shown in messages; ties documents, servers and notices to the row
    std::wstring program;    // as configured (for the built-in row: the setting Lsp/Clangd)
    std::wstring arguments;  // further command-line text, passed as written
    std::vector<std::string> languages;  // language ids (UTF-8), compared byte for byte
    std::vector<std::wstring> folders;   // the folders in which the server may start
    bool fromFile = false;   // false only for the built-in clangd row
};

// The process-wide table, touched on the user-interface thread only.
struct ServerTable {
    std::vector<ServerSpec> rows;  // in file order
    bool loaded = false;
    // How many rows the file held when it was last read or written: saving removes the sections of
    // those that the table no longer has, and nothing else.
    size_t fileRows = 0;
    // The rows as the file held them when it was last read or written, by which a save merges what
    // another program changed since (KeptFile.h).
    KeptEntries asRead;
    // A save of the table waits for the file, which another program holds.
    bool waiting = false;
};
extern ServerTable Servers;

// A document's workspace as the attach logic finds it.
struct Workspace {
    std::wstring folder;              // empty for a path without a folder
    std::wstring compileCommandsDir;  // the folder holding "compile_commands.json", or empty
};

// The full path of "lsp.ini".
std::wstring ServersPath();
// Tests point the table at a file of their own; empty restores "lsp.ini" in the data folder.
void SetServersPathForTests(std::wstring path);

// Reads the table once per process: the rows up to the first missing "ServerN" section or one without
// "Name". A missing or unreadable file gives an empty table. A file another program held is read again
// at each call until it reads whole (and once it is let go, ReadKeptFileWhenLetGo): its rows then come
// in, with those a save made meanwhile merged in and written.
void LoadServers();
// Writes the table's rows into "lsp.ini" as it is on disk: each row's section is rewritten, the
// sections of rows the table dropped are removed, every other section, key and row past a gap in
// the numbering is kept. Rows another program changed since the table was read are merged row by row
// (WriteKeptEntries; the table then holds the merge). A file another program holds is written once it
// lets go. Returns 0 (also while it waits for the file), or the Windows error that kept the file from
// being written (the old file is then as it was).
DWORD SaveServers();
// Why SaveServers did not write, for the user, from the error it gave.
std::wstring SaveServersProblem(DWORD error);
// The row that serves a language id (may be empty: no row): the first row of the table that lists
// it, else for "c" and "cpp" the built-in clangd row with the current Lsp/Clangd setting; or null.
const ServerSpec* SpecFor(std::string_view languageId);

// The full path of a row's program, or empty: a bare name is searched on PATH as it is, then with
// ".exe", ".cmd" and ".bat"; a relative path with a folder is never searched; an absolute path must
// name an existing file.
std::wstring ServerProgram(std::wstring_view program);
// The full path of clangd, or empty: the Lsp/Clangd setting when it is given (and nothing else),
// else "clangd.exe" on PATH, then in LLVM's usual install folders.
std::wstring ClangdProgram(std::wstring_view setting);
// clangd's fixed arguments, with the compile-commands folder when the workspace has one.
std::wstring ClangdArguments(const Workspace& workspace);

}  // namespace lsp
