#include "lsp/Transport.h"

#include <gtest/gtest.h>

#include <psapi.h>


#include <map>
#include <system_error>

#include "lsp/LspTestSupport.h"
#include "support/HeldMemory.h"
#include "lsp/Messages.h"

using namespace std::chrono_literals;

using lsptest::Collect;
using lsptest::FakeServer;
using lsptest::Waker;

namespace {

struct FeedResult {
    std::vector<std::string> bodies;
    bool ok = true;
};

FeedResult FeedAll(lsp::Framer& framer, std::string_view stream, bool byteByByte) {
    FeedResult result;
    auto deliver = [&](std::string_view body) { result.bodies.emplace_back(body); };
    if (!byteByByte) {
        result.ok = framer.Feed(stream, deliver);
        return result;
    }
    for (char c : stream) result.ok = framer.Feed(std::string_view(&c, 1), deliver);
    return result;
}

std::string Framed(std::string_view body) { return lsp::FrameMessage(body); }

// Bytes as the fake server's "raw" step takes them on one line of its script.
std::string RawStep(std::string_view bytes) {
    std::string step = "raw ";
    for (char c : bytes) {
        if (c == '\\') step += "\\\\";
        else if (c == '\r') step += "\\r";
        else if (c == '\n') step += "\\n";
        else step += c;
    }
    return step + "\n";
}

// A header block of exactly `size` bytes (up to its blank line) announcing a body of two bytes.
std::string HeaderBlock(size_t size) {
    std::string block = "Content-Length: 2\r\nX-Pad: ";
    block.append(size - block.size(), 'p');
    return block;
}

// One line per message the server received: the method, then the document's uri, version and text
// for didOpen and didChange, or the request's id.
std::vector<std::string> Summary(const std::vector<json::Value>& messages) {
    std::vector<std::string> lines;
    for (const json::Value& m : messages) {
        std::string line = m.Get("method").text;
        const json::Value& params = m.Get("params");
        const json::Value& doc = params.Get("textDocument");
        if (doc.IsObject()) {
            line += " " + doc.Get("uri").text + " v" + std::to_string(doc.Get("version").integer) + " ";
            line += doc.Has("text") ? doc.Get("text").text : params.Get("contentChanges").At(0).Get("text").text;
        } else if (m.Has("id")) {
            line += " #" + json::ToText(m.Get("id"));
        }
        lines.push_back(line);
    }
    return lines;
}

// The memory this process has in use now (its working set).
uint64_t MemoryInUse() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)));
    return counters.WorkingSetSize;
}

std::thread FailingThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

