// The SSH and SFTP connection of one sftp::Connection: a TCP socket, a libssh2 session driven in
// non-blocking mode and the SFTP channel on it. Lives on its connection's worker thread; every
// failure is an sftp::Error, every question goes out through the connection's ask callback, and
// closing hands the goodbye to a short thread of its own so the worker never waits for a server.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "remote/Sftp.h"

struct _LIBSSH2_SESSION;
struct _LIBSSH2_SFTP;
struct _LIBSSH2_SFTP_HANDLE;

namespace sftp {

// WSAStartup 2.2 and libssh2_init, once per process.
void StartNetwork();

// True when the name is one of the comma-separated items of the list, compared exactly.
bool HasMethod(std::string_view methods, std::string_view name);

// The cipher preference for both directions, best first.
extern const char* const kCipherPreference;
// The host-key preference: the types already on record for the host first (in the order given),
// then Ed25519, ECDSA P-521, P-384, P-256 and RSA with SHA-2; each name once.
std::string HostKeyPreference(const std::vector<int>& knownTypes);
// "ssh-ed25519" ... for libssh2's host-key type, "unknown" for any other.
const char* KeyTypeName(int keyType);

// What a private-key file holds: 0 a key usable without a passphrase, 1 a key protected by one,
// 2 nothing this program can use.
int KeyFileKind(std::string_view text);
// Key files larger than this are not read.
constexpr uint64_t kKeyFileLimit = 1 << 20;

// One address to try, as the name lookup gives it.
struct Address {
    int family = 0;                          // AF_INET, AF_INET6
    std::array<unsigned char, 128> bytes{};  // the socket address, as a sockaddr_storage holds it
    int length = 0;
};
// Replaces the name lookup for tests: (host, port as text) -> the addresses, or no value for a
// failed lookup. Empty puts GetAddrInfoW back.
using Resolver = std::function<std::optional<std::vector<Address>>(const std::wstring& host, const std::wstring& port)>;
void SetResolverForTests(Resolver resolver);

// Goodbye threads still talking to a server (each gives up after a second).
int GoodbyeThreadsRunning();

// The bytes between a libssh2 session and its socket (SshSession.cpp).
struct Wire;

class Session {
public:
    explicit Session(Connection* owner);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects, checks the host key, signs in and starts SFTP; nothing when already open.
    void Open();
    // Never blocks on the network; safe in any state.
    void Close();
    bool IsOpen() const { return channel != nullptr; }

    // One 100 ms slice of waiting for the socket; throws kind 1 on a cancel request, kind 2 past the
    // deadline.
    void Wait();
    void CheckStop();
    [[noreturn]] void Fail(int kind);
    [[noreturn]] void FailSftp(int result);
    std::string LastError();
    Answer Ask(const Question& question);
    // The session must not be used again after this error: a libssh2 call was left half done, the
    // connection is lost, or there is no SFTP channel.
    bool Unusable(const Error& error) const;
    void SetDeadline(unsigned milliseconds);

    // The non-blocking pattern: repeats the call while libssh2 would block, waiting in between.
    template <class Call>
    auto Retry(Call call) -> decltype(call()) {
        for (;;) {
            auto result = call();
            if (!WouldBlock(result)) {
                inWait = false;
                return result;
            }
            inWait = true;
            Wait();
        }
    }

    // ---- File operations on the open session (each throws Error) ----
    using Handle = _LIBSSH2_SFTP_HANDLE*;
    Attrs Stat(const std::string& path, bool noFollow);
    // The attributes of the path, of the link's target when it is a link (then isLink is set). A link
    // that leads round in a loop fails with kind 8 and detail "loop", one to nothing with kind 8.
    Attrs StatFollowing(const std::string& path, bool& isLink);
    // Whether the path is a link that leads round in a loop, or through more links than a server
    // follows; false for anything else (a link to something missing too).
    bool LinkLoops(const std::string& path);
    Handle OpenHandle(const std::string& path, unsigned long flags, long mode, int type);
    void CloseHandle(Handle handle);
    // The file's attributes and its whole content; kind 11 past the byte limit.
    std::string ReadAll(Handle handle, uint64_t limit, Attrs& attrs);
    // The folder's entries in ListingOrder and its real path as the server resolved it.
    Listing List(const std::string& folder, std::string& realPath);
    Listing ReadFolder(Handle handle);
    // Writes every byte from offset 0, handing libssh2 a bounded window at a time (it pipelines the
    // window's requests); `step`, when given, is told to the tests once the first bytes went.
    void WriteAll(Handle handle, std::string_view bytes, const char* step = nullptr);
    // The server's fsync; a server without it is no error.
    void Flush(Handle handle);
    // Best effort; never throws (a wait that fails leaves the session unusable). True when the file
    // is gone: removed, or not there.
    bool Remove(const std::string& path);
    // Replaces the file through a temporary file beside it, or writes it in place where it cannot be
    // replaced; succeeds only when the path then holds what was written. A failure after something was
    // written tells what the save may have left (Error::ownAttrs, mayBeGone, oldCopy, newCopy).
    SaveResult Save(const SaveRequest& request);
    // No value: the file is to be written in place instead (its text was not replaced).
    std::optional<SaveResult> SaveThroughTemp(const SaveRequest& request, const Attrs& old);
    // A file that is not there (old without a value) is made with the permission bits `mode`.
    SaveResult WriteInPlace(const SaveRequest& request, const std::optional<Attrs>& old, long mode = 0644);
    // Tells the tests that the save reached the named step.
    void Step(std::string_view name);

