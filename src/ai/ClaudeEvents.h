// The reader of a streamed Claude answer: the server-sent events of one HTTP body, fed in chunks of
// any size as they arrive, become the answer text (handed on piece by piece), the token counts, the
// stop reason and the stream's own errors. The client (Claude.h) makes one reader per attempt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace claude {

// How a request ended.
enum class State : int { Done = 0, CutOff = 1, Declined = 2, Failed = 3, Stopped = 4 };

// Why a request failed; None unless the state is Failed.
enum class ErrorKind : int {
    None = 0,
    Unreachable = 1,
    Authentication = 2,
    Billing = 3,
    Permission = 4,
    NotFound = 5,
    TooLarge = 6,
    RateLimited = 7,
    Overloaded = 8,
    Other = 9,
    // A stream that arrived but cannot be read: bad event data, an event past its limit. Asking again
    // would pay for the same answer again, so it is not retried.
    Unreadable = 10,
    // A stream that ended without its stop reason after answer text had come. Not retried either.
    Incomplete = 11,
};

// The kind of an API error type ("rate_limit_error", ...); Other for anything unknown.
ErrorKind ErrorKindOf(std::string_view type);

// The most a line not yet ended, and separately the data of one event, may hold.
constexpr size_t kEventLimit = 16u * 1024 * 1024;

class EventReader {
public:
    using TextCallback = std::function<void(std::string_view piece)>;

    explicit EventReader(TextCallback onText = {}) : onText_(std::move(onText)) {}

    // Processes one chunk of the body. What the body leaves unfinished at its end is dropped.
    void Feed(std::string_view chunk);
    // One line without its line end.
    void Line(std::string_view line);
    // The data of one event (its data lines joined by LF).
    void Event(std::string_view data);
    // Marks the stream failed (kind Unreadable) and drops what is buffered.
    void Fail(std::string message);

    // The results, read when the transfer has ended.
    State state = State::Failed;
    ErrorKind kind = ErrorKind::None;
    std::string text;      // all answer text, in order, unless keepText is cleared
    bool keepText = true;  // cleared by a caller that keeps the pieces itself, so the answer is held once
    std::string message;   // for the user: the API's error message, a refusal's explanation, ...
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
    bool stopSeen = false;  // a non-empty stop reason arrived
    bool failed = false;    // the stream failed; further input is ignored

    // Sees the data of every event before it is read; the tests compare it with a reference parser.
    std::function<void(std::string_view data)> onEventData;

private:
    TextCallback onText_;
    std::string pendingLine_;
    std::string pendingData_;
    bool crPending_ = false;
};

}  // namespace claude
