// The records that the SSH and SFTP layer hands around (its error, the questions it asks the user and
// their answers, file attributes, listings and saves) and sftp::Connection, one server's job queue
// with the worker thread that runs the jobs on its session.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sftp {

// The attributes of a remote file; what the server did not send is 0.
struct Attrs {
    uint64_t size = 0;
    uint64_t mtime = 0;        // seconds since 1970
    uint32_t permissions = 0;  // POSIX mode with the file-type bits
    uint32_t uid = 0;
    uint32_t gid = 0;
    bool ownerKnown = false;
};
constexpr uint32_t kTypeMask = 0xF000, kFolderType = 0x4000, kFileType = 0x8000, kLinkType = 0xA000;
inline bool IsFolder(const Attrs& a) { return (a.permissions & kTypeMask) == kFolderType; }
inline bool IsRegularFile(const Attrs& a) { return (a.permissions & kTypeMask) == kFileType; }
inline bool IsLink(const Attrs& a) { return (a.permissions & kTypeMask) == kLinkType; }

// A write in place of ours that was cut off: it wrote `bytes` from the file's start over a file of
// `oldSize` bytes (0: none was there). What reached the server cannot be read back at once, and the
// server may go on writing what it had been sent for a while after the connection dropped.
struct CutWrite {
    std::string bytes;
    uint64_t oldSize = 0;
};
// Whether `now`, the whole content of the file, is what such a write may have left at some moment:
// the start of its bytes, reaching at least to the old file's end, or all of them. A file that still
// holds old bytes after the written start is not told from someone else's change, so it is not taken
// for ours.
bool LeftByCutWrite(std::string_view now, const CutWrite& cut);

// The one error of the remote layer, thrown on a connection's worker.
//  1 cancelled, 2 connection lost, 3 network, 4 host key refused, 5 sign-in refused, 6 key format,
//  7 passphrase, 8 missing, 9 permission, 10 changed on the server, 11 too large, 12 unsupported,
//  13 other.
struct Error {
    int kind = 13;
    std::string detail;    // a short key word ("host", "timed out" ...) or libssh2's message
    bool damaged = false;  // failed while the target file was being written in place
    // What a failed save may have left at its path through its own writing: the attributes the file
    // may have now (beside those it had before), whether no file may be there at all, and where a save
    // cut off between its two renames left the old text and the new (both beside the file).
    std::vector<Attrs> ownAttrs;
    bool mayBeGone = false;
    std::string oldCopy, newCopy;
    // Every temporary file of ours that the failed save may have left beside the file (the two copies
    // above among them).
    std::vector<std::string> leftovers;
    // A write in place cut off (with `damaged`): what it wrote, by which the file is known as its
    // doing later, whatever the server still wrote after the failure.
    std::shared_ptr<const CutWrite> cutWrite;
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

// A password, passphrase or typed answer. Its bytes are overwritten with zeros when it is destroyed,
// moved from, assigned over or wiped, so no copy outlives its use (a short text lives inside the string
// object itself and would otherwise stay behind after a move).
class Secret {
public:
    Secret() = default;
    Secret(const std::string& text) : text_(text) {}
    Secret(std::string&& text) : text_(text) { Scrub(text); }
    Secret(const char* text) : text_(text ? text : "") {}
    Secret(const Secret& other) : text_(other.text_) {}
    Secret(Secret&& other) noexcept : text_(other.text_) { other.Wipe(); }
    Secret& operator=(const Secret& other) {
        if (this != &other) {
            Wipe();
            text_ = other.text_;
        }
        return *this;
    }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            Wipe();
            text_ = other.text_;
            other.Wipe();
        }
        return *this;
    }
    ~Secret() { Wipe(); }

    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }
    bool empty() const { return text_.empty(); }
    size_t size() const { return text_.size(); }
    bool operator==(const Secret& other) const { return text_ == other.text_; }
    // Zeroes every byte (the whole buffer, not only the text) and empties the text.
    void Wipe() { Scrub(text_); }

private:
    static void Scrub(std::string& text);
    std::string text_;
};

// The user's reply. Whoever holds one wipes it when done.
struct Answer {
    bool accepted = false;
    std::vector<Secret> responses;
    void Wipe();
};

// Keeps ASCII letters, digits and "-._~/+," and writes every other byte as "%" and two upper-case
// hexadecimal digits.
std::string PercentEncode(std::string_view text);
// The reverse: "%" and two hexadecimal digits (either case) give that byte; any other "%" stays as it is.
std::string PercentDecode(std::string_view text);

// The time limits of a session's waits, in milliseconds. Tests shorten them.
struct Deadlines {
    unsigned connectMs = 15000;   // TCP connect, per address
    unsigned exchangeMs = 20000;  // key exchange, SFTP start, each SFTP request
    unsigned signInMs = 30000;    // the sign-in, renewed after every answered question
    unsigned folderMs = 60000;    // reading one folder: past it the listing ends with what it has
};