    // Runs the step on an open handle and closes the handle after it, also after an error that leaves
    // the session usable (with a pending cancel request set aside for the close); the step's error wins.
    template <class Step>
    void UseHandle(Handle handle, Step step) {
        try {
            step();
        } catch (const Error& error) {
            if (!Unusable(error)) CloseQuietly(handle);
            throw;
        }
        CloseHandle(handle);
    }
    void CloseQuietly(Handle handle);

    // Public-key sign-in: every identity of the SSH agent while the attempt counter is below 5; a
    // private-key file, asking for its passphrase up to three times. A configured file's problems are
    // errors (kinds 6 and 7), a default file's only make the attempt fail.
    bool TryAgent(const std::string& user, int& attempts);
    bool TryKeyFile(const std::string& user, const std::wstring& path, bool configured);

    // The socket as Winsock's SOCKET, so that this header needs no Winsock header.
    using Socket = uintptr_t;
    static constexpr Socket kNoSocket = ~Socket(0);

    Connection* owner;
    Socket socket = kNoSocket;
    // libssh2's sends and receives pass through it in batches; the libssh2 session's abstract pointer.
    std::unique_ptr<Wire> wire;
    _LIBSSH2_SESSION* ssh = nullptr;
    _LIBSSH2_SFTP* channel = nullptr;
    uint64_t deadline = 0;
    bool inWait = false;
    // The temporary files of the running save that are still there although it succeeded.
    std::vector<std::string> stillThere;
    bool hostKnown = false;
    bool promptsCancelled = false;

private:
    void Connect();
    void SetMethods();
    void CheckHostKey();
    void Authenticate();
    bool TryPassword(const std::string& user);
    bool KeyUnpackFailed(int result);
    void KeyboardInteractive(const std::string& user);
    Attrs HandleAttrs(Handle handle);
    // The path's attributes without following a link; no value when nothing is there.
    std::optional<Attrs> Look(const std::string& path);
    // Puts the written temporary file in the target's place: OpenSSH's posix-rename, else the target
    // renamed aside, the temporary file renamed into its place and the old one removed. False when the
    // server refuses to rename the files: the temporary file is gone and the target untouched, to be
    // written in place instead.
    bool Replace(const std::string& target, const Attrs& old, const std::string& temp, const Attrs& written,
                 const CutWrite* cut);
    // Whether the file at the path (links followed) is what the cut write may have left; false when it
    // cannot be read, or is larger than anything that write could leave.
    bool HoldsCutWrite(const std::string& path, const CutWrite& cut);
    bool ReplaceAside(const std::string& target, const std::string& temp, const Attrs& written);
    // Removes a temporary file of ours after the error; one that may still be there (the session can
    // no longer be used, or the removal failed) is named in the error's leftovers.
    void DropTemporary(const std::string& temp, Error& error);
    // The file is to be written in place instead: the temporary file goes first (one that cannot be
    // removed stays named in stillThere). A removal that gave up waiting ends the save with the error.
    void DropForInPlace(const std::string& temp, Error error);
    // The permission bits of a file that a save must make anew.
    long CreateMode(const SaveRequest& request);
    // A plain SFTP rename (no target may exist); libssh2's result.
    int Rename(const std::string& from, const std::string& to);
    // Throws kind 10 unless the path (links followed) has the attributes of what was written.
    void Verify(const std::string& path, const Attrs& written);
    bool LastErrorWouldBlock() const;
    template <class T>
    bool WouldBlock(T result) const {
        if constexpr (std::is_pointer_v<T>) return result == nullptr && LastErrorWouldBlock();
        else return result == -37;  // LIBSSH2_ERROR_EAGAIN
    }
};

}  // namespace sftp
