// Saved SSH connections and the recent remote files, both kept in "remote.ini" in the data folder.
#pragma once
#include <string>
#include <vector>

namespace remote {

// One connection as the user set it up. Two are the same connection when user, host and port are equal.
struct Saved {
    std::string user;  // UTF-8
    std::string host;  // UTF-8
    int port = 22;
    int how = 0;  // sign-in: 0 automatic, 1 password, 2 key file
    std::wstring keyFile;
    std::string folder;  // start folder on the server, UTF-8; empty: the server's default
    bool saved = false;  // stored in "remote.ini"

    bool operator==(const Saved& other) const { return user == other.user && host == other.host && port == other.port; }
    // "user@host:port", the name of the connection's saved password without its prefix.
    std::string CredentialKey() const;
};

struct RecentEntry {
    Saved conn;
    std::string path;  // UTF-8, on the server
};

// The file the functions below read and write: "remote.ini" in the data folder, unless a test set its own.
std::wstring SavedFile();
void SetSavedFileForTests(std::wstring path);

// The saved connections in file order, each marked saved. Up to the first missing section or "Host".
std::vector<Saved> LoadSaved();
// Makes the numbered connection sections equal to the list; other sections stay. A "remote.ini" that
// exists but cannot be read is left alone; false then, or when the file could not be written.
bool StoreSaved(const std::vector<Saved>& list);
// Removes every saved connection equal to this one and deletes its saved password. False as StoreSaved.
bool Forget(const Saved& conn);
// The recent remote files, most recent first; a saved connection stands in for its entry's.
std::vector<RecentEntry> RecentFiles();
// Makes the file the most recent one; at most 12 are kept. False as StoreSaved.
bool AddRecent(const Saved& conn, const std::string& path);

}  // namespace remote
