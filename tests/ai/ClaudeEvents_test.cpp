#include "ai/ClaudeEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Text.h"
#include "ClaudeTestSupport.h"
#include "support/TestSupport.h"

using claude::ErrorKind;
using claude::EventReader;
using claude::State;

namespace {

using claudetest::KindName;
using claudetest::StateName;

// Everything a reader ends with, in one comparable record.
struct Seen {
    std::string text;
    std::vector<std::string> pieces;
    std::vector<std::string> payloads;
    std::string state, kind, message;
    int64_t inputTokens = 0, outputTokens = 0;
    bool stopSeen = false, failed = false;

    std::string Describe() const {
        std::string out = "state " + state + ", kind " + kind + ", message \"" + message + "\", text \"" + text +
                          "\", tokens " + std::to_string(inputTokens) + "/" + std::to_string(outputTokens) +
                          (stopSeen ? ", stop seen" : "") + (failed ? ", failed" : "") + ", pieces";
        for (const auto& p : pieces) out += " [" + p + "]";
        return out;
    }
};

// Feeds the stream cut into the given chunks and collects what the reader yields.
Seen Read(const std::vector<std::string_view>& chunks) {
    Seen seen;
    EventReader reader([&](std::string_view piece) { seen.pieces.emplace_back(piece); });
    reader.onEventData = [&](std::string_view data) { seen.payloads.emplace_back(data); };
    for (std::string_view chunk : chunks) reader.Feed(chunk);
    seen.text = reader.text;
    seen.state = StateName(reader.state);
    seen.kind = KindName(reader.kind);
    seen.message = reader.message;
    seen.inputTokens = reader.inputTokens;
    seen.outputTokens = reader.outputTokens;
    seen.stopSeen = reader.stopSeen;
    seen.failed = reader.failed;
    return seen;
}

bool SameResults(const Seen& a, const Seen& b) {
    return a.text == b.text && a.pieces == b.pieces && a.payloads == b.payloads && a.state == b.state &&
           a.kind == b.kind && a.message == b.message && a.inputTokens == b.inputTokens &&
           a.outputTokens == b.outputTokens && a.stopSeen == b.stopSeen && a.failed == b.failed;
}

std::vector<std::string> Strings(const json::Value& array) {
    std::vector<std::string> out;
    for (const json::Value& item : array.items) out.push_back(item.text);
    return out;
}

// Where this reader and the browsers' event-source parsing (eventsource-parser) part on purpose: the
// reference's payloads, changed into the ones this reader yields.
struct ByDesign {
    const char* name;
    const char* why;
    void (*adjust)(std::vector<std::string>& reference, const std::vector<std::string>& ours);
};
constexpr char kFinalCr[] =
    "a CR at the very end of the body ends its line at once; the reference waits for a LF that never comes";
void LastEventToo(std::vector<std::string>& reference, const std::vector<std::string>& ours) {
    if (ours.size() == reference.size() + 1) reference.push_back(ours.back());
}
const ByDesign kByDesign[] = {
    {"data lines without a colon", "an event whose data is empty is dropped, not dispatched with empty data",
     [](std::vector<std::string>& reference, const std::vector<std::string>&) {
         std::erase(reference, std::string());
     }},
    {"cr line ends", kFinalCr, LastEventToo},
    {"mixed line ends", kFinalCr, LastEventToo},
};

}  // namespace