TEST(LspFramer, HeaderAndBodyRules) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> bodies;
        bool broken;
        bool wholeOnly = false;  // fed in one chunk; byte by byte it is not checked
        const char* why = lsp::kBadStreamText;  // when broken
    };
    const std::string json2 = "{}";
    const Case cases[] = {
        {"plain", "Content-Length: 2\r\n\r\n{}", {json2}, false},
        {"name in lower case", "content-length: 2\r\n\r\n{}", {json2}, false},
        {"spaces around the number", "Content-Length:    2   \r\n\r\n{}", {json2}, false},
        {"twenty digits", "Content-Length: 00000000000000000002\r\n\r\n{}", {json2}, false},
        {"twenty-one digits", "Content-Length: 000000000000000000002\r\n\r\n{}", {}, true},
        {"above 64 bits", "Content-Length: 18446744073709551616\r\n\r\n{}", {}, true},
        {"space inside the number", "Content-Length: 1 2\r\n\r\n{}", {}, true},
        {"plus sign", "Content-Length: +2\r\n\r\n{}", {}, true},
        {"empty value", "Content-Length:\r\n\r\n{}", {}, true},
        {"tab around the number", "Content-Length:\t2\r\n\r\n{}", {}, true},
        {"another header line", "Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
         {json2}, false},
        {"header line without a colon", "Content-Length: 2\r\nbogus\r\n\r\n{}", {}, true},
        {"space before the colon", "Content-Length : 2\r\n\r\n{}", {}, true},
        {"no length at all", "Content-Type: x\r\n\r\n{}", {}, true},
        {"second length wins", "Content-Length: 9\r\nContent-Length: 2\r\n\r\n{}", {json2}, false},
        // A line feed without its carriage return is said at once, not waited out.
        {"bare line feeds", "Content-Length: 2\n\n{}", {}, true, false, lsp::kLineFeedText},
        {"one bare line feed", "Content-Length: 2\r\nX: y\n\r\n{}", {}, true, false, lsp::kLineFeedText},
        {"bare line feeds past 4096 bytes", "Content-Length: 2\n\n" + std::string(4096, 'x'), {}, true, false,
         lsp::kLineFeedText},
        {"a line feed after a body", Framed("{}") + "\nContent-Length: 2\r\n\r\n{}", {json2}, true, false,
         lsp::kLineFeedText},
        {"header block of 4096 bytes", HeaderBlock(4096) + "\r\n\r\n{}", {json2}, false, true},
        {"header block of 4097 bytes", HeaderBlock(4097) + "\r\n\r\n{}", {}, true},
        {"body of 16 MiB announced", "Content-Length: 16777216\r\n\r\n", {}, false},
        // Longer bodies are read past, not kept (below); past 128 MiB the stream is broken.
        {"body of 128 MiB announced", "Content-Length: 134217728\r\n\r\n", {}, false},
        {"body of 128 MiB and one byte", "Content-Length: 134217729\r\n\r\n", {}, true, false, lsp::kTooLargeText},
        {"zero length", "Content-Length: 0\r\n\r\n", {""}, false},
        {"body still coming", "Content-Length: 10\r\n\r\n{\"a\":", {}, false},
        {"three messages in one chunk", Framed("{\"n\":1}") + Framed("[2]") + Framed("\"three\""),
         {"{\"n\":1}", "[2]", "\"three\""}, false},
        {"body with CR LF inside", Framed("{\"t\":\"\r\n\r\n\"}") + Framed("{}"), {"{\"t\":\"\r\n\r\n\"}", json2}, false},
        {"good message, then a broken one", Framed("{}") + "Content-Length 5\r\n\r\nhello" + Framed("{}"), {json2}, true},
    };
    for (const Case& c : cases) {
        for (bool byteByByte : {false, true}) {
            if (c.wholeOnly && byteByByte) continue;
            lsp::Framer framer;
            FeedResult got = FeedAll(framer, c.stream, byteByByte);
            const std::string where = std::string(c.name) + (byteByByte ? " (byte by byte)" : "");
            EXPECT_EQ(got.bodies, c.bodies) << where;
            EXPECT_EQ(!got.ok, c.broken) << where;
            EXPECT_EQ(framer.broken, c.broken) << where;
            if (c.broken) { EXPECT_STREQ(framer.why, c.why) << where; }
            // A broken stream takes nothing more; one between two messages goes on.
            std::vector<std::string> later;
            const bool between = !framer.inBody && framer.buffer.empty();
            const bool more = framer.Feed(Framed("{}"), [&](std::string_view body) { later.emplace_back(body); });
            if (c.broken) {
                EXPECT_FALSE(more) << where;
                EXPECT_TRUE(later.empty() && framer.buffer.empty()) << where;
            } else if (between) {
                EXPECT_TRUE(more) << where;
                EXPECT_EQ(later, std::vector<std::string>{json2}) << where;
            }
        }
    }
    // The blank line of a 4096-byte block must come in the same chunk: while it has not arrived, more
    // than 4096 waiting bytes break the stream.
    lsp::Framer framer;
    EXPECT_FALSE(FeedAll(framer, HeaderBlock(4096) + "\r\n\r\n{}", true).ok);
    // 16 MiB is announced and waited for; one byte more is refused before any body arrives.
    lsp::Framer big;
    ASSERT_TRUE(big.Feed("Content-Length: 16777216\r\n\r\n", [](std::string_view) {}));
    EXPECT_TRUE(big.inBody);
    EXPECT_EQ(big.expected, lsp::kMaxBodyBytes);
}