// What a connection is built with; read-only once the connection exists.
struct Options {
    std::vector<std::wstring> knownHostsFiles;  // read for the host-key check, in order
    std::wstring ownKnownHosts;                 // where newly trusted keys are appended
    std::wstring sshFolder;                     // default key files (automatic sign-in only)
    std::wstring keyFile;                       // the configured private-key file
    bool automatic = false;                     // try the SSH agent, then the default key files
    std::function<Secret()> savedPassword;                  // empty text: none saved
    std::function<void(const Secret&)> rememberPassword;      // a typed password the server took
    std::function<Answer(const Question&)> ask;             // blocks the worker until answered
    std::function<void(bool)> stateChanged;                 // true: opened, false: closed
    int idleCloseSeconds = 300;
    int keepAliveSeconds = 30;
    bool safeSave = true;
    Deadlines deadlines;
    // Tests: told at the named steps of a save ("temp writing", "temp flushing", "temp written",
    // "renaming", "renamed aside", "replaced", "in place writing", "in place written"), with the session.
    std::function<void(class Session&, std::string_view step)> stepForTests;
};

struct Entry {
    std::string name;  // exactly as the server sent it
    Attrs attrs;
};

// A folder's entries in ListingOrder: at most 10,000. Reading stops at the entry after them, and when
// the folder's time is up; `more` then says the folder holds (or may hold) entries not read.
constexpr size_t kListingLimit = 10000;
struct Listing {
    std::vector<Entry> entries;
    bool more = false;
};

struct SaveRequest {
    std::string path;
    std::string bytes;              // the whole new content, already encoded
    std::optional<Attrs> expected;  // the file must still have this size and time,
    bool throughTemp = false;       // an existing file may be replaced through a temporary file
    std::vector<Attrs> alsoExpected;  // or, beside `expected`, one of these (left by a failed save of ours)
    bool goneExpected = false;        // or, beside `expected`, be missing (moved aside by a failed save of ours)
    // A file that is not there is made with these permission bits (0: those of keptOld when it is
    // there, else 0644): the mode the file had when it was read or last saved.
    uint32_t createMode = 0;
    // Where a failed save of ours moved the old file aside, and every temporary file that failed saves
    // of ours left beside it: a save that succeeds removes them.
    std::string keptOld;
    std::vector<std::string> leftovers;
    // Or, beside `expected`, hold what a write in place of ours that was cut off may have left (read
    // and compared with what it wrote), also while the server is still writing it: then too the file
    // must hold what this save wrote once it is done.
    std::shared_ptr<const CutWrite> cutWrite;
};
struct SaveResult {
    Attrs attrs;           // of the file after the save, links followed
    bool inPlace = false;  // the old file was written over
    // Temporary files of ours beside the file that could not be removed (of the request's leftovers,
    // or of this save): still there, for a later save to remove.
    std::vector<std::string> leftovers;
};
// Whether the path names a temporary file that our saves make beside the file `path`: ".orvane-"
// and 16 lower-case hexadecimal digits, in the same folder.
bool IsTemporaryOf(std::string_view path, std::string_view temporary);

// Folders first; then names without regard to ASCII case, a prefix before the longer name; then bytes.
bool ListingOrder(const Entry& a, const Entry& b);
// Server paths ("/" separated, UTF-8).
std::string RemoteJoin(std::string_view folder, std::string_view name);
std::string RemoteName(std::string_view path);
std::string RemoteFolder(std::string_view path);

class Session;

// One queued piece of work of a connection.
struct Job {
    uint64_t id = 0;
    std::function<void(Session&)> run;
    std::function<void(const Error&)> failed;  // may be empty
    bool onlyIfOpen = false;                    // fail with kind 2 instead of opening a session
};

// One server's channel: a queue of jobs and one detached worker thread that opens the session when a
// job needs it, runs the jobs in order, keeps the session alive, closes it when idle and ends on Stop.
// Callbacks run on the worker (for jobs that Cancel removes, on the cancelling thread).
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(std::string user, std::string host, int port, Options options);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Makes the connection and starts its worker; throws std::system_error when no thread can be made.
    static std::shared_ptr<Connection> Make(std::string user, std::string host, int port, Options&& options);

    uint64_t Post(std::function<void(Session&)> run, std::function<void(const Error&)> failed, bool onlyIfOpen);
    // Attributes of the path, of a link's target when it is a link (then true is passed along).
    void Stat(std::string path, std::function<void(const Attrs&, bool)> done, std::function<void(const Error&)> failed,
              bool onlyIfOpen);
    void Read(std::string path, uint64_t limit, std::function<void(std::string&&, const Attrs&)> done,
              std::function<void(const Error&)> failed);
    void List(std::string folder, std::function<void(Listing&&, std::string&&)> done,
              std::function<void(const Error&)> failed);
    void Save(SaveRequest request, std::function<void(const SaveResult&)> done,
              std::function<void(const Error&)> failed);
    // Fails every queued job with kind 1 on the calling thread and asks the running one to give up.
    void Cancel();
    // Asks the worker to end: the running job gives up, queued ones fail with kind 1. Returns at once.
    void Stop();

    const std::string user;  // UTF-8
    const std::string host;  // UTF-8
    const int port;
    const Options options;
    // Set from another thread to make the session's waits give up with kind 1.
    std::atomic<bool> cancelRequested{false};
    // An open document uses this server: no idle close.
    std::atomic<bool> inUse{false};

private:
    static void WorkerMain(std::shared_ptr<Connection> self);
    void Work();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> queue;
    uint64_t nextJobId = 1;
    uint64_t currentJob = 0;
    bool stopping = false;
};

}  // namespace sftp
