#include "base/Http.h"

#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/Json.h"
#include "base/Text.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// The port of the Python server that ctest starts before these tests (see Fixtures.cmake).
int ServerPort() {
    static int port = [] {
        std::string text;
        if (!ReadWholeFile(testsupport::TestBinFolder() + L"\\http_test_server.port", text)) return 0;
        return std::atoi(text.c_str());
    }();
    return port;
}

class HttpTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ServerPort(), 0) << "http_test_server.port is missing: run the tests through ctest, whose "
                                      "fixture starts the local server";
    }
    static std::wstring Url(const std::wstring& path) {
        return L"http://127.0.0.1:" + std::to_wstring(ServerPort()) + path;
    }
    static http::Request Get(const std::wstring& path) {
        http::Request r;
        r.url = Url(path);
        r.method = L"GET";
        return r;
    }
    // The paths the server has seen so far.
    static std::string ServerLog() { return http::Send(Get(L"/log")).body; }
};

std::wstring Sentence(const wchar_t* english) { return english; }

}  // namespace

TEST(HttpBasics, LoopbackHosts) {
    for (const wchar_t* host : {L"127.0.0.1", L"::1", L"[::1]", L"localhost", L"LocalHost"})
        EXPECT_TRUE(http::IsLoopbackHost(host)) << host;
    for (const wchar_t* host : {L"", L"127.0.0.2", L"127.1", L"localhost.", L"localhost.example.com", L"0.0.0.0",
                                L"example.com", L"::2", L"[::1"})
        EXPECT_FALSE(http::IsLoopbackHost(host)) << host;
}

TEST(HttpBasics, ErrorTexts) {
    EXPECT_FALSE(http::ErrorText(12002).empty());  // the time-out
    EXPECT_NE(http::ErrorText(ERROR_FILE_NOT_FOUND), L"WinHTTP 2");  // the system's table is asked too
    EXPECT_EQ(http::ErrorText(0x7FFF1234u), L"WinHTTP 2147422772");
    std::wstring t = http::ErrorText(12030);
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.back(), L'\n');
    EXPECT_NE(t.back(), L' ');
}

// Addresses refused before any connection is made.
TEST_F(HttpTest, RefusesAddressesBeforeConnecting) {
    const std::wstring port = std::to_wstring(ServerPort());
    // The refusal names what is taken, so that it stays true for this computer under another spelling.
    const std::wstring https = Sentence(
        L"Only https addresses can be used, or http to this computer written as localhost, 127.0.0.1 or [::1].");
    const std::wstring invalid = Sentence(L"The web address is not valid.");
    struct Case {
        std::wstring url;
        std::wstring error;
    } cases[] = {
        {L"http://example.com/x", https},
        {L"http://127.0.0.2:" + port + L"/refused-a", https},
        {L"http://127.1:" + port + L"/refused-b", https},
        {L"http://localhost.example.com:" + port + L"/refused-c", https},
        {L"http://127.0.0.1.:" + port + L"/refused-trailing-dot", https},
        {L"http://localhost.:" + port + L"/refused-trailing-dot", https},
        {L"ftp://127.0.0.1:" + port + L"/refused-d", invalid},
        {L"", invalid},
        {L"not an address", invalid},
        {L"file:///c:/windows/win.ini", invalid},
    };
    for (const auto& c : cases) {
        http::Request r;
        r.url = c.url;
        r.method = L"GET";
        auto start = std::chrono::steady_clock::now();
        http::Response resp = http::Send(r);
        EXPECT_EQ(resp.error, c.error) << c.url;
        EXPECT_EQ(resp.status, 0) << c.url;
        EXPECT_FALSE(resp.stopped) << c.url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.url;
    }

    // A line break in a header is refused before the request leaves.
    for (auto header : {std::pair<std::wstring, std::wstring>{L"X-Test", L"a\nInjected: yes"},
                        std::pair<std::wstring, std::wstring>{L"X-Test\r", L"v"}}) {
        http::Request r = Get(L"/refused-header");
        r.headers = {header};
        http::Response resp = http::Send(r);
        EXPECT_EQ(resp.error, Sentence(L"The request has a line break in one of its headers."));
        EXPECT_EQ(resp.status, 0);
    }
    EXPECT_EQ(ServerLog().find("refused"), std::string::npos);
}

