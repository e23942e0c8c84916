// A blocking HTTPS client on WinHTTP, with cancellation from another thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Request {
    std::wstring url;                 // absolute address; a fragment is dropped
    std::wstring method = L"POST";
    std::vector<std::pair<std::wstring, std::wstring>> headers;  // sent in this order
    std::string body;                 // sent unchanged
    int timeout = 30000;              // ms: name resolution, connection and sending
    int responseTimeout = 300000;     // ms: the wait for the response and for each piece of the body
    // A streamed body is read in blocks of kBulkBlock without asking first what has come, so a piece
    // may wait until its block is full: for downloads, not for answers shown as they come.
    bool bulkReads = false;
};

struct Response {
    int status = 0;          // 0 when no response was received
    bool stopped = false;    // cancelled, or the sink asked to stop
    std::wstring error;      // empty on success
    std::string body;        // the body when it was not given to the sink
    int retryAfter = -1;     // seconds of a numeric Retry-After header, else -1
};

// The cancel token of one request, or of requests that are to stop together (they may run one after
// another or at the same time, each registering its own request handle). Copies share one state; once
// aborted it stays aborted.
class Cancel {
public:
    struct State {
        std::mutex mutex;
        std::vector<void*> requests;  // the WinHTTP request handles open under this token
        std::atomic<bool> cancelled{false};
    };

    Cancel() : state_(std::make_shared<State>()) {}

    // Sets the cancelled flag and closes the open requests, so a blocked call returns where the system
    // allows it. Callable from any thread, any number of times.
    void Abort() const;
    bool Cancelled() const { return state_->cancelled.load(); }
    State& GetState() const { return *state_; }

private:
    std::shared_ptr<State> state_;
};

// Receives the body of a 2xx response piece by piece; returning false stops the transfer.
using Sink = std::function<bool(std::string_view)>;

// The blocks of bulk reads.
constexpr size_t kBulkBlock = 1u * 1024 * 1024;
// A streamed body is read at most this far ahead of its sink.
constexpr size_t kStreamAhead = 4u * 1024 * 1024;
// An error body beside a sink is collected up to this size, then reading ends silently.
constexpr size_t kErrorBodyLimit = 1048576;
// A body collected without a sink may not grow past this size.
constexpr size_t kBodyLimit = 32u * 1024 * 1024;

// Makes one request and returns its outcome; never throws for network or protocol failures.
//
// The token is copied: the caller may drop or replace its own at any time. After Cancel::Abort, Send
// returns within a tenth of a second with stopped set, also when the server sends nothing and the
// system cannot interrupt the blocked call (Wine cannot): that call then ends on a thread of its own,
// at the latest at its time-out, and touches nothing of the caller's.
//
// The sink runs on the calling thread and never after Send has returned. Once Abort has returned no
// new call of the sink starts; a call already under way when Abort is called runs to its end (and
// its answer no longer matters).
Response Send(const Request& request, const Cancel* cancel = nullptr, const Sink& sink = {});

// Stands in for every Send while set, so that tests script the server's answers; an empty function
// restores the real client.
using Sender = std::function<Response(const Request& request, const Cancel* cancel, const Sink& sink)>;
void SetSenderForTests(Sender sender);

// The origin of an address as Send connects to it: "https://" or "http://", the host in lower case,
// ":" and the port (always written). Empty for an address Send refuses.
std::wstring Origin(std::wstring_view url);

// The system's text of a Windows or WinHTTP error code.
std::wstring ErrorText(DWORD code);
// "127.0.0.1", "::1", "[::1]" or "localhost" in any case.
bool IsLoopbackHost(std::wstring_view host);
// A numeric response header of a request handle (HINTERNET), or -1.
int64_t HeaderNumber(void* request, DWORD infoLevel);

}  // namespace http
