// The session: "session.ini" in the data folder, which brings the windows of Advanced and Expert mode
// back at the next start, and the folder "backup" beside it with the text of unsaved documents.
//
// Several processes may share one data folder (with "-multi", with single instance off, or when a
// hand-over failed). Each window section of "session.ini" therefore names the process that wrote it
// (key "Owner": process id, start time and a generation of that process); a save keeps the sections
// of other processes, and a restore takes only those whose writer is no longer running. Each process
// holds every backup file it wrote or restored open without delete sharing, so no other process can
// delete it while the owner lives.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

class App;
class Document;
struct ViewState;

// The folder of the backups: "backup" in the data folder.
std::wstring BackupFolder();
// The session file: "session.ini" in the data folder.
std::wstring SessionFilePath();

// The record of one tab: "path|backup|untitled|encoding|eol|language|anchor|caret|first line|read-only|
// modified|follow", with "|" and the remote binding's text after it for a document bound to a server.
std::wstring FormatTabRecord(const Document& doc, const ViewState& state, bool withBackup);

// The name a document's backup gets: its file name ("untitled" without a path) cut to 64 UTF-16 units
// without splitting a surrogate pair, "-", eight hexadecimal digits from the document's id and the tick,
// and ".txt".
std::wstring BackupName(const Document& doc, uint64_t tick);

// Writes the windows of this process that are not in Simple mode to the file at path (any path: the
// session file, or a file the user chose), making or refreshing the backups of unsaved documents when
// the setting RememberUnsaved is on. Returns the lower-cased names of the backups the file refers to
// and sets TheApp.sessionSaved to whether the file was written.
std::set<std::wstring> WriteSession(const std::wstring& path);

// At exit: when the last write of the session file failed, tells it in an error box owned by no window
// (as the settings file's failure is told) naming the file and why; false then.
bool TellSessionNotSavedAtExit();

// Rebuilds the windows of the session file's sections that no running process owns; true when at
// least one window was restored.
bool LoadSession(App& app);

// The text of the "Owner" key of the sections this process writes now.
std::wstring SessionOwnerTag();
// Whether the writer of a section is running and still shows it (for this process: the current
// generation only).
bool SessionOwnerLive(std::wstring_view tag);

// Stops holding a backup file of this process and deletes it.
void DeleteBackup(const std::wstring& name);

// Tests keep the session file and the backups in a folder of their own.
void SetSessionFolderForTests(const std::wstring& folder);