// The local host under every name is accepted: the failure, if any, is the connection's own.
TEST(HttpBasics, LoopbackNamesAreAccepted) {
    for (const wchar_t* url : {L"http://localhost:1/", L"http://LOCALHOST:1/", L"http://[::1]:1/"}) {
        http::Request r;
        r.url = url;
        r.method = L"GET";
        r.timeout = 2000;
        http::Response resp = http::Send(r);
        EXPECT_EQ(resp.error.find(L"Only https addresses"), std::wstring::npos) << url;
        EXPECT_NE(resp.error, Sentence(L"The web address is not valid.")) << url;
    }
}

TEST_F(HttpTest, ShortBody) {
    http::Response resp = http::Send(Get(L"/short"));
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "hello");
    EXPECT_EQ(resp.error, L"");
    EXPECT_FALSE(resp.stopped);
    EXPECT_EQ(resp.retryAfter, -1);
}

TEST_F(HttpTest, StatusCodesAreReturnedNotJudged) {
    for (int code : {201, 204, 304, 400, 404, 429, 500, 503}) {
        http::Response resp = http::Send(Get(L"/status/" + std::to_wstring(code)));
        EXPECT_EQ(resp.status, code);
        EXPECT_EQ(resp.error, L"") << code;
        // 204 and 304 announce the length of a body they never send.
        EXPECT_EQ(resp.body, code == 204 || code == 304 ? "" : "status " + std::to_string(code)) << code;
    }
    // Likewise every answer to HEAD.
    http::Request head = Get(L"/short");
    head.method = L"HEAD";
    http::Response resp = http::Send(head);
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.error, L"");
    EXPECT_EQ(resp.body, "");
}

TEST_F(HttpTest, RetryAfter) {
    struct Case {
        const wchar_t* value;
        int expected;
    } cases[] = {
        {L"120", 120},
        {L"0", 0},
        {L"Wed,%2021%20Oct%202015%2007:28:00%20GMT", -1},
        {L"12a", -1},
        {L"-5", -1},
        {L"99999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        http::Response resp = http::Send(Get(std::wstring(L"/retry/") + c.value));
        EXPECT_EQ(resp.status, 503) << c.value;
        EXPECT_EQ(resp.retryAfter, c.expected) << c.value;
    }
}

TEST_F(HttpTest, RedirectIsNotFollowed) {
    http::Response resp = http::Send(Get(L"/redirect"));
    EXPECT_EQ(resp.status, 301);
    EXPECT_EQ(resp.body, "moved");
    EXPECT_EQ(resp.error, L"");
}

TEST_F(HttpTest, ChunkedBodyCollectedAndStreamed) {
    http::Response resp = http::Send(Get(L"/chunked"));
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "alpha-beta-gamma-delta-epsilon");

    std::string streamed;
    int calls = 0;
    resp = http::Send(Get(L"/chunked"), nullptr, [&](std::string_view piece) {
        streamed += piece;
        ++calls;
        return true;
    });
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "");  // the sink had it
    EXPECT_EQ(streamed, "alpha-beta-gamma-delta-epsilon");
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(resp.stopped);
}

// The body is read on while the sink works (here it dawdles over its first piece): every byte still
// comes once and in order, in pieces of at most 64 KiB.
TEST_F(HttpTest, LargeStreamInPiecesOf64KiB) {
    const size_t size = 3 * 1024 * 1024 + 5;
    size_t total = 0, largest = 0, misplaced = 0, calls = 0;
    const std::wstring path = L"/big?counted=1&size=" + std::to_wstring(size);
    http::Response resp = http::Send(Get(path), nullptr, [&](std::string_view piece) {
        if (calls++ == 0) std::this_thread::sleep_for(50ms);
        for (char c : piece) misplaced += static_cast<unsigned char>(c) != total++ % 251;
        largest = std::max(largest, piece.size());
        return true;
    });
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.error, L"");
    EXPECT_EQ(total, size);
    EXPECT_EQ(misplaced, 0u);
    EXPECT_LE(largest, 65536u);
}

