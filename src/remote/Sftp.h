// The records that the SSH and SFTP layer hands around: its error, the questions it asks the user
// and their answers, what a connection is built with, and the connection itself as its session
// reads it. The worker that runs a connection's jobs comes with the file operations.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sftp {

// The one error of the remote layer, thrown on a connection's worker.
//  1 cancelled, 2 connection lost, 3 network, 4 host key refused, 5 sign-in refused, 6 key format,
//  7 passphrase, 8 missing, 9 permission, 10 changed on the server, 11 too large, 12 unsupported,
//  13 other.
struct Error {
    int kind = 13;
    std::string detail;    // a short key word ("host", "timed out" ...) or libssh2's message
    bool damaged = false;  // failed while the target file was being written in place
};

struct Prompt {
    std::string text;
    bool echo = false;  // false: the answer is secret
};

// What a session asks the user.
struct Question {
    int kind = 2;  // 0 new host key, 1 changed or revoked key, 2 password, 3 passphrase, 4 prompts
    int keyType = 0;             // libssh2's host-key type (1 RSA ... 6 Ed25519)
    std::string keyTypeName;     // "ssh-ed25519" ..., "unknown" for a type we do not name
    std::string key;             // the server's public-key blob
    int status = 1;              // 0 known, 1 unknown, 2 changed, 3 revoked
    std::string knownFingerprint;  // of the key on record, for a changed key
    std::wstring knownFile;        // the known_hosts file holding the changed or revoked entry
    std::string keyFile;         // private-key file of a passphrase question (UTF-8)
    std::string title;           // keyboard-interactive: the server's name for the prompts
    std::string instruction;
    std::vector<Prompt> prompts;
    bool retry = false;  // the previous password or passphrase for this question failed
};

// The user's reply. Whoever holds one wipes it when done.
struct Answer {
    bool accepted = false;
    std::vector<std::string> responses;
    void Wipe();
};

// The time limits of a session's waits, in milliseconds. Tests shorten them.
struct Deadlines {
    unsigned connectMs = 15000;   // TCP connect, per address
    unsigned exchangeMs = 20000;  // key exchange, SFTP start, each SFTP request
    unsigned signInMs = 30000;    // the sign-in, renewed after every answered question
    unsigned folderMs = 60000;    // reading one folder
};

// What a connection is built with; read-only once the connection exists.
struct Options {
    std::vector<std::wstring> knownHostsFiles;  // read for the host-key check, in order
    std::wstring ownKnownHosts;                 // where newly trusted keys are appended
    std::wstring sshFolder;                     // default key files (automatic sign-in only)
    std::wstring keyFile;                       // the configured private-key file
    bool automatic = false;                     // try the SSH agent, then the default key files
    std::function<std::string()> savedPassword;             // empty text: none saved
    std::function<void(const std::string&)> rememberPassword;  // a typed password the server took
    std::function<Answer(const Question&)> ask;             // blocks the worker until answered
    std::function<void(bool)> stateChanged;                 // true: opened, false: closed
    int idleCloseSeconds = 300;
    int keepAliveSeconds = 30;
    bool safeSave = true;
    Deadlines deadlines;
};

// One server's channel: user, host and port with the options its session reads.
class Connection {
public:
    Connection(std::string user, std::string host, int port, Options options);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Asks the connection to end: the running step gives up at its next wait. Returns at once.
    void Stop();

    const std::string user;  // UTF-8
    const std::string host;  // UTF-8
    const int port;
    const Options options;
    // Set from another thread to make the session's waits give up with kind 1.
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> stopping{false};
};

}  // namespace sftp
