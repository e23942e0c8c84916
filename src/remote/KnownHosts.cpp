/*
 * Decides whether a server's host key is already on record in known_hosts files, and adds newly
 * trusted keys to such a file. A lookup turns host and port into the recorded name, loads each
 * file afresh into two libssh2 collections, ordinary and revoked, and joins libssh2's answers into
 * one status. Lines pass through PrepareKnownHostsLine on the way, which settles wildcards for the
 * one name being looked up, so a loaded file serves that name alone. Appending runs from first
 * read to last byte under a named mutex. The Base64 and SHA-256 helpers at the end write keys and
 * describe changed ones.
 */
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include "remote/KnownHosts.h"

#include <libssh2.h>

#include <algorithm>
#include <atomic>

#include "base/Text.h"
#include "remote/SshSession.h"

namespace sftp {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kRevokedMarker = "@revoked";

void LowerAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The cases are libssh2's host key type numbers. UNKNOWN makes libssh2 match no entry at all, so
// for other types LookUpHostKey goes on to its second check, which ignores the type.
int KeyTypeMask(int keyType) {
    switch (keyType) {
        case 1: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
        case 3: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
        case 4: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
        case 5: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
        case 6: return LIBSSH2_KNOWNHOST_KEY_ED25519;
        default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// The name is handed over in plain text and the key as raw bytes. libssh2 hashes the name itself
// when it meets a hashed entry, so one call covers both kinds of line.
constexpr int kPlainRaw = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW;

// A typeMask of 0 compares the key with the name's entries of every type. A collection that could
// not be made counts as one without entries.
int Check(LIBSSH2_KNOWNHOSTS* hosts, const std::string& name, std::string_view key, int typeMask,
          libssh2_knownhost** found = nullptr) {
    if (!hosts) return LIBSSH2_KNOWNHOST_CHECK_NOTFOUND;
    return libssh2_knownhost_check(hosts, name.c_str(), key.data(), key.size(), kPlainRaw | typeMask, found);
}

// The last byte of a file, or no value when it is empty or cannot be read.
std::optional<char> LastByte(const std::wstring& path) {
    // Full sharing, so that another program having the file open for writing does not make this
    // look fail.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<char> last;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - 1;
        char c = 0;
        DWORD got = 0;
        if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, &c, 1, &got, nullptr) && got == 1)
            last = c;
    }
    CloseHandle(file);
    return last;
}

}  // namespace

std::string KnownHostName(std::string_view host, int port) {
    std::string name(host);
    LowerAscii(name);
    if (port == 22) return name;
    // "Example.org" with port 2222 becomes "[example.org]:2222"; with port 22 it returned above as
    // "example.org".
    return "[" + name + "]:" + std::to_string(port);
}

bool MatchHostPattern(std::string_view pattern, std::string_view text) {
    // Iterative with one backtracking point: the last "*" seen takes one more byte when the rest fails,
    // which gives the same answers as trying every split, in linear space and without recursion.
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            // Example: "*.b" on "a.x.b". The star first takes nothing, then "a"; "." matches but
            // "b" fails on "x", so the star grows to "a." and then "a.x", after which ".b" fits
            // the rest.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match nothing and were skipped; anything else left needs a byte the text no
    // longer has, so "ab?" fails on "ab".
    return p == pattern.size();
}

bool AcceptableHostName(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        // Bytes from 0x80 up fail whether char is signed (they are below '!') or unsigned (they
        // are above '~').
        if (c < '!' || c > '~') return false;
        switch (c) {
            // Nearly all of these mean something in a host field: a comma parts names, "|" starts
            // a hashed name, brackets hold a name with a port, "*", "?" and "!" make patterns. A
            // colon is allowed, so a bare IPv6 address passes.
            case ',': case '#': case '|': case '[': case ']': case '*': case '?': case '!': case '@': case '\\':
                return false;
            default: break;
        }
    }
    return true;
}