// Bulk reads (downloads) take the body in blocks of up to 1 MiB, whole and in order; the last block
// is what remains.
TEST_F(HttpTest, BulkReadsTakeWholeBlocks) {
    const size_t size = 3 * 1024 * 1024 + 5;
    for (const wchar_t* length : {L"", L"&length=3145733"}) {
        http::Request request = Get(L"/big?counted=1&size=" + std::to_wstring(size) + length);
        request.bulkReads = true;
        size_t total = 0, largest = 0, misplaced = 0;
        http::Response resp = http::Send(request, nullptr, [&](std::string_view piece) {
            for (char c : piece) misplaced += static_cast<unsigned char>(c) != total++ % 251;
            largest = std::max(largest, piece.size());
            return true;
        });
        EXPECT_EQ(resp.status, 200) << length;
        EXPECT_EQ(resp.error, L"") << length;
        EXPECT_EQ(total, size) << length;
        EXPECT_EQ(misplaced, 0u) << length;
        EXPECT_GT(largest, 65536u) << length;
        EXPECT_LE(largest, http::kBulkBlock) << length;
    }
}

// A sink that asks to stop stops the exchange, and the response says so, also when it asks at the last
// piece of the answer or its only one (the whole body was read by then, and stopped used to stay false).
TEST_F(HttpTest, SinkStopsTheTransfer) {
    struct Case {
        const wchar_t* path;
        const char* stopAt;  // the sink asks to stop once it has this much of the body
        const char* body;    // the whole body
    } cases[] = {
        {L"/slow", "slowdataslowdata", nullptr},
        {L"/short", "hello", "hello"},
        {L"/chunked", "alpha-beta-gamma-delta-epsilon", "alpha-beta-gamma-delta-epsilon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        std::string received;
        int calls = 0, callsAfter = 0;
        http::Response resp = http::Send(Get(c.path), nullptr, [&](std::string_view piece) {
            if (received.size() >= std::strlen(c.stopAt)) ++callsAfter;
            received += piece;
            ++calls;
            return received.size() < std::strlen(c.stopAt);
        });
        EXPECT_EQ(resp.status, 200);
        EXPECT_TRUE(resp.stopped);
        EXPECT_EQ(resp.error, L"");
        EXPECT_EQ(callsAfter, 0);
        EXPECT_TRUE(received.starts_with(c.stopAt)) << received;
        if (c.body) { EXPECT_EQ(received, c.body); }
    }
}

TEST_F(HttpTest, ErrorBodyBesideASink) {
    bool called = false;
    auto sink = [&](std::string_view) {
        called = true;
        return true;
    };
    http::Response resp = http::Send(Get(L"/status/404"), nullptr, sink);
    EXPECT_EQ(resp.status, 404);
    EXPECT_EQ(resp.body, "status 404");
    EXPECT_FALSE(called);

    // An error body is kept up to 1 MiB, then cut without an error.
    resp = http::Send(Get(L"/status/500?size=3000000"), nullptr, sink);
    EXPECT_EQ(resp.status, 500);
    EXPECT_FALSE(called);
    EXPECT_EQ(resp.error, L"");
    EXPECT_FALSE(resp.stopped);
    EXPECT_LE(resp.body.size(), http::kErrorBodyLimit);
    EXPECT_GT(resp.body.size(), http::kErrorBodyLimit - 65536);
}

// Without a sink the body is bounded, so a hostile server cannot exhaust memory.
TEST_F(HttpTest, BodyWithoutSinkIsCapped) {
    const std::wstring tooLarge = Sentence(L"The answer from the server is too large.");
    // Announced too large: refused before reading.
    auto start = std::chrono::steady_clock::now();
    http::Response resp =
        http::Send(Get(L"/big?size=100&length=" + std::to_wstring(http::kBodyLimit + 1)));
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.error, tooLarge);
    EXPECT_TRUE(resp.body.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // Sent without a length and without end: reading stops at the cap.
    resp = http::Send(Get(L"/big?size=" + std::to_wstring(http::kBodyLimit + 3 * 65536)));
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.error, tooLarge);
    EXPECT_LE(resp.body.size(), http::kBodyLimit);

    // Exactly at the cap is still fine.
    resp = http::Send(Get(L"/big?size=" + std::to_wstring(http::kBodyLimit)));
    EXPECT_EQ(resp.error, L"");
    EXPECT_EQ(resp.body.size(), http::kBodyLimit);
}