TEST(LspFramer, BodiesTooLongToKeepAreReadPast) {
    // An answer of 16 MiB and a byte: read past as it comes, in pieces of any size, never kept; its id
    // is read on the way, and the stream goes on with the next message.
    const size_t length = lsp::kMaxBodyBytes + 1;
    std::string body = R"({"jsonrpc":"2.0","id":41,"result":")";
    body.append(length - body.size() - 2, 'x');
    body += "\"}";
    ASSERT_EQ(body.size(), length);
    const std::string stream = "Content-Length: " + std::to_string(length) + "\r\n\r\n" + body + Framed("{\"n\":2}");
    for (const size_t piece : {size_t{1} << 20, size_t{65537}, stream.size()}) {
        lsp::Framer framer;
        std::vector<std::string> bodies;
        std::vector<std::pair<json::Value, uint64_t>> skipped;
        size_t largestBuffer = 0;
        for (size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(framer.Feed(
                std::string_view(stream).substr(at, piece), [&](std::string_view b) { bodies.emplace_back(b); },
                [&](const lsp::MessageHead& head, uint64_t n) { skipped.emplace_back(head.Id(), n); }));
            largestBuffer = std::max(largestBuffer, framer.buffer.capacity());
        }
        EXPECT_EQ(bodies, std::vector<std::string>{"{\"n\":2}"}) << piece;
        ASSERT_EQ(skipped.size(), 1u) << piece;
        EXPECT_EQ(skipped[0].first, json::Value(41)) << piece;
        EXPECT_EQ(skipped[0].second, length) << piece;
        if (piece < stream.size()) { EXPECT_LT(largestBuffer, 2 * piece + 4096) << piece; }
    }
}

TEST(LspFramer, TheHeadOfAMessageIsReadWithoutParsingIt) {
    struct Case {
        const char* body;
        json::Value id;
        std::string method;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":12,"result":[1,2]})", 12, ""},
        {R"({"jsonrpc":"2.0","result":{"id":3,"method":"x"},"id":"s-1"})", "s-1", ""},
        {R"( { "id" : 7 , "method" : "workspace/applyEdit", "params":{"edit":{"id":9}}})", 7, "workspace/applyEdit"},
        {R"({"method":"a\"b","params":[{"method":"c"}]})", {}, "a\"b"},
        {R"({"id":{"n":1},"method":["m"]})", {}, ""},
        {R"({"id":null,"method":"x"})", {}, "x"},
        {R"({"id":-4.5})", -4.5, ""},
        {R"({"id":1,"id":2})", 2, ""},
        {R"({"params":"id","id":"a,b}"})", "a,b}", ""},
        {R"([{"id":1}])", {}, ""},
    };
    std::string longId = R"({"id":")" + std::string(100, 'x') + R"("})";
    for (const Case& c : cases) {
        for (bool byteByByte : {false, true}) {
            lsp::MessageHead head;
            const std::string_view body = c.body;
            if (byteByByte)
                for (char ch : body) head.Feed(std::string_view(&ch, 1));
            else
                head.Feed(body);
            EXPECT_EQ(head.Id(), c.id) << c.body;
            EXPECT_EQ(head.Method(), c.method) << c.body;
        }
    }
    lsp::MessageHead head;
    head.Feed(longId);
    EXPECT_TRUE(head.Id().IsNull()) << "an id too long to be one";
}

