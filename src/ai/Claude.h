// The client of Anthropic's Claude Messages API: one streamed request per call, sent from a worker
// thread, retried when worth it, cancelled through its token, ended as one outcome. It knows nothing
// of windows, documents or settings: everything comes in the request.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/ClaudeEvents.h"
#include "base/Http.h"

namespace claude {

// What the AI commands ask; every text is UTF-8. The caller wipes apiKey after the call.
struct Request {
    std::string apiKey;    // sent only as the x-api-key header, and masked in every detail
    std::string model;
    std::string effort;    // "low", "medium" or "high"; sent for known models only
    std::string system;    // left out when empty
    std::string user;
    bool proposal = false; // the answer is a JSON object with the strings "text" and "summary"
    std::string baseUrl;   // the API origin; empty for the built-in one
};

// The most answer text one request takes: the model's answers are far shorter. A longer answer ends
// there, cut off with a message saying so, and its transfer stops.
constexpr size_t kAnswerLimit = 8u << 20;

struct Outcome {
    State state = State::Failed;
    ErrorKind kind = ErrorKind::None;
    std::string text;    // all answer text received, also when stopped; empty when onText took it
    std::string detail;  // for the user; never holds the key
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
};

struct ModelInfo {
    const char* id;
    bool serverFallback;
};
extern const ModelInfo KnownModels[6];
// The row of the model id (exact, case-sensitive), or null.
const ModelInfo* FindModel(std::string_view model);

// The address the request goes to: the base (or the built-in origin) without trailing slashes, then
// "/v1/messages".
std::wstring RequestUrl(const Request& request);
std::vector<std::pair<std::wstring, std::wstring>> RequestHeaders(const Request& request);
std::string RequestBody(const Request& request);
// The API's error.message of a failed answer, else "HTTP " and the status.
std::string ErrorDetail(const http::Response& response);

// Waits the seconds in slices of 100 ms; false as soon as the token is seen cancelled.
bool WaitOrCancel(int seconds, const http::Cancel& cancel);

using TextCallback = std::function<void(std::string_view piece)>;
// Runs the request to its end on the calling thread; onText (may be empty) gets each piece of answer
// text as it arrives, and then keeps the only copy: the outcome's text stays empty. The transfer stops
// as soon as the stream has failed or the answer passed kAnswerLimit. Another thread may abort the token
// at any time.
Outcome Send(const Request& request, const http::Cancel& cancel, const TextCallback& onText);

// The clock of WaitOrCancel, replaced by tests so that retry pauses take no real time: `now` in
// milliseconds of a steady clock, `sleep` for at most the given milliseconds. Null restores the real one.
struct Clock {
    int64_t (*now)() = nullptr;
    void (*sleep)(int ms) = nullptr;
};
void SetClockForTests(const Clock* clock);

}  // namespace claude