TEST_F(HttpTest, ShortOfContentLength) {
    http::Response resp = http::Send(Get(L"/early-close"));
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "0123456789");
    EXPECT_EQ(resp.error, http::ErrorText(12030));
    EXPECT_FALSE(resp.stopped);
}

TEST_F(HttpTest, RequestAsSent) {
    http::Request r;
    r.url = Url(L"/echo?q=1&r=%20x#fragment");
    r.headers = {{L"X-First", L"one"}, {L"Content-Type", L"application/json"}, {L"X-Key", L"secret value"}};
    r.body = R"({"k":"\u00e9"})";
    http::Response resp = http::Send(r);
    ASSERT_EQ(resp.status, 200) << ToUtf8(resp.error);
    auto echo = json::Parse(resp.body);
    ASSERT_TRUE(echo) << resp.body;
    EXPECT_EQ(echo->Get("method").text, "POST");
    EXPECT_EQ(echo->Get("path").text, "/echo?q=1&r=%20x");
    EXPECT_EQ(echo->Get("body").text, r.body);
    std::string headers;
    for (const auto& h : echo->Get("headers").items) headers += h.At(0).text + "=" + h.At(1).text + ";";
    EXPECT_NE(headers.find("X-First=one;"), std::string::npos) << headers;
    EXPECT_NE(headers.find("X-Key=secret value;"), std::string::npos) << headers;
    EXPECT_NE(headers.find("User-Agent=Orvane;"), std::string::npos) << headers;
    EXPECT_LT(headers.find("X-First"), headers.find("X-Key")) << headers;

    // A bare address asks for "/"; another method and an empty body go as they are.
    r = Get(L"");
    r.url = L"http://127.0.0.1:" + std::to_wstring(ServerPort());
    resp = http::Send(r);
    EXPECT_EQ(resp.status, 404);  // the server's answer for "/"
    r = Get(L"/echo");
    r.method = L"DELETE";
    resp = http::Send(r);
    echo = json::Parse(resp.body);
    ASSERT_TRUE(echo) << resp.body;
    EXPECT_EQ(echo->Get("method").text, "DELETE");
    EXPECT_EQ(echo->Get("body").text, "");
}

TEST_F(HttpTest, ResponseTimeout) {
    http::Request r = Get(L"/stall?ms=4000");
    r.responseTimeout = 500;
    auto start = std::chrono::steady_clock::now();
    http::Response resp = http::Send(r);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
    EXPECT_EQ(resp.status, 0);
    EXPECT_FALSE(resp.stopped);
    // WinHTTP's time-out; Wine reports the socket's.
    EXPECT_TRUE(resp.error == http::ErrorText(ERROR_WINHTTP_TIMEOUT) || resp.error == http::ErrorText(10060 /* WSAETIMEDOUT */))
        << ToUtf8(resp.error);
}

TEST_F(HttpTest, CancelBeforeSend) {
    http::Cancel cancel;
    cancel.Abort();
    cancel.Abort();  // any number of times
    EXPECT_TRUE(cancel.Cancelled());
    http::Response resp = http::Send(Get(L"/cancelled-early"), &cancel);
    EXPECT_TRUE(resp.stopped);
    EXPECT_EQ(resp.status, 0);
    EXPECT_EQ(resp.error, L"");
    EXPECT_EQ(ServerLog().find("cancelled-early"), std::string::npos);
}

TEST_F(HttpTest, CancelDuringSlowBody) {
    for (bool withSink : {true, false}) {
        http::Cancel cancel;
        http::Cancel copy = cancel;  // copies share one state
        std::atomic<int> pieces{0};
        http::Response resp;
        auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            http::Sink sink;
            if (withSink) sink = [&](std::string_view) {
                ++pieces;
                return true;
            };
            resp = http::Send(Get(L"/slow"), &copy, sink);
        });
        // Let the body start flowing, then cancel from this thread.
        if (withSink) {
            while (pieces < 2 && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(10ms);
        } else {
            std::this_thread::sleep_for(300ms);
        }
        auto cancelled = std::chrono::steady_clock::now();
        cancel.Abort();
        worker.join();
        auto ended = std::chrono::steady_clock::now();
        EXPECT_TRUE(resp.stopped) << withSink;
        EXPECT_EQ(resp.error, L"") << withSink;
        EXPECT_EQ(resp.status, 200) << withSink;
        EXPECT_TRUE(copy.Cancelled());
        EXPECT_LT(ended - cancelled, 2s) << withSink;  // the server would go on for 20 s
        if (withSink) {
            EXPECT_GE(pieces.load(), 2);
        }
        // A cancelled token stays cancelled.
        EXPECT_TRUE(http::Send(Get(L"/short"), &cancel).stopped);
    }
}

