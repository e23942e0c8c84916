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

// Limits of the incoming stream: a header block (up to its blank line) and a body.
constexpr size_t kMaxHeaderBytes = 4096;
constexpr uint64_t kMaxBodyBytes = 16777216;
// The memory a parsed message may take (ParsedCost); a larger one breaks the conversation off. A
// value takes far more memory than its text: "[0,0,...]" a hundred times its bytes.
constexpr uint64_t kMaxMessageCost = 33554432;
// Reading of the server's output stops while the messages waiting to be taken cost this much. With
// the bodies being cut and parsed and the messages the window is working off, a server holds at
// most about 200 MiB.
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
extern const char kTooLargeText[];     // a message above the limits
extern const char kNotReadingText[];   // the server left too much unread

// Cuts a log that grew past limit back to its last keep bytes or so, so that it starts at a line: at
// the start of the line the cut falls in when that keeps it within limit, else after that line.
void TrimLog(std::string& log, size_t limit, size_t keep);

// An upper bound of the memory that the parsed value of a JSON text takes, worked out without parsing
// it: its bytes, and room for each value, member and string the text can hold.
uint64_t ParsedCost(std::string_view body);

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
    size_t scanned = 0;    // bytes of the header being read that were looked at already
    std::string buffer;    // bytes not consumed yet

    // Appends the chunk and hands every complete body to deliver, in order; false when the stream
    // is (or was already) broken.
    bool Feed(std::string_view chunk, const std::function<void(std::string_view body)>& deliver);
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
