// A document's binding to a file on an SFTP server.
#pragma once
#include <string>

struct RemoteFile {
    std::wstring displayName;  // the file's name on the server, made safe for display
    std::wstring label;        // the connection's label
    std::wstring location;     // connection and server path
    bool connected = false;
};

inline std::wstring RemoteDisplayName(const RemoteFile& remote) { return remote.displayName; }