// Several requests at once, each on its own thread with its own handles.
TEST_F(HttpTest, ConcurrentRequests) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            http::Response resp = http::Send(Get(L"/chunked"));
            if (resp.status == 200 && resp.body == "alpha-beta-gamma-delta-epsilon") ++good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 6);
}

// A server that sends nothing more: the blocked call is not woken everywhere by closing its handle
// (Wine does not wake it), yet a cancel ends the request within a second, and the sink is not called
// after Send returned.
TEST_F(HttpTest, CancelEndsARequestWhileTheServerSendsNothing) {
    struct Case {
        const char* name;
        const wchar_t* path;
        bool withSink;
        int status;  // as far as known when cancelled
    } cases[] = {
        {"no answer yet", L"/stall?ms=7000", false, 0},
        {"body stalls, collected", L"/stall-body?ms=7000", false, 200},
        {"body stalls, streamed", L"/stall-body?ms=7000", true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http::Cancel cancel;
        std::atomic<int> pieces{0};
        std::atomic<bool> returned{false};
        http::Response resp;
        std::thread sender([&] {
            http::Sink sink;
            if (c.withSink) sink = [&](std::string_view) {
                ++pieces;
                return true;
            };
            resp = http::Send(Get(c.path), &cancel, sink);
            returned = true;
        });
        // Cancelled while the exchange waits on the server (Wine may hold the first piece back until more
        // comes, so the sink need not have seen it).
        std::this_thread::sleep_for(700ms);
        const auto cancelled = std::chrono::steady_clock::now();
        cancel.Abort();
        const int piecesAtCancel = pieces;
        while (!returned && std::chrono::steady_clock::now() - cancelled < 10s) std::this_thread::sleep_for(5ms);
        const auto ended = std::chrono::steady_clock::now();
        sender.join();
        EXPECT_LT(ended - cancelled, 1s);
        EXPECT_TRUE(resp.stopped);
        EXPECT_EQ(resp.error, L"");
        EXPECT_EQ(resp.status, c.status);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(pieces.load(), piecesAtCancel) << "the sink was called after Send returned";
    }
}

// One token may serve several requests at once: each registers its own handle, none fails the other,
// and an abort stops them all. A caller may also replace its token while Send runs: Send holds a copy.
TEST_F(HttpTest, RequestsSharingATokenKeepTheirOwnHandles) {
    http::Cancel shared;
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            http::Response resp = http::Send(Get(L"/chunked"), &shared);
            if (resp.status == 200 && resp.body == "alpha-beta-gamma-delta-epsilon" && resp.error.empty()) ++good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 4);
    EXPECT_TRUE(shared.GetState().requests.empty());

    // Aborted together.
    threads.clear();
    std::atomic<int> stopped{0};
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            if (http::Send(Get(L"/slow"), &shared).stopped) ++stopped;
        });
    }
    std::this_thread::sleep_for(300ms);
    const auto cancelled = std::chrono::steady_clock::now();
    shared.Abort();
    for (auto& t : threads) t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
    EXPECT_EQ(stopped.load(), 2);
    EXPECT_TRUE(shared.GetState().requests.empty());

    // The caller's token replaced in the middle of the exchange: the request goes on to its end.
    auto own = std::make_unique<http::Cancel>();
    int calls = 0;
    std::string body;
    http::Response resp = http::Send(Get(L"/chunked"), own.get(), [&](std::string_view piece) {
        if (++calls == 1) own = std::make_unique<http::Cancel>();  // the first token is gone
        body.append(piece);
        return true;
    });
    EXPECT_EQ(resp.status, 200);
    EXPECT_FALSE(resp.stopped);
    EXPECT_EQ(body, "alpha-beta-gamma-delta-epsilon");
}