std::optional<KnownHostsLine> PrepareKnownHostsLine(std::string_view line, std::string_view hostName) {
    while (!line.empty() && (line.back() == '\t' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') return std::nullopt;

    KnownHostsLine out;
    if (line.front() == '@') {
        // The marker must be followed by a blank: "@revokedx" is some other marker, and its line
        // is skipped.
        if (line.size() <= kRevokedMarker.size() || line.substr(0, kRevokedMarker.size()) != kRevokedMarker ||
            !IsBlank(line[kRevokedMarker.size()]))
            return std::nullopt;  // a certificate authority or anything else we do not take
        line.remove_prefix(kRevokedMarker.size());
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        out.revoked = true;
    }
    // Measured without the marker and outer blanks, on the text that libssh2 would get.
    if (line.size() > kKnownHostsLineLimit) return std::nullopt;

    size_t blank = line.find_first_of(" \t");
    // A hashed name is Base64, where case counts, so it must go through before the lower-casing
    // below. A line without a blank has no key and is left to libssh2 to refuse.
    if (blank == std::string_view::npos || line.front() == '|') {
        out.text = std::string(line);
        return out;
    }
    std::string field(line.substr(0, blank));
    // The looked-up name is lower-cased already and libssh2 compares plain names exactly, so an
    // entry written as "Example.org" would otherwise not be found.
    LowerAscii(field);
    std::string_view rest = line.substr(blank);
    // Without patterns the whole comma-separated list can stay as it is: libssh2 splits it into
    // names itself.
    if (field.find_first_of("*?!") == std::string::npos) {
        out.text = field + std::string(rest);
        return out;
    }
    bool matched = false;
    for (std::string_view pattern : Split(std::string_view(field), ',')) {
        bool negated = !pattern.empty() && pattern.front() == '!';
        if (negated) pattern.remove_prefix(1);
        if (pattern.size() > 255) continue;
        if (!MatchHostPattern(pattern, hostName)) continue;
        // One negated match rules the line out wherever it stands in the list, even after another
        // pattern has matched.
        if (negated) return std::nullopt;
        matched = true;
    }
    if (!matched) return std::nullopt;
    // The pattern list gives way to the name itself, which libssh2 can compare. For
    // "a.example.org", the line "*.example.org,!b.example.org ssh-rsa KEY" becomes "a.example.org
    // ssh-rsa KEY"; for "b.example.org" it is skipped.
    out.text = std::string(hostName) + std::string(rest);
    return out;
}

KnownHostsFile::KnownHostsFile(const std::wstring& path, std::string_view hostName) {
    StartNetwork();
    session_ = libssh2_session_init_ex(nullptr, nullptr, nullptr, nullptr);
    if (!session_) return;
    ordinary_ = libssh2_knownhost_init(session_);
    revoked_ = libssh2_knownhost_init(session_);
    if (!ordinary_ || !revoked_) return;

    std::string bytes;
    // Both collections exist by now and stay empty, so a file that cannot be read answers like one
    // without entries.
    if (!ReadWholeFile(path, bytes, nullptr, kKnownHostsFileLimit)) return;
    std::string_view rest(bytes);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its LF. Without this test npos + 1 would wrap to 0 and the same
        // text would be read for ever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::optional<KnownHostsLine> prepared = PrepareKnownHostsLine(line, hostName);
        if (!prepared) continue;
        // A line libssh2 cannot read is left out.
        libssh2_knownhost_readline(prepared->revoked ? revoked_ : ordinary_, prepared->text.data(),
                                   prepared->text.size(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
    }
}

// The collections were made from the session and use its memory functions, so the session goes
// last.
KnownHostsFile::~KnownHostsFile() {
    if (ordinary_) libssh2_knownhost_free(ordinary_);
    if (revoked_) libssh2_knownhost_free(revoked_);
    if (session_) libssh2_session_free(session_);
}

HostKeyLookup LookUpHostKey(const std::vector<std::wstring>& files, std::string_view host, int port, int keyType,
                            std::string_view key) {
    const std::string name = KnownHostName(host, port);
    HostKeyLookup result;
    bool matched = false, changed = false;
    for (const std::wstring& path : files) {
        KnownHostsFile file(path, name);
        // Checked before the ordinary entries and without regard to type, so a revoked key is
        // refused even where another line of the file still lists it.
        if (Check(file.Revoked(), name, key, 0) == LIBSSH2_KNOWNHOST_CHECK_MATCH) {
            result.status = 3;
            result.fingerprint.clear();
            result.file = path;
            return result;
        }
        libssh2_knownhost* stored = nullptr;
        int found = Check(file.Ordinary(), name, key, KeyTypeMask(keyType), &stored);
        // The host may be on record with another type of key only. Checking again without the type
        // then gives a mismatch, so a host known by its RSA key that now offers Ed25519 is
        // reported as changed, not as unknown.
        if (found == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND) {
            stored = nullptr;
            found = Check(file.Ordinary(), name, key, 0, &stored);
        }
        if (found == LIBSSH2_KNOWNHOST_CHECK_MATCH) {
            // Only noted: a later file may still revoke this key, so the loop must go on.
            matched = true;
        } else if (found == LIBSSH2_KNOWNHOST_CHECK_MISMATCH && !changed) {
            changed = true;
            result.status = 2;
            result.file = path;
            if (stored && stored->key) {
                // libssh2 hands the stored key back as Base64, while the fingerprint is taken over
                // the raw bytes.
                std::string blob = DecodeBase64(stored->key);
                if (!blob.empty()) result.fingerprint = Fingerprint(blob);
            }
        }
    }
    // A match in one file outweighs a different key in another, so what an earlier or later
    // mismatch filled in is cleared again.
    if (matched) {
        result.status = 0;
        result.fingerprint.clear();
        result.file.clear();
    }
    return result;
}

std::vector<int> KnownKeyTypes(const std::vector<std::wstring>& files, std::string_view host, int port) {
    static constexpr int kOrder[] = {6, 5, 4, 3, 1};
    const std::string name = KnownHostName(host, port);
    std::vector<int> types;
    for (const std::wstring& path : files) {
        KnownHostsFile file(path, name);
        for (int type : kOrder) {
            // A type keeps the place where it was first found: with RSA in the first file and
            // Ed25519 and RSA in the second, the result is 1, 6.
            if (std::find(types.begin(), types.end(), type) != types.end()) continue;
            // No recorded key is ever "x": a mismatch says the host has an entry of this type.
            if (Check(file.Ordinary(), name, "x", KeyTypeMask(type)) == LIBSSH2_KNOWNHOST_CHECK_MISMATCH)
                types.push_back(type);
        }
    }
    return types;
}

namespace {
constexpr unsigned kLockWaitMs = 10000;
std::atomic<unsigned> lockWaitMs{kLockWaitMs};

// The lock's name: the file's full path without regard to case, hashed (FNV-1a), as a mutex name may
// hold no backslash and is short.
std::wstring LockName(const std::wstring& file) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A result as large as the buffer or larger is the size needed, terminator included; on
    // success it is the length without the terminator. That is why the resize below cuts to n, and
    // to nothing on failure, when the path as given is used.
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(n > 0 && n < full.size() ? n : 0);
    if (full.empty()) full = file;
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : full) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    _snwprintf(name, 64, L"Local\\Orvane.known_hosts.%016llx", static_cast<unsigned long long>(hash));
    name[63] = 0;
    return name;
}
}  // namespace

KnownHostsLock::KnownHostsLock(const std::wstring& file) {
    // Made unowned, so that the wait below is the one way to get it, whether this call made the
    // mutex or opened one that was there.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, LockName(file).c_str());
    if (!mutex) return;
    mutex_ = mutex;
    const DWORD waited = WaitForSingleObject(mutex, lockWaitMs.load());
    // Abandoned: its holder ended while holding it; the file is whole either way (appends add whole
    // lines, a rewrite replaces the file in one step), and the lock is ours now.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

KnownHostsLock::~KnownHostsLock() {
    // A Windows mutex belongs to the thread that took it, so the lock must be destroyed on the
    // thread that made it.
    if (held_) ReleaseMutex(static_cast<HANDLE>(mutex_));
    if (mutex_) CloseHandle(static_cast<HANDLE>(mutex_));
}

void SetKnownHostsLockWaitForTests(unsigned milliseconds) { lockWaitMs = milliseconds ? milliseconds : kLockWaitMs; }

bool AppendKnownHost(const std::wstring& file, std::string_view host, int port, std::string_view keyTypeName,
                     std::string_view key) {
    if (!AcceptableHostName(host)) return false;
    // From the look at the last byte to the end of the write: a rewrite in between would drop the line.
    KnownHostsLock lock(file);
    if (!lock.Held()) return false;
    std::string text;
    std::optional<char> last = LastByte(file);
    if (last && *last != '\n') text += '\n';
    text += KnownHostName(host, port);
    text += ' ';
    text += keyTypeName;
    text += ' ';
    text += EncodeBase64(key, true);
    text += '\n';

    std::wstring folder = ParentFolder(file);
    // "C:" alone means the current folder of that drive; the backslash makes it the root.
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    EnsureFolder(folder);
    // Append access puts the bytes at the end of the file as it is then, and sharing only reading
    // keeps other writers out until the handle is closed.
    HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(handle);
    return ok;
}

std::string Fingerprint(std::string_view key) {
    unsigned char digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    bool ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    ok = ok && BCRYPT_SUCCESS(BCryptHash(algorithm, nullptr, 0,
                                         reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                                         static_cast<ULONG>(key.size()), digest, sizeof digest));
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) return {};
    // The 32 digest bytes are 256 bits: 42 full characters and one for the 4 bits left, so 43
    // after the prefix.
    return "SHA256:" + EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest), false);
}

std::string EncodeBase64(std::string_view bytes, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 63];
        }
    }
    // The 2 or 4 bits left are filled up with zeros on the right. The byte "M" (01001101) gives
    // 010011, "T", then 01 becomes 010000, "Q"; padding makes it "TQ==".
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
    if (pad)
        while (out.size() % 4 != 0) out += '=';
    return out;
}

std::string DecodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=' || c == '\r' || c == '\n' || c == ' ') continue;
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        else return {};
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        // "TQ==" gives 12 bits, 010011 010000: the top 8 are "M" and the last 4 stay behind
        // unused.
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

}  // namespace sftp