// Every stream of tests/data/ai/event_streams.json, whole, cut at every byte into two chunks and fed one
// byte at a time, gives the table's results each time; the events it finds are those that
// eventsource-parser finds in it (fixtures/claude/event_payloads.json), but for the listed differences.
TEST(ClaudeEvents, StreamsAtEverySplitPoint) {
    std::string tableText;
    ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(L"ai\\event_streams.json"), tableText));
    std::optional<json::Value> table = json::Parse(tableText);
    ASSERT_TRUE(table);
    std::optional<json::Value> reference = json::Parse(testsupport::ReadBuiltFixture(L"claude", L"event_payloads.json"));
    ASSERT_TRUE(reference) << "fixtures\\claude\\event_payloads.json is missing or broken";

    size_t checked = 0;
    for (const json::Value& c : table->Get("cases").items) {
        const std::string name = c.Get("name").text;
        const std::string& stream = c.Get("stream").text;
        const json::Value& expect = c.Get("expect");
        SCOPED_TRACE(name);

        const Seen whole = Read({stream});
        EXPECT_EQ(whole.text, expect.Get("text").text);
        EXPECT_EQ(whole.pieces, Strings(expect.Get("pieces")));
        EXPECT_EQ(whole.state, expect.Get("state").text);
        EXPECT_EQ(whole.kind, expect.Get("kind").text);
        const std::string& message = expect.Get("message").text;
        if (!message.empty() && message.back() == '*')
            EXPECT_EQ(whole.message.substr(0, message.size() - 1), message.substr(0, message.size() - 1));
        else
            EXPECT_EQ(whole.message, message);
        EXPECT_EQ(whole.inputTokens, expect.Get("inputTokens").integer);
        EXPECT_EQ(whole.outputTokens, expect.Get("outputTokens").integer);
        EXPECT_EQ(whole.stopSeen, expect.Get("stopSeen").boolean);
        EXPECT_EQ(whole.failed, expect.Get("failed").boolean);

        // Until the reader fails it sees every event the reference sees.
        std::vector<std::string> want = Strings(reference->Get(name));
        for (const ByDesign& d : kByDesign)
            if (name == d.name) d.adjust(want, whole.payloads);
        if (whole.failed) want.resize(std::min(want.size(), whole.payloads.size()));
        EXPECT_EQ(whole.payloads, want) << "the events differ from eventsource-parser's";

        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            std::string_view s(stream);
            const Seen split = Read({s.substr(0, cut), s.substr(cut)});
            if (!SameResults(split, whole)) {
                ADD_FAILURE() << "cut at byte " << cut << ": " << split.Describe() << "\n  whole: " << whole.Describe();
                break;
            }
        }
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < stream.size(); ++i) bytes.push_back(std::string_view(stream).substr(i, 1));
        const Seen single = Read(bytes);
        EXPECT_TRUE(SameResults(single, whole)) << "one byte at a time: " << single.Describe();
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

// A line left unfinished may hold 16 MiB; one byte more fails the reader at once, whether it comes in
// the same chunk or the next, and so does the data of one event past 16 MiB. Nothing is read after.
TEST(ClaudeEvents, SixteenMebibyteLimits) {
    const std::string full(claude::kEventLimit, 'a');
    const std::string tooLong = "An event in the stream is too long";
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool fails;
    } cases[] = {
        {"unfinished line of exactly the limit", {full}, false},
        {"unfinished line one byte over in one chunk", {full + "a"}, true},
        {"one byte over in the next chunk", {full, "a"}, true},
        {"ended line of the limit", {"data:" + full.substr(5) + "\n"}, false},
        {"event data over the limit in two lines",
         {"data: " + std::string(claude::kEventLimit / 2, 'x') + "\n", "data: " + std::string(claude::kEventLimit / 2, 'y') + "\n"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventReader reader;
        for (const std::string& chunk : c.chunks) reader.Feed(chunk);
        EXPECT_EQ(reader.failed, c.fails);
        if (!c.fails) continue;
        EXPECT_EQ(reader.kind, ErrorKind::Unreadable);
        EXPECT_EQ(reader.message, tooLong);
        EXPECT_EQ(reader.state, State::Failed);
        reader.Feed("\n\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n");
        EXPECT_FALSE(reader.stopSeen) << "a failed reader reads nothing more";
    }
}

TEST(ClaudeEvents, ErrorKindOfTypes) {
    const struct {
        const char* type;
        ErrorKind kind;
    } cases[] = {
        {"authentication_error", ErrorKind::Authentication}, {"billing_error", ErrorKind::Billing},
        {"permission_error", ErrorKind::Permission},         {"not_found_error", ErrorKind::NotFound},
        {"request_too_large", ErrorKind::TooLarge},          {"rate_limit_error", ErrorKind::RateLimited},
        {"overloaded_error", ErrorKind::Overloaded},         {"api_error", ErrorKind::Overloaded},
        {"invalid_request_error", ErrorKind::Other},         {"", ErrorKind::Other},
        {"API_ERROR", ErrorKind::Other},                     {"api_error ", ErrorKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(claude::ErrorKindOf(c.type), c.kind) << "\"" << c.type << "\"";
}