TEST(LspFramer, FramesWhatItSends) {
    EXPECT_EQ(lsp::FrameMessage("{\"a\":\"\xC3\xA9\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"\xC3\xA9\"}");
    EXPECT_EQ(lsp::FrameMessage(""), "Content-Length: 0\r\n\r\n");
    struct Case {
        const char* block;
        std::optional<uint64_t> length;
    };
    const Case cases[] = {
        {"Content-Length: 12", 12},
        {"CONTENT-LENGTH: 7\r\n", 7},
        {"\r\nContent-Length: 5\r\n\r\n", 5},
        {"Content-Length: 18446744073709551615", UINT64_MAX},
        {"Content-Length: 18446744073709551616", std::nullopt},
        {"X: y", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lsp::ParseHeader(c.block), c.length) << c.block;
}

namespace {

std::string Repeat(const std::string& item, int n, const char* open = "[", const char* close = "]") {
    std::string text = open;
    for (int i = 0; i < n; ++i) {
        if (i) text += ',';
        text += item;
    }
    return text + close;
}

}  // namespace

TEST(LspTransport, ParsedCostIsAnUpperBoundOfWhatParsingTakes) {
    // Measured here, not assumed: whatever the values look like, parsing never takes more than the
    // cost, and the answers of busy servers stay well below the limit.
    const std::string location =
        R"({"uri":"file:///C:/work/project/src/module/file_name.cpp","range":{"start":{"line":1234,"character":10},"end":{"line":1234,"character":22}}})";
    const std::string item =
        R"({"label":" item_name","kind":6,"detail":"std::vector<int> &","sortText":"3f7ffd4bitem_name","filterText":"item_name","insertText":"item_name","insertTextFormat":1,"score":0.98,"textEdit":{"newText":"item_name","range":{"start":{"line":10,"character":2},"end":{"line":10,"character":5}}}})";
    std::string members = "{";
    for (int i = 0; i < 30000; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    members += "}";
    std::string escapes = "[";
    for (int i = 0; i < 2000; ++i) escapes += std::string(i ? "," : "") + "\"" + std::string(40, 'a') + "\\n\\u00e9\\t\"";
    escapes += "]";
    std::string deep;
    for (int i = 0; i < 256; ++i) deep += "[0,";
    deep += "0";
    for (int i = 0; i < 256; ++i) deep += "]";
    const std::string tooDeep = std::string(300, '[') + std::string(300, ']');
    struct Case {
        const char* name;
        std::string text;
        bool answer = false;  // a real answer: it must pass
    } cases[] = {
        {"8,000 locations", Repeat(location, 8000), true},
        {"10,000 completion items", R"({"isIncomplete":false,"items":)" + Repeat(item, 10000) + "}", true},
        {"a long hover", R"({"contents":{"kind":"markdown","value":")" + std::string(200000, 'h') + R"("}})", true},
        {"zeros", Repeat("0", 100000)},
        {"empty arrays", Repeat("[]", 100000)},
        {"empty objects", Repeat("{}", 100000)},
        {"one-member objects", Repeat(R"({"a":[0]})", 50000)},
        {"an object of 30,000 members", members},
        {"repeated names", Repeat(R"("a":[1,2,3])", 20000, "{", "}")},
        {"strings with escapes", escapes},
        {"short strings", Repeat(R"("abcdefghijklmno")", 50000)},
        {"strings of 16 bytes", Repeat(R"("abcdefghijklmnop")", 50000)},
        {"long numbers", Repeat("-12345678901234567890.123456789e-12", 20000)},
        {"nested 256 deep", deep},
        {"nested too deep", tooDeep},
        {"cut short", Repeat("[0,0]", 50000).substr(0, 300001)},
        {"stray colons", Repeat("0", 50000) + std::string(50000, ':')},
    };
    for (const Case& c : cases) {
        const uint64_t cost = lsp::ParsedCost(c.text);
        const auto peak = static_cast<int64_t>(testsupport::ThreadPeakDuring([&] { (void)json::Parser(c.text).Parse(); }));
        EXPECT_GE(cost, static_cast<uint64_t>(peak)) << c.name;
        if (c.answer) { EXPECT_LT(cost, lsp::kMaxMessageCost) << c.name << " (" << c.text.size() << " bytes)"; }
    }
}

TEST(LspTransport, WaitingDocumentChangesMergeWhateverWaitsBehindThem) {
    FakeServer server("reply sync {}\n");
    Waker waker;
    lsp::Transport transport(waker.Callback());
    ASSERT_TRUE(transport.Start(server.Spec(), nullptr));
    // The text "a7" for document a's version 7.
    auto text = [](std::string t) { return std::make_shared<const std::string>(std::move(t)); };
    auto version = [&](const char* doc, int v) {
        std::string t = doc;
        t += std::to_string(v);
        return text(std::move(t));
    };

    transport.HoldWriterForTests(true);
    transport.SendDoc("file:///a", "cpp", 1, text("a1"), true);
    for (int v = 2; v <= 11; ++v) transport.SendDoc("file:///a", "cpp", v, version("a", v), false);
    transport.Send(lsp::MakeRequest(1, "sync"));
    for (int v = 12; v <= 14; ++v) transport.SendDoc("file:///a", "cpp", v, version("a", v), false);
    // Another document's didOpen is passed over, and never takes a change of its own.
    transport.SendDoc("file:///b", "c", 1, text("b1"), true);
    transport.SendDoc("file:///a", "cpp", 15, text("a15"), false);
    transport.SendDoc("file:///b", "c", 2, text("b2"), false);
    transport.HoldWriterForTests(false);
    transport.Send(lsp::MakeRequest(2, "sync"));

    lsp::Inbound got = Collect(transport, waker, [](const lsp::Inbound& in) { return lsptest::HasAnswer(in, 2); });
    ASSERT_TRUE(lsptest::HasAnswer(got, 1) && lsptest::HasAnswer(got, 2));
    // One text of a document waits, however many requests were queued since: a server that reads
    // nothing must not gather a copy per keystroke.
    const std::vector<std::string> expected = {
        "textDocument/didOpen file:///a v1 a1",
        "textDocument/didChange file:///a v15 a15",
        "sync #1",
        "textDocument/didOpen file:///b v1 b1",
        "textDocument/didChange file:///b v2 b2",
        "sync #2",
    };
    EXPECT_EQ(Summary(server.Received()), expected);
    // What the client writes is compact JSON: no spaces or line breaks between tokens.
    EXPECT_EQ(server.ReceivedLines().front(),
              R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a",)"
              R"("languageId":"cpp","version":1,"text":"a1"}}})");
}

TEST(LspTransport, ReadingStopsWhileTooMuchIsUnread) {
    // 66 messages of 1 MiB: reading stops once what waits costs kInboundLimit, until the client takes
    // them, and the rest (with the server's end, which comes after its last output) follows the take.
    constexpr int kMessages = 66;
    constexpr uint64_t kBody = 1048576;
    FakeServer server("flood 66 1048576\nexit 0\n");
    Waker waker;
    lsp::Transport transport(waker.Callback());
    ASSERT_TRUE(transport.Start(server.Spec(), nullptr));
    ASSERT_TRUE(waker.Wait(60s));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (transport.UnreadCost() < lsp::kInboundLimit && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const uint64_t unread = transport.UnreadCost();
    ASSERT_GE(unread, lsp::kInboundLimit);
    lsp::Inbound first = transport.Take();
    EXPECT_FALSE(first.exited);
    ASSERT_FALSE(first.messages.empty());
    // Each message costs a little more than its bytes: the reading stopped at the first that reached
    // the limit.
    const uint64_t each = lsp::ParsedCost(json::ToText(first.messages[0]));
    EXPECT_GT(each, kBody);
    EXPECT_EQ(unread, each * first.messages.size());
    EXPECT_EQ(first.messages.size(), (lsp::kInboundLimit + each - 1) / each);

    lsp::Inbound rest = Collect(transport, waker, lsptest::Exited);
    ASSERT_TRUE(rest.exited);
    EXPECT_EQ(rest.exitCode, 0);
    std::vector<json::Value> all = std::move(first.messages);
    for (json::Value& m : rest.messages) all.push_back(std::move(m));
    ASSERT_EQ(all.size(), static_cast<size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        EXPECT_EQ(all[i].Get("params").Get("i"), json::Value(i));
        EXPECT_EQ(json::ToText(all[i]).size(), kBody);
    }
}

TEST(LspTransport, ParsedMessagesStayWithinTheirBound) {
    // Parsed, "[0,0,...]" takes about a hundred times its bytes: one message of 6 MB would take half
    // a gigabyte, and 40 of 200 KB waiting to be taken as much. What a server's messages may take
    // stays within a quarter of a gigabyte; this test allows half that.
    constexpr uint64_t kAllowed = 128u << 20;
    {
        // Refused unparsed; the conversation goes on.
        FakeServer server("dense 1 3000000\nsend {\"jsonrpc\":\"2.0\",\"method\":\"after\"}\nexit 0\n");
        const uint64_t before = MemoryInUse();
        Waker waker;
        lsp::Transport transport(waker.Callback());
        ASSERT_TRUE(transport.Start(server.Spec(), nullptr));
        std::vector<lsp::Refused> refused;
        lsp::Inbound got;
        for (lsp::Inbound in = transport.Take();; in = transport.Take()) {
            for (lsp::Refused& r : in.refused) refused.push_back(std::move(r));
            for (json::Value& m : in.messages) got.messages.push_back(std::move(m));
            got.exited = in.exited;
            got.error = in.error;
            if (in.exited || !waker.Wait(60s)) break;
        }
        ASSERT_TRUE(got.exited);
        ASSERT_EQ(got.messages.size(), 1u);
        EXPECT_EQ(got.messages[0].Get("method"), json::Value("after"));
        EXPECT_EQ(got.error, "");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].method, "dense");
        EXPECT_TRUE(refused[0].id.IsNull());
        EXPECT_GT(refused[0].cost, lsp::kMaxMessageCost);
        EXPECT_LT(MemoryInUse() - std::min(before, MemoryInUse()), kAllowed);
    }
    FakeServer server("dense 40 100000\nexit 0\n");
    const uint64_t before = MemoryInUse();
    Waker waker;
    lsp::Transport transport(waker.Callback());
    ASSERT_TRUE(transport.Start(server.Spec(), nullptr));
    ASSERT_TRUE(waker.Wait(60s));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (transport.UnreadCost() < lsp::kInboundLimit && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(transport.UnreadCost(), lsp::kInboundLimit);
    EXPECT_LT(MemoryInUse() - std::min(before, MemoryInUse()), kAllowed);
    // Taken (and let go), the rest comes.
    size_t messages = 0;
    for (lsp::Inbound in = transport.Take();; in = transport.Take()) {
        messages += in.messages.size();
        if (in.exited || !waker.Wait(60s)) break;
    }
    EXPECT_EQ(messages, 40u);
}

TEST(LspTransport, StandardErrorLogKeepsItsEnd) {
    constexpr size_t kWritten = 2000000;
    FakeServer server("stderr 2000000\nexit 0\n");
    Waker waker;
    lsp::Transport transport(waker.Callback());
    ASSERT_TRUE(transport.Start(server.Spec(), nullptr));
    lsp::Inbound got = Collect(transport, waker, lsptest::Exited);
    ASSERT_TRUE(got.exited);
    EXPECT_TRUE(got.messages.empty());
    EXPECT_EQ(got.error, "");
    const std::string log = transport.Log();
    EXPECT_GE(log.size(), lsp::kLogKeep);
    EXPECT_LE(log.size(), lsp::kLogLimit);
    std::string tail(log.size(), '\0');
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>(((kWritten - log.size() + i) * 13 + 5) & 0xFF);
    EXPECT_TRUE(log == tail) << "the log is not the last bytes written";
    // It starts at a line: the byte written before its first one is a line feed.
    EXPECT_EQ(static_cast<char>(((kWritten - log.size() - 1) * 13 + 5) & 0xFF), '\n');
}

TEST(LspTransport, ExitsAndFailures) {
    json::ParseError emptyError;
    ASSERT_FALSE(json::Parser("").Parse(&emptyError));
    ASSERT_FALSE(emptyError.message.empty());
    const std::string a = R"({"jsonrpc":"2.0","method":"a"})";
    const std::string b = R"({"jsonrpc":"2.0","method":"b"})";
    const std::string c = R"({"jsonrpc":"2.0","id":"s-1","method":"c"})";
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> methods;  // of the messages taken
        int exitCode;
        std::string error;  // a trailing "*" stands for a non-empty rest
    };
    // A killed server ends with 1: these wait to be killed.
    const Case cases[] = {
        {"exit code", "send " + a + "\nexit 3\n", {"a"}, 3, ""},
        {"crash", "crash\n", {}, static_cast<int>(0xC0000005), ""},
        {"three messages in one write", RawStep(Framed(a) + Framed(b) + Framed(c)) + "exit 0\n", {"a", "b", "c"}, 0, ""},
        {"broken header, later output ignored",
         "send " + a + "\nraw Content-Length 5\\r\\n\\r\\nhello\nsend " + b + "\nsleep 60000\n", {"a"}, 1,
         lsp::kBadStreamText},
        {"header without its end", RawStep("Content-Length: 2\r\nX-Pad: " + std::string(5000, 'p')) + "sleep 60000\n", {}, 1,
         lsp::kBadStreamText},
        {"body that isn't JSON", "raw Content-Length: 5\\r\\n\\r\\nhello\nsend " + a + "\nsleep 60000\n", {}, 1,
         std::string(lsp::kNotJsonText) + "*"},
        {"empty body", "raw Content-Length: 0\\r\\n\\r\\n\nsleep 60000\n", {}, 1,
         std::string(lsp::kNotJsonText) + emptyError.message},
        {"JSON that isn't an object", "raw Content-Length: 5\\r\\n\\r\\n[1,2]\nsleep 60000\n", {}, 1, lsp::kNotJsonText},
    };
    for (const Case& k : cases) {
        FakeServer server(k.script);
        Waker waker;
        lsp::Transport transport(waker.Callback());
        ASSERT_TRUE(transport.Start(server.Spec(), nullptr)) << k.name;
        lsp::Inbound got = Collect(transport, waker, lsptest::Exited);
        ASSERT_TRUE(got.exited) << k.name;
        std::vector<std::string> methods;
        for (const json::Value& m : got.messages) methods.push_back(m.Get("method").text);
        EXPECT_EQ(methods, k.methods) << k.name;
        EXPECT_EQ(got.exitCode, k.exitCode) << k.name;
        if (!k.error.empty() && k.error.back() == '*') {
            const std::string prefix = k.error.substr(0, k.error.size() - 1);
            EXPECT_TRUE(got.error.starts_with(prefix) && got.error.size() > prefix.size()) << k.name << ": " << got.error;
        } else {
            EXPECT_EQ(got.error, k.error) << k.name;
        }
        // The failure stays: later takes report it again with nothing more.
        lsp::Inbound again = transport.Take();
        EXPECT_TRUE(again.messages.empty()) << k.name;
        EXPECT_EQ(again.error, got.error) << k.name;
    }
}

TEST(LspTransport, StartFailures) {
    // A program that does not exist: the system's error, and no wake-up ever.
    {
        Waker waker;
        lsp::Transport transport(waker.Callback());
        proc::Spec spec;
        spec.commandLine = L"no-such-server-here.exe";
        unsigned long error = 0;
        EXPECT_FALSE(transport.Start(spec, &error));
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
        transport.Send(lsp::MakeRequest(1, "initialize"));
        EXPECT_FALSE(transport.Take().exited);
    }
    // The writer thread cannot be made once the process runs: the process is ended again and the
    // start fails with the error of a system out of resources.
    FakeServer server("sleep 60000\n");
    Waker waker;
    lsp::Transport transport(waker.Callback());
    lsp::SetThreadStarterForTests(FailingThread);
    unsigned long error = 0;
    const bool started = transport.Start(server.Spec(), &error);
    lsp::SetThreadStarterForTests(nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_NOT_ENOUGH_MEMORY));
    lsp::Inbound got = Collect(transport, waker, lsptest::Exited);
    EXPECT_TRUE(got.exited);
    EXPECT_EQ(got.exitCode, 1);
}

TEST(LspTransport, RetiringDoesNotWaitForTheTeardown) {
    // The wake-up of the exit blocks until the test opens the gate, and the teardown waits for the
    // process's threads, so it cannot finish before; the transport's end shows when its callback goes.
    struct Gate {
        HANDLE open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Gate() {
            CloseHandle(open);
            CloseHandle(gone);
        }
    } gate;
    struct Sentinel {
        HANDLE gone;
        ~Sentinel() { SetEvent(gone); }
    };
    auto blockingWake = [&gate] {
        std::shared_ptr<Sentinel> sentinel(new Sentinel{gate.gone});
        return [sentinel, open = gate.open] {
            WaitForSingleObject(open, 60000);
            return true;
        };
    };
    FakeServer server("sleep 60000\n");
    auto owner = std::make_unique<lsp::Transport>(blockingWake());
    ASSERT_TRUE(owner->Start(server.Spec(), nullptr));
    lsp::RetireTransport(owner);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(WaitForSingleObject(gate.gone, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(gate.open);
    EXPECT_EQ(WaitForSingleObject(gate.gone, 30000), static_cast<DWORD>(WAIT_OBJECT_0));

    // Without a thread for the teardown the caller does it.
    ResetEvent(gate.gone);
    owner = std::make_unique<lsp::Transport>(blockingWake());
    ASSERT_TRUE(owner->Start(server.Spec(), nullptr));
    lsp::SetThreadStarterForTests(FailingThread);
    lsp::RetireTransport(owner);
    lsp::SetThreadStarterForTests(nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(WaitForSingleObject(gate.gone, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    lsp::RetireTransport(owner);  // an empty owner is left alone
}

TEST(LspTransport, ConversationBothWays) {
    // Requests and answers cross: the server asks with a string id and publishes a large message
    // while the client's requests get results, errors, late answers and refusals.
    FakeServer server(R"(reply initialize {"capabilities":{"hoverProvider":true}}
error textDocument/hover -32803 busy
delay textDocument/definition 50
wait initialized
send {"jsonrpc":"2.0","id":"s-1","method":"workspace/applyEdit","params":{"edit":{}}}
diagnostics file:///Z:/x.cpp 2500
)");
    Waker waker;
    lsp::Transport transport(waker.Callback());
    ASSERT_TRUE(transport.Start(server.Spec(), nullptr));
    transport.Send(lsp::MakeRequest(1, "initialize", json::Value(json::Kind::Object)));
    transport.Send(lsp::MakeNotification("initialized", json::Value(json::Kind::Object)));
    lsp::Inbound got = Collect(transport, waker, [](const lsp::Inbound& in) {
        return in.messages.size() >= 3 || in.exited;
    });
    ASSERT_EQ(got.messages.size(), 3u);
    EXPECT_TRUE(got.messages[0].Get("result").Get("capabilities").Get("hoverProvider").boolean);
    EXPECT_EQ(got.messages[1].Get("id"), json::Value("s-1"));
    EXPECT_EQ(got.messages[2].Get("params").Get("diagnostics").Size(), 2500u);

    transport.Send(lsp::MakeResult(got.messages[1].Get("id"), lsptest::Parsed(R"({"applied":true})")));
    transport.Send(lsp::MakeRequest(2, "textDocument/definition"));
    transport.Send(lsp::MakeRequest(3, "textDocument/hover"));
    transport.Send(lsp::MakeRequest(4, "textDocument/unknown"));
    got = Collect(transport, waker, [](const lsp::Inbound& in) { return lsptest::HasAnswer(in, 2) || in.exited; });
    transport.Send(lsp::MakeRequest(5, "shutdown"));
    transport.Send(lsp::MakeNotification("exit"));
    lsp::Inbound last = Collect(transport, waker, lsptest::Exited);
    ASSERT_TRUE(last.exited);
    EXPECT_EQ(last.exitCode, 0);
    for (json::Value& m : last.messages) got.messages.push_back(std::move(m));
    std::map<int64_t, std::string> answers;
    for (const json::Value& m : got.messages)
        answers[m.Get("id").integer] = m.Has("error") ? std::to_string(m.Get("error").Get("code").integer)
                                                      : json::ToText(m.Get("result"));
    const std::map<int64_t, std::string> expected = {{2, "null"}, {3, "-32803"}, {4, "-32601"}, {5, "null"}};
    EXPECT_EQ(answers, expected);
    const std::vector<std::string> lines = server.ReceivedLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], R"({"jsonrpc":"2.0","id":"s-1","result":{"applied":true}})");
}
