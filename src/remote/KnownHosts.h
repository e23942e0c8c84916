// Host keys trusted through known_hosts files in OpenSSH's format: the user's own file (read only)
// and the program's own (appended to when the user trusts a key). libssh2's known-host collections
// match plain and hashed names; wildcards and negation are resolved here before a line reaches them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _LIBSSH2_SESSION;
struct _LIBSSH2_KNOWNHOSTS;

namespace sftp {

// Reading stops there: a damaged file never makes us allocate without bound.
constexpr uint64_t kKnownHostsFileLimit = 256ull << 20;
constexpr size_t kKnownHostsLineLimit = 1048575;

// The name a host is recorded under: ASCII letters lower-cased; "[name]:port" unless the port is 22.
std::string KnownHostName(std::string_view host, int port);

// "*" any run of bytes, "?" one byte, anything else itself. Both sides already lower-cased.
bool MatchHostPattern(std::string_view pattern, std::string_view text);

// A host name fit for connecting to and for writing into a known_hosts file: 1 to 255 printable ASCII
// bytes, none of them a blank or one of , # | [ ] * ? ! @ and backslash.
bool AcceptableHostName(std::string_view host);

// One line of a known_hosts file as libssh2 is to read it, for the looked-up name: no value when the
// line is skipped (blank, comment, other markers, too long, wildcards not matching or negated).
struct KnownHostsLine {
    bool revoked = false;
    std::string text;
};
std::optional<KnownHostsLine> PrepareKnownHostsLine(std::string_view line, std::string_view hostName);

// One known_hosts file read into an ordinary and a revoked collection, for one looked-up name.
class KnownHostsFile {
public:
    KnownHostsFile(const std::wstring& path, std::string_view hostName);
    ~KnownHostsFile();
    KnownHostsFile(const KnownHostsFile&) = delete;
    KnownHostsFile& operator=(const KnownHostsFile&) = delete;
    _LIBSSH2_KNOWNHOSTS* Ordinary() const { return ordinary_; }
    _LIBSSH2_KNOWNHOSTS* Revoked() const { return revoked_; }

private:
    _LIBSSH2_SESSION* session_ = nullptr;
    _LIBSSH2_KNOWNHOSTS* ordinary_ = nullptr;
    _LIBSSH2_KNOWNHOSTS* revoked_ = nullptr;
};

struct HostKeyLookup {
    int status = 1;           // 0 known, 1 unknown, 2 changed, 3 revoked
    std::string fingerprint;  // of the key on record, for a changed key
    std::wstring file;        // the file of the changed or revoked entry
};

// Looks a server's key (libssh2's type number, raw blob) up in the files, in order: a revoked entry
// anywhere wins, then a match anywhere, then the first file's changed entry.
HostKeyLookup LookUpHostKey(const std::vector<std::wstring>& files, std::string_view host, int port, int keyType,
                            std::string_view key);
// The key types the files hold for the host (revoked entries aside): the first file's first, each
// file's in the order Ed25519, ECDSA P-521, P-384, P-256, RSA.
std::vector<int> KnownKeyTypes(const std::vector<std::wstring>& files, std::string_view host, int port);
// Held by every change of a known_hosts file of ours (an append by a connection's worker, the Known
// Hosts dialog's rewrite) in every Orvane process: a named mutex of the file's full path, so that a
// key trusted during a rewrite, here or in another process on the same data folder, is never lost with
// it. A holder that died leaves the lock to the next one.
class KnownHostsLock {
public:
    explicit KnownHostsLock(const std::wstring& file);
    ~KnownHostsLock();
    KnownHostsLock(const KnownHostsLock&) = delete;
    KnownHostsLock& operator=(const KnownHostsLock&) = delete;
    // False when the lock could not be made or was not had within the time limit: change nothing then.
    bool Held() const { return held_; }

private:
    void* mutex_ = nullptr;
    bool held_ = false;
};
// How long a change waits for another holder of the lock; tests shorten it (0 puts 10 s back).
void SetKnownHostsLockWaitForTests(unsigned milliseconds);

// Appends "name type base64" and LF to the file (an LF first when its last line lacks one); false
// without writing for a host that is not acceptable, and when not every byte was written.
bool AppendKnownHost(const std::wstring& file, std::string_view host, int port, std::string_view keyTypeName,
                     std::string_view key);

// "SHA256:" and the unpadded Base64 of the key's SHA-256 digest, as OpenSSH shows it.
std::string Fingerprint(std::string_view key);

// Base64 of RFC 4648; "=" padding only when asked.
std::string EncodeBase64(std::string_view bytes, bool pad);
// Skips "=", CR, LF and spaces wherever they stand; any other byte outside the alphabet (a tab too)
// makes the whole result empty; bits left over at the end are dropped.
std::string DecodeBase64(std::string_view text);

}  // namespace sftp
