// A document's binding to a file on an SFTP server.
#pragma once
#include <string>

struct RemoteFile {
    std::string user;  // UTF-8, as the connection signs in
    std::string host;  // UTF-8
    int port = 22;
    std::string path;  // on the server, UTF-8
    std::wstring displayName;  // the file's name on the server, made safe for display
    std::wstring label;        // the connection's label
    std::wstring location;     // connection and server path
    bool connected = false;
    int savingCount = 0;  // saves of this document still running on the worker
};

inline std::wstring RemoteDisplayName(const RemoteFile& remote) { return remote.displayName; }
