// The byte stream between the editor and one language-server process: JSON-RPC messages framed with
// "Content-Length" headers over the process's standard streams, with back-pressure both ways, merged
// document changes, a bounded log of what the server writes to standard error and an orderly
// teardown. Each running server owns one transport; the transport knows nothing of requests or ids.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Json.h"
#include "base/Process.h"

namespace lsp {

// Limits of the incoming stream: a header block (up to its blank line), a body that is kept to be
// parsed, and a body at all. A longer body than kMaxBodyBytes is read past without being kept and
// refused as too large; one longer than kMaxFrameBytes breaks the stream.
constexpr size_t kMaxHeaderBytes = 4096;
constexpr uint64_t kMaxBodyBytes = 16777216;
constexpr uint64_t kMaxFrameBytes = 134217728;
// The memory a parsed message may take (ParsedCost); a larger one is refused unparsed, and only its
// own request fails. Real answers take ten to fifteen times their bytes: 8,000 locations (1.1 MB)
// about 11 MB, 10,000 completion items of a busy server (2.9 MB) about 37 MB.
constexpr uint64_t kMaxMessageCost = 67108864;
// Reading of the server's output stops while the messages waiting to be taken cost this much. With
// the body being cut, the message being parsed, those waiting and those the window is working off, a
// server holds at most about a quarter of a gigabyte.
constexpr uint64_t kInboundLimit = 33554432;
// Writing stops while this many bytes wait for the server's input, and looks again this often.
constexpr uint64_t kOutboundLimit = 1048576;
constexpr int kOutboundRecheckMs = 20;
// A server that leaves this many bytes of messages unread in the queue is not reading: it is ended.
constexpr uint64_t kOutboundQueueLimit = 33554432;
// The standard-error log is cut back to its last kLogKeep bytes or so, from a line's start, once it
// grows past kLogLimit.
constexpr size_t kLogLimit = 1310720;
constexpr size_t kLogKeep = 1048576;

extern const char kBadStreamText[];    // "The server wrote something that isn't a language server's message."
extern const char kNotJsonText[];      // "The server wrote something that isn't JSON: "
extern const char kLineFeedText[];     // a header line ended by a line feed alone
extern const char kTooLargeText[];     // a body longer than kMaxFrameBytes
extern const char kNotReadingText[];   // the server left too much unread

// Cuts a log that grew past limit back to its last keep bytes or so, so that it starts at a line: at
// the start of the line the cut falls in when that keeps it within limit, else after that line.
void TrimLog(std::string& log, size_t limit, size_t keep);

// An upper bound of the memory that parsing a JSON text takes, worked out from the text without
// parsing it: the block of each array and object at the size it grows to, each string too long to be
// kept inside its value, and the largest block once more for its growing.
uint64_t ParsedCost(std::string_view body);

// The "id" and "method" of a message read from its bytes, for one that is too large to be parsed: the
// top-level members of those names whose values are a number or a string of a few dozen bytes. The
// bytes may come in any number of pieces.
class MessageHead {
public:
    void Feed(std::string_view bytes);
    json::Value Id() const;       // null when none could be read
    std::string Method() const;   // empty when none could be read

private:
    static constexpr size_t kKeep = 64;  // bytes kept of a name or a value
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool afterColon_ = false;     // a value of the top-level object is being read
    std::string text_;            // the top-level string being read, or the value, as written
    bool textCut_ = false;
    std::string key_;             // the name of the member whose value is being read
    std::string id_, method_;     // as written
};

// A message refused for its size, with what could be read of it without parsing it.
struct Refused {
    json::Value id;        // null when it has none that could be read
    std::string method;    // empty for an answer, or when it could not be read
    uint64_t bytes = 0;    // the body's length
    uint64_t cost = 0;     // what parsing it would take; 0 for a body too long to be kept
};

// The length of a header block (the lines before the blank line): the last "Content-Length" line's
// number. None when there is no such line, its value is not a plain decimal number that fits 64
// bits, or another line has no ':'.
std::optional<uint64_t> ParseHeader(std::string_view block);
// "Content-Length: N\r\n\r\n" and the body.
std::string FrameMessage(std::string_view body);

// Cuts a byte stream into message bodies. Once broken it stays broken and takes nothing more.
struct Framer {
    bool broken = false;
    const char* why = "";  // the text of the failure once broken
    bool inBody = false;
    uint64_t expected = 0;
    uint64_t skipped = 0;  // bytes of a body too long to be kept that were read past
    MessageHead head;      // of that body
    size_t scanned = 0;    // bytes of the header being read that were looked at already
    std::string buffer;    // bytes not consumed yet

    // Appends the chunk and hands every complete body to deliver, in order, and the head and length of
    // every body longer than kMaxBodyBytes to skip once it was read past; false when the stream is (or
    // was already) broken.
    bool Feed(std::string_view chunk, const std::function<void(std::string_view body)>& deliver,
              const std::function<void(const MessageHead& head, uint64_t length)>& skip = {});
};

// One entry of the outgoing queue: a plain message, or a document's didOpen or didChange whose
// JSON the writer builds from the shared text when the entry leaves the queue.
struct OutItem {
    std::string body;  // the JSON of a plain message, used when text is null
    std::string uri;
    std::string languageId;
    int64_t version = 0;
    std::shared_ptr<const std::string> text;
    bool open = false;
};

// What Take hands over.
struct Inbound {
    std::vector<json::Value> messages;  // in arrival order
    bool exited = false;
    int exitCode = 0;
    std::string error;  // the failure that stopped the transport, empty when none
    bool outputEnded = false;  // the server's output ended (it may still run)
    std::vector<Refused> refused;  // messages too large to be read, in arrival order
};

class Transport {
public:
    struct Impl;

    // wake is called on a process thread, with the transport's lock held, when messages or the exit
    // wait and no earlier wake-up is pending; it returns whether the wake-up was posted. It must not
    // call back into the transport.
    explicit Transport(std::function<bool()> wake);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Starts the process (its standard error always separate) and the writer thread; error receives
    // the Windows error of the start, 0 when it started. A writer that cannot be made ends the
    // process again and fails the start.
    bool Start(const proc::Spec& spec, unsigned long* error);
    // Queues a whole JSON-RPC message; never blocks on the server. A queue that a server left unread
    // past kOutboundQueueLimit ends the server (kNotReadingText) and takes the message no more.
    void Send(json::Value message);
    // Queues a document's didOpen (open) or didChange. A didChange of a document that has one waiting
    // since its didOpen, whatever waits behind it, takes the newer version and text in that one's
    // place, so that the queue holds one text of a document however long the server does not read.
    void SendDoc(std::string uri, std::string languageId, int64_t version, std::shared_ptr<const std::string> text,
                 bool open);
    // Everything waiting: the messages, the exit and the failure text.
    Inbound Take();
    // What the server wrote to standard error, its last megabyte or so.
    std::string Log();
    // The cost (ParsedCost) of the messages waiting to be taken.
    uint64_t UnreadCost();
    // The bytes given to the server's input and not read by it while more messages wait to be
    // written; 0 while the writer can go on (or has nothing to write). The same count tick after tick
    // means the server reads nothing.
    uint64_t BlockedInput();
    // Ends the process; its end is reported as any other, with the reason (when given) as its error.
    void Kill(std::string why = {});

    // Tests hold the writer back to watch what gathers in the queue; releasing lets it go on.
    void HoldWriterForTests(bool hold);

private:
    friend void RetireTransport(std::unique_ptr<Transport>& owner);
    std::unique_ptr<Impl> impl_;
};

// Empties owner and destroys its transport on a thread of its own, so that the caller does not wait
// for the process to end; the process is killed at once.
void RetireTransport(std::unique_ptr<Transport>& owner);

// Makes the client's threads (a transport's writer, a retired transport's teardown, background
// jobs); throws std::system_error when the system cannot make one. Tests replace it to stand for such
// a system; null restores the standard one.
using ThreadStarter = std::thread (*)(std::function<void()> body);
std::thread StartThread(std::function<void()> body);
// Runs the body on a thread that nobody waits for (through the test's starter when one is set);
// throws std::system_error when no thread can be made.
void StartDetached(std::function<void()> body);
void SetThreadStarterForTests(ThreadStarter starter);

}  // namespace lsp
